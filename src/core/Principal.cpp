/*
 * Builds the program's main window: a teal top bar with the maker's logo, the court name and the
 * Sair button, a side bar of action buttons, an MDI area and a status bar with a marquee, clock,
 * date, Exerc and Vrs panes. Every side-bar button except the log one goes through abreJanela,
 * which removes the current child and opens a new one from the factory table m_fabricas. The
 * constructor fills that table, builds the widgets and then calls FormCreate, which writes into
 * Vrs. Each show the program itself requests runs FormShow, which connects to the database and
 * fills Exerc from CADCLI.
 */
#include "Principal.h"

#include "export/Gera.h"
#include "registers/Conta.h"
#include "registers/Fundada.h"
#include "registers/Legisla.h"
#include "registers/Ordenador.h"
#include "registers/Unidade.h"

#include "DataModule.h"
#include "RelLog.h"
#include "Versao.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/profile.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

// Set by the constructor and cleared by the destructor only while it still points at that window.
TFrmPrincipalJurn* FrmPrincipalJurn = nullptr;

namespace {

// Shown in the top bar, the court logo, the status-bar marquee and as the logo button's accessible
// name.
const QString NomeTribunal = QStringLiteral("Zerevidi do Vovado vo Zozedu ro Rudedivi");
const QColor Teal(0x00, 0x80, 0x80);
// Shared by the main window's palette and the MDI area's background, so empty space around
// children matches the frame.
const QColor Fundo(0xEC, 0xE9, 0xD8);

// ---- Pictures ----

QPixmap novaFigura(int w, int h) {
    QPixmap pm(w, h);
    // A new QPixmap's contents are undefined, so it is cleared first; every icon and logo is then
    // drawn over transparency.
    pm.fill(Qt::transparent);
    return pm;
}

// A sheet of paper with a folded corner.
void desenhaFolha(QPainter& p, const QRectF& r) {
    QPainterPath path;
    // The fold is a quarter of the width: for the 14-wide sheet it is 3.5, so the top edge stops
    // 3.5 short of the right and the cut corner rejoins the right edge 3.5 down.
    const qreal dobra = r.width() / 4;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - dobra, r.top());
    path.lineTo(r.right(), r.top() + dobra);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

enum class Figura { Gerar, Log, Unidade, Ordenador, Conta, Legis, Divida, Sair };

// Draws each icon afresh on a 24 by 24 transparent pixmap; the half-pixel rectangle origins put
// one-pixel pens on pixel centres, so antialiased edges stay sharp.
QIcon icone(Figura f) {
    QPixmap pm = novaFigura(24, 24);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (f) {
    case Figura::Gerar:
        desenhaFolha(p, QRectF(4.5, 2.5, 14, 19));
        p.setPen(QPen(QColor(0, 100, 0), 2));
        p.drawLine(QPointF(11, 8), QPointF(11, 17));
        p.drawLine(QPointF(7, 13), QPointF(11, 17));
        p.drawLine(QPointF(15, 13), QPointF(11, 17));
        break;
    case Figura::Log:
        desenhaFolha(p, QRectF(4.5, 2.5, 14, 19));
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(QPointF(8, 9), QPointF(15, 17));
        p.drawLine(QPointF(15, 9), QPointF(8, 17));
        break;
    case Figura::Unidade:
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0xD2, 0xB4, 0x8C));
        p.drawRect(QRectF(5.5, 6.5, 13, 15));
        p.setBrush(QColor(0x80, 0x20, 0x20));
        p.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(12, 1.5), QPointF(21, 7)}));
        p.setBrush(Qt::white);
        for (int x : {8, 14})
            for (int y : {9, 14})
                p.drawRect(QRectF(x, y, 2.5, 3));
        break;
    case Figura::Ordenador:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF0, 0xC0, 0x90));
        p.drawEllipse(QRectF(8, 2, 8, 8));
        p.setBrush(QColor(0x20, 0x40, 0xA0));
        p.drawRoundedRect(QRectF(4, 11, 16, 11), 4, 4);
        break;
    case Figura::Conta:
        desenhaFolha(p, QRectF(3.5, 2.5, 16, 19));
        p.setPen(QPen(Qt::darkBlue, 1.5));
        for (int y : {8, 12, 16})
            p.drawLine(QPointF(10, y), QPointF(16, y));
        p.setPen(QPen(QColor(0, 128, 0), 1.5));
        for (int y : {8, 12, 16})
            p.drawLine(QPointF(6, y), QPointF(8, y));
        break;
    case Figura::Legis:
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0x80, 0x00, 0x00));
        p.drawRect(QRectF(4.5, 3.5, 15, 18));
        p.setBrush(QColor(0xF5, 0xF0, 0xDC));
        p.drawRect(QRectF(7.5, 3.5, 12, 16));
        p.setPen(QPen(QColor(0xB0, 0x90, 0x20), 2));
        p.drawLine(QPointF(10, 9), QPointF(17, 9));
        p.drawLine(QPointF(13.5, 6), QPointF(13.5, 14));
        break;
    case Figura::Divida:
        p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
        p.setBrush(QColor(0xFF, 0xD7, 0x00));
        // Four ellipses stacked upward from y 16 to y 4, each drawn over the one below it.
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QRectF(4, 16 - i * 4, 16, 6));
        break;
    case Figura::Sair:
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(QColor(0x8B, 0x45, 0x13));
        p.drawRect(QRectF(5.5, 2.5, 11, 19));
        p.setBrush(Qt::yellow);
        p.drawEllipse(QRectF(13, 11, 2, 2));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(13, 18), QPointF(22, 18));
        p.drawLine(QPointF(19, 15), QPointF(22, 18));
        p.drawLine(QPointF(19, 21), QPointF(22, 18));
        break;
    }
    return QIcon(pm);
}

