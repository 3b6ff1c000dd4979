// The main window: its caption and status panes, the one-child switch of the side buttons, the
// exit button with its question, the button lock of a generation run and the web links.
#include "testenv.h"

#include "app/PackForm.h"
#include "app/Principal.h"
#include "app/RelLog.h"
#include "app/Versao.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/report_preview.h"
#include "registers/RegisterFiles.h"
#include "registers/pesConta.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

// Counts the close events that a window receives.
class ContaFechamentos : public QObject {
  public:
    int vezes = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close) ++vezes;
        return false;
    }
};

// The controls of a window (buttons, text boxes, lists, grids) that are neither wholly in sight nor
// brought wholly into sight by a scroll area on their way: each is scrolled to, then the part of it
// that every container up to the window leaves visible must be all of it.
QStringList foraDeAlcance(QWidget* janela) {
    QStringList fora;
    for (QWidget* w : janela->findChildren<QWidget*>()) {
        if (!(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
              qobject_cast<QAbstractItemView*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
              qobject_cast<QComboBox*>(w)))
            continue;
        if (!w->isVisibleTo(janela)) continue;
        bool parteDeOutro = false; // a grid's header, a spin box's editor: part of another control
        for (QWidget* p = w->parentWidget(); p && p != janela; p = p->parentWidget())
            parteDeOutro = parteDeOutro || qobject_cast<QAbstractItemView*>(p) ||
                           qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p);
        if (parteDeOutro) continue;
        for (QWidget* p = w->parentWidget(); p && p != janela; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 0, 0);
        QRect r = w->rect();
        bool inteiro = true;
        for (QWidget* c = w; c != janela && inteiro;) {
            r.translate(c->pos());
            QWidget* pai = c->parentWidget();
            inteiro = pai->rect().contains(r);
            // Within a scroll area every part of its content is a scroll away: what counts from here on
            // is the place of the area itself.
            auto* area = pai->parentWidget() ? qobject_cast<QScrollArea*>(pai->parentWidget()) : nullptr;
            if (area && area->widget() == c) {
                inteiro = c->rect().contains(r.translated(-c->pos()));
                r = area->rect();
                c = area;
            } else {
                c = pai;
            }
        }
        if (!inteiro) {
            QString nome = w->objectName();
            if (auto* b = qobject_cast<QAbstractButton*>(w); b && nome.isEmpty()) nome = b->text();
            fora << QStringLiteral("%1 \"%2\" em %3")
                        .arg(QString::fromLatin1(w->metaObject()->className()), nome, janela->windowTitle());
        }
    }
    return fora;
}

class TestPrincipal : public QObject {
    Q_OBJECT

  public slots:
    // Stands in for the desktop's browser.
    void abreUrl(const QUrl& url) { m_urls.append(url); }

  private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TFrmPrincipalJurn> m_janela;
    QList<QUrl> m_urls;

    // Shows a new main window; false when it never got on screen.
    [[nodiscard]] bool mostraJanela() {
        m_janela = std::make_unique<TFrmPrincipalJurn>();
        m_janela->show();
        return QTest::qWaitForWindowExposed(m_janela.get());
    }

    QWidget* filho() const {
        QMdiSubWindow* sub = m_janela->activeChild();
        return sub ? sub->widget() : nullptr;
    }

