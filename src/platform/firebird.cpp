/*
 * Runs SQL against a Firebird database through its object interfaces. FbConnection owns the
 * attachment and at most one explicit transaction, and every call goes through acquire, a lock
 * that the thread which attached waits on only a bounded time while running a callback meanwhile.
 * openQuery and execute convert the command text with commandText, bind values with buildInput and
 * run in the explicit transaction or in an implicit one that ends with the call or the cursor.
 * FbCursor holds a statement and its result set and decodes each fetched row into Values. runAside
 * moves such work to a detached thread that the owner thread waits on.
 */
#include "firebird.h"

#include "errors.h"
#include "fbcommon.h"
#include "fbparams.h"
#include "fbtext.h"

#include <firebird/Interface.h>

#include <cstring>
#include <exception>

using namespace Firebird;
using namespace fbtext;
using namespace fbcommon;
using namespace fbparams;

namespace {
// Maps a base type (null bit already cleared) to a field type: an integer type with a negative
// scale is a decimal, so NUMERIC(15,2) kept as an INT64 with scale -2 gives Decimal; a text blob
// is a Memo, and any type not listed is read as String.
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

// Splits Firebird's day number into year, month and day through the client's utility interface.
QDate decodeDate(ISC_DATE d) {
    unsigned y = 0, m = 0, day = 0;
    util()->decodeDate(d, &y, &m, &day);
    return QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(day));
}

// Firebird's fraction is in ten-thousandths of a second: 12345 gives 1234 milliseconds, the last
// digit dropped.
QTime decodeTime(ISC_TIME t) {
    unsigned h = 0, m = 0, s = 0, f = 0;
    util()->decodeTime(t, &h, &m, &s, &f);
    return QTime(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), static_cast<int>(f / 10));
}

// Every transaction can write; RepeatableRead becomes a snapshot (concurrency), and the other
// levels, DirtyRead and Custom included, become read committed reading the latest committed
// version of a record.
void appendTpb(IXpbBuilder* tpb, ThrowStatusWrapper* st, const TransactionDesc& desc) {
    tpb->insertTag(st, isc_tpb_write);
    // A lock of another transaction is waited for, but a bounded time: past it the statement fails.
    tpb->insertTag(st, isc_tpb_wait);
    tpb->insertInt(st, isc_tpb_lock_timeout, FbConnection::LockTimeoutSeconds);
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

// The tables, views, procedures and functions that hold a text of set NONE (a column, a text blob, a
// parameter), by their names as Firebird keeps them: a command that names one has its literals declared
// WIN1252 on a UTF8 connection (see commandText). Read once, at the attachment.
QSet<QString> namesWithoutSet(IAttachment* attachment) {
    Status st;
    // A transaction with an empty parameter block, committed once both queries have run.
    FbRef<ITransaction> transaction(attachment->startTransaction(&st, 0, nullptr));
    // The texts of the first column (a VARCHAR) of a query's rows.
    auto texts = [&](const QByteArray& sql) {
        // Dialect 3, with no input and the cursor's own output metadata.
        FbRef<IResultSet> rows(attachment->openCursor(&st, transaction.get(), 0, sql.constData(), 3, nullptr,
                                                      nullptr, nullptr, nullptr, 0));
        FbRef<IMessageMetadata> meta(rows->getMetadata(&st));
        QByteArray row(static_cast<qsizetype>(meta->getMessageLength(&st)), '\0');
        // Only the first column is read; its set decides how the names are decoded.
        const unsigned offset = meta->getOffset(&st, 0), charset = meta->getCharSet(&st, 0);
        QSet<QString> found;
        // Rows are fetched until the result set reports anything but a row.
        while (rows->fetchNext(&st, row.data()) == IStatus::RESULT_OK) {
            ISC_USHORT length;
            std::memcpy(&length, row.constData() + offset, sizeof length);
            found.insert(decodeText(charset, row.constData() + offset + sizeof length, length));
        }
        finish(rows, [&](IResultSet& x) { x.close(&st); });
        return found;
    };
    // The inner query runs first: a row from it means the server keeps argument fields for
    // functions, and only then does the names query include them.
    const QSet<QString> names = texts(namesWithoutSetQuery(!texts(kFunctionFieldsQuery).isEmpty()));
    finish(transaction, [&](ITransaction& x) { x.commit(&st); });
    return names;
}

} // namespace

