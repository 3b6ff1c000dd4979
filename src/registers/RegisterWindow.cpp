/*
 * Builds the window shared by the register screens and the helpers that give them a common look.
 * The constructor creates a model over Cdsxml and lays out a header, a top button bar, a grid and
 * a bottom bar. On first show FormShow creates the file if it is missing, then loads it. The
 * buttons then move the window between browse mode (grid read-only, "&Alterar" enabled) and edit
 * mode. "&Confirmar" saves through GravaRegistro, which copies Cdsxml into CdsMemoria under a
 * TravaRegistro built from the signature of the last load. Each handler runs inside executa, and a
 * load error leaves the window able only to close.
 */
#include "RegisterWindow.h"

#include "RegisterFiles.h"
#include "platform/errors.h"
#include "platform/icons.h"
#include "platform/termination.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

// Each figure maps to an icon by name; the empty icon after the switch is reached only for a value
// outside the enum.
QIcon IconeBotao(FiguraBotao f) {
    switch (f) {
    case FiguraBotao::Incluir:
        return Icone(QStringLiteral("incluir"));
    case FiguraBotao::Alterar:
        return Icone(QStringLiteral("alterar"));
    case FiguraBotao::Excluir:
        return Icone(QStringLiteral("excluir"));
    case FiguraBotao::Confirmar:
        return Icone(QStringLiteral("confirmar"));
    case FiguraBotao::Fechar:
        return Icone(QStringLiteral("fechar"));
    }
    return {};
}

// The button text keeps the "&" so that Alt plus the letter presses it, while remove strips every
// "&": "&Confirmar" gives "Confirmar" as accessible name and tooltip.
void DefineLegenda(QToolButton* b, const QString& legenda) {
    b->setText(legenda);
    const QString nome = QString(legenda).remove(u'&');
    b->setAccessibleName(nome);
    b->setToolTip(nome);
}

// The action is moved into the lambda, and InWaitingRound is checked at each click, not at connect
// time. Because dono is the context object, the connection ends when dono is destroyed.
void AoClicar(QToolButton* botao, QObject* dono, std::function<void()> acao) {
    QObject::connect(botao, &QToolButton::clicked, dono, [acao = std::move(acao)] {
        if (!InWaitingRound()) acao();
    });
}

