/*
 * A window for assigning court account numbers to the chart's accounts, built on a
 * ClassificacaoContas object whose list a RegisterModel shows in the grid. The window has two
 * modes, and the only record of which one it is in is whether Alterar is enabled. On first show it
 * loads the accounts of type "A". Alterar opens the number column for typing; F1 fills a number
 * from the court's chart; the search moves the list to an account. Confirmar writes every number
 * in one transaction and reloads every account, while Fechar either closes the window or cancels
 * the edit and rolls back.
 */
#include "Conta.h"

#include "RegisterWindow.h"
#include "pesConta.h"

#include "platform/errors.h"
#include "platform/messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

// The constructor sets this global, and the destructor clears it only when it still points at this
// window, so a later window's pointer is kept.
TFrmConta* FrmConta = nullptr;

namespace {
const QString kTitulo = QStringLiteral("Classificação do Elenco do Plano de Contas");
// The grid's column of the court number.
constexpr int kColunaNumero = 2;
} // namespace

// The runner is static and assignable, so what shows the court's chart can be replaced;
// PesquisaElenco only compares its result with QDialog::Accepted.
std::function<int(TFrmPesConta&)> TFrmConta::ExecutaPesquisa = [](TFrmPesConta& pesquisa) {
    return pesquisa.exec();
};

// CdsConta names the classification's own list, so the model, the grid and gravaNumeros all work
// on the same rows.
TFrmConta::TFrmConta(QWidget* parent) : QWidget(parent), CdsConta(Classificacao.Lista) {
    FrmConta = this;
    setObjectName(QStringLiteral("FrmConta"));
    setWindowTitle(kTitulo);
    setAccessibleName(kTitulo);
    montaTela();
    // The window sees every key before its controls do (F1 in the grid's cell editor too).
    qApp->installEventFilter(this);
}

TFrmConta::~TFrmConta() {
    qApp->removeEventFilter(this);
    // The grid goes with the window's children; it must not outlive the list it shows.
    DBGrid1->setRegisterModel(nullptr);
    if (FrmConta == this) FrmConta = nullptr;
}

// btnalterarClick disables Alterar and voltaNavegacao enables it again, so that button's state is
// the edit flag.
bool TFrmConta::emEdicao() const {
    return !btnalterar->isEnabled();
}

