#include "firebird.h"

#include "cp1252.h"
#include "errors.h"

#include <firebird/Interface.h>

#include <QStringDecoder>

#include <cstring>

using namespace Firebird;

namespace {
IMaster* master() {
    static IMaster* m = fb_get_master_interface();
    return m;
}
IUtil* util() { return master()->getUtilInterface(); }

// A status wrapper that throws FbException and releases its status object.
struct Status {
    ThrowStatusWrapper w{master()->getStatus()};
    ~Status() { w.dispose(); }
    ThrowStatusWrapper* operator&() { return &w; }
};

QString decodeMessage(const char* text) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8(QByteArray(text));
    if (utf8.hasError()) s = cp1252::decode(text, static_cast<qsizetype>(std::strlen(text)));
    return s.trimmed();
}

[[noreturn]] void raise(const FbException& e) {
    char buffer[4096];
    util()->formatStatus(buffer, sizeof buffer, e.getStatus());
    throw DatabaseError(decodeMessage(buffer));
}

constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetWin1252 = 53;

FieldType fieldTypeOf(unsigned type, int scale, unsigned subType) {
    switch (type) {
    case SQL_TEXT: return FieldType::FixedChar;
    case SQL_VARYING: return FieldType::String;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return scale < 0 ? FieldType::Decimal : FieldType::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return FieldType::Float;
    case SQL_TYPE_DATE: return FieldType::Date;
    case SQL_TYPE_TIME: return FieldType::Time;
    case SQL_TIMESTAMP: return FieldType::DateTime;
    case SQL_BLOB: return subType == 1 ? FieldType::Memo : FieldType::Blob;
    case SQL_BOOLEAN: return FieldType::Boolean;
    default: return FieldType::String;
    }
}

QDate decodeDate(ISC_DATE d) {
    unsigned y = 0, m = 0, day = 0;
    util()->decodeDate(d, &y, &m, &day);
    return QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(day));
}

QTime decodeTime(ISC_TIME t) {
    unsigned h = 0, m = 0, s = 0, f = 0;
    util()->decodeTime(t, &h, &m, &s, &f);
    return QTime(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), static_cast<int>(f / 10));
}

void appendTpb(IXpbBuilder* tpb, ThrowStatusWrapper* st, const TransactionDesc& desc) {
    tpb->insertTag(st, isc_tpb_write);
    tpb->insertTag(st, isc_tpb_wait);
    switch (desc.isolationLevel) {
    case TransactionDesc::Isolation::RepeatableRead: tpb->insertTag(st, isc_tpb_concurrency); break;
    case TransactionDesc::Isolation::DirtyRead:
    case TransactionDesc::Isolation::ReadCommitted:
    case TransactionDesc::Isolation::Custom:
        tpb->insertTag(st, isc_tpb_read_committed);
        tpb->insertTag(st, isc_tpb_rec_version);
        break;
    }
}

// Input message for the "?" marks of a statement, typed after the values given.
struct InputMessage {
    IMessageMetadata* meta = nullptr;
    QByteArray buffer;
    ~InputMessage() {
        if (meta) meta->release();
    }
};

