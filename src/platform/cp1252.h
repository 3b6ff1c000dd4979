#pragma once
// The single-byte code page of the export files, the register files and the texts of a database
// connection in WIN1252: Windows-1252, the ANSI code page of a Brazilian Windows machine.
#include <QByteArray>
#include <QString>

namespace cp1252 {
// Decodes bytes of Windows-1252 (the five unassigned bytes map to the C1 controls of the same value).
QString decode(const char* data, qsizetype size);
inline QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }
// Encodes to Windows-1252; a character the code page lacks becomes "?".
QByteArray encode(const QString& text);
// Appends the encoding of text to out (no allocation when out has room).
void encodeAppend(const QString& text, QByteArray& out);
// Whether the code page has the character.
bool canEncode(QChar c);
// The position of the first character of text that the code page lacks; -1 when it has them all.
qsizetype firstUnencodable(QStringView text);
} // namespace cp1252