// ---- Holders ----

void FbReleaser::operator()(IProvider* p) const noexcept { p->release(); }
void FbReleaser::operator()(IAttachment* p) const noexcept { p->release(); }
void FbReleaser::operator()(ITransaction* p) const noexcept { p->release(); }
void FbReleaser::operator()(IStatement* p) const noexcept { p->release(); }
void FbReleaser::operator()(IResultSet* p) const noexcept { p->release(); }
void FbReleaser::operator()(IBlob* p) const noexcept { p->release(); }
void FbReleaser::operator()(IMessageMetadata* p) const noexcept { p->release(); }
void FbReleaser::operator()(IMetadataBuilder* p) const noexcept { p->release(); }
// An XPB builder is disposed, where every other interface is released.
void FbReleaser::operator()(IXpbBuilder* p) const noexcept { p->dispose(); }

// ---- FbCursor ----

FbCursor::FbCursor(FbConnection* connection, FbRef<ITransaction> ownTransaction)
    : m_connection(connection), m_ownTransaction(std::move(ownTransaction)) {}

// close may throw; a destructor must not, so its failure is dropped.
FbCursor::~FbCursor() {
    try {
        close();
    } catch (...) {
        // A cursor that cannot close cleanly leaves nothing the caller can act on.
    }
}

void FbCursor::close() {
    const FbConnection::Lock lock = m_connection->acquire();
    // Taken out of the cursor first: it is closed whatever fails below. After a failure the holders
    // give back the rows and the statement, and the own transaction is rolled back.
    FbRef<ITransaction> own = std::move(m_ownTransaction);
    FbRef<IStatement> statement = std::move(m_statement);
    FbRef<IMessageMetadata> meta = std::move(m_meta);
    FbRef<IResultSet> resultSet = std::move(m_resultSet);
    m_transaction = nullptr;
    try {
        Status st;
        // The order matters: the rows are closed before their statement is freed, and the
        // statement before its own transaction commits; the metadata needs no call to end it.
        if (resultSet) finish(resultSet, [&](IResultSet& x) { x.close(&st); });
        meta.reset();
        if (statement) finish(statement, [&](IStatement& x) { x.free(&st); });
        if (own) finish(own, [&](ITransaction& x) { x.commit(&st); });
    } catch (const FbException& e) {
        // On a failure what is left is given back unended, the own transaction is rolled back, and
        // the database's message is raised.
        resultSet.reset();
        statement.reset();
        rollbackAfterFailure(own);
        raise(e);
    }
}

// Ends a cursor that failed to open: frees its statement and rolls back its own transaction; what
// fails here is given back by the holders.
void FbCursor::abandon() noexcept {
    const FbConnection::Lock lock = m_connection->acquire();
    FbRef<ITransaction> own = std::move(m_ownTransaction);
    FbRef<IStatement> statement = std::move(m_statement);
    // The rows and metadata of a cursor that failed to open are given back without closing them.
    m_resultSet.reset();
    m_meta.reset();
    m_transaction = nullptr;
    try {
        Status st;
        if (statement) finish(statement, [&](IStatement& x) { x.free(&st); });
    } catch (...) {
    }
    rollbackAfterFailure(own);
}

