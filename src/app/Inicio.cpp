#include "Inicio.h"

#include "PackForm.h"
#include "Principal.h"
#include "data/DataModule.h"
#include "platform/errors.h"
#include "platform/messagebox.h"
#include "platform/termination.h"

#include <QApplication>

#include <cstdio>
#include <memory>

Aplicacao::Aplicacao(int& argc, char** argv) : QApplication(argc, argv) {}

bool Aplicacao::notify(QObject* receiver, QEvent* event) {
    QString texto;
    try {
        return QApplication::notify(receiver, event);
    } catch (const AppError& e) {
        texto = e.message();
    } catch (const std::exception& e) {
        texto = QString::fromLocal8Bit(e.what());
    }
    ShowMessage(QStringLiteral("VED - IR"), texto, MsgIcon::Error, QApplication::activeWindow());
    return false;
}

bool PedePacote(const QStringList& arguments) {
    return arguments.size() > 2 && arguments.at(2) == QStringLiteral("design");
}

namespace {
// SIGTERM, SIGINT and SIGHUP end the program as closing its main window does; before the main
// window exists they only end the message loop that runs (the package window), and the start-up
// stops there.
void InstalaSinaisDeTermino() {
    OnTerminationSignal(qApp, [](int) {
        if (FrmPrincipalJurn)
            FrmPrincipalJurn->Encerra();
        else
            QCoreApplication::exit(0);
    });
}
} // namespace

int ExecutaPrograma(const QStringList& arguments) {
    QApplication::setApplicationName(QStringLiteral("VED - IR"));
    UseMessageBoxes();
    InstalaSinaisDeTermino();

    std::unique_ptr<TDM> dm;
    try {
        dm = std::make_unique<TDM>();
    } catch (const AppError& e) {
        const QString text = QStringLiteral("Não foi possível conectar ao banco de dados:\n") + e.message();
        std::fprintf(stderr, "VED - IR: %s\n", text.toLocal8Bit().constData());
        ShowMessage(QStringLiteral("VED - IR"), text, MsgIcon::Error);
        return 1;
    }
    DM = dm.get();
    // Again, now that the database client has set its own handlers, which these replace.
    InstalaSinaisDeTermino();

    if (PedePacote(arguments)) {
        TFPackage package;
        package.exec();
    }

    int rc = 0;
    if (TerminationRequested()) {
        DM = nullptr;
        return rc;
    }
    {
        TFrmPrincipalJurn principal;
        principal.showMaximized();
        rc = QApplication::exec();
    }
    DM = nullptr;
    return rc;
}
