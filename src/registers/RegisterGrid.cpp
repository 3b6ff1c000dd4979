/*
 * Binds an in-memory DataTable to a table view so that the view's current row and the table's
 * current record are always the same. RegisterModel serves the table's visible rows as cells and
 * wraps each table operation in the matching row notices, posting or dropping the current record
 * before it moves. RegisterDelegate gives each cell a line editor with the column's mask and
 * paints the row colours. RegisterGrid follows the model's linhaAtualMudou signal and sends its
 * own row changes back through vaiPara, with m_sincronizando keeping the two from echoing. A
 * refused value keeps its editor open, and an untouched new record is dropped when the focus
 * leaves the grid.
 */
#include "RegisterGrid.h"

#include "platform/errors.h"
#include "platform/messages.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace {
// Numeric fields are right-aligned, in cells and editors, and never get a maximum length in the
// editor.
bool ehNumero(FieldType t) {
    return t == FieldType::Integer || t == FieldType::Float || t == FieldType::Decimal;
}

// An edit mask of the registers ("99/99/9999;1;_": "9" an optional digit, "0" a required one, the
// rest literal; the third section the blank character) as a mask of the line editor.
QString mascaraDoEditor(const QString& mascara) {
    // Only the first and third sections are read; the second is ignored. For "99/99/9999;1;_" each
    // '9' becomes '0' and '/' stays as it is, giving "00/00/0000;_". The swap is needed because
    // the line editor reads '9' as a required digit and '0' as an optional one.
    const QStringList secoes = mascara.split(u';');
    // The line editor's own mask characters; any of them met here as a literal is escaped with a
    // backslash so that it shows as typed. '9' and '0' never reach this check because the branches
    // above handle them first.
    static const QString especiais = QStringLiteral("AaNnXx9D0d#HhBb><!\\[]{}");
    QString out;
    for (QChar c : secoes.value(0)) {
        if (c == u'9')
            out += u'0';
        else if (c == u'0')
            out += u'9';
        else {
            if (especiais.contains(c)) out += u'\\';
            out += c;
        }
    }
    // A missing or empty third section gives '_'; a longer one keeps only its first character.
    const QString branco = secoes.value(2);
    return out + u';' + (branco.isEmpty() ? QStringLiteral("_") : branco.left(1));
}

// Applies the same blank rule as mascaraDoEditor, so setModelData finds exactly the character the
// editor shows in unfilled positions.
QChar brancoDaMascara(const QString& mascara) {
    const QString branco = mascara.split(u';').value(2);
    return branco.isEmpty() ? QChar(u'_') : branco[0];
}
} // namespace

QFont FonteJanela(const QString& familia, int pontos, bool negrito) {
    QFont f(QStringList{familia, QStringLiteral("DejaVu Sans")}, pontos);
    f.setBold(negrito);
    return f;
}

QFont FonteGrade() {
    return FonteJanela(QStringLiteral("Verdana"), 8);
}

void MostraErro(const QString& texto, QWidget* dono) {
    ShowMessage(QStringLiteral("VED - IR"), texto, MsgIcon::Error, dono);
}

// ---- RegisterModel ----

namespace {
// Marks the time between a begin and an end of inserting or removing rows.
struct MudandoLinhas {
    bool& flag;
    // The flag is set for the life of the object and cleared in the destructor, so it is cleared
    // even when the table operation throws.
    explicit MudandoLinhas(bool& f) : flag(f) { flag = true; }
    ~MudandoLinhas() { flag = false; }
};
} // namespace

// m_campos holds, for each column in order, the index of its field in the table, so column i
// always reads and writes field m_campos[i].
RegisterModel::RegisterModel(DataTable& tabela, QVector<ColunaRegistro> colunas, QObject* parent)
    : QAbstractTableModel(parent), m_tabela(tabela), m_colunas(std::move(colunas)) {
    for (const ColunaRegistro& c : m_colunas)
        m_campos.append(m_tabela.requireField(c.campo));
}

