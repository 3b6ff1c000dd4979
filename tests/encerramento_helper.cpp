// The program as its entry point starts it, over the installation folder given as the first argument
// (vexa.ini, the database and the register files there), with a generation run of both groups into
// <folder>/Envio started as soon as the main window shows. At the run's first message pump it writes
// "RUNNING" on its standard output and then, by the second argument:
//   signal  waits there until a termination signal has arrived (at most 20 s), so that the signal
//           lands in the middle of the run;
//   close   closes the main window, as its close box does.
// test_encerramento runs it as a child process.
#include "app/Gera.h"
#include "app/Inicio.h"
#include "app/Principal.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/termination.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

int main(int argc, char* argv[]) {
    Aplicacao app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: encerramento_helper <folder> signal|close\n");
        return 2;
    }
    const QString pasta = args.at(1);
    const QString modo = args.at(2);
    SetExecutableFolder(pasta);

    QTimer::singleShot(0, [&] {
        FrmPrincipalJurn->SBGerar->click();
        auto* gera = qobject_cast<TFrmGera*>(FrmPrincipalJurn->activeChild()->widget());
        gera->edtLocal->setText(DisplayPath(ProgramFolder(pasta + QStringLiteral("/Envio"))));
        QTimer::singleShot(0, [modo] {
            std::puts("RUNNING");
            std::fflush(stdout);
            if (modo == QStringLiteral("close")) {
                FrmPrincipalJurn->close();
                return;
            }
            QElapsedTimer espera;
            espera.start();
            while (!TerminationRequested() && espera.elapsed() < 20000)
                QThread::msleep(5);
        });
        gera->gerar->click();
    });
    return ExecutaPrograma({args.at(0)});
}
