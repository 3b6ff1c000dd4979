#pragma once
// The register window of the funded debt.
#include "RegisterWindow.h"

class TFrmFundada : public TFrmRegistro {
    Q_OBJECT
  public:
    explicit TFrmFundada(QWidget* parent = nullptr);
    ~TFrmFundada() override;
};

extern TFrmFundada* FrmFundada;
