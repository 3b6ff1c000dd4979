/*
 * Turns numbers into Brazilian text, converts a Value's stored kind into the type asked for, and
 * parses typed text strictly into whole numbers or doubles, raising AppError with the matching
 * conversion message.
 */
#include "value.h"

#include "cp1252.h"
#include "dates.h"
#include "errors.h"
#include "messages.h"

#include <cmath>
#include <limits>

double Decimal::toDouble() const { return static_cast<double>(units) / std::pow(10.0, scale); }

// Works from the 15-digit scientific form: 1234.5 gives mantissa digits "12345" after trailing
// zeros are cut, exponent 3, so four integer digits give "1234,5"; 0.001 has exponent -3 and gives
// "0,001"; 1e15 gives "1E+15".
QString FloatToStr(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0) return QStringLiteral("0");
    // 15 significant digits; fixed notation unless the exponent is 15 or more, or below -5.
    QString s = QString::number(value, 'e', 14); // d.dddddddddddddde±XX
    const qsizetype e = s.indexOf(u'e');
    const int exponent = s.mid(e + 1).toInt();
    QString mantissa = s.left(e);
    const bool negative = mantissa.startsWith(u'-');
    if (negative) mantissa.remove(0, 1);
    QString digits = mantissa.remove(u'.');
    while (digits.size() > 1 && digits.endsWith(u'0')) digits.chop(1);
    QString out;
    if (exponent >= 15 || exponent < -5) {
        out = digits.left(1);
        if (digits.size() > 1) out += u',' + digits.mid(1);
        out += u'E' + QString(exponent < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
               QString::asprintf("%02d", std::abs(exponent));
    } else if (exponent < 0) {
        out = QStringLiteral("0,") + QString(-exponent - 1, u'0') + digits;
    } else {
        const qsizetype intLen = exponent + 1;
        if (digits.size() <= intLen) {
            out = digits + QString(intLen - digits.size(), u'0');
        } else {
            out = digits.left(intLen) + u',' + digits.mid(intLen);
        }
    }
    return negative ? u'-' + out : out;
}

QString DecimalToStr(const Decimal& value) {
    const bool negative = value.units < 0;
    // qint64 min has no positive counterpart: go through the unsigned magnitude.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(value.units) : static_cast<quint64>(value.units);
    QString digits = QString::number(magnitude);
    QString out;
    // A non-positive scale appends zeros: units 12 with scale -2 gives "1200".
    if (value.scale <= 0) {
        out = digits + QString(-value.scale, u'0');
        if (magnitude == 0) out = QStringLiteral("0");
    } else {
        // Pads with zeros so that at least one integer digit is left: units 5 with scale 3 becomes
        // "0005", giving "0" and "005", then "0,005".
        if (digits.size() <= value.scale) digits = QString(value.scale - digits.size() + 1, u'0') + digits;
        QString intPart = digits.left(digits.size() - value.scale);
        QString frac = digits.right(value.scale);
        while (frac.endsWith(u'0')) frac.chop(1);
        out = frac.isEmpty() ? intPart : intPart + u',' + frac;
    }
    if (negative && magnitude != 0) out.prepend(u'-');
    return out;
}

