/*
 * Implements Dialogs with Qt widgets: a modal QMessageBox for messages and Qt's own folder picker
 * for folders. A single instance lives for the whole program. UseMessageBoxes registers it through
 * Dialogs::setStandard, so it answers Dialogs::instance() unless quiet mode or an installed
 * implementation takes precedence.
 */
#include "messagebox.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
class WidgetDialogs : public Dialogs {
  public:
    bool message(const MessageRequest& r, QWidget* owner) override {
        // Without an owner the box takes the active window as parent; with neither, it has no
        // parent.
        QMessageBox box(owner ? owner : QApplication::activeWindow());
        box.setWindowTitle(r.caption);
        box.setText(r.text);
        switch (r.icon) {
        case MsgIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MsgIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MsgIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        }
        if (r.yesNo) {
            QPushButton* yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
            QPushButton* no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
            box.setDefaultButton(r.defaultNo ? no : yes);
            box.setEscapeButton(no);
            box.exec();
            // Only a click on Yes returns true, so Escape and closing the box both count as No.
            return box.clickedButton() == yes;
        }
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return true;
    }

    QString chooseFolder(const QString& caption, const QString& startFolder, QWidget* owner) override {
        // Qt's own dialog is used instead of the platform's, with folders only.
        return QFileDialog::getExistingDirectory(owner, caption, startFolder, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    }
};

WidgetDialogs g_widgetDialogs;
} // namespace

void UseMessageBoxes() {
    Dialogs::setStandard(&g_widgetDialogs);
}