void TFrmConta::montaTela() {
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    Cabecalho = CabecalhoJanela(this, kTitulo);
    raiz->addWidget(Cabecalho);

    auto* barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("BarraBotoes"));
    barra->setFixedHeight(48);
    auto* lb = new QHBoxLayout(barra);
    lb->setContentsMargins(7, 4, 7, 4);
    btnalterar =
        BotaoJanela(barra, QStringLiteral("btnalterar"), QStringLiteral("&Alterar"), FiguraBotao::Alterar);
    lb->addWidget(btnalterar);
    lb->addSpacing(12);
    auto* pesquisa = new QVBoxLayout;
    pesquisa->setSpacing(2);
    auto* radios = new QHBoxLayout;
    conta = new QRadioButton(QStringLiteral("Conta"), barra);
    conta->setObjectName(QStringLiteral("conta"));
    conta->setChecked(true);
    desc = new QRadioButton(QStringLiteral("Descrição da Conta"), barra);
    desc->setObjectName(QStringLiteral("desc"));
    radios->addWidget(conta);
    radios->addWidget(desc);
    radios->addStretch();
    pesquisa->addLayout(radios);
    auto* linha = new QHBoxLayout;
    linha->setSpacing(0);
    PES = new QLineEdit(barra);
    PES->setObjectName(QStringLiteral("PES"));
    LarguraPesquisa(PES, 479 - 22);
    PES->setAccessibleName(QStringLiteral("Pesquisa"));
    // The field takes at most LarguraPesquisa characters, so the title pattern in pesquisa, two
    // "%" wider, always fits its VARCHAR cast.
    PES->setMaxLength(ClassificacaoContas::LarguraPesquisa);
    btn = BotaoPesquisa(barra, QStringLiteral("btn"));
    linha->addWidget(PES, 1);
    linha->addWidget(btn);
    linha->addStretch();
    pesquisa->addLayout(linha);
    lb->addLayout(pesquisa, 1);
    raiz->addWidget(barra);

    DBGrid1 = new RegisterGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Contas"));
    // Only court numbers are typed here: the list gains or loses no account from the grid's keys.
    DBGrid1->setTeclasDeEdicao(false);
    dsConta = new RegisterModel(
        CdsConta,
        {{QStringLiteral("BALCO"), QStringLiteral("Conta VEXA"), 73, true, {}, {}},
         {QStringLiteral("TITCO"), QStringLiteral("Título da Conta"), 447, true, {}, {}},
         {QStringLiteral("SEQ_TCE"), QStringLiteral("Conta Tribunal (F1)"), 0, false, {}, {}}},
        this);
    // Text typed in the number cell goes through NumeroTribunal: blank becomes null and a text too
    // long raises AppError, which the cell refuses with its message.
    dsConta->LeValor = [](int, const QString& texto) { return ClassificacaoContas::NumeroTribunal(texto); };
    DBGrid1->setRegisterModel(dsConta);
    Cabecalho->setBuddy(DBGrid1);
    raiz->addWidget(DBGrid1, 1);

    btnconfirmar = BotaoJanela(this, QStringLiteral("btnconfirmar"), QStringLiteral("&Confirmar"),
                               FiguraBotao::Confirmar);
    btnconfirmar->setEnabled(false);
    btnfechar =
        BotaoJanela(this, QStringLiteral("btnfechar"), QStringLiteral("&Fechar"), FiguraBotao::Fechar);
    raiz->addWidget(BarraInferior(this, {btnconfirmar, btnfechar}));

    AoClicar(btnalterar, this, [this] { btnalterarClick(); });
    AoClicar(btnconfirmar, this, [this] { btnconfirmarClick(); });
    AoClicar(btnfechar, this, [this] { btnfecharClick(); });
    AoClicar(btn, this, [this] { btnClick(); });
    // Enter in the search field takes the same path as the button, btnClick.
    connect(PES, &QLineEdit::returnPressed, btn, &QToolButton::click);
}

void TFrmConta::reportaErro(const QString& texto) {
    ShowMessage(QStringLiteral("VED - IR"), texto, MsgIcon::Error, QApplication::activeWindow());
}

void TFrmConta::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show loads the list; showing the window again keeps what it holds.
    if (m_mostrada) return;
    m_mostrada = true;
    try {
        FormShow();
    } catch (const AppError& e) {
        reportaErro(e.message());
    }
}

