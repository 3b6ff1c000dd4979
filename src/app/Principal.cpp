#include "Principal.h"

#include "Gera.h"
#include "RelLog.h"
#include "Versao.h"
#include "data/DataModule.h"
#include "registers/Conta.h"
#include "registers/Fundada.h"
#include "registers/Legisla.h"
#include "registers/Ordenador.h"
#include "registers/Unidade.h"

#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/icons.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/systemerrors.h"
#include "platform/termination.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

#include <memory>

TFrmPrincipalJurn* FrmPrincipalJurn = nullptr;

namespace {

const QString NomeTribunal = QStringLiteral("Zerevidi do Vovado vo Zozedu ro Rudedivi");
const QColor Teal(0x00, 0x80, 0x80);
const QColor Fundo(0xEC, 0xE9, 0xD8);
// How often a side-bar request kept during a child window's wait for the database is looked at again.
constexpr int kRetomaAposEspera = 100; // ms

// ---- Pictures ----

enum class Figura { Gerar, Log, Unidade, Ordenador, Conta, Legis, Divida, Sair };

QIcon icone(Figura f) {
    switch (f) {
    case Figura::Gerar:
        return Icone(QStringLiteral("gerar"));
    case Figura::Log:
        return Icone(QStringLiteral("log"));
    case Figura::Unidade:
        return Icone(QStringLiteral("unidade"));
    case Figura::Ordenador:
        return Icone(QStringLiteral("ordenador"));
    case Figura::Conta:
        return Icone(QStringLiteral("conta"));
    case Figura::Legis:
        return Icone(QStringLiteral("legislacao"));
    case Figura::Divida:
        return Icone(QStringLiteral("divida"));
    case Figura::Sair:
        return Icone(QStringLiteral("sair"));
    }
    return {};
}

// ---- Small controls ----

// A label that acts on a click.
class RotuloClicavel : public QLabel {
  public:
    RotuloClicavel(const QString& text, std::function<void()> acao, QWidget* parent)
        : QLabel(text, parent), m_acao(std::move(acao)) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) m_acao();
        QLabel::mouseReleaseEvent(e);
    }

  private:
    std::function<void()> m_acao;
};

// A status pane whose text scrolls from right to left, one pixel per step.
class Letreiro : public QLabel {
  public:
    Letreiro(const QString& text, int msPorPasso, QWidget* parent) : QLabel(text, parent) {
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this] {
            const int largura = fontMetrics().horizontalAdvance(this->text());
            if (--m_deslocamento < -largura) m_deslocamento = width();
            update();
        });
        t->start(msPorPasso);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(m_deslocamento, 0, fontMetrics().horizontalAdvance(text()) + 2, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
    }

  private:
    int m_deslocamento = 0;
};

// A status pane that shows the clock through a text function, refreshed periodically.
QLabel* paneRelogio(std::function<QString()> texto, int msPorPasso, QWidget* parent) {
    auto* pane = new QLabel(texto(), parent);
    auto* t = new QTimer(pane);
    QObject::connect(t, &QTimer::timeout, pane, [pane, texto] {
        const QString agora = texto();
        if (pane->text() != agora) pane->setText(agora);
    });
    t->start(msPorPasso);
    return pane;
}

// Locks the redrawing of a window for as long as it lives.
class BloqueioDesenho {
  public:
    explicit BloqueioDesenho(QWidget* janela) : m_janela(janela) { m_janela->setUpdatesEnabled(false); }
    ~BloqueioDesenho() {
        if (m_janela) m_janela->setUpdatesEnabled(true);
    }
    BloqueioDesenho(const BloqueioDesenho&) = delete;
    BloqueioDesenho& operator=(const BloqueioDesenho&) = delete;

  private:
    QPointer<QWidget> m_janela;
};

