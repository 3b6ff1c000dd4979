// How the program's windows close and how the program ends: "Fecha&r" closes the whole child window;
// the main window's close box and the termination signals end a run in order (the run cancelled,
// the log saved, no box) and the program with status 0; the child windows speak to the main window
// through signals; paths show as this machine writes them; the caption names the running
// executable; the generator window fits small screens.
#include "ambientegeracao.h"
#include "arquivostribunal.h"

#include "app/Gera.h"
#include "app/Principal.h"
#include "platform/datapacket.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "registers/RegisterFiles.h"
#include "registers/Unidade.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include <xcb/xcb.h>

namespace {
const QString kPerguntaSair = QStringLiteral("Deseja sair do Gerador de Arquivos do VED/IR?");
const QString kCancelada = QStringLiteral("Geração dos Arquivos Cancelada!!!");

// The files of a folder, hidden ones too.
QStringList ArquivosEm(const QString& pasta) {
    QStringList nomes = QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System);
    nomes.sort();
    return nomes;
}

// What an earlier run left in the output folder: a content of each file's own, so that a file that a
// run replaced, cut or emptied shows.
QByteArray Anterior(const QString& nome) {
    return "arquivo de uma geracao anterior: " + nome.toLatin1() + "\r\n";
}

// A query of many seconds for the reconciliation file (the same rows after a long count), so that the run's
// message pumps land inside it and an end that waits for it shows.
const char* const kConciliacaoLenta = R"(SET TERM ^ ;
ALTER PROCEDURE CONCILIA (DATA DATE)
RETURNS (CONTA VARCHAR(15), NOME VARCHAR(60), SALDO NUMERIC(18,4), GRUPO CHAR(1), DOCUMENTO VARCHAR(20),
         DATA_ITEM DATE)
AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < %1) DO I = I + 1;
  FOR SELECT CONTA, NOME, SALDO, GRUPO, DOCUMENTO, DATA_ITEM FROM CONCILIA_ITEM
       WHERE DATA_CONCILIACAO = :DATA ORDER BY ID
        INTO :CONTA, :NOME, :SALDO, :GRUPO, :DOCUMENTO, :DATA_ITEM
  DO SUSPEND;
END^
SET TERM ; ^
COMMIT;
)";
// Turns of the slow procedure's count: some 15 s of query on this kind of machine.
constexpr int kVoltasLentas = 200000000;
// The program's end, from the signal or the close box: it ends at once (the limit leaves room for a
// loaded machine and the sanitizers' build, not for a query).
constexpr qint64 kFimEmAte = 2500;

// An X server of the test's own (Xvfb, on a display that it finds free), for the program on the xcb
// platform, and what a window manager and a mouse send to a window there. The offscreen platform holds
// no input back, so only a real window system shows what a message pump that holds input back loses.
class ServidorX {
  public:
    ServidorX() {
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        if (!m_xvfb.waitForStarted(10000)) return;
        QElapsedTimer espera;
        espera.start();
        QByteArray numero;
        while (!numero.endsWith('\n') && espera.elapsed() < 10000 && m_xvfb.state() == QProcess::Running) {
            m_xvfb.waitForReadyRead(100);
            numero += m_xvfb.readAllStandardOutput();
        }
        if (!numero.endsWith('\n')) return;
        m_exibicao = ":" + numero.trimmed();
        m_conexao = xcb_connect(m_exibicao.constData(), nullptr);
        if (xcb_connection_has_error(m_conexao)) return;
        m_raiz = xcb_setup_roots_iterator(xcb_get_setup(m_conexao)).data->root;
    }
    ~ServidorX() {
        if (m_conexao) xcb_disconnect(m_conexao);
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(5000)) m_xvfb.kill();
        m_xvfb.waitForFinished(5000);
    }
    // Empty when the server did not start (with what it said).
    QString exibicao() const { return m_raiz ? QString::fromLatin1(m_exibicao) : QString(); }
    QString erros() { return QString::fromLocal8Bit(m_xvfb.readAllStandardError()); }

    // The close box of a window, as a window manager sends it: WM_DELETE_WINDOW.
    void fecha(quint32 janela) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = janela;
        e.type = atomo("WM_PROTOCOLS");
        e.data.data32[0] = atomo("WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        envia(janela, &e);
    }
    // A click of the first button at a point of a window.
    void clica(quint32 janela, int x, int y) {
        for (const bool solta : {false, true}) {
            xcb_button_press_event_t e{};
            e.response_type = solta ? XCB_BUTTON_RELEASE : XCB_BUTTON_PRESS;
            e.detail = 1;
            e.root = m_raiz;
            e.event = janela;
            e.root_x = e.event_x = static_cast<int16_t>(x);
            e.root_y = e.event_y = static_cast<int16_t>(y);
            e.state = solta ? XCB_BUTTON_MASK_1 : 0;
            e.same_screen = 1;
            envia(janela, &e);
        }
    }

  private:
    xcb_atom_t atomo(const char* nome) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            m_conexao, xcb_intern_atom(m_conexao, 0, static_cast<uint16_t>(std::strlen(nome)), nome),
            nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    // To the program that made the window.
    void envia(quint32 janela, const void* evento) {
        xcb_send_event(m_conexao, 0, janela, XCB_EVENT_MASK_NO_EVENT, static_cast<const char*>(evento));
        xcb_flush(m_conexao);
    }

    QProcess m_xvfb;
    QByteArray m_exibicao;
    xcb_connection_t* m_conexao = nullptr;
    xcb_window_t m_raiz = 0;
};

