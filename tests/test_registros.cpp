// The four register windows driven as a user drives them from the main window: opening on a missing
// file, the managing unit's seeding and its insert guard, entering and saving records, cancel,
// delete, the grid's keys, painting and column widths, refused values, unreadable and unwritable
// files, and the saved registers read back by the generator.
#include "ambientegeracao.h"

#include "app/Principal.h"
#include "export/Geracao.h"
#include "platform/datapacket.h"
#include "platform/dates.h"
#include "platform/paths.h"
#include "platform/wholefile.h"
#include "registers/Fundada.h"
#include "registers/Legisla.h"
#include "registers/Ordenador.h"
#include "registers/RegisterFiles.h"
#include "registers/Unidade.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets the window enum and the message icon be QTest data columns and QFETCH targets. The runtime
// registration in initTestCase is still needed for the enum.
Q_DECLARE_METATYPE(JanelaFilha)
Q_DECLARE_METATYPE(MsgIcon)

namespace {

// Scripted message boxes that can also look around at the moment a message shows.
class Dialogos : public ScriptedDialogs {
  public:
    // An optional hook that runs with each request before the base class handles it. Tests set it
    // to read the register file at the moment a message appears, then reset it to nullptr so later
    // messages skip it.
    std::function<void(const MessageRequest&)> aoMostrar;
    // The hook runs first. The answer and the recorded message then come from ScriptedDialogs
    // unchanged, so shown, texts() and answers behave the same with or without a hook.
    bool message(const MessageRequest& request, QWidget* owner) override {
        if (aoMostrar) aoMostrar(request);
        return ScriptedDialogs::message(request, owner);
    }
};

// Maps a register window to its file name. Unidade, Ordenador and Legis have their own cases.
// Every other value, Fundada included, falls to the default and gets ArquivoFundada.
QString arquivoDa(JanelaFilha j) {
    switch (j) {
    case JanelaFilha::Unidade:
        return ArquivoUnidade;
    case JanelaFilha::Ordenador:
        return ArquivoOrdenador;
    case JanelaFilha::Legis:
        return ArquivoLegislacao;
    default:
        return ArquivoFundada;
    }
}

// Two records of each list register, for the cancel and delete cases.
void gravaDoisRegistros(JanelaFilha j) {
    // Each row writes two records whose text field holds "PRIMEIRO" and "SEGUNDO". Unidade has no
    // case, so it falls to the default and writes the funded-debt file.
    switch (j) {
    case JanelaFilha::Ordenador:
        gravaRegistro(ArquivoOrdenador,
                      {{{"CPF", Value::text("11111111111")}, {"NOME", Value::text("PRIMEIRO")}},
                       {{"CPF", Value::text("22222222222")}, {"NOME", Value::text("SEGUNDO")}}});
        break;
    case JanelaFilha::Legis:
        gravaRegistro(ArquivoLegislacao,
                      {{{"ARQUIVO", Value::text("PRIMEIRO")}, {"TIPO", Value::integer(1)}},
                       {{"ARQUIVO", Value::text("SEGUNDO")}, {"TIPO", Value::integer(2)}}});
        break;
    default:
        gravaRegistro(ArquivoFundada,
                      {{{"LEI_AUT_DIVIDA", Value::text("PRIMEIRO")}, {"VALOR_AUT_LEI", Value::real(10)}},
                       {{"LEI_AUT_DIVIDA", Value::text("SEGUNDO")}, {"VALOR_AUT_LEI", Value::real(20)}}});
    }
}

// The text field of the two records above.
QString campoDeTexto(JanelaFilha j) {
    // Has to name the same text field that gravaDoisRegistros fills for each window. Otherwise
    // celula and the aoMostrar hooks would not read "PRIMEIRO" or "SEGUNDO".
    switch (j) {
    case JanelaFilha::Ordenador:
        return QStringLiteral("NOME");
    case JanelaFilha::Legis:
        return QStringLiteral("ARQUIVO");
    default:
        return QStringLiteral("LEI_AUT_DIVIDA");
    }
}

// ASCII characters go through keyClick, which derives the key code from the character. Others,
// such as "º" in "Lei nº" or "ç", are sent as Key_unknown carrying only their text, so the editor
// still inserts the character itself.
void tecla(QWidget* w, QChar c) {
    if (c.unicode() < 128)
        QTest::keyClick(w, c.toLatin1());
    else
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// Every test starts from the state that init builds: a fresh environment and database, an existing
// data folder and a shown, active main window. cleanup takes it all down in the reverse order.
class TestRegistros : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Tests read the messages back through shown and texts(). They queue the Yes/No replies for
    // questions in answers, one per question, in order.
    std::unique_ptr<Dialogos> dialogos;
    // The frame whose side buttons open the register windows. Each test gets a new one, and every
    // register window lives inside it as an MDI child.
    std::unique_ptr<TFrmPrincipalJurn> principal;

    // Full path of a register in the data folder named by Busca_caminho("D"). An empty name gives
    // the folder itself, and the link test appends its names to that.
    QString caminho(const QString& arquivo) {
        return NativePath(Busca_caminho(QStringLiteral("D"))) + arquivo;
    }
    // Expected file contents live in the fixtures' registros folder, under the same name the
    // comparisons pass in.
    QString esperado(const QString& nome) { return FixturePath(QStringLiteral("registros/") + nome); }

    // Presses the side button of a register window and returns the window that is open afterwards.
    TFrmRegistro* abre(JanelaFilha j) {
        // Any value other than the three named windows picks sbdivida, so Fundada and every other
        // value open the funded-debt window.
        QToolButton* b = j == JanelaFilha::Unidade     ? principal->SbUnidade
                         : j == JanelaFilha::Ordenador ? principal->sbOrdenador
                         : j == JanelaFilha::Legis     ? principal->sblegis
                                                       : principal->sbdivida;
        // processEvents lets queued work finish, such as the seeding window being replaced. The
        // DeferredDelete pass then destroys any window the switch closed, so the returned child is
        // the one left. The result is null when no child is active or the child is not a
        // TFrmRegistro.
        b->click();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QMdiSubWindow* sub = principal->activeChild();
        return sub ? qobject_cast<TFrmRegistro*>(sub->widget()) : nullptr;
    }

    // Finds a field's column with a linear search over DsXml->colunas(). An unknown field ends the
    // whole run through qFatal, so a misspelled name stops at once instead of indexing column -1.
    static int coluna(TFrmRegistro* w, const QString& campo) {
        const auto& cols = w->DsXml->colunas();
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].campo == campo) return i;
        qFatal("no column %s", qPrintable(campo));
    }
    // Reads the display text of a cell, so numbers come back formatted, e.g. "1.500.000,00".
    // amountsAndDatesOnScreen reads the EditRole separately to get the typed form.
    static QString celula(TFrmRegistro* w, int linha, const QString& campo) {
        return w->DsXml->index(linha, coluna(w, campo)).data().toString();
    }
    static int linhas(TFrmRegistro* w) { return w->DsXml->rowCount(); }

    // Types into a cell as a user does: the first key opens the cell editor, Return writes the text.
    static void digita(TFrmRegistro* w, int linha, const QString& campo, const QString& texto) {
        // Moving the current index first makes the first key open the editor on the wanted cell,
        // not on whatever cell was current.
        RegisterGrid* g = w->DBGrid1;
        g->setCurrentIndex(w->DsXml->index(linha, coluna(w, campo)));
        // Only the first character goes to the grid. The grid uses it to open the cell editor,
        // found afterwards through editorAberto().
        tecla(g, texto[0]);
        auto* editor = qobject_cast<QLineEdit*>(g->editorAberto());
        // QVERIFY2 inside this helper returns from the helper only. The calling test function
        // keeps running after a failure recorded here.
        QVERIFY2(editor, qPrintable(QStringLiteral("no cell editor for ") + campo));
        // The remaining characters go to the editor rather than the grid, so each lands in the
        // text being typed.
        for (qsizetype i = 1; i < texto.size(); ++i)
            tecla(editor, texto[i]);
        // Return commits the editor's text to the cell. Refusal messages for bad dates or numbers
        // appear at this point.
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the grid writes the cell once the editor has seen Return
    }

    // Collects the horizontal header captions in column order, to compare with the expected column
    // titles.
    static QVector<QString> titulos(TFrmRegistro* w) {
        QVector<QString> out;
        for (int i = 0; i < w->DsXml->columnCount(); ++i)
            out << w->DsXml->headerData(i, Qt::Horizontal).toString();
        return out;
    }

  private slots:
    // Runtime registration for JanelaFilha, complementing Q_DECLARE_METATYPE. Without it the enum
    // cannot be used as a data column type.
    void initTestCase() {
        qRegisterMetaType<JanelaFilha>();
        // Keeps the application running when a register window or the main window closes during a
        // test.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // Each test gets its own database from registros/cadcli.sql, so seeding and the ALTER/DELETE
    // statements of one test never reach the next.
    void init() {
        env = std::make_unique<TestEnv>();
        env->createDatabase({QStringLiteral("registros/cadcli.sql")});
        env->openDataModule();
        // The data folder has to exist before a window writes its register, and every path from
        // caminho points into it.
        QDir().mkpath(NativePath(Busca_caminho(QStringLiteral("D"))));
        dialogos = std::make_unique<Dialogos>();
        principal = std::make_unique<TFrmPrincipalJurn>();
        principal->show();
        QVERIFY(QTest::qWaitForWindowExposed(principal.get()));
        // The main window is made active so focus checks such as DBGrid1->hasFocus() can pass.
        principal->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(principal.get()));
    }

    // The main window goes first, taking its MDI children with it. Flushing deferred deletes then
    // runs the child windows' destruction while the dialogs and environment still exist.
    void cleanup() {
        principal.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialogos.reset();
        env.reset();
        // Puts the short date format back to dd/mm/yyyy, so no test sees a format left behind by
        // another.
        SetShortDateFormat(QStringLiteral("dd/mm/yyyy"));
    }

    // ---- Opening ----

    void opensOnMissingFile_data() {
        // Which window the side button opens.
        QTest::addColumn<JanelaFilha>("janela");
        // The window title; the header label, in the next column, can differ from it.
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("cabecalho");
        // The close button's caption in browse mode.
        QTest::addColumn<QString>("fechar");
        // Whether the window has "&Incluir" and "&Excluir" at all.
        QTest::addColumn<bool>("incluirExcluir");
        QTest::addColumn<QVector<QString>>("colunas");
        // The fixture holding the empty register each window writes when its file is missing.
        QTest::addColumn<QString>("vazio");
        // The authorisers' window has neither Include nor Delete, and its close button reads
        // "&Fechar".
        QTest::newRow("expense authorisers")
            << JanelaFilha::Ordenador << "Configuração dos Parâmetros do Ordenador de Despesa"
            << "Configuração dos Parâmetros do Ordenador de Despesa"
            << "&Fechar" << false
            << QVector<QString>{"CPF",    "Data Inicio",  "Data Final", "Matricula",   "Cód.Cargo",
                                "Nome",   "Tipo Lograd.", "Logradouro", "Complemento", "Bairro",
                                "Número", "Cep",          "Tipo Cargo"}
            << "ORDENADOR_VEDIR-vazio.XML";
        // The legislation window's title and header differ.
        QTest::newRow("legislation") << JanelaFilha::Legis << "FrmLegis"
                                     << "Cadastro de Subsídios a Vereadores"
                                     << "Fecha&r" << true << QVector<QString>{"Arquivo", "Tipo", "Lei"}
                                     << "LEGISLACAO_VEDIR-vazio.XML";
        QTest::newRow("funded debt")
            << JanelaFilha::Fundada << "Cadastro da Dívida Fundada"
            << "Cadastro da Dívida Fundada"
            << "Fecha&r" << true << QVector<QString>{"Entidade",        "Lei Autorizativa Divida Fundada",
                                                     "Data da Lei",     "Vlr. Autorizado pela Lei",
                                                     "Número Contrato", "Valor do Contrato",
                                                     "Espécie Dívida",  "CPF/CNPJ do Contratado da Dívida"}
            << "FUNDADA_VEDIR-vazio.XML";
    }
    // Checks that opening on a missing file writes the empty register and how the window looks in
    // browse mode.
    void opensOnMissingFile() {
        QFETCH(JanelaFilha, janela);
        QFETCH(QString, titulo);
        QFETCH(QString, cabecalho);
        QFETCH(QString, fechar);
        QFETCH(bool, incluirExcluir);
        QFETCH(QVector<QString>, colunas);
        QFETCH(QString, vazio);
        const QString arquivo = arquivoDa(janela);
        // The file must be missing beforehand; init's fresh environment provides that.
        QVERIFY(!QFile::exists(caminho(arquivo)));

        TFrmRegistro* w = abre(janela);
        QVERIFY(w);
        // The empty register is on disk at once: enough for the generator's test for the file.
        COMPARE_FILE(caminho(arquivo), esperado(vazio));
        // Besides the byte comparison, the register also passes ExisteRegistro, which is what the
        // generator uses to find it.
        QVERIFY(ExisteRegistro(arquivo));
        QVERIFY(dialogos->shown.isEmpty());
        QVERIFY(principal->activeChild()->isMaximized());
        QCOMPARE(w->windowTitle(), titulo);
        QCOMPARE(w->Cabecalho->text(), cabecalho);
        QCOMPARE(w->btnfechar->text(), fechar);
        // The pointers are null in windows that do not have these buttons, as the authorisers'
        // window shows.
        QCOMPARE(w->BtnIncluir != nullptr, incluirExcluir);
        QCOMPARE(w->BtnExcluir != nullptr, incluirExcluir);
        QCOMPARE(w->btnalterar->text(), QStringLiteral("&Alterar"));
        // A new window starts in browse mode, so confirming is not possible until "&Alterar" or
        // "&Incluir".
        QVERIFY(w->modoConsulta());
        QVERIFY(!w->btnconfirmar->isEnabled());
        QCOMPARE(titulos(w), colunas);
        QCOMPARE(linhas(w), 0);
        // Every button can be found by its words; the header names the grid.
        for (QToolButton* b : w->findChildren<QToolButton*>()) {
            // Buttons are checked one by one: each tooltip must equal the accessible name, and
            // neither may be empty.
            QVERIFY(!b->accessibleName().isEmpty());
            QCOMPARE(b->toolTip(), b->accessibleName());
        }
        QCOMPARE(w->Cabecalho->buddy(), static_cast<QWidget*>(w->DBGrid1));
        // The first column is resizable by the user. Only the legislation window's first column
        // has a fixed starting width checked here.
        QCOMPARE(w->DBGrid1->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        if (janela == JanelaFilha::Legis) QCOMPARE(w->DBGrid1->columnWidth(0), 451);
        // Browse mode is read-only.
        QVERIFY(!(w->DsXml->flags(w->DsXml->index(0, 0)) & Qt::ItemIsEditable));
    }

    // "&Alterar" on an empty register: the authorisers' window starts a record, the other two warn
    // instead.
    void alterOnEmptyRegister_data() {
        QTest::addColumn<JanelaFilha>("janela");
        QTest::addColumn<bool>("avisa");
        QTest::newRow("expense authorisers start a record") << JanelaFilha::Ordenador << false;
        QTest::newRow("legislation warns") << JanelaFilha::Legis << true;
        QTest::newRow("funded debt warns") << JanelaFilha::Fundada << true;
    }
    void alterOnEmptyRegister() {
        QFETCH(JanelaFilha, janela);
        QFETCH(bool, avisa);
        TFrmRegistro* w = abre(janela);
        // For the warning rows the window stays in browse mode with no rows. For the authorisers
        // it appends one record, switches the close button to "Cancela&r", enables confirming and
        // gives the grid the focus.
        w->btnalterar->click();
        if (avisa) {
            QCOMPARE(dialogos->texts(), QStringList{"Não existem registros para alterar!"});
            QCOMPARE(dialogos->shown[0].caption, QStringLiteral("Atenção"));
            QCOMPARE(dialogos->shown[0].icon, MsgIcon::Warning);
            QVERIFY(w->modoConsulta());
            QCOMPARE(linhas(w), 0);
            // Only the rows that warn reach this line, and those are exactly the windows that have
            // BtnExcluir.
            w->BtnExcluir->click();
            QCOMPARE(dialogos->texts().last(), QStringLiteral("Não existem registros para excluir!"));
        } else {
            QVERIFY(dialogos->shown.isEmpty());
            QVERIFY(!w->modoConsulta());
            QCOMPARE(linhas(w), 1);
            QCOMPARE(w->btnfechar->text(), QStringLiteral("Cancela&r"));
            QVERIFY(w->btnconfirmar->isEnabled());
            QVERIFY(w->DBGrid1->hasFocus());
        }
    }

    // ---- The managing unit ----

    void managingUnitIsSeeded() {
        // Clicked directly rather than through abre, so no events run yet. At this point
        // FrmUnidade is still the seeding instance, recognised by CdsxmlTag 0.
        principal->SbUnidade->click();
        // The seeding window has written the register and waits for the event loop to be replaced.
        QPointer<TFrmUnidade> semeadora = FrmUnidade;
        // The QPointer turns null once the seeding window is destroyed, which the next event pass
        // should do.
        QVERIFY(semeadora);
        QCOMPARE(semeadora->CdsxmlTag, 0);
        COMPARE_FILE(caminho(ArquivoUnidade), esperado("UNIDADE_VEDIR-semeado.XML"));
        // After the event pass and the deferred deletes, the seeding window is gone. FrmUnidade
        // then points at a new window, the one MDI child.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!semeadora);
        QVERIFY(FrmUnidade);
        QCOMPARE(principal->mdiArea()->subWindowList().size(), 1);
        TFrmRegistro* w = qobject_cast<TFrmRegistro*>(principal->activeChild()->widget());
        QCOMPARE(w, static_cast<TFrmRegistro*>(FrmUnidade));
        QVERIFY(principal->activeChild()->isMaximized());
        QVERIFY(dialogos->shown.isEmpty());
        QCOMPARE(w->windowTitle(), QStringLiteral("Parâmetros da Unidade Gestora"));
        QCOMPARE(w->Cabecalho->text(), QStringLiteral("Configuração dos Parâmetros da Unidade Gestora"));
        QCOMPARE(w->btnfechar->text(), QStringLiteral("&Fechar"));
        QVERIFY(!w->BtnIncluir && !w->BtnExcluir);
        QVERIFY(w->modoConsulta());
        QCOMPARE(linhas(w), 1);
        // The seeded CNPJ and name come from the entity row of registros/cadcli.sql.
        QCOMPARE(celula(w, 0, "CNPJ"), QStringLiteral("12.345.678/0001-95"));
        QCOMPARE(celula(w, 0, "NOME"), QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOÃO"));
        QCOMPARE(titulos(w),
                 (QVector<QString>{"CNPJ", "Nome", "DDD", "Telefone", "Fax", "Tipo Logr.", "Logradouro",
                                   "Complemento", "Bairro", "Numero", "CEP", "Perc. Despesa Pessoal",
                                   "Perc. Despesa Educação", "E-mail Responsável", "Site"}));
        // The first two columns get the starting widths checked here, 127 and 357 pixels.
        QCOMPARE(w->DBGrid1->columnWidth(0), 127);
        QCOMPARE(w->DBGrid1->columnWidth(1), 357);
        // The CNPJ and the name come only from the seeding: not editable even in edit mode.
        w->btnalterar->click();
        // In edit mode only fields other than CNPJ and NOME, such as DDD, become editable.
        QVERIFY(!(w->DsXml->flags(w->DsXml->index(0, coluna(w, "CNPJ"))) & Qt::ItemIsEditable));
        QVERIFY(!(w->DsXml->flags(w->DsXml->index(0, coluna(w, "NOME"))) & Qt::ItemIsEditable));
        QVERIFY(w->DsXml->flags(w->DsXml->index(0, coluna(w, "DDD"))) & Qt::ItemIsEditable);
    }

    // The seed takes the CNPJ and the name cut to their fields' widths; without an entity row the
    // one record is seeded empty.
    void managingUnitSeedValues_data() {
        // SQL statements run before the window opens, so the seeding reads the changed entity row.
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("nome");
        // 36 characters of prefix plus 70 X make 106 characters. The expected name is the first
        // 100, and the CNPJ "12.345.678/0001-95/EXTRA" is expected cut to its first 18 characters.
        const QString longo = QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOÃO DO ") + QString(70, u'X');
        // The database columns are widened first so the longer values fit in CADCLI; only the
        // register's fields cut them.
        QTest::newRow("values longer than their fields")
            << QStringList{"ALTER TABLE CADCLI ALTER COLUMN CGC TYPE VARCHAR(30)",
                           "ALTER TABLE CADCLI ALTER COLUMN CLNT1 TYPE VARCHAR(150)",
                           "UPDATE CADCLI SET CGC = '12.345.678/0001-95/EXTRA', CLNT1 = '" + longo + "'"}
            << "12.345.678/0001-95" << longo.left(100);
        // With no entity row the register still gets one record, with empty CNPJ and name.
        QTest::newRow("no entity row") << QStringList{"DELETE FROM CADCLI"} << QString() << QString();
    }
    void managingUnitSeedValues() {
        QFETCH(QStringList, sql);
        QFETCH(QString, cnpj);
        QFETCH(QString, nome);
        // Statements run on the test's own connection before abre, so the seeding reads their
        // results.
        for (const QString& comando : sql)
            DM->Conexao.execute(comando);
        TFrmRegistro* w = abre(JanelaFilha::Unidade);
        QVERIFY(w);
        QVERIFY(dialogos->shown.isEmpty());
        QCOMPARE(linhas(w), 1);
        QCOMPARE(celula(w, 0, "CNPJ"), cnpj);
        QCOMPARE(celula(w, 0, "NOME"), nome);
        // The saved register is read back to show the file holds what the grid shows, with the
        // same cuts.
        DataTable salvo;
        LoadDataPacket(salvo, caminho(ArquivoUnidade));
        QCOMPARE(salvo.recordCount(), 1);
        QCOMPARE(salvo.asString("CNPJ"), cnpj);
        QCOMPARE(salvo.asString("NOME"), nome);
    }

    // Unlike the other registers, the managing unit keeps on screen what was typed after a cancel,
    // while the file stays as seeded.
    void managingUnitKeepsEditsOnCancel() {
        TFrmRegistro* w = abre(JanelaFilha::Unidade);
        QVERIFY(w);
        const QByteArray semeado = ReadAll(caminho(ArquivoUnidade));
        w->btnalterar->click();
        digita(w, 0, "DDD", "48");
        // Decimals are typed with a comma, as in "48,5", and read back as 48.5.
        digita(w, 0, "PERC_PESSOAL", "48,5");
        // No key adds a second record: the insert guard cancels every insertion.
        QTest::keyClick(w->DBGrid1, Qt::Key_Down);
        // Down from the last row and Insert both try to add a record; the row count stays 1.
        QTest::keyClick(w->DBGrid1, Qt::Key_Insert);
        QCOMPARE(linhas(w), 1);
        // In edit mode the close button cancels. Its caption goes back to "Fecha&r", but DDD still
        // shows 48.
        w->btnfechar->click(); // cancel
        QVERIFY(w->modoConsulta());
        QCOMPARE(w->btnfechar->text(), QStringLiteral("Fecha&r"));
        QCOMPARE(celula(w, 0, "DDD"), QStringLiteral("48"));
        // The cancel wrote nothing: the file bytes equal those saved right after seeding.
        QCOMPARE(ReadAll(caminho(ArquivoUnidade)), semeado);
        // The next "&Confirmar" saves what stayed on screen.
        w->btnalterar->click();
        // Confirming without typing again writes the values kept on screen, DDD 48 and
        // PERC_PESSOAL 48.5, next to the seeded name.
        w->btnconfirmar->click();
        QCOMPARE(dialogos->texts(), QStringList{"Arquivo Salvo com Sucesso!"});
        DataTable salvo;
        LoadDataPacket(salvo, caminho(ArquivoUnidade));
        QCOMPARE(salvo.recordCount(), 1);
        QCOMPARE(salvo.value("DDD").asInteger(), 48);
        QCOMPARE(salvo.value("PERC_PESSOAL").asFloat(), 48.5);
        QCOMPARE(salvo.asString("NOME"), QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOÃO"));
    }

    // Deleting the seeded record and confirming leaves an empty register. Opening again later does
    // not reseed it.
    void managingUnitDeletedStaysEmpty() {
        TFrmRegistro* w = abre(JanelaFilha::Unidade);
        w->btnalterar->click();
        // One queued Yes answers the grid's "Excluir registro?" question.
        dialogos->answers = {true};
        QTest::keyClick(w->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(dialogos->texts(), QStringList{"Excluir registro?"});
        QCOMPARE(linhas(w), 0);
        w->btnconfirmar->click();
        // The confirmed empty register matches the same fixture a window writes for a missing
        // file.
        COMPARE_FILE(caminho(ArquivoUnidade), esperado("UNIDADE_VEDIR-vazio.XML"));
        w->btnfechar->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Closing in browse mode destroys the window and clears FrmUnidade once the deferred
        // deletes run.
        QVERIFY(!FrmUnidade);
        // The file exists: the window opens on the empty register and never seeds it again.
        w = abre(JanelaFilha::Unidade);
        // The extra event pass would show a replacement window if one were scheduled; the active
        // child must still be the window abre returned.
        QCoreApplication::processEvents();
        QCOMPARE(principal->activeChild()->widget(), static_cast<QWidget*>(w));
        QCOMPARE(linhas(w), 0);
        // "&Alterar" on the empty unit enters edit mode without appending a record, unlike the
        // authorisers' window.
        w->btnalterar->click();
        QVERIFY(!w->modoConsulta());
        QCOMPARE(linhas(w), 0);
        QTest::keyClick(w->DBGrid1, Qt::Key_Down);
        // The insert guard also blocks the Down and Insert keys, so the register stays at zero
        // rows.
        QTest::keyClick(w->DBGrid1, Qt::Key_Insert);
        QCOMPARE(linhas(w), 0);
        // Confirming still writes the empty register, byte for byte.
        w->btnconfirmar->click();
        COMPARE_FILE(caminho(ArquivoUnidade), esperado("UNIDADE_VEDIR-vazio.XML"));
    }

    // ---- Entering, saving, deleting ----

    void includeAndConfirm() {
        // Covers "&Incluir" then "&Confirmar", including a new record left untouched and one whose
        // value is typed and then cleared.
        TFrmRegistro* w = abre(JanelaFilha::Legis);
        // While a record is being included, Include, Alter and Delete are all disabled, and the
        // close button becomes a cancel.
        w->BtnIncluir->click();
        QVERIFY(!w->modoConsulta());
        QVERIFY(!w->BtnIncluir->isEnabled() && !w->btnalterar->isEnabled() && !w->BtnExcluir->isEnabled());
        QCOMPARE(w->btnfechar->text(), QStringLiteral("Cancela&r"));
        digita(w, 0, "ARQUIVO", "Empenho.txt");
        digita(w, 0, "TIPO", "12");
        // A text longer than its field is cut to the field's width (LEI holds 16 characters).
        digita(w, 0, "LEI", "Lei nº 4.320/64 de março");
        // "Lei nº 4.320/64 de março" is cut after 16 characters, "Lei nº 4.320/64 ", trailing
        // blank included.
        QCOMPARE(celula(w, 0, "LEI"), QStringLiteral("Lei nº 4.320/64 "));
        // At the moment the success message shows, the file must already hold the one new record.
        dialogos->aoMostrar = [&](const MessageRequest&) {
            // The file is written before the message shows.
            DataTable t;
            LoadDataPacket(t, caminho(ArquivoLegislacao));
            QCOMPARE(t.recordCount(), 1);
        };
        w->btnconfirmar->click();
        // The hook is cleared so the later saves in this test do not reread the file.
        dialogos->aoMostrar = nullptr;
        QCOMPARE(dialogos->texts(), QStringList{"Arquivo Salvo com Sucesso!"});
        QCOMPARE(dialogos->shown[0].caption, QStringLiteral("Atenção"));
        QCOMPARE(dialogos->shown[0].icon, MsgIcon::Warning);
        QVERIFY(w->modoConsulta());
        QVERIFY(!w->btnconfirmar->isEnabled());
        QCOMPARE(w->btnfechar->text(), QStringLiteral("Fecha&r"));
        QCOMPARE(linhas(w), 1);
        // The bytes of the one-record file, for the comparisons after the untouched inserts.
        const QByteArray umRegistro = ReadAll(caminho(ArquivoLegislacao));

        // "&Incluir" followed at once by "&Confirmar": the untouched new record is dropped.
        w->BtnIncluir->click();
        // The new record is on screen as a second row before confirming.
        QCOMPARE(linhas(w), 2);
        w->btnconfirmar->click();
        QCOMPARE(dialogos->texts().last(), QStringLiteral("Arquivo Salvo com Sucesso!"));
        // The untouched record is dropped on confirm; the file bytes stay identical.
        QCOMPARE(linhas(w), 1);
        QCOMPARE(ReadAll(caminho(ArquivoLegislacao)), umRegistro);

        // A value typed and removed again leaves the new record untouched as well.
        w->BtnIncluir->click();
        // Setting column 0 of the new row to an empty string counts as no change, so confirming
        // writes nothing new.
        w->DsXml->setData(w->DsXml->index(1, 0), QString());
        w->btnconfirmar->click();
        QCOMPARE(ReadAll(caminho(ArquivoLegislacao)), umRegistro);
    }

    // Deleting in browse mode saves at once. The legislation window reports it with its own text,
    // caption "OK" and the information icon; the funded-debt window reuses the save message with
    // "Atenção" and a warning.
    void deleteSavesAtOnce_data() {
        QTest::addColumn<JanelaFilha>("janela");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("legenda");
        QTest::addColumn<MsgIcon>("icone");
        QTest::newRow("legislation") << JanelaFilha::Legis << "Registro Excluído com Sucesso!"
                                     << "OK" << MsgIcon::Information;
        QTest::newRow("funded debt") << JanelaFilha::Fundada << "Arquivo Salvo com Sucesso!"
                                     << "Atenção" << MsgIcon::Warning;
    }
    void deleteSavesAtOnce() {
        QFETCH(JanelaFilha, janela);
        QFETCH(QString, mensagem);
        QFETCH(QString, legenda);
        QFETCH(MsgIcon, icone);
        // The register holds two records before the window opens.
        gravaDoisRegistros(janela);
        TFrmRegistro* w = abre(janela);
        const QString campo = campoDeTexto(janela);
        QCOMPARE(linhas(w), 2);
        // Row 1 ("SEGUNDO") is made current, so the delete should leave "PRIMEIRO".
        w->DBGrid1->setCurrentIndex(w->DsXml->index(1, 0));
        QStringList noArquivo;
        // The hook collects the text field of every record in the file when the message shows.
        // That proves the file was rewritten before the message.
        dialogos->aoMostrar = [&](const MessageRequest&) {
            DataTable t;
            LoadDataPacket(t, caminho(arquivoDa(janela)));
            for (t.first(); !t.eof(); t.next())
                noArquivo << t.asString(campo);
        };
        // No question is queued: deleting from the button asks nothing, unlike Ctrl+Delete in the
        // grid.
        w->BtnExcluir->click();
        // No question: one message, after the file was rewritten.
        QCOMPARE(dialogos->texts(), QStringList{mensagem});
        QCOMPARE(dialogos->shown[0].caption, legenda);
        QCOMPARE(dialogos->shown[0].icon, icone);
        QCOMPARE(noArquivo, QStringList{"PRIMEIRO"});
        // After the delete the window stays in browse mode with the one remaining record.
        QVERIFY(w->modoConsulta());
        QCOMPARE(linhas(w), 1);
        QCOMPARE(celula(w, 0, campo), QStringLiteral("PRIMEIRO"));
    }

    void cancelReloads_data() {
        QTest::addColumn<JanelaFilha>("janela");
        QTest::newRow("expense authorisers") << JanelaFilha::Ordenador;
        QTest::newRow("legislation") << JanelaFilha::Legis;
        QTest::newRow("funded debt") << JanelaFilha::Fundada;
    }
    // A cancel in edit mode reloads the register from the file, dropping both changes and appended
    // records.
    void cancelReloads() {
        QFETCH(JanelaFilha, janela);
        gravaDoisRegistros(janela);
        const QByteArray antes = ReadAll(caminho(arquivoDa(janela)));
        TFrmRegistro* w = abre(janela);
        const QString campo = campoDeTexto(janela);
        w->btnalterar->click();
        digita(w, 0, campo, "ALTERADO");
        // Moving to the next row posts the first record; then a record is appended and filled.
        QTest::keyClick(w->DBGrid1, Qt::Key_Down);
        // Leaving the row posts the changed record, so the table is back in Browse state before
        // the next row is edited.
        QCOMPARE(w->Cdsxml.state(), DataTable::State::Browse);
        // "TAMBEM" overwrites the second stored record, "SEGUNDO".
        digita(w, 1, campo, "TAMBEM");
        // Down from the last row appends a third record, which gets "NOVO".
        QTest::keyClick(w->DBGrid1, Qt::Key_Down);
        digita(w, 2, campo, "NOVO");
        QCOMPARE(linhas(w), 3);
        // Cancel reloads: two rows with "PRIMEIRO" and "SEGUNDO", no message, and the file bytes
        // equal those read before opening.
        w->btnfechar->click();
        QVERIFY(w->modoConsulta());
        QCOMPARE(w->btnfechar->text(), QStringLiteral("Fecha&r"));
        QCOMPARE(linhas(w), 2);
        QCOMPARE(celula(w, 0, campo), QStringLiteral("PRIMEIRO"));
        QCOMPARE(celula(w, 1, campo), QStringLiteral("SEGUNDO"));
        QCOMPARE(ReadAll(caminho(arquivoDa(janela))), antes);
        QVERIFY(dialogos->shown.isEmpty());
        // In browse mode the close button closes the window.
        w->btnfechar->click();
        // After the close in browse mode, the deferred delete leaves the frame with no active
        // child.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!principal->activeChild());
    }

    // ---- Two windows on one register ----

    // A's save comes between B's load and B's save: B's insertion or deletion writes nothing over
    // A's law and says so; B keeps its rows and its mode, and once opened again redoes its change.
    void twoWindowsOnOneRegister_data() {
        // Whether B's change is a deletion or an insertion.
        QTest::addColumn<bool>("exclui");
        QTest::newRow("insertion") << false;
        QTest::newRow("deletion") << true;
    }
    // B opens through the main window. A is a separate top-level TFrmLegis that loads the same
    // file. Both see the two records written by gravaDoisRegistros.
    void twoWindowsOnOneRegister() {
        QFETCH(bool, exclui);
        gravaDoisRegistros(JanelaFilha::Legis);
        const QString arquivo = caminho(ArquivoLegislacao);
        TFrmRegistro* b = abre(JanelaFilha::Legis);
        QCOMPARE(linhas(b), 2);
        auto a = std::make_unique<TFrmLegis>();
        a->show();
        QCOMPARE(linhas(a.get()), 2);
        // A appends "LEI DE A" as row 2 and saves. That is the first message, and deA keeps the
        // resulting bytes.
        a->BtnIncluir->click();
        digita(a.get(), 2, "ARQUIVO", "LEI DE A");
        a->btnconfirmar->click();
        QCOMPARE(dialogos->texts(), QStringList{"Arquivo Salvo com Sucesso!"});
        const QByteArray deA = ReadAll(arquivo);

        // Expected text of the conflict message shown when the file changed after the window
        // loaded it.
        const QString alterado = QStringLiteral(
            "O arquivo LEGISLACAO_VEDIR.XML foi alterado por outro usuário desde que esta janela o abriu. "
            "Nada foi gravado: feche a janela, abra-a de novo e refaça a alteração.");
        // A deletion selects row 0 and uses "&Excluir", which saves at once. An insertion appends
        // through "&Incluir", types into the last row and confirms.
        auto mudaB = [&](TFrmRegistro* w) {
            if (exclui) {
                w->DBGrid1->setCurrentIndex(w->DsXml->index(0, 0));
                w->BtnExcluir->click();
            } else {
                w->BtnIncluir->click();
                digita(w, linhas(w) - 1, "ARQUIVO", "LEI DE B");
                w->btnconfirmar->click();
            }
        };
        // B's change must leave A's bytes in place and produce exactly one more message, the
        // conflict warning, for two messages in all.
        mudaB(b);
        QCOMPARE(ReadAll(arquivo), deA);
        QCOMPARE(dialogos->texts().last(), alterado);
        QCOMPARE(dialogos->shown.last().caption, QStringLiteral("Atenção"));
        QCOMPARE(dialogos->shown.last().icon, MsgIcon::Warning);
        QCOMPARE(dialogos->shown.size(), 2);
        // After a refused deletion B shows both rows again, "PRIMEIRO" first, in browse mode.
        // After a refused insertion B stays in edit mode with "LEI DE B" as its third row.
        if (exclui) {
            QVERIFY(b->modoConsulta());
            QCOMPARE(linhas(b), 2);
            QCOMPARE(celula(b, 0, "ARQUIVO"), QStringLiteral("PRIMEIRO"));
        } else {
            QVERIFY(!b->modoConsulta());
            QCOMPARE(linhas(b), 3);
            QCOMPARE(celula(b, 2, "ARQUIVO"), QStringLiteral("LEI DE B"));
        }

        // Opened again, B sees A's law and its change is saved beside it.
        if (!b->modoConsulta()) b->btnfechar->click(); // cancels
        // In browse mode this click closes B; the deferred delete destroys it before abre opens a
        // fresh window.
        b->btnfechar->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        b = abre(JanelaFilha::Legis);
        // The fresh window loads A's save, three rows.
        QCOMPARE(linhas(b), 3);
        // Done again on the current file, B's change saves. A deletion removes "PRIMEIRO"; an
        // insertion adds "LEI DE B" after "LEI DE A".
        mudaB(b);
        DataTable t;
        LoadDataPacket(t, arquivo);
        QStringList leis;
        for (t.first(); !t.eof(); t.next())
            leis << t.asString("ARQUIVO");
        QCOMPARE(leis, exclui ? (QStringList{"SEGUNDO", "LEI DE A"})
                              : (QStringList{"PRIMEIRO", "SEGUNDO", "LEI DE A", "LEI DE B"}));
        // A, which saw none of it, cannot save over B's change either.
        a->btnalterar->click();
        // A loaded the file before B's save, so A's confirm meets the same conflict message.
        a->btnconfirmar->click();
        QCOMPARE(dialogos->texts().last(), alterado);
    }

    // A save waits while another save holds the file: when that one replaced the file, nothing is
    // written over it; when it left the file as it was, the save goes on.
    void saveWaitsForAnotherSave_data() {
        QTest::addColumn<bool>("substitui");
        QTest::newRow("the other save replaces the file") << true;
        QTest::newRow("the other save leaves it") << false;
    }
    // Another save is simulated by an exclusive lock held from a second thread, and optionally by
    // a file replacement before the lock is released.
    void saveWaitsForAnotherSave() {
        QFETCH(bool, substitui);
        gravaDoisRegistros(JanelaFilha::Legis);
        const QString arquivo = caminho(ArquivoLegislacao);
        TFrmRegistro* w = abre(JanelaFilha::Legis);
        w->btnalterar->click();
        // The edit that will be saved while the lock is held.
        digita(w, 0, "ARQUIVO", "DE W");
        // An empty funded-debt register provides bytes of another register to put in the
        // legislation file's place.
        gravaRegistro(ArquivoFundada, {}); // bytes of another register, to put in place
        const QByteArray outro = ReadAll(caminho(ArquivoFundada));
        // A raw descriptor opened read-write, so the test can hold a write lock on the register
        // file.
        const int fd = ::open(QFile::encodeName(arquivo).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // Zero-initialised, so l_start and l_len are 0 and the lock covers the whole file.
        struct flock faixa {};
        faixa.l_type = F_WRLCK;
        faixa.l_whence = SEEK_SET;
        // An open-file-description lock belongs to the descriptor, not the process. It conflicts
        // with locks the window takes through its own descriptor in this same process, which
        // classic POSIX record locks would not. F_OFD_SETLK does not wait and returns 0 when the
        // lock is taken.
        QCOMPARE(::fcntl(fd, F_OFD_SETLK, &faixa), 0);
        // After 300 ms the thread replaces the file when substitui is set, then closes the
        // descriptor. Closing releases the lock, so the click below has to wait for it.
        std::thread outraGravacao([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (substitui) WholeFile::replace(arquivo, outro);
            ::close(fd);
        });
        w->btnconfirmar->click();
        // Joined after the click returns, so the descriptor is closed before the checks.
        outraGravacao.join();
        // If the file was replaced, the save writes nothing, shows the conflict message and keeps
        // the window in edit mode with "DE W". Otherwise it saves "DE W" normally.
        if (substitui) {
            QCOMPARE(ReadAll(arquivo), outro);
            QVERIFY(dialogos->texts().last().startsWith("O arquivo LEGISLACAO_VEDIR.XML foi alterado"));
            QVERIFY(!w->modoConsulta());
            QCOMPARE(celula(w, 0, "ARQUIVO"), QStringLiteral("DE W"));
        } else {
            QCOMPARE(dialogos->texts(), QStringList{"Arquivo Salvo com Sucesso!"});
            DataTable t;
            LoadDataPacket(t, arquivo);
            QCOMPARE(t.asString("ARQUIVO"), QStringLiteral("DE W"));
        }
    }

    // A window that found the file missing creates it only while it is still missing: another
    // window's first save is never written over with an empty register.
    void creationLeavesAnExistingFile() {
        // A register already holding "SALVO" is in place before the creation call.
        gravaRegistro(ArquivoLegislacao, {{{"ARQUIVO", Value::text("SALVO")}}});
        const QByteArray antes = ReadAll(caminho(ArquivoLegislacao));
        // CriaRegistroVazio returns false for an existing file and leaves its bytes alone. No name
        // containing ".~vedir." may be left in the folder; hidden files are listed too.
        QVERIFY(!CriaRegistroVazio(ArquivoLegislacao));
        QCOMPARE(ReadAll(caminho(ArquivoLegislacao)), antes);
        QVERIFY(QDir(QFileInfo(caminho(ArquivoLegislacao)).path())
                    .entryList(QDir::Files | QDir::Hidden)
                    .filter(".~vedir.")
                    .isEmpty());
    }

    // A register's name may be a symbolic link to a file not made yet (a register kept in a shared
    // folder): the window that finds it missing makes the empty register where the link leads (followed
    // link after link, a relative one from the folder that holds it), and the link stays.
    void creationFollowsALinkToAMissingFile_data() {
        // Each entry is "<name>><target>". A target starting with "@" is taken as an absolute path
        // inside the data folder; others stay relative.
        QTest::addColumn<QStringList>("links"); // "<name>><target>", from the data folder
        QTest::newRow("absolute link") << QStringList{"ORDENADOR_VEDIR.XML>@compartilhada/ORDENADOR.XML"};
        QTest::newRow("a chain of links, relative")
            << QStringList{"ORDENADOR_VEDIR.XML>elo.XML", "elo.XML>compartilhada/ORDENADOR.XML"};
    }
    void creationFollowsALinkToAMissingFile() {
        QFETCH(QStringList, links);
        // The data folder itself. It ends with a separator, since names are appended to it
        // directly.
        const QString pasta = caminho(QString());
        QVERIFY(QDir().mkpath(pasta + "compartilhada"));
        for (const QString& link : links) {
            // The link name comes before '>' and its target after it.
            const QStringList partes = link.split(u'>');
            QString alvo = partes[1];
            if (alvo.startsWith(u'@')) alvo = pasta + alvo.mid(1);
            // symlink(target, linkpath): the system resolves a relative target from the folder
            // holding the link. So "elo.XML" and "compartilhada/ORDENADOR.XML" resolve inside the
            // data folder.
            QCOMPARE(::symlink(QFile::encodeName(alvo).constData(),
                               QFile::encodeName(pasta + partes[0]).constData()),
                     0);
        }
        // Opening the authorisers' window must report nothing. It writes the empty register at the
        // last link's target, keeps the register's name as a symlink and leaves no ".~vedir."
        // names in either folder.
        QVERIFY(abre(JanelaFilha::Ordenador));
        QVERIFY2(dialogos->shown.isEmpty(), qPrintable(dialogos->texts().join(u'|')));
        COMPARE_FILE(pasta + "compartilhada/ORDENADOR.XML", esperado("ORDENADOR_VEDIR-vazio.XML"));
        QVERIFY(QFileInfo(caminho(ArquivoOrdenador)).isSymLink());
        QVERIFY(ExisteRegistro(ArquivoOrdenador));
        for (const QString& dir : {pasta, pasta + "compartilhada"})
            QVERIFY(
                QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(".~vedir.").isEmpty());
    }

    // ---- The grid ----

    void gridKeys() {
        // One stored record, "UM", to test the grid's keys against.
        gravaRegistro(ArquivoLegislacao, {{{"ARQUIVO", Value::text("UM")}}});
        TFrmRegistro* w = abre(JanelaFilha::Legis);
        RegisterGrid* g = w->DBGrid1;
        // Browse mode: the editing keys do nothing.
        QTest::keyClick(g, Qt::Key_Down);
        // In browse mode Down and Insert add no record.
        QTest::keyClick(g, Qt::Key_Insert);
        QCOMPARE(linhas(w), 1);

        // "&Alterar" moves the focus into the grid, which the following key presses rely on.
        w->btnalterar->click();
        QVERIFY(g->hasFocus());
        // Down from the last row appends one record, and only one while it is untouched.
        QTest::keyClick(g, Qt::Key_Down);
        // The second Down appends nothing, because the appended record is still untouched.
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(linhas(w), 2);
        QCOMPARE(g->currentIndex().row(), 1);
        // The appended record is current, row 1, and the table is in Insert state.
        QCOMPARE(w->Cdsxml.state(), DataTable::State::Insert);
        // It is dropped when the focus leaves the grid.
        w->btnconfirmar->setFocus();
        // Moving the focus to the confirm button drops the untouched record.
        QCOMPARE(linhas(w), 1);
        // Insert puts a new record before the current one; what is typed into it stays.
        g->setFocus();
        // Insert puts the new record before "UM", so it becomes row 0.
        QTest::keyClick(g, Qt::Key_Insert);
        QCOMPARE(linhas(w), 2);
        QCOMPARE(g->currentIndex().row(), 0);
        digita(w, 0, "ARQUIVO", "ZERO");
        w->btnconfirmar->setFocus();
        // A record that received text survives the focus leaving the grid.
        QCOMPARE(linhas(w), 2);
        // Escape cancels the record being entered.
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Insert);
        QCOMPARE(linhas(w), 3);
        // Escape removes the record being inserted, bringing the count back from 3 to 2.
        QTest::keyClick(g, Qt::Key_Escape);
        QCOMPARE(linhas(w), 2);
        // Ctrl+Delete deletes after the grid's question.
        g->setCurrentIndex(w->DsXml->index(1, 0));
        // Row 1 holds "UM" now. The first question gets No and keeps two rows; the second gets Yes
        // and deletes it.
        dialogos->answers = {false, true};
        QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(linhas(w), 2);
        QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(dialogos->texts(), (QStringList{"Excluir registro?", "Excluir registro?"}));
        QCOMPARE(linhas(w), 1);
        // The saved file keeps only "ZERO".
        w->btnconfirmar->click();
        DataTable t;
        LoadDataPacket(t, caminho(ArquivoLegislacao));
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.asString("ARQUIVO"), QStringLiteral("ZERO"));
    }

    // Each row types a bad value into a cell whose stored value is valid, and expects the exact
    // refusal text.
    void refusedValues_data() {
        QTest::addColumn<JanelaFilha>("janela");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("day that does not exist") << JanelaFilha::Fundada << "DTLEI"
                                                 << "31022013"
                                                 << "'31/02/2013' não é uma data válida";
        // Two digits typed into the date mask leave its other places blank, and the message quotes
        // the mask as it stands.
        QTest::newRow("incomplete date") << JanelaFilha::Ordenador << "DATA_INICIO"
                                         << "12"
                                         << "'12/  /    ' não é uma data válida";
        QTest::newRow("letters in a whole number") << JanelaFilha::Fundada << "EMPRESA"
                                                   << "1a"
                                                   << "'1a' não é um valor inteiro válido.";
        QTest::newRow("whole number too large") << JanelaFilha::Legis << "TIPO"
                                                << "9999999999"
                                                << "'9999999999' não é um valor inteiro válido.";
        // "1.500" is refused: amounts take no dot.
        QTest::newRow("thousands separator in an amount") << JanelaFilha::Fundada << "VALOR_AUT_LEI"
                                                          << "1.500"
                                                          << "'1.500' não é um valor numérico válido.";
        QTest::newRow("letters in an amount") << JanelaFilha::Fundada << "VALOR_CONTRATO"
                                              << "dez"
                                              << "'dez' não é um valor numérico válido.";
    }
    void refusedValues() {
        QFETCH(JanelaFilha, janela);
        QFETCH(QString, campo);
        QFETCH(QString, digitado);
        QFETCH(QString, mensagem);
        // Every register gets one record with a non-empty value in each field under test, so the
        // "antes" check holds for every row.
        gravaRegistro(ArquivoOrdenador, {{{"DATA_INICIO", Value::date(QDate(2013, 1, 1))}}});
        gravaRegistro(ArquivoLegislacao, {{{"TIPO", Value::integer(3)}}});
        gravaRegistro(ArquivoFundada, {{{"EMPRESA", Value::integer(1)},
                                        {"DTLEI", Value::date(QDate(2010, 3, 1))},
                                        {"VALOR_AUT_LEI", Value::real(1500000)},
                                        {"VALOR_CONTRATO", Value::real(-3.2)}}});
        TFrmRegistro* w = abre(janela);
        // The cell's display text before typing, which a refused value must leave in place.
        const QString antes = celula(w, 0, campo);
        QVERIFY(!antes.isEmpty());
        w->btnalterar->click();
        digita(w, 0, campo, digitado);
        // The refusal uses caption "VED - IR" and the error icon, and keeps the window in edit
        // mode.
        QCOMPARE(dialogos->texts(), QStringList{mensagem});
        QCOMPARE(dialogos->shown[0].caption, QStringLiteral("VED - IR"));
        QCOMPARE(dialogos->shown[0].icon, MsgIcon::Error);
        QCOMPARE(celula(w, 0, campo), antes);
        QVERIFY(!w->modoConsulta());
        // The cell stays open with what was typed; "&Confirmar" refuses it again and saves nothing.
        auto* editor = qobject_cast<QLineEdit*>(w->DBGrid1->editorAberto());
        // After the refusal the editor stays open with the typed text.
        QVERIFY(editor);
        const QByteArray arquivo = ReadAll(caminho(arquivoDa(janela)));
        // Confirming re-validates the open editor. It shows the same message a second time, writes
        // nothing and keeps that same editor open.
        w->btnconfirmar->click();
        QCOMPARE(dialogos->texts(), (QStringList{mensagem, mensagem}));
        QCOMPARE(ReadAll(caminho(arquivoDa(janela))), arquivo);
        QVERIFY(!w->modoConsulta());
        QCOMPARE(w->DBGrid1->editorAberto(), static_cast<QWidget*>(editor));
    }

    // Three rows, with cell (1, 1) current and the grid focused, so the striping and the
    // current-cell colour can be read from pixels.
    void painting() {
        gravaRegistro(ArquivoLegislacao, {{{"ARQUIVO", Value::text("UM")}},
                                          {{"ARQUIVO", Value::text("DOIS")}},
                                          {{"ARQUIVO", Value::text("TRES")}}});
        TFrmRegistro* w = abre(JanelaFilha::Legis);
        RegisterGrid* g = w->DBGrid1;
        g->setCurrentIndex(w->DsXml->index(1, 1));
        g->setFocus();
        QVERIFY(g->hasFocus());
        // One grab of the viewport is used for all the pixel reads of the focused state.
        const QImage imagem = g->viewport()->grab().toImage();
        // Samples one pixel just inside a cell's top-left corner, one pixel right and two down,
        // off the grid lines.
        auto cor = [&](int linha, int col) {
            const QRect r = g->visualRect(w->DsXml->index(linha, col));
            return QColor(imagem.pixel(r.left() + 1, r.top() + 2)).rgb();
        };
        // Row index 0 counts as odd: rows 0 and 2 get CorLinhaImpar, row 1 CorLinhaPar, and the
        // current cell CorCelulaAtual.
        QCOMPARE(cor(0, 0), CorLinhaImpar.rgb());
        QCOMPARE(cor(1, 0), CorLinhaPar.rgb());
        QCOMPARE(cor(2, 0), CorLinhaImpar.rgb());
        QCOMPARE(cor(1, 1), CorCelulaAtual.rgb());
        QCOMPARE(w->DsXml->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
        // Without the focus the current cell is still selected and keeps its colour.
        w->btnfechar->setFocus();
        // A second grab after the focus moves away: the current cell keeps CorCelulaAtual while
        // the others keep their stripes.
        QVERIFY(!g->hasFocus());
        const QImage semFoco = g->viewport()->grab().toImage();
        auto corSemFoco = [&](int linha, int col) {
            const QRect r = g->visualRect(w->DsXml->index(linha, col));
            return QColor(semFoco.pixel(r.left() + 1, r.top() + 2)).rgb();
        };
        QCOMPARE(corSemFoco(1, 1), CorCelulaAtual.rgb());
        QCOMPARE(corSemFoco(1, 0), CorLinhaPar.rgb());
        QCOMPARE(corSemFoco(2, 1), CorLinhaImpar.rgb());
    }

    // A value as wide as its field shows whole in its column (today's case: the authoriser's CPF),
    // and in browse mode the user widens any column by dragging its title's edge, in each window.
    void columnWidths_data() {
        // The authorisers' file is written for every row, but only the authorisers' row checks
        // content widths.
        QTest::addColumn<JanelaFilha>("janela");
        QTest::newRow("managing unit") << JanelaFilha::Unidade;
        QTest::newRow("expense authorisers") << JanelaFilha::Ordenador;
        QTest::newRow("legislation") << JanelaFilha::Legis;
        QTest::newRow("funded debt") << JanelaFilha::Fundada;
    }
    void columnWidths() {
        QFETCH(JanelaFilha, janela);
        // Values as wide as their fields, e.g. an 11-digit CPF and a 10-character registration,
        // give the width check a worst case.
        gravaRegistro(ArquivoOrdenador, {{{"CPF", Value::text("52998224725")},
                                          {"DATA_INICIO", Value::date(QDate(2013, 12, 31))},
                                          {"DATA_FINAL", Value::date(QDate(2016, 12, 31))},
                                          {"MATRICULA", Value::text("0123456789")},
                                          {"CODIGO_CARGO", Value::text("9876543210")},
                                          {"CEP", Value::integer(88888888)}}});
        TFrmRegistro* w = abre(janela);
        QVERIFY(w);
        RegisterGrid* g = w->DBGrid1;
        if (janela == JanelaFilha::Ordenador) {
            QCOMPARE(celula(w, 0, "CPF"), QStringLiteral("52998224725"));
            for (const char* campo :
                 {"CPF", "DATA_INICIO", "DATA_FINAL", "MATRICULA", "CODIGO_CARGO", "CEP"}) {
                const int c = coluna(w, campo);
                // QTableView declares its sizeHintForColumn override protected. The call goes
                // through QAbstractItemView, where the function is public.
                QVERIFY2(g->columnWidth(c) >= static_cast<QAbstractItemView*>(g)->sizeHintForColumn(c),
                         qPrintable(QStringLiteral("%1: %2 < %3")
                                        .arg(campo)
                                        .arg(g->columnWidth(c))
                                        .arg(static_cast<QAbstractItemView*>(g)->sizeHintForColumn(c))));
            }
        }
        QVERIFY(w->modoConsulta());
        QHeaderView* h = g->horizontalHeader();
        const int antes = h->sectionSize(0);
        // The x of the right edge of section 0 in header viewport coordinates, position plus size
        // minus 1. Pressing there grabs the resize handle.
        const int borda = h->sectionViewportPosition(0) + antes - 1;
        const int y = h->height() / 2;
        // A 30-pixel drag of the handle must widen the first column by exactly 30.
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(borda, y));
        QTest::mouseMove(h->viewport(), QPoint(borda + 30, y));
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(borda + 30, y));
        QCOMPARE(h->sectionSize(0), antes + 30);
    }

    // Typed digits become a masked date and formatted amounts: "01032010" shows as "01/03/2010",
    // and "1500000" as "1.500.000,00".
    void amountsAndDatesOnScreen() {
        TFrmRegistro* w = abre(JanelaFilha::Fundada);
        w->BtnIncluir->click();
        digita(w, 0, "DTLEI", "01032010");
        digita(w, 0, "VALOR_AUT_LEI", "1500000");
        // Displayed at two decimals: "-1234567,891" shows as "-1.234.567,89", while the EditRole
        // keeps the text as typed.
        digita(w, 0, "VALOR_CONTRATO", "-1234567,891");
        QCOMPARE(celula(w, 0, "DTLEI"), QStringLiteral("01/03/2010"));
        QCOMPARE(celula(w, 0, "VALOR_AUT_LEI"), QStringLiteral("1.500.000,00"));
        QCOMPARE(celula(w, 0, "VALOR_CONTRATO"), QStringLiteral("-1.234.567,89"));
        // The cell editor starts with the number as typed, without thousands separators.
        QCOMPARE(w->DsXml->index(0, coluna(w, "VALOR_CONTRATO")).data(Qt::EditRole).toString(),
                 QStringLiteral("-1234567,891"));
        // An empty masked date makes the field empty.
        digita(w, 0, "DTLEI", " ");
        // A single blank in the masked date empties the field without a message.
        QVERIFY(dialogos->shown.isEmpty());
        QCOMPARE(celula(w, 0, "DTLEI"), QString());
    }

    // ---- Typed years ----

    // A year typed with two digits falls in the hundred years that start fifty years before the
    // current year; one typed with one or three digits (the mask's last places left blank) is refused
    // as an impossible date is, and the record keeps its date.
    void typedYears_data() {
        // The typed digits as they go into the date mask.
        QTest::addColumn<QString>("digitado");
        // For two-digit years, the expected year is worked out below from today's date.
        QTest::addColumn<int>("doisDigitos"); // the two digits typed, or -1
        QTest::addColumn<int>("ano");         // a year typed whole, or 0 for a refusal
        QTest::addColumn<QString>("mensagem");
        // "150399" fills the mask as 15/03/99.
        QTest::newRow("99") << "150399" << 99 << 0 << QString();
        QTest::newRow("13") << "150313" << 13 << 0 << QString();
        QTest::newRow("50") << "150350" << 50 << 0 << QString();
        QTest::newRow("four digits") << "15032013" << -1 << 2013 << QString();
        // With three year digits typed, the mask's last place stays blank, as the message's "199 "
        // shows.
        QTest::newRow("three digits") << "1503199" << -1 << 0 << "'15/03/199 ' não é uma data válida";
        QTest::newRow("one digit") << "15031" << -1 << 0 << "'15/03/1   ' não é uma data válida";
    }
    void typedYears() {
        QFETCH(QString, digitado);
        QFETCH(int, doisDigitos);
        QFETCH(int, ano);
        QFETCH(QString, mensagem);
        // The year of those two digits among the hundred years from fifty years ago.
        const int hoje = QDate::currentDate().year();
        // Scans the hundred years from fifty before today for the one ending in the typed digits.
        // With today in 2026 the span is 1976 to 2075, so 99 gives 1999, 13 gives 2013 and 50
        // gives 2050.
        if (doisDigitos >= 0)
            for (int y = hoje - 50; y < hoje + 50; ++y)
                if (y % 100 == doisDigitos) ano = y;
        // The stored date, 01/03/2010, which a refusal must leave showing.
        gravaRegistro(ArquivoFundada,
                      {{{"EMPRESA", Value::integer(1)}, {"DTLEI", Value::date(QDate(2010, 3, 1))}}});
        TFrmRegistro* w = abre(JanelaFilha::Fundada);
        w->btnalterar->click();
        digita(w, 0, "DTLEI", digitado);
        // A refused year shows its message and leaves the cell at "01/03/2010"; nothing is
        // confirmed.
        if (ano == 0) {
            QCOMPARE(dialogos->texts(), QStringList{mensagem});
            QCOMPARE(celula(w, 0, "DTLEI"), QStringLiteral("01/03/2010"));
            return;
        }
        QVERIFY2(dialogos->shown.isEmpty(), qPrintable(dialogos->texts().join(u'\n')));
        // An accepted year is saved and read back as 15 March of that year.
        w->btnconfirmar->click();
        DataTable t;
        LoadDataPacket(t, caminho(ArquivoFundada));
        QCOMPARE(t.value("DTLEI").asDate(), QDate(ano, 3, 15));
    }

    // The same rule at fixed years, across the ends of the hundred years.
    void twoDigitYearWindow_data() {
        // StrToDate takes the current year as an argument here, so the span can be tested at fixed
        // years.
        QTest::addColumn<int>("anoCorrente");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QDate>("data"); // invalid: refused
        QTest::newRow("2026: 99") << 2026 << "15/03/99" << QDate(1999, 3, 15);
        QTest::newRow("2026: 13") << 2026 << "15/03/13" << QDate(2013, 3, 15);
        QTest::newRow("2026: 50") << 2026 << "15/03/50" << QDate(2050, 3, 15);
        // At 2026 the span is 1976 to 2075, so 75 is its last year and 76 its first.
        QTest::newRow("2026: 75, the last") << 2026 << "15/03/75" << QDate(2075, 3, 15);
        QTest::newRow("2026: 76, the first") << 2026 << "15/03/76" << QDate(1976, 3, 15);
        // At 2090 the span is 2040 to 2139: 39 gives 2139 and 40 gives 2040.
        QTest::newRow("2090: 39") << 2090 << "15/03/39" << QDate(2139, 3, 15);
        QTest::newRow("2090: 40") << 2090 << "15/03/40" << QDate(2040, 3, 15);
        // At 2000 the span is 1950 to 2049: 49 gives 2049 and 50 gives 1950.
        QTest::newRow("2000: 49") << 2000 << "01/01/49" << QDate(2049, 1, 1);
        QTest::newRow("2000: 50") << 2000 << "01/01/50" << QDate(1950, 1, 1);
        QTest::newRow("three digits") << 2026 << "15/03/199" << QDate();
        QTest::newRow("one digit") << 2026 << "15/03/1" << QDate();
        // Four digits are taken as written, so "0199" is the year 199.
        QTest::newRow("four digits as written") << 2026 << "15/03/0199" << QDate(199, 3, 15);
    }
    void twoDigitYearWindow() {
        QFETCH(int, anoCorrente);
        QFETCH(QString, texto);
        QFETCH(QDate, data);
        QCOMPARE(StrToDate(texto, anoCorrente), data);
    }

    // ---- Files that cannot be read or written ----

    void unreadableRegister() {
        // A data packet cut off inside its metadata, so the register cannot be read.
        QFile f(caminho(ArquivoLegislacao));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>");
        f.close();
        const QByteArray antes = ReadAll(caminho(ArquivoLegislacao));
        TFrmRegistro* w = abre(JanelaFilha::Legis);
        // Opening reports one error naming the file, and the window marks the register as
        // unavailable.
        QCOMPARE(dialogos->texts().size(), 1);
        QVERIFY2(dialogos->shown[0].text.contains(ArquivoLegislacao), qPrintable(dialogos->shown[0].text));
        QCOMPARE(dialogos->shown[0].icon, MsgIcon::Error);
        QVERIFY(w->registroIndisponivel());
        // Nothing can overwrite the file; the window still closes.
        for (QToolButton* b : {w->BtnIncluir, w->btnalterar, w->BtnExcluir, w->btnconfirmar}) {
            // All four buttons are disabled, and clicks on them do nothing, so the file bytes stay
            // as written.
            QVERIFY(!b->isEnabled());
            b->click();
        }
        QCOMPARE(ReadAll(caminho(ArquivoLegislacao)), antes);
        // Closing still works: the window is destroyed and FrmLegis cleared.
        w->btnfechar->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!FrmLegis);
    }

    void unwritableRegister_data() {
        // True makes the file read-only. False replaces it with a folder of the same name.
        QTest::addColumn<bool>("protegido"); // the file without write permission; else a folder in its place
        QTest::newRow("a folder in the file's place") << false;
        QTest::newRow("a file without write permission") << true;
    }
    void unwritableRegister() {
        QFETCH(bool, protegido);
        // The window loads a readable register first, and the edit to "NOVO" is made before the
        // file becomes unwritable.
        gravaRegistro(ArquivoOrdenador, {{{"NOME", Value::text("ANTIGO")}}});
        const QString arquivo = caminho(ArquivoOrdenador);
        const QByteArray antes = ReadAll(arquivo);
        TFrmRegistro* w = abre(JanelaFilha::Ordenador);
        w->btnalterar->click();
        digita(w, 0, "NOME", "NOVO");
        // The save fails; a file that its user protected is refused as it is, by root too.
        if (protegido) {
            // 0444 removes every write bit. The expected message says permission was denied even
            // when the test runs as root.
            QCOMPARE(::chmod(QFile::encodeName(arquivo).constData(), 0444), 0);
        } else {
            QVERIFY(QFile::remove(arquivo));
            QVERIFY(QDir().mkdir(arquivo));
        }
        // The failed save shows exactly one error, naming the file, with the error icon.
        w->btnconfirmar->click();
        QCOMPARE(dialogos->shown.size(), 1);
        QVERIFY2(dialogos->shown[0].text.contains(ArquivoOrdenador), qPrintable(dialogos->shown[0].text));
        QCOMPARE(dialogos->shown[0].icon, MsgIcon::Error);
        if (protegido) {
            // For the read-only file, the message ends in "\": permissão negada.", the bytes are
            // unchanged, and no other name containing the register's name is left in the folder.
            QVERIFY2(dialogos->shown[0].text.endsWith("\": permissão negada."),
                     qPrintable(dialogos->shown[0].text));
            QCOMPARE(ReadAll(arquivo), antes);
            QCOMPARE(QDir(QFileInfo(arquivo).path())
                         .entryList(QDir::Files | QDir::Hidden)
                         .filter(ArquivoOrdenador),
                     QStringList{ArquivoOrdenador});
        }
        // The window stays in edit mode and still shows what was typed, so the user can save again.
        QVERIFY(!w->modoConsulta());
        // The grid keeps DsXml as its model and still shows "NOVO", so the user can confirm again.
        QCOMPARE(w->DBGrid1->model(), static_cast<QAbstractItemModel*>(w->DsXml));
        QCOMPARE(celula(w, 0, "NOME"), QStringLiteral("NOVO"));
        // Write access is restored, either 0644 or the folder removed, before the second confirm,
        // which then saves "NOVO".
        if (protegido)
            QCOMPARE(::chmod(QFile::encodeName(arquivo).constData(), 0644), 0);
        else
            QVERIFY(QDir().rmdir(arquivo));
        w->btnconfirmar->click();
        QCOMPARE(dialogos->texts().last(), QStringLiteral("Arquivo Salvo com Sucesso!"));
        DataTable t;
        LoadDataPacket(t, arquivo);
        QCOMPARE(t.asString("NOME"), QStringLiteral("NOVO"));
    }

    // Closing the MDI sub-window itself, not through the window's button, also destroys the
    // register window and clears FrmLegis.
    void closeBoxClosesWindow() {
        TFrmRegistro* w = abre(JanelaFilha::Legis);
        QPointer<TFrmRegistro> janela(w);
        principal->activeChild()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!janela);
        QVERIFY(!FrmLegis);
    }

    // ---- The registers read back by the generator ----

    void generatorReadsSavedRegisters() {
        // Managing unit: seeded, then completed.
        TFrmRegistro* w = abre(JanelaFilha::Unidade);
        // The seeded managing unit goes into edit mode, and every other field is typed into its
        // one record.
        w->btnalterar->click();
        const QVector<QPair<QString, QString>> unidade = {{"DDD", "48"},
                                                          {"TELEFONE", "32221234"},
                                                          {"FAX", "32221235"},
                                                          {"TIPO_LOGRADOURO", "PC"},
                                                          {"LOGRADOURO", "Praça da Matriz"},
                                                          {"COMPLEMENTO", "Paço Municipal"},
                                                          {"BAIRRO", "Centro"},
                                                          {"NUMERO", "1"},
                                                          {"CEP", "88000000"},
                                                          {"PERC_PESSOAL", "48,5"},
                                                          {"PERC_EDUCACAO", "25,25"},
                                                          {"EMAIL", "contabil@saojoao.example"},
                                                          {"SITE", "www.saojoao.example"}};
        // Each field/text pair is typed into row 0 in the order listed.
        for (const auto& [campo, texto] : unidade)
            digita(w, 0, campo, texto);
        w->btnconfirmar->click();

        // Expense authorisers: the first record from "&Alterar", a second one by the Down key.
        w = abre(JanelaFilha::Ordenador);
        // The register is empty, so "&Alterar" starts its first record.
        w->btnalterar->click();
        const QVector<QPair<QString, QString>> ordenador = {
            {"CPF", "12345678909"},     {"DATA_INICIO", "01012013"},
            {"DATA_FINAL", "31122016"}, {"MATRICULA", "MAT-0001"},
            {"CODIGO_CARGO", "PREF"},   {"NOME", "José da Conceição"},
            {"TIPO_LOGR", "AV"},        {"LOGRADOURO", "Avenida Brasil"},
            {"COMPLEMENTO", "Sala 2"},  {"BAIRRO", "Centro"},
            {"NUMERO", "100"},          {"CEP", "88000100"},
            {"TIPO_CARGO", "1"}};
        for (const auto& [campo, texto] : ordenador)
            digita(w, 0, campo, texto);
        // Down from the filled first record appends the second, which gets only a CPF and a name.
        QTest::keyClick(w->DBGrid1, Qt::Key_Down);
        digita(w, 1, "CPF", "98765432100");
        digita(w, 1, "NOME", "Maria Sem Endereço");
        w->btnconfirmar->click();

        // Legislation: two records through "&Incluir".
        w = abre(JanelaFilha::Legis);
        // Each include is confirmed on its own, so the legislation window saves twice.
        w->BtnIncluir->click();
        digita(w, 0, "ARQUIVO", "Empenho.txt");
        digita(w, 0, "TIPO", "12");
        digita(w, 0, "LEI", "Lei 4.320/64");
        w->btnconfirmar->click();
        w->BtnIncluir->click();
        digita(w, 1, "ARQUIVO", "Contas.txt");
        digita(w, 1, "TIPO", "1");
        w->btnconfirmar->click();

        // Funded debt: two records, one with a negative amount.
        w = abre(JanelaFilha::Fundada);
        // The second funded debt is appended with Down and given a negative authorised amount,
        // "-3,2".
        w->BtnIncluir->click();
        const QVector<QPair<QString, QString>> fundada = {
            {"EMPRESA", "1"},          {"LEI_AUT_DIVIDA", "123/2010"},
            {"DTLEI", "01032010"},     {"VALOR_AUT_LEI", "1500000"},
            {"NUM_CONTRATO", "CT-77"}, {"VALOR_CONTRATO", "1234567,891"},
            {"ESPECIE_DIVIDA", "2"},   {"CPF_CNPJ", "12345678909"}};
        for (const auto& [campo, texto] : fundada)
            digita(w, 0, campo, texto);
        QTest::keyClick(w->DBGrid1, Qt::Key_Down);
        digita(w, 1, "EMPRESA", "1");
        digita(w, 1, "LEI_AUT_DIVIDA", "9/2012");
        digita(w, 1, "VALOR_AUT_LEI", "-3,2");
        w->btnconfirmar->click();
        // Five saves in all: the unit once, the authorisers once, the legislation twice and the
        // funded debt once.
        QCOMPARE(dialogos->texts(), QStringList(5, QStringLiteral("Arquivo Salvo com Sucesso!")));

        // Each register file must match the fixture of the same name.
        for (const QString& xml : {ArquivoUnidade, ArquivoOrdenador, ArquivoLegislacao, ArquivoFundada})
            COMPARE_FILE(caminho(xml), esperado(xml));

        // The generator writes into this folder. Its files are looked up under VEDIR below.
        const QString saida = env->root() + QStringLiteral("saida/");
        QDir().mkpath(saida);
        VistaTeste vista;
        Geracao g(vista);
        g.Gera(OpcoesPara(saida, false, true));
        // The first funded debt built by hand from what was typed, field by field, before the files
        // that the program wrote once are compared.
        const QString linhaFundada = QStringLiteral("000000") // prefix
                                     + "123/2010  "           // law number, C 10: blanks on the right
                                     + "20100301"             // law date 01/03/2010, D 8
                                     + "0000001500000.00"     // authorised amount, V 16
                                     + "CT-77           "     // contract number, C 16
                                     + "0000001234567.89"     // 1234567,891 at two decimals, V 16
                                     + "001"                  // fixed code
                                     + "2"                    // kind of debt, N 1
                                     + "00012345678909";      // CPF 12345678909, N 14: zeros on the left
        // 6 + 10 + 8 + 16 + 16 + 16 + 3 + 1 + 14 fields make a 90-character line.
        QCOMPARE(linhaFundada.size(), 90);
        // Exactly one exported line starts with the prefix and the law "123/2010", and it must
        // equal the line built by hand.
        QCOMPARE(ExportLinesWhere(saida + QStringLiteral("VEDIR/Fundada.txt"),
                                  [](const QString& l) { return l.startsWith("000000123/2010"); }),
                 QStringList{linhaFundada});
        // Then each whole exported file is compared with its fixture.
        for (const char* txt : {"Unidade.txt", "Ordenado.txt", "Legisla.txt", "Fundada.txt"})
            COMPARE_FILE(saida + QStringLiteral("VEDIR/") + txt, esperado(QString::fromLatin1(txt)));
    }
};

// Creates the application object and runs every private slot of TestRegistros, with init and
// cleanup around each test.
QTEST_MAIN(TestRegistros)
#include "test_registros.moc"