// The first column whose name matches without regard to case; -1 when none does.
int FbCursor::columnIndex(const QString& name) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool FbCursor::next() {
    const FbConnection::Lock lock = m_connection->acquire();
    // A cursor that has ended or was closed has no rows left.
    if (!m_resultSet) return false;
    try {
        Status st;
        // At the end of the rows the cursor closes itself, which commits its own transaction;
        // every later call returns false.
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
        // A non-zero null flag gives an empty Value whatever the column's type.
        if (*reinterpret_cast<const ISC_SHORT*>(buf + c.nullOffset) != 0) {
            out = Value();
            continue;
        }
        const char* data = buf + c.offset;
        switch (c.type) {
        case SQL_TEXT:
            // A CHAR of set OCTETS is bytes; any other is decoded and cut to its declared
            // characters by fixedText.
            out = c.charset == kCharsetOctets ? Value::blob(QByteArray(data, c.length))
                                              : Value::text(fixedText(c.charset, data, c.length));
            break;
        case SQL_VARYING: {
            ISC_USHORT len;
            std::memcpy(&len, data, sizeof len);
            // The two bytes before the data hold its length, as buildInput writes them.
            out = c.charset == kCharsetOctets ? Value::blob(QByteArray(data + 2, len))
                                              : Value::text(decodeText(c.charset, data + 2, len));
            break;
        }
        case SQL_SHORT: {
            ISC_SHORT x;
            std::memcpy(&x, data, sizeof x);
            // A scaled integer keeps its units and the number of decimals: 1234 with scale -2
            // gives units 1234 and 2 decimals.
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
        // A boolean is one byte, any non-zero value being true.
        case SQL_BOOLEAN: out = Value::boolean(*data != 0); break;
        case SQL_BLOB: {
            // The message holds only the blob's id; its content is read through the cursor's
            // transaction.
            ISC_QUAD id;
            std::memcpy(&id, data, sizeof id);
            Status st;
            FbRef<IBlob> blob(m_connection->m_attachment->openBlob(&st, m_transaction, &id, 0, nullptr));
            QByteArray bytes;
            char chunk[32768];
            for (;;) {
                unsigned got = 0;
                // RESULT_SEGMENT means a piece of a longer segment was read; both results append,
                // and anything else ends the reading.
                const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
                if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) bytes.append(chunk, got);
                else break;
            }
            finish(blob, [&](IBlob& x) { x.close(&st); });
            // A text blob is decoded in the column's set; any other sub-type stays bytes.
            out = c.subType == 1 ? Value::text(decodeText(c.charset, bytes.constData(), bytes.size()))
                                 : Value::blob(bytes);
            break;
        }
        default: out = Value(); break;
        }
    }
}

// ---- FbConnection ----

FbConnection::FbConnection() = default;

FbConnection::Lock FbConnection::acquire() {
    // A free connection is taken at once, on any thread.
    Lock lock(m_lock, std::try_to_lock);
    if (lock) return lock;
    // Other threads, and the owner when its limit is negative, block until the lock is free.
    if (std::this_thread::get_id() != m_owner || m_busyLimit.count() < 0) {
        lock.lock();
        return lock;
    }
    // The window's thread: another thread holds the connection (a query abandoned by a cancel, still
    // ending); the window goes on meanwhile, and gives up past its limit.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // The limit is measured from the first wait: with a limit of 0 a held connection fails at
        // once with the busy message.
        if (std::chrono::steady_clock::now() - start >= m_busyLimit) throw DatabaseError(busyMessage());
        // A copy: what it runs may set another (the program's end does).
        if (const std::function<void()> meanwhile = m_busyMeanwhile) meanwhile();
        // Each attempt waits at most 10 milliseconds, so the callback runs about that often.
        if (lock.try_lock_for(std::chrono::milliseconds(10))) return lock;
    }
}

// A negative limit makes the owner thread block like any other; 0 makes acquire fail at once and
// runAside cancel and give up.
void FbConnection::setBusyWait(std::chrono::milliseconds limit, std::function<void()> meanwhile) {
    m_busyLimit = limit;
    m_busyMeanwhile = std::move(meanwhile);
}

QString FbConnection::busyMessage() {
    return QStringLiteral("O banco de dados ainda está terminando uma consulta cancelada. Tente novamente em "
                          "alguns instantes.");
}