// An error that leaves an action: the message box of the application, as for any unhandled error.
void ReportaErro(const std::exception& e) {
    const auto* app = dynamic_cast<const AppError*>(&e);
    // Another error's text holds at most the system's reason ("Resource temporarily unavailable").
    const QString texto = app ? app->message() : SystemErrorText(QString::fromLocal8Bit(e.what()));
    ShowMessage(QStringLiteral("VED - IR"), texto, MsgIcon::Error, QApplication::activeWindow());
}

QFont fonte(const QString& familia, int pontos, bool negrito = false) {
    QFont f(QStringList{familia, QStringLiteral("DejaVu Sans")}, pontos);
    f.setBold(negrito);
    return f;
}

QLabel* rotuloBranco(const QString& text, const QFont& f, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return l;
}

} // namespace

// ---- Factories of the child windows ----

FabricaJanela FabricaPadrao(JanelaFilha janela) {
    switch (janela) {
    case JanelaFilha::Gera:
        return [] { return new TFrmGera; };
    case JanelaFilha::Unidade:
        return [] { return new TFrmUnidade; };
    case JanelaFilha::Ordenador:
        return [] { return new TFrmOrdenador; };
    case JanelaFilha::Conta:
        return [] { return new TFrmConta; };
    case JanelaFilha::Legis:
        return [] { return new TFrmLegis; };
    case JanelaFilha::Fundada:
        return [] { return new TFrmFundada; };
    }
    return {};
}

// ---- TFrmPrincipalJurn ----

TFrmPrincipalJurn::TFrmPrincipalJurn(QWidget* parent) : QMainWindow(parent) {
    FrmPrincipalJurn = this;
    setObjectName(QStringLiteral("FrmPrincipalJurn"));
    setWindowTitle(QStringLiteral("FrmPrincipalJurn"));
    for (int i = 0; i < QtdJanelasFilhas; ++i)
        m_fabricas[i] = FabricaPadrao(static_cast<JanelaFilha>(i));
    montaTela();
    setWindowState(Qt::WindowMaximized);
    FormCreate();
}

TFrmPrincipalJurn::~TFrmPrincipalJurn() {
    if (FrmPrincipalJurn == this) FrmPrincipalJurn = nullptr;
    if (m_encerrando) Dialogs::setQuiet(false);
}

void TFrmPrincipalJurn::montaTela() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Fundo);
    setPalette(pal);
    setFont(fonte(QStringLiteral("MS Sans Serif"), 8));

    auto* central = new QWidget(this);
    auto* coluna = new QVBoxLayout(central);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    coluna->addWidget(montaBarraSuperior());
    auto* linha = new QHBoxLayout;
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    linha->addWidget(montaBarraLateral());
    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("AreaFilhas"));
    m_mdi->setBackground(Fundo);
    linha->addWidget(m_mdi, 1);
    coluna->addLayout(linha, 1);
    setCentralWidget(central);
    montaBarraStatus();
}