// Message boxes answered by the test, which acts while each one is up (a box is modal: only what reaches
// the program without the mouse, as an accessibility tool's action, acts then).
class DialogosComAcao : public ScriptedDialogs {
  public:
    std::function<void(const MessageRequest&)> aoMostrar;
    QElapsedTimer relogio;
    QVector<qint64> momentos; // when each box came, on relogio
    bool message(const MessageRequest& request, QWidget* owner) override {
        momentos.append(relogio.isValid() ? relogio.elapsed() : -1);
        const bool resposta = ScriptedDialogs::message(request, owner);
        if (aoMostrar) aoMostrar(request);
        return resposta;
    }
};

// A generator window whose "Cancela&r" is clicked in the pump where the run creates its second file.
class GeraQueCancela : public TFrmGera {
  protected:
    void processaMensagens() override {
        if (!m_cancelou && lstArqs->topLevelItemCount() >= 2) {
            m_cancelou = true;
            QMetaObject::invokeMethod(Fechar, &QAbstractButton::click, Qt::QueuedConnection);
        }
        TFrmGera::processaMensagens();
    }

  private:
    bool m_cancelou = false;
};
} // namespace

class TestEncerramento : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<ScriptedDialogs> dialogs;

    QString banco; // the database file of the case

    // The installation of a run: database, the three register files the run requires, the output folder.
    void preparaInstalacao() {
        banco = env->createDatabase({"geracao/base.sql"});
        CriaRegistroVazio(ArquivoUnidade);
        CriaRegistroVazio(ArquivoOrdenador);
        CriaRegistroVazio(ArquivoLegislacao);
        QVERIFY(QDir().mkpath(env->root() + "Envio"));
    }
    // The reconciliation's query made to last many seconds (the database must not be open here).
    void tornaConciliacaoLenta() {
        QFile lenta(env->root() + "concilia-lenta.sql");
        QVERIFY(lenta.open(QIODevice::WriteOnly));
        lenta.write(QString::fromLatin1(kConciliacaoLenta).arg(kVoltasLentas).toLatin1());
        lenta.close();
        RunIsql(banco, lenta.fileName());
    }
    QString errolog() const { return NativePath(Busca_caminho("D")) + "ERROLOG.XML"; }
    // The files of a whole run of one group (January, all entities) into a folder of its own.
    QMap<QString, QByteArray> execucaoInteira(bool anual) {
        const QString pasta = env->root() + (anual ? "Anual/" : "Mensal/");
        QDir().mkpath(pasta);
        VistaTeste vista;
        Geracao g(vista);
        g.Gera(OpcoesPara(pasta, anual, !anual));
        dialogs->shown.clear();
        QMap<QString, QByteArray> out;
        for (const QString& nome : ArquivosEm(pasta + "VEDIR"))
            out.insert(nome, ReadAll(pasta + "VEDIR/" + nome));
        return out;
    }

  private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        dialogs = std::make_unique<ScriptedDialogs>();
    }
    void cleanup() {
        dialogs.reset();
        env.reset();
        SetShortDateFormat("dd/mm/yyyy");
    }

    // "Fecha&r" of an idle window closes its frame as well; the next "&Sair" then asks to exit.
    void fecharFechaAJanelaInteira_data() {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QString>("fechar");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("generator") << "SBGerar"
                                   << "Fechar"
                                   << "Gerador de Arquivos";
        QTest::newRow("classification") << "sbconta"
                                        << "btnfechar"
                                        << "Classificação do Elenco do Plano de Contas";
        QTest::newRow("register window") << "sblegis"
                                         << "btnfechar"
                                         << "";
    }
    void fecharFechaAJanelaInteira() {
        QFETCH(QString, botao);
        QFETCH(QString, fechar);
        QFETCH(QString, titulo);
        preparaInstalacao();
        env->openDataModule();
        TFrmPrincipalJurn principal;
        principal.show();
        principal.findChild<QToolButton*>(botao)->click();
        QPointer<QMdiSubWindow> filha = principal.activeChild();
        QVERIFY(filha);
        if (!titulo.isEmpty()) QCOMPARE(filha->widget()->windowTitle(), titulo);
        auto* botaoFechar = filha->widget()->findChild<QAbstractButton*>(fechar);
        QVERIFY(botaoFechar);
        botaoFechar->click();
        QTRY_VERIFY(!filha);
        QVERIFY(principal.mdiArea()->subWindowList().isEmpty());
        QVERIFY(dialogs->shown.isEmpty());
        dialogs->answers = {false};
        principal.SPFechar->click();
        QCOMPARE(dialogs->texts(), QStringList{kPerguntaSair});
        QVERIFY(principal.isVisible());
    }

    // The generator window's signals reach the main window that created it, and only that one.
    void sinaisDaJanelaDeGeracao() {
        preparaInstalacao();
        env->openDataModule();
        TFrmPrincipalJurn principal;
        principal.show();
        principal.SBGerar->click();
        auto* gera = qobject_cast<TFrmGera*>(principal.activeChild()->widget());
        QVERIFY(gera);
        emit gera->HabilitaBotoes(false);
        for (QToolButton* b : {principal.SBGerar, principal.sblog, principal.SbUnidade, principal.sbOrdenador,
                               principal.sbconta, principal.sblegis, principal.sbdivida, principal.SPFechar})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        emit gera->HabilitaBotoes(true);
        QVERIFY(principal.SPFechar->isEnabled());
        // The log viewer: no log has been saved yet, so the viewer's own message shows.
        emit gera->MostraLog();
        QCOMPARE(dialogs->texts(), QStringList{"Arquivo de Log não Econtrado!"});

        TFrmGera avulsa; // not created by the main window
        emit avulsa.HabilitaBotoes(false);
        QVERIFY(principal.SBGerar->isEnabled());
    }

    // The close box during a run: the run is cancelled (its log saved), no box shows, and the
    // main window goes; the program's boxes come back once the main window is destroyed.
    void fecharDuranteGeracaoCancelaSemMensagem() {
        preparaInstalacao();
        env->openDataModule();
        auto principal = std::make_unique<TFrmPrincipalJurn>();
        principal->show();
        principal->SBGerar->click();
        QPointer<TFrmGera> gera = qobject_cast<TFrmGera*>(principal->activeChild()->widget());
        gera->edtLocal->setText(DisplayPath(ProgramFolder(env->root() + "Envio")));
        bool rodando = false;
        QTimer::singleShot(0, principal.get(), [&] {
            rodando = gera->emExecucao();
            principal->close();
        });
        gera->gerar->click();
        QVERIFY(rodando);
        QVERIFY(!principal->isVisible());
        QVERIFY(gera && !gera->emExecucao());
        QVERIFY2(dialogs->shown.isEmpty(), qPrintable(dialogs->texts().join('|')));
        QVERIFY(QFileInfo::exists(errolog()));
        // The close came before the first file: the run wrote nothing.
        QCOMPARE(ArquivosEm(env->root() + "Envio/VEDIR"), QStringList());
        QCOMPARE(ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
        principal.reset();
        ShowMessage("Atenção", "depois", MsgIcon::Warning);
        QCOMPARE(dialogs->texts(), QStringList{"depois"});
    }

    // A real signal sent to the program in the middle of a run, or its close box there: the run is
    // cancelled, the log saved, and the program ends at once with status 0, leaving the database
    // free for the next program. Nobody sees the list of files then: every file in the output folder
    // is the earlier run's or one the run closed whole, and nothing else is there; the file being
    // written, or created, or whose query runs, keeps its earlier content.
    // The program is gone at once, wherever the end lands, also when the server is slow to answer the
    // cancel of the query that runs (it then goes on to its end, seconds away).
    void terminoNoMeioDaGeracao_data() {
        QTest::addColumn<int>("sinal"); // 0: the close box
        QTest::addColumn<QString>("ponto");
        QTest::addColumn<bool>("cancelamentoIgnorado");
        QTest::newRow("SIGTERM before the first file") << int(SIGTERM) << "inicio" << false;
        QTest::newRow("SIGINT while a file is written") << int(SIGINT) << "escrita:Ordenado.txt:1" << false;
        QTest::newRow("SIGHUP during a query") << int(SIGHUP) << "consulta:Concilia.txt" << false;
        QTest::newRow("SIGTERM during a query, cancel unanswered")
            << int(SIGTERM) << "consulta:Concilia.txt" << true;
        QTest::newRow("SIGTERM while a file is created") << int(SIGTERM) << "criacao:Ordenado.txt" << false;
        QTest::newRow("close box before the first file") << 0 << "inicio" << false;
        QTest::newRow("close box while a file is written") << 0 << "escrita:Ordenado.txt:1" << false;
        QTest::newRow("close box during a query") << 0 << "consulta:Concilia.txt" << false;
        QTest::newRow("close box during a query, cancel unanswered") << 0 << "consulta:Concilia.txt" << true;
    }
    void terminoNoMeioDaGeracao() {
        QFETCH(int, sinal);
        QFETCH(QString, ponto);
        QFETCH(bool, cancelamentoIgnorado);
        preparaInstalacao();
        // Three authorisers: "Ordenado.txt" has three lines.
        gravaRegistro(
            ArquivoOrdenador,
            {{{"CPF", Value::text("1")}}, {{"CPF", Value::text("2")}}, {{"CPF", Value::text("3")}}});
        // The files of a whole run, group by group (with both groups the monthly "Uniorc.txt",
        // "Projat.txt" and "Programa.txt" replace the annual ones).
        env->openDataModule();
        const QMap<QString, QByteArray> inteiros[2] = {execucaoInteira(false), execucaoInteira(true)};
        DM->Conexao.detach(); // the program opens the database file
        tornaConciliacaoLenta();
        QVERIFY(QFile::remove(errolog()));

        // The output folder holds an earlier run's files.
        const QString envio = env->root() + "Envio/";
        const QString vedir = envio + "VEDIR/";
        QVERIFY(QDir().mkpath(vedir));
        QMap<QString, QByteArray> esperados;
        for (const ArquivoTribunal& a : kArquivosTribunal) {
            const QString nome = QString::fromLatin1(a.arquivo);
            esperados[nome] = Anterior(nome);
            QFile f(vedir + nome);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(esperados[nome]);
        }
        QCOMPARE(esperados.size(), 29);
        // Where the run stops: the files of the generators before that place are closed whole, the
        // others keep their earlier content.
        const auto* ordem = std::begin(kArquivosTribunal);
        const qsizetype total = std::size(kArquivosTribunal);
        qsizetype parada = 0;
        if (ponto != "inicio") {
            const QString arquivo = ponto.section(':', 1, 1);
            while (parada < total && (ordem[parada].anual || arquivo != ordem[parada].arquivo))
                ++parada;
            QVERIFY(parada < total);
        }
        for (qsizetype i = 0; i < parada; ++i) {
            const QString nome = QString::fromLatin1(ordem[i].arquivo);
            QVERIFY2(inteiros[ordem[i].anual].contains(nome), qPrintable(nome));
            esperados[nome] = inteiros[ordem[i].anual][nome];
        }

        const QDateTime inicio = QDateTime::currentDateTime().addSecs(-2);
        QProcess programa;
        QStringList argumentos = {env->root(), sinal ? QStringLiteral("signal") : QStringLiteral("close"),
                                  ponto};
        if (cancelamentoIgnorado) argumentos << QStringLiteral("cancelamento-ignorado");
        programa.start(QStringLiteral(VEDIR_ENCERRAMENTO_HELPER), argumentos);
        QVERIFY(programa.waitForStarted());
        QElapsedTimer espera;
        espera.start();
        while (!programa.readAllStandardOutput().contains("RUNNING")) {
            QVERIFY2(espera.elapsed() < 60000 && programa.state() == QProcess::Running,
                     programa.readAllStandardError().constData());
            programa.waitForReadyRead(200);
        }
        // From the signal, or the close box that the program clicks as it says "RUNNING".
        QElapsedTimer fim;
        fim.start();
        if (sinal) QCOMPARE(::kill(static_cast<pid_t>(programa.processId()), sinal), 0);
        QVERIFY2(programa.waitForFinished(30000), "the program did not end within 30 s");
        QVERIFY2(fim.elapsed() < kFimEmAte,
                 qPrintable(QString("the program took %1 ms to end").arg(fim.elapsed())));
        const QString erros = QString::fromUtf8(programa.readAllStandardError());
        QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
        QVERIFY2(programa.exitCode() == 0, qPrintable(erros));
        QVERIFY2(erros.contains(kCancelada), qPrintable(erros));
        QVERIFY2(!erros.contains("shutdown", Qt::CaseInsensitive), qPrintable(erros));
        // The log so far is saved; the run did not go on.
        QVERIFY(QFileInfo(errolog()).lastModified() >= inicio);
        DataTable log;
        LoadDataPacket(log, errolog());
        QCOMPARE(ArquivosEm(vedir), esperados.keys());
        for (auto [nome, dados] : esperados.asKeyValueRange()) {
            const QString diferenca = FirstDifference(ReadAll(vedir + nome), dados);
            QVERIFY2(diferenca.isEmpty(), qPrintable(nome + ": " + diferenca));
        }
        QCOMPARE(QDir(envio).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"VEDIR"});
        // The database is free and sound.
        TDM& dm = env->openDataModule();
        dm.CdsAux.close();
        dm.QrAux.CommandText = "select count(*) from TABEMPRESA";
        dm.QrAux.Params.clear();
        dm.CdsAux.open();
        QCOMPARE(dm.CdsAux.recordCount(), 1);
    }

    // A query that a cancel abandoned, on a server slow to answer the cancel, goes on for seconds:
    // closing the generator does not wait for it, and a window that needs the database meanwhile
    // waits a bounded time with its queue going on, then says why it cannot go on.
    void janelaNaoEsperaAConsultaAbandonada() {
        preparaInstalacao();
        tornaConciliacaoLenta();
        TDM& dm = env->openDataModule();
        dm.Conexao.ignoreCancels(true);
        QElapsedTimer fechamento;
        {
            VistaTeste vista;
            Geracao g(vista);
            g.defineIntervaloBombeio(0);
            int bombeios = 0;
            vista.aoBombear = [&] {
                if (++bombeios == 20) g.Cancela();
            };
            Cancelado = 0;
            DM->Qr.CommandText = "SELECT * FROM CONCILIA(?)";
            DM->Qr.Params = {Value::date(QDate(2013, 1, 31))};
            g.AbreConsulta(DM->Cds);
            QCOMPARE(Cancelado, 1);
            QCOMPARE(DM->Cds.recordCount(), 0);
            fechamento.start();
        }
        // The generator's object went at once, its query still running.
        QVERIFY2(fechamento.elapsed() < 5000, qPrintable(QString::number(fechamento.elapsed())));
        QVERIFY(!dm.Conexao.waitForBackground(std::chrono::milliseconds(0)));

        int vezes = 0;
        dm.Conexao.setBusyWait(std::chrono::milliseconds(300), [&] { ++vezes; });
        QElapsedTimer espera;
        espera.start();
        QString erro;
        try {
            dm.Consulta("select * from cadcli");
        } catch (const AppError& e) {
            erro = e.message();
        }
        QCOMPARE(erro, FbConnection::busyMessage());
        QVERIFY2(espera.elapsed() < 5000, qPrintable(QString::number(espera.elapsed())));
        QVERIFY(vezes >= 5);
        // The program's end gives up every wait at once.
        dm.Conexao.setBusyWait(std::chrono::milliseconds(0));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, dm.Consulta("select * from cadcli"));

        // Once the server answers, the query ends and the window's calls go through.
        dm.Conexao.ignoreCancels(false);
        dm.Conexao.cancelOperation();
        QVERIFY(dm.Conexao.waitForBackground(std::chrono::seconds(30)));
        dm.Conexao.setBusyWait(std::chrono::milliseconds(300));
        QCOMPARE(dm.Consulta("select * from cadcli").recordCount(), 1);
        dm.Conexao.setBusyWait(std::chrono::milliseconds(-1));
        Cancelado = 0;
    }

    // A window waits for the database: for the connection that a query abandoned by a cancel still
    // holds ("Classificação das Contas" opening), or for an account's row that another workstation has
    // changed and not yet committed (the classification's "&Confirmar"). Meanwhile the main window's
    // close box, as the window system sends it, and a termination signal end the program at once; a
    // click on another control starts nothing (no generator window opens in the middle of the wait).
    // The other workstation's change and the window's own are not written.
    void fimDuranteEsperaPeloBanco_data() {
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("acao");
        QTest::newRow("close box, the connection held") << "conexao"
                                                        << "fecha";
        QTest::newRow("SIGTERM, the connection held") << "conexao"
                                                      << "sinal";
        QTest::newRow("a click, then the close box, the connection held") << "conexao"
                                                                          << "clique";
        QTest::newRow("close box, a row held") << "linha"
                                               << "fecha";
        QTest::newRow("SIGTERM, a row held") << "linha"
                                             << "sinal";
        QTest::newRow("a click, then the close box, a row held") << "linha"
                                                                 << "clique";
    }
    void fimDuranteEsperaPeloBanco() {
        QFETCH(QString, motivo);
        QFETCH(QString, acao);
        env->createDatabase({"conta/data.sql"});
        ServidorX x;
        QVERIFY2(!x.exibicao().isEmpty(), qPrintable("Xvfb did not start: " + x.erros()));

        QProcess programa;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("QT_QPA_PLATFORM", "xcb");
        ambiente.insert("DISPLAY", x.exibicao());
        ambiente.remove("XAUTHORITY");
        programa.setProcessEnvironment(ambiente);
        programa.start(QStringLiteral(VEDIR_ENCERRAMENTO_HELPER), {env->root(), "espera", motivo});
        QVERIFY(programa.waitForStarted());
        QElapsedTimer espera;
        espera.start();
        QByteArray saida;
        while (!saida.contains("RUNNING") || !saida.endsWith('\n')) {
            QVERIFY2(!saida.contains("SEM ESPERA"),
                     "one second into the call the window was not waiting with its queue going");
            QVERIFY2(
                espera.elapsed() < 60000 && programa.state() == QProcess::Running,
                qPrintable("no wait seen; the program said: " + saida + programa.readAllStandardError()));
            programa.waitForReadyRead(200);
            saida += programa.readAllStandardOutput();
        }
        const QStringList partes = QString::fromLatin1(saida.mid(saida.indexOf("RUNNING"))).split(' ');
        QCOMPARE(partes.size(), 4);
        const quint32 janela = partes[1].toUInt();
        QVERIFY(janela != 0);

        if (acao == "clique") {
            x.clica(janela, partes[2].toInt(), partes[3].trimmed().toInt());
            QTest::qWait(300);
        }
        QElapsedTimer fim;
        fim.start();
        if (acao == "sinal")
            QCOMPARE(::kill(static_cast<pid_t>(programa.processId()), SIGTERM), 0);
        else
            x.fecha(janela);
        QVERIFY2(programa.waitForFinished(30000), "the program did not end within 30 s");
        const qint64 ms = fim.elapsed();
        saida += programa.readAllStandardOutput();
        const QString erros = QString::fromLocal8Bit(programa.readAllStandardError());
        QVERIFY2(ms < kFimEmAte, qPrintable(QString("the program took %1 ms to end").arg(ms)));
        QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
        QVERIFY2(programa.exitCode() == 0, qPrintable(erros));
        QVERIFY2(!saida.contains("GERADOR"), "a click during the wait opened the generator window");
        QVERIFY2(!erros.contains("shutdown", Qt::CaseInsensitive), qPrintable(erros));
        TDM& dm = env->openDataModule();
        dm.Consulta("SELECT SEQ_TCE FROM CONPLA_TCE WHERE BALCO = '2111101'");
        QCOMPARE(dm.CdsAux.asString("SEQ_TCE"), QStringLiteral("205"));
    }

    // A side button or "&Sair" pressed through the accessibility interface while the box of a
    // cancelled run is up (the run is still on the stack under it), or the generator's own close:
    // the window is not closed under its run; the request is carried out once the run has returned.
    // Then the program ends cleanly.
    void pedidoDuranteAUltimaCaixaDaGeracao_data() {
        QTest::addColumn<QString>("pedido");
        QTest::addColumn<QString>("depois"); // the child window once the run has returned
        QTest::newRow("Unidade Gestora") << "SbUnidade"
                                         << "TFrmUnidade";
        QTest::newRow("Gerar Arquivos") << "SBGerar"
                                        << "TFrmGera";
        QTest::newRow("Sair") << "SPFechar"
                              << "";
        QTest::newRow("the generator's close box") << "fechar"
                                                   << "";
        QTest::newRow("the end itself") << "fim"
                                        << "";
    }
    void pedidoDuranteAUltimaCaixaDaGeracao() {
        QFETCH(QString, pedido);
        QFETCH(QString, depois);
        preparaInstalacao();
        env->openDataModule();
        dialogs.reset();
        DialogosComAcao caixas;
        auto principal = std::make_unique<TFrmPrincipalJurn>();
        principal->setFabrica(JanelaFilha::Gera, [] { return new GeraQueCancela; });
        principal->show();
        principal->SBGerar->click();
        QPointer<TFrmGera> gera = qobject_cast<TFrmGera*>(principal->activeChild()->widget());
        QVERIFY(gera);
        gera->edtLocal->setText(DisplayPath(ProgramFolder(env->root() + "Envio")));
        gera->boxAnual->setChecked(false);
        bool atendido = false;
        caixas.aoMostrar = [&](const MessageRequest& r) {
            if (r.text != kCancelada || atendido) return;
            atendido = true;
            if (pedido == "fechar")
                principal->activeChild()->close();
            else if (pedido == "fim")
                principal->close();
            else
                QMetaObject::invokeMethod(principal->findChild<QToolButton*>(pedido), "click");
        };
        gera->gerar->click();
        QVERIFY(atendido);
        QVERIFY(gera); // the run has returned with its window
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QMdiSubWindow* filha = principal->activeChild();
        if (depois.isEmpty()) {
            if (pedido != "fim") QVERIFY(!filha);
        } else {
            QVERIFY(filha);
            QCOMPARE(filha->widget()->metaObject()->className(), depois);
        }
        if (pedido != "fim") QVERIFY(!gera);
        QVERIFY(QFileInfo::exists(errolog()));
        // The end of the program.
        principal->close();
        principal.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gera);
        QCOMPARE(caixas.texts().count(kCancelada), 1);
    }

    // The end finds a running run wherever its window is, not only in the active child window.
    void fimInterrompeGeracaoForaDaJanelaAtiva() {
        preparaInstalacao();
        env->openDataModule();
        auto principal = std::make_unique<TFrmPrincipalJurn>();
        principal->show();
        principal->SBGerar->click();
        QPointer<TFrmGera> gera = qobject_cast<TFrmGera*>(principal->activeChild()->widget());
        gera->edtLocal->setText(DisplayPath(ProgramFolder(env->root() + "Envio")));
        QTimer::singleShot(0, gera, [&] {
            // Another child window comes in front of the running generator, then the end.
            QMdiSubWindow* outra = principal->mdiArea()->addSubWindow(new QLabel("outra"));
            outra->show();
            principal->mdiArea()->setActiveSubWindow(outra);
            QVERIFY(principal->activeChild() == outra);
            principal->close();
        });
        gera->gerar->click();
        QVERIFY(gera && !gera->emExecucao());
        QCOMPARE(Cancelado, 1);
        QCOMPARE(ArquivosEm(env->root() + "Envio/VEDIR"), QStringList());
        QVERIFY2(dialogs->shown.isEmpty(), qPrintable(dialogs->texts().join('|')));
        principal.reset();
    }

    // A press of "Cancela&r" through the accessibility interface one second into a slow query takes
    // effect at once. An accessibility tool asks many questions one after another, each sent to the
    // window's thread and waited for (so the accessibility bus hands each request to the window: it
    // posts it to the window's thread and waits for its answer before it takes the next one); the
    // window answers each as it comes, not one at each poll of the query.
    void cancelarPelaAcessibilidadeDuranteConsulta() {
        preparaInstalacao();
        tornaConciliacaoLenta();
        TDM& dm = env->openDataModule();
        dialogs.reset();
        DialogosComAcao caixas;
        TFrmGera gera;
        gera.show();
        gera.edtLocal->setText(DisplayPath(ProgramFolder(env->root() + "Envio")));
        gera.boxAnual->setChecked(false);
        std::thread ferramenta;
        QElapsedTimer& relogio = caixas.relogio;
        qint64 pressionado = -1;
        // The reconciliation's query is running: its row is the last, the file open, no rows yet.
        auto naConsulta = [&] {
            QTreeWidgetItem* ultima = gera.lstArqs->topLevelItem(gera.lstArqs->topLevelItemCount() - 1);
            return ultima && ultima->text(0) == "Concilia.txt" && ultima->text(1).isEmpty() &&
                   gera.geracao().Status == "A" && !DM->Cds.active();
        };
        QTimer vigia;
        vigia.callOnTimeout([&] {
            if (!naConsulta() || ferramenta.joinable()) return;
            vigia.stop();
            ferramenta = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                relogio.start();
                QAccessibleInterface* botao = nullptr;
                QMetaObject::invokeMethod(
                    &gera, [&] { botao = QAccessible::queryAccessibleInterface(gera.Fechar); },
                    Qt::BlockingQueuedConnection);
                // The tool reads the window before it acts: 200 questions.
                for (int i = 0; i < 200; ++i)
                    QMetaObject::invokeMethod(
                        &gera, [&] { (void)botao->text(QAccessible::Name); }, Qt::BlockingQueuedConnection);
                QMetaObject::invokeMethod(
                    &gera,
                    [&] {
                        pressionado = relogio.elapsed();
                        botao->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                    },
                    Qt::BlockingQueuedConnection);
            });
        });
        vigia.start(20);
        gera.gerar->click();
        if (ferramenta.joinable()) ferramenta.join();
        QVERIFY2(pressionado >= 0, "the query ended before the tool could press");
        QCOMPARE(caixas.texts().value(0), kCancelada);
        const qint64 caixa = caixas.momentos.value(0);
        QVERIFY2(caixa >= 0 && caixa < 2000,
                 qPrintable(QString("the press came %1 ms and the box %2 ms after the tool began")
                                .arg(pressionado)
                                .arg(caixa)));
        QCOMPARE(gera.lstArqs->topLevelItem(gera.lstArqs->topLevelItemCount() - 1)->text(0), "Concilia.txt");
        dm.Conexao.cancelOperation();
        QVERIFY(dm.Conexao.waitForBackground(std::chrono::seconds(30)));
        Cancelado = 0;
    }

    // Paths as this machine writes them, for display; the program's own form stays inside.
    void caminhosExibidos_data() {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QString>("exibido");
        QTest::newRow("drive") << "C:\\Envio\\"
                               << "/Envio/";
        QTest::newRow("program form") << "\\home\\usuario\\envio\\"
                                      << "/home/usuario/envio/";
        QTest::newRow("native") << "/home/usuario/envio/"
                                << "/home/usuario/envio/";
        QTest::newRow("mixed") << "/home/usuario/vexa/\\TABDEF\\ELENCO_VEDIR.XML"
                               << "/home/usuario/vexa/TABDEF/ELENCO_VEDIR.XML";
        QTest::newRow("empty") << ""
                               << "";
    }
    void caminhosExibidos() {
        QFETCH(QString, programa);
        QFETCH(QString, exibido);
        QCOMPARE(DisplayPath(programa), exibido);
    }

    // The folder field shows the chosen folder as this machine writes it; the run writes there.
    void pastaDoGeradorNaFormaDaMaquina() {
        preparaInstalacao();
        env->openDataModule();
        TFrmGera w;
        w.show();
        const QString saida = env->root() + "Envio";
        dialogs->folders.push_back(saida);
        w.sb->click();
        QCOMPARE(w.edtLocal->text(), saida + "/");
        w.boxAnual->setChecked(false);
        w.gerar->click();
        QCOMPARE(dialogs->texts(), QStringList{"Arquivos Gerados com Sucesso!"});
        QVERIFY(QFileInfo::exists(saida + "/VEDIR/Unidade.txt"));
        QCOMPARE(PastaDestino, ProgramFolder(saida));
    }

    // Beside no "orvantex.exe", the running executable gives the caption its moment.
    void legendaDoExecutavel() {
        SetExecutableFolder(QCoreApplication::applicationDirPath());
        QVERIFY(!QFileInfo::exists(ExecutableFolder() + "orvantex.exe"));
        TFrmPrincipalJurn janela;
        const QDateTime modificado = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
        QCOMPARE(janela.windowTitle(), "VEXA 8.0 - MODULO VED/IR - (Versão: 8.21.14.19) - Atualizado dia " +
                                           DateTimeToStr(modificado));
    }

    // The generator window in the main window on a small screen: "&Gerar" and "Fecha&r" in sight,
    // the legend in sight or a scroll away.
    void telaPequena_data() {
        QTest::addColumn<QSize>("tela");
        QTest::addColumn<bool>("semRolagem");
        QTest::newRow("1024x768") << QSize(1024, 768) << true;
        QTest::newRow("800x600") << QSize(800, 600) << false;
    }
    void telaPequena() {
        QFETCH(QSize, tela);
        QFETCH(bool, semRolagem);
        preparaInstalacao();
        env->openDataModule();
        TFrmPrincipalJurn principal;
        principal.setWindowState(Qt::WindowNoState);
        principal.setGeometry(QRect(QPoint(0, 0), tela));
        principal.show();
        principal.SBGerar->click();
        auto* gera = qobject_cast<TFrmGera*>(principal.activeChild()->widget());
        QVERIFY(gera);
        QCoreApplication::processEvents();
        QCOMPARE(principal.size(), tela);
        auto visivel = [&](QWidget* w) {
            const QRect r(w->mapTo(&principal, QPoint(0, 0)), w->size());
            return w->isVisible() && principal.rect().contains(r);
        };
        QVERIFY(visivel(gera->gerar));
        QVERIFY(visivel(gera->Fechar));
        QScrollArea* rolagem = gera->rolagem;
        QWidget* viewport = rolagem->viewport();
        for (const char* texto : {"Arquivo Gerado com Sucesso", "Arquivo Criado com Erros",
                                  "Arquivo sendo Preenchido", "Arquivo sem Registros"}) {
            QLabel* legenda = nullptr;
            for (QLabel* l : gera->findChildren<QLabel*>())
                if (l->text() == QString::fromUtf8(texto)) legenda = l;
            QVERIFY(legenda);
            if (!semRolagem) rolagem->ensureWidgetVisible(legenda);
            const QRect r(legenda->mapTo(viewport, QPoint(0, 0)), legenda->size());
            QVERIFY2(viewport->rect().contains(r), texto);
            QVERIFY(visivel(legenda));
        }
        if (semRolagem) {
            QCOMPARE(rolagem->horizontalScrollBar()->maximum(), 0);
            QCOMPARE(rolagem->verticalScrollBar()->maximum(), 0);
        }
    }
};

QTEST_MAIN(TestEncerramento)
#include "test_encerramento.moc"