void buildInput(IStatement* stmt, const QVector<Value>& params, InputMessage& in) {
    Status st;
    IMessageMetadata* declared = stmt->getInputMetadata(&st);
    const unsigned count = declared->getCount(&st);
    if (count != static_cast<unsigned>(params.size())) {
        declared->release();
        throw DatabaseError(QStringLiteral("O comando espera %1 parâmetros e recebeu %2.").arg(count).arg(params.size()));
    }
    if (count == 0) {
        in.meta = declared;
        return;
    }
    IMetadataBuilder* builder = declared->getBuilder(&st);
    declared->release();
    QVector<QByteArray> texts(count);
    for (unsigned i = 0; i < count; ++i) {
        const Value& v = params[static_cast<int>(i)];
        switch (v.kind()) {
        case Value::Kind::Null: break; // keeps the declared type; only the null flag is set
        case Value::Kind::Text:
        case Value::Kind::Blob:
            texts[i] = v.asBytes();
            builder->setType(&st, i, SQL_VARYING + 1);
            builder->setLength(&st, i, static_cast<unsigned>(std::max<qsizetype>(1, texts[i].size())));
            builder->setCharSet(&st, i, v.kind() == Value::Kind::Blob ? kCharsetOctets : kCharsetWin1252);
            break;
        case Value::Kind::Integer:
        case Value::Kind::Boolean:
            builder->setType(&st, i, SQL_INT64 + 1);
            builder->setLength(&st, i, sizeof(ISC_INT64));
            builder->setScale(&st, i, 0);
            break;
        case Value::Kind::Decimal:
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
            d.scale = comma < 0 ? 0 : static_cast<int>(s.size() - comma - 1);
            builder->setScale(&st, i, -d.scale);
        }
    }
    in.meta = builder->getMetadata(&st);
    builder->release();
    in.buffer = QByteArray(static_cast<qsizetype>(in.meta->getMessageLength(&st)), '\0');
    char* buf = in.buffer.data();
    for (unsigned i = 0; i < count; ++i) {
        const Value& v = params[static_cast<int>(i)];
        char* data = buf + in.meta->getOffset(&st, i);
        auto* nullFlag = reinterpret_cast<ISC_SHORT*>(buf + in.meta->getNullOffset(&st, i));
        *nullFlag = v.isNull() ? -1 : 0;
        switch (v.kind()) {
        case Value::Kind::Null: break;
        case Value::Kind::Text:
        case Value::Kind::Blob: {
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
            const ISC_TIME x = util()->encodeTime(t.hour(), t.minute(), t.second(), t.msec() * 10);
            std::memcpy(data, &x, sizeof x);
            break;
        }
        case Value::Kind::DateTime: {
            const QDateTime dt = v.asDateTime();
            ISC_TIMESTAMP x;
            x.timestamp_date = util()->encodeDate(dt.date().year(), dt.date().month(), dt.date().day());
            x.timestamp_time =
                util()->encodeTime(dt.time().hour(), dt.time().minute(), dt.time().second(), dt.time().msec() * 10);
            std::memcpy(data, &x, sizeof x);
            break;
        }
        }
    }
}
} // namespace

// ---- FbCursor ----

FbCursor::FbCursor(FbConnection* connection, ITransaction* ownTransaction)
    : m_connection(connection), m_ownTransaction(ownTransaction) {}

FbCursor::~FbCursor() {
    try {
        close();
    } catch (...) {
        // A cursor that cannot close cleanly leaves nothing the caller can act on.
    }
}

void FbCursor::close() {
    try {
        Status st;
        if (m_resultSet) {
            IResultSet* rs = m_resultSet;
            m_resultSet = nullptr;
            rs->close(&st);
        }
        if (m_meta) {
            m_meta->release();
            m_meta = nullptr;
        }
        if (m_statement) {
            IStatement* s = m_statement;
            m_statement = nullptr;
            s->free(&st);
        }
        if (m_ownTransaction) {
            ITransaction* t = m_ownTransaction;
            m_ownTransaction = nullptr;
            t->commit(&st);
        }
    } catch (const FbException& e) {
        raise(e);
    }
}

int FbCursor::columnIndex(const QString& name) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool FbCursor::next() {
    if (!m_resultSet) return false;
    try {
        Status st;
        if (m_resultSet->fetchNext(&st, m_buffer.data()) != IStatus::RESULT_OK) {
            close();
            return false;
        }
        decodeRow();
        return true;
    } catch (const FbException& e) {
        raise(e);
    }
}

void FbCursor::decodeRow() {
    const char* buf = m_buffer.constData();
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        Value& out = m_row[i];
        if (*reinterpret_cast<const ISC_SHORT*>(buf + c.nullOffset) != 0) {
            out = Value();
            continue;
        }
        const char* data = buf + c.offset;
        switch (c.type) {
        case SQL_TEXT:
            out = c.charset == kCharsetOctets ? Value::blob(QByteArray(data, c.length))
                                              : Value::text(cp1252::decode(data, c.length));
            break;
        case SQL_VARYING: {
            ISC_USHORT len;
            std::memcpy(&len, data, sizeof len);
            out = c.charset == kCharsetOctets ? Value::blob(QByteArray(data + 2, len))
                                              : Value::text(cp1252::decode(data + 2, len));
            break;
        }
        case SQL_SHORT: {
            ISC_SHORT x;
            std::memcpy(&x, data, sizeof x);
            out = c.scale < 0 ? Value::decimal(x, -c.scale) : Value::integer(x);
            break;
        }
        case SQL_LONG: {
            ISC_LONG x;
            std::memcpy(&x, data, sizeof x);
            out = c.scale < 0 ? Value::decimal(x, -c.scale) : Value::integer(x);
            break;
        }
        case SQL_INT64: {
            ISC_INT64 x;
            std::memcpy(&x, data, sizeof x);
            out = c.scale < 0 ? Value::decimal(x, -c.scale) : Value::integer(x);
            break;
        }
        case SQL_FLOAT: {
            float x;
            std::memcpy(&x, data, sizeof x);
            out = Value::real(x);
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double x;
            std::memcpy(&x, data, sizeof x);
            out = Value::real(x);
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE x;
            std::memcpy(&x, data, sizeof x);
            out = Value::date(decodeDate(x));
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME x;
            std::memcpy(&x, data, sizeof x);
            out = Value::time(decodeTime(x));
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP x;
            std::memcpy(&x, data, sizeof x);
            out = Value::dateTime(QDateTime(decodeDate(x.timestamp_date), decodeTime(x.timestamp_time)));
            break;
        }
        case SQL_BOOLEAN: out = Value::boolean(*data != 0); break;
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, data, sizeof id);
            Status st;
            IBlob* blob = m_connection->m_attachment->openBlob(&st, m_transaction, &id, 0, nullptr);
            QByteArray bytes;
            char chunk[32768];
            for (;;) {
                unsigned got = 0;
                const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
                if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) bytes.append(chunk, got);
                else break;
            }
            blob->close(&st);
            out = c.subType == 1 ? Value::text(cp1252::decode(bytes)) : Value::blob(bytes);
            break;
        }
        default: out = Value(); break;
        }
    }
}