QWidget* TFrmPrincipalJurn::montaBarraSuperior() {
    auto* barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("BarraSuperior"));
    barra->setFixedHeight(81);
    barra->setAutoFillBackground(true);
    QPalette pal = barra->palette();
    pal.setColor(QPalette::Window, Teal);
    barra->setPalette(pal);

    auto* linha = new QHBoxLayout(barra);
    linha->setContentsMargins(6, 0, 0, 0);
    linha->setSpacing(12);

    // The maker: logo, name and web address, each a link to the maker's site.
    auto* fabricante = new QVBoxLayout;
    fabricante->setSpacing(2);
    fabricante->setContentsMargins(0, 6, 0, 6);
    auto* logo = new QToolButton(barra);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setIcon(Icone(QStringLiteral("logo-fabricante")));
    logo->setIconSize(QSize(32, 32));
    logo->setAutoRaise(true);
    logo->setCursor(Qt::PointingHandCursor);
    logo->setToolTip(SiteFabricante().toString());
    logo->setAccessibleName(QStringLiteral("Brennic S/C Software Ltda."));
    logo->setAccessibleDescription(SiteFabricante().toString());
    connect(logo, &QToolButton::clicked, this, &TFrmPrincipalJurn::Image1Click);
    fabricante->addWidget(logo, 0, Qt::AlignHCenter);
    auto* nome = new RotuloClicavel(
        QStringLiteral("Brennic S/C Software Ltda."), [this] { Image1Click(); }, barra);
    nome->setObjectName(QStringLiteral("LblFabricante"));
    nome->setAlignment(Qt::AlignCenter);
    nome->setStyleSheet(QStringLiteral("color: white;"));
    fabricante->addWidget(nome);
    auto* endereco = new RotuloClicavel(
        SiteFabricante().host(), [this] { Image1Click(); }, barra);
    endereco->setObjectName(QStringLiteral("LblSite"));
    endereco->setAlignment(Qt::AlignCenter);
    endereco->setStyleSheet(QStringLiteral("color: white;"));
    fabricante->addWidget(endereco);
    linha->addLayout(fabricante);

    // The court's name and the program's edition.
    auto* tribunal = new QVBoxLayout;
    tribunal->setContentsMargins(0, 14, 0, 14);
    tribunal->addWidget(rotuloBranco(NomeTribunal, fonte(QStringLiteral("MS Sans Serif"), 12, true), barra));
    auto* edicao = rotuloBranco(QStringLiteral("VEXA - VERSÃO EXPORTAÇÃO (ACP) "),
                                fonte(QStringLiteral("MS Sans Serif"), 8, true), barra);
    edicao->setContentsMargins(24, 0, 0, 0);
    tribunal->addWidget(edicao);
    linha->addLayout(tribunal);
    linha->addStretch(1);

    SPFechar = new QToolButton(barra);
    SPFechar->setObjectName(QStringLiteral("SPFechar"));
    SPFechar->setText(QStringLiteral("&Sair"));
    SPFechar->setAccessibleName(QStringLiteral("Sair"));
    SPFechar->setIcon(icone(Figura::Sair));
    SPFechar->setIconSize(QSize(24, 24));
    SPFechar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    SPFechar->setAutoRaise(true);
    SPFechar->setFixedSize(56, 81);
    SPFechar->setFont(fonte(QStringLiteral("Verdana"), 8, true));
    SPFechar->setStyleSheet(QStringLiteral("QToolButton { color: white; }"));
    SPFechar->setCursor(Qt::PointingHandCursor);
    connect(SPFechar, &QToolButton::clicked, this, &TFrmPrincipalJurn::SPFecharClick);
    linha->addWidget(SPFechar);
    return barra;
}

