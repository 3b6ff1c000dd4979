#include "Principal.h"

#include "platform/dates.h"

#include <QMdiArea>

TFrmPrincipalJurn* FrmPrincipalJurn = nullptr;

TFrmPrincipalJurn::TFrmPrincipalJurn(QWidget* parent) : QMainWindow(parent), m_mdi(new QMdiArea(this)) {
    FrmPrincipalJurn = this;
    setObjectName(QStringLiteral("FrmPrincipalJurn"));
    SetShortDateFormat(QStringLiteral("dd/mm/yyyy"));
    setWindowTitle(QStringLiteral("VED - IR"));
    setCentralWidget(m_mdi);
}
