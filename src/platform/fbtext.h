#pragma once
// How texts travel between the program and Firebird: the character sets a connection reads and writes
// its texts in, what a text without a set (NONE) is, the database's messages, and a command's text as
// the connection sends it. Pure functions: the connection (firebird.cpp) applies them.
#include <QByteArray>
#include <QSet>
#include <QString>

namespace fbtext {

// Firebird's ids of the character sets the program meets.
constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUnicodeFss = 3;
constexpr unsigned kCharsetUtf8 = 4;
constexpr unsigned kCharsetWin1252 = 53;

// A message of the database (its status formatted), whichever set its quoted values come in.
QString decodeMessage(const char* text);

// Firebird's id of a connection character set; kCharsetNone for one the program cannot read texts in.
unsigned charsetId(const QString& name);
bool isUtf8(unsigned charset);
// The most bytes one character takes in a set: a CHAR(n) or VARCHAR(n) comes as n times that many.
unsigned bytesPerChar(unsigned charset);

// A text in the set it comes in (the connection's, or NONE: Windows-1252 bytes), and back.
QString decodeText(unsigned charset, const char* data, qsizetype size);
QByteArray encodeText(unsigned charset, const QString& text);
// A CHAR(length bytes) value: exactly its characters, its own trailing blanks included.
QString fixedText(unsigned charset, const char* data, unsigned length);

// The query whose rows name the tables, views and procedures, and with `functions` the functions, that
// hold a text of set NONE (a column, a text blob, a parameter), one name a row as Firebird keeps it.
QByteArray namesWithoutSetQuery(bool functions);
// A query with a row when the server keeps a field for each argument of a function (Firebird 3 on, which
// brought functions written in SQL): only then does namesWithoutSetQuery name functions.
extern const char* const kFunctionFieldsQuery;

// The command text in the connection's set. On a UTF8 connection, when the command names one of
// namesWithoutSet (the tables, views, procedures and functions that hold a text of set NONE, by their
// names as Firebird keeps them), its text literals and CAST text types are declared WIN1252, so that
// they meet those texts as on a WIN1252 connection (see fbtext.cpp).
QByteArray commandText(const QString& sql, unsigned charset, const QSet<QString>& namesWithoutSet);

} // namespace fbtext
