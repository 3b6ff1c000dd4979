#pragma once
// One cell of a query row or an in-memory table, with the text rules the program reads values by:
// NULL reads as empty, CHAR keeps its trailing blanks, a date reads in the short date format in force,
// numbers read in Brazilian form (decimal ",") without thousands separators; NUMERIC stays exact.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <variant>

// An exact decimal: units / 10^scale (the form in which Firebird hands over NUMERIC and DECIMAL).
struct Decimal {
    qint64 units = 0;
    int scale = 0;
    bool operator==(const Decimal&) const = default;
    double toDouble() const;
};

class Value {
public:
    enum class Kind { Null, Text, Integer, Decimal, Float, Date, Time, DateTime, Blob, Boolean };

    Value() = default;
    static Value text(const QString& s) { Value v; v.m_data = s; return v; }
    static Value integer(qint64 i) { Value v; v.m_data = i; return v; }
    static Value decimal(qint64 units, int scale) { Value v; v.m_data = Decimal{units, scale}; return v; }
    static Value real(double d) { Value v; v.m_data = d; return v; }
    static Value date(const QDate& d) { Value v; if (d.isValid()) v.m_data = d; return v; }
    static Value time(const QTime& t) { Value v; if (t.isValid()) v.m_data = t; return v; }
    static Value dateTime(const QDateTime& dt) { Value v; if (dt.isValid()) v.m_data = dt; return v; }
    static Value blob(const QByteArray& b) { Value v; v.m_data = b; return v; }
    static Value boolean(bool b) { Value v; v.m_data = b; return v; }

    Kind kind() const { return static_cast<Kind>(m_data.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    // The value as the program reads it as text (see the header comment).
    QString asString() const;
    qint64 asInteger() const;   // 0 for NULL; text is read as a whole number (0 when it is not)
    double asFloat() const;     // 0 for NULL
    QDate asDate() const;       // invalid for NULL or a non-date
    QTime asTime() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const; // a blob's bytes, or the text in Windows-1252
    bool asBoolean() const;

    const QString* textPtr() const { return std::get_if<QString>(&m_data); }

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, QString, qint64, Decimal, double, QDate, QTime, QDateTime, QByteArray, bool> m_data;
};

// Number texts in Brazilian form without thousands separators.
QString FloatToStr(double value);           // general format: 15 significant digits, no trailing zeros
QString DecimalToStr(const Decimal& value); // exact, no trailing zeros ("12,5", "12", "-0,01")

// The conversion error: a text that is not a whole number, or not a number. The value is quoted as
// QuoteForMessage shows it.
QString IntegerConversionError(QStringView text); // "'<text>' não é um valor inteiro válido."
QString NumberConversionError(QStringView text);  // "'<text>' não é um valor numérico válido."

// The conversions that the program reads typed and stored numbers by; each raises AppError with the
// conversion error when the text is not such a number.
// A whole number: blanks at both ends, an optional sign and decimal digits, within the type's range.
int StrToInt(QStringView text);
qint64 StrToInt64(QStringView text);
// A number in Brazilian form: blanks at both ends, an optional sign, digits with at most one "," as the
// decimal separator, no thousands separator, an optional exponent ("1,5E3"); a finite double.
double StrToFloat(QStringView text);
