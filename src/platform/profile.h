#pragma once
// A reader of INI files as the Windows profile functions read them: "[section]" lines and
// "key=value" lines; sections and keys without regard to case; the value as written after the
// first "=", with blanks at both ends removed; lines of any other shape are passed over.
// A missing or unreadable file reads as empty.
#include <QHash>
#include <QString>

class IniFile {
public:
    explicit IniFile(const QString& path);
    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    bool exists() const { return m_exists; }

private:
    QHash<QString, QString> m_values; // "SECTION\nKEY" in capitals -> value
    bool m_exists = false;
};

// The folder of the running executable, with a trailing "/".
QString ExecutableFolder();
// Makes ExecutableFolder answer another folder (tests give each case a folder of its own); empty: the real one.
void SetExecutableFolder(const QString& folder);