void FbConnection::runAside(std::function<void()> work) {
    // Off the owner thread, or without a limit, the work runs in place and its exceptions pass
    // straight through.
    if (std::this_thread::get_id() != m_owner || m_busyLimit.count() < 0) {
        work();
        return;
    }
    // The connection is free (or the call fails as any call does when it stays held).
    { const Lock probe = acquire(); }
    // Shared with the worker, so the worker can write the outcome even after the caller has given
    // up and returned.
    struct Outcome {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::exception_ptr error;
    };
    const auto outcome = std::make_shared<Outcome>();
    // The token from backgroundUse lives in the thread's function, so the count of background work
    // drops only once the thread is done with the connection.
    std::thread([this, outcome, work = std::move(work), use = backgroundUse()] {
        std::exception_ptr error;
        try {
            // Held for the whole work: no call of another thread (the end's rollback) comes in between
            // its statements, which would then run outside the transaction they were meant for.
            const Lock hold = acquire();
            work();
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard<std::mutex> guard(outcome->mutex);
        outcome->error = error;
        outcome->done = true;
        outcome->ended.notify_all();
    }).detach();
    // The owner thread polls every 10 milliseconds, running the callback between polls, until the
    // worker reports its outcome, which is rethrown here when it failed.
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(outcome->mutex);
            if (outcome->ended.wait_for(guard, std::chrono::milliseconds(10), [&] { return outcome->done; })) {
                if (outcome->error) std::rethrow_exception(outcome->error);
                return;
            }
        }
        if (m_busyLimit.count() == 0) {
            // The program ends: the statement that waits is stopped, and nobody waits for the rest.
            cancelOperation();
            throw DatabaseError(busyMessage());
        }
        // A copy: what it runs may set another (the program's end does).
        if (const std::function<void()> meanwhile = m_busyMeanwhile) meanwhile();
    }
}

// Counts one piece of background work and returns a token whose deleter takes it off the count and
// wakes the waiters at zero.
std::shared_ptr<void> FbConnection::backgroundUse() {
    // The state is copied into the deleter, so it outlives whatever holds the connection.
    std::shared_ptr<Background> state = m_background;
    {
        const std::lock_guard<std::mutex> guard(state->mutex);
        ++state->count;
    }
    return std::shared_ptr<void>(nullptr, [state](void*) {
        const std::lock_guard<std::mutex> guard(state->mutex);
        if (--state->count == 0) state->ended.notify_all();
    });
}

// True when all background work has ended within the limit; false once the limit passes first.
bool FbConnection::waitForBackground(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(m_background->mutex);
    return m_background->ended.wait_for(guard, limit, [this] { return m_background->count == 0; });
}

void FbConnection::ignoreCancels(bool ignore) {
    // Without the lock, as a cancel: the statement it is about may hold it.
    if (!m_attachment) return;
    try {
        Status st;
        m_attachment->cancelOperation(&st, ignore ? fb_cancel_disable : fb_cancel_enable);
    } catch (const FbException& e) {
        raise(e);
    }
}

FbConnection::~FbConnection() {
    // A thread still using it (a query abandoned by a cancel) ends first. The program's end does not
    // come here while one runs (see backgroundUse).
    {
        std::unique_lock<std::mutex> guard(m_background->mutex);
        // Waits without a limit, before the detach below, for every thread still using the
        // connection.
        m_background->ended.wait(guard, [this] { return m_background->count == 0; });
    }
    try {
        detach();
    } catch (...) {
    }
}

