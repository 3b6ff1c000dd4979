/*
 * Chooses which Dialogs implementation answers each request, and prepares message text before it
 * is shown. Dialogs::instance checks quiet mode first, then an installed implementation, then the
 * standard one. Failing all three, it uses a console implementation that writes to standard error.
 * ShowMessage and AskYesNo build a MessageRequest with the text passed through ReadableMessage,
 * and send it to whatever instance() returns at the moment of the call.
 */
#include "messages.h"

#include <algorithm>
#include <cstdio>

namespace {
// Without a screen (the benchmark, a tool run from a script) a message goes to the standard error
// output; a question takes its default answer and the folder dialog is cancelled.
class ConsoleDialogs : public Dialogs {
  public:
    bool message(const MessageRequest& r, QWidget*) override {
        std::fprintf(stderr, "%s: %s\n", r.caption.toLocal8Bit().constData(),
                     r.text.toLocal8Bit().constData());
        // A question gets its default answer: Yes (true) only when defaultNo is false.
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

namespace {
// The Unicode control pictures: U+2400 + code for U+0000 to U+001F, U+2421 for DEL.
QChar visivel(QChar c) {
    // U+0000 becomes U+2400 and a tab (U+0009) becomes U+2409; characters from U+0020 upwards pass
    // unchanged, except DEL.
    if (c.unicode() < 0x20) return QChar(char16_t(0x2400 + c.unicode()));
    if (c.unicode() == 0x7F) return QChar(char16_t(0x2421));
    return c;
}

constexpr qsizetype kMaiorLinha = 1000;
} // namespace

QString QuoteForMessage(QStringView value, qsizetype maxLength) {
    const bool corta = value.size() > maxLength;
    QString out;
    // One extra slot holds the ellipsis added when the value is cut.
    out.reserve(std::min(value.size(), maxLength) + 1);
    for (QChar c : corta ? value.left(maxLength) : value)
        out += visivel(c);
    if (corta) out += QChar(u'\u2026');
    return out;
}

QString ReadableMessage(const QString& text) {
    QString out;
    // The reservation is capped at 64 000 characters, so a huge text does not reserve its whole
    // size up front.
    out.reserve(std::min<qsizetype>(text.size(), 64 * kMaiorLinha));
    auto acrescenta = [&out](QStringView parte) {
        for (QChar c : parte)
            out += (c == u'\t' || c == u'\r') ? c : visivel(c);
    };
    qsizetype inicio = 0;
    // The <= gives a text that ends with a line feed a final empty line, and gives an empty text
    // one pass that returns empty. For "ab\n": the first pass takes "ab" and appends the break,
    // the second takes an empty line, and the loop ends at 4.
    while (inicio <= text.size()) {
        qsizetype fim = text.indexOf(u'\n', inicio);
        if (fim < 0) fim = text.size();
        const QStringView linha = QStringView(text).mid(inicio, fim - inicio);
        // A 1500-character line keeps characters 0 to 499, then the ellipsis, then characters 1000
        // to 1499.
        if (linha.size() > kMaiorLinha) {
            acrescenta(linha.left(kMaiorLinha / 2));
            out += QChar(u'\u2026');
            acrescenta(linha.right(kMaiorLinha / 2));
        } else {
            acrescenta(linha);
        }
        // A break is written only where the input had one, so the output ends with a line feed
        // exactly when the input does.
        if (fim < text.size()) out += u'\n';
        inicio = fim + 1;
    }
    return out;
}

void ShowMessage(const QString& caption, const QString& text, MsgIcon icon, QWidget* owner) {
    Dialogs::instance().message(MessageRequest{caption, ReadableMessage(text), icon, false, false}, owner);
}

bool AskYesNo(const QString& caption, const QString& text, bool defaultNo, MsgIcon icon, QWidget* owner) {
    return Dialogs::instance().message(MessageRequest{caption, ReadableMessage(text), icon, true, defaultNo},
                                       owner);
}
