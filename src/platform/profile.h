#pragma once
// A reader of INI files as the Windows profile functions read them: "[section]" lines and
// "key=value" lines; sections and keys without regard to case; the value as written after the
// first "=", with blanks at both ends removed; lines of any other shape are passed over.
// A missing or unreadable file reads as empty. The file is read as Windows-1252 (ANSI); a file that
// opens with the UTF-8 mark as UTF-8, one saved as Unicode (UTF-16, with its mark or without it)
// as UTF-16, and one without a mark whose bytes are valid UTF-8 with at least one character of more
// than one byte (as the editors of Linux save it) as UTF-8.
#include <QHash>
#include <QSet>
#include <QString>

class IniFile {
public:
    explicit IniFile(const QString& path);
    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    bool exists() const { return m_exists; }
    // What the file holds, for a message that tells why a setting is missing.
    enum class Content { Missing, Empty, NotText, Text };
    Content content() const { return m_content; }
    // True when the file has a line "[section]" (without regard to case).
    bool hasSection(const QString& section) const { return m_sections.contains(section.toUpper()); }

  private:
    QHash<QString, QString> m_values; // "SECTION\nKEY" in capitals -> value
    QSet<QString> m_sections;         // in capitals
    bool m_exists = false;
    Content m_content = Content::Missing;
};

// The folder of the running executable, with a trailing "/".
QString ExecutableFolder();
// Makes ExecutableFolder answer another folder (tests give each case a folder of its own); empty: the real one.
void SetExecutableFolder(const QString& folder);