QWidget* TFrmPrincipalJurn::montaBarraLateral() {
    auto* lateral = new QWidget(this);
    lateral->setObjectName(QStringLiteral("BarraLateral"));
    lateral->setFixedWidth(177);
    lateral->setAutoFillBackground(true);
    QPalette pal = lateral->palette();
    pal.setColor(QPalette::Window, Teal);
    lateral->setPalette(pal);
    auto* coluna = new QVBoxLayout(lateral);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    // The group bar: two groups that are always open.
    auto* grupos = new QWidget(lateral);
    grupos->setObjectName(QStringLiteral("BarraGrupos"));
    grupos->setAttribute(Qt::WA_StyledBackground, true);
    grupos->setStyleSheet(QStringLiteral("#BarraGrupos { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                         "stop:0 #008080, stop:1 #000000); }"
                                         "QToolButton { color: white; border: none; text-align: left; }"
                                         "QToolButton:hover { color: yellow; }"
                                         "QToolButton:disabled { color: #A0A0A0; }"));
    auto* lista = new QVBoxLayout(grupos);
    lista->setContentsMargins(4, 4, 4, 4);
    lista->setSpacing(2);

    auto grupo = [&](const QString& titulo) {
        auto* l = rotuloBranco(titulo, fonte(QStringLiteral("MS Sans Serif"), 8, true), grupos);
        l->setObjectName(QStringLiteral("Grupo") + titulo);
        l->setStyleSheet(QStringLiteral("color: white; background: rgba(255,255,255,40); padding: 3px;"));
        lista->addWidget(l);
    };
    auto botao = [&](const char* nome, const QString& rotulo, const QString& dica, Figura figura,
                     void (TFrmPrincipalJurn::*acao)()) {
        auto* b = new QToolButton(grupos);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(rotulo);
        b->setToolTip(dica);
        b->setAccessibleName(rotulo);
        b->setAccessibleDescription(dica);
        b->setIcon(icone(figura));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(b, &QToolButton::clicked, this, acao);
        lista->addWidget(b);
        return b;
    };

    grupo(QStringLiteral("Arquivos"));
    SBGerar = botao("SBGerar", QStringLiteral("Gerar Arquivos"),
                    QStringLiteral("Gerar arquivos TXT para Importação no ACP"), Figura::Gerar,
                    &TFrmPrincipalJurn::SBGerarClick);
    sblog = botao("sblog", QStringLiteral("Último Log de Erros"), QStringLiteral("Último Log de Erros"),
                  Figura::Log, &TFrmPrincipalJurn::sblogClick);
    grupo(QStringLiteral("Parâmetros"));
    SbUnidade =
        botao("SbUnidade", QStringLiteral("Unidade Gestora"), QStringLiteral("Parâmetros da Unidade Gestora"),
              Figura::Unidade, &TFrmPrincipalJurn::SbUnidadeClick);
    sbOrdenador = botao("sbOrdenador", QStringLiteral("Ordenador de Despesa"),
                        QStringLiteral("Parâmetros do Ordenador de Despesa"), Figura::Ordenador,
                        &TFrmPrincipalJurn::sbOrdenadorClick);
    sbconta =
        botao("sbconta", QStringLiteral("Classificação das Contas"),
              QStringLiteral("Classificação das Contas"), Figura::Conta, &TFrmPrincipalJurn::sbcontaClick);
    sblegis =
        botao("sblegis", QStringLiteral("Cadastro de Legislação"), QStringLiteral("Cadastro de Legislação"),
              Figura::Legis, &TFrmPrincipalJurn::sblegisClick);
    sbdivida = botao("sbdivida", QStringLiteral("Cadastro Dívida Fundada"),
                     QStringLiteral("Cadastro da Dívida Fundada"), Figura::Divida,
                     &TFrmPrincipalJurn::sbdividaClick);
    lista->addStretch(1);
    coluna->addWidget(grupos, 1);

    // The court's logo on a black panel.
    auto* painel = new QWidget(lateral);
    painel->setObjectName(QStringLiteral("PainelLogo"));
    painel->setFixedHeight(78);
    painel->setAutoFillBackground(true);
    QPalette preto = painel->palette();
    preto.setColor(QPalette::Window, Qt::black);
    painel->setPalette(preto);
    auto* centro = new QHBoxLayout(painel);
    centro->setContentsMargins(0, 0, 0, 0);
    auto* logo = new QToolButton(painel);
    logo->setObjectName(QStringLiteral("Image2"));
    logo->setIcon(Icone(QStringLiteral("logo-tribunal")));
    logo->setIconSize(QSize(168, 56));
    logo->setAutoRaise(true);
    logo->setCursor(Qt::PointingHandCursor);
    logo->setToolTip(SiteTribunal().toString());
    logo->setAccessibleName(NomeTribunal);
    logo->setAccessibleDescription(SiteTribunal().toString());
    connect(logo, &QToolButton::clicked, this, &TFrmPrincipalJurn::Image2Click);
    centro->addWidget(logo, 0, Qt::AlignCenter);
    coluna->addWidget(painel);
    return lateral;
}

