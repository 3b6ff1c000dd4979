// The program as its entry point starts it, over the installation folder given as the first argument
// (vexa.ini, the database and the register files there), with a generation run of both groups into
// <folder>/Envio started as soon as the main window shows. The run pumps its messages after every line.
// When it reaches the point named by the third argument it writes "RUNNING" on its standard output
// and then, by the second argument:
//   signal  waits there until a termination signal has arrived (at most 20 s), so that the signal
//           lands at that point of the run (it is handled in the same message pump);
//   close   closes the main window there, as its close box does.
// The points, each taken at the first message pump (or wait for a query) where it holds:
//   inicio              the run's first pump, before any file;
//   criacao:<file>      the pump of the file's creation, before the file exists;
//   consulta:<file>     the start of the wait for the file's query;
//   escrita:<file>:<n>  the pump after the file's n-th line.
// A fourth argument "cancelamento-ignorado" makes the database let the run's cancels go by, as a server
// slow to answer one: the query goes on to its end.
// With "espera" as the second argument it starts no run: a window waits for the database instead, by
// the third argument:
//   conexao  another thread holds the connection (as a query that a cancel abandoned and that still
//            ends does) and "Classificação das Contas" opens, waiting for it;
//   linha    a second attachment holds an uncommitted change of the account 2111101, and the
//            classification's "&Confirmar" writes a new court number of that account, waiting for its
//            row.
// One second into the wait it writes "RUNNING <main window> <x> <y>" (the main window's id in the
// window system, and the middle of its button "Gerar Arquivos" in it); "SEM ESPERA" when the window
// did not wait, or a message box already shows. It writes "GERADOR" when the generator window is created.
// test_encerramento runs it as a child process.
#include "app/Gera.h"
#include "app/Inicio.h"
#include "app/Principal.h"
#include "data/DataModule.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/termination.h"
#include "registers/Conta.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {
// The generator window that stops its run at the chosen point.
class GeraComParada : public TFrmGera {
  public:
    GeraComParada(QString modo, QString ponto) : m_modo(std::move(modo)), m_ponto(std::move(ponto)) {
        geracao().defineIntervaloBombeio(0);
    }

  protected:
    void processaMensagens() override {
        para();
        TFrmGera::processaMensagens();
    }
    // The wait for a query: the place is taken as the wait begins.
    int esperaEventos(QEventLoop& laco) override {
        para();
        return TFrmGera::esperaEventos(laco);
    }

  private:
    void para() {
        if (m_parou || !chegou()) return;
        m_parou = true;
        std::puts("RUNNING");
        std::fflush(stdout);
        if (m_modo == QStringLiteral("close")) {
            // The close box's click is an event that the pump or the wait handles.
            QMetaObject::invokeMethod(FrmPrincipalJurn, &QWidget::close, Qt::QueuedConnection);
        } else {
            QElapsedTimer espera;
            espera.start();
            while (!TerminationRequested() && espera.elapsed() < 20000)
                QThread::msleep(5);
        }
    }

    bool chegou() {
        const QStringList partes = m_ponto.split(u':');
        if (partes[0] == QStringLiteral("inicio")) return true;
        // The file's row is the last one and not yet completed.
        const int linhas = lstArqs->topLevelItemCount();
        QTreeWidgetItem* ultima = linhas > 0 ? lstArqs->topLevelItem(linhas - 1) : nullptr;
        if (!ultima || ultima->text(0) != partes.value(1) || !ultima->text(1).isEmpty()) return false;
        const bool aberto = geracao().Status == QStringLiteral("A");
        if (partes[0] == QStringLiteral("criacao")) return !aberto;
        // The query's rows go into the chain, which stays closed until the query has ended.
        if (partes[0] == QStringLiteral("consulta")) return aberto && !DM->Cds.active();
        if (partes[0] == QStringLiteral("escrita")) return aberto && p1->value() == partes.value(2).toInt();
        return false;
    }

    QString m_modo, m_ponto;
    bool m_parou = false;
};

void Escreve(const QString& linha) {
    std::puts(linha.toLocal8Bit().constData());
    std::fflush(stdout);
}

