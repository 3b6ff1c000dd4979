#pragma once
// The classification of the entity's accounts against the court's chart of accounts: the list of
// the accounts with movements, the search by code or title, the court numbers typed in edit mode or
// picked with F1 from the court's chart, and "&Confirmar", which writes them into SEQ_TCE of
// CONPLA_TCE inside one database transaction.
#include "platform/datatable.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TFrmPesConta;
class ClientDataSet;

// One column of a grid over a table: the field shown, its title and its width (0: the default).
struct ColunaGrade {
    QString campo;
    QString titulo;
    int largura = 0;
};

// The rows that a table shows, as a grid sees them. One column may be editable; its values go
// through the writer given, which tells whether it took the value.
class ModeloTabela : public QAbstractTableModel {
    Q_OBJECT
  public:
    ModeloTabela(DataTable* tabela, QVector<ColunaGrade> colunas, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    const QVector<ColunaGrade>& colunas() const { return m_colunas; }
    int coluna(const QString& campo) const; // -1 when not shown
    // The column that can be edited (-1: none) and the writer of its values.
    void setColunaEditavel(int coluna, std::function<bool(int linha, const QString& texto)> grava);
    void setEditavel(bool editavel) { m_editavel = editavel; }
    bool editavel() const { return m_editavel; }
    // The table changed under the grid (rows added, removed, reloaded).
    void recarrega();
    // One row's values changed.
    void linhaAlterada(int linha);
    // The current row or its state changed: the row indicator follows.
    void avisaIndicador();

  private:
    DataTable* m_tabela;
    QVector<ColunaGrade> m_colunas;
    QVector<int> m_campos;
    int m_colunaEditavel = -1;
    bool m_editavel = false;
    std::function<bool(int, const QString&)> m_grava;
};

// The background of a data cell: rows alternate between two shades by their record number, and the
// current cell is highlighted, with the focus in the grid or elsewhere; the text is always black.
QColor CorCelula(int recNo, bool celulaAtual);

// Paints the cells of the account grids with CorCelula.
class PinturaGrade : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The grid of the two windows, with a way to finish the edit of the cell being typed.
class GradeConta : public QTableView {
    Q_OBJECT
  public:
    explicit GradeConta(QWidget* parent = nullptr);
    // Writes what the cell editor holds into the table and closes the editor.
    void encerraEdicao();
    // Closes the cell editor without writing what it holds.
    void descartaEdicao();
    bool editando() const { return state() == QAbstractItemView::EditingState; }
    // The editor of the cell being typed, or nullptr.
    QWidget* editorAberto() const;
};

class TFrmConta : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmConta(QWidget* parent = nullptr);
    ~TFrmConta() override;

    // The account list: BALCO, D_C, TITCO, SEQ_TCE (the court number, an integer), ordered by BALCO.
    DataTable CdsConta;
    static QVector<FieldDef> CamposLista();

    QLabel* Cabecalho = nullptr;
    GradeConta* DBGrid1 = nullptr;
    ModeloTabela* dsConta = nullptr;
    QLineEdit* PES = nullptr;
    QRadioButton* conta = nullptr;
    QRadioButton* desc = nullptr;
    QToolButton* btn = nullptr;
    QPushButton* btnalterar = nullptr;
    QPushButton* btnconfirmar = nullptr;
    QPushButton* btnfechar = nullptr;

    // Browse mode exactly while "&Alterar" is enabled.
    bool emEdicao() const;

    // Shows the court-chart search window modally and returns its result; tests replace it so that
    // nothing blocks.
    static std::function<int(TFrmPesConta&)> ExecutaPesquisa;

  public slots:
    void FormShow();
    void btnalterarClick();
    void btnconfirmarClick();
    void btnfecharClick();
    void btnClick();
    // F1 in edit mode: the court number picked from the court's chart.
    void PesquisaElenco();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void montaTela();
    // Runs the query and rebuilds the list from its rows; then reopens the data module's account tables.
    void carregaLista(const QString& sql);
    void reabreTabelasModulo(bool vexaTambem);
    void voltaNavegacao(bool reabreModulo);
    // Writes a court number typed into the grid into a row of the list.
    bool gravaNumero(int linha, const QString& texto);
    // Moves the list to a row, posting the row being edited first.
    void vaiPara(int recNo);
    void postaLinha();
    void sincronizaGrade();
    void focaNumero();
    int aplicaAlteracoes(ClientDataSet& tabela);
    void reportaErro(const QString& texto);

    bool m_mostrada = false;
    bool m_sincronizando = false;
};

extern TFrmConta* FrmConta;

// The statements of the account classification.
extern const QString SqlContasTipoA; // the list when the window opens (accounts of type "A")
extern const QString SqlContasTodas; // the list after the first Confirmar (every type)