const FieldDef& RegisterModel::campoDaColuna(int coluna) const {
    return m_tabela.fields()[m_campos[coluna]];
}

int RegisterModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_tabela.recordCount();
}

int RegisterModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_colunas.size());
}

QVariant RegisterModel::data(const QModelIndex& index, int role) const {
    // The bounds check keeps an index left over after a reload or a removal from reading past the
    // table.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const FieldDef& campo = campoDaColuna(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        // The display text uses the column's format; the edit text below ignores it, so the editor
        // gets the raw value.
        const Value& v = m_tabela.visibleRow(index.row())[m_campos[index.column()]];
        return TextoExibicao(campo, v, m_colunas[index.column()].formato);
    }
    case Qt::EditRole:
        return TextoEdicao(campo, m_tabela.visibleRow(index.row())[m_campos[index.column()]]);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (ehNumero(campo.type) ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    case Qt::BackgroundRole:
        // Row 0 is the first row, odd when counted from 1, so it takes CorLinhaImpar; the
        // delegate's paint uses the same rule.
        return index.row() % 2 == 0 ? CorLinhaImpar : CorLinhaPar;
    default:
        return {};
    }
}

QVariant RegisterModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount()) return {};
        const ColunaRegistro& c = m_colunas[section];
        // A column with no title shows its field name.
        return c.titulo.isEmpty() ? c.campo : c.titulo;
    }
    // The row indicator: the current record, marked by its state.
    if (section != linhaAtual()) return QString();
    switch (m_tabela.state()) {
    case DataTable::State::Insert:
        return QStringLiteral("*");
    case DataTable::State::Edit:
        return QStringLiteral("I");
    default:
        return QStringLiteral("\u25B6");
    }
}

Qt::ItemFlags RegisterModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A cell is editable only while the model is in edit mode and its column is not read-only.
    if (m_editavel && !m_colunas[index.column()].somenteLeitura) f |= Qt::ItemIsEditable;
    return f;
}

bool RegisterModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The flag check also rejects writes while the model is read-only.
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) return false;
    if (!m_tabela.active()) return false;
    const int f = m_campos[index.column()];
    Value novo;
    try {
        // The text is parsed before the record is moved or changed, so a refused text leaves the
        // table exactly as it was.
        novo = LeValor ? LeValor(index.column(), value.toString())
                       : ValorDoTexto(m_tabela.fields()[f], value.toString());
    } catch (const AppError& e) {
        m_recusou = true;
        if (aoRecusar) aoRecusar(e.message());
        return false;
    }
    // The persistent index follows the row if vaiPara drops an untouched new record above it. For
    // example, with an untouched insert at row 2, a write to row 5 moves the table to row 4 and
    // alvo follows to 4.
    QPersistentModelIndex alvo(index);
    if (alvo.row() != linhaAtual()) vaiPara(alvo.row());
    // A failed move leaves the target row not current, as happens when the table's record could
    // not be changed or the target row was the one removed; the value is then not written.
    if (!alvo.isValid() || alvo.row() != linhaAtual()) return false;
    // Leaving a cell without typing anything changes nothing (an untouched new record stays untouched).
    if (m_tabela.value(f) == novo) return true;
    if (m_tabela.state() == DataTable::State::Browse) m_tabela.edit();
    m_tabela.setValue(f, novo);
    // The whole row is repainted, and the indicator is refreshed because the record may have just
    // passed from browse to edit state.
    emit dataChanged(this->index(alvo.row(), 0), this->index(alvo.row(), columnCount() - 1));
    avisaIndicador();
    return true;
}

void RegisterModel::setEditavel(bool editavel) {
    m_editavel = editavel;
}