void TFrmPrincipalJurn::montaBarraStatus() {
    StsMain = new QStatusBar(this);
    StsMain->setObjectName(QStringLiteral("StsMain"));
    StsMain->setSizeGripEnabled(false);
    StsMain->setFixedHeight(19);
    StsMain->setFont(fonte(QStringLiteral("Verdana"), 8));
    StsMain->setStyleSheet(QStringLiteral("QStatusBar { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                          "stop:0 #ECE9D8, stop:1 #F7F5EE); }"
                                          "QStatusBar::item { border: 1px solid #C0BCA8; }"));
    setStatusBar(StsMain);

    auto pane = [&](QLabel* l, const char* nome, int largura, Qt::Alignment alinhamento, int esticar = 0) {
        l->setObjectName(QString::fromLatin1(nome));
        l->setAlignment(alinhamento | Qt::AlignVCenter);
        if (largura > 0) l->setFixedWidth(largura);
        StsMain->addWidget(l, esticar);
    };
    pane(new Letreiro(NomeTribunal, 50, StsMain), "Letreiro", 178, Qt::AlignLeft);
    Exerc = new QLabel(StsMain);
    pane(Exerc, "Exerc", 66, Qt::AlignHCenter);
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    auto* hora =
        paneRelogio([] { return QTime::currentTime().toString(QStringLiteral("H:mm:ss")); }, 100, StsMain);
    pane(hora, "Hora", 0, Qt::AlignHCenter);
    hora->setMinimumWidth(62);
    auto* data = paneRelogio([brasil] { return brasil.toString(QDate::currentDate(), QLocale::LongFormat); },
                             100, StsMain);
    pane(data, "Data", 274, Qt::AlignHCenter);
    Vrs = new QLabel(StsMain);
    pane(Vrs, "Vrs", 117, Qt::AlignHCenter);
    auto* fabricante = new QLabel(QStringLiteral("Brennic Software"), StsMain);
    fabricante->setMinimumWidth(1); // "the rest": on a small screen (800 by 600) it gives way first
    pane(fabricante, "Fabricante", 0, Qt::AlignLeft, 1);
}

QUrl TFrmPrincipalJurn::SiteTribunal() {
    return QUrl(QStringLiteral("https://www.vedir.example/"));
}
QUrl TFrmPrincipalJurn::SiteFabricante() {
    return QUrl(QStringLiteral("https://www.brennic.example/"));
}

void TFrmPrincipalJurn::FormCreate() {
    SetShortDateFormat(QStringLiteral("dd/mm/yyyy"));
    QFileInfo orvantex(ExecutableFolder() + QStringLiteral("orvantex.exe"));
    // On this machine the running executable stands for "orvantex.exe" beside it.
    const QFileInfo executavel(QCoreApplication::applicationFilePath());
    if (!orvantex.isFile() && executavel.isFile() &&
        QFileInfo(executavel.absolutePath()) == QFileInfo(ExecutableFolder()))
        orvantex = executavel;
    if (orvantex.isFile()) {
        setWindowTitle(QStringLiteral("VEXA 8.0 - MODULO VED/IR - (Versão: ") + Versao_exe() +
                       QStringLiteral(") ") + QStringLiteral("- Atualizado dia ") +
                       DateTimeToStr(orvantex.lastModified()));
    }
    Vrs->setText(QStringLiteral("Vrs: ") + Versao_exe());
}

void TFrmPrincipalJurn::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TFrmPrincipalJurn::FormShow() {
    if (!DM) return;
    try {
        DM->Connect();
        DM->Consulta(QStringLiteral("SELECT MEXER FROM CADCLI"));
        DM->CdsAux.first();
        Exerc->setText(QStringLiteral("Ex: ") + DM->CdsAux.asString(QStringLiteral("mexer")));
    } catch (const std::exception& e) {
        ReportaErro(e);
    }
}

// ---- The child window ----

QMdiSubWindow* TFrmPrincipalJurn::activeChild() const {
    if (QMdiSubWindow* atual = m_mdi->currentSubWindow()) return atual;
    const QList<QMdiSubWindow*> filhas = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    return filhas.isEmpty() ? nullptr : filhas.last();
}

