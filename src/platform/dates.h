#pragma once
// The process-wide short date format, as the Windows regional settings keep it: a pattern of
// "d", "dd", "m", "mm", "yy", "yyyy" and literal characters. "dd/mm/yyyy" while the program
// is idle, "yyyymmdd" while a generation run writes files.
#include <QDate>
#include <QString>

QString ShortDateFormat();
void SetShortDateFormat(const QString& pattern);

// Formats a date by such a pattern ("/" is written as the date separator, which is "/").
QString FormatDatePattern(const QString& pattern, const QDate& date);
// A date in the short date format in force.
QString DateToStr(const QDate& date);
// A time of day as "hh:mm:ss" (the long time format).
QString TimeToStr(const QTime& time);
// A date and time: the date, and the time after a blank unless it is midnight.
QString DateTimeToStr(const QDateTime& dt);
// Reads a date written in the short date format in force; an invalid QDate when it does not fit.
// A year is written with two digits or, where the format has four, with four: one or three digits
// do not fit. A two-digit year falls in the hundred years that start fifty years before the current
// year (in 2026: 1976 to 2075, so "99" is 1999 and "50" is 2050).
QDate StrToDate(const QString& text);
// The same with the current year given (the reading of a two-digit year depends on it).
QDate StrToDate(const QString& text, int currentYear);
// The year of a two-digit year (0 to 99) in the hundred years that start fifty years before currentYear.
int TwoDigitYear(int twoDigits, int currentYear);
