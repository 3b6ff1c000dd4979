// The program's entry point.
#include "core/Inicio.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return ExecutaPrograma(QApplication::arguments());
}
