/*
 * Builds a dialog with a fixed title and object name that holds one heading label.
 */
#include "PackForm.h"

#include <QLabel>
#include <QVBoxLayout>

TFPackage::TFPackage(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FPackage"));
    setWindowTitle(QStringLiteral("Package Information"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Módulos carregados"), this));
}