QString Value::asString() const {
    switch (kind()) {
    case Kind::Null: return {};
    case Kind::Text: return std::get<QString>(m_data);
    case Kind::Integer: return QString::number(std::get<qint64>(m_data));
    case Kind::Decimal: return DecimalToStr(std::get<Decimal>(m_data));
    case Kind::Float: return FloatToStr(std::get<double>(m_data));
    case Kind::Date: return DateToStr(std::get<QDate>(m_data));
    case Kind::Time: return TimeToStr(std::get<QTime>(m_data));
    case Kind::DateTime: return DateTimeToStr(std::get<QDateTime>(m_data));
    case Kind::Blob: return cp1252::decode(std::get<QByteArray>(m_data));
    case Kind::Boolean: return std::get<bool>(m_data) ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

qint64 Value::asInteger() const {
    switch (kind()) {
    case Kind::Integer: return std::get<qint64>(m_data);
    // Rounds through the double with llround, which rounds halves away from zero: 2,5 gives 3.
    case Kind::Decimal: return static_cast<qint64>(std::llround(std::get<Decimal>(m_data).toDouble()));
    case Kind::Float: return static_cast<qint64>(std::llround(std::get<double>(m_data)));
    case Kind::Boolean: return std::get<bool>(m_data) ? 1 : 0;
    // toLongLong yields 0 for text that is not a whole number.
    case Kind::Text: return std::get<QString>(m_data).trimmed().toLongLong();
    default: return 0;
    }
}

double Value::asFloat() const {
    switch (kind()) {
    case Kind::Integer: return static_cast<double>(std::get<qint64>(m_data));
    case Kind::Decimal: return std::get<Decimal>(m_data).toDouble();
    case Kind::Float: return std::get<double>(m_data);
    case Kind::Text: {
        QString t = std::get<QString>(m_data).trimmed();
        t.replace(u',', u'.');
        return t.toDouble();
    }
    default: return 0;
    }
}

QDate Value::asDate() const {
    if (auto d = std::get_if<QDate>(&m_data)) return *d;
    if (auto dt = std::get_if<QDateTime>(&m_data)) return dt->date();
    return {};
}

QTime Value::asTime() const {
    if (auto t = std::get_if<QTime>(&m_data)) return *t;
    if (auto dt = std::get_if<QDateTime>(&m_data)) return dt->time();
    return {};
}

QDateTime Value::asDateTime() const {
    if (auto dt = std::get_if<QDateTime>(&m_data)) return *dt;
    // A date alone becomes that day at midnight.
    if (auto d = std::get_if<QDate>(&m_data)) return QDateTime(*d, QTime(0, 0));
    return {};
}

QByteArray Value::asBytes() const {
    if (auto b = std::get_if<QByteArray>(&m_data)) return *b;
    // Other kinds are encoded from their text form, so NULL gives an empty array.
    return cp1252::encode(asString());
}

bool Value::asBoolean() const {
    if (auto b = std::get_if<bool>(&m_data)) return *b;
    // Text is read through asInteger: "2" is true, "abc" is false.
    return asInteger() != 0;
}

QString IntegerConversionError(QStringView text) {
    return QStringLiteral("'%1' não é um valor inteiro válido.").arg(QuoteForMessage(text));
}

QString NumberConversionError(QStringView text) {
    return QStringLiteral("'%1' não é um valor numérico válido.").arg(QuoteForMessage(text));
}

namespace {
// Sign and digits only; false outside [minimo, maximo] or for anything else.
bool leInteiro(QStringView text, qint64 minimo, qint64 maximo, qint64& out) {
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool menos = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) menos = t[i++] == u'-';
    if (i == t.size()) return false;
    // Accumulated as a negative number, whose range reaches one further than the positive one.
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9') return false;
        const int d = c - u'0';
        // Refuses the digit when v * 10 - d would fall below the minimum; integer division
        // truncates toward zero, so this bound is exact and "-9223372036854775808" is accepted.
        if (v < (std::numeric_limits<qint64>::min() + d) / 10) return false;
        v = v * 10 - d;
    }
    if (!menos) {
        // Without a minus sign, the minimum itself has no positive counterpart, so
        // "9223372036854775808" is refused here.
        if (v < -std::numeric_limits<qint64>::max()) return false;
        v = -v;
    }
    if (v < minimo || v > maximo) return false;
    out = v;
    return true;
}
} // namespace

int StrToInt(QStringView text) {
    qint64 v = 0;
    if (!leInteiro(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v))
        throw AppError(IntegerConversionError(text));
    return int(v);
}

qint64 StrToInt64(QStringView text) {
    qint64 v = 0;
    if (!leInteiro(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), v))
        throw AppError(IntegerConversionError(text));
    return v;
}

double StrToFloat(QStringView text) {
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
    qsizetype digitos = 0;
    bool virgula = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.unicode() >= u'0' && c.unicode() <= u'9') {
            ++digitos;
        } else if (c == u',' && !virgula) {
            virgula = true;
        } else {
            break;
        }
    }
    bool ok = digitos > 0;
    if (ok && i < t.size()) { // the exponent: "E" or "e", an optional sign, at least one digit
        ok = t[i] == u'e' || t[i] == u'E';
        ++i;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
        qsizetype expoente = 0;
        for (; i < t.size() && t[i].unicode() >= u'0' && t[i].unicode() <= u'9'; ++i)
            ++expoente;
        ok = ok && expoente > 0 && i == t.size();
    }
    double d = 0;
    if (ok) d = t.toString().replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(d)) throw AppError(NumberConversionError(text));
    return d;
}