// ---- FbConnection ----

FbConnection::FbConnection() = default;

FbConnection::~FbConnection() {
    try {
        detach();
    } catch (...) {
    }
}

void FbConnection::attach(const ConnectionParams& p) {
    if (m_attachment) return;
    try {
        Status st;
        IXpbBuilder* dpb = util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, p.user.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_password, p.password.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, p.charset.toLatin1().constData());
        if (!p.role.isEmpty()) dpb->insertString(&st, isc_dpb_sql_role_name, p.role.toUtf8().constData());
        dpb->insertInt(&st, isc_dpb_sql_dialect, p.dialect);
        IProvider* provider = master()->getDispatcher();
        try {
            m_attachment = provider->attachDatabase(&st, p.database.toUtf8().constData(), dpb->getBufferLength(&st),
                                                    dpb->getBuffer(&st));
        } catch (...) {
            provider->release();
            dpb->dispose();
            throw;
        }
        provider->release();
        dpb->dispose();
    } catch (const FbException& e) {
        raise(e);
    }
}

void FbConnection::detach() {
    if (!m_attachment) return;
    try {
        Status st;
        if (m_transaction) {
            ITransaction* t = m_transaction;
            m_transaction = nullptr;
            t->rollback(&st);
        }
        IAttachment* a = m_attachment;
        m_attachment = nullptr;
        a->detach(&st);
    } catch (const FbException& e) {
        raise(e);
    }
}

void FbConnection::createDatabase(const ConnectionParams& p) {
    try {
        Status st;
        IXpbBuilder* dpb = util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, p.user.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_password, p.password.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_set_db_charset, p.charset.toLatin1().constData());
        dpb->insertInt(&st, isc_dpb_sql_dialect, p.dialect);
        IProvider* provider = master()->getDispatcher();
        IAttachment* a = provider->createDatabase(&st, p.database.toUtf8().constData(), dpb->getBufferLength(&st),
                                                  dpb->getBuffer(&st));
        a->detach(&st);
        provider->release();
        dpb->dispose();
    } catch (const FbException& e) {
        raise(e);
    }
}

void FbConnection::cancelOperation() {
    if (!m_attachment) return;
    try {
        Status st;
        m_attachment->cancelOperation(&st, fb_cancel_raise);
    } catch (const FbException&) {
        // Nothing was running: there is nothing to stop.
    }
}

ITransaction* FbConnection::startImplicit() {
    Status st;
    IXpbBuilder* tpb = util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    appendTpb(tpb, &st, TransactionDesc{});
    ITransaction* t = m_attachment->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    tpb->dispose();
    return t;
}

void FbConnection::startTransaction(const TransactionDesc& desc) {
    if (!m_attachment) throw DatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
    if (m_transaction) throw DatabaseError(QStringLiteral("Já existe uma transação ativa."));
    try {
        Status st;
        IXpbBuilder* tpb = util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        appendTpb(tpb, &st, desc);
        m_transaction = m_attachment->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        tpb->dispose();
        m_transactionId = desc.transactionId;
    } catch (const FbException& e) {
        raise(e);
    }
}

void FbConnection::commit(const TransactionDesc&) {
    if (!m_transaction) throw DatabaseError(QStringLiteral("Nenhuma transação ativa."));
    try {
        Status st;
        m_transaction->commit(&st);
        m_transaction = nullptr;
    } catch (const FbException& e) {
        raise(e);
    }
}