void FbConnection::attach(const ConnectionParams& p) {
    const Lock lock = acquire();
    // Attaching twice is a no-op: the parameters of the second call are ignored.
    if (m_attachment) return;
    const unsigned charset = charsetId(p.charset);
    // A set the program cannot read texts in is refused before the server is contacted.
    if (charset == kCharsetNone)
        throw DatabaseError(QStringLiteral("O conjunto de caracteres \"%1\" não é aceito na conexão: use %2.")
                                .arg(p.charset, ConnectionCharsets().join(QStringLiteral(" ou "))));
    try {
        Status st;
        FbRef<IXpbBuilder> dpb(util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(&st, isc_dpb_user_name, p.user.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_password, p.password.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, p.charset.toUpper().toLatin1().constData());
        if (!p.role.isEmpty()) dpb->insertString(&st, isc_dpb_sql_role_name, p.role.toUtf8().constData());
        dpb->insertInt(&st, isc_dpb_sql_dialect, p.dialect);
        FbRef<IProvider> provider(master()->getDispatcher());
        FbRef<IAttachment> attachment(provider->attachDatabase(
            &st, p.database.toUtf8().constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st)));
        // The names are read only on a UTF8 connection, the only kind where commandText uses them.
        m_namesWithoutSet = isUtf8(charset) ? namesWithoutSet(attachment.get()) : QSet<QString>();
        // The members are set only after every step succeeded, so a failed attach leaves the
        // connection detached.
        m_attachment = std::move(attachment);
        m_charset = charset;
        // The attaching thread becomes the owner that acquire, runAside and rollback check
        // against.
        m_owner = std::this_thread::get_id();
        m_attached = true;
    } catch (const FbException& e) {
        raise(e);
    }
}

void FbConnection::detach() {
    const Lock lock = acquire();
    if (!m_attachment) return;
    // The connection is detached whatever fails: what cannot be ended here is given back by its holder,
    // the transaction first, then the attachment, which ends what still runs in it.
    FbRef<IAttachment> attachment = std::move(m_attachment);
    FbRef<ITransaction> transaction = std::move(m_transaction);
    m_attached = false;
    m_inTransaction = false;
    try {
        Status st;
        if (transaction) finish(transaction, [&](ITransaction& x) { x.rollback(&st); });
        finish(attachment, [&](IAttachment& x) { x.detach(&st); });
    } catch (const FbException& e) {
        raise(e);
    }
}

void FbConnection::createDatabase(const ConnectionParams& p) {
    try {
        Status st;
        FbRef<IXpbBuilder> dpb(util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(&st, isc_dpb_user_name, p.user.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_password, p.password.toUtf8().constData());
        // The given set becomes the new database's default set, and the attachment that created it
        // is detached at once.
        dpb->insertString(&st, isc_dpb_set_db_charset, p.charset.toLatin1().constData());
        dpb->insertInt(&st, isc_dpb_sql_dialect, p.dialect);
        FbRef<IProvider> provider(master()->getDispatcher());
        FbRef<IAttachment> attachment(provider->createDatabase(&st, p.database.toUtf8().constData(),
                                                               dpb->getBufferLength(&st), dpb->getBuffer(&st)));
        finish(attachment, [&](IAttachment& x) { x.detach(&st); });
    } catch (const FbException& e) {
        raise(e);
    }
}

void FbConnection::cancelOperation() {
    // Without the lock: the statement to stop holds it.
    if (!m_attachment) return;
    try {
        Status st;
        // A cancel raises an error in the statement that is running on this attachment.
        m_attachment->cancelOperation(&st, fb_cancel_raise);
    } catch (const FbException&) {
        // Nothing was running: there is nothing to stop.
    }
}

void FbConnection::discardPendingCancel() {
    const Lock lock = acquire();
    if (!m_attachment) return;
    try {
        // Disabling the cancel drops one still pending; enabling it again leaves none.
        Status st;
        m_attachment->cancelOperation(&st, fb_cancel_disable);
        m_attachment->cancelOperation(&st, fb_cancel_enable);
    } catch (const FbException& e) {
        raise(e);
    }
}

// A transaction with the default description, for a call made without an explicit one; the caller
// holds the lock and has checked the attachment.
FbRef<ITransaction> FbConnection::startImplicit() {
    Status st;
    FbRef<IXpbBuilder> tpb(util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
    appendTpb(tpb.get(), &st, TransactionDesc{});
    return FbRef<ITransaction>(m_attachment->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st)));
}