bool TFrmConta::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The filter sees keys for the whole application, so only a visible target inside this
        // window counts; returning true keeps F1 from every control, the cell editor included.
        if (w && (w == this || isAncestorOf(w)) && isVisible()) {
            // Modifier keys are not examined; in browse mode F1 does nothing.
            if (emEdicao()) PesquisaElenco();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Loading ----

void TFrmConta::FormShow() {
    carregaLista(SqlContasTipoA);
    dsConta->first();
}

void TFrmConta::carregaLista(const QString& sql) {
    // The query first: while it runs the grid still shows the list it had.
    const std::shared_ptr<DataTable> linhas = ClassificacaoContas::consultaLista(sql);
    // The query runs before recarrega, so an AppError from it leaves the model and the grid
    // untouched.
    dsConta->recarrega([this, &linhas] { Classificacao.preencheLista(*linhas); });
}

void TFrmConta::focaNumero() {
    DBGrid1->setFocus();
    const int linha = dsConta->linhaAtual();
    // linhaAtual may fall outside the rows, as on an empty list, and then only the focus moves.
    if (linha >= 0 && linha < dsConta->rowCount())
        DBGrid1->setCurrentIndex(dsConta->index(linha, kColunaNumero));
}

// ---- Alterar ----

void TFrmConta::btnalterarClick() {
    if (!ClassificacaoContas::temContasSinteticas()) {
        ShowMessage(QStringLiteral("Atenção"), QStringLiteral("Não existem registros para alterar!"),
                    MsgIcon::Warning, QApplication::activeWindow());
        return;
    }
    focaNumero();
    DBGrid1->setEditavel(true);
    btnalterar->setEnabled(false);
    btnconfirmar->setEnabled(true);
    DefineLegenda(btnfechar, QStringLiteral("Cancela&r"));
    dsConta->edit(); // on an empty list: a new, empty row
    // edit() may add an empty row on an empty list, so the number cell is focused again, now on
    // that row.
    focaNumero();
}

// ---- F1: the court's chart ----

void TFrmConta::PesquisaElenco() {
    if (!emEdicao()) return;
    // The cell's typed text is committed before the dialog opens, so a number chosen there
    // replaces it rather than being overwritten by it.
    DBGrid1->confirmaEdicao();
    try {
        TFrmPesConta pesquisa(this);
        if (ExecutaPesquisa(pesquisa) == QDialog::Accepted) {
            const QString seq = pesquisa.SeqAtual();
            dsConta->defineValor(kColunaNumero, seq.isEmpty() ? Value() : Value::integer(seq.toLongLong()));
            pesquisa.cdsxml.close();
        }
    } catch (const AppError& e) {
        reportaErro(e.message());
    }
    DBGrid1->setFocus();
}

// ---- Searching the list ----

void TFrmConta::btnClick() {
    const QString texto = PES->text();
    // Blank text runs no query and leaves the focus where it was.
    if (texto.trimmed().isEmpty()) return;
    try {
        DBGrid1->confirmaEdicao();
        const QString balco = ClassificacaoContas::pesquisa(texto, conta->isChecked());
        // The row being edited is posted (an untouched new one dropped) before the list moves.
        dsConta->checkBrowseMode();
        const int linha = Classificacao.linhaDoCodigo(balco);
        if (linha >= 0) dsConta->localiza(linha);
    } catch (const AppError& e) {
        reportaErro(e.message());
    }
    focaNumero();
}

// ---- Confirmar ----

void TFrmConta::btnconfirmarClick() {
    if (!emEdicao()) return;
    // A number that the cell refuses stops here: its message is shown, the cell stays open with it.
    if (!DBGrid1->confirmaEdicao()) return;
    // Repainting stays off while numbers are written and the list is rebuilt; both exit paths turn
    // it back on.
    DBGrid1->setUpdatesEnabled(false);
    try {
        // The pending change of the current row is posted; then every row's number is written.
        dsConta->first();
        // A positive count means some update failed and the transaction was rolled back; edit mode
        // stays on, and the list is still reloaded below.
        if (Classificacao.gravaNumeros() > 0) {
            ShowMessage(QStringLiteral("ERRO"), QStringLiteral("Erro ao Alterar os Registros!"),
                        MsgIcon::Error, QApplication::activeWindow());
        } else {
            ShowMessage(QStringLiteral("OK"), QStringLiteral("Registros alterados com Sucesso!"),
                        MsgIcon::Information, QApplication::activeWindow());
            // The module tables are not reopened here, because the reload below reopens both of
            // them through preencheLista.
            voltaNavegacao(false);
        }
    } catch (const AppError& e) {
        DBGrid1->setUpdatesEnabled(true);
        reportaErro(e.message());
        return;
    }
    // The list again, now with every account that has movements, from what the database holds.
    try {
        carregaLista(SqlContasTodas);
    } catch (const AppError& e) {
        reportaErro(e.message());
    }
    DBGrid1->setUpdatesEnabled(true);
    dsConta->first();
}

// ---- Close button ----

void TFrmConta::voltaNavegacao(bool reabreModulo) {
    // The cell editor is dropped first, then the model's pending change, then any open
    // transaction, so nothing typed reaches the database.
    DBGrid1->descartaEdicao();
    dsConta->cancel();
    ClassificacaoContas::desfaz();
    DBGrid1->setEditavel(false);
    btnalterar->setEnabled(true);
    btnconfirmar->setEnabled(false);
    DefineLegenda(btnfechar, QStringLiteral("Fecha&r"));
    // Only the synthetic-account table is reloaded, ordered by code, dropping values that were
    // posted into it but never committed.
    if (reabreModulo) ClassificacaoContas::reabreTabelasModulo(false);
}

void TFrmConta::btnfecharClick() {
    // In browse mode the button closes the window; in edit mode it carries the Cancelar caption
    // and leaves edit mode.
    if (!emEdicao()) {
        FechaJanelaFilha(this);
        return;
    }
    try {
        voltaNavegacao(true);
    } catch (const AppError& e) {
        reportaErro(e.message());
    }
}
