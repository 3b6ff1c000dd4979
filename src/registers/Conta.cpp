#include "Conta.h"

#include "pesConta.h"

#include "data/DataModule.h"
#include "platform/errors.h"
#include "platform/messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

TFrmConta* FrmConta = nullptr;

const QString SqlContasTipoA = QStringLiteral(
    "SELECT DISTINCT A.BALCO, A.d_c, A.TITCO, A.seq_tce FROM CONPLA_TCE A INNER JOIN CONDIA_TCE B "
    "ON B.BALCO = A.BALCO WHERE A.TIPO = 'A' ORDER BY 1 ");
const QString SqlContasTodas = QStringLiteral(
    "SELECT DISTINCT A.BALCO, A.d_c, A.TITCO, A.seq_tce FROM CONPLA_TCE A INNER JOIN CONDIA_TCE B "
    "ON B.BALCO = A.BALCO ORDER BY 1 ");

namespace {
const QString kTitulo = QStringLiteral("Classificação do Elenco do Plano de Contas");
// The court number as the database stores it.
const QString kAtualiza = QStringLiteral("UPDATE CONPLA_TCE SET SEQ_TCE = ? WHERE BALCO = ?");
// The widest key that BALCO holds; a longer code can be no account's.
constexpr int kLarguraBalco = 21;
// The longest text the search takes (the list's widest column).
constexpr int kLarguraPesquisa = 255;
// The width of SEQ_TCE in CONPLA_TCE.
constexpr int kLarguraNumero = 10;

QString semBrancosFinais(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n);
}

// A court number typed or read as text: empty stays empty; otherwise a 32-bit whole number.
Value numeroTribunal(const QString& texto) {
    if (texto.trimmed().isEmpty()) return Value();
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok) throw AppError(QStringLiteral("'%1' não é um número inteiro válido.").arg(texto));
    // The database keeps the number as a text of 10 characters: a longer one could never be written.
    if (QString::number(n).size() > kLarguraNumero)
        throw AppError(QStringLiteral("'%1' é longo demais para o número da conta do tribunal (até %2 "
                                      "caracteres).")
                           .arg(texto)
                           .arg(kLarguraNumero));
    return Value::integer(n);
}

QFont fonteVerdana(int pontos, bool negrito = false) {
    QFont f(QStringList{QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")}, pontos);
    f.setBold(negrito);
    return f;
}

QPushButton* botao(const QString& nome, const QString& texto, QStyle::StandardPixmap figura, QWidget* pai) {
    auto* b = new QPushButton(pai->style()->standardIcon(figura), texto, pai);
    b->setObjectName(nome);
    b->setFixedSize(123, 40);
    b->setFont(fonteVerdana(8));
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    return b;
}
} // namespace

// ---- ModeloTabela ----

ModeloTabela::ModeloTabela(DataTable* tabela, QVector<ColunaGrade> colunas, QObject* parent)
    : QAbstractTableModel(parent), m_tabela(tabela), m_colunas(std::move(colunas)) {
    for (const ColunaGrade& c : m_colunas)
        m_campos.append(m_tabela->fieldIndex(c.campo));
}

int ModeloTabela::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_tabela->active()) return 0;
    return m_tabela->recordCount();
}

int ModeloTabela::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_colunas.size();
}

int ModeloTabela::coluna(const QString& campo) const {
    for (int i = 0; i < m_colunas.size(); ++i)
        if (m_colunas[i].campo.compare(campo, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant ModeloTabela::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_colunas.size()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole) return {};
    const int campo = m_campos[index.column()];
    if (campo < 0) return QString();
    return m_tabela->visibleRow(index.row())[campo].asString();
}

QVariant ModeloTabela::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) {
        // The row indicator marks the current row: browsing, being edited, or new.
        if (!m_tabela->active() || section != m_tabela->recNo() - 1) return QString();
        switch (m_tabela->state()) {
        case DataTable::State::Insert:
            return QStringLiteral("*");
        case DataTable::State::Edit:
            return QStringLiteral("I");
        default:
            return QStringLiteral("\u25B6");
        }
    }
    if (section < 0 || section >= m_colunas.size()) return {};
    return m_colunas[section].titulo;
}

