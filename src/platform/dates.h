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
QDate StrToDate(const QString& text);
