/*
 * Writes a DataTable as an XML data packet and reads such packets back into a table. A packet is a
 * DATAPACKET whose METADATA lists FIELD elements and whose ROWDATA holds ROW elements carrying
 * their values as attributes, with the whole file encoded as Windows-1252. DataPacketBytes first
 * checks every field name, then writes one FIELD per field and one ROW per visible row through
 * valueText and appendEscaped, and encodes the text at the end. Reading goes from
 * ReadDataPacketFile through LoadDataPacketBytes into a PacketReader, which parses the whole
 * packet into its own members and touches the table only in commit. In FromFile mode the table
 * takes the file's fields; in Fixed mode the table keeps its fields and file columns are matched
 * to them by name.
 */
#include "datapacket.h"

#include "cp1252.h"
#include "dates.h"
#include "errors.h"
#include "systemerrors.h"
#include "wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// ---------------------------------------------------------------------------------------------------
// Writing

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

// The range of the format's whole numbers ("i4").
constexpr qint64 kMinInteger = -2147483647LL - 1;
// Both bounds are compared in 64-bit arithmetic, on write by valueText and on read by parseValue,
// so 2147483648 is caught instead of wrapping.
constexpr qint64 kMaxInteger = 2147483647LL;
// Used as the closing "não é %1" phrase of the range messages, on both the write and the read
// side.
const QString kIntegerRange = QStringLiteral("um número inteiro de -2147483648 a 2147483647");

// Never returns. The refuse lambda in valueText relies on this to need no return statement of its
// own.
[[noreturn]] void writeFailure(const QString& fileName, const QString& problem) {
    throw AppError(
        QStringLiteral("Não foi possível gravar o arquivo %1: %2.").arg(quoted(fileName), problem));
}

// Attribute text with the escapes of the format. Characters that XML cannot carry at all (the control
// characters other than tab, CR and LF) become "?", as do the characters Windows-1252 lacks.
void appendEscaped(QString& out, const QString& text) {
    // Values go inside double-quoted attributes, so the markup characters and both quote
    // characters are escaped. CR, LF and tab become numeric references because XML attribute-value
    // normalization would otherwise turn them into spaces on read. For example, a<b is written as
    // a&lt;b.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'\'':
            out += QLatin1String("&apos;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\r':
            out += QLatin1String("&#013;");
            break;
        case u'\n':
            out += QLatin1String("&#010;");
            break;
        case u'\t':
            out += QLatin1String("&#009;");
            break;
        case u'\\':
            out += QLatin1String("&#092;");
            break;
        default:
            // Only controls other than the three handled above reach this branch; for example,
            // U+0001 is written as "?".
            out += c.unicode() < 0x20 ? QChar(u'?') : c;
        }
    }
}

// The character at i of text for a message: a whole pair where it is half of a surrogate pair.
QString characterAt(const QString& text, qsizetype i) {
    // The index comes from firstUnencodable. A surrogate half is never encodable, so the search
    // stops at the high half, and this keeps the low half with it so the message shows the whole
    // character.
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return text.mid(i, 2);
    return text.mid(i, 1);
}

// Why Windows-1252 cannot carry the text; empty when it can.
QString unencodable(const QString& text) {
    // An empty result means the whole text encodes, and callers test for exactly that with
    // isEmpty.
    const qsizetype i = cp1252::firstUnencodable(text);
    if (i < 0) return {};
    return QStringLiteral("o caractere %1, que a codificação Windows-1252 não representa")
        .arg(quoted(characterAt(text, i)));
}

// A field name must be usable as a ROW attribute name.
bool writableName(const QString& name) {
    // The first character must be a letter or underscore, and the rest letters, digits, "_", "-"
    // or ".". The letter tests accept non-ASCII letters too.
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_')) return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.')) return false;
    // RowState is refused in any case because the writer puts a RowState attribute on each ROW
    // when a change log is kept, and one element cannot carry two attributes of the same name.
    return name.compare(QLatin1String("RowState"), Qt::CaseInsensitive) != 0;
}

// Several table types share one packet name. A FixedChar or Memo field written here reads back
// through parseFieldType as String, and a Decimal reads back as Float.
QString fieldTypeName(FieldType type) {
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
        return QStringLiteral("string");
    case FieldType::Integer:
        return QStringLiteral("i4");
    case FieldType::Float:
    case FieldType::Decimal:
        return QStringLiteral("r8");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::Time:
        return QStringLiteral("time");
    case FieldType::DateTime:
        return QStringLiteral("dateTime");
    case FieldType::Boolean:
        return QStringLiteral("boolean");
    case FieldType::Blob:
        return QStringLiteral("bin.hex");
    }
    return {};
}