void FbConnection::startTransaction(const TransactionDesc& desc) {
    const Lock lock = acquire();
    if (!m_attachment) throw DatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
    // Only one explicit transaction at a time; a second start fails until it ends.
    if (m_transaction) throw DatabaseError(QStringLiteral("Já existe uma transação ativa."));
    try {
        Status st;
        FbRef<IXpbBuilder> tpb(util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
        appendTpb(tpb.get(), &st, desc);
        m_transaction.reset(m_attachment->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st)));
        m_transactionId = desc.transactionId;
        m_inTransaction = true;
    } catch (const FbException& e) {
        raise(e);
    }
}

void FbConnection::commit(const TransactionDesc&) {
    const Lock lock = acquire();
    if (!m_transaction) throw DatabaseError(QStringLiteral("Nenhuma transação ativa."));
    try {
        // A failed commit leaves the transaction running, for the caller to roll back.
        Status st;
        // finish lets go of the transaction only when the commit succeeds, so on failure
        // m_transaction still holds it.
        finish(m_transaction, [&](ITransaction& x) { x.commit(&st); });
        m_inTransaction = false;
    } catch (const FbException& e) {
        raise(e);
    }
}

void FbConnection::rollback(const TransactionDesc&) {
    // Only the thread that attached starts transactions: none open is known without the lock.
    if (!m_inTransaction) return;
    const Lock lock = acquire();
    if (!m_transaction) return;
    // Taken out first, so the connection has no transaction afterwards even when the rollback
    // fails.
    FbRef<ITransaction> transaction = std::move(m_transaction);
    m_inTransaction = false;
    try {
        Status st;
        finish(transaction, [&](ITransaction& x) { x.rollback(&st); });
    } catch (const FbException& e) {
        raise(e);
    }
}

std::unique_ptr<FbCursor> FbConnection::openQuery(const QString& sql, const QVector<Value>& params) {
    const Lock lock = acquire();
    if (!m_attachment) throw DatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
    std::unique_ptr<FbCursor> cursor;
    try {
        // With no explicit transaction the cursor starts its own, which it commits when it closes.
        cursor.reset(new FbCursor(this, m_transaction ? FbRef<ITransaction>() : startImplicit()));
        cursor->m_transaction = cursor->m_ownTransaction ? cursor->m_ownTransaction.get() : m_transaction.get();
        Status st;
        // On a UTF8 connection a command naming a table with texts of set NONE has its literals
        // declared WIN1252.
        const QByteArray text = commandText(sql, m_charset, m_namesWithoutSet);
        cursor->m_statement.reset(m_attachment->prepare(&st, cursor->m_transaction, 0, text.constData(), 3,
                                                        IStatement::PREPARE_PREFETCH_METADATA));
        InputMessage in;
        // The marks are bound after the prepare, as buildInput reads the statement's declared
        // input.
        buildInput(cursor->m_statement.get(), params, m_charset, in);
        cursor->m_meta.reset(cursor->m_statement->getOutputMetadata(&st));
        IMessageMetadata* meta = cursor->m_meta.get();
        const unsigned count = meta->getCount(&st);
        cursor->m_fields.reserve(count);
        cursor->m_columns.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            FbCursor::Column c;
            // The null bit is cleared, so decodeRow and fieldTypeOf switch on base types only.
            c.type = meta->getType(&st, i) & ~1u;
            c.subType = static_cast<unsigned>(meta->getSubType(&st, i));
            c.length = meta->getLength(&st, i);
            c.scale = meta->getScale(&st, i);
            c.charset = meta->getCharSet(&st, i);
            c.offset = meta->getOffset(&st, i);
            c.nullOffset = meta->getNullOffset(&st, i);
            cursor->m_columns.append(c);
            FieldDef f;
            const char* alias = meta->getAlias(&st, i);
            // A column's alias comes as a zero-terminated text in the connection's set.
            f.name = decodeText(m_charset, alias, static_cast<qsizetype>(std::strlen(alias)));
            f.type = fieldTypeOf(c.type, c.scale, c.subType);
            // The width in characters: the message holds a text's longest form in bytes.
            f.width = (c.type == SQL_TEXT || c.type == SQL_VARYING)
                          ? static_cast<int>(c.length / bytesPerChar(c.charset))
                          : 0;
            cursor->m_fields.append(f);
        }
        cursor->m_buffer = QByteArray(static_cast<qsizetype>(meta->getMessageLength(&st)), '\0');
        cursor->m_row = Row(static_cast<int>(count));
        // No marks means a null input message; rows are fetched into m_buffer at the output
        // metadata's offsets.
        cursor->m_resultSet.reset(cursor->m_statement->openCursor(
            &st, cursor->m_transaction, in.meta.get(), in.buffer.isEmpty() ? nullptr : in.buffer.data(), meta, 0));
    } catch (const FbException& e) {
        // A cursor that failed to open frees its statement and rolls back its own transaction
        // before the error goes on.
        if (cursor) cursor->abandon();
        raise(e);
    } catch (...) {
        if (cursor) cursor->abandon();
        throw;
    }
    return cursor;
}

