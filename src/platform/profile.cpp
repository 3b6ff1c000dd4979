#include "profile.h"

#include "cp1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {
// UTF-16 without its mark: ASCII text then has a NUL in every other byte (the high half of each
// character), which no ANSI or UTF-8 text has. Returns 0 (none), 1 (little-endian) or 2 (big-endian).
int utf16SemMarca(const QByteArray& data) {
    if (data.size() < 4 || data.size() % 2 != 0) return 0;
    qsizetype nulosPares = 0, nulosImpares = 0;
    for (qsizetype i = 0; i < data.size(); i += 2) {
        nulosPares += data[i] == '\0';
        nulosImpares += data[i + 1] == '\0';
    }
    const qsizetype metade = data.size() / 2;
    if (nulosImpares * 10 >= metade * 9 && nulosPares * 10 < metade) return 1;
    if (nulosPares * 10 >= metade * 9 && nulosImpares * 10 < metade) return 2;
    return 0;
}

QString utf16(const QByteArray& data, bool bigEndian) {
    QString out(data.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i) {
        const auto a = static_cast<unsigned char>(data[2 * i]),
                   b = static_cast<unsigned char>(data[2 * i + 1]);
        out[i] = QChar(char16_t(bigEndian ? (a << 8) | b : (b << 8) | a));
    }
    return out;
}

// Text that an editor saved as UTF-8 without the mark (as the editors of Linux do): every byte
// sequence a valid UTF-8 one (no overlong form, no surrogate, nothing past U+10FFFF) and at least one
// of them a character of more than one byte. Windows-1252 text with accented letters almost never
// forms such sequences; text of ASCII alone reads the same either way.
bool utf8SemMarca(const QByteArray& data) {
    bool multibyte = false;
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned char min = 0x80, max = 0xBF; // the allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) min = 0xA0; // overlong
            if (c == 0xED) max = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) min = 0x90; // overlong
            if (c == 0xF4) max = 0x8F; // past U+10FFFF
        } else {
            return false;
        }
        if (i + extra >= n) return false;
        if (p[i + 1] < min || p[i + 1] > max) return false;
        for (int k = 2; k <= extra; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        multibyte = true;
        i += extra + 1;
    }
    return multibyte;
}

// A text whose control characters (other than line ends and tabs) are more than a tenth of it is no
// INI file but some other file (a picture, a document saved in another format).
bool pareceBinario(const QString& text) {
    qsizetype controles = 0;
    for (QChar c : text)
        controles += c.unicode() < 0x20 && c != u'\n' && c != u'\r' && c != u'\t';
    return controles * 10 > text.size();
}
} // namespace

IniFile::IniFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    m_exists = true;
    QByteArray data = file.readAll();
    // An INI file is ANSI; one that opens with the UTF-8 mark says that it is UTF-8, and one that opens
    // with the UTF-16 mark (what the editors of Windows save as "Unicode") that it is UTF-16. Without a
    // mark, bytes that can only be UTF-8 are read as UTF-8.
    QString text;
    if (data.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(data.sliced(3));
    } else if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        text = utf16(data.sliced(2), data.startsWith("\xFE"));
    } else if (const int u16 = utf16SemMarca(data)) {
        text = utf16(data, u16 == 2);
    } else if (utf8SemMarca(data)) {
        text = QString::fromUtf8(data);
    } else {
        text = cp1252::decode(data);
    }
    m_content = text.trimmed().isEmpty() ? Content::Empty
                : pareceBinario(text)    ? Content::NotText
                                         : Content::Text;
    QString section;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            if (close > 0) {
                section = line.mid(1, close - 1).trimmed().toUpper();
                m_sections.insert(section);
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || section.isEmpty()) continue;
        const QString key = line.left(eq).trimmed().toUpper();
        QString value = line.mid(eq + 1).trimmed();
        // The profile functions drop one pair of quotes around a whole value.
        if (value.size() >= 2 && ((value.startsWith(u'"') && value.endsWith(u'"')) ||
                                  (value.startsWith(u'\'') && value.endsWith(u'\''))))
            value = value.mid(1, value.size() - 2);
        const QString id = section + u'\n' + key;
        if (!m_values.contains(id)) m_values.insert(id, value);
    }
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    auto it = m_values.constFind(section.toUpper() + u'\n' + key.toUpper());
    return it == m_values.constEnd() ? defaultValue : it.value();
}

namespace {
QString g_executableFolder;
}

void SetExecutableFolder(const QString& folder) { g_executableFolder = folder; }

QString ExecutableFolder() {
    if (!g_executableFolder.isEmpty()) return g_executableFolder.endsWith(u'/') ? g_executableFolder : g_executableFolder + u'/';
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    if (!dir.endsWith(u'/')) dir += u'/';
    return dir;
}
