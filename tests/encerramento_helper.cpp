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
// test_encerramento runs it as a child process.
#include "app/Gera.h"
#include "app/Inicio.h"
#include "app/Principal.h"
#include "data/DataModule.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/termination.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>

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
} // namespace

int main(int argc, char* argv[]) {
    Aplicacao app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr,
                     "usage: encerramento_helper <folder> signal|close [<point> [cancelamento-ignorado]]\n");
        return 2;
    }
    const QString pasta = args.at(1);
    const QString modo = args.at(2);
    const QString ponto = args.value(3, QStringLiteral("inicio"));
    const bool cancelamentoIgnorado = args.value(4) == QStringLiteral("cancelamento-ignorado");
    SetExecutableFolder(pasta);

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
