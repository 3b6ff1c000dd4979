#pragma once
// The register window of the legislation.
#include "RegisterWindow.h"

class TFrmLegis : public TFrmRegistro {
    Q_OBJECT
  public:
    explicit TFrmLegis(QWidget* parent = nullptr);
    ~TFrmLegis() override;
};

extern TFrmLegis* FrmLegis;
