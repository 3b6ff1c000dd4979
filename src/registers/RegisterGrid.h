#pragma once
// The one grid of the program's windows (the four registers, the account classification and the
// court-chart search): a table model over the window's in-memory table that behaves as a data source
// (the grid's current row is the table's current record; leaving a record posts it, or drops it when
// it was inserted and nothing was entered), and the grid itself with its painting, its row
// indicator, its edit masks and its editing keys. The grids' colours and fonts are defined here.
#include "RegisterData.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTableView>

#include <functional>

// Colours of the grid's data cells: odd and even rows, and the current (selected) cell.
inline const QColor CorLinhaImpar(239, 239, 230);
inline const QColor CorLinhaPar(247, 247, 239);
inline const QColor CorCelulaAtual(247, 222, 156);

// The fonts of the grids and of the windows around them: a family, with DejaVu Sans where the
// machine lacks it.
QFont FonteJanela(const QString& familia, int pontos, bool negrito = false);
// Verdana 8 point: grids, buttons and the controls of their bars.
QFont FonteGrade();

// The message of an error that leaves an action, as the program reports any error it does not handle.
void MostraErro(const QString& texto, QWidget* dono);

class RegisterModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    RegisterModel(DataTable& tabela, QVector<ColunaRegistro> colunas, QObject* parent = nullptr);

    DataTable& tabela() const { return m_tabela; }
    const QVector<ColunaRegistro>& colunas() const { return m_colunas; }
    const FieldDef& campoDaColuna(int coluna) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes what the user typed into the field, putting the record into the edit state. A value the
    // field cannot hold is refused through aoRecusar and the field keeps its value.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    void setEditavel(bool editavel);
    bool editavel() const { return m_editavel; }

    // Table operations that keep the grid informed.
    void recarrega(const std::function<void()>& carga); // the table's rows are replaced (a load)
    void append();
    void insert();
    void edit(); // on an empty table this starts a new record
    void post();
    void cancel();
    void deleteRecord();
    void checkBrowseMode(); // posts a record with changes, cancels one without
    void first();
    void vaiPara(int linha); // makes the row current, leaving the current record as checkBrowseMode does
    int linhaAtual() const { return m_tabela.recNo() - 1; }
    // The current record was inserted and nothing has been entered into it.
    bool insercaoIntocada() const;

    // Makes the row current as vaiPara does, and the grid follows it.
    void localiza(int linha);
    // Sets a field of the current record, putting it into the edit state (on an empty table this
    // starts a new record), as a value picked from elsewhere is set.
    void defineValor(int coluna, const Value& valor);

    // Runs after every insertion (the window's after-insert handler).
    std::function<void()> AfterInsert;
    // Reads what the user typed into a column; raises AppError to refuse it. Without it every
    // column reads its text by its field's type (ValorDoTexto).
    std::function<Value(int coluna, const QString& texto)> LeValor;
    // Shows the message of a refused value.
    std::function<void(const QString&)> aoRecusar;
    bool recusou() const { return m_recusou; }
    void limpaRecusa() { m_recusou = false; }

  signals:
    // The table's current record changed by an operation of the model.
    void linhaAtualMudou(int linha);

  private:
    void avisaIndicador();
    DataTable& m_tabela;
    QVector<ColunaRegistro> m_colunas;
    QVector<int> m_campos;
    bool m_editavel = false;
    bool m_recusou = false;
    bool m_mudandoLinhas = false;
};

class RegisterDelegate;

class RegisterGrid : public QTableView {
    Q_OBJECT
  public:
    explicit RegisterGrid(QWidget* parent = nullptr);
    ~RegisterGrid() override;

    // Attaches the grid to a model, or detaches it (nullptr: the grid shows nothing).
    void setRegisterModel(RegisterModel* modelo);
    RegisterModel* registerModel() const { return m_modelo; }
    // Browse mode (read-only) or edit mode (editing in place and the editing keys).
    void setEditavel(bool editavel);
    bool editavel() const { return m_editavel; }
    // Writes the open cell editor's text into its field and closes the editor; false when the
    // value was refused: the editor then stays open with what was typed and takes the focus.
    bool confirmaEdicao();
    // Closes the open cell editor without writing its text.
    void descartaEdicao();
    // The open cell editor, if any.
    QWidget* editorAberto() const;
    // The default width of a column: its field's display width in digits or its title, whichever
    // is wider, with the cell's margins, so that a value of the field's full width shows whole.
    int larguraPadrao(int coluna) const;
    // The grid's own editing keys in edit mode (Down from the last row appends, Insert inserts,
    // Ctrl+Delete deletes); on by default.
    void setTeclasDeEdicao(bool ativas) { m_teclasDeEdicao = ativas; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A value that its field refuses keeps its cell editor open (Return, Tab, the focus leaving the
    // cell); moving to another cell closes it.
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

  private:
    void aplicaColunas();
    void linhaMudouNaVisao(const QModelIndex& atual, const QModelIndex& anterior);
    void linhaMudouNoModelo(int linha);
    void focoMudou(QWidget* antigo, QWidget* novo);
    bool contem(QWidget* w) const;

    RegisterModel* m_modelo = nullptr;
    RegisterDelegate* m_delegate = nullptr;
    bool m_editavel = false;
    bool m_teclasDeEdicao = true;
    bool m_sincronizando = false;
    bool m_ultimaRecusada = false;      // the last commit of an editor was refused
    QPointer<QWidget> m_recusadoAoSair; // an editor whose text was refused as the focus left it
    QString m_textoRecusado;            // that text
    QMetaObject::Connection m_conexaoLinha;
};
