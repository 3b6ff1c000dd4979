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
    // A message of several lines, as a database's: each line on its own ("-No such file or directory").
    if (systemText.contains(u'\n')) {
        QStringList lines = systemText.split(u'\n');
        for (QString& line : lines)
            line = SystemErrorText(line);
        return lines.join(u'\n');
    }
    const QString text = systemText.trimmed();
    for (const Reason& r : kReasons)
        if (writtenAs(r, text)) return QString::fromUtf8(r.portuguese);
    // A reason after a colon ("<what failed>: <reason>") or a dash ("-<reason>").
    const qsizetype colon = text.lastIndexOf(QLatin1String(": "));
    const qsizetype start = colon > 0 ? colon + 2 : text.startsWith(u'-') ? 1 : -1;
    if (start > 0) {
        const QString tail = text.mid(start);
        for (const Reason& r : kReasons)
            if (writtenAs(r, tail)) return text.left(start) + QString::fromUtf8(r.portuguese);
    }
    return systemText;
}

QString FileErrorText(const QFileDevice& file) {
    return SystemErrorText(file.errorString());
}