void TFrmPrincipalJurn::setFabrica(JanelaFilha janela, FabricaJanela fabrica) {
    m_fabricas[static_cast<int>(janela)] = std::move(fabrica);
}

// Takes the child out of the frame at once; the object goes when control returns to the event loop,
// so that a child may ask for its own replacement from one of its handlers.
void TFrmPrincipalJurn::destroiFilho(QMdiSubWindow* filho) {
    QPointer<QMdiSubWindow> vivo(filho);
    m_mdi->removeSubWindow(filho);
    if (!vivo) return;
    vivo->hide();
    vivo->deleteLater();
}

void TFrmPrincipalJurn::abreJanela(JanelaFilha janela) {
    atende(Pedido{janela});
}

// A window's own code may still be on the stack under a box: a generator's run (up to its last box
// and the log viewer it opens) says so itself; any other handler shows it by the modal box or dialog
// it waits for. Its window is neither closed nor destroyed then.
bool TFrmPrincipalJurn::filhaOcupada(QMdiSubWindow* filha) const {
    if (auto* gera = qobject_cast<TFrmGera*>(filha->widget()); gera && gera->ocupada()) return true;
    return QApplication::activeModalWidget() != nullptr;
}

bool TFrmPrincipalJurn::atende(const Pedido& pedido) {
    if (m_encerrando) return false;
    QPointer<QMdiSubWindow> anterior = activeChild();
    // So is any code that waits for the database (a window opening while a cancelled query ends, the
    // classification's Confirmar waiting for a row that another workstation holds): the request comes
    // in the middle of its call.
    if (InWaitingRound() || (anterior && filhaOcupada(anterior))) {
        // The request waits for that code to return: the generator says when it is free, a box when
        // it hides; a wait for the database is looked at again shortly.
        m_pedido = pedido;
        if (auto* gera = anterior ? qobject_cast<TFrmGera*>(anterior->widget()) : nullptr)
            connect(gera, &TFrmGera::Liberada, this, &TFrmPrincipalJurn::retomaPedido,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->installEventFilter(this);
        else if (InWaitingRound())
            QTimer::singleShot(kRetomaAposEspera, this, &TFrmPrincipalJurn::retomaPedido);
        return false;
    }
    m_pedido.reset();
    if (!pedido.janela) {
        if (anterior) fechaFilha(anterior);
        return true;
    }
    try {
        if (anterior && anterior->isVisible()) anterior->close();
        if (anterior) destroiFilho(anterior);

        BloqueioDesenho bloqueio(this);
        std::unique_ptr<QWidget> nova(m_fabricas[static_cast<int>(*pedido.janela)]());
        if (!nova) return true;
        conectaFilha(nova.get());
        QMdiSubWindow* filha = m_mdi->addSubWindow(nova.release());
        filha->setAttribute(Qt::WA_DeleteOnClose);
        filha->show();
        filha->showMaximized();
        filha->raise();
        m_mdi->setActiveSubWindow(filha);
    } catch (const std::exception& e) {
        ReportaErro(e);
    }
    return true;
}

void TFrmPrincipalJurn::retomaPedido() {
    if (!m_pedido) return;
    const Pedido pedido = *m_pedido;
    atende(pedido);
}

bool TFrmPrincipalJurn::eventFilter(QObject* objeto, QEvent* event) {
    // The modal box or dialog that a request waited for has gone: the handler under it returns first.
    if (event->type() == QEvent::Hide && objeto->isWidgetType() && static_cast<QWidget*>(objeto)->isModal()) {
        objeto->removeEventFilter(this);
        if (m_pedido) QMetaObject::invokeMethod(this, &TFrmPrincipalJurn::retomaPedido, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(objeto, event);
}

void TFrmPrincipalJurn::conectaFilha(QWidget* filha) {
    if (auto* gera = qobject_cast<TFrmGera*>(filha)) {
        connect(gera, &TFrmGera::HabilitaBotoes, this, &TFrmPrincipalJurn::HabilitaBotoes);
        connect(gera, &TFrmGera::MostraLog, this, &TFrmPrincipalJurn::sblogClick);
    } else if (auto* unidade = qobject_cast<TFrmUnidade*>(filha)) {
        connect(unidade, &TFrmUnidade::Reabrir, this, &TFrmPrincipalJurn::SbUnidadeClick);
    }
}

void TFrmPrincipalJurn::SBGerarClick() {
    abreJanela(JanelaFilha::Gera);
}
void TFrmPrincipalJurn::SbUnidadeClick() {
    abreJanela(JanelaFilha::Unidade);
}
void TFrmPrincipalJurn::sbOrdenadorClick() {
    abreJanela(JanelaFilha::Ordenador);
}
void TFrmPrincipalJurn::sbcontaClick() {
    abreJanela(JanelaFilha::Conta);
}
void TFrmPrincipalJurn::sblegisClick() {
    abreJanela(JanelaFilha::Legis);
}
void TFrmPrincipalJurn::sbdividaClick() {
    abreJanela(JanelaFilha::Fundada);
}

void TFrmPrincipalJurn::sblogClick() {
    if (m_encerrando) return; // a run that ends with the program opens no viewer
    MostraUltimoLog(this);
}

void TFrmPrincipalJurn::HabilitaBotoes(bool habilita) {
    for (QToolButton* b : {SBGerar, sblog, SbUnidade, sbOrdenador, sbconta, sblegis, sbdivida, SPFechar})
        b->setEnabled(habilita);
}

void TFrmPrincipalJurn::SPFecharClick() {
    QMdiSubWindow* filha = activeChild();
    if (filha && filha->isVisible()) {
        atende(Pedido{});
        return;
    }
    if (AskYesNo(QStringLiteral("Atenção"), QStringLiteral("Deseja sair do Gerador de Arquivos do VED/IR?"),
                 true, MsgIcon::None, QApplication::activeWindow()))
        close();
}

void TFrmPrincipalJurn::fechaFilha(QMdiSubWindow* filha) {
    QPointer<QMdiSubWindow> vivo(filha);
    filha->close();
    if (vivo) destroiFilho(vivo);
}

// ---- The end of the program ----

void TFrmPrincipalJurn::preparaEncerramento() {
    if (m_encerrando) return;
    m_encerrando = true;
    // Whatever still wants to speak (the cancel's own message, the end of the interrupted run) goes
    // to the standard error output: the program is ending and nobody answers a box any more.
    Dialogs::setQuiet(true);
    m_pedido.reset(); // a window asked for meanwhile is not opened any more
    // Every run ends as its cancel does, wherever its window is, but the file being written is
    // dropped: nobody sees the list of files now, so no unfinished file may take an export name. The
    // run returns at its next test of the cancel flag, before control gets back to the loop.
    QList<QPointer<TFrmGera>> geras;
    for (TFrmGera* gera : findChildren<TFrmGera*>())
        geras.append(gera);
    for (const QPointer<TFrmGera>& gera : geras)
        if (gera && gera->emExecucao()) gera->Interrompe();
    if (DM) {
        // Nothing waits for the database any more: a call that finds it held by a query still ending
        // gives up at once.
        DM->Conexao.setBusyWait(std::chrono::milliseconds(0));
        try {
            DM->Conexao.rollback(Transacao); // does nothing when no transaction is open
        } catch (const std::exception& e) {
            std::fprintf(stderr, "VED - IR: %s\n", e.what());
        }
    }
}

void TFrmPrincipalJurn::closeEvent(QCloseEvent* event) {
    preparaEncerramento();
    QMainWindow::closeEvent(event);
}

void TFrmPrincipalJurn::Encerra() {
    preparaEncerramento();
    close();
    QCoreApplication::exit(0);
}

void TFrmPrincipalJurn::Image1Click() {
    QDesktopServices::openUrl(SiteFabricante());
}
void TFrmPrincipalJurn::Image2Click() {
    QDesktopServices::openUrl(SiteTribunal());
}