Qt::ItemFlags ModeloTabela::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editavel && index.column() == m_colunaEditavel) f |= Qt::ItemIsEditable;
    return f;
}

bool ModeloTabela::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != m_colunaEditavel || !m_grava)
        return false;
    return m_grava(index.row(), value.toString());
}

void ModeloTabela::setColunaEditavel(int coluna, std::function<bool(int, const QString&)> grava) {
    m_colunaEditavel = coluna;
    m_grava = std::move(grava);
}

void ModeloTabela::recarrega() {
    beginResetModel();
    endResetModel();
}

void ModeloTabela::linhaAlterada(int linha) {
    if (linha < 0 || linha >= rowCount()) return;
    emit dataChanged(index(linha, 0), index(linha, columnCount() - 1));
}

void ModeloTabela::avisaIndicador() {
    if (rowCount() > 0) emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

// ---- Painting ----

QColor CorCelula(int recNo, bool celulaAtual) {
    if (celulaAtual) return QColor(247, 222, 156);
    return recNo % 2 == 1 ? QColor(239, 239, 230) : QColor(247, 247, 239);
}

void PinturaGrade::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    // The current cell is selected, so it keeps its colour when the focus is elsewhere.
    const bool atual = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    const QColor fundo = CorCelula(index.row() + 1, atual);
    painter->fillRect(o.rect, fundo);
    o.backgroundBrush = fundo;
    o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    o.palette.setColor(QPalette::Text, Qt::black);
    o.palette.setColor(QPalette::HighlightedText, Qt::black);
    QStyle* estilo = o.widget ? o.widget->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
}

// ---- GradeConta ----

