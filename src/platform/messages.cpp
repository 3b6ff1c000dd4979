#include "messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
class WidgetDialogs : public Dialogs {
public:
    bool message(const MessageRequest& r, QWidget* owner) override {
        QMessageBox box(owner ? owner : QApplication::activeWindow());
        box.setWindowTitle(r.caption);
        box.setText(r.text);
        switch (r.icon) {
        case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        }
        if (r.yesNo) {
            QPushButton* yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
            QPushButton* no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
            box.setDefaultButton(r.defaultNo ? no : yes);
            box.setEscapeButton(no);
            box.exec();
            return box.clickedButton() == yes;
        }
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return true;
    }

    QString chooseFolder(const QString& caption, const QString& startFolder, QWidget* owner) override {
        // Qt's own dialog, which speaks the program's language on every desktop.
        return QFileDialog::getExistingDirectory(
            owner, caption, startFolder, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    }
};

WidgetDialogs g_widgetDialogs;
Dialogs* g_dialogs = nullptr;
} // namespace

Dialogs& Dialogs::instance() { return g_dialogs ? *g_dialogs : g_widgetDialogs; }
void Dialogs::install(Dialogs* dialogs) { g_dialogs = dialogs; }

void ShowMessage(const QString& caption, const QString& text, MsgIcon icon, QWidget* owner) {
    Dialogs::instance().message(MessageRequest{caption, text, icon, false, false}, owner);
}

bool AskYesNo(const QString& caption, const QString& text, bool defaultNo, MsgIcon icon, QWidget* owner) {
    return Dialogs::instance().message(MessageRequest{caption, text, icon, true, defaultNo}, owner);
}