// The classification waits for the database (see the head of this file).
void EsperaPeloBanco(const QString& motivo, std::unique_ptr<FbConnection>& outra) {
    FrmPrincipalJurn->setFabrica(JanelaFilha::Gera, [] {
        Escreve(QStringLiteral("GERADOR"));
        return new TFrmGera;
    });
    static bool dentro = false;
    QTimer::singleShot(1000, FrmPrincipalJurn, [] {
        // Past the wait a message box says why it failed.
        if (!dentro || QApplication::activeModalWidget()) {
            Escreve(QStringLiteral("SEM ESPERA"));
            return;
        }
        QToolButton* gerar = FrmPrincipalJurn->SBGerar;
        const QPoint meio = gerar->mapTo(FrmPrincipalJurn, gerar->rect().center());
        Escreve(
            QStringLiteral("RUNNING %1 %2 %3").arg(FrmPrincipalJurn->winId()).arg(meio.x()).arg(meio.y()));
    });
    if (motivo == QStringLiteral("conexao")) {
        // Held until the program has gone.
        std::atomic<bool> tomada{false};
        std::thread([&tomada, uso = DM->Conexao.backgroundUse()] {
            const FbConnection::Lock conexao = DM->Conexao.reserve();
            tomada = true;
            std::this_thread::sleep_for(std::chrono::seconds(60));
        }).detach();
        while (!tomada)
            std::this_thread::yield();
        dentro = true;
        FrmPrincipalJurn->sbconta->click();
        dentro = false;
        return;
    }
    const QString conta = QStringLiteral("2111101");
    outra = std::make_unique<FbConnection>();
    outra->attach(DM->ConexaoParams);
    outra->startTransaction(TransactionDesc{});
    outra->execute(QStringLiteral("UPDATE CONPLA_TCE SET SEQ_TCE = '999' WHERE BALCO = ?"),
                   {Value::text(conta)});
    FrmPrincipalJurn->sbconta->click();
    auto* janela = qobject_cast<TFrmConta*>(FrmPrincipalJurn->activeChild()->widget());
    janela->btnalterar->click();
    RegisterModel* modelo = janela->dsConta;
    for (int r = 0; r < modelo->rowCount(); ++r)
        if (modelo->index(r, 0).data().toString() == conta)
            modelo->setData(modelo->index(r, 2), QStringLiteral("206"));
    dentro = true;
    janela->btnconfirmar->click();
    dentro = false;
}
} // namespace

int main(int argc, char* argv[]) {
    Aplicacao app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr,
                     "usage: encerramento_helper <folder> signal|close [<point> [cancelamento-ignorado]]\n"
                     "       encerramento_helper <folder> espera conexao|linha\n");
        return 2;
    }
    const QString pasta = args.at(1);
    const QString modo = args.at(2);
    const QString ponto = args.value(3, QStringLiteral("inicio"));
    const bool cancelamentoIgnorado = args.value(4) == QStringLiteral("cancelamento-ignorado");
    SetExecutableFolder(pasta);

    // The second attachment of "espera linha" ends after the program (when it ends by returning).
    std::unique_ptr<FbConnection> outra;
    if (modo == QStringLiteral("espera")) {
        QTimer::singleShot(0, [&] { EsperaPeloBanco(ponto, outra); });
        return ExecutaPrograma({args.at(0)});
    }
    QTimer::singleShot(0, [&] {
        if (cancelamentoIgnorado) DM->Conexao.ignoreCancels(true);
        FrmPrincipalJurn->setFabrica(JanelaFilha::Gera,
                                     [modo, ponto] { return new GeraComParada(modo, ponto); });
        FrmPrincipalJurn->SBGerar->click();
        auto* gera = qobject_cast<TFrmGera*>(FrmPrincipalJurn->activeChild()->widget());
        gera->edtLocal->setText(DisplayPath(ProgramFolder(pasta + QStringLiteral("/Envio"))));
        gera->gerar->click();
    });
    return ExecutaPrograma({args.at(0)});
}
