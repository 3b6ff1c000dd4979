#include "fbtext.h"

#include "cp1252.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace fbtext {

// Firebird writes the names of its metadata into a message in UTF-8 and the values it quotes in the
// connection's set: a message that is not UTF-8 comes from a WIN1252 connection.
QString decodeMessage(const char* text) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8(QByteArray(text));
    if (utf8.hasError()) s = cp1252::decode(text, static_cast<qsizetype>(std::strlen(text)));
    return s.trimmed();
}

// Firebird's id of a connection character set; kCharsetNone for one the program cannot read texts in.
unsigned charsetId(const QString& name) {
    if (name.compare(QLatin1String("WIN1252"), Qt::CaseInsensitive) == 0) return kCharsetWin1252;
    if (name.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0) return kCharsetUtf8;
    return kCharsetNone;
}

bool isUtf8(unsigned charset) {
    return charset == kCharsetUtf8 || charset == kCharsetUnicodeFss;
}

// The most bytes one character takes in a set: a CHAR(n) or VARCHAR(n) comes as n times that many.
unsigned bytesPerChar(unsigned charset) {
    return charset == kCharsetUtf8 ? 4 : charset == kCharsetUnicodeFss ? 3 : 1;
}

// A text (a column, a blob, a name) in the set it comes in: the connection's, or NONE. Bytes without a
// set (NONE) are Windows-1252 whatever the connection's set: Firebird hands them over as they were
// stored, and the accounting databases that keep texts without a set keep them as Windows wrote them.
QString decodeText(unsigned charset, const char* data, qsizetype size) {
    return isUtf8(charset) ? QString::fromUtf8(data, size) : cp1252::decode(data, size);
}

// A text in a set: the connection's, or NONE (Windows-1252 bytes, as decodeText reads them).
QByteArray encodeText(unsigned charset, const QString& text) {
    return isUtf8(charset) ? text.toUtf8() : cp1252::encode(text);
}

// A CHAR(n) value: exactly its n characters, its own trailing blanks included. In a multi-byte set
// the database pads the value with blanks up to n times the widest character's bytes; those blanks
// beyond the n characters are no part of it. A CHAR(n) without a set is n bytes.
QString fixedText(unsigned charset, const char* data, unsigned length) {
    QString s = decodeText(charset, data, length);
    const unsigned perChar = bytesPerChar(charset);
    if (perChar == 1) return s;
    qsizetype characters = s.size();
    const QChar* p = s.constData();
    for (qsizetype i = 0; i < s.size(); ++i)
        if (p[i].isLowSurrogate()) --characters; // a surrogate pair is one character
    const qsizetype n = length / perChar;
    if (characters > n) s.chop(characters - n);
    return s;
}

QByteArray namesWithoutSetQuery(bool functions) {
    auto holding = [](const char* name, const char* table) {
        return QByteArray("SELECT TRIM(X.") + name + ") FROM " + table +
               " X JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = X.RDB$FIELD_SOURCE WHERE "
               "COALESCE(F.RDB$CHARACTER_SET_ID, 0) = 0 AND (F.RDB$FIELD_TYPE IN (14, 37) OR "
               "(F.RDB$FIELD_TYPE = 261 AND F.RDB$FIELD_SUB_TYPE = 1))";
    };
    QByteArray sql = holding("RDB$RELATION_NAME", "RDB$RELATION_FIELDS") + " UNION " +
                     holding("RDB$PROCEDURE_NAME", "RDB$PROCEDURE_PARAMETERS");
    if (functions) sql += " UNION " + holding("RDB$FUNCTION_NAME", "RDB$FUNCTION_ARGUMENTS");
    return sql;
}

const char* const kFunctionFieldsQuery = "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE "
                                         "RDB$RELATION_NAME = 'RDB$FUNCTION_ARGUMENTS' AND "
                                         "RDB$FIELD_NAME = 'RDB$FIELD_SOURCE'";