void RegisterModel::avisaIndicador() {
    // The whole vertical header is refreshed because the marker may have moved from any row to any
    // other. An empty table is skipped, since 0..-1 is not a valid range.
    if (rowCount() > 0) emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

// The reset brackets the load so the views drop every index. On an exception the reset is still
// ended and the current row announced before rethrowing, so the view never stays in a half-reset
// state.
void RegisterModel::recarrega(const std::function<void()>& carga) {
    beginResetModel();
    try {
        carga();
    } catch (...) {
        endResetModel();
        emit linhaAtualMudou(linhaAtual());
        throw;
    }
    endResetModel();
    emit linhaAtualMudou(linhaAtual());
}

bool RegisterModel::insercaoIntocada() const {
    return m_tabela.state() == DataTable::State::Insert && !m_tabela.modifiedSinceEdit();
}

void RegisterModel::checkBrowseMode() {
    switch (m_tabela.state()) {
    case DataTable::State::Insert:
        // A new record with entries is posted. One without entries is removed, and its removal is
        // announced because cancelling it takes its row out of the table.
        if (m_tabela.modifiedSinceEdit())
            m_tabela.post();
        else {
            const int r = linhaAtual();
            {
                MudandoLinhas mudando(m_mudandoLinhas);
                beginRemoveRows({}, r, r);
                m_tabela.cancel();
                endRemoveRows();
            }
        }
        break;
    case DataTable::State::Edit:
        if (m_tabela.modifiedSinceEdit())
            m_tabela.post();
        else
            m_tabela.cancel();
        break;
    default:
        // Browse state changes nothing, so the header is not refreshed.
        return;
    }
    avisaIndicador();
}

void RegisterModel::vaiPara(int linha) {
    // While rows come and go the views move their current row on their own; the table is moved by
    // the operation itself.
    if (m_mudandoLinhas) return;
    // Moving to the current row would leave and re-enter it, so it is ignored, as is any row out
    // of range.
    if (!m_tabela.active() || linha < 0 || linha >= rowCount() || linha == linhaAtual()) return;
    const int antes = rowCount();
    const int atual = linhaAtual();
    checkBrowseMode();
    // When leaving the old record removed its row, every row below it shifts up one. With 8 rows,
    // an untouched insert at row 2 and a target of 5, there are 7 rows left and the target becomes
    // 4, set as record number 5, since record numbers start at 1.
    if (rowCount() < antes && linha > atual) --linha;
    m_tabela.setRecNo(linha + 1);
    avisaIndicador();
}

void RegisterModel::localiza(int linha) {
    vaiPara(linha);
    emit linhaAtualMudou(linhaAtual());
}

void RegisterModel::defineValor(int coluna, const Value& valor) {
    if (!m_tabela.active()) return;
    // On an empty table edit appends a new record; if the table is still in browse state
    // afterwards, there is no record to take the value.
    if (m_tabela.state() == DataTable::State::Browse) edit();
    if (m_tabela.state() == DataTable::State::Browse) return; // no record to hold it
    const int r = linhaAtual();
    m_tabela.setValue(m_campos[coluna], valor);
    // A cell editor still open on that cell (its text refused) shows the value now set: the view
    // updates an open editor only for a change of that one cell, not of the whole row.
    emit dataChanged(index(r, coluna), index(r, coluna));
    emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    avisaIndicador();
}

void RegisterModel::append() {
    if (!m_tabela.active()) return;
    // The record being left is posted or dropped first, so the row count read next is the one the
    // new row is appended after.
    checkBrowseMode();
    const int r = rowCount();
    {
        MudandoLinhas mudando(m_mudandoLinhas);
        beginInsertRows({}, r, r);
        m_tabela.append();
        endInsertRows();
    }
    avisaIndicador();
    // The after-insert handler runs once the view already shows the new row, and before the grid
    // is told to move to it.
    if (AfterInsert) AfterInsert();
    emit linhaAtualMudou(linhaAtual());
}

void RegisterModel::insert() {
    if (!m_tabela.active()) return;
    checkBrowseMode();
    // On an empty table the current row may be -1, so the new row goes in at 0; otherwise it takes
    // the current row's place and pushes that row down.
    const int r = std::max(0, linhaAtual());
    if (rowCount() > 0) m_tabela.setRecNo(r + 1);
    {
        MudandoLinhas mudando(m_mudandoLinhas);
        beginInsertRows({}, r, r);
        m_tabela.insert();
        endInsertRows();
    }
    avisaIndicador();
    if (AfterInsert) AfterInsert();
    emit linhaAtualMudou(linhaAtual());
}

void RegisterModel::edit() {
    if (!m_tabela.active()) return;
    // An empty table has no record to edit, so a new one is appended instead.
    if (m_tabela.isEmpty() && m_tabela.state() == DataTable::State::Browse) {
        append();
        return;
    }
    m_tabela.edit();
    avisaIndicador();
}

void RegisterModel::post() {
    m_tabela.post();
    avisaIndicador();
}

void RegisterModel::cancel() {
    // Cancelling a new record removes its row, so the removal is announced and the grid is moved
    // to whatever record is now current.
    if (m_tabela.state() == DataTable::State::Insert) {
        const int r = linhaAtual();
        {
            MudandoLinhas mudando(m_mudandoLinhas);
            beginRemoveRows({}, r, r);
            m_tabela.cancel();
            endRemoveRows();
        }
        avisaIndicador();
        emit linhaAtualMudou(linhaAtual());
    } else if (m_tabela.state() == DataTable::State::Edit) {
        // Cancelling an edit restores the row's values, which are repainted; the row count is
        // unchanged.
        const int r = linhaAtual();
        m_tabela.cancel();
        emit dataChanged(index(r, 0), index(r, columnCount() - 1));
        avisaIndicador();
    }
}

void RegisterModel::deleteRecord() {
    if (!m_tabela.active() || m_tabela.isEmpty()) return;
    // A new record has nothing stored to delete, so it is only cancelled.
    if (m_tabela.state() == DataTable::State::Insert) {
        cancel();
        return;
    }
    // Unposted changes are discarded before the record is deleted, so they are never written.
    if (m_tabela.state() == DataTable::State::Edit) m_tabela.cancel();
    const int r = linhaAtual();
    {
        MudandoLinhas mudando(m_mudandoLinhas);
        beginRemoveRows({}, r, r);
        m_tabela.deleteRecord();
        endRemoveRows();
    }
    avisaIndicador();
    emit linhaAtualMudou(linhaAtual());
}

void RegisterModel::first() {
    if (!m_tabela.active()) return;
    checkBrowseMode();
    m_tabela.first();
    avisaIndicador();
    emit linhaAtualMudou(linhaAtual());
}

// ---- RegisterDelegate ----

class RegisterDelegate : public QStyledItemDelegate {
  public:
    // The delegate is a child of the grid and is destroyed with it.
    explicit RegisterDelegate(RegisterGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* editor() const { return m_editor; }
    // The cell of the open editor.
    QModelIndex indiceDoEditor() const { return m_indice; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        // Without an attached model the editor is a plain line editor.
        if (RegisterModel* m = m_grid->registerModel()) {
            const ColunaRegistro& coluna = m->colunas()[index.column()];
            const FieldDef& campo = m->campoDaColuna(index.column());
            // A mask takes precedence over a length limit; numeric and date fields never get a
            // length limit.
            if (!coluna.mascara.isEmpty())
                editor->setInputMask(mascaraDoEditor(coluna.mascara));
            else if (campo.width > 0 && !ehNumero(campo.type) && campo.type != FieldType::Date)
                editor->setMaxLength(campo.width);
            if (ehNumero(campo.type)) editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            editor->setAccessibleName(m->headerData(index.column(), Qt::Horizontal).toString());
        }
        // Kept so the grid can reach the open editor and its cell; the members are mutable because
        // createEditor is const.
        m_editor = editor;
        m_indice = index;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* le = qobject_cast<QLineEdit*>(editor)) le->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* le = qobject_cast<QLineEdit*>(editor);
        if (!le) return;
        QString texto = le->text();
        // The masked editor's displayText keeps literals and blanks. For the mask "99/99/9999;1;_"
        // the partial text "12/3_/____" is sent as "12/3 /    ", so the parser sees every
        // position.
        if (!le->inputMask().isEmpty()) {
            // The masked text with its literals, each blank position as a space.
            const QString mascara = m_grid->registerModel()->colunas()[index.column()].mascara;
            texto = le->displayText().replace(brancoDaMascara(mascara), u' ');
        }
        model->setData(index, texto, Qt::EditRole);
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // m_editor is a QPointer and empties itself on destruction; clearing it here also makes
        // editor() return null as soon as the view begins to close the editor.
        if (m_editor == editor) m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    // Black text on the row's colour; a selected or focused cell stands out. The current cell is
    // selected, so it keeps its colour when the focus is elsewhere.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // The test reads the incoming option, before the states are cleared below.
        const bool atual = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        const QColor fundo = atual ? CorCelulaAtual : (index.row() % 2 == 0 ? CorLinhaImpar : CorLinhaPar);
        opt.backgroundBrush = fundo;
        // Every text role in every palette group is set to black, so selected, inactive or
        // disabled cells never switch to the style's highlight text colour.
        for (auto papel : {QPalette::Text, QPalette::HighlightedText, QPalette::WindowText})
            for (auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                opt.palette.setColor(grupo, papel, Qt::black);
        // These states are cleared so the style draws neither its own selection nor a hover
        // highlight over the fill below.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
        painter->fillRect(opt.rect, fundo);
        const QWidget* w = opt.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    }

  private:
    RegisterGrid* m_grid;
    mutable QPointer<QWidget> m_editor;
    mutable QPersistentModelIndex m_indice;
};

// ---- RegisterGrid ----

RegisterGrid::RegisterGrid(QWidget* parent) : QTableView(parent) {
    const QFont f = FonteGrade();
    setFont(f);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setWordWrap(false);
    // The grid starts read-only; setEditavel(true) turns on the edit triggers.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The user may widen or narrow a column, in browse mode as in edit mode; columns stay in place.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is fixed at the font's height plus 6 pixels, so every row is the same height.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
    verticalHeader()->setMinimumWidth(14);
    verticalHeader()->setHighlightSections(false);
    m_delegate = new RegisterDelegate(this);
    setItemDelegate(m_delegate);
    // Every focus change in the application reaches the grid, so it can see the focus leave it for
    // another control.
    connect(qApp, &QApplication::focusChanged, this, &RegisterGrid::focoMudou);
}

RegisterGrid::~RegisterGrid() = default;

void RegisterGrid::setRegisterModel(RegisterModel* modelo) {
    if (m_modelo) {
        // The old model loses its link to this grid, so it no longer moves the grid or shows
        // messages in its window.
        disconnect(m_conexaoLinha);
        m_modelo->aoRecusar = nullptr;
    }
    QItemSelectionModel* antiga = selectionModel();
    m_modelo = modelo;
    setModel(modelo);
    // setModel gives the view a new selection model and leaves the old one alive, so it is deleted
    // here; its signal connection goes with it.
    if (antiga && antiga != selectionModel()) antiga->deleteLater();
    if (!modelo) return;
    // The grid's current mode is pushed to the new model, so a model attached while the grid is in
    // edit mode becomes editable.
    modelo->setEditavel(m_editavel);
    modelo->aoRecusar = [this](const QString& texto) { MostraErro(texto, window()); };
    aplicaColunas();
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &RegisterGrid::linhaMudouNaVisao);
    m_conexaoLinha =
        connect(modelo, &RegisterModel::linhaAtualMudou, this, &RegisterGrid::linhaMudouNoModelo);
    // The view is placed on the table's current record right away, without waiting for a signal.
    linhaMudouNoModelo(modelo->linhaAtual());
}

void RegisterGrid::aplicaColunas() {
    for (int i = 0; i < m_modelo->columnCount(); ++i) {
        const int largura = m_modelo->colunas()[i].largura;
        // A width of 0 or less in the column definition means the computed default.
        setColumnWidth(i, largura > 0 ? largura : larguraPadrao(i));
    }
}

int RegisterGrid::larguraPadrao(int coluna) const {
    if (!m_modelo) return 0;
    const FieldDef& campo = m_modelo->campoDaColuna(coluna);
    // Only text fields use their declared width; other types are measured as 10 characters. A
    // String field of width 5 is measured as "00000".
    const int caracteres =
        (campo.type == FieldType::String || campo.type == FieldType::FixedChar) && campo.width > 0
            ? campo.width
            : 10;
    // As the delegate measures a cell: the text with the style's margins, and the grid line.
    QStyleOptionViewItem opcao;
    initViewItemOption(&opcao);
    opcao.features |= QStyleOptionViewItem::HasDisplay;
    opcao.text = QString(caracteres, u'0');
    const int dados = style()->sizeFromContents(QStyle::CT_ItemViewItem, &opcao, QSize(), this).width() +
                      (showGrid() ? 1 : 0);
    const int titulo = horizontalHeader()->sectionSizeHint(coluna);
    return std::max(dados, titulo);
}

void RegisterGrid::setEditavel(bool editavel) {
    // An open editor is closed without being written before the grid becomes read-only, so its
    // text never reaches the table.
    if (!editavel) descartaEdicao();
    m_editavel = editavel;
    setEditTriggers(editavel ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                             : QAbstractItemView::NoEditTriggers);
    if (m_modelo) m_modelo->setEditavel(editavel);
}

QWidget* RegisterGrid::editorAberto() const {
    // The delegate's pointer may still hold an editor the view is no longer editing, so it counts
    // only while the view is in editing state.
    return state() == QAbstractItemView::EditingState ? m_delegate->editor() : nullptr;
}

namespace {
QString textoDoEditor(QWidget* editor) {
    auto* le = qobject_cast<QLineEdit*>(editor);
    // displayText includes mask blanks, so two texts compare equal only when they look the same in
    // the cell.
    return le ? le->displayText() : QString();
}
} // namespace

void RegisterGrid::commitData(QWidget* editor) {
    m_ultimaRecusada = false;
    if (!m_modelo) {
        QTableView::commitData(editor);
        return;
    }
    // The model's refusal mark is cleared first, so recusou below reports this commit alone.
    m_modelo->limpaRecusa();
    // A text refused as the focus left its cell is not offered again, with its message again, until
    // the user is back in the cell or changes it: the same action (the click on a button) goes on to
    // ask for it.
    if (editor == m_recusadoAoSair && textoDoEditor(editor) == m_textoRecusado) {
        m_ultimaRecusada = true;
        return;
    }
    QTableView::commitData(editor);
    m_ultimaRecusada = m_modelo->recusou();
    // The text is remembered only when the focus has already left the editor, that is when leaving
    // the cell triggered the commit.
    if (m_ultimaRecusada && !editor->hasFocus()) {
        m_recusadoAoSair = editor;
        m_textoRecusado = textoDoEditor(editor);
    }
}

void RegisterGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // std::exchange reads and clears the flag in one step, so a refusal affects only the close
    // that follows its commit.
    const bool recusada = std::exchange(m_ultimaRecusada, false);
    // A refused value leaves its cell open with what was typed, so that the user corrects it; the grid
    // moving to another cell closes it.
    if (recusada && editor == editorAberto() && m_delegate->indiceDoEditor() == currentIndex()) return;
    QTableView::closeEditor(editor, hint);
}

