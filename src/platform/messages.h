#pragma once
// Message boxes and the folder dialog behind one interface, so that a test can answer them.
// The program installs the widget implementation at start; tests install a scripted one.
#include <QString>

class QWidget;

enum class MsgIcon { None, Warning, Error, Information };

struct MessageRequest {
    QString caption;
    QString text;
    MsgIcon icon = MsgIcon::None;
    bool yesNo = false;    // Yes and No buttons instead of OK
    bool defaultNo = true; // with yesNo: No is the default button
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows a modal message; returns true for OK or Yes.
    virtual bool message(const MessageRequest& request, QWidget* owner) = 0;
    // Lets the user choose a folder, starting at startFolder (a path of this machine);
    // returns the chosen folder or an empty text when the dialog was cancelled.
    virtual QString chooseFolder(const QString& caption, const QString& startFolder, QWidget* owner) = 0;

    static Dialogs& instance();
    // Installs an implementation (not owned); nullptr brings back the message boxes.
    static void install(Dialogs* dialogs);
};

// Conveniences over Dialogs::instance().
void ShowMessage(const QString& caption, const QString& text, MsgIcon icon, QWidget* owner = nullptr);
bool AskYesNo(const QString& caption, const QString& text, bool defaultNo, MsgIcon icon = MsgIcon::None,
              QWidget* owner = nullptr);