// The maker's logo, 32 by 32.
QPixmap logoFabricante() {
    QPixmap pm = novaFigura(32, 32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0x00, 0x33, 0x66));
    p.drawEllipse(QRectF(1, 1, 30, 30));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    // Drawn with the white pen set for the circle's outline.
    p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("B"));
    return pm;
}

// The court's logo, 168 by 56.
QPixmap logoTribunal() {
    QPixmap pm = novaFigura(168, 56);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 56);
    g.setColorAt(0, QColor(0x00, 0x60, 0x60));
    g.setColorAt(1, QColor(0x00, 0x20, 0x20));
    p.setPen(QPen(QColor(0xC0, 0xA0, 0x40), 2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, 166, 54), 6, 6);
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 2, 168, 34), Qt::AlignCenter, QStringLiteral("VED/IR"));
    f.setBold(false);
    // Tries 10 px down to 6 px and stops at the first size whose width fits in 160 px; if none
    // fits, the loop ends with the font at 6 px.
    for (int px = 10; px > 5; --px) { // the court's name as large as fits the width
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(NomeTribunal) <= 160) break;
    }
    p.setFont(f);
    p.setPen(QColor(0xE0, 0xD0, 0x90));
    p.drawText(QRectF(4, 34, 160, 18), Qt::AlignCenter, NomeTribunal);
    return pm;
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
        // Acts only for the left button released inside the label, so dragging out before release
        // cancels the click.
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
        // Parented to the label, so the timer stops and goes with it.
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this] {
            const int largura = fontMetrics().horizontalAdvance(this->text());
            // The offset drops one pixel per tick; once the whole text has left the left edge it
            // restarts at the right edge. With text 150 px wide in the 178 px pane, the offset
            // runs 0 to -151 and then jumps to 178.
            if (--m_deslocamento < -largura) m_deslocamento = width();
            update();
        });
        t->start(msPorPasso);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        // The rectangle is as wide as the text plus 2 px, so the text is drawn whole at the offset
        // instead of being clipped to the label's width.
        p.drawText(QRect(m_deslocamento, 0, fontMetrics().horizontalAdvance(text()) + 2, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
    }

  private:
    // Starts at 0, so the text first appears at the left edge before it begins to scroll.
    int m_deslocamento = 0;
};

// A status pane that shows the clock through a text function, refreshed periodically.
QLabel* paneRelogio(std::function<QString()> texto, int msPorPasso, QWidget* parent) {
    // Filled from the function at once, so the pane is not blank until the first tick.
    auto* pane = new QLabel(texto(), parent);
    auto* t = new QTimer(pane);
    QObject::connect(t, &QTimer::timeout, pane, [pane, texto] {
        const QString agora = texto();
        // The text is set only when it differs; with 100 ms ticks the clock's text changes about
        // once a second, so most ticks leave the label untouched.
        if (pane->text() != agora) pane->setText(agora);
    });
    t->start(msPorPasso);
    return pane;
}