void FbConnection::rollback(const TransactionDesc&) {
    if (!m_transaction) return;
    try {
        Status st;
        ITransaction* t = m_transaction;
        m_transaction = nullptr;
        t->rollback(&st);
    } catch (const FbException& e) {
        raise(e);
    }
}

std::unique_ptr<FbCursor> FbConnection::openQuery(const QString& sql, const QVector<Value>& params) {
    if (!m_attachment) throw DatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
    ITransaction* own = nullptr;
    std::unique_ptr<FbCursor> cursor;
    try {
        if (!m_transaction) own = startImplicit();
        cursor.reset(new FbCursor(this, own));
        own = nullptr;
        cursor->m_transaction = cursor->m_ownTransaction ? cursor->m_ownTransaction : m_transaction;
        Status st;
        const QByteArray text = cp1252::encode(sql);
        cursor->m_statement = m_attachment->prepare(&st, cursor->m_transaction, 0, text.constData(), 3,
                                                    IStatement::PREPARE_PREFETCH_METADATA);
        InputMessage in;
        buildInput(cursor->m_statement, params, in);
        cursor->m_meta = cursor->m_statement->getOutputMetadata(&st);
        const unsigned count = cursor->m_meta->getCount(&st);
        cursor->m_fields.reserve(count);
        cursor->m_columns.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            FbCursor::Column c;
            c.type = cursor->m_meta->getType(&st, i) & ~1u;
            c.subType = static_cast<unsigned>(cursor->m_meta->getSubType(&st, i));
            c.length = cursor->m_meta->getLength(&st, i);
            c.scale = cursor->m_meta->getScale(&st, i);
            c.charset = cursor->m_meta->getCharSet(&st, i);
            c.offset = cursor->m_meta->getOffset(&st, i);
            c.nullOffset = cursor->m_meta->getNullOffset(&st, i);
            cursor->m_columns.append(c);
            FieldDef f;
            f.name = cp1252::decode(QByteArray(cursor->m_meta->getAlias(&st, i)));
            f.type = fieldTypeOf(c.type, c.scale, c.subType);
            f.width = (c.type == SQL_TEXT || c.type == SQL_VARYING) ? static_cast<int>(c.length) : 0;
            cursor->m_fields.append(f);
        }
        cursor->m_buffer = QByteArray(static_cast<qsizetype>(cursor->m_meta->getMessageLength(&st)), '\0');
        cursor->m_row = Row(static_cast<int>(count));
        cursor->m_resultSet = cursor->m_statement->openCursor(&st, cursor->m_transaction, in.meta,
                                                              in.buffer.isEmpty() ? nullptr : in.buffer.data(),
                                                              cursor->m_meta, 0);
    } catch (const FbException& e) {
        if (own) {
            Status st2;
            try { own->rollback(&st2); } catch (...) {}
        }
        if (cursor && cursor->m_ownTransaction) {
            Status st2;
            try {
                if (cursor->m_statement) { cursor->m_statement->free(&st2); cursor->m_statement = nullptr; }
                cursor->m_ownTransaction->rollback(&st2);
            } catch (...) {}
            cursor->m_ownTransaction = nullptr;
        }
        raise(e);
    }
    return cursor;
}

qint64 FbConnection::execute(const QString& sql, const QVector<Value>& params) {
    if (!m_attachment) throw DatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
    ITransaction* own = nullptr;
    IStatement* stmt = nullptr;
    try {
        Status st;
        if (!m_transaction) own = startImplicit();
        ITransaction* tra = own ? own : m_transaction;
        const QByteArray text = cp1252::encode(sql);
        stmt = m_attachment->prepare(&st, tra, 0, text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        InputMessage in;
        buildInput(stmt, params, in);
        stmt->execute(&st, tra, in.meta, in.buffer.isEmpty() ? nullptr : in.buffer.data(), nullptr, nullptr);
        const qint64 affected = static_cast<qint64>(stmt->getAffectedRecords(&st));
        stmt->free(&st);
        stmt = nullptr;
        if (own) {
            own->commit(&st);
            own = nullptr;
        }
        return affected;
    } catch (const FbException& e) {
        Status st2;
        try {
            if (stmt) stmt->free(&st2);
            if (own) own->rollback(&st2);
        } catch (...) {
        }
        raise(e);
    }
}

void LoadTable(FbCursor& cursor, DataTable& table) {
    table.close();
    table.setFields(cursor.fields());
    while (cursor.next()) table.appendLoaded(cursor.row());
    table.open();
}
