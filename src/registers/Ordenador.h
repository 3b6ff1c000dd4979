#pragma once
// The register window of the expense authorisers (any number of records; an empty register starts its first
// record on "&Alterar").
#include "RegisterWindow.h"

class TFrmOrdenador : public TFrmRegistro {
    Q_OBJECT
  public:
    explicit TFrmOrdenador(QWidget* parent = nullptr);
    ~TFrmOrdenador() override;
};

extern TFrmOrdenador* FrmOrdenador;