// ---- Command texts ----
//
// A command text is sent in the connection's set, and Firebird types what it declares without a set in
// that set too: a text literal, and the text type of a CAST. On a WIN1252 connection these meet a text
// without a set (NONE) as Windows-1252, which it is. On a UTF8 connection they would meet it as UTF-8:
// compared with one, a literal is taken as its UTF-8 bytes (an accented literal finds nothing), and
// joined with one in a CASE, a COALESCE or a concatenation, or cast, the column's Windows-1252 bytes
// are read as UTF-8 and the query fails with «Malformed string». Which texts have no set goes by the
// column, not by the database's default set: a database of default WIN1252 keeps NONE columns in the
// tables made before its default was given. So on a UTF8 connection, a command that names a table, a
// view, a procedure or a function holding a text of set NONE has those declarations given the set
// WIN1252: a literal is written _WIN1252 'text' (_WIN1252 X'<its Windows-1252 bytes>' when it is not
// ASCII, so that the command text stays UTF-8), a CAST's CHAR or VARCHAR gets CHARACTER SET WIN1252;
// met with a text of a set of its own, such a literal is converted into that set as on a WIN1252
// connection. Left as written: a literal with an introducer of its own, a hexadecimal one, a q'...'
// one, one that follows DATE, TIME or TIMESTAMP, one with a character that Windows-1252 lacks; a CAST
// type that names its set or a collation; whatever comments and quoted names hold; a command that
// names nothing holding a NONE text. This is meant for the DML the program runs: DDL, whose grammar
// takes no introducer in some places, is not to be sent through such a connection.

namespace {
bool isWordChar(QChar c) {
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_' || c == u'$');
}

qsizetype skipBlanks(const QString& sql, qsizetype at) {
    while (at < sql.size() && sql[at].isSpace())
        ++at;
    return at;
}

qsizetype wordEnd(const QString& sql, qsizetype at) {
    while (at < sql.size() && isWordChar(sql[at]))
        ++at;
    return at;
}

bool wordIs(const QString& sql, qsizetype from, qsizetype to, QLatin1String word) {
    return QStringView(sql).mid(from, to - from).compare(word, Qt::CaseInsensitive) == 0;
}

// After the AS of a CAST at `from`: where its text type (CHAR, VARCHAR, CHARACTER, CHAR VARYING,
// CHARACTER VARYING, with its length) ends when it names no set nor collation; -1 when what follows is
// no such type.
qsizetype castTextTypeEnd(const QString& sql, qsizetype from) {
    qsizetype at = skipBlanks(sql, from), end = wordEnd(sql, at);
    const bool varchar = wordIs(sql, at, end, QLatin1String("VARCHAR"));
    if (!varchar && !wordIs(sql, at, end, QLatin1String("CHAR")) &&
        !wordIs(sql, at, end, QLatin1String("CHARACTER")))
        return -1;
    if (!varchar) {
        at = skipBlanks(sql, end);
        const qsizetype varying = wordEnd(sql, at);
        if (wordIs(sql, at, varying, QLatin1String("VARYING"))) end = varying;
    }
    at = skipBlanks(sql, end);
    if (at < sql.size() && sql[at] == u'(') {
        const qsizetype close = sql.indexOf(u')', at);
        if (close < 0) return -1;
        end = close + 1;
    }
    at = skipBlanks(sql, end);
    const qsizetype next = wordEnd(sql, at);
    if (wordIs(sql, at, next, QLatin1String("CHARACTER")) || wordIs(sql, at, next, QLatin1String("COLLATE")))
        return -1;
    return end;
}

// The text literal that starts at `start` ('...', or q'<d>...<d>' from its q), as the command text is
// to hold it; `end` is set past it.
QString literal(const QString& sql, qsizetype start, qsizetype& end) {
    const qsizetype n = sql.size();
    QString value;
    if (sql[start] != u'\'') {
        // Closed by the delimiter (or the one that pairs with it) and a quote.
        const qsizetype open = start + 2;
        const char16_t d = open < n ? sql[open].unicode() : u'\'';
        const char16_t close = d == u'(' ? u')' : d == u'[' ? u']' : d == u'{' ? u'}' : d == u'<' ? u'>' : d;
        for (end = open + 1; end + 1 < n && !(sql[end] == close && sql[end + 1] == u'\''); ++end)
            value.append(sql[end]);
        end = std::min(n, end + 2);
    } else {
        for (end = start + 1; end < n; ++end) {
            if (sql[end] != u'\'')
                value.append(sql[end]);
            else if (end + 1 < n && sql[end + 1] == u'\'')
                value.append(sql[++end]);
            else
                break;
        }
        end = std::min(n, end + 1);
    }
    const QString written = sql.mid(start, end - start);
    // The word before it: an introducer (_UTF8 'x'), DATE, TIME or TIMESTAMP, or the X of x'41'.
    qsizetype before = start;
    while (before > 0 && sql[before - 1].isSpace())
        --before;
    qsizetype word = before;
    while (word > 0 && isWordChar(sql[word - 1]))
        --word;
    auto follows = [&](const char* w) { return wordIs(sql, word, before, QLatin1String(w)); };
    if ((before == start && follows("X")) || (word < before && sql[word] == u'_') || follows("DATE") ||
        follows("TIME") || follows("TIMESTAMP") || cp1252::firstUnencodable(value) >= 0)
        return written;
    // Parted from a word that it follows without a blank (ELSE'x').
    const QLatin1String introducer(word < before && before == start ? " _WIN1252 " : "_WIN1252 ");
    for (const QChar c : value)
        if (c.unicode() >= 128)
            return introducer + QLatin1String("X'") + QLatin1String(cp1252::encode(value).toHex().toUpper()) +
                   u'\'';
    return introducer + written;
}
} // namespace