QToolButton* BotaoJanela(QWidget* pai, const QString& nome, const QString& legenda, FiguraBotao figura) {
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    DefineLegenda(b, legenda);
    b->setIcon(IconeBotao(figura));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setFixedSize(123, 40);
    b->setFont(FonteGrade());
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// The minimum is the smaller of the width and 120. For example, 459 gives a range of 120 to 459,
// and 100 gives exactly 100. Only the horizontal policy changes; the vertical one is kept.
void LarguraPesquisa(QLineEdit* caixa, int largura) {
    caixa->setMaximumWidth(largura);
    caixa->setMinimumWidth(std::min(largura, 120));
    caixa->setSizePolicy(QSizePolicy::Expanding, caixa->sizePolicy().verticalPolicy());
}

// The icon comes from pai's style, so it follows the platform theme; the button is fixed at 22 by
// 22.
QToolButton* BotaoPesquisa(QWidget* pai, const QString& nome) {
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setIcon(pai->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b->setFixedSize(22, 22);
    b->setToolTip(QStringLiteral("Pesquisar"));
    b->setAccessibleName(QStringLiteral("Pesquisar"));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* CabecalhoJanela(QWidget* pai, const QString& texto) {
    auto* c = new QLabel(texto, pai);
    c->setObjectName(QStringLiteral("Cabecalho"));
    c->setFixedHeight(25);
    c->setFont(FonteJanela(QStringLiteral("MS Sans Serif"), 8, true));
    c->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    c->setContentsMargins(6, 0, 0, 0);
    return c;
}

// The stretch added before the buttons pushes them to the right. Each button is reparented to the
// bar and added in list order, left to right.
QWidget* BarraInferior(QWidget* pai, std::initializer_list<QWidget*> botoes) {
    auto* rodape = new QWidget(pai);
    rodape->setObjectName(QStringLiteral("BarraInferior"));
    rodape->setFixedHeight(48);
    auto* direita = new QHBoxLayout(rodape);
    direita->setContentsMargins(7, 4, 7, 4);
    direita->setSpacing(5);
    direita->addStretch(1);
    for (QWidget* b : botoes) {
        b->setParent(rodape);
        direita->addWidget(b);
    }
    return rodape;
}

// Cdsxml and CdsMemoria are declared before m_def, so they read definicao.campos before the move
// into m_def empties it. The grid starts read-only because the window opens in browse mode.
TFrmRegistro::TFrmRegistro(DefinicaoRegistro definicao, QWidget* parent)
    : QWidget(parent), Cdsxml(definicao.campos), CdsMemoria(definicao.campos), m_def(std::move(definicao)) {
    DsXml = new RegisterModel(Cdsxml, m_def.colunas, this);
    montaTela();
    DBGrid1->setRegisterModel(DsXml);
    DBGrid1->setEditavel(false);
}

TFrmRegistro::~TFrmRegistro() {
    // The grid goes with the window's children; it must not outlive its model's table.
    DBGrid1->setRegisterModel(nullptr);
}

// Widgets stack top to bottom, and only the grid gets stretch 1, so it takes all the spare height.
// When incluirExcluir is false, BtnIncluir and BtnExcluir stay null, so every later loop over the
// buttons skips nulls.
void TFrmRegistro::montaTela() {
    setWindowTitle(m_def.titulo);
    setFont(FonteJanela(QStringLiteral("MS Sans Serif"), 8));
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    Cabecalho = CabecalhoJanela(this, m_def.cabecalho);
    coluna->addWidget(Cabecalho);

    // Takes a pointer to a member handler, so each button's click runs that handler on this window
    // through AoClicar's waiting check.
    auto botao = [this](const char* nome, const QString& legenda, FiguraBotao figura,
                        void (TFrmRegistro::*acao)()) {
        QToolButton* b = BotaoJanela(this, QString::fromLatin1(nome), legenda, figura);
        AoClicar(b, this, [this, acao] { (this->*acao)(); });
        return b;
    };

    auto* barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("BarraBotoes"));
    barra->setFixedHeight(48);
    auto* linha = new QHBoxLayout(barra);
    linha->setContentsMargins(7, 4, 7, 4);
    linha->setSpacing(5);
    if (m_def.incluirExcluir) {
        BtnIncluir = botao("BtnIncluir", QStringLiteral("&Incluir"), FiguraBotao::Incluir,
                           &TFrmRegistro::BtnIncluirClick);
        linha->addWidget(BtnIncluir);
    }
    btnalterar =
        botao("btnalterar", QStringLiteral("&Alterar"), FiguraBotao::Alterar, &TFrmRegistro::btnalterarClick);
    linha->addWidget(btnalterar);
    if (m_def.incluirExcluir) {
        BtnExcluir = botao("BtnExcluir", QStringLiteral("&Excluir"), FiguraBotao::Excluir,
                           &TFrmRegistro::BtnExcluirClick);
        linha->addWidget(BtnExcluir);
    }
    linha->addStretch(1);
    coluna->addWidget(barra);

    DBGrid1 = new RegisterGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(m_def.cabecalho);
    Cabecalho->setBuddy(DBGrid1);
    coluna->addWidget(DBGrid1, 1);

    btnconfirmar = botao("btnconfirmar", QStringLiteral("&Confirmar"), FiguraBotao::Confirmar,
                         &TFrmRegistro::btnconfirmarClick);
    // Confirm is only for edit mode, and the window opens in browse mode.
    btnconfirmar->setEnabled(false);
    btnfechar = botao("btnfechar", m_def.legendaFechar, FiguraBotao::Fechar, &TFrmRegistro::btnfecharClick);
    coluna->addWidget(BarraInferior(this, {btnconfirmar, btnfechar}));
}

// ---- Events ----

bool TFrmRegistro::event(QEvent* e) {
    // As a child window of the main window: a close box, no minimise or maximise box.
    if (e->type() == QEvent::ParentChange) {
        // ParentChange arrives when the widget is placed inside a QMdiSubWindow; the flags go on
        // that frame, not on this widget.
        if (auto* quadro = qobject_cast<QMdiSubWindow*>(parentWidget()))
            quadro->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }
    return QWidget::event(e);
}

// Spontaneous show events come from the window system, and m_mostrada blocks later ones. Running
// FormShow through executa means a load failure is reported and marks the window unavailable.
void TFrmRegistro::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Once, when the window first appears (maximising the frame shows it again).
    if (e->spontaneous() || m_mostrada) return;
    m_mostrada = true;
    executa([this] { FormShow(); });
}

// FormClose sets the delete-on-close attribute before the base handler processes the close.
void TFrmRegistro::closeEvent(QCloseEvent* e) {
    FormClose();
    QWidget::closeEvent(e);
}

// An embedded widget that is neither an MDI child nor a top-level window gets neither attribute
// and survives the close.
void TFrmRegistro::FormClose() {
    // The window is destroyed when it closes (with its frame when it is a child of the main window).
    if (auto* quadro = qobject_cast<QMdiSubWindow*>(parentWidget()))
        quadro->setAttribute(Qt::WA_DeleteOnClose);
    else if (isWindow())
        setAttribute(Qt::WA_DeleteOnClose);
}

void FechaJanelaFilha(QWidget* janela) {
    if (auto* quadro = qobject_cast<QMdiSubWindow*>(janela->parentWidget()))
        quadro->close();
    else
        janela->close();
}

void TFrmRegistro::fechaJanela() {
    FechaJanelaFilha(this);
}

// Returns true only when acao finishes. RegistroAlterado is caught first and only warns, so it
// never reaches the unavailable check. An exception outside AppError and std::exception propagates
// to the caller.
bool TFrmRegistro::executa(const std::function<void()>& acao) {
    QString erro;
    try {
        acao();
        return true;
    } catch (const RegistroAlterado& e) {
        // Another user saved the register: the window keeps its rows and its mode.
        ShowMessage(QStringLiteral("Atenção"), e.message(), MsgIcon::Warning, window());
        return false;
    } catch (const AppError& e) {
        erro = e.message();
    } catch (const std::exception& e) {
        erro = QString::fromLocal8Bit(e.what());
    }
    // A register that could not be loaded must not be saved over.
    if (!Cdsxml.active()) marcaIndisponivel();
    MostraErro(erro, window());
    return false;
}

// Leaves only the close button working; btnfecharClick closes whenever m_indisponivel is set. A
// "Cancela&r" caption goes back to "Fecha&r" so that the button reads as close.
void TFrmRegistro::marcaIndisponivel() {
    m_indisponivel = true;
    DBGrid1->setEditavel(false);
    for (QToolButton* b : {BtnIncluir, btnalterar, BtnExcluir, btnconfirmar})
        if (b) b->setEnabled(false);
    if (btnfechar->text() == QStringLiteral("Cancela&r")) DefineLegenda(btnfechar, QStringLiteral("Fecha&r"));
}

// ---- The pattern ----

void TFrmRegistro::FormShow() {
    // The file must exist before carrega reads it, hence this order.
    criaVazioSeFaltar();
    carrega();
}

// Cdsxml is closed before the empty file is written, so the table does not stay open on the old
// state.
void TFrmRegistro::criaVazioSeFaltar() {
    if (ExisteRegistro(m_def.arquivo)) return;
    Cdsxml.close();
    CriaRegistroVazio(m_def.arquivo, m_def.campos);
}

// Runs inside the model's recarrega. It keeps the file's signature in m_assinatura, which later
// saves compare against, and leaves the cursor on the first record.
void TFrmRegistro::carrega() {
    DsXml->recarrega([this] {
        Cdsxml.close();
        m_assinatura = CarregaRegistro(Cdsxml, m_def.arquivo, true);
        Cdsxml.first();
    });
}

// Disabling "&Alterar" is what makes modoConsulta false, and the close button becomes a cancel.
void TFrmRegistro::entraEdicao() {
    DBGrid1->setEditavel(true);
    for (QToolButton* b : {BtnIncluir, btnalterar, BtnExcluir})
        if (b) b->setEnabled(false);
    btnconfirmar->setEnabled(true);
    DefineLegenda(btnfechar, QStringLiteral("Cancela&r"));
    DBGrid1->setFocus();
}

// Re-enabling "&Alterar" makes modoConsulta true again. With cancelaRecarrega set, the reload
// discards unsaved rows; otherwise they stay on screen.
void TFrmRegistro::voltaConsulta() {
    DBGrid1->setEditavel(false);
    for (QToolButton* b : {BtnIncluir, btnalterar, BtnExcluir})
        if (b) b->setEnabled(true);
    btnconfirmar->setEnabled(false);
    DefineLegenda(btnfechar, QStringLiteral("Fecha&r"));
    if (m_def.cancelaRecarrega) carrega();
}

// When trava is null, emplace builds a local lock from the file name and the last-load signature
// and returns a reference to it. A lock passed by the caller is used as it is.
void TFrmRegistro::GravaRegistro(bool recarrega, TravaRegistro* trava) {
    // Nothing is written over what another window or workstation saved since this one loaded the file.
    std::optional<TravaRegistro> propria;
    if (!trava) trava = &propria.emplace(m_def.arquivo, m_assinatura);
    CdsMemoria.close();
    CdsMemoria.open();
    CdsMemoria.emptyTable();
    // The grid shows nothing while the table is copied, and comes back even when the save fails, so
    // that the records the user has not saved yet stay on screen.
    DBGrid1->setRegisterModel(nullptr);
    // repaint draws the empty grid at once, before the copy begins.
    DBGrid1->repaint();
    // Religa's destructor runs on every exit from this scope, including an exception from
    // SalvaRegistro, so the grid always gets its model back.
    struct Religa {
        RegisterGrid* grade;
        RegisterModel* modelo;
        ~Religa() { grade->setRegisterModel(modelo); }
    } religa{DBGrid1, DsXml};
    DsXml->first();
    SalvaRegistro(Cdsxml, CdsMemoria, m_def.arquivo, m_def.copiaTipada, trava);
    // The local lock is released before carrega, so the reload runs without it; a caller's lock is
    // untouched.
    propria.reset();
    if (recarrega) carrega();
}

// ---- Buttons ----

void TFrmRegistro::BtnIncluirClick() {
    // Ignored when the register is unavailable or the window is already editing.
    if (m_indisponivel || !modoConsulta()) return;
    executa([this] {
        DsXml->append();
        entraEdicao();
    });
}

void TFrmRegistro::btnalterarClick() {
    if (m_indisponivel || !modoConsulta()) return;
    executa([this] {
        // Only with alterarExigeRegistro set does an empty table warn; otherwise edit is called on
        // it.
        if (m_def.alterarExigeRegistro && Cdsxml.isEmpty()) {
            ShowMessage(QStringLiteral("Atenção"), QStringLiteral("Não existem registros para alterar!"),
                        MsgIcon::Warning, window());
            return;
        }
        DsXml->edit();
        entraEdicao();
    });
}

void TFrmRegistro::BtnExcluirClick() {
    if (m_indisponivel || !modoConsulta()) return;
    executa([this] {
        if (Cdsxml.isEmpty()) {
            ShowMessage(QStringLiteral("Atenção"), QStringLiteral("Não existem registros para excluir!"),
                        MsgIcon::Warning, window());
            return;
        }
        {
            // Checked before the record goes: a register that another user changed keeps it.
            TravaRegistro trava(m_def.arquivo, m_assinatura);
            // The lock is taken before the record is deleted and is passed on, so GravaRegistro
            // uses it instead of its own. It ends at the closing brace, before the message.
            DsXml->deleteRecord();
            GravaRegistro(true, &trava);
        }
        ShowMessage(m_def.legendaExcluido, m_def.msgExcluido, m_def.iconeExcluido, window());
    });
}

void TFrmRegistro::btnconfirmarClick() {
    // Confirming only makes sense in edit mode and on a register that loaded.
    if (m_indisponivel || modoConsulta()) return;
    executa([this] {
        // What the cell editor holds goes into its field first; a value the field refuses stops here.
        if (!DBGrid1->confirmaEdicao()) return;
        // A record in Edit state is posted here, before GravaRegistro copies the table.
        if (Cdsxml.state() == DataTable::State::Edit) DsXml->post();
        GravaRegistro();
        ShowMessage(QStringLiteral("Atenção"), QStringLiteral("Arquivo Salvo com Sucesso!"), MsgIcon::Warning,
                    window());
        // GravaRegistro has already reloaded the file; with cancelaRecarrega set, voltaConsulta
        // loads it once more.
        voltaConsulta();
    });
}

// In browse mode, or when the register is unavailable, the button closes. In edit mode it cancels
// through executa, because the reload in voltaConsulta can throw.
void TFrmRegistro::btnfecharClick() {
    if (m_indisponivel || modoConsulta()) {
        fechaJanela();
        return;
    }
    executa([this] { voltaConsulta(); });
}
