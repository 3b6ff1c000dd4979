/*
 * Formats and parses dates through one shared short-date pattern, "dd/mm/yyyy" until
 * SetShortDateFormat replaces it for DateToStr, DateTimeToStr and StrToDate alike. Both directions
 * walk the pattern with forEachToken, which yields runs of d, m or y letters and single literal
 * characters. Two-digit years fall in a hundred-year window around the current year.
 */
#include "dates.h"

namespace {
QString g_shortDateFormat = QStringLiteral("dd/mm/yyyy");

// Splits a pattern into runs of the same letter (d, m, y) and literal characters.
template <typename Fn> void forEachToken(const QString& pattern, Fn fn) {
    // d, m and y match in either case; every other character, other letters included, is a
    // one-character literal: "dd/mm/yyyy" yields dd, /, mm, /, yyyy.
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i].toLower();
        qsizetype j = i + 1;
        if (c == u'd' || c == u'm' || c == u'y') {
            while (j < pattern.size() && pattern[j].toLower() == c)
                ++j;
        }
        fn(c, j - i, pattern.mid(i, j - i));
        i = j;
    }
}
} // namespace

QString ShortDateFormat() {
    return g_shortDateFormat;
}
void SetShortDateFormat(const QString& pattern) {
    g_shortDateFormat = pattern;
}

QString FormatDatePattern(const QString& pattern, const QDate& date) {
    QString out;
    if (!date.isValid()) return out;
    forEachToken(pattern, [&](QChar c, qsizetype n, const QString& literal) {
        // One letter prints without padding and two or more with two digits; one or two y print
        // the year modulo 100, three or more four digits: 5 March 2024 with "d/m/yy" gives
        // "5/3/24".
        if (c == u'd')
            out += n >= 2 ? QString::asprintf("%02d", date.day()) : QString::number(date.day());
        else if (c == u'm')
            out += n >= 2 ? QString::asprintf("%02d", date.month()) : QString::number(date.month());
        else if (c == u'y')
            out += n <= 2 ? QString::asprintf("%02d", date.year() % 100)
                          : QString::asprintf("%04d", date.year());
        else
            out += literal;
    });
    return out;
}

QString DateToStr(const QDate& date) {
    return FormatDatePattern(g_shortDateFormat, date);
}

QString TimeToStr(const QTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("hh:mm:ss")) : QString();
}

QString DateTimeToStr(const QDateTime& dt) {
    if (!dt.isValid()) return {};
    QString out = DateToStr(dt.date());
    // A time of exactly midnight is left out.
    if (dt.time() != QTime(0, 0)) out += u' ' + TimeToStr(dt.time());
    return out;
}

int TwoDigitYear(int twoDigits, int currentYear) {
    const int first = currentYear - 50;
    // The window starts 50 years back, is rounded down to its century (a floor modulo for negative
    // years) and takes the digits, then moves up a century if still before the window: with 2024,
    // 80 gives 1980 and 30 gives 2030.
    int year = first - ((first % 100) + 100) % 100 + twoDigits;
    if (year < first) year += 100;
    return year;
}

QDate StrToDate(const QString& text) {
    return StrToDate(text, QDate::currentDate().year());
}

QDate StrToDate(const QString& text, int currentYear) {
    const QString t = text.trimmed();
    int day = 0, month = 0, year = 0;
    qsizetype pos = 0;
    bool ok = true;
    forEachToken(g_shortDateFormat, [&](QChar c, qsizetype n, const QString& literal) {
        if (!ok) return;
        if (c == u'd' || c == u'm' || c == u'y') {
            // Fixed-width fields when the pattern has no separators around them; otherwise up to the next
            // non-digit.
            qsizetype len = 0;
            // Each field reads digits up to its width and stops earlier at a non-digit: "5/3/24"
            // against "dd/mm/yyyy" reads 5, 3 and 24.
            const qsizetype maxLen = (c == u'y') ? (n <= 2 ? 2 : 4) : 2;
            while (pos + len < t.size() && t[pos + len].isDigit() && len < maxLen)
                ++len;
            if (len == 0) {
                ok = false;
                return;
            }
            const int v = t.mid(pos, len).toInt();
            pos += len;
            if (c == u'd')
                day = v;
            else if (c == u'm')
                month = v;
            // A year of one or three digits is a year left unfinished, not a year of the first centuries.
            else if (len == 2)
                year = TwoDigitYear(v, currentYear);
            else if (len == 4)
                year = v;
            else
                ok = false;
        } else {
            if (t.mid(pos, literal.size()) != literal) {
                ok = false;
                return;
            }
            pos += literal.size();
        }
    });
    // Leftover text gives an invalid date, and QDate turns impossible values such as 31 February
    // into an invalid date too.
    if (!ok || pos != t.size()) return {};
    return QDate(year, month, day);
}