QByteArray commandText(const QString& sql, unsigned charset, const QSet<QString>& namesWithoutSet) {
    if (!isUtf8(charset) || namesWithoutSet.isEmpty()) return encodeText(charset, sql);
    const qsizetype n = sql.size();
    QString out;
    out.reserve(n + n / 4);
    qsizetype at = 0;
    bool names = false; // whether it names one of namesWithoutSet
    // Copies up to `end` as written.
    auto copyTo = [&](qsizetype end) {
        out.append(QStringView(sql).mid(at, end - at));
        at = end;
    };
    while (at < n) {
        const QChar c = sql[at];
        if (c == u'-' && at + 1 < n && sql[at + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', at);
            copyTo(end < 0 ? n : end);
        } else if (c == u'/' && at + 1 < n && sql[at + 1] == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), at + 2);
            copyTo(end < 0 ? n : end + 2);
        } else if (c == u'"') {
            // A quoted name: its doubled quotes are one; it is kept as written.
            qsizetype end = at + 1;
            QString name;
            for (; end < n; ++end) {
                if (sql[end] != u'"')
                    name.append(sql[end]);
                else if (end + 1 < n && sql[end + 1] == u'"')
                    name.append(sql[++end]);
                else
                    break;
            }
            names = names || namesWithoutSet.contains(name);
            copyTo(std::min(n, end + 1));
        } else if (c == u'\'') {
            qsizetype end = 0;
            out.append(literal(sql, at, end));
            at = end;
        } else if (isWordChar(c)) {
            qsizetype end = wordEnd(sql, at);
            if (end < n && sql[end] == u'\'' && wordIs(sql, at, end, QLatin1String("Q"))) {
                out.append(literal(sql, at, end));
                at = end;
                continue;
            }
            const bool as = wordIs(sql, at, end, QLatin1String("AS"));
            // A name without quotes is kept in capitals.
            names = names || namesWithoutSet.contains(sql.mid(at, end - at).toUpper());
            copyTo(end);
            const qsizetype type = as ? castTextTypeEnd(sql, at) : -1;
            if (type >= 0) {
                copyTo(type);
                out.append(QLatin1String(" CHARACTER SET WIN1252"));
            }
        } else {
            copyTo(at + 1);
        }
    }
    return names ? out.toUtf8() : encodeText(charset, sql);
}

} // namespace fbtext
