#pragma once
// Message boxes and the folder dialog behind one interface, so that a test can answer them and code
// without widgets (the export engine) can ask them. The widget implementation lives on the window
// side (platform/messagebox.h) and the program makes it the standard one at start; tests install a
// scripted one over it.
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
    // Installs an implementation (not owned); nullptr brings back the standard one.
    static void install(Dialogs* dialogs);
    // The standard implementation (not owned): the message boxes, once the program has set them up.
    // Until then messages go to the standard error output and questions take their default answer.
    static void setStandard(Dialogs* dialogs);
    // While the program ends, no box opens: messages go to the standard error output and questions
    // take their default answer, whatever implementation is installed.
    static void setQuiet(bool quiet);
};

// A value quoted in a message (a setting, a path, a text typed): every control character shown as its
// visible symbol (a NUL as "␀"), so that nothing after it is lost, and a text longer than maxLength
// cut to its first maxLength characters followed by "…".
QString QuoteForMessage(QStringView value, qsizetype maxLength = 200);
// A whole message as a box shows it: control characters but line breaks and tabs shown as their
// symbols; a line longer than 1000 characters keeps its first and last 500 with "…" between them,
// so that a reason at the end of a line stays.
QString ReadableMessage(const QString& text);

// Conveniences over Dialogs::instance(); both show the text through ReadableMessage.
void ShowMessage(const QString& caption, const QString& text, MsgIcon icon, QWidget* owner = nullptr);
bool AskYesNo(const QString& caption, const QString& text, bool defaultNo, MsgIcon icon = MsgIcon::None,
              QWidget* owner = nullptr);
