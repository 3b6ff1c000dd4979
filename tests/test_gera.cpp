// The generator window driven as a user drives it: the entity list, the folder chosen after the
// folder check, a run that locks the window and the main window's buttons, a run that a database error
// stops, and the title bar's close during a run, which cancels instead of destroying the window.
#include "testenv.h"

#include "app/Principal.h"
#include "app/Gera.h"
#include "platform/dates.h"
#include "platform/paths.h"
#include "registers/RegisterFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

// Message boxes answered by the test, noting whether the wait cursor was over each of them.
class DialogosComCursor : public ScriptedDialogs {
public:
    // One entry per message, in the order they appear: true when an override cursor was set as the
    // message opened.
    QVector<bool> comCursorEspera;
    bool message(const MessageRequest& request, QWidget* owner) override {
        comCursorEspera.append(QApplication::overrideCursor() != nullptr);
        // The answer still comes from the scripted base, so the recording does not change what the
        // test answers.
        return ScriptedDialogs::message(request, owner);
    }
};

class TestGera : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<DialogosComCursor> dialogs;

private slots:
    // Each test gets a fresh database and data module, plus the three registers created empty so
    // that a run can read them.
    void init() {
        env = std::make_unique<TestEnv>();
        env->createDatabase({"geracao/base.sql"});
        env->openDataModule();
        dialogs = std::make_unique<DialogosComCursor>();
        CriaRegistroVazio(ArquivoUnidade);
        CriaRegistroVazio(ArquivoOrdenador);
        CriaRegistroVazio(ArquivoLegislacao);
    }
    void cleanup() {
        // The dialogs go before the environment, and the short date format is restored in case a
        // run changed it.
        dialogs.reset();
        env.reset();
        SetShortDateFormat("dd/mm/yyyy");
    }

    void opensWithItsDefaults() {
        TFrmGera w;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Gerador de Arquivos"));
        QStringList entidades;
        for (int i = 0; i < w.cbent->count(); ++i) entidades << w.cbent->itemText(i);
        // Entity names come out in upper case with their accents, after the two-digit code.
        QCOMPARE(entidades, QStringList({"00 - CONSOLIDADO", "01 - PREFEITURA MUNICIPAL", "03 - CÂMARA MUNICIPAL",
                                         "07 - FUNDO MUNICIPAL DE SAÚDE"}));
        QCOMPARE(w.cbent->currentIndex(), 0);
        QCOMPARE(w.CbMes->count(), 12);
        QCOMPARE(w.CbMes->currentText(), QStringLiteral("01 - JANEIRO"));
        QCOMPARE(w.CbMes->itemText(2), QStringLiteral("03 - MARÇO"));
        QVERIFY(w.boxAnual->isChecked() && w.boxMensal->isChecked());
        QVERIFY(w.edtLocal->isReadOnly());
        QVERIFY(w.edtLocal->text().isEmpty());
        QCOMPARE(w.Fechar->text(), QStringLiteral("Fecha&r"));
        QVERIFY(!w.sb->toolTip().isEmpty());
    }

    void entityCodeForm_data() {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("one digit") << "7" << "07";
        QTest::newRow("zero") << "0" << "00";
        QTest::newRow("two digits") << "12" << "12";
        QTest::newRow("three digits") << "123" << "123";
        QTest::newRow("negative") << "-2" << "-02";
        // A numeric code is rounded to a whole number with ties away from zero, then padded to two
        // digits with the sign before the zeros; anything else is left as given.
        QTest::newRow("fraction, half away from zero") << "7,5" << "08";
        QTest::newRow("not a number") << "A1" << "A1";
    }
    void entityCodeForm() {
        QFETCH(QString, codigo);
        QFETCH(QString, esperado);
        QCOMPARE(FormataEntidade(codigo), esperado);
    }

    void entityListShowsEveryDigit() {
        DM->Conexao.execute("INSERT INTO TABEMPRESA (EMPRESA, NOME) VALUES (123, 'Consórcio Intermunicipal')");
        DM->Conexao.execute("INSERT INTO TABEMPRESA (EMPRESA, NOME) VALUES (-2, 'Entidade Extinta')");
        TFrmGera w;
        w.show();
        QStringList entidades;
        for (int i = 0; i < w.cbent->count(); ++i) entidades << w.cbent->itemText(i);
        // A code with three digits stays in full, and a negative code pads after its sign.
        QVERIFY2(entidades.contains("123 - CONSÓRCIO INTERMUNICIPAL"), qPrintable(entidades.join('|')));
        QVERIFY2(entidades.contains("-02 - ENTIDADE EXTINTA"), qPrintable(entidades.join('|')));
    }

    void folderCheckThenRun() {
        TFrmPrincipalJurn principal;
        TFrmGera w;
        principal.conectaFilha(&w);
        w.show();
        const QString saida = env->root() + "Envio";
        QDir().mkpath(saida);
        dialogs->folders.push_back(saida);
        // With an empty folder, the first click only asks for a folder, and the scripted answer
        // fills it in.
        QTest::mouseClick(w.gerar, Qt::LeftButton);
        QCOMPARE(dialogs->texts(), QStringList{"Selecione o Local onde os Arquivos serão Gerados!"});
        // The folder dialog opened at once, where this machine has no court data folder: the home folder.
        QCOMPARE(dialogs->folderStarts, QStringList{QDir::homePath()});
        // The chosen folder gets a trailing "/", and no output folder exists yet.
        QCOMPARE(w.edtLocal->text(), saida + "/");
        QVERIFY(!QDir(saida + "/VEDIR").exists());

        bool travadaDurante = false, principalTravado = false;
        // The click returns only when the run ends, and the run processes events, so this timer
        // fires while the run is going and records the locked state for the checks after the
        // click.
        QTimer::singleShot(0, [&] {
            travadaDurante = !w.gerar->isEnabled() && w.Fechar->text() == "Cancela&r" && !w.cbent->isEnabled() &&
                             !w.CbMes->isEnabled() && !w.sb->isEnabled() && !w.box->isEnabled() &&
                             QApplication::overrideCursor() != nullptr;
            principalTravado = !principal.SBGerar->isEnabled() && !principal.SPFechar->isEnabled();
        });
        // The lists are cleared so that only the second run's messages are checked.
        dialogs->shown.clear();
        dialogs->comCursorEspera.clear();
        w.boxAnual->setChecked(false);
        QTest::mouseClick(w.gerar, Qt::LeftButton);
        QVERIFY(travadaDurante);
        QVERIFY(principalTravado);
        // The default cursor is back before the outcome shows.
        QCOMPARE(dialogs->texts(), QStringList{"Arquivos Gerados com Sucesso!"});
        // The single outcome message opened without the wait cursor.
        QCOMPARE(dialogs->comCursorEspera, QVector<bool>{false});
        QVERIFY(QFileInfo::exists(saida + "/VEDIR/Unidade.txt"));
        QCOMPARE(w.lstArqs->topLevelItem(0)->text(0), QStringLiteral("Unidade.txt"));
        // Unidade.txt was created empty, so it has 0 records and 0,000 Kb.
        QCOMPARE(w.lstArqs->topLevelItem(0)->text(1), QStringLiteral("0"));
        QCOMPARE(w.lstArqs->topLevelItem(0)->text(3), QStringLiteral("0,000 Kb"));
        QCOMPARE(w.p2->value(), 26);
        QVERIFY(w.gerar->isEnabled());
        QCOMPARE(w.Fechar->text(), QStringLiteral("Fecha&r"));
        QVERIFY(principal.SBGerar->isEnabled());
        QCOMPARE(ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
    }

    // A database error stops the run: its own text in the box with which the application shows any error
    // that leaves a handler; the window stays locked until "Cancela&r".
    void databaseErrorStopsTheRun() {
        // Dropping the procedure makes the run fail on the database.
        DM->Conexao.execute("DROP PROCEDURE CONCILIA");
        TFrmGera w;
        w.show();
        const QString saida = env->root() + "Envio";
        QDir().mkpath(saida);
        // Setting the folder directly skips the folder dialog.
        w.edtLocal->setText(ProgramFolder(saida));
        w.boxAnual->setChecked(false);
        QTest::mouseClick(w.gerar, Qt::LeftButton);
        QCOMPARE(dialogs->shown.size(), 1);
        QVERIFY2(dialogs->shown[0].text.contains("CONCILIA"), qPrintable(dialogs->shown[0].text));
        QCOMPARE(dialogs->shown[0].caption, QStringLiteral("VED - IR"));
        QCOMPARE(dialogs->shown[0].icon, MsgIcon::Error);
        // After the error the window stays locked until Fechar is clicked, which cancels the run.
        QVERIFY(!w.gerar->isEnabled());
        QTest::mouseClick(w.Fechar, Qt::LeftButton);
        QCOMPARE(dialogs->texts().last(), QStringLiteral("Geração dos Arquivos Cancelada!!!"));
        QVERIFY(w.gerar->isEnabled());
    }

    void titleBarCloseDuringARunCancels() {
        // The window is built on the heap and held by a QPointer, so the test can see whether it
        // gets destroyed.
        QPointer<TFrmGera> w = new TFrmGera;
        w->show();
        const QString saida = env->root() + "Envio";
        QDir().mkpath(saida);
        w->edtLocal->setText(ProgramFolder(saida));
        // This close happens during the run, and it must turn into a cancellation rather than
        // destroy the window.
        QTimer::singleShot(0, [&] { w->close(); });
        QTest::mouseClick(w->gerar, Qt::LeftButton);
        QVERIFY(w); // not destroyed under the running driver
        QCOMPARE(dialogs->texts().first(), QStringLiteral("Geração dos Arquivos Cancelada!!!"));
        QCOMPARE(dialogs->comCursorEspera.first(), false);
        QVERIFY(w->gerar->isEnabled());
        QVERIFY(w->isVisible());
        // Idle, the close button closes (and destroys) the window.
        QTest::mouseClick(w->Fechar, Qt::LeftButton);
        // QTRY_VERIFY processes events until the pointer clears, because the window is not gone
        // the moment the click returns.
        QTRY_VERIFY(!w);
    }

    void childWindowCloseDuringARunCancels() {
        // As the main window hosts it: the child window's title bar closes the frame around it.
        QMdiArea area;
        QPointer<TFrmGera> w = new TFrmGera;
        QPointer<QMdiSubWindow> filha = area.addSubWindow(w);
        // With delete-on-close, an idle close of the frame destroys both the frame and the window
        // inside it.
        filha->setAttribute(Qt::WA_DeleteOnClose);
        area.show();
        filha->show();
        const QString saida = env->root() + "Envio";
        QDir().mkpath(saida);
        w->edtLocal->setText(ProgramFolder(saida));
        // The frame is closed, not the window inside it, in the same way as a click on the child
        // window's title bar.
        QTimer::singleShot(0, [&] { filha->close(); });
        QTest::mouseClick(w->gerar, Qt::LeftButton);
        QVERIFY(w && filha);
        QCOMPARE(dialogs->texts().first(), QStringLiteral("Geração dos Arquivos Cancelada!!!"));
        QVERIFY(w->gerar->isEnabled());
        // Idle, it closes.
        filha->close();
        QTRY_VERIFY(!w);
    }
};

// Unlike the other test file, these tests need a full widget application.
QTEST_MAIN(TestGera)
#include "test_gera.moc"