QString r8Text(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString timeText(const QTime& t) {
    // The millisecond part appears only when it is nonzero: 08:30:00 gives "08:30:00", and
    // 08:30:00.250 gives "08:30:00.250".
    return t.toString(t.msec() == 0 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm:ss.zzz"));
}

QString dateText(const QDate& d, bool& ok) {
    // Only years 1 to 9999 fit the four zero-padded year digits, followed by two for the month and
    // two for the day. That is the eight-digit form parseDate reads back.
    ok = d.isValid() && d.year() >= 1 && d.year() <= 9999;
    return ok ? QString::asprintf("%04d%02d%02d", d.year(), d.month(), d.day()) : QString();
}

// The attribute text of a value in a field of the given type; empty when the field holds no value.
// A value held as text (the register windows copy their fields by text) is read by the program's text
// rules: numbers in Brazilian form, dates in the short date format in force.
QString valueText(const FieldDef& field, const Value& v, const QString& fileName, int rowNumber) {
    // An empty result makes DataPacketBytes leave the attribute out of the ROW, so a null value is
    // written as nothing at all.
    if (v.isNull()) return {};
    // Declared to return QString so each branch can write return refuse(...).
    auto refuse = [&](const QString& what) -> QString {
        writeFailure(fileName, QStringLiteral("o valor %1 do campo %2 no registro %3 não é %4")
                                   .arg(quoted(v.asString()), field.name, QString::number(rowNumber), what));
    };
    // textPtr is non-null when the value is held as text. A blank text then counts as no value in
    // the number, date and time branches.
    const QString* text = v.textPtr();
    const QString trimmed = text ? text->trimmed() : QString();
    switch (field.type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
        return v.asString();
    // Boolean values go through asInteger as well.
    case FieldType::Integer: {
        // "i4": 32 bits.
        qint64 i = 0;
        switch (v.kind()) {
        case Value::Kind::Integer:
        case Value::Kind::Boolean:
            i = v.asInteger();
            break;
        case Value::Kind::Decimal:
        case Value::Kind::Float: {
            // std::round rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The
            // negated test is also false for NaN, so NaN is refused before the cast.
            const double d = std::round(v.asFloat());
            if (!(d >= kMinInteger && d <= kMaxInteger)) return refuse(kIntegerRange);
            i = static_cast<qint64>(d);
            break;
        }
        case Value::Kind::Text: {
            if (trimmed.isEmpty()) return {};
            bool ok = false;
            // toLongLong takes only digits with an optional sign, so "12,0" or "1.000" are refused
            // here.
            i = trimmed.toLongLong(&ok);
            if (!ok) return refuse(QStringLiteral("um valor inteiro válido"));
            break;
        }
        default:
            return refuse(QStringLiteral("um valor inteiro válido"));
        }
        // Checked after every kind: 3000000000, whether it arrived as an integer or as text, is
        // refused with kIntegerRange.
        if (i < kMinInteger || i > kMaxInteger) return refuse(kIntegerRange);
        return QString::number(i);
    }
    case FieldType::Float:
    case FieldType::Decimal:
        switch (v.kind()) {
        case Value::Kind::Integer:
            return QString::number(v.asInteger());
        case Value::Kind::Decimal:
            // The packet's separator is "."; a decimal whose text reads "12,50" is written as
            // "12.50".
            return v.asString().replace(u',', u'.'); // exact
        case Value::Kind::Float:
            return r8Text(v.asFloat());
        case Value::Kind::Text: {
            if (trimmed.isEmpty()) return {};
            bool ok = false;
            const double d = QString(trimmed).replace(u',', u'.').toDouble(&ok);
            return ok ? r8Text(d) : refuse(QStringLiteral("um valor numérico válido"));
        }
        default:
            return refuse(QStringLiteral("um valor numérico válido"));
        }
    case FieldType::Date: {
        // A value held as text is read with StrToDate, the short date format in force, instead of
        // asDate.
        QDate d = v.asDate();
        if (text) {
            if (trimmed.isEmpty()) return {};
            d = StrToDate(trimmed);
        }
        bool ok = false;
        const QString out = dateText(d, ok);
        return ok ? out : refuse(QStringLiteral("uma data válida"));
    }
    case FieldType::Time: {
        QTime t = v.asTime();
        if (text) {
            if (trimmed.isEmpty()) return {};
            // Formats are tried in order and the first valid one wins. "08:30" fails both forms
            // with seconds and matches "HH:mm".
            for (const char* format : {"HH:mm:ss", "HH:mm:ss.zzz", "HH:mm"}) {
                t = QTime::fromString(trimmed, QLatin1String(format));
                if (t.isValid()) break;
            }
        }
        return t.isValid() ? timeText(t) : refuse(QStringLiteral("uma hora válida"));
    }
    case FieldType::DateTime: {
        // From text only a date is read, and its time is set to midnight. The output is the
        // eight-digit date, "T", and the time.
        QDateTime dt = v.asDateTime();
        if (text) {
            if (trimmed.isEmpty()) return {};
            const QDate d = StrToDate(trimmed);
            dt = d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
        }
        bool ok = false;
        const QString day = dateText(dt.date(), ok);
        return ok ? day + u'T' + timeText(dt.time()) : refuse(QStringLiteral("uma data e hora válida"));
    }
    case FieldType::Boolean:
        // The reader accepts these in any case, and also 1 and 0.
        return v.asBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case FieldType::Blob: {
        const QByteArray bytes = v.asBytes();
        // Written as Base64, the form parseValue decodes for this type. An empty blob leaves the
        // attribute out.
        return bytes.isEmpty() ? QString() : QString::fromLatin1(bytes.toBase64());
    }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------
// Reading

[[noreturn]] void readFailure(const QString& fileName, const QString& problem) {
    throw AppError(QStringLiteral("Erro ao ler o arquivo %1: %2.").arg(quoted(fileName), problem));
}

bool sameName(QStringView a, QLatin1String b) {
    // Element and attribute names match in any case, so "datapacket" is read as DATAPACKET.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first attribute whose name matches wins. present tells an absent attribute apart from an
// empty one, since both return an empty view.
QStringView attribute(const QXmlStreamAttributes& attributes, QLatin1String name, bool* present = nullptr) {
    for (const QXmlStreamAttribute& a : attributes) {
        if (sameName(a.qualifiedName(), name)) {
            if (present) *present = true;
            return a.value();
        }
    }
    if (present) *present = false;
    return {};
}

// The text the XML reader parses. Without a declared encoding the bytes are Windows-1252; decoding them
// here maps every ASCII byte to the same character and every other byte to a character that is not
// markup, so the structure the reader sees is that of the bytes.
QString decodedText(const QByteArray& bytes, const QString& fileName, bool& handOverBytes) {
    handOverBytes = false;
    // These three prefixes are the UTF-8 and UTF-16 byte-order marks, and the XML reader detects
    // them itself.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE")) {
        handOverBytes = true; // a byte-order mark: Unicode, which the XML reader decodes itself
        return {};
    }
    if (bytes.startsWith("<?xml")) {
        // Only the declaration, up to "?>", is searched for the encoding. The declaration is
        // ASCII, so reading it as Latin-1 is enough.
        const qsizetype end = bytes.indexOf("?>");
        if (end > 0) {
            static const QRegularExpression encodingRe(
                QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
            const QRegularExpressionMatch m = encodingRe.match(QString::fromLatin1(bytes.left(end)));
            if (m.hasMatch()) {
                const QString encoding = m.captured(1).trimmed().toLower();
                if (encoding == u"utf-8" || encoding == u"utf8" ||
                    encoding.startsWith(QLatin1String("utf-16"))) {
                    // The reader gets the raw bytes and decodes them as the declaration says.
                    handOverBytes = true;
                    return {};
                }
                // These are decoded as Latin-1, which differs from cp1252 only on bytes
                // 0x80..0x9F.
                if (encoding == u"iso-8859-1" || encoding == u"latin1" || encoding == u"latin-1" ||
                    encoding == u"us-ascii")
                    return QString::fromLatin1(bytes);
                // Any other declared encoding is refused. windows-1252 and cp1252 fall through to
                // the decode below, as does a declaration with no encoding, which is how
                // DataPacketBytes writes its files.
                if (encoding != u"windows-1252" && encoding != u"cp1252")
                    readFailure(fileName, QStringLiteral("a codificação de caracteres %1 não é aceita")
                                              .arg(quoted(m.captured(1))));
            }
        }
    }
    return cp1252::decode(bytes);
}

// One FIELD of the file. def holds its name, type and width as the file states them.
struct FileField {
    FieldDef def;
    int target = -1;   // index of the table's field that receives the values; -1 when ignored
    bool wide = false; // an "i8" column of a table that takes the file's fields: 64-bit whole numbers
};

// Lower-cased first, so "I4" or "R8" are accepted. Every signed and unsigned integer size becomes
// Integer, and an unknown name returns false so readField can report it.
bool parseFieldType(QStringView typeName, FieldType& type) {
    const QString t = typeName.toString().toLower();
    if (t == u"string" || t == u"string.uni")
        type = FieldType::String;
    else if (t == u"i1" || t == u"i2" || t == u"i4" || t == u"i8" || t == u"ui1" || t == u"ui2" ||
             t == u"ui4")
        type = FieldType::Integer;
    else if (t == u"r8" || t == u"r4")
        type = FieldType::Float;
    else if (t == u"fixed" || t == u"fixedfmt")
        type = FieldType::Decimal;
    else if (t == u"date")
        type = FieldType::Date;
    else if (t == u"time")
        type = FieldType::Time;
    else if (t == u"datetime" || t == u"sqldatetime")
        type = FieldType::DateTime;
    else if (t == u"boolean")
        type = FieldType::Boolean;
    else if (t == u"bin.hex")
        type = FieldType::Blob;
    else
        return false;
    return true;
}

// Coarse groups of FieldType. They decide compatibility in Fixed mode, which fields get a WIDTH on
// write, and the wording of read errors.
enum class Kind { Text, Integer, Number, Date, Time, DateTime, Boolean, Blob };

Kind kindOf(FieldType t) {
    switch (t) {
    case FieldType::String:
    case FieldType::FixedChar:
        return Kind::Text;
    case FieldType::Memo:
        return Kind::Text;
    case FieldType::Integer:
        return Kind::Integer;
    case FieldType::Float:
    case FieldType::Decimal:
        return Kind::Number;
    case FieldType::Date:
        return Kind::Date;
    case FieldType::Time:
        return Kind::Time;
    case FieldType::DateTime:
        return Kind::DateTime;
    case FieldType::Boolean:
        return Kind::Boolean;
    case FieldType::Blob:
        return Kind::Blob;
    }
    return Kind::Text;
}

// A column of the file can fill a field of the table: the same kind, or whole numbers into a number.
bool compatible(FieldType file, FieldType table) {
    const Kind f = kindOf(file), t = kindOf(table);
    return f == t || (f == Kind::Integer && t == Kind::Number);
}

// An exact decimal from "-123.45"; false when the text has another form or too many digits.
bool parseDecimal(const QString& text, Value& out) {
    // Take "-123.45": the digits are "12345", the scale is 2 and the units are -12345. ".5" and
    // "5." are accepted, and "." alone has no digits and fails. Forms such as "1e3" miss the
    // pattern and return false, and the Decimal case then falls through to Float.
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return false;
    QString digits = m.captured(2) + m.captured(3);
    if (digits.isEmpty()) return false;
    // Leading zeros are dropped before the count: "0075" counts as two digits, and "0000" keeps a
    // single "0".
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    // Eighteen digits always stay below the qint64 limit of about 9.22e18, so toLongLong cannot
    // overflow.
    if (digits.size() > 18) return false;
    qint64 units = digits.toLongLong();
    // The sign is applied after parsing, so "-0" yields units 0.
    if (m.captured(1) == u"-") units = -units;
    out = Value::decimal(units, static_cast<int>(m.captured(3).size()));
    return true;
}

QTime parseTime(const QString& text) {
    // "HH:mm:sszzz" also reads milliseconds written with no dot, and "HH:mm" gives zero seconds.
    for (const char* format : {"HH:mm:ss", "HH:mm:ss.zzz", "HH:mm:sszzz", "HH:mm"}) {
        const QTime t = QTime::fromString(text, QLatin1String(format));
        if (t.isValid()) return t;
    }
    return {};
}

QDate parseDate(const QString& text) {
    // Exactly eight digits are required. Out-of-range parts, such as month 13, give an invalid
    // QDate, which the caller reports.
    if (text.size() != 8) return {};
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return {};
    return QDate(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
}

// The value of an attribute as the given type; false when the text does not fit it. A whole number
// beyond 32 bits sets outOfRange unless wide.
bool parseValue(FieldType type, const QString& raw, Value& out, bool wide, bool& outOfRange) {
    // An empty attribute is null for every type. Text keeps its raw value, spaces included. Other
    // types are trimmed, and a blank after trimming is also null.
    if (raw.isEmpty()) {
        out = Value();
        return true;
    }
    if (kindOf(type) == Kind::Text) {
        out = Value::text(raw);
        return true;
    }
    const QString text = raw.trimmed();
    if (text.isEmpty()) {
        out = Value();
        return true;
    }
    bool ok = false;
    switch (type) {
    case FieldType::Integer: {
        const qint64 i = text.toLongLong(&ok);
        // The range is checked only when not wide. A number beyond 64 bits fails toLongLong, and
        // the error names the type instead of the range.
        if (ok && !wide && (i < kMinInteger || i > kMaxInteger)) {
            outOfRange = true;
            return false;
        }
        if (ok) out = Value::integer(i);
        return ok;
    }
    case FieldType::Decimal:
        // If parseDecimal fails, for instance on an exponent or more than 18 digits, the value is
        // read as a double, so a Decimal field can then hold a real.
        if (parseDecimal(text, out)) return true;
        [[fallthrough]];
    case FieldType::Float: {
        const double d = text.toDouble(&ok);
        if (ok) out = Value::real(d);
        return ok;
    }
    case FieldType::Date: {
        const QDate d = parseDate(text);
        // out is set even when the date is invalid, but the false return makes the caller fail
        // before the row is used.
        out = Value::date(d);
        return d.isValid();
    }
    case FieldType::Time: {
        const QTime t = parseTime(text);
        out = Value::time(t);
        return t.isValid();
    }
    case FieldType::DateTime: {
        // The "T" is matched in any case. An eight-digit date with no "T" is read as that day at
        // midnight.
        const qsizetype sep = text.indexOf(u'T', 0, Qt::CaseInsensitive);
        const QDate d = parseDate(sep < 0 ? text : text.left(sep));
        const QTime t = sep < 0 ? QTime(0, 0) : parseTime(text.mid(sep + 1));
        out = Value::dateTime(QDateTime(d, t));
        return d.isValid() && t.isValid();
    }
    case FieldType::Boolean:
        // A value such as "yes" matches none of these and returns false.
        if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || text == u"1")
            out = Value::boolean(true);
        else if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0 || text == u"0")
            out = Value::boolean(false);
        else
            return false;
        return true;
    case FieldType::Blob: {
        const auto decoded =
            QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) out = Value::blob(*decoded);
        return static_cast<bool>(decoded);
    }
    default:
        return false;
    }
}

// The closing phrase of a read error. Kind::Text is never reported in practice, because parseValue
// accepts any text.
QString typeDescription(FieldType type) {
    switch (kindOf(type)) {
    case Kind::Integer:
        return QStringLiteral("um valor inteiro válido");
    case Kind::Number:
        return QStringLiteral("um valor numérico válido");
    case Kind::Date:
        return QStringLiteral("uma data válida (AAAAMMDD)");
    case Kind::Time:
        return QStringLiteral("uma hora válida");
    case Kind::DateTime:
        return QStringLiteral("uma data e hora válida");
    case Kind::Boolean:
        return QStringLiteral("um valor lógico válido (TRUE ou FALSE)");
    case Kind::Blob:
        return QStringLiteral("um conteúdo binário válido");
    case Kind::Text:
        break;
    }
    return QStringLiteral("um texto válido");
}

// Used once: constructed and given one read call. Fields and rows gather in its members, and the
// table changes only in commit, after the whole packet has parsed and been checked.
class PacketReader {
  public:
    PacketReader(DataTable& table, const QString& fileName, PacketFields mode)
        : m_table(table), m_fileName(fileName), m_fixed(mode == PacketFields::Fixed) {}

    void read(const QByteArray& bytes) {
        // A file that is empty or only whitespace is reported as such before any XML is parsed.
        if (bytes.trimmed().isEmpty()) fail(QStringLiteral("o arquivo está vazio"));
        bool handOverBytes = false;
        const QString text = decodedText(bytes, m_fileName, handOverBytes);
        if (handOverBytes)
            m_xml.addData(bytes);
        else
            m_xml.addData(text);
        // With namespaces off, a prefixed name is compared whole through qualifiedName and name.
        m_xml.setNamespaceProcessing(false);

        // The first element must be DATAPACKET. If there is none, failXml reports the reader's
        // error or the given text.
        if (!m_xml.readNextStartElement()) failXml(QStringLiteral("não tem conteúdo XML"));
        if (!sameName(m_xml.name(), QLatin1String("DATAPACKET")))
            fail(QStringLiteral("não é um pacote de dados (o elemento principal é %1 e não DATAPACKET)")
                     .arg(quoted(m_xml.name().toString())));
        // METADATA and ROWDATA are read in whatever order they come, but readRowData refuses rows
        // that arrive before the fields. Other children are skipped.
        while (m_xml.readNextStartElement()) {
            if (sameName(m_xml.name(), QLatin1String("METADATA")))
                readMetadata();
            else if (sameName(m_xml.name(), QLatin1String("ROWDATA")))
                readRowData();
            else
                m_xml.skipCurrentElement();
        }
        // The rest of the document is read so that malformed content after the packet still fails
        // in checkXml.
        while (!m_xml.atEnd())
            m_xml.readNext(); // anything after the packet must still be sound XML
        checkXml();
        // A packet with no FIELDS fails even when it has no ROWDATA. Fixed mode then demands every
        // table field, and only after all checks does commit touch the table.
        if (!m_haveFields) fail(kNoFields);
        if (m_fixed) checkFixedFields();
        commit();
    }

  private:
    [[noreturn]] void fail(const QString& problem) { readFailure(m_fileName, problem); }

    void checkXml() {
        if (!m_xml.hasError()) return;
        failXml(QString());
    }

    // Every branch calls fail, so this never returns. NoError covers the case where
    // readNextStartElement stopped without a reader error, and then the caller's text, or a
    // generic one, is used.
    [[noreturn]] void failXml(const QString& otherwise) {
        switch (m_xml.error()) {
        case QXmlStreamReader::PrematureEndOfDocumentError:
            fail(QStringLiteral("o arquivo está incompleto (termina na linha %1, antes do fim do pacote)")
                     .arg(m_xml.lineNumber()));
        case QXmlStreamReader::NoError:
            fail(otherwise.isEmpty() ? QStringLiteral("conteúdo inesperado") : otherwise);
        default:
            fail(QStringLiteral("o conteúdo não é XML válido (linha %1, coluna %2: %3)")
                     .arg(m_xml.lineNumber())
                     .arg(m_xml.columnNumber())
                     .arg(m_xml.errorString()));
        }
    }

    void readMetadata() {
        // Recorded so that readRowData can tell "no METADATA yet" from "METADATA without FIELDS".
        m_haveMetadata = true;
        while (m_xml.readNextStartElement()) {
            if (sameName(m_xml.name(), QLatin1String("FIELDS"))) {
                if (m_haveFields) fail(QStringLiteral("o pacote tem mais de uma lista de campos (FIELDS)"));
                m_haveFields = true;
                while (m_xml.readNextStartElement()) {
                    if (sameName(m_xml.name(), QLatin1String("FIELD"))) readField();
                    // readField reads only attributes, so each FIELD, and any other child, is
                    // skipped to its end here.
                    m_xml.skipCurrentElement();
                }
            } else {
                m_xml.skipCurrentElement(); // PARAMS: attributes of the table as a whole, not needed here
            }
        }
    }

    void readField() {
        const QXmlStreamAttributes a = m_xml.attributes();
        FileField f;
        f.def.name = attribute(a, QLatin1String("attrname")).toString();
        // The number in the message is the field's 1-based position in the list.
        if (f.def.name.isEmpty())
            fail(QStringLiteral("o campo %1 da lista de campos não tem nome (attrname)")
                     .arg(m_fields.size() + 1));
        // The program's files are Windows-1252: a name it could not write back is not one of its columns.
        const QString lacking = unencodable(f.def.name);
        if (!lacking.isEmpty())
            fail(QStringLiteral("o nome de campo %1 tem %2").arg(quoted(f.def.name), lacking));
        // Names are keyed in upper case, so "Valor" and "VALOR" together fail as a duplicate.
        const QString key = f.def.name.toUpper();
        if (m_byName.contains(key))
            fail(QStringLiteral("o campo %1 aparece mais de uma vez").arg(f.def.name));
        if (m_fixed) {
            f.target = m_table.fieldIndex(f.def.name);
            // The name is still recorded, so a duplicate of it is caught, but ROW attributes for
            // it are skipped through target -1, and its type is not checked.
            if (f.target < 0) { // a column the table does not read: only its name matters
                m_byName.insert(key, m_fields.size());
                m_fields.append(f);
                return;
            }
        } else {
            // In FromFile mode each file field becomes the table field at its own position.
            f.target = m_fields.size();
        }
        bool hasType = false;
        const QStringView typeName = attribute(a, QLatin1String("fieldtype"), &hasType);
        if (!hasType) fail(QStringLiteral("o campo %1 não tem tipo (fieldtype)").arg(f.def.name));
        if (!parseFieldType(typeName, f.def.type))
            fail(QStringLiteral("o campo %1 tem o tipo desconhecido %2")
                     .arg(f.def.name, quoted(typeName.toString())));
        // Only "i8" is wide; every other integer type is held to 32 bits.
        f.wide = typeName.compare(QLatin1String("i8"), Qt::CaseInsensitive) == 0;
        bool hasWidth = false;
        const QStringView width = attribute(a, QLatin1String("WIDTH"), &hasWidth);
        if (hasWidth) {
            bool ok = false;
            f.def.width = width.trimmed().toInt(&ok);
            if (!ok || f.def.width < 0)
                fail(QStringLiteral("o campo %1 tem a largura inválida %2")
                         .arg(f.def.name, quoted(width.toString())));
            // WIDTH="40" on a string.uni field gives a width of 20.
            if (typeName.compare(QLatin1String("string.uni"), Qt::CaseInsensitive) == 0) f.def.width /= 2;
        }
        // In Fixed mode the table's field type is kept, and the file's type must only be
        // compatible with it.
        if (m_fixed && !compatible(f.def.type, m_table.fields()[f.target].type))
            fail(QStringLiteral("o campo %1 tem o tipo %2, que não serve ao campo da tabela")
                     .arg(m_table.fields()[f.target].name, quoted(typeName.toString())));
        m_byName.insert(key, m_fields.size());
        m_fields.append(f);
    }

    void readRowData() {
        if (!m_haveFields)
            fail(m_haveMetadata
                     ? kNoFields
                     : QStringLiteral("os registros (ROWDATA) vêm antes da definição dos campos (METADATA)"));
        // Rows take the table's field count in Fixed mode and the file's in FromFile mode. A field
        // missing from a ROW keeps the value Row(width) gives it.
        const qsizetype width = m_fixed ? m_table.fieldCount() : m_fields.size();
        while (m_xml.readNextStartElement()) {
            if (sameName(m_xml.name(), QLatin1String("ROW"))) {
                Row row(width);
                // Counts ROW elements from 1 across every ROWDATA, for error messages.
                const int rowNumber = static_cast<int>(m_rows.size()) + 1;
                const QXmlStreamAttributes attributes = m_xml.attributes();
                for (const QXmlStreamAttribute& a : attributes) {
                    // Attributes that name no field are ignored. RowState is one of these unless a
                    // field carries that name.
                    const int f = m_byName.value(a.qualifiedName().toString().toUpper(), -1);
                    if (f < 0 || m_fields[f].target < 0) continue; // RowState, or a column not read
                    const int target = m_fields[f].target;
                    // In Fixed mode the table's type parses the text, so a file i4 value bound for
                    // a Float field is read as a Float. wide applies only in FromFile mode, so an
                    // i8 value beyond 32 bits into a table Integer field is refused with
                    // kIntegerRange.
                    const FieldType type = m_fixed ? m_table.fields()[target].type : m_fields[f].def.type;
                    const QString text = a.value().toString();
                    bool outOfRange = false;
                    if (!parseValue(type, text, row[target], !m_fixed && m_fields[f].wide, outOfRange))
                        fail(QStringLiteral("o valor %1 do campo %2 no registro %3 não é %4")
                                 .arg(quoted(text), m_fields[f].def.name, QString::number(rowNumber),
                                      outOfRange ? kIntegerRange : typeDescription(type)));
                }
                m_rows.append(std::move(row));
            }
            // Only the ROW's attributes are used, so each element, ROW or not, is skipped to its
            // end.
            m_xml.skipCurrentElement();
        }
    }

    void checkFixedFields() {
        // Every table field must be named in FIELDS, in any case, even if no row sets it.
        for (const FieldDef& def : m_table.fields())
            if (!m_byName.contains(def.name.toUpper()))
                fail(QStringLiteral("falta o campo %1 no arquivo").arg(def.name));
    }

    // Only a packet read whole reaches the table.
    void commit() {
        QVector<FieldDef> fields;
        if (m_fixed) {
            fields = m_table.fields();
        } else {
            fields.reserve(m_fields.size());
            for (const FileField& f : m_fields)
                fields.append(f.def);
        }
        // The table is closed before its fields change. Any failure before this point leaves the
        // table as it was.
        if (m_table.active()) m_table.close();
        m_table.setFields(std::move(fields));
        m_table.open();
        m_table.reserve(m_rows.size());
        // Ordered and filtered once, by the index and the filter the table keeps.
        DataTable::BulkLoad load(m_table);
        for (Row& row : m_rows)
            m_table.appendLoaded(std::move(row));
    }

    DataTable& m_table;
    QString m_fileName;
    bool m_fixed;
    QXmlStreamReader m_xml;
    bool m_haveMetadata = false;
    bool m_haveFields = false;
    // Shared by read, when FIELDS never appeared, and readRowData, when METADATA came without
    // FIELDS.
    const QString kNoFields = QStringLiteral("o pacote não define os campos (falta o elemento FIELDS)");
    QVector<FileField> m_fields;
    QHash<QString, int> m_byName; // upper-case name -> index in m_fields
    QVector<Row> m_rows;
};

} // namespace

// The checks run in order: the path exists, is not a folder, opens, and reads whole. Each failure
// throws FileError with its own message.
QByteArray ReadDataPacketFile(const QString& nativePath) {
    const QFileInfo info(nativePath);
    if (!info.exists())
        throw FileError(
            QStringLiteral("Erro ao ler o arquivo %1: o arquivo não existe.").arg(quoted(nativePath)));
    if (info.isDir())
        throw FileError(QStringLiteral("Erro ao ler o arquivo %1: o caminho é uma pasta, não um arquivo.")
                            .arg(quoted(nativePath)));
    QFile file(nativePath);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Erro ao ler o arquivo %1: não foi possível abri-lo (%2).")
                            .arg(quoted(nativePath), FileErrorText(file)));
    QByteArray bytes = file.readAll();
    // readAll reports no error itself, so the device's error state is checked after it.
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Erro ao ler o arquivo %1: falha na leitura (%2).")
                            .arg(quoted(nativePath), FileErrorText(file)));
    return bytes;
}