qint64 FbConnection::execute(const QString& sql, const QVector<Value>& params) {
    const Lock lock = acquire();
    if (!m_attachment) throw DatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
    FbRef<ITransaction> own;
    try {
        Status st;
        // An implicit transaction is started only when no explicit one is open, and committed only
        // after the statement succeeded.
        if (!m_transaction) own = startImplicit();
        ITransaction* tra = own ? own.get() : m_transaction.get();
        const QByteArray text = commandText(sql, m_charset, m_namesWithoutSet);
        FbRef<IStatement> stmt(
            m_attachment->prepare(&st, tra, 0, text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA));
        InputMessage in;
        buildInput(stmt.get(), params, m_charset, in);
        stmt->execute(&st, tra, in.meta.get(), in.buffer.isEmpty() ? nullptr : in.buffer.data(), nullptr, nullptr);
        // The number of records the statement inserted, updated or deleted.
        const qint64 affected = static_cast<qint64>(stmt->getAffectedRecords(&st));
        finish(stmt, [&](IStatement& x) { x.free(&st); });
        if (own) finish(own, [&](ITransaction& x) { x.commit(&st); });
        return affected;
    } catch (const FbException& e) {
        // The statement's holder has given it back, which frees it; the implicit transaction's work is undone.
        rollbackAfterFailure(own);
        raise(e);
    } catch (...) {
        rollbackAfterFailure(own);
        throw;
    }
}

const QStringList& ConnectionCharsets() {
    // The same names charsetId recognises, in the order the error message lists them.
    static const QStringList names = {QStringLiteral("WIN1252"), QStringLiteral("UTF8")};
    return names;
}

void LoadTable(FbCursor& cursor, DataTable& table) {
    // The table is closed and given the cursor's fields before any row is appended.
    table.close();
    table.setFields(cursor.fields());
    table.open();
    try {
        // The rows are ordered and filtered once, by the index and the filter the table keeps.
        DataTable::BulkLoad load(table);
        // The cursor closes itself after its last row, ending its own transaction.
        while (cursor.next())
            table.appendLoaded(cursor.row());
    } catch (...) {
        table.close(); // a query that fails halfway leaves no rows
        throw;
    }
}

std::shared_ptr<DataTable> LoadTableAside(FbConnection& connection,
                                          std::function<std::unique_ptr<FbCursor>()> open) {
    auto rows = std::make_shared<DataTable>();
    // The cursor is opened inside the work, so the opening and every fetch happen on the thread
    // that holds the connection; the table is returned only after that work has ended.
    connection.runAside([open = std::move(open), rows] { LoadTable(*open(), *rows); });
    return rows;
}