GradeConta::GradeConta(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new PinturaGrade(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setFont(fonteVerdana(8));
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setFixedWidth(12);
}

QWidget* GradeConta::editorAberto() const {
    if (!editando()) return nullptr;
    // The cell editor is a child of the viewport.
    for (QWidget* w : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible()) return w;
    return nullptr;
}

void GradeConta::encerraEdicao() {
    if (QWidget* editor = editorAberto()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void GradeConta::descartaEdicao() {
    if (QWidget* editor = editorAberto()) closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// ---- TFrmConta ----

std::function<int(TFrmPesConta&)> TFrmConta::ExecutaPesquisa = [](TFrmPesConta& pesquisa) {
    return pesquisa.exec();
};

QVector<FieldDef> TFrmConta::CamposLista() {
    return {{QStringLiteral("BALCO"), FieldType::String, 21},
            {QStringLiteral("D_C"), FieldType::String, 1},
            {QStringLiteral("TITCO"), FieldType::String, 255},
            {QStringLiteral("SEQ_TCE"), FieldType::Integer, 0}};
}

TFrmConta::TFrmConta(QWidget* parent) : QWidget(parent), CdsConta(CamposLista()) {
    FrmConta = this;
    setObjectName(QStringLiteral("FrmConta"));
    setWindowTitle(kTitulo);
    setAccessibleName(kTitulo);
    CdsConta.setIndexFieldName(QStringLiteral("BALCO"));
    montaTela();
    // The window sees every key before its controls do (F1 in the grid's cell editor too).
    qApp->installEventFilter(this);
}

TFrmConta::~TFrmConta() {
    qApp->removeEventFilter(this);
    if (FrmConta == this) FrmConta = nullptr;
}

bool TFrmConta::emEdicao() const {
    return !btnalterar->isEnabled();
}

void TFrmConta::montaTela() {
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    Cabecalho = new QLabel(kTitulo, this);
    Cabecalho->setObjectName(QStringLiteral("Cabecalho"));
    Cabecalho->setFixedHeight(25);
    QFont fc(QStringList{QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")}, 8);
    fc.setBold(true);
    Cabecalho->setFont(fc);
    Cabecalho->setContentsMargins(6, 0, 0, 0);
    raiz->addWidget(Cabecalho);

    auto* barra = new QWidget(this);
    barra->setFixedHeight(48);
    auto* lb = new QHBoxLayout(barra);
    lb->setContentsMargins(7, 4, 7, 4);
    btnalterar = botao(QStringLiteral("btnalterar"), QStringLiteral("&Alterar"),
                       QStyle::SP_FileDialogDetailedView, barra);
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
    PES->setFixedWidth(479 - 22);
    PES->setAccessibleName(QStringLiteral("Pesquisa"));
    PES->setMaxLength(kLarguraPesquisa);
    btn = new QToolButton(barra);
    btn->setObjectName(QStringLiteral("btn"));
    btn->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btn->setFixedSize(22, 22);
    btn->setToolTip(QStringLiteral("Pesquisar"));
    btn->setAccessibleName(QStringLiteral("Pesquisar"));
    btn->setCursor(Qt::PointingHandCursor);
    linha->addWidget(PES);
    linha->addWidget(btn);
    linha->addStretch();
    pesquisa->addLayout(linha);
    lb->addLayout(pesquisa);
    lb->addStretch();
    raiz->addWidget(barra);

    DBGrid1 = new GradeConta(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    dsConta = new ModeloTabela(&CdsConta,
                               {{QStringLiteral("BALCO"), QStringLiteral("Conta VEXA"), 73},
                                {QStringLiteral("TITCO"), QStringLiteral("Título da Conta"), 447},
                                {QStringLiteral("SEQ_TCE"), QStringLiteral("Conta Tribunal (F1)"), 0}},
                               this);
    dsConta->setColunaEditavel(2,
                               [this](int linha, const QString& texto) { return gravaNumero(linha, texto); });
    DBGrid1->setModel(dsConta);
    DBGrid1->setColumnWidth(0, 73);
    DBGrid1->setColumnWidth(1, 447);
    DBGrid1->setColumnWidth(2, 130);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->setAccessibleName(QStringLiteral("Contas"));
    raiz->addWidget(DBGrid1, 1);

    auto* rodape = new QWidget(this);
    rodape->setFixedHeight(48);
    auto* lr = new QHBoxLayout(rodape);
    lr->setContentsMargins(4, 4, 4, 4);
    lr->addStretch();
    btnconfirmar = botao(QStringLiteral("btnconfirmar"), QStringLiteral("&Confirmar"),
                         QStyle::SP_DialogApplyButton, rodape);
    btnconfirmar->setEnabled(false);
    btnfechar =
        botao(QStringLiteral("btnfechar"), QStringLiteral("&Fechar"), QStyle::SP_DialogCloseButton, rodape);
    lr->addWidget(btnconfirmar);
    lr->addWidget(btnfechar);
    raiz->addWidget(rodape);

    connect(btnalterar, &QPushButton::clicked, this, &TFrmConta::btnalterarClick);
    connect(btnconfirmar, &QPushButton::clicked, this, &TFrmConta::btnconfirmarClick);
    connect(btnfechar, &QPushButton::clicked, this, &TFrmConta::btnfecharClick);
    connect(btn, &QToolButton::clicked, this, &TFrmConta::btnClick);
    connect(PES, &QLineEdit::returnPressed, btn, &QToolButton::click);
    // Moving to another row of the grid posts the row being edited, as a data-bound grid does.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) {
                if (m_sincronizando || !atual.isValid()) return;
                try {
                    vaiPara(atual.row() + 1);
                } catch (const AppError& e) {
                    reportaErro(e.message());
                }
                dsConta->avisaIndicador();
            });
}

void TFrmConta::reportaErro(const QString& texto) {
    ShowMessage(QStringLiteral("VED - IR"), texto, MsgIcon::Error, QApplication::activeWindow());
}

void TFrmConta::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_mostrada) return;
    m_mostrada = true;
    try {
        FormShow();
    } catch (const AppError& e) {
        dsConta->recarrega();
        reportaErro(e.message());
    }
}

bool TFrmConta::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        auto* w = qobject_cast<QWidget*>(watched);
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
    CdsConta.first();
    sincronizaGrade();
}

void TFrmConta::carregaLista(const QString& sql) {
    DM->CdsAux.close();
    DM->QrAux.CommandText = sql;
    DM->QrAux.Params.clear();
    DM->CdsAux.open();

    struct Restaura {
        ModeloTabela* m;
        ~Restaura() { m->recarrega(); }
    } restaura{dsConta};
    // Rows go in without the index, which orders the whole list once at the end.
    CdsConta.setIndexFieldName(QString());
    CdsConta.close();
    CdsConta.setFields(CamposLista());
    CdsConta.open();
    CdsConta.emptyTable();
    ClientDataSet& aux = DM->CdsAux;
    const int balco = aux.requireField(QStringLiteral("balco"));
    const int dc = aux.requireField(QStringLiteral("d_c"));
    const int titco = aux.requireField(QStringLiteral("titco"));
    const int seq = aux.requireField(QStringLiteral("seq_tce"));
    CdsConta.reserve(aux.recordCount());
    for (int i = 0; i < aux.recordCount(); ++i) {
        const Row& r = aux.visibleRow(i);
        // The rows come in code order already; the index keeps the list in that order.
        Row linha(4);
        const QString b = r[balco].asString();
        if (!b.isEmpty()) linha[0] = Value::text(b);
        const QString d = r[dc].asString();
        if (!d.isEmpty()) linha[1] = Value::text(d);
        const QString t = r[titco].asString();
        if (!t.isEmpty()) linha[2] = Value::text(t);
        linha[3] = numeroTribunal(r[seq].asString());
        CdsConta.appendLoaded(std::move(linha));
    }
    CdsConta.setIndexFieldName(QStringLiteral("BALCO"));
    CdsConta.first();
    reabreTabelasModulo(true);
}

namespace {
// Reloads a table of the data module and orders it by code, so that a code is found by key.
void reabrePorCodigo(ClientDataSet& tabela) {
    tabela.setIndexFieldName(QString()); // rows are loaded in query order, then sorted once
    tabela.close();
    tabela.open();
    tabela.setIndexFieldName(QStringLiteral("BALCO"));
}
} // namespace

void TFrmConta::reabreTabelasModulo(bool vexaTambem) {
    reabrePorCodigo(DM->CdsConta);
    if (vexaTambem) reabrePorCodigo(DM->CdsContaVEXA);
}

// ---- The grid and the current row ----

void TFrmConta::sincronizaGrade() {
    m_sincronizando = true;
    const int linha = CdsConta.recNo() - 1;
    const int col = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().column() : 0;
    if (linha >= 0 && linha < dsConta->rowCount())
        DBGrid1->setCurrentIndex(dsConta->index(linha, col));
    else
        DBGrid1->setCurrentIndex({});
    m_sincronizando = false;
    dsConta->avisaIndicador();
}

void TFrmConta::postaLinha() {
    const int antes = CdsConta.recordCount();
    const DataTable::State estado = CdsConta.state();
    if (estado != DataTable::State::Edit && estado != DataTable::State::Insert) return;
    // A new row that nobody changed is dropped rather than kept as an empty account.
    if (estado == DataTable::State::Insert && !CdsConta.modifiedSinceEdit())
        CdsConta.cancel();
    else
        CdsConta.post();
    if (estado == DataTable::State::Insert || CdsConta.recordCount() != antes) {
        dsConta->recarrega();
        sincronizaGrade();
    }
}

void TFrmConta::vaiPara(int recNo) {
    if (CdsConta.recNo() == recNo && CdsConta.state() == DataTable::State::Browse) return;
    if (CdsConta.recNo() != recNo) postaLinha();
    CdsConta.setRecNo(recNo);
}

void TFrmConta::focaNumero() {
    DBGrid1->setFocus();
    const int linha = CdsConta.recNo() - 1;
    m_sincronizando = true;
    if (linha >= 0 && linha < dsConta->rowCount()) DBGrid1->setCurrentIndex(dsConta->index(linha, 2));
    m_sincronizando = false;
    dsConta->avisaIndicador();
}

bool TFrmConta::gravaNumero(int linha, const QString& texto) {
    try {
        const Value numero = numeroTribunal(texto);
        vaiPara(linha + 1);
        CdsConta.edit();
        CdsConta.setValue(QStringLiteral("SEQ_TCE"), numero);
        dsConta->linhaAlterada(CdsConta.recNo() - 1);
        dsConta->avisaIndicador();
        return true;
    } catch (const AppError& e) {
        // The row keeps its previous value.
        reportaErro(e.message());
        return false;
    }
}

// ---- Alterar ----

void TFrmConta::btnalterarClick() {
    if (DM->CdsConta.isEmpty()) {
        ShowMessage(QStringLiteral("Atenção"), QStringLiteral("Não existem registros para alterar!"),
                    MsgIcon::Warning, QApplication::activeWindow());
        return;
    }
    focaNumero();
    dsConta->setEditavel(true);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    btnalterar->setEnabled(false);
    btnconfirmar->setEnabled(true);
    btnfechar->setText(QStringLiteral("Cancela&r"));
    const int antes = CdsConta.recordCount();
    CdsConta.edit(); // on an empty list: a new, empty row
    if (CdsConta.recordCount() != antes) dsConta->recarrega();
    focaNumero();
}

// ---- F1: the court's chart ----

void TFrmConta::PesquisaElenco() {
    if (!emEdicao()) return;
    DBGrid1->encerraEdicao();
    try {
        TFrmPesConta pesquisa(this);
        if (ExecutaPesquisa(pesquisa) == QDialog::Accepted) {
            const int antes = CdsConta.recordCount();
            CdsConta.edit();
            const QString seq = pesquisa.SeqAtual();
            CdsConta.setValue(QStringLiteral("SEQ_TCE"),
                              seq.isEmpty() ? Value() : Value::integer(seq.toLongLong()));
            pesquisa.cdsxml.close();
            if (CdsConta.recordCount() != antes)
                dsConta->recarrega();
            else
                dsConta->linhaAlterada(CdsConta.recNo() - 1);
            sincronizaGrade();
        }
    } catch (const AppError& e) {
        reportaErro(e.message());
    }
    DBGrid1->setFocus();
}

// ---- Searching the list ----

void TFrmConta::btnClick() {
    const QString texto = PES->text();
    if (texto.trimmed().isEmpty()) return;
    try {
        DBGrid1->encerraEdicao();
        QString balco;
        // The text typed is bound as a parameter: nothing in it can change the statement.
        const bool porCodigo = conta->isChecked();
        if (!porCodigo || texto.size() <= kLarguraBalco) {
            DM->CdsAux.close();
            if (porCodigo) {
                DM->QrAux.CommandText = QStringLiteral("SELECT * FROM CONPLA_TCE WHERE BALCO = ?");
                DM->QrAux.Params = {Value::text(texto)};
            } else {
                // The pattern ("%" + text + "%") may be wider than the column: a bound value must fit
                // the type the database gives the mark, hence the cast.
                DM->QrAux.CommandText =
                    QStringLiteral("SELECT * FROM CONPLA_TCE WHERE TITCO LIKE CAST(? AS VARCHAR(%1))")
                        .arg(kLarguraPesquisa + 2);
                DM->QrAux.Params = {Value::text(QStringLiteral("%") + texto + QStringLiteral("%"))};
            }
            struct LimpaParametros {
                ~LimpaParametros() { DM->QrAux.Params.clear(); }
            } limpa;
            DM->CdsAux.open();
            if (!DM->CdsAux.isEmpty()) {
                DM->CdsAux.first();
                balco = DM->CdsAux.asString(QStringLiteral("balco"));
            }
        }
        postaLinha();
        for (int i = 0; i < CdsConta.recordCount(); ++i) {
            if (CdsConta.visibleRow(i)[0].asString().startsWith(balco, Qt::CaseInsensitive)) {
                CdsConta.setRecNo(i + 1);
                break;
            }
        }
    } catch (const AppError& e) {
        reportaErro(e.message());
    }
    focaNumero();
}

// ---- Confirmar ----

int TFrmConta::aplicaAlteracoes(ClientDataSet& tabela) {
    int falhas = 0;
    const int seq = tabela.requireField(QStringLiteral("SEQ_TCE"));
    const int balco = tabela.requireField(QStringLiteral("BALCO"));
    for (const DataTable::Change& c : tabela.changes()) {
        // Only court numbers change in these tables; each change becomes one update keyed by the code.
        if (c.kind != DataTable::Change::Kind::Modified) {
            ++falhas;
            continue;
        }
        try {
            const qint64 linhas = DM->Conexao.execute(kAtualiza, {c.current[seq], c.original[balco]});
            if (linhas != 1) ++falhas; // the account is gone, or the code is no longer a key
        } catch (const AppError&) {
            ++falhas;
        }
    }
    return falhas;
}

void TFrmConta::btnconfirmarClick() {
    if (!emEdicao()) return;
    DBGrid1->encerraEdicao();
    DBGrid1->setUpdatesEnabled(false);
    bool falhou = true;
    try {
        // 1. The pending change of the current row is posted.
        postaLinha();
        CdsConta.first();
        // 2. Each row's court number into the data module's tables, found by code.
        ClientDataSet* tabelas[] = {&DM->CdsConta, &DM->CdsContaVEXA};
        QHash<QString, int> posicoes[2];
        for (int t = 0; t < 2; ++t) {
            ClientDataSet& tab = *tabelas[t];
            // Storage order while the numbers go in, so that a post does not reorder the table.
            tab.setIndexFieldName(QString());
            const int b = tab.requireField(QStringLiteral("BALCO"));
            for (int i = tab.recordCount() - 1; i >= 0; --i)
                posicoes[t].insert(semBrancosFinais(tab.visibleRow(i)[b].asString()), i + 1);
        }
        const int campoSeq = CdsConta.requireField(QStringLiteral("SEQ_TCE"));
        for (int i = 0; i < CdsConta.recordCount(); ++i) {
            const Row& linha = CdsConta.visibleRow(i);
            const QString codigo = semBrancosFinais(linha[0].asString());
            const QString numero = linha[campoSeq].asString();
            for (int t = 0; t < 2; ++t) {
                auto it = posicoes[t].constFind(codigo);
                if (it == posicoes[t].constEnd()) continue;
                ClientDataSet& tab = *tabelas[t];
                tab.setRecNo(it.value());
                tab.edit();
                tab.setValue(QStringLiteral("SEQ_TCE"), numero.isEmpty() ? Value() : Value::text(numero));
                tab.post();
            }
        }
        // 3.-5. Both change logs in one transaction; every change is tried.
        if (!DM->Conexao.inTransaction()) DM->Conexao.startTransaction(Transacao);
        int falhas = aplicaAlteracoes(DM->CdsConta);
        falhas += aplicaAlteracoes(DM->CdsContaVEXA);
        if (falhas == 0) {
            try {
                DM->Conexao.commit(Transacao);
            } catch (const AppError&) {
                falhas = 1;
            }
        }
        // 6.
        if (falhas > 0) {
            DM->Conexao.rollback(Transacao);
            ShowMessage(QStringLiteral("ERRO"), QStringLiteral("Erro ao Alterar os Registros!"),
                        MsgIcon::Error, QApplication::activeWindow());
        } else {
            ShowMessage(QStringLiteral("OK"), QStringLiteral("Registros alterados com Sucesso!"),
                        MsgIcon::Information, QApplication::activeWindow());
            voltaNavegacao(false);
        }
        falhou = false;
    } catch (const AppError& e) {
        // Nothing is left half-written.
        try {
            DM->Conexao.rollback(Transacao);
        } catch (const AppError&) {
        }
        DBGrid1->setUpdatesEnabled(true);
        dsConta->recarrega();
        reportaErro(e.message());
    }
    if (falhou) return;
    // 7. The list again, now with every account that has movements, from what the database holds.
    try {
        carregaLista(SqlContasTodas);
    } catch (const AppError& e) {
        reportaErro(e.message());
    }
    DBGrid1->setUpdatesEnabled(true);
    CdsConta.first();
    sincronizaGrade();
}

// ---- Close button ----

void TFrmConta::voltaNavegacao(bool reabreModulo) {
    DBGrid1->descartaEdicao();
    const int antes = CdsConta.recordCount();
    CdsConta.cancel();
    if (CdsConta.recordCount() != antes)
        dsConta->recarrega();
    else
        dsConta->linhaAlterada(CdsConta.recNo() - 1);
    DM->Conexao.rollback(Transacao); // does nothing when no transaction is open
    dsConta->setEditavel(false);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btnalterar->setEnabled(true);
    btnconfirmar->setEnabled(false);
    btnfechar->setText(QStringLiteral("Fecha&r"));
    if (reabreModulo) reabreTabelasModulo(false);
    sincronizaGrade();
}

void TFrmConta::btnfecharClick() {
    if (!emEdicao()) {
        // As the main window's child, the frame around the window closes with it.
        if (auto* quadro = qobject_cast<QMdiSubWindow*>(parentWidget()))
            quadro->close();
        else
            close();
        return;
    }
    try {
        voltaNavegacao(true);
    } catch (const AppError& e) {
        reportaErro(e.message());
    }
}
