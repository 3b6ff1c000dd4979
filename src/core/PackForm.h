#pragma once
// The package information window: the modules loaded into the running program.
#include <QDialog>

class TFPackage : public QDialog {
    Q_OBJECT
public:
    explicit TFPackage(QWidget* parent = nullptr);
};