// Locks the redrawing of a window for as long as it lives.
class BloqueioDesenho {
  public:
    // Held in a QPointer, so the destructor does not touch a window that has already been deleted.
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
    // An AppError supplies its own message; any other exception's what() is decoded as local 8-bit
    // text.
    const auto* app = dynamic_cast<const AppError*>(&e);
    const QString texto = app ? app->message() : QString::fromLocal8Bit(e.what());
    ShowMessage(QStringLiteral("VED - IR"), texto, MsgIcon::Error, QApplication::activeWindow());
}

QFont fonte(const QString& familia, int pontos, bool negrito = false) {
    // The family list falls back to DejaVu Sans when the first family is not installed.
    QFont f(QStringList{familia, QStringLiteral("DejaVu Sans")}, pontos);
    f.setBold(negrito);
    return f;
}

QLabel* rotuloBranco(const QString& text, const QFont& f, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(f);
    // The transparent background lets the parent bar's colour show through.
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return l;
}

} // namespace

// ---- Factories of the child windows ----

FabricaJanela FabricaPadrao(JanelaFilha janela) {
    // Each enumerator maps to a lambda that creates that child window; the MDI area takes
    // ownership of the widget in abreJanela.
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
    // Reached only for a value outside the enumeration; calling the empty function it returns
    // throws std::bad_function_call.
    return {};
}

// ---- TFrmPrincipalJurn ----

TFrmPrincipalJurn::TFrmPrincipalJurn(QWidget* parent) : QMainWindow(parent) {
    // Registered before anything else runs, so the global already points here while the widgets
    // are built.
    FrmPrincipalJurn = this;
    setObjectName(QStringLiteral("FrmPrincipalJurn"));
    setWindowTitle(QStringLiteral("FrmPrincipalJurn"));
    // One factory per child-window kind; setFabrica can later replace any of them.
    for (int i = 0; i < QtdJanelasFilhas; ++i)
        m_fabricas[i] = FabricaPadrao(static_cast<JanelaFilha>(i));
    // Must run before FormCreate, because FormCreate writes into Vrs, which montaBarraStatus
    // creates.
    montaTela();
    setWindowState(Qt::WindowMaximized);
    FormCreate();
}

TFrmPrincipalJurn::~TFrmPrincipalJurn() {
    // The pointer is reset only when it still refers to this window, so another registered main
    // window is not unregistered by this one's destruction.
    if (FrmPrincipalJurn == this) FrmPrincipalJurn = nullptr;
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
    // Added with stretch 1 beside the fixed-width side bar, so it takes all remaining width.
    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("AreaFilhas"));
    m_mdi->setBackground(Fundo);
    linha->addWidget(m_mdi, 1);
    coluna->addLayout(linha, 1);
    setCentralWidget(central);
    // Built last; it creates the Exerc and Vrs labels that FormCreate and FormShow write into.
    montaBarraStatus();
}

