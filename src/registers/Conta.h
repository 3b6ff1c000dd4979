#pragma once
// The classification of the entity's accounts against the court's chart of accounts: the list of
// the accounts with movements, the search by code or title, the court numbers typed in edit mode or
// picked with F1 from the court's chart, and "&Confirmar", which writes them into SEQ_TCE of
// CONPLA_TCE inside one database transaction. The list, the search and the writing live in
// ClassificacaoContas; this window binds them to the register grid and the buttons.
#include "Classificacao.h"
#include "RegisterGrid.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class TFrmPesConta;

class TFrmConta : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmConta(QWidget* parent = nullptr);
    ~TFrmConta() override;

    ClassificacaoContas Classificacao;
    // The account list: BALCO, D_C, TITCO, SEQ_TCE (the court number, an integer), ordered by BALCO.
    DataTable& CdsConta;
    static QVector<FieldDef> CamposLista() { return ClassificacaoContas::CamposLista(); }

    QLabel* Cabecalho = nullptr;
    RegisterGrid* DBGrid1 = nullptr;
    RegisterModel* dsConta = nullptr;
    QLineEdit* PES = nullptr;
    QRadioButton* conta = nullptr;
    QRadioButton* desc = nullptr;
    QToolButton* btn = nullptr;
    QToolButton* btnalterar = nullptr;
    QToolButton* btnconfirmar = nullptr;
    QToolButton* btnfechar = nullptr;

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
    // Runs the query and rebuilds the list from its rows, with the grid told.
    void carregaLista(const QString& sql);
    void voltaNavegacao(bool reabreModulo);
    void focaNumero();
    void reportaErro(const QString& texto);

    bool m_mostrada = false;
};

extern TFrmConta* FrmConta;
