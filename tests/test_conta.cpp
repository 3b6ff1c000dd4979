// The account classification: the list of accounts with movements before and after the first
// Confirmar, court numbers typed or picked with F1 from the court's chart, Confirmar writing both
// account tables in one transaction (and rolling everything back when one update fails), the cancel,
// the search of the list by code or title with bound texts, the search window over the chart, and
// the chart file missing; both list models hold to Qt's model contract, every column can be widened,
// a search text that the database's code page cannot hold is refused with a message, and an accented
// title without a set (NONE) is found on either connection set, whatever the database's default set.
#include "testenv.h"

#include "app/Principal.h"

#include "platform/paths.h"
#include "platform/termination.h"
#include "registers/Classificacao.h"
#include "registers/Conta.h"
#include "registers/Legisla.h"
#include "registers/RegisterFiles.h"
#include "registers/pesConta.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TestConta : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TFrmConta> m_janela;
    int m_pesquisas = 0;
    std::function<void(TFrmPesConta&)> m_acao; // what the user does in the search window
    std::function<int(TFrmPesConta&)> m_execPadrao;

    // Shows a new classification window (m_janela); false when it never got on screen.
    [[nodiscard]] bool abre(const std::function<void(TFrmConta&)>& antesDeMostrar = {}) {
        m_janela = std::make_unique<TFrmConta>();
        if (antesDeMostrar) antesDeMostrar(*m_janela);
        m_janela->resize(800, 500);
        m_janela->show();
        QApplication::setActiveWindow(m_janela.get());
        return QTest::qWaitForWindowExposed(m_janela.get());
    }

    // The list as "BALCO=SEQ_TCE" per row, as the grid shows it.
    QStringList lista() const {
        QStringList out;
        const RegisterModel* m = m_janela->dsConta;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString() + u'=' + m->index(r, 2).data().toString();
        return out;
    }
    int linha(const QString& balco) const {
        const RegisterModel* m = m_janela->dsConta;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == balco) return r;
        return -1;
    }
    // The row indicator of each row of the list.
    QStringList indicador() const {
        QStringList out;
        for (int r = 0; r < m_janela->dsConta->rowCount(); ++r)
            out << m_janela->dsConta->headerData(r, Qt::Vertical, Qt::DisplayRole).toString();
        return out;
    }
    QString balcoAtual() const { return m_janela->CdsConta.asString(QStringLiteral("BALCO")); }
    // Moves the grid to an account, as a click on its court number does.
    void vai(const QString& balco) {
        const int r = linha(balco);
        QVERIFY2(r >= 0, qPrintable(balco));
        m_janela->DBGrid1->setCurrentIndex(m_janela->dsConta->index(r, 2));
        QCOMPARE(balcoAtual(), balco);
    }
    // Types a court number into an account's cell, as the grid's editor hands it over.
    bool digita(const QString& balco, const QString& texto) {
        vai(balco);
        return m_janela->dsConta->setData(m_janela->dsConta->index(linha(balco), 2), texto, Qt::EditRole);
    }
    // SEQ_TCE of an account as the database holds it ("<null>" for NULL).
    static QString noBanco(const QString& balco) {
        auto c = DM->Conexao.openQuery(QStringLiteral("SELECT SEQ_TCE FROM CONPLA_TCE WHERE BALCO = ?"),
                                       {Value::text(balco)});
        if (!c->next()) return QStringLiteral("<missing>");
        const Value v = c->value(0);
        c->close();
        return v.isNull() ? QStringLiteral("<null>") : v.asString();
    }
    // The window's mode as all its controls show it: "consulta" (browse) or "edição" (edit). A
    // control that disagrees is named instead, so that the comparison fails and says which.
    QString modo() const {
        const TFrmConta& j = *m_janela;
        const bool edicao = !j.btnalterar->isEnabled();
        QStringList desacordo;
        if (j.btnconfirmar->isEnabled() != edicao)
            desacordo << QStringLiteral("Confirmar enabled: %1").arg(j.btnconfirmar->isEnabled());
        const QString legenda = j.btnfechar->text();
        if (edicao ? legenda != QStringLiteral("Cancela&r")
                   : legenda != QStringLiteral("Fecha&r") && legenda != QStringLiteral("&Fechar"))
            desacordo << QStringLiteral("close button: ") + legenda;
        if (j.dsConta->editavel() != edicao || j.DBGrid1->editavel() != edicao)
            desacordo << QStringLiteral("grid editable: %1").arg(j.DBGrid1->editavel());
        if (!desacordo.isEmpty()) return desacordo.join(QStringLiteral("; "));
        return edicao ? kEdicao : kConsulta;
    }
    const QString kEdicao = QStringLiteral("edição");
    const QString kConsulta = QStringLiteral("consulta");

    // Drags the right edge of a column's title, as a user widens a column; returns the new width.
    static int alarga(QTableView* grade, int coluna, int dx) {
        QHeaderView* h = grade->horizontalHeader();
        const int borda = h->sectionViewportPosition(coluna) + h->sectionSize(coluna) - 1;
        const int y = h->height() / 2;
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(borda, y));
        QTest::mouseMove(h->viewport(), QPoint(borda + dx, y));
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(borda + dx, y));
        return h->sectionSize(coluna);
    }

    static void instalaElenco() {
        const QString destino = NativePath(CaminhoElenco());
        QDir().mkpath(QFileInfo(destino).absolutePath());
        QFile::remove(destino);
        QVERIFY(QFile::copy(FixturePath(QStringLiteral("conta/ELENCO_VEDIR.XML")), destino));
    }

    const QStringList kListaInicial = {"11111=101", "1112001=", "1112002=", "2111101=205"};
    const QStringList kListaCompleta = {"111=", "11111=101", "1112001=", "1112002=", "2111101=205", "9999="};

  private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        m_execPadrao = TFrmConta::ExecutaPesquisa;
    }

    void init() {
        m_env = std::make_unique<TestEnv>();
        m_env->createDatabase({QStringLiteral("conta/data.sql")});
        m_env->openDataModule();
        instalaElenco();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_pesquisas = 0;
        m_acao = nullptr;
        TFrmConta::ExecutaPesquisa = [this](TFrmPesConta& p) {
            ++m_pesquisas;
            p.show();
            QCoreApplication::processEvents(); // a window without its chart closes here
            if (p.isVisible() && m_acao) m_acao(p);
            p.hide();
            return p.result();
        };
    }
    void cleanup() {
        m_janela.reset();
        m_dialogs.reset();
        m_env.reset();
        DM = nullptr;
    }

    // Opening lists the analytic accounts with movements once each; a Confirmar without changes
    // commits an empty transaction, and from then on every account with movements is listed.
    void lista_antes_e_depois() {
        QVERIFY(abre());
        TFrmConta& j = *m_janela;
        QCOMPARE(j.windowTitle(), QStringLiteral("Classificação do Elenco do Plano de Contas"));
        QCOMPARE(j.dsConta->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Conta VEXA"));
        QCOMPARE(j.dsConta->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Título da Conta"));
        QCOMPARE(j.dsConta->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Conta Tribunal (F1)"));
        QCOMPARE(lista(), kListaInicial);
        QCOMPARE(j.dsConta->index(2, 1).data().toString(), QStringLiteral("BANCO D'OESTE"));
        QCOMPARE(balcoAtual(), QStringLiteral("11111"));
        QCOMPARE(modo(), kConsulta);
        QCOMPARE(j.btnfechar->text(), QStringLiteral("&Fechar"));
        QVERIFY(!(j.dsConta->flags(j.dsConta->index(0, 2)) & Qt::ItemIsEditable));
        QCOMPARE(indicador(), QStringList({"\u25B6", "", "", ""}));

        j.btnalterar->click();
        QCOMPARE(modo(), kEdicao);
        QCOMPARE(indicador(), QStringList({"I", "", "", ""}));
        vai(QStringLiteral("1112002"));
        QCOMPARE(indicador(), QStringList({"", "", "\u25B6", ""}));
        QVERIFY(j.dsConta->flags(j.dsConta->index(0, 2)) & Qt::ItemIsEditable);
        QVERIFY(!(j.dsConta->flags(j.dsConta->index(0, 0)) & Qt::ItemIsEditable));
        j.btnconfirmar->click();
        QCOMPARE(m_dialogs->texts(), QStringList{"Registros alterados com Sucesso!"});
        QCOMPARE(m_dialogs->shown[0].caption, QStringLiteral("OK"));
        QCOMPARE(m_dialogs->shown[0].icon, MsgIcon::Information);
        QCOMPARE(modo(), kConsulta);
        QCOMPARE(j.btnfechar->text(), QStringLiteral("Fecha&r"));
        QVERIFY(!DM->Conexao.inTransaction());
        QCOMPARE(lista(), kListaCompleta);
        QCOMPARE(balcoAtual(), QStringLiteral("111"));
        QCOMPARE(noBanco(QStringLiteral("11111")), QStringLiteral("101"));
    }

    // Confirmar writes the numbers of both tables' accounts (analytic and synthetic), clears a number
    // erased, and passes over an account that is in neither table.
    void confirmar_grava() {
        QVERIFY(abre());
        TFrmConta& j = *m_janela;
        j.btnalterar->click();
        // Typed into the grid's own editor and still open when Confirmar is pressed.
        QVERIFY(digita(QStringLiteral("2111101"), QStringLiteral("206")));
        vai(QStringLiteral("1112001"));
        j.DBGrid1->edit(j.DBGrid1->currentIndex());
        QWidget* editor = j.DBGrid1->editorAberto();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("111"));
        j.btnconfirmar->click();
        QCOMPARE(m_dialogs->texts(), QStringList{"Registros alterados com Sucesso!"});
        QCOMPARE(noBanco(QStringLiteral("1112001")), QStringLiteral("111"));
        QCOMPARE(noBanco(QStringLiteral("2111101")), QStringLiteral("206"));
        QCOMPARE(noBanco(QStringLiteral("11111")), QStringLiteral("101"));
        QCOMPARE(lista(),
                 QStringList({"111=", "11111=101", "1112001=111", "1112002=", "2111101=206", "9999="}));

        // Second round: a synthetic account (the data module's CdsConta), an analytic one, a number
        // erased, and the account of neither type.
        j.btnalterar->click();
        QVERIFY(digita(QStringLiteral("111"), QStringLiteral("7")));
        QVERIFY(digita(QStringLiteral("11111"), QStringLiteral("102")));
        QVERIFY(digita(QStringLiteral("2111101"), QString()));
        QVERIFY(digita(QStringLiteral("9999"), QStringLiteral("5")));
        j.btnconfirmar->click();
        QCOMPARE(m_dialogs->texts().last(), QStringLiteral("Registros alterados com Sucesso!"));
        QCOMPARE(noBanco(QStringLiteral("111")), QStringLiteral("7"));
        QCOMPARE(noBanco(QStringLiteral("11111")), QStringLiteral("102"));
        QCOMPARE(noBanco(QStringLiteral("2111101")), QStringLiteral("<null>"));
        QCOMPARE(noBanco(QStringLiteral("9999")), QStringLiteral("<null>"));
        QCOMPARE(noBanco(QStringLiteral("1112001")), QStringLiteral("111"));
        QCOMPARE(lista(),
                 QStringList({"111=7", "11111=102", "1112001=111", "1112002=", "2111101=", "9999="}));
        QCOMPARE(modo(), kConsulta);
    }

    // One update that fails rolls back the other table's and the same table's updates too; the
    // window stays in edit mode with the list as the database holds it, and a later Confirmar works.
    void confirmar_falha() {
        QVERIFY(abre());
        TFrmConta& j = *m_janela;
        j.btnalterar->click();
        j.btnconfirmar->click(); // the synthetic accounts are listed from now on
        m_dialogs->shown.clear();
        j.btnalterar->click();
        QVERIFY(digita(QStringLiteral("111"), QStringLiteral("7")));       // data module's CdsConta
        QVERIFY(digita(QStringLiteral("1112001"), QStringLiteral("112"))); // CdsContaVEXA
        QVERIFY(digita(QStringLiteral("2111101"), QStringLiteral("666"))); // refused by the trigger
        QVERIFY(digita(QStringLiteral("1112002"), QStringLiteral("113"))); // after the failure
        j.btnconfirmar->click();
        QCOMPARE(m_dialogs->texts(), QStringList{"Erro ao Alterar os Registros!"});
        QCOMPARE(m_dialogs->shown[0].caption, QStringLiteral("ERRO"));
        QCOMPARE(m_dialogs->shown[0].icon, MsgIcon::Error);
        QVERIFY(!DM->Conexao.inTransaction());
        QCOMPARE(noBanco(QStringLiteral("111")), QStringLiteral("<null>"));
        QCOMPARE(noBanco(QStringLiteral("1112001")), QStringLiteral("<null>"));
        QCOMPARE(noBanco(QStringLiteral("1112002")), QStringLiteral("<null>"));
        QCOMPARE(noBanco(QStringLiteral("2111101")), QStringLiteral("205"));
        QCOMPARE(lista(), kListaCompleta);
        QCOMPARE(modo(), kEdicao);
        QCOMPARE(j.btnfechar->text(), QStringLiteral("Cancela&r"));

        QVERIFY(digita(QStringLiteral("2111101"), QStringLiteral("207")));
        j.btnconfirmar->click();
        QCOMPARE(m_dialogs->texts().last(), QStringLiteral("Registros alterados com Sucesso!"));
        QCOMPARE(noBanco(QStringLiteral("2111101")), QStringLiteral("207"));
        QCOMPARE(modo(), kConsulta);
    }

    // A number typed into the cell still open when Confirmar is pressed: one the cell refuses stops
    // the confirmation (its message, no success, edit mode, the cell open with what was typed, the
    // database as it was), whether Confirmar is pressed with the cell focused or takes the focus from
    // it as a click does; a valid one is written.
    void confirmar_com_celula_aberta_data() {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("mensagem"); // empty: accepted
        QTest::newRow("letters") << "abc"
                                 << "'abc' não é um valor inteiro válido.";
        QTest::newRow("beyond 32 bits") << "12345678901"
                                        << "'12345678901' não é um valor inteiro válido.";
        QTest::newRow("valid number") << "206" << QString();
    }
    void confirmar_com_celula_aberta() {
        QFETCH(QString, digitado);
        QFETCH(QString, mensagem);
        QVERIFY(abre());
        TFrmConta& j = *m_janela;
        QVERIFY(QTest::qWaitForWindowActive(&j));
        j.btnalterar->click();
        for (bool focoSai : {false, true}) {
            m_dialogs->shown.clear();
            vai(QStringLiteral("2111101"));
            j.DBGrid1->edit(j.DBGrid1->currentIndex());
            auto* editor = qobject_cast<QLineEdit*>(j.DBGrid1->editorAberto());
            QVERIFY(editor);
            editor->setFocus();
            editor->setText(digitado);
            // As a click or the button's shortcut does: the focus leaves the cell first.
            if (focoSai) j.btnconfirmar->setFocus();
            j.btnconfirmar->click();
            if (mensagem.isEmpty()) {
                QCOMPARE(m_dialogs->texts(), QStringList{"Registros alterados com Sucesso!"});
                QCOMPARE(noBanco(QStringLiteral("2111101")), digitado);
                QCOMPARE(modo(), kConsulta);
                return;
            }
            QCOMPARE(m_dialogs->texts(), QStringList{mensagem});
            QCOMPARE(m_dialogs->shown[0].icon, MsgIcon::Error);
            QCOMPARE(noBanco(QStringLiteral("2111101")), QStringLiteral("205"));
            QCOMPARE(modo(), kEdicao);
            QCOMPARE(qobject_cast<QLineEdit*>(j.DBGrid1->editorAberto()), editor);
            QCOMPARE(editor->text(), digitado);
            QVERIFY(!DM->Conexao.inTransaction());
            // Escape gives the cell up; the next round types into it again.
            j.DBGrid1->descartaEdicao();
        }
        // Corrected, the number is written.
        m_dialogs->shown.clear();
        j.DBGrid1->edit(j.DBGrid1->currentIndex());
        auto* editor = qobject_cast<QLineEdit*>(j.DBGrid1->editorAberto());
        QVERIFY(editor);
        editor->setText(QStringLiteral("207"));
        j.btnconfirmar->click();
        QCOMPARE(m_dialogs->texts(), QStringList{"Registros alterados com Sucesso!"});
        QCOMPARE(noBanco(QStringLiteral("2111101")), QStringLiteral("207"));
    }
    // Another workstation has changed an account and not yet committed: Confirmar waits for its row
    // at most the lock timeout, the window drawn meanwhile and the user's clicks dropped, then fails
    // as any failed update does (everything rolled back, the message, the list rebuilt, still in edit
    // mode); once the other transaction has ended, the same Confirmar writes.
    void confirmar_linha_travada() {
        QVERIFY(abre());
        TFrmConta& j = *m_janela;
        j.btnalterar->click();
        QVERIFY(digita(QStringLiteral("1112001"), QStringLiteral("111")));
        QVERIFY(digita(QStringLiteral("2111101"), QStringLiteral("206")));

        FbConnection outra;
        outra.attach(DM->ConexaoParams);
        outra.startTransaction(TransactionDesc{});
        QCOMPARE(outra.execute(QStringLiteral("UPDATE CONPLA_TCE SET TITCO = TITCO WHERE BALCO = '2111101'")),
                 1);
        // Without a bound the other transaction ends only here, 30 s on.
        std::atomic<bool> fim{false};
        std::thread libera([&] {
            for (int i = 0; i < 3000 && !fim; ++i)
                QThread::msleep(10);
            outra.rollback(TransactionDesc{});
        });
        struct Junta {
            std::atomic<bool>& fim;
            std::thread& t;
            ~Junta() {
                fim = true;
                t.join();
            }
        } junta{fim, libera};

        int voltas = 0;
        DM->Conexao.setBusyWait(std::chrono::seconds(5), [&] {
            // A click on "Cancela&r" during the wait, as the window's queue delivers it: it would roll
            // back under the running updates.
            if (++voltas == 5)
                QTimer::singleShot(0, &j, [&j] { QTest::mouseClick(j.btnfechar, Qt::LeftButton); });
            ProcessEventsWhileWaiting();
        });
        QElapsedTimer espera;
        espera.start();
        j.btnconfirmar->click();
        const qint64 ms = espera.elapsed();
        DM->Conexao.setBusyWait(std::chrono::milliseconds(-1));
        QCOMPARE(m_dialogs->texts(), QStringList{"Erro ao Alterar os Registros!"});
        QVERIFY2(ms >= (FbConnection::LockTimeoutSeconds - 1) * 1000 &&
                     ms < (FbConnection::LockTimeoutSeconds + 5) * 1000,
                 qPrintable(QString::number(ms)));
        QVERIFY2(voltas >= 50, qPrintable(QString::number(voltas)));
        QVERIFY(!DM->Conexao.inTransaction());
        QCOMPARE(noBanco(QStringLiteral("1112001")), QStringLiteral("<null>"));
        QCOMPARE(noBanco(QStringLiteral("2111101")), QStringLiteral("205"));
        QCOMPARE(lista(), kListaCompleta);
        QCOMPARE(modo(), kEdicao);

        fim = true;
        libera.join();
        libera = std::thread([] {});
        QVERIFY(digita(QStringLiteral("1112001"), QStringLiteral("111")));
        QVERIFY(digita(QStringLiteral("2111101"), QStringLiteral("206")));
        j.btnconfirmar->click();
        QCOMPARE(m_dialogs->texts().last(), QStringLiteral("Registros alterados com Sucesso!"));
        QCOMPARE(noBanco(QStringLiteral("1112001")), QStringLiteral("111"));
        QCOMPARE(noBanco(QStringLiteral("2111101")), QStringLiteral("206"));
        outra.detach();
    }

    // The list's query joins the chart with every movement of the year: on a large database, or one
    // that has stopped answering, it takes long. It runs beside the window, whose loop turns meanwhile,
    // and the program's end (the wait's limit set to nothing) gives it up at once, the query cancelled.
    void listaLentaAtendeOFim() {
        // The movements read through a procedure that counts a long time before its rows.
        for (const char* ddl :
             {"CREATE TABLE CONDIA_DADOS (BALCO VARCHAR(21))",
              "INSERT INTO CONDIA_DADOS SELECT BALCO FROM CONDIA_TCE", "DROP TABLE CONDIA_TCE",
              "CREATE PROCEDURE CONDIA_LENTA RETURNS (BALCO VARCHAR(21)) AS DECLARE I INTEGER = 0; BEGIN "
              "WHILE (I < 200000000) DO I = I + 1; FOR SELECT BALCO FROM CONDIA_DADOS INTO :BALCO DO "
              "SUSPEND; END",
              "CREATE VIEW CONDIA_TCE (BALCO) AS SELECT BALCO FROM CONDIA_LENTA"})
            DM->Conexao.execute(QString::fromLatin1(ddl));
        int voltas = 0;
        DM->Conexao.setBusyWait(std::chrono::seconds(5), [&voltas] {
            // Some turns in, the program ends: nothing waits for the database any more.
            if (++voltas == 20) DM->Conexao.setBusyWait(std::chrono::milliseconds(0));
            ProcessEventsWhileWaiting();
        });
        QElapsedTimer relogio;
        relogio.start();
        QVERIFY(abre());
        const qint64 ms = relogio.elapsed();
        DM->Conexao.setBusyWait(std::chrono::milliseconds(-1));
        QVERIFY2(voltas >= 20, qPrintable(QString::number(voltas)));
        QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
        QCOMPARE(m_dialogs->texts(), QStringList{FbConnection::busyMessage()});
        QVERIFY(DM->Conexao.waitForBackground(std::chrono::seconds(30)));
    }

    // A side button, and the window's own "Cancela&r", pressed through the accessibility interface (not
    // mouse clicks: the wait drops those) while Confirmar waits for a row that another workstation holds:
    // the classification is not destroyed, nor its edit undone, in the middle of its own call; the
    // window asked for comes once Confirmar has returned.
    void pedidoDuranteAEsperaPelaLinha() {
        TFrmPrincipalJurn principal;
        principal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&principal));
        principal.sbconta->click();
        QPointer<TFrmConta> conta = qobject_cast<TFrmConta*>(principal.activeChild()->widget());
        QVERIFY(conta);
        conta->btnalterar->click();
        int linha = 0;
        while (linha < conta->dsConta->rowCount() &&
               conta->dsConta->index(linha, 0).data().toString() != QStringLiteral("2111101"))
            ++linha;
        const QModelIndex celula = conta->dsConta->index(linha, 2);
        QCOMPARE(conta->dsConta->index(linha, 0).data().toString(), QStringLiteral("2111101"));
        conta->DBGrid1->setCurrentIndex(celula);
        QVERIFY(conta->dsConta->setData(celula, QStringLiteral("206"), Qt::EditRole));

        FbConnection outra;
        outra.attach(DM->ConexaoParams);
        outra.startTransaction(TransactionDesc{});
        QCOMPARE(outra.execute(QStringLiteral("UPDATE CONPLA_TCE SET TITCO = TITCO WHERE BALCO = '2111101'")),
                 1);
        int voltas = 0;
        bool destruidaNaEspera = false;
        DM->Conexao.setBusyWait(std::chrono::seconds(5), [&] {
            // As the window's queue delivers an accessibility tool's press.
            if (++voltas == 5) QTimer::singleShot(0, principal.sblegis, &QAbstractButton::click);
            if (voltas == 6) QTimer::singleShot(0, conta->btnfechar, &QAbstractButton::click);
            ProcessEventsWhileWaiting();
            if (!conta) destruidaNaEspera = true;
        });
        conta->btnconfirmar->click();
        DM->Conexao.setBusyWait(std::chrono::milliseconds(-1));
        outra.rollback(TransactionDesc{});
        QVERIFY(voltas > 5);
        QVERIFY2(!destruidaNaEspera, "the classification was destroyed while its Confirmar waited");
        QCOMPARE(m_dialogs->texts(), QStringList{"Erro ao Alterar os Registros!"});
        // Still in edit mode, as a failed Confirmar leaves it.
        QVERIFY(conta->btnconfirmar->isEnabled());
        QCOMPARE(conta->btnfechar->text(), QStringLiteral("Cancela&r"));
        QTRY_VERIFY(qobject_cast<TFrmLegis*>(principal.activeChild()->widget()));
        QTRY_VERIFY(conta.isNull());
        QCOMPARE(principal.mdiArea()->subWindowList().size(), 1);
    }

    // A cancel keeps on screen the rows already posted (by moving away) and drops the row being
    // edited; nothing reaches the database until a later Confirmar writes the posted rows.
    void cancelar() {
        QVERIFY(abre());
        TFrmConta& j = *m_janela;
        j.btnalterar->click();
        QVERIFY(digita(QStringLiteral("1112001"), QStringLiteral("111")));
        QVERIFY(digita(QStringLiteral("1112002"), QStringLiteral("112"))); // posts 1112001
        j.btnfechar->click();
        QCOMPARE(modo(), kConsulta);
        QCOMPARE(lista(), QStringList({"11111=101", "1112001=111", "1112002=", "2111101=205"}));
        QCOMPARE(noBanco(QStringLiteral("1112001")), QStringLiteral("<null>"));
        QVERIFY(m_dialogs->shown.isEmpty());

        j.btnalterar->click();
        j.btnconfirmar->click();
        QCOMPARE(noBanco(QStringLiteral("1112001")), QStringLiteral("111"));
        QCOMPARE(noBanco(QStringLiteral("1112002")), QStringLiteral("<null>"));

        // In browse mode the close button closes the window.
        QVERIFY(j.isVisible());
        j.btnfechar->click();
        QVERIFY(!j.isVisible());
    }

    // F1 in edit mode opens the court's chart (with Shift held too); Confirmar there sets the current
    // row's number, Fechar leaves it; a chart showing no row clears it; in browse mode F1 does nothing.
    void f1_escolhe() {
        QVERIFY(abre());
        TFrmConta& j = *m_janela;
        QTest::keyClick(j.DBGrid1, Qt::Key_F1);
        QCOMPARE(m_pesquisas, 0);

        j.btnalterar->click();
        vai(QStringLiteral("1112001"));
        m_acao = [](TFrmPesConta& p) {
            QVERIFY(p.edtpes->hasFocus() || !QApplication::activeWindow());
            p.RadioButton3->setChecked(true);
            QTest::keyClicks(p.edtpes, QStringLiteral("bancos c"));
            QCOMPARE(p.edtpes->text(), QStringLiteral("BANCOS C"));
            p.pes->click();
            QCOMPARE(p.SeqAtual(), QStringLiteral("111"));
            p.btnconfirmar->click();
        };
        QTest::keyClick(j.DBGrid1, Qt::Key_F1);
        QCOMPARE(m_pesquisas, 1);
        QCOMPARE(lista()[linha(QStringLiteral("1112001"))], QStringLiteral("1112001=111"));

        vai(QStringLiteral("1112002"));
        m_acao = [](TFrmPesConta& p) {
            p.edtpes->setText(QStringLiteral("112"));
            p.pes->click();
            p.btnconfirmar->click();
        };
        QTest::keyClick(j.DBGrid1, Qt::Key_F1, Qt::ShiftModifier);
        QCOMPARE(m_pesquisas, 2);
        QCOMPARE(lista()[linha(QStringLiteral("1112002"))], QStringLiteral("1112002=112"));

        // Fechar in the search window changes nothing.
        vai(QStringLiteral("11111"));
        m_acao = [](TFrmPesConta& p) {
            p.edtpes->setText(QStringLiteral("205"));
            p.pes->click();
            p.btnfechar->click();
        };
        QTest::keyClick(j.DBGrid1, Qt::Key_F1, Qt::ControlModifier);
        QCOMPARE(m_pesquisas, 3);
        QCOMPARE(lista()[linha(QStringLiteral("11111"))], QStringLiteral("11111=101"));

        // A chart that shows no row: OK clears the number.
        m_acao = [](TFrmPesConta& p) {
            p.cdsxml.setFilterEquals(QStringLiteral("ULT_NIVEL"), QStringLiteral("nenhum"));
            p.btnconfirmar->click();
        };
        QTest::keyClick(j.DBGrid1, Qt::Key_F1);
        QCOMPARE(lista()[linha(QStringLiteral("11111"))], QStringLiteral("11111="));

        // Only Confirmar writes the numbers picked.
        QCOMPARE(noBanco(QStringLiteral("1112001")), QStringLiteral("<null>"));
        j.btnconfirmar->click();
        QCOMPARE(noBanco(QStringLiteral("1112001")), QStringLiteral("111"));
        QCOMPARE(noBanco(QStringLiteral("1112002")), QStringLiteral("112"));
        QCOMPARE(noBanco(QStringLiteral("11111")), QStringLiteral("<null>"));
        QCOMPARE(m_dialogs->texts(), QStringList{"Registros alterados com Sucesso!"});
    }

    // The chart file missing: the search window says which file it looked for and closes; the
    // current row keeps its number.
    void f1_sem_elenco() {
        QVERIFY(QFile::remove(NativePath(CaminhoElenco())));
        QVERIFY(abre());
        TFrmConta& j = *m_janela;
        j.btnalterar->click();
        vai(QStringLiteral("2111101"));
        bool agiu = false;
        m_acao = [&agiu](TFrmPesConta&) { agiu = true; };
        QTest::keyClick(j.DBGrid1, Qt::Key_F1);
        QCOMPARE(m_pesquisas, 1);
        QVERIFY(!agiu);
        QCOMPARE(m_dialogs->shown.size(), 1);
        QCOMPARE(m_dialogs->shown[0].icon, MsgIcon::Warning);
        QVERIFY2(m_dialogs->shown[0].text.contains(QStringLiteral("ELENCO_VEDIR.XML")),
                 qPrintable(m_dialogs->shown[0].text));
        QVERIFY(m_dialogs->shown[0].text.contains(QStringLiteral("não encontrado")));
        QCOMPARE(lista(), kListaInicial);
        QCOMPARE(modo(), kEdicao);
    }

    // The search window as the program shows it (modal): a pick, then the chart missing, which
    // closes the window from inside its modal loop instead of leaving it open and empty.
    void f1_modal() {
        TFrmConta::ExecutaPesquisa = m_execPadrao;
        QVERIFY(abre());
        TFrmConta& j = *m_janela;
        j.btnalterar->click();
        vai(QStringLiteral("1112002"));
        QTimer::singleShot(0, this, [] {
            QVERIFY(FrmPesConta && FrmPesConta->isVisible());
            FrmPesConta->RadioButton2->setChecked(true);
            FrmPesConta->edtpes->setText(QStringLiteral("2.1.1.1.1.9"));
            FrmPesConta->pes->click();
            FrmPesConta->btnconfirmar->click();
        });
        QTest::keyClick(j.DBGrid1, Qt::Key_F1);
        QCOMPARE(lista()[linha(QStringLiteral("1112002"))], QStringLiteral("1112002=666"));
        QVERIFY(!FrmPesConta);

        QVERIFY(QFile::remove(NativePath(CaminhoElenco())));
        QTest::keyClick(j.DBGrid1, Qt::Key_F1);
        QCOMPARE(m_dialogs->shown.size(), 1);
        QVERIFY(m_dialogs->shown[0].text.contains(QStringLiteral("ELENCO_VEDIR.XML")));
        QCOMPARE(lista()[linha(QStringLiteral("1112002"))], QStringLiteral("1112002=666"));
        QVERIFY(!FrmPesConta);
    }

    // The search window over the chart: last-level rows only, in file order; a search by number,
    // chart code or title moves to the first row that matches; a failed search stays put.
    void elenco_data() {
        QTest::addColumn<int>("coluna"); // 1 SEQ, 2 CONTA, 3 DESCRICAO
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("seq");
        QTest::addColumn<int>("mensagens");
        QTest::newRow("number") << 1 << "205"
                                << "205" << 0;
        QTest::newRow("number not equal") << 1 << "11"
                                          << "101" << 0;
        QTest::newRow("number of a filtered row") << 1 << "110"
                                                  << "101" << 0;
        QTest::newRow("not a number") << 1 << "abc"
                                      << "101" << 1;
        QTest::newRow("blank") << 1 << "   "
                               << "101" << 0;
        QTest::newRow("chart code") << 2 << "1.1.1.2"
                                    << "111" << 0;
        QTest::newRow("title, any case") << 3 << "bancos o"
                                         << "50" << 0;
        QTest::newRow("title, first in file order") << 3 << "BANC"
                                                    << "111" << 0;
        QTest::newRow("title with accents") << 3 << "BANCOS APLICAÇÃO"
                                            << "112" << 0;
        QTest::newRow("title not found") << 3 << "ZZZ"
                                         << "101" << 0;
        QTest::newRow("title untrimmed") << 3 << " CAIXA"
                                         << "101" << 0;
    }
    void elenco() {
        QFETCH(int, coluna);
        QFETCH(QString, texto);
        QFETCH(QString, seq);
        QFETCH(int, mensagens);
        // Opened by a window away from the screen's centre, it still comes up centred on the screen.
        QWidget dono;
        dono.setGeometry(0, 0, 300, 200);
        TFrmPesConta p(&dono);
        QCOMPARE(p.windowTitle(), QStringLiteral("Pesquisa Contas do Tribunal"));
        p.show();
        QCoreApplication::processEvents();
        QVERIFY(p.isVisible());
        QVERIFY((p.geometry().center() - p.screen()->availableGeometry().center()).manhattanLength() <= 8);
        QStringList seqs;
        for (int r = 0; r < p.DataSource1->rowCount(); ++r)
            seqs << p.DataSource1->index(r, 0).data().toString();
        QCOMPARE(seqs, QStringList({"101", "111", "112", "205", "666", "50"}));
        QCOMPARE(p.DataSource1->index(2, 2).data().toString(), QStringLiteral("BANCOS APLICAÇÃO"));
        QCOMPARE(p.SeqAtual(), QStringLiteral("101"));
        (coluna == 1 ? p.RadioButton1 : coluna == 2 ? p.RadioButton2 : p.RadioButton3)->setChecked(true);
        p.edtpes->setText(texto);
        p.pes->click();
        QCOMPARE(p.SeqAtual(), seq);
        QCOMPARE(p.DBGrid1->currentIndex().row(), seqs.indexOf(seq));
        QCOMPARE(m_dialogs->shown.size(), mensagens);
        if (mensagens) // the platform's conversion error
            QCOMPARE(m_dialogs->shown[0].text,
                     QStringLiteral("'%1' não é um valor inteiro válido.").arg(texto));
        QVERIFY(p.isVisible());
    }

    // The list's search: by code (bound to "BALCO = ?") or by title (bound to "TITCO LIKE ?"), moving
    // to the first listed account whose code begins with the code found. A quote or SQL typed by the
    // user is only text: it finds nothing, and the list goes to its first row.
    void pesquisa_lista_data() {
        QTest::addColumn<bool>("porCodigo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("code") << true << "1112002"
                              << "1112002";
        QTest::newRow("synthetic code: its first listed sub-account") << true << "1112"
                                                                      << "1112001";
        QTest::newRow("code not found") << true << "4"
                                        << "11111";
        QTest::newRow("blank: nothing happens") << true << "  "
                                                << "2111101";
        QTest::newRow("code untrimmed") << true << " 1112002"
                                        << "11111";
        QTest::newRow("quote in the code") << true << "' OR BALCO='1112002"
                                           << "11111";
        QTest::newRow("code longer than any") << true << QString(40, u'1') << "11111";
        QTest::newRow("title") << false << "OESTE"
                               << "1112002";
        QTest::newRow("title with a quote") << false << "D'OESTE"
                                            << "1112002";
        QTest::newRow("title, quote and SQL") << false << "%' AND BALCO = '1112002' AND '%' = '"
                                              << "11111";
        QTest::newRow("title of an unlisted synthetic account") << false << "BANCOS"
                                                                << "1112001";
        QTest::newRow("title not found") << false << "INEXISTENTE"
                                         << "11111";
        QTest::newRow("title as wide as the column") << false << QString(90, u'A') << "11111";
        QTest::newRow("title longer than any") << false << QString(120, u'A') << "11111";
    }
    void pesquisa_lista() {
        QFETCH(bool, porCodigo);
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QVERIFY(abre());
        TFrmConta& j = *m_janela;
        vai(QStringLiteral("2111101"));
        (porCodigo ? j.conta : j.desc)->setChecked(true);
        j.PES->setText(texto);
        QTest::keyClick(j.PES, Qt::Key_Return);
        QVERIFY2(m_dialogs->shown.isEmpty(), qPrintable(m_dialogs->texts().join(u'|')));
        QCOMPARE(balcoAtual(), esperado);
        QCOMPARE(j.DBGrid1->currentIndex().row(), linha(esperado));
        QVERIFY(DM->QrAux.Params.isEmpty());
    }

    // Bad input: a court number that is not a whole number (typed, or stored in the database), and
    // Alterar without synthetic accounts in the database.
    void entradas_invalidas() {
        {
            QVERIFY(abre());
            TFrmConta& j = *m_janela;
            j.btnalterar->click();
            QVERIFY(!digita(QStringLiteral("11111"), QStringLiteral("12A")));
            QCOMPARE(m_dialogs->shown.size(), 1);
            QCOMPARE(m_dialogs->shown[0].icon, MsgIcon::Error);
            QCOMPARE(m_dialogs->shown[0].text, QStringLiteral("'12A' não é um valor inteiro válido."));
            QVERIFY(!digita(QStringLiteral("11111"), QStringLiteral("99999999999")));
            // A whole number wider than the database's 10 characters.
            QVERIFY(!digita(QStringLiteral("11111"), QStringLiteral("-1234567890")));
            QCOMPARE(m_dialogs->shown.size(), 3);
            QVERIFY(m_dialogs->shown[2].text.contains(QStringLiteral("10 caracteres")));
            QCOMPARE(lista(), kListaInicial);
            m_janela.reset();
        }
        m_dialogs->shown.clear();
        DM->Conexao.execute(QStringLiteral("UPDATE CONPLA_TCE SET SEQ_TCE = '12A' WHERE BALCO = '1112002'"));
        QVERIFY(abre());
        QCOMPARE(m_dialogs->shown.size(), 1);
        QVERIFY(m_dialogs->shown[0].text.contains(QStringLiteral("'12A'")));
        m_janela.reset();

        m_dialogs->shown.clear();
        DM->Conexao.execute(QStringLiteral("UPDATE CONPLA_TCE SET SEQ_TCE = NULL WHERE BALCO = '1112002'"));
        DM->Conexao.execute(QStringLiteral("UPDATE CONPLA_TCE SET TIPO = 'A' WHERE TIPO = 'S'"));
        QVERIFY(abre());
        TFrmConta& j = *m_janela;
        j.btnalterar->click();
        QCOMPARE(m_dialogs->texts(), QStringList{"Não existem registros para alterar!"});
        QCOMPARE(m_dialogs->shown[0].caption, QStringLiteral("Atenção"));
        QCOMPARE(m_dialogs->shown[0].icon, MsgIcon::Warning);
        QCOMPARE(modo(), kConsulta);
    }

    // An empty list: Alterar starts a new, empty row; its number belongs to no account and is never
    // written, and Confirmar still succeeds.
    void lista_vazia() {
        DM->Conexao.execute(QStringLiteral("DELETE FROM CONDIA_TCE"));
        QVERIFY(abre());
        TFrmConta& j = *m_janela;
        QVERIFY(lista().isEmpty());
        j.btnalterar->click();
        QCOMPARE(modo(), kEdicao);
        QCOMPARE(lista(), QStringList{"="});
        QCOMPARE(indicador(), QStringList{"*"});
        // Searching moves the list: the new row nobody changed is dropped, and a cancel keeps none.
        j.PES->setText(QStringLiteral("1"));
        QTest::keyClick(j.PES, Qt::Key_Return);
        QVERIFY(lista().isEmpty());
        j.btnfechar->click();
        QCOMPARE(modo(), kConsulta);
        QVERIFY(lista().isEmpty());
        j.btnalterar->click();
        QCOMPARE(lista(), QStringList{"="});
        QVERIFY(j.dsConta->setData(j.dsConta->index(0, 2), QStringLiteral("5"), Qt::EditRole));
        QCOMPARE(lista(), QStringList{"=5"});
        j.btnconfirmar->click();
        QCOMPARE(m_dialogs->texts(), QStringList{"Registros alterados com Sucesso!"});
        auto c = DM->Conexao.openQuery(QStringLiteral("SELECT COUNT(*) FROM CONPLA_TCE WHERE SEQ_TCE = '5'"));
        QVERIFY(c->next());
        QCOMPARE(c->value(0).asInteger(), 0);
        c->close();
        QVERIFY(lista().isEmpty());
        QCOMPARE(modo(), kConsulta);
    }

    // Rows alternate between two shades; the current cell of the focused grid is highlighted.
    void pintura() {
        QVERIFY(abre());
        TFrmConta& j = *m_janela;
        j.DBGrid1->setFocus();
        vai(QStringLiteral("1112001"));
        QTRY_VERIFY(j.DBGrid1->hasFocus());
        const QImage img = j.DBGrid1->viewport()->grab().toImage();
        auto cor = [&](int r, int c) {
            const QRect rect = j.DBGrid1->visualRect(j.dsConta->index(r, c));
            return QColor(img.pixel(rect.right() - 3, rect.top() + 2));
        };
        QCOMPARE(cor(0, 1), QColor(239, 239, 230));
        QCOMPARE(cor(1, 1), QColor(247, 247, 239));
        QCOMPARE(cor(2, 1), QColor(239, 239, 230));
        QCOMPARE(cor(1, 2), QColor(247, 222, 156));
        QCOMPARE(cor(1, 0), QColor(247, 247, 239));

        // With the focus in the search box the current cell keeps its colour; the others do too.
        j.PES->setFocus();
        QTRY_VERIFY(j.PES->hasFocus());
        const QImage semFoco = j.DBGrid1->viewport()->grab().toImage();
        auto corSemFoco = [&](int r, int c) {
            const QRect rect = j.DBGrid1->visualRect(j.dsConta->index(r, c));
            return QColor(semFoco.pixel(rect.right() - 3, rect.top() + 2));
        };
        QCOMPARE(corSemFoco(1, 2), QColor(247, 222, 156));
        QCOMPARE(corSemFoco(1, 1), QColor(247, 247, 239));
        QCOMPARE(corSemFoco(2, 2), QColor(239, 239, 230));
    }

    // The classification without its window: the list, the search and the writing of the numbers,
    // all or nothing, with no widget involved.
    void classificacao_sem_janela() {
        ClassificacaoContas c;
        c.carregaLista(SqlContasTipoA);
        QCOMPARE(c.Lista.recordCount(), kListaInicial.size());
        QCOMPARE(c.linhaDoCodigo(ClassificacaoContas::pesquisa(QStringLiteral("OESTE"), false)), 2);
        QCOMPARE(ClassificacaoContas::pesquisa(QStringLiteral("4"), true), QString());
        auto numero = [&c](const QString& balco, int seq) {
            c.Lista.setRecNo(c.linhaDoCodigo(balco) + 1);
            c.Lista.edit();
            c.Lista.setValue(QStringLiteral("SEQ_TCE"), Value::integer(seq));
            c.Lista.post();
        };
        numero(QStringLiteral("1112001"), 111);
        numero(QStringLiteral("2111101"), 666); // refused by the database
        QCOMPARE(c.gravaNumeros(), 1);
        QVERIFY(!DM->Conexao.inTransaction());
        QCOMPARE(noBanco(QStringLiteral("1112001")), QStringLiteral("<null>"));
        c.carregaLista(SqlContasTipoA);
        numero(QStringLiteral("1112001"), 111);
        QCOMPARE(c.gravaNumeros(), 0);
        QVERIFY(!DM->Conexao.inTransaction());
        QCOMPARE(noBanco(QStringLiteral("1112001")), QStringLiteral("111"));
        QVERIFY(m_dialogs->shown.isEmpty());
    }

    // With the texts without a set (NONE: Windows-1252 bytes), in a database of set NONE or in one given
    // the default set WIN1252 after its tables were made, the search by title finds an accented title,
    // and only where the accents match, on either connection set.
    void pesquisa_acentuada_data() {
        QTest::addColumn<QString>("conjunto");
        QTest::addColumn<QStringList>("scripts");
        const QStringList padraoWin1252 = {"firebird/default_win1252.sql", "conta/data.sql"};
        QTest::newRow("WIN1252") << "WIN1252" << QStringList{"conta/data.sql"};
        QTest::newRow("UTF8") << "UTF8" << QStringList{"conta/data.sql"};
        QTest::newRow("WIN1252, database of default set WIN1252") << "WIN1252" << padraoWin1252;
        QTest::newRow("UTF8, database of default set WIN1252") << "UTF8" << padraoWin1252;
    }
    void pesquisa_acentuada() {
        QFETCH(QString, conjunto);
        QFETCH(QStringList, scripts);
        m_env = std::make_unique<TestEnv>();
        m_env->createDatabase(scripts, QStringLiteral("2013"), DatabaseCharset::None);
        m_env->writeIni({"Ano=2013", "Caminho_Base_Dados=" + m_env->root(), "Charset_Banco=" + conjunto});
        m_env->openDataModule();
        QCOMPARE(ClassificacaoContas::pesquisa(QString::fromUtf8("MOVIMENTAÇÃO"), false),
                 QStringLiteral("311"));
        QCOMPARE(ClassificacaoContas::pesquisa(QStringLiteral("MOVIMENTACAO"), false), QString());
        QCOMPARE(ClassificacaoContas::pesquisa(QStringLiteral("1112002"), true), QStringLiteral("1112002"));
    }

    // Both list models keep Qt's model contract (checked at every signal, a breach ends the test)
    // through loading, editing, searching, picking, cancelling, the rebuild after Confirmar, and a
    // new row on an empty list that a search drops.
    void modelos_consistentes() {
        std::unique_ptr<QAbstractItemModelTester> verificador;
        QVERIFY(abre([&verificador](TFrmConta& janela) {
            verificador = std::make_unique<QAbstractItemModelTester>(
                janela.dsConta, QAbstractItemModelTester::FailureReportingMode::Fatal);
        }));
        TFrmConta& j = *m_janela;
        QCOMPARE(lista(), kListaInicial);
        j.btnalterar->click();
        QVERIFY(digita(QStringLiteral("1112001"), QStringLiteral("111")));
        vai(QStringLiteral("1112002"));
        j.PES->setText(QStringLiteral("2111101"));
        QTest::keyClick(j.PES, Qt::Key_Return);
        QCOMPARE(balcoAtual(), QStringLiteral("2111101"));
        m_acao = [](TFrmPesConta& p) {
            QAbstractItemModelTester elenco(p.DataSource1,
                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
            p.edtpes->setText(QStringLiteral("112"));
            p.pes->click();
            p.RadioButton3->setChecked(true);
            p.edtpes->setText(QStringLiteral("BANC"));
            p.pes->click();
            p.btnconfirmar->click();
        };
        QTest::keyClick(j.DBGrid1, Qt::Key_F1);
        QCOMPARE(lista()[linha(QStringLiteral("2111101"))], QStringLiteral("2111101=111"));
        j.btnfechar->click();
        QCOMPARE(lista(), QStringList({"11111=101", "1112001=111", "1112002=", "2111101=205"}));
        j.btnalterar->click();
        j.btnconfirmar->click();
        QCOMPARE(lista(),
                 QStringList({"111=", "11111=101", "1112001=111", "1112002=", "2111101=205", "9999="}));

        DM->Conexao.execute(QStringLiteral("DELETE FROM CONDIA_TCE"));
        j.btnalterar->click();
        j.btnconfirmar->click();
        QVERIFY(lista().isEmpty());
        j.btnalterar->click();
        QCOMPARE(lista(), QStringList{"="});
        j.PES->setText(QStringLiteral("1"));
        QTest::keyClick(j.PES, Qt::Key_Return);
        QVERIFY(lista().isEmpty());
        j.btnfechar->click();
        QCOMPARE(modo(), kConsulta);
        QCOMPARE(m_dialogs->texts(),
                 QStringList({"Registros alterados com Sucesso!", "Registros alterados com Sucesso!"}));
    }

    // A search text with characters that Windows-1252, the database's code page, cannot hold would
    // be bound with "?" in their place and find an account holding "?". It is refused with a message
    // instead, before anything runs, and the list stays where it was.
    void pesquisa_fora_do_cp1252_data() {
        QTest::addColumn<bool>("porCodigo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("Chinese title") << false << QStringLiteral("会计");
        QTest::newRow("emoji in a title") << false << QStringLiteral("BANCO \U0001F600");
        QTest::newRow("Chinese code") << true << QStringLiteral("会计");
        QTest::newRow("emoji as a code") << true << QStringLiteral("\U0001F600");
    }
    void pesquisa_fora_do_cp1252() {
        QFETCH(bool, porCodigo);
        QFETCH(QString, texto);
        // What "?" in place of each character would find: a title and a code of question marks.
        const QString interrogacoes(2, u'?');
        DM->Conexao.execute(QStringLiteral("UPDATE CONPLA_TCE SET TITCO = ? WHERE BALCO = '1112002'"),
                            {Value::text(QStringLiteral("BANCO ") + interrogacoes)});
        DM->Conexao.execute(QStringLiteral("INSERT INTO CONPLA_TCE (BALCO, TITCO, D_C, TIPO, SEQ_TCE) "
                                           "VALUES (?, 'INTERROGACOES', 'D', 'A', NULL)"),
                            {Value::text(interrogacoes)});
        DM->Conexao.execute(QStringLiteral("INSERT INTO CONDIA_TCE (UG, BALCO, DATAE, IE, DEBIT, CREDI) "
                                           "VALUES (1, ?, '2013-01-16', 2, 1.00, 0)"),
                            {Value::text(interrogacoes)});
        QVERIFY(abre());
        TFrmConta& j = *m_janela;
        QCOMPARE(lista(), kListaInicial + QStringList{interrogacoes + u'='});
        vai(QStringLiteral("2111101"));
        (porCodigo ? j.conta : j.desc)->setChecked(true);
        j.PES->setText(texto);
        QTest::keyClick(j.PES, Qt::Key_Return);
        QCOMPARE(m_dialogs->shown.size(), 1);
        QVERIFY2(
            m_dialogs->shown[0].text.contains(QStringLiteral("caracteres que o banco de dados não aceita")),
            qPrintable(m_dialogs->shown[0].text));
        QVERIFY(m_dialogs->shown[0].text.contains(texto));
        QCOMPARE(balcoAtual(), QStringLiteral("2111101"));
        QVERIFY(DM->QrAux.Params.isEmpty());
        // What the code page holds is searched as before.
        j.PES->setText(porCodigo ? interrogacoes : QStringLiteral("BANCO ") + interrogacoes);
        QTest::keyClick(j.PES, Qt::Key_Return);
        QCOMPARE(m_dialogs->shown.size(), 1);
        QCOMPARE(balcoAtual(), porCodigo ? interrogacoes : QStringLiteral("1112002"));
    }

    // In browse mode the user widens a column of the list and of the court chart by dragging its
    // title's edge.
    void colunas_alargam() {
        QVERIFY(abre());
        TFrmConta& j = *m_janela;
        QCOMPARE(modo(), kConsulta);
        const int antes = j.DBGrid1->columnWidth(1);
        QCOMPARE(alarga(j.DBGrid1, 1, 40), antes + 40);
        TFrmPesConta p;
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        QCOMPARE(alarga(p.DBGrid1, 2, 60), 228 + 60);
    }
};

QTEST_MAIN(TestConta)
#include "test_conta.moc"