QWidget* TFrmPrincipalJurn::montaBarraSuperior() {
    auto* barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("BarraSuperior"));
    // 81 px matches SPFechar's fixed 56 by 81 size, so the exit button fills the bar's height.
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
    logo->setIcon(QIcon(logoFabricante()));
    logo->setIconSize(QSize(32, 32));
    logo->setAutoRaise(true);
    logo->setCursor(Qt::PointingHandCursor);
    logo->setToolTip(SiteFabricante().toString());
    logo->setAccessibleName(QStringLiteral("Brennic S/C Software Ltda."));
    logo->setAccessibleDescription(SiteFabricante().toString());
    // The logo, the name and the host label all lead to Image1Click, which opens the maker's site.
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
    // Pushes the exit button to the right end of the bar.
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
    // A plain QWidget paints a style-sheet background only with this attribute, so without it the
    // gradient below would not appear.
    grupos->setAttribute(Qt::WA_StyledBackground, true);
    // The object-name selector limits the gradient to the bar itself; the QToolButton rules style
    // the buttons inside, and the grey disabled colour shows after HabilitaBotoes(false).
    grupos->setStyleSheet(QStringLiteral("#BarraGrupos { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                         "stop:0 #008080, stop:1 #000000); }"
                                         "QToolButton { color: white; border: none; text-align: left; }"
                                         "QToolButton:hover { color: yellow; }"
                                         "QToolButton:disabled { color: #A0A0A0; }"));
    auto* lista = new QVBoxLayout(grupos);
    lista->setContentsMargins(4, 4, 4, 4);
    lista->setSpacing(2);

    // Adds a non-clickable heading; its object name is "Grupo" followed by the title.
    auto grupo = [&](const QString& titulo) {
        auto* l = rotuloBranco(titulo, fonte(QStringLiteral("MS Sans Serif"), 8, true), grupos);
        l->setObjectName(QStringLiteral("Grupo") + titulo);
        l->setStyleSheet(QStringLiteral("color: white; background: rgba(255,255,255,40); padding: 3px;"));
        lista->addWidget(l);
    };
    // Creates a tool button wired to one member slot and returns it, so the caller keeps the
    // pointer that HabilitaBotoes later enables and disables.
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
    // Keeps the buttons packed at the top while the group bar takes the column's spare height.
    lista->addStretch(1);
    coluna->addWidget(grupos, 1);

    // The court's logo on a black panel.
    auto* painel = new QWidget(lateral);
    painel->setObjectName(QStringLiteral("PainelLogo"));
    // 78 px high around the 56 px court logo, which is centred in it.
    painel->setFixedHeight(78);
    painel->setAutoFillBackground(true);
    QPalette preto = painel->palette();
    preto.setColor(QPalette::Window, Qt::black);
    painel->setPalette(preto);
    auto* centro = new QHBoxLayout(painel);
    centro->setContentsMargins(0, 0, 0, 0);
    auto* logo = new QToolButton(painel);
    logo->setObjectName(QStringLiteral("Image2"));
    logo->setIcon(QIcon(logoTribunal()));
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

    // A width above 0 fixes the pane's width, while 0 leaves it sized by the layout; esticar is
    // the stretch factor handed to the status bar.
    auto pane = [&](QLabel* l, const char* nome, int largura, Qt::Alignment alinhamento, int esticar = 0) {
        l->setObjectName(QString::fromLatin1(nome));
        l->setAlignment(alinhamento | Qt::AlignVCenter);
        if (largura > 0) l->setFixedWidth(largura);
        StsMain->addWidget(l, esticar);
    };
    // At 50 ms per one-pixel step, the marquee moves 20 px a second.
    pane(new Letreiro(NomeTribunal, 50, StsMain), "Letreiro", 178, Qt::AlignLeft);
    Exerc = new QLabel(StsMain);
    pane(Exerc, "Exerc", 66, Qt::AlignHCenter);
    // Fixed to Brazilian Portuguese, so the long date reads the same whatever the system locale.
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    auto* hora =
        paneRelogio([] { return QTime::currentTime().toString(QStringLiteral("H:mm:ss")); }, 100, StsMain);
    pane(hora, "Hora", 0, Qt::AlignHCenter);
    // A minimum rather than a fixed width, so "H:mm:ss" can grow by a digit after 10 o'clock.
    hora->setMinimumWidth(62);
    auto* data = paneRelogio([brasil] { return brasil.toString(QDate::currentDate(), QLocale::LongFormat); },
                             100, StsMain);
    pane(data, "Data", 274, Qt::AlignHCenter);
    Vrs = new QLabel(StsMain);
    pane(Vrs, "Vrs", 117, Qt::AlignHCenter);
    // The only pane with stretch 1, so it takes the rest of the bar's width.
    pane(new QLabel(QStringLiteral("Brennic Software"), StsMain), "Fabricante", 0, Qt::AlignLeft, 1);
}

QUrl TFrmPrincipalJurn::SiteTribunal() {
    return QUrl(QStringLiteral("https://www.vedir.example/"));
}
QUrl TFrmPrincipalJurn::SiteFabricante() {
    return QUrl(QStringLiteral("https://www.brennic.example/"));
}

void TFrmPrincipalJurn::FormCreate() {
    SetShortDateFormat(QStringLiteral("dd/mm/yyyy"));
    // The title is replaced, showing the file's modification time as the update date, only when
    // that executable file exists next to the program; otherwise the title set in the constructor
    // stays.
    const QFileInfo orvantex(ExecutableFolder() + QStringLiteral("orvantex.exe"));
    if (orvantex.isFile()) {
        setWindowTitle(QStringLiteral("VEXA 8.0 - MODULO VED/IR - (Versão: ") + Versao_exe() +
                       QStringLiteral(") ") + QStringLiteral("- Atualizado dia ") +
                       DateTimeToStr(orvantex.lastModified()));
    }
    Vrs->setText(QStringLiteral("Vrs: ") + Versao_exe());
}

void TFrmPrincipalJurn::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example restoring from minimized;
    // only shows that the program requests run FormShow.
    if (!event->spontaneous()) FormShow();
}