// Every field name is checked before any text is built: it must encode in Windows-1252, pass
// writableName, and be unique regardless of case.
QByteArray DataPacketBytes(const DataTable& table, bool withChangeLog, const QString& fileName) {
    const QVector<FieldDef>& fields = table.fields();
    QHash<QString, bool> seen;
    for (const FieldDef& f : fields) {
        const QString lacking = unencodable(f.name);
        if (!lacking.isEmpty())
            writeFailure(fileName, QStringLiteral("o nome de campo %1 tem %2").arg(quoted(f.name), lacking));
        if (!writableName(f.name))
            writeFailure(fileName,
                         QStringLiteral("o nome de campo %1 não pode ser gravado").arg(quoted(f.name)));
        if (seen.contains(f.name.toUpper()))
            writeFailure(fileName, QStringLiteral("o campo %1 aparece mais de uma vez").arg(f.name));
        seen.insert(f.name.toUpper(), true);
    }

    QString out;
    // The declaration names no encoding, so decodedText reads these files back as cp1252.
    out += QLatin1String("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\">\r\n"
                         "<METADATA>\r\n<FIELDS>\r\n");
    for (const FieldDef& f : fields) {
        out += QLatin1String("<FIELD attrname=\"") + f.name + QLatin1String("\" fieldtype=\"") +
               fieldTypeName(f.type) + u'"';
        // WIDTH is written only for text kinds.
        if (kindOf(f.type) == Kind::Text) out += QLatin1String(" WIDTH=\"") + QString::number(f.width) + u'"';
        if (f.type == FieldType::Blob) out += QLatin1String(" SUBTYPE=\"Binary\"");
        out += QLatin1String("/>\r\n");
    }
    out += QLatin1String("</FIELDS>\r\n");

    const int rows = table.recordCount();
    // With three rows the attribute reads "1 0 4 2 0 4 3 0 4", and each ROW below also gets
    // RowState="4". Without a change log, or with no rows, an empty PARAMS is written.
    if (withChangeLog && rows > 0) {
        // Each row a new row of the log: "<row> <original row> <state>", state 4 being "inserted".
        out += QLatin1String("<PARAMS CHANGE_LOG=\"");
        for (int i = 1; i <= rows; ++i) {
            if (i > 1) out += u' ';
            out += QString::number(i) + QLatin1String(" 0 4");
        }
        out += QLatin1String("\"/>\r\n");
    } else {
        out += QLatin1String("<PARAMS/>\r\n");
    }
    out += QLatin1String("</METADATA>\r\n<ROWDATA>\r\n");

    for (int r = 0; r < rows; ++r) {
        // r runs over the rows the table shows, the same count the change log used.
        const Row& row = table.visibleRow(r);
        out += QLatin1String("<ROW");
        if (withChangeLog) out += QLatin1String(" RowState=\"4\"");
        for (int f = 0; f < fields.size(); ++f) {
            // A row shorter than the field list leaves its missing fields out.
            const QString text = f < row.size() ? valueText(fields[f], row[f], fileName, r + 1) : QString();
            if (text.isEmpty()) continue;
            // Each value is checked before escaping, and the message gives the 1-based row.
            const QString lacking = unencodable(text);
            if (!lacking.isEmpty())
                writeFailure(fileName, QStringLiteral("o texto do campo %1 no registro %2 tem %3")
                                           .arg(fields[f].name, QString::number(r + 1), lacking));
            out += u' ' + fields[f].name + QLatin1String("=\"");
            appendEscaped(out, text);
            out += u'"';
        }
        out += QLatin1String("/>\r\n");
    }
    out += QLatin1String("</ROWDATA>\r\n</DATAPACKET>\r\n");
    // Every name and value has passed unencodable, and the markup is ASCII, so encode has no
    // character to replace.
    return cp1252::encode(out);
}

void SaveDataPacket(const DataTable& table, const QString& nativePath, bool withChangeLog) {
    // The bytes are built in full before WholeFile::replace is called, so a value that fails
    // throws before the file is touched.
    WholeFile::replace(nativePath, DataPacketBytes(table, withChangeLog, nativePath));
}

void LoadDataPacketBytes(DataTable& table, const QByteArray& bytes, const QString& fileName,
                         PacketFields fields) {
    // A temporary reader serves a single read call.
    PacketReader(table, fileName, fields).read(bytes);
}

void LoadDataPacket(DataTable& table, const QString& nativePath) {
    // FromFile: the table takes its fields from the file.
    LoadDataPacketBytes(table, ReadDataPacketFile(nativePath), nativePath, PacketFields::FromFile);
}

void LoadDataPacketFixed(DataTable& table, const QString& nativePath) {
    // Fixed: the table keeps its fields, and the file must supply each of them.
    LoadDataPacketBytes(table, ReadDataPacketFile(nativePath), nativePath, PacketFields::Fixed);
}
