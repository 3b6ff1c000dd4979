#pragma once
// The managing-unit register: one record, seeded with the entity's CNPJ and name from the accounting
// database when its file is missing; the window never adds another record.
#include "RegisterWindow.h"

class TFrmUnidade : public TFrmRegistro {
    Q_OBJECT
  public:
    explicit TFrmUnidade(QWidget* parent = nullptr);
    ~TFrmUnidade() override;

    // The seeding flag (the Tag of Cdsxml): 1 while the window seeds a new register, 0 otherwise.
    int CdsxmlTag = 0;

  signals:
    // The register was just seeded: the window asks to be opened afresh on it (the main window
    // connects this to the click of its "Unidade Gestora" button).
    void Reabrir();

  protected:
    void FormShow() override;
    // Cancels every insertion except the seeding's.
    void CdsxmlAfterInsert();

  private:
    void reabre();
};

extern TFrmUnidade* FrmUnidade;