void TFrmPrincipalJurn::FormShow() {
    // Without a data module the Exerc pane stays empty.
    if (!DM) return;
    try {
        DM->Connect();
        DM->Consulta(QStringLiteral("SELECT MEXER FROM CADCLI"));
        DM->CdsAux.first();
        // Reads the column from the first row of CdsAux after the query.
        Exerc->setText(QStringLiteral("Ex: ") + DM->CdsAux.asString(QStringLiteral("mexer")));
    } catch (const std::exception& e) {
        // A connection or query failure is reported, and the window stays open without a year in
        // Exerc.
        ReportaErro(e);
    }
}

// ---- The child window ----

QMdiSubWindow* TFrmPrincipalJurn::activeChild() const {
    // currentSubWindow is null while the MDI area is not active; the activation history lists the
    // most recently activated child last, so that child is used instead.
    if (QMdiSubWindow* atual = m_mdi->currentSubWindow()) return atual;
    const QList<QMdiSubWindow*> filhas = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    return filhas.isEmpty() ? nullptr : filhas.last();
}

void TFrmPrincipalJurn::setFabrica(JanelaFilha janela, FabricaJanela fabrica) {
    // Affects only windows opened after the call; an open child is not replaced.
    m_fabricas[static_cast<int>(janela)] = std::move(fabrica);
}

// Takes the child out of the frame at once; the object goes when control returns to the event loop,
// so that a child may ask for its own replacement from one of its handlers.
void TFrmPrincipalJurn::destroiFilho(QMdiSubWindow* filho) {
    // Guards the steps after removal in case the child no longer exists by then.
    QPointer<QMdiSubWindow> vivo(filho);
    m_mdi->removeSubWindow(filho);
    if (!vivo) return;
    // Hidden now because the deletion waits for the event loop, and the removed window must not
    // stay on screen until then.
    vivo->hide();
    vivo->deleteLater();
}

void TFrmPrincipalJurn::abreJanela(JanelaFilha janela) {
    try {
        // A QPointer, so closing the child, which may delete it, leaves a null pointer instead of
        // a dangling one.
        QPointer<QMdiSubWindow> anterior = activeChild();
        if (anterior && anterior->isVisible()) anterior->close();
        // Runs even when the child ignored its close, so the previous child always leaves the
        // frame before a new one opens.
        if (anterior) destroiFilho(anterior);

        // Updates stay off until the end of this block, including on the early return and on an
        // exception, so creating and maximizing the child does not flicker.
        BloqueioDesenho bloqueio(this);
        // The unique_ptr owns the new widget until addSubWindow takes it, so the widget is freed
        // if anything throws in between.
        std::unique_ptr<QWidget> nova(m_fabricas[static_cast<int>(janela)]());
        // A factory that returns null opens nothing; the previous child has already been removed.
        if (!nova) return;
        QMdiSubWindow* filha = m_mdi->addSubWindow(nova.release());
        // Closing the child deletes its sub-window as well, instead of leaving it hidden in the
        // area.
        filha->setAttribute(Qt::WA_DeleteOnClose);
        filha->show();
        filha->showMaximized();
        filha->raise();
        // Made current so that activeChild, and therefore the exit button, finds it.
        m_mdi->setActiveSubWindow(filha);
    } catch (const std::exception& e) {
        ReportaErro(e);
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
    MostraUltimoLog(this);
}

void TFrmPrincipalJurn::HabilitaBotoes(bool habilita) {
    // All eight buttons exist once the constructor has built the bars, so none of them is null
    // here.
    for (QToolButton* b : {SBGerar, sblog, SbUnidade, sbOrdenador, sbconta, sblegis, sbdivida, SPFechar})
        b->setEnabled(habilita);
}

void TFrmPrincipalJurn::SPFecharClick() {
    // The exit button closes the visible child first; only when no child is visible does it offer
    // to quit the program.
    QMdiSubWindow* filha = activeChild();
    if (filha && filha->isVisible()) {
        QPointer<QMdiSubWindow> vivo(filha);
        filha->close();
        // Removes the child even if it ignored the close, unless closing it already destroyed it.
        if (vivo) destroiFilho(vivo);
        return;
    }
    // Only a yes answer closes the main window.
    if (AskYesNo(QStringLiteral("Atenção"), QStringLiteral("Deseja sair do Gerador de Arquivos do VED/IR?"),
                 true, MsgIcon::None, QApplication::activeWindow()))
        close();
}

void TFrmPrincipalJurn::Image1Click() {
    // Opens the maker's site through the desktop's default handler for the URL.
    QDesktopServices::openUrl(SiteFabricante());
}
void TFrmPrincipalJurn::Image2Click() {
    QDesktopServices::openUrl(SiteTribunal());
}
