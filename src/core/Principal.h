#pragma once
// The main window: a maximised multiple-document frame.
#include <QMainWindow>

class QMdiArea;

class TFrmPrincipalJurn : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmPrincipalJurn(QWidget* parent = nullptr);
    QMdiArea* mdiArea() const { return m_mdi; }

private:
    QMdiArea* m_mdi;
};

extern TFrmPrincipalJurn* FrmPrincipalJurn;