    static void descarregaExclusoes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        m_env = std::make_unique<TestEnv>();
        m_env->createDatabase({QStringLiteral("principal/cadcli.sql")});
        m_env->openDataModule();
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "abreUrl");
    }
    void cleanupTestCase() {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        m_env.reset();
    }
    void init() {
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_urls.clear();
    }
    void cleanup() {
        m_janela.reset();
        descarregaExclusoes();
        m_dialogs.reset();
        QFile::remove(m_env->root() + QStringLiteral("orvantex.exe"));
        SetExecutableFolder(m_env->root());
    }

    void versao_data() {
        QTest::addColumn<quint32>("ms");
        QTest::addColumn<quint32>("ls");
        QTest::addColumn<QString>("texto");
        QTest::newRow("this build") << 0x00080015u << 0x000E0013u << "8.21.14.19";
        QTest::newRow("zero parts") << 0x00010000u << 0x00000000u << "1.0.0.0";
        QTest::newRow("largest parts") << 0xFFFFFFFFu << 0x0000FFFFu << "65535.65535.0.65535";
    }
    void versao() {
        QFETCH(quint32, ms);
        QFETCH(quint32, ls);
        QFETCH(QString, texto);
        QCOMPARE(VersionText(FixedFileVersion{ms, ls}), texto);
        QCOMPARE(Versao_exe(), QStringLiteral("8.21.14.19"));
    }

    // Creation sets the short date format, the version pane and, beside "orvantex.exe", the caption.
    void legenda_data() {
        QTest::addColumn<bool>("comArquivo");
        QTest::addColumn<QDateTime>("modificado");
        QTest::addColumn<QString>("legenda");
        QTest::newRow("no orvantex.exe") << false << QDateTime() << "FrmPrincipalJurn";
        QTest::newRow("with time")
            << true << QDateTime(QDate(2013, 11, 13), QTime(10, 20, 30))
            << "VEXA 8.0 - MODULO VED/IR - (Versão: 8.21.14.19) - Atualizado dia 13/11/2013 "
               "10:20:30";
        QTest::newRow("at midnight")
            << true << QDateTime(QDate(2013, 1, 2), QTime(0, 0))
            << "VEXA 8.0 - MODULO VED/IR - (Versão: 8.21.14.19) - Atualizado dia 02/01/2013";
    }
    void legenda() {
        QFETCH(bool, comArquivo);
        QFETCH(QDateTime, modificado);
        QFETCH(QString, legenda);
        if (comArquivo) {
            QFile f(m_env->root() + QStringLiteral("orvantex.exe"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("MZ");
            f.flush();
            QVERIFY(f.setFileTime(modificado, QFileDevice::FileModificationTime));
        }
        SetShortDateFormat(QStringLiteral("yyyymmdd"));
        TFrmPrincipalJurn janela;
        QCOMPARE(ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(janela.windowTitle(), legenda);
        QCOMPARE(janela.Vrs->text(), QStringLiteral("Vrs: 8.21.14.19"));
        QVERIFY(janela.Exerc->text().isEmpty()); // set only when shown
        QCOMPARE(FrmPrincipalJurn, &janela);
    }

    // Showing reads the exercise year, reconnecting first when the connection is closed; a database
    // error is reported and leaves the pane empty, and the window is shown all the same.
    void exercicio_data() {
        QTest::addColumn<bool>("semBanco");
        QTest::addColumn<bool>("semLinhas");
        QTest::addColumn<QString>("pane");
        QTest::newRow("reconnects") << false << false << "Ex: 2013";
        QTest::newRow("database error") << true << false << "";
        QTest::newRow("CADCLI without rows") << false << true << "Ex: ";
    }
    void exercicio() {
        QFETCH(bool, semBanco);
        QFETCH(bool, semLinhas);
        QFETCH(QString, pane);
        DM->Conexao.detach();
        QTemporaryDir vazio;
        if (semBanco) SetExecutableFolder(vazio.path()); // no vexa.ini: no database to attach
        if (semLinhas) { // the rows go only inside a transaction that is rolled back afterwards
            DM->Connect();
            DM->Conexao.startTransaction(Transacao);
            DM->Conexao.execute(QStringLiteral("DELETE FROM CADCLI"));
        }
        QVERIFY(mostraJanela());
        TFrmPrincipalJurn& janela = *m_janela;
        if (semLinhas) DM->Conexao.rollback(Transacao);
        QCOMPARE(janela.Exerc->text(), pane);
        QVERIFY(janela.isVisible());
        QCOMPARE(m_dialogs->shown.size(), semBanco ? 1 : 0);
        if (semBanco) {
            QCOMPARE(m_dialogs->shown[0].icon, MsgIcon::Error);
            QVERIFY(!m_dialogs->shown[0].text.isEmpty());
            SetExecutableFolder(m_env->root());
            DM->Connect();
        }
        QVERIFY(DM->Conexao.connected());
        // The status bar: the scrolling name, the year, the time, the date, the version, the maker.
        QStringList panes;
        for (QLabel* l : janela.StsMain->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            panes << l->text();
        QCOMPARE(panes.size(), 6);
        QCOMPARE(panes[0], QStringLiteral("Zerevidi do Vovado vo Zozedu ro Rudedivi"));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d$")).match(panes[2]).hasMatch(),
                 qPrintable(panes[2]));
        QVERIFY2(QRegularExpression(QStringLiteral("^[\\p{Ll}-]+, \\d{1,2} de \\p{Ll}+ de \\d{4}$"))
                     .match(panes[3])
                     .hasMatch(),
                 qPrintable(panes[3]));
        QCOMPARE(panes[4], QStringLiteral("Vrs: 8.21.14.19"));
        QCOMPARE(panes[5], QStringLiteral("Brennic Software"));
    }

    // Each button opens its window as the one maximised child; any window open before is closed
    // and destroyed, the same button's window included.
    void troca_data() {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("dica");
        QTest::addColumn<QString>("tituloJanela");
        QTest::newRow("SBGerar") << "SBGerar"
                                 << "Gerar Arquivos"
                                 << "Gerar arquivos TXT para Importação no ACP"
                                 << "Gerador de Arquivos";
        QTest::newRow("SbUnidade") << "SbUnidade"
                                   << "Unidade Gestora"
                                   << "Parâmetros da Unidade Gestora"
                                   << "Parâmetros da Unidade Gestora";
        QTest::newRow("sbOrdenador") << "sbOrdenador"
                                     << "Ordenador de Despesa"
                                     << "Parâmetros do Ordenador de Despesa"
                                     << "Configuração dos Parâmetros do Ordenador de Despesa";
        QTest::newRow("sbconta") << "sbconta"
                                 << "Classificação das Contas"
                                 << "Classificação das Contas"
                                 << "Classificação do Elenco do Plano de Contas";
        QTest::newRow("sblegis") << "sblegis"
                                 << "Cadastro de Legislação"
                                 << "Cadastro de Legislação"
                                 << "FrmLegis";
        QTest::newRow("sbdivida") << "sbdivida"
                                  << "Cadastro Dívida Fundada"
                                  << "Cadastro da Dívida Fundada"
                                  << "Cadastro da Dívida Fundada";
    }
    void troca() {
        QFETCH(QString, botao);
        QFETCH(QString, titulo);
        QFETCH(QString, dica);
        QFETCH(QString, tituloJanela);
        QVERIFY(mostraJanela());
        TFrmPrincipalJurn& janela = *m_janela;
        auto* b = janela.findChild<QToolButton*>(botao);
        QVERIFY(b);
        QCOMPARE(b->text(), titulo);
        QCOMPARE(b->toolTip(), dica);
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);

        // Another window is open first; one with unsaved work is discarded without a question.
        janela.sbdivida == b ? janela.SBGerar->click() : janela.sbdivida->click();
        QPointer<QWidget> primeira = filho();
        QVERIFY(primeira);
        ContaFechamentos fechamentos;
        primeira->installEventFilter(&fechamentos);

        for (int vez = 0; vez < 2; ++vez) {
            b->click();
            QCOMPARE(janela.mdiArea()->subWindowList().size(), 1);
            QWidget* nova = filho();
            QVERIFY(nova);
            QCOMPARE(nova->windowTitle(), tituloJanela);
            QVERIFY(nova->isVisible());
            QVERIFY(janela.activeChild()->isMaximized());
            QVERIFY(janela.updatesEnabled());
            descarregaExclusoes();
            QVERIFY(primeira.isNull());
            primeira = nova; // the second click replaces this one with a fresh instance
        }
        QCOMPARE(fechamentos.vezes, 1); // the first window's own close handling ran
        QVERIFY(m_dialogs->shown.isEmpty());
    }

    // On an 800x600 screen every control of the main window with each child window in it, and of
    // the windows it opens on their own, is in sight or a scroll away.
    void telaDe800x600_data() {
        QTest::addColumn<QString>("botao");
        for (const char* b : {"SBGerar", "SbUnidade", "sbOrdenador", "sbconta", "sblegis", "sbdivida"})
            QTest::newRow(b) << QString::fromLatin1(b);
    }
    void telaDe800x600() {
        QFETCH(QString, botao);
        m_janela = std::make_unique<TFrmPrincipalJurn>();
        TFrmPrincipalJurn& janela = *m_janela;
        janela.setWindowState(Qt::WindowNoState);
        janela.setGeometry(QRect(0, 0, 800, 600));
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        janela.findChild<QToolButton*>(botao)->click();
        if (botao == QStringLiteral("SbUnidade"))
            janela.SbUnidade->click(); // the seeded register, opened again
        QVERIFY(filho());
        QCoreApplication::processEvents();
        QCOMPARE(janela.size(), QSize(800, 600));
        const QStringList fora = foraDeAlcance(&janela);
        QVERIFY2(fora.isEmpty(), qPrintable(fora.join(QStringLiteral("; "))));
        if (auto* pesquisa = filho()->findChild<QLineEdit*>(QStringLiteral("PES"))) {
            // Where there is room the search box keeps its width.
            janela.setGeometry(QRect(0, 0, 1024, 768));
            QCoreApplication::processEvents();
            QCOMPARE(pesquisa->width(), 479 - 22);
        }
    }

    void janelasProprias800x600_data() {
        QTest::addColumn<int>("qual");
        QTest::newRow("pesConta") << 0;
        QTest::newRow("PackForm") << 1;
        QTest::newRow("log preview") << 2;
    }
    void janelasProprias800x600() {
        QFETCH(int, qual);
        std::unique_ptr<QWidget> janela;
        if (qual == 0) {
            const QString elenco = NativePath(CaminhoElenco());
            QDir().mkpath(QFileInfo(elenco).absolutePath());
            QFile::remove(elenco);
            QVERIFY(QFile::copy(FixturePath(QStringLiteral("conta/ELENCO_VEDIR.XML")), elenco));
            janela = std::make_unique<TFrmPesConta>();
        }
        if (qual == 1) janela = std::make_unique<TFPackage>();
        if (qual == 2) {
            DataTable log(RegistroLogFields()), cliente({{QStringLiteral("CLNT1"), FieldType::String, 35}}),
                logo({{QStringLiteral("LOGO"), FieldType::Blob, 0}});
            log.open();
            cliente.open();
            logo.open();
            janela = std::make_unique<Report::ReportPreview>(RelLogDocument(log, cliente, logo));
        }
        // As the window manager of an 800x600 screen shows it: no larger than the screen.
        janela->resize(janela->size().boundedTo(QSize(800, 600)));
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        QCoreApplication::processEvents();
        QVERIFY2(janela->minimumSizeHint().width() <= 800 && janela->minimumSizeHint().height() <= 600,
                 qPrintable(QStringLiteral("%1x%2")
                                .arg(janela->minimumSizeHint().width())
                                .arg(janela->minimumSizeHint().height())));
        const QStringList fora = foraDeAlcance(janela.get());
        QVERIFY2(fora.isEmpty(), qPrintable(fora.join(QStringLiteral("; "))));
    }

    // "&Sair" closes the child window first; with none it asks, and only Yes closes the frame.
    void sair() {
        QVERIFY(mostraJanela());
        TFrmPrincipalJurn& janela = *m_janela;
        janela.SbUnidade->click();
        QPointer<QWidget> unidade = filho();
        QVERIFY(unidade);

        janela.SPFechar->click();
        descarregaExclusoes();
        QVERIFY(unidade.isNull());
        QVERIFY(janela.mdiArea()->subWindowList().isEmpty());
        QVERIFY(m_dialogs->shown.isEmpty());
        QVERIFY(janela.isVisible());

        m_dialogs->answers = {false, true};
        janela.SPFechar->click();
        QCOMPARE(m_dialogs->shown.size(), 1);
        const MessageRequest& pergunta = m_dialogs->shown[0];
        QCOMPARE(pergunta.caption, QStringLiteral("Atenção"));
        QCOMPARE(pergunta.text, QStringLiteral("Deseja sair do Gerador de Arquivos do VED/IR?"));
        QVERIFY(pergunta.yesNo);
        QVERIFY(pergunta.defaultNo);
        QCOMPARE(pergunta.icon, MsgIcon::None);
        QVERIFY(janela.isVisible()); // No: the program goes on

        janela.SPFechar->click();
        QCOMPARE(m_dialogs->shown.size(), 2);
        QVERIFY(!janela.isVisible()); // Yes: the main window closes
    }

    // "Último Log de Erros" leaves the child window alone; without a log it says so.
    void ultimoLog() {
        QVERIFY(mostraJanela());
        TFrmPrincipalJurn& janela = *m_janela;
        janela.sblegis->click();
        QPointer<QWidget> legis = filho();
        janela.sblog->click();
        descarregaExclusoes();
        QCOMPARE(m_dialogs->texts(), QStringList{QStringLiteral("Arquivo de Log não Econtrado!")});
        QVERIFY(legis);
        QCOMPARE(filho(), legis.data());
        QVERIFY(legis->isVisible());
    }

    // A window that fails to open leaves the frame without a child, redrawing, and the error reported.
    void erroAoAbrir() {
        QVERIFY(mostraJanela());
        TFrmPrincipalJurn& janela = *m_janela;
        janela.SbUnidade->click();
        QPointer<QWidget> anterior = filho();
        janela.setFabrica(JanelaFilha::Gera, []() -> QWidget* {
            throw DatabaseError(QStringLiteral("Table unknown TABEMPRESA"));
        });
        janela.SBGerar->click();
        descarregaExclusoes();
        QVERIFY(janela.updatesEnabled());
        QVERIFY(anterior.isNull());
        QVERIFY(janela.mdiArea()->subWindowList().isEmpty());
        QCOMPARE(m_dialogs->texts(), QStringList{QStringLiteral("Table unknown TABEMPRESA")});
        QCOMPARE(m_dialogs->shown[0].icon, MsgIcon::Error);

        janela.setFabrica(JanelaFilha::Gera, [] {
            auto* w = new QWidget;
            w->setWindowTitle(QStringLiteral("Gerar Arquivos"));
            return w;
        });
        janela.SBGerar->click();
        QCOMPARE(filho()->windowTitle(), QStringLiteral("Gerar Arquivos"));
    }

    // A generation run locks the seven side buttons and "&Sair", and unlocks them at its end.
    void habilitaBotoes() {
        QVERIFY(mostraJanela());
        TFrmPrincipalJurn& janela = *m_janela;
        const QList<QToolButton*> botoes{janela.SBGerar, janela.sblog,   janela.SbUnidade, janela.sbOrdenador,
                                         janela.sbconta, janela.sblegis, janela.sbdivida,  janela.SPFechar};
        janela.HabilitaBotoes(false);
        for (QToolButton* b : botoes)
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QTest::mouseClick(janela.SBGerar, Qt::LeftButton);
        QTest::mouseClick(janela.SPFechar, Qt::LeftButton);
        QVERIFY(janela.mdiArea()->subWindowList().isEmpty());
        QVERIFY(m_dialogs->shown.isEmpty());
        janela.HabilitaBotoes(true);
        for (QToolButton* b : botoes)
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    }

    // The court's logo opens the court's site; the maker's logo, name and address open the maker's.
    void links() {
        QVERIFY(mostraJanela());
        TFrmPrincipalJurn& janela = *m_janela;
        auto* tribunal = janela.findChild<QToolButton*>(QStringLiteral("Image2"));
        auto* fabricante = janela.findChild<QToolButton*>(QStringLiteral("Image1"));
        QVERIFY(tribunal && fabricante);
        for (QToolButton* logo : {tribunal, fabricante}) { // picture-only: named for assistive technology
            QVERIFY(!logo->accessibleName().isEmpty());
            QVERIFY(!logo->toolTip().isEmpty());
        }
        QCOMPARE(tribunal->toolTip(), TFrmPrincipalJurn::SiteTribunal().toString());
        tribunal->click();
        fabricante->click();
        QTest::mouseClick(janela.findChild<QLabel*>(QStringLiteral("LblFabricante")), Qt::LeftButton);
        QTest::mouseClick(janela.findChild<QLabel*>(QStringLiteral("LblSite")), Qt::LeftButton);
        const QUrl f = TFrmPrincipalJurn::SiteFabricante();
        QCOMPARE(m_urls, (QList<QUrl>{TFrmPrincipalJurn::SiteTribunal(), f, f, f}));
        QVERIFY(TFrmPrincipalJurn::SiteTribunal() != f);
    }
};

QTEST_MAIN(TestPrincipal)
#include "test_principal.moc"
