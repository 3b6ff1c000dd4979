#include "Inicio.h"

#include "PackForm.h"
#include "Principal.h"
#include "data/DataModule.h"
#include "platform/errors.h"
#include "platform/messagebox.h"
#include "platform/messages.h"
#include "platform/systemerrors.h"
#include "platform/termination.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    // The system's reasons in it (a database's "-No such file or directory") in Portuguese.
    ShowMessage(QStringLiteral("VED - IR"), SystemErrorText(texto), MsgIcon::Error,
                QApplication::activeWindow());
    return false;
}

bool CarregaTraducoesQt() {
    static QTranslator* traducao = nullptr;
    if (traducao) return true;
    auto carregada = std::make_unique<QTranslator>();
    if (!carregada->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    traducao = carregada.release(); // lives as long as the process
    QCoreApplication::installTranslator(traducao);
    return true;
}

QString MensagemFalhaConexao(const QString& erro) {
    const QString erroConexao = SystemErrorText(erro); // the system's reasons in it in Portuguese
    const QString problema = ProblemaVexaIni();
    if (problema.isEmpty())
        return QStringLiteral("Não foi possível conectar ao banco de dados:\n") + erroConexao;
    return problema + QStringLiteral(", e não foi possível conectar ao banco de dados:\n") + erroConexao;
}

bool PedePacote(const QStringList& arguments) {
    return arguments.size() > 2 && arguments.at(2) == QStringLiteral("design");
}

namespace {
constexpr std::chrono::milliseconds kEsperaConexaoOcupada{5000};
constexpr std::chrono::milliseconds kEsperaConsultaNoFim{500};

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
    if (!CarregaTraducoesQt())
        std::fprintf(stderr, "VED - IR: as traduções do Qt (qtbase_pt_BR) não estão instaladas.\n");
    InstalaSinaisDeTermino();

    std::unique_ptr<TDM> dm;
    try {
        dm = std::make_unique<TDM>();
    } catch (const AppError& e) {
        // A NUL or a very long line of a setting in it shown so that the reason after it stays.
        const QString text = ReadableMessage(MensagemFalhaConexao(e.message()));
        std::fprintf(stderr, "VED - IR: %s\n", text.toLocal8Bit().constData());
        ShowMessage(QStringLiteral("VED - IR"), text, MsgIcon::Error);
        return 1;
    }
    DM = dm.get();
    // A window that needs the database while a query abandoned by a cancel still ends waits for it a
    // few seconds, then says so; a window whose statement waits for a row that another transaction
    // holds waits up to the lock timeout. Meanwhile it is drawn and answers the end of the program, the
    // close box too, but not the user's clicks: nothing starts in the middle of the waiting call.
    DM->Conexao.setBusyWait(kEsperaConexaoOcupada, [] { ProcessEventsWhileWaiting(); });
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
    // A query that a cancel abandoned may still be ending on its thread (the end has sent it the
    // database's cancel): the end waits for it a moment, then leaves the process without detaching,
    // and the server rolls back what the closed attachment leaves. Nothing is saved at the end.
    if (!DM->Conexao.waitForBackground(kEsperaConsultaNoFim)) {
        DM = nullptr;
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    DM = nullptr;
    return rc;
}
