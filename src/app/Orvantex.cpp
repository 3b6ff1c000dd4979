// The program's entry point.
#include "Inicio.h"

int main(int argc, char* argv[]) {
    Aplicacao app(argc, argv);
    return ExecutaPrograma(QApplication::arguments());
}
