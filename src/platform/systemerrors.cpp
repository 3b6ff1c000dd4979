#include "systemerrors.h"

#include <QCoreApplication>
#include <QFileDevice>

#include <cerrno>
#include <cstring>

namespace {

struct Reason {
    int code;
    const char* qtText; // the text Qt writes itself for this number (untranslated), or null
    const char* portuguese;
};

// Qt writes a few reasons itself, in English, and takes the rest from strerror().
const Reason kReasons[] = {
    {ENOENT, "No such file or directory", "arquivo ou pasta inexistente"},
    {EACCES, "Permission denied", "permissão negada"},
    {ENOSPC, "No space left on device", "não há espaço livre no disco"},
    {EROFS, nullptr, "o sistema de arquivos é somente leitura"},
    {ENOTDIR, nullptr, "uma parte do caminho não é uma pasta"},
    {EISDIR, "file to open is a directory", "o caminho é uma pasta"},
    {EFBIG, nullptr, "arquivo grande demais"},
    {EDQUOT, nullptr, "cota de disco excedida"},
};

// Every way the reason may have been written: the C library's text in this process's language, Qt's
// own text, and Qt's text as a loaded translation gives it.
bool writtenAs(const Reason& r, const QString& text) {
    if (text == QString::fromLocal8Bit(std::strerror(r.code))) return true;
    if (!r.qtText) return false;
    const QString qt = QString::fromLatin1(r.qtText);
    return text.compare(qt, Qt::CaseInsensitive) == 0 ||
           text == QCoreApplication::translate("QIODevice", r.qtText);
}

} // namespace

QString SystemErrorText(int code) {
    for (const Reason& r : kReasons)
        if (r.code == code) return QString::fromUtf8(r.portuguese);
    return QString::fromLocal8Bit(std::strerror(code));
}

QString SystemErrorText(const QString& systemText) {
    const QString text = systemText.trimmed();
    for (const Reason& r : kReasons)
        if (writtenAs(r, text)) return QString::fromUtf8(r.portuguese);
    // A reason after a colon: "<what failed>: <reason>".
    const qsizetype colon = text.lastIndexOf(QLatin1String(": "));
    if (colon > 0) {
        const QString tail = text.mid(colon + 2);
        for (const Reason& r : kReasons)
            if (writtenAs(r, tail)) return text.left(colon + 2) + QString::fromUtf8(r.portuguese);
    }
    return systemText;
}

QString FileErrorText(const QFileDevice& file) {
    return SystemErrorText(file.errorString());
}
