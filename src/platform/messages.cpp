#include "messages.h"

#include <cstdio>

namespace {
// Without a screen (the benchmark, a tool run from a script) a message goes to the standard error
// output; a question takes its default answer and the folder dialog is cancelled.
class ConsoleDialogs : public Dialogs {
  public:
    bool message(const MessageRequest& r, QWidget*) override {
        std::fprintf(stderr, "%s: %s\n", r.caption.toLocal8Bit().constData(),
                     r.text.toLocal8Bit().constData());
        return r.yesNo ? !r.defaultNo : true;
    }
    QString chooseFolder(const QString&, const QString&, QWidget*) override { return {}; }
};

ConsoleDialogs g_consoleDialogs;
Dialogs* g_standard = nullptr;
Dialogs* g_dialogs = nullptr;
bool g_quiet = false;
} // namespace

Dialogs& Dialogs::instance() {
    if (g_quiet) return g_consoleDialogs;
    if (g_dialogs) return *g_dialogs;
    return g_standard ? *g_standard : g_consoleDialogs;
}
void Dialogs::install(Dialogs* dialogs) {
    g_dialogs = dialogs;
}
void Dialogs::setStandard(Dialogs* dialogs) {
    g_standard = dialogs;
}
void Dialogs::setQuiet(bool quiet) {
    g_quiet = quiet;
}

void ShowMessage(const QString& caption, const QString& text, MsgIcon icon, QWidget* owner) {
    Dialogs::instance().message(MessageRequest{caption, text, icon, false, false}, owner);
}

bool AskYesNo(const QString& caption, const QString& text, bool defaultNo, MsgIcon icon, QWidget* owner) {
    return Dialogs::instance().message(MessageRequest{caption, text, icon, true, defaultNo}, owner);
}
