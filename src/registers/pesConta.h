#pragma once
// The search window over the court's chart of accounts "ELENCO_VEDIR.XML": the last-level accounts
// of the chart, a search by number, chart code or title, "&Confirmar" (the current row is the
// choice) and "&Fechar".
#include "RegisterGrid.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;
class QToolButton;

class TFrmPesConta : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmPesConta(QWidget* parent = nullptr);
    ~TFrmPesConta() override;

    // The court chart: SEQ, CONTA, DESCRICAO, ULT_NIVEL; only rows with ULT_NIVEL "S" are shown.
    DataTable cdsxml;

    RegisterGrid* DBGrid1 = nullptr;
    RegisterModel* DataSource1 = nullptr;
    QLineEdit* edtpes = nullptr;
    QRadioButton* RadioButton1 = nullptr; // "Código": SEQ
    QRadioButton* RadioButton2 = nullptr; // "Elenco": CONTA
    QRadioButton* RadioButton3 = nullptr; // "Descrição": DESCRICAO
    QToolButton* pes = nullptr;
    QToolButton* btnconfirmar = nullptr;
    QToolButton* btnfechar = nullptr;

    // The SEQ of the current row as text; empty when the chart shows no row.
    QString SeqAtual() const;

  public slots:
    void FormShow();
    void pesClick();
    void btnfecharClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void montaTela();
    bool m_mostrada = false;
};

extern TFrmPesConta* FrmPesConta;
