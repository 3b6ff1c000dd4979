/*
 * Builds the input message that goes with a prepared statement's "?" marks, typed after the values
 * given rather than after what the statement declares. It reads the statement's declared input
 * metadata and checks the number of marks, then retypes each mark through a metadata builder,
 * keeping set NONE where the mark meets a text without a set. A second pass sets decimal scales,
 * the final metadata gives the message length and offsets, and a last pass writes each value and
 * its null flag into a zeroed buffer.
 */
#include "fbparams.h"

#include "fbcommon.h"

#include <cstring>

using namespace fbcommon;
using namespace fbtext;

namespace fbparams {
namespace {
// Whether Firebird describes a mark as a text without a set: compared with, or stored into, a text of
// set NONE (a numeric or date mark reports set 0 too, and is no text).
bool textWithoutSet(IMessageMetadata* declared, unsigned i) {
    Status st;
    // The low bit of a Firebird type marks it nullable; clearing it leaves the base type, so a
    // nullable VARCHAR still compares equal to SQL_VARYING.
    const unsigned type = declared->getType(&st, i) & ~1u;
    // Only a blob of sub-type 1 is a text blob; other blobs are bytes and never count as text.
    const bool text =
        type == SQL_TEXT || type == SQL_VARYING || (type == SQL_BLOB && declared->getSubType(&st, i) == 1);
    return text && declared->getCharSet(&st, i) == kCharsetNone;
}
} // namespace

void buildInput(IStatement* stmt, const QVector<Value>& params, unsigned charset, InputMessage& in) {
    Status st;
    FbRef<IMessageMetadata> declared(stmt->getInputMetadata(&st));
    const unsigned count = declared->getCount(&st);
    // A count that differs from the values given fails before anything is built: three marks and
    // two values raise an error.
    if (count != static_cast<unsigned>(params.size()))
        throw DatabaseError(
            QStringLiteral("O comando espera %1 parâmetros e recebeu %2.").arg(count).arg(params.size()));
    // With no marks the declared metadata is kept and the buffer stays empty, which the callers
    // pass on as a null message.
    if (count == 0) {
        in.meta = std::move(declared);
        return;
    }
    // Every mark starts in the connection's set and drops to NONE only where the declared mark is
    // a text without a set.
    QVector<unsigned> textSets(count, charset);
    for (unsigned i = 0; i < count; ++i)
        if (textWithoutSet(declared.get(), i)) textSets[i] = kCharsetNone;
    FbRef<IMetadataBuilder> builder(declared->getBuilder(&st));
    // Only the builder is used from here on, so the declared metadata is given back.
    declared.reset();
    QVector<QByteArray> texts(count);
    for (unsigned i = 0; i < count; ++i) {
        const Value& v = params[static_cast<int>(i)];
        switch (v.kind()) {
        case Value::Kind::Null:
            break; // keeps the declared type; only the null flag is set
        case Value::Kind::Text:
        case Value::Kind::Blob:
            // The encoded bytes are kept for the last pass, which writes exactly these bytes after
            // the lengths declared from them.
            texts[i] = v.kind() == Value::Kind::Blob ? v.asBytes() : encodeText(textSets[i], v.asString());
            // The added one marks the type nullable, here and in each case below, so the null flag
            // written later is honoured.
            builder->setType(&st, i, SQL_VARYING + 1);
            // An empty text is declared one byte long; the length prefix written for it is still
            // 0.
            builder->setLength(&st, i, static_cast<unsigned>(std::max<qsizetype>(1, texts[i].size())));
            // Bytes are declared OCTETS, so the server takes them without a character conversion.
            builder->setCharSet(&st, i, v.kind() == Value::Kind::Blob ? kCharsetOctets : textSets[i]);
            break;
        case Value::Kind::Integer:
        case Value::Kind::Boolean:
            // A boolean goes as a BIGINT, its value read by asInteger as an integer's is.
            builder->setType(&st, i, SQL_INT64 + 1);
            builder->setLength(&st, i, sizeof(ISC_INT64));
            builder->setScale(&st, i, 0);
            break;
        case Value::Kind::Decimal:
            // A decimal is declared as a BIGINT of units; its real scale is set in the second pass
            // below.
            builder->setType(&st, i, SQL_INT64 + 1);
            builder->setLength(&st, i, sizeof(ISC_INT64));
            builder->setScale(&st, i, 0);
            break;
        case Value::Kind::Float:
            builder->setType(&st, i, SQL_DOUBLE + 1);
            builder->setLength(&st, i, sizeof(double));
            break;
        case Value::Kind::Date:
            builder->setType(&st, i, SQL_TYPE_DATE + 1);
            builder->setLength(&st, i, sizeof(ISC_DATE));
            break;
        case Value::Kind::Time:
            builder->setType(&st, i, SQL_TYPE_TIME + 1);
            builder->setLength(&st, i, sizeof(ISC_TIME));
            break;
        case Value::Kind::DateTime:
            builder->setType(&st, i, SQL_TIMESTAMP + 1);
            builder->setLength(&st, i, sizeof(ISC_TIMESTAMP));
            break;
        }
    }
    // A scale is set after the type, as the builder resets it with the type.
    for (unsigned i = 0; i < count; ++i) {
        const Value& v = params[static_cast<int>(i)];
        if (v.kind() == Value::Kind::Decimal) {
            Decimal d;
            // read back through the text form keeps the exact units
            const QString s = v.asString();
            const qsizetype comma = s.indexOf(u',');
            // The digits after the comma give the scale: "12,34" has its comma at 2 of 5
            // characters, so the scale is 5 - 2 - 1 = 2 and the mark is declared with scale -2.
            d.scale = comma < 0 ? 0 : static_cast<int>(s.size() - comma - 1);
            builder->setScale(&st, i, -d.scale);
        }
    }
    // Offsets and the message length come from the final metadata, so they match the types and
    // lengths set above.
    in.meta.reset(builder->getMetadata(&st));
    builder.reset();
    // The buffer is zero-filled to the whole message length before any value is written.
    in.buffer = QByteArray(static_cast<qsizetype>(in.meta->getMessageLength(&st)), '\0');
    char* buf = in.buffer.data();
    for (unsigned i = 0; i < count; ++i) {
        const Value& v = params[static_cast<int>(i)];
        char* data = buf + in.meta->getOffset(&st, i);
        // Each mark gets its null flag: -1 for a null value, 0 otherwise; a null writes nothing
        // else.
        auto* nullFlag = reinterpret_cast<ISC_SHORT*>(buf + in.meta->getNullOffset(&st, i));
        *nullFlag = v.isNull() ? -1 : 0;
        switch (v.kind()) {
        case Value::Kind::Null:
            break;
        case Value::Kind::Text:
        case Value::Kind::Blob: {
            // A VARCHAR in the message is a two-byte length followed by that many bytes.
            const auto len = static_cast<ISC_USHORT>(texts[i].size());
            std::memcpy(data, &len, sizeof len);
            std::memcpy(data + sizeof len, texts[i].constData(), len);
            break;
        }
        case Value::Kind::Integer:
        case Value::Kind::Boolean: {
            const ISC_INT64 x = v.asInteger();
            std::memcpy(data, &x, sizeof x);
            break;
        }
        case Value::Kind::Decimal: {
            QString s = v.asString();
            // Without its comma the text holds the units: "12,34" becomes 1234, which the scale -2
            // declared above reads as 12.34.
            s.remove(u',');
            const ISC_INT64 x = s.toLongLong();
            std::memcpy(data, &x, sizeof x);
            break;
        }
        case Value::Kind::Float: {
            const double x = v.asFloat();
            std::memcpy(data, &x, sizeof x);
            break;
        }
        case Value::Kind::Date: {
            const QDate d = v.asDate();
            const ISC_DATE x = util()->encodeDate(d.year(), d.month(), d.day());
            std::memcpy(data, &x, sizeof x);
            break;
        }
        case Value::Kind::Time: {
            const QTime t = v.asTime();
            // Firebird keeps fractions of a second in ten-thousandths, so 250 milliseconds are
            // written as 2500.
            const ISC_TIME x = util()->encodeTime(t.hour(), t.minute(), t.second(), t.msec() * 10);
            std::memcpy(data, &x, sizeof x);
            break;
        }
        case Value::Kind::DateTime: {
            const QDateTime dt = v.asDateTime();
            ISC_TIMESTAMP x;
            // A timestamp is its date and its time of day, each encoded on its own as for a DATE
            // and a TIME mark.
            x.timestamp_date = util()->encodeDate(dt.date().year(), dt.date().month(), dt.date().day());
            x.timestamp_time = util()->encodeTime(dt.time().hour(), dt.time().minute(), dt.time().second(),
                                                  dt.time().msec() * 10);
            std::memcpy(data, &x, sizeof x);
            break;
        }
        }
    }
}
} // namespace fbparams
