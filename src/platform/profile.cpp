#include "profile.h"

#include "cp1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

IniFile::IniFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    m_exists = true;
    QByteArray data = file.readAll();
    // An INI file is ANSI; one that opens with the UTF-8 mark says that it is UTF-8.
    const bool utf8 = data.startsWith("\xEF\xBB\xBF");
    if (utf8) data.remove(0, 3);
    const QString text = utf8 ? QString::fromUtf8(data) : cp1252::decode(data);
    QString section;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            if (close > 0) section = line.mid(1, close - 1).trimmed().toUpper();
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
