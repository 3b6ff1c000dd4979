// The program's entry point: the data module first, then the main window, then the message loop.
#include "core/DataModule.h"
#include "core/PackForm.h"
#include "core/Principal.h"
#include "platform/errors.h"
#include "platform/messages.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VED - IR"));

    std::unique_ptr<TDM> dm;
    try {
        dm = std::make_unique<TDM>();
        DM = dm.get();
    } catch (const AppError& e) {
        ShowMessage(QStringLiteral("VED - IR"), e.message(), MsgIcon::Error);
        return 1;
    }

    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("design")) {
        TFPackage package;
        package.exec();
    }

    TFrmPrincipalJurn principal;
    principal.showMaximized();
    const int rc = app.exec();
    DM = nullptr;
    return rc;
}