bool RegisterGrid::confirmaEdicao() {
    QWidget* editor = editorAberto();
    if (!editor || !m_modelo) return true;
    // The override is used so a text already refused on leaving counts as refused again, without a
    // second message.
    commitData(editor);
    if (std::exchange(m_ultimaRecusada, false)) {
        editor->setFocus();
        return false;
    }
    // The base closeEditor is called directly because the override would keep a refused editor
    // open; here the value was accepted.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void RegisterGrid::descartaEdicao() {
    m_ultimaRecusada = false;
    // The base close writes nothing; only commitData writes the editor's text.
    if (QWidget* editor = editorAberto()) QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void RegisterGrid::keyPressEvent(QKeyEvent* event) {
    if (m_editavel && m_teclasDeEdicao && m_modelo && m_modelo->tabela().active()) {
        // The keypad modifier is masked out, so keypad Down, Insert and Delete act like the main
        // keys.
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        const int linhas = m_modelo->rowCount();
        // An empty grid counts as being on its last row, so Down there appends the first record.
        const bool naUltima = linhas == 0 || currentIndex().row() == linhas - 1;
        if (event->key() == Qt::Key_Down && mods == Qt::NoModifier && naUltima) {
            // Down from the last row appends a record, unless the last one is a new record still untouched.
            event->accept();
            // Each key first confirms an open editor; if its value is refused, the key does
            // nothing and the editor keeps the focus.
            if (confirmaEdicao() && !m_modelo->insercaoIntocada()) m_modelo->append();
            return;
        }
        if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
            event->accept();
            if (confirmaEdicao()) m_modelo->insert();
            return;
        }
        if (event->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
            event->accept();
            if (confirmaEdicao() && linhas > 0 &&
                AskYesNo(QStringLiteral("Confirmação"), QStringLiteral("Excluir registro?"), false,
                         MsgIcon::None, window()))
                m_modelo->deleteRecord();
            return;
        }
        if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier &&
            m_modelo->tabela().state() != DataTable::State::Browse) {
            event->accept();
            m_modelo->cancel();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void RegisterGrid::linhaMudouNaVisao(const QModelIndex& atual, const QModelIndex&) {
    // While linhaMudouNoModelo sets the index, the view's own row change must not be sent back to
    // the model.
    if (m_sincronizando || !m_modelo || !atual.isValid()) return;
    m_modelo->vaiPara(atual.row());
    // Leaving an untouched new record drops it; the grid follows the record that is now current.
    if (currentIndex().row() != m_modelo->linhaAtual()) linhaMudouNoModelo(m_modelo->linhaAtual());
}

void RegisterGrid::linhaMudouNoModelo(int linha) {
    if (!m_modelo || linha < 0 || linha >= m_modelo->rowCount()) return;
    m_sincronizando = true;
    // The current column is kept, so the cursor stays in the same field when the row changes.
    const int coluna = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(m_modelo->index(linha, coluna));
    m_sincronizando = false;
}

bool RegisterGrid::contem(QWidget* w) const {
    // True for the grid itself and for any widget inside it, such as an open cell editor.
    return w && (w == this || isAncestorOf(w));
}

void RegisterGrid::focoMudou(QWidget* antigo, QWidget* novo) {
    // Back in the cell whose value was refused: its text is offered again when it is next confirmed.
    if (novo && novo == m_recusadoAoSair) m_recusadoAoSair = nullptr;
    // Only a move of the focus from inside the grid to outside it matters; moves within the grid
    // are ignored.
    if (!m_modelo || !contem(antigo) || contem(novo)) return;
    // Only a move to another control of the same window; a message box or another window leaves it alone.
    if (!novo || novo->window() != window()) return;
    if (m_modelo->insercaoIntocada()) m_modelo->cancel();
}
