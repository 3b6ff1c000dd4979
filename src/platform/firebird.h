#pragma once
// The connection to the accounting database, over the Firebird client's own interface.
// One class holds the attachment; a cursor streams the rows of one query. Every column is read
// into a Value, so its text follows the program's rules (see value.h); texts travel in the connection's
// character set, but for what has none (see ConnectionCharsets). Every database failure raises
// DatabaseError with Firebird's own message text.
#include "datatable.h"
#include "value.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Firebird {
class IProvider;
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IBlob;
class IMessageMetadata;
class IMetadataBuilder;
class IXpbBuilder;
} // namespace Firebird

// Gives one reference to a Firebird interface back to the client library: release() for the
// reference-counted interfaces, dispose() for the parameter-block builder. The client library frees a
// statement and detaches an attachment (ending what runs in it) given back unended; a transaction
// given back unended stays open until its attachment ends, so a failure rolls it back first.
struct FbReleaser {
    void operator()(Firebird::IProvider* p) const noexcept;
    void operator()(Firebird::IAttachment* p) const noexcept;
    void operator()(Firebird::ITransaction* p) const noexcept;
    void operator()(Firebird::IStatement* p) const noexcept;
    void operator()(Firebird::IResultSet* p) const noexcept;
    void operator()(Firebird::IBlob* p) const noexcept;
    void operator()(Firebird::IMessageMetadata* p) const noexcept;
    void operator()(Firebird::IMetadataBuilder* p) const noexcept;
    void operator()(Firebird::IXpbBuilder* p) const noexcept;
};

// The owner of one Firebird interface: every interface the program gets from the client library is
// held by one, so a path that throws gives it back.
template <typename T> using FbRef = std::unique_ptr<T, FbReleaser>;

// A transaction descriptor: the transaction id under which a transaction is started, committed
// and rolled back, and its isolation level.
struct TransactionDesc {
    enum class Isolation { ReadCommitted, RepeatableRead, DirtyRead, Custom };
    quint32 transactionId = 0;
    quint32 globalId = 0;
    Isolation isolationLevel = Isolation::ReadCommitted;
    quint32 customIsolation = 0;
};

struct ConnectionParams {
    QString database; // a path (embedded) or "host:path" (server); passed to Firebird as written
    QString user;
    QString password;
    QString charset = QStringLiteral("WIN1252"); // one of ConnectionCharsets()
    QString role;
    int dialect = 3;
};

class FbConnection;

// The rows of one query, fetched one at a time from the database. Its calls hold its connection's
// lock, so that a cursor may be read on another thread than the one that uses the connection.
class FbCursor {
public:
    ~FbCursor();
    FbCursor(const FbCursor&) = delete;
    FbCursor& operator=(const FbCursor&) = delete;

    int columnCount() const { return m_fields.size(); }
    const QVector<FieldDef>& fields() const { return m_fields; }
    int columnIndex(const QString& name) const; // without regard to case; -1 when absent
    // Fetches the next row; false past the last one (the cursor then closes itself).
    bool next();
    const Row& row() const { return m_row; }
    const Value& value(int column) const { return m_row[column]; }
    void close();

private:
    friend class FbConnection;
    FbCursor(FbConnection* connection, FbRef<Firebird::ITransaction> ownTransaction);
    void decodeRow();
    void abandon() noexcept;

    FbConnection* m_connection;
    FbRef<Firebird::ITransaction> m_ownTransaction; // an implicit transaction, committed on close
    Firebird::ITransaction* m_transaction = nullptr; // the one the query runs in: its own or the connection's
    FbRef<Firebird::IStatement> m_statement;
    FbRef<Firebird::IMessageMetadata> m_meta;
    FbRef<Firebird::IResultSet> m_resultSet;
    QVector<FieldDef> m_fields;
    struct Column {
        unsigned type, subType, length, offset, nullOffset, charset;
        int scale;
    };
    QVector<Column> m_columns;
    QByteArray m_buffer;
    Row m_row;
};

// Every call of a connection and of its cursors holds the connection's lock (but cancelOperation,
// which must reach a statement that runs on another thread): a thread that reads a cursor, such as a
// query abandoned by a cancel that is still ending, and the thread that starts and ends transactions
// take turns, call by call.
//
// The thread that attached (the window's) never waits for that lock without bound once it is given a
// limit (setBusyWait): past it the call fails with «O banco de dados ainda está terminando uma consulta
// cancelada...», and meanwhile the window's queue goes on. What is cheap to know (connected,
// inTransaction, a rollback with no transaction open) is answered without the lock.
class FbConnection {
public:
    using Lock = std::unique_lock<std::recursive_timed_mutex>;

    FbConnection();
    ~FbConnection();
    FbConnection(const FbConnection&) = delete;
    FbConnection& operator=(const FbConnection&) = delete;

    void attach(const ConnectionParams& params);
    void detach();
    bool connected() const { return m_attached.load(); }

    // The explicit transaction (at most one at a time). While it runs, every query runs in it;
    // otherwise each query runs in a read-committed transaction of its own, committed at its end.
    void startTransaction(const TransactionDesc& desc);
    void commit(const TransactionDesc& desc);
    // Does nothing, without waiting for the connection, when no transaction is open.
    void rollback(const TransactionDesc& desc);
    bool inTransaction() const { return m_inTransaction.load(); }

    // Prepares and opens a query (a SELECT or a selectable procedure); params bind to its "?" marks in order.
    std::unique_ptr<FbCursor> openQuery(const QString& sql, const QVector<Value>& params = {});
    // Runs a statement that returns no rows; returns the number of rows it changed.
    qint64 execute(const QString& sql, const QVector<Value>& params = {});
    // Asks the database to stop the statement running on this connection (from another thread than
    // the one running it); that statement then fails with Firebird's "operation was cancelled". It does
    // not wait for the lock that the running statement holds; it is called on the thread that attaches
    // and detaches.
    void cancelOperation();
    // Forgets a cancel that came when no check of the running statement was left to see it, so that it
    // does not stop the next statement; called once the statement it was meant for has ended, by the
    // thread that ran it, still holding the connection (reserve).
    //
    // The moment it guards against (a cancel that lands after the statement's last check of it and
    // before its end) lasts microseconds: no test reaches it without a loop of thousands of runs, so
    // none does; test_firebird shows that a cancel never waits for the lock.
    void discardPendingCancel();
    // Holds the connection for the calling thread until the lock it returns is released: no call of
    // another thread runs in between. On the thread that attached it waits as every call does.
    Lock reserve() { return acquire(); }
    // How long a call on the thread that attached waits for the lock that another thread holds, calling
    // `meanwhile` every few milliseconds; past `limit` the call fails with DatabaseError (a limit of 0:
    // at once). Without it (the default) such a call waits as long as it takes. `meanwhile` may change
    // the limit (the program's end gives up every wait at once).
    void setBusyWait(std::chrono::milliseconds limit, std::function<void()> meanwhile = {});
    // The message of a call that gave up waiting.
    static QString busyMessage();
    // Runs `work` (calls of this connection that may wait long: an UPDATE of a row that another
    // workstation has changed and not yet committed, a query of a large or silent database) on a thread
    // of its own, holding the connection throughout, while the thread that attached goes on calling the
    // busy wait's `meanwhile`, so that its window stays drawn and answers the program's end; returns
    // when `work` has ended, raising what it raised.
    // The connection is first taken and let go as any call takes it (a query still ending is waited for
    // as every call waits). The wait for `work` itself is bounded by the transactions' lock timeout, not
    // by the busy limit; but once that limit is 0 (the program's end) the call sends the database's
    // cancel and fails at once with busyMessage(), leaving `work` to end on its thread (it holds a
    // background use): `work` must own what it uses. Without a busy wait (setBusyWait never called, or
    // called with a negative limit) and on other threads, `work` runs in the calling thread.
    void runAside(std::function<void()> work);
    // How long a statement waits for a row that another transaction has changed and not yet ended:
    // past it, the statement fails with Firebird's lock time-out ("deadlock", "update conflicts with
    // concurrent update"). Every transaction, the explicit one and the implicit ones, has this bound.
    static constexpr int LockTimeoutSeconds = 5;

    // A thread that uses the connection besides the one that attached (a query run in the background)
    // holds one of these for its whole life, taken before it starts. The connection must outlive them.
    std::shared_ptr<void> backgroundUse();
    // Waits until no background use is left, at most `limit`; false when one still runs (then the
    // connection must be left alone: the program's end leaves the process without detaching, and the
    // server rolls back what the closed attachment leaves).
    bool waitForBackground(std::chrono::milliseconds limit);
    // For tests of a server slow to answer a cancel: while set, the attachment lets cancels go by.
    void ignoreCancels(bool ignore);

    // Creates an empty database file (used by tests and the demo set-up).
    static void createDatabase(const ConnectionParams& params);

private:
    friend class FbCursor;
    FbRef<Firebird::ITransaction> startImplicit();
    Lock acquire();
    // Recursive: a cursor's fetch closes the cursor at the end of its rows. Timed: the window's thread
    // waits for it a bounded time.
    std::recursive_timed_mutex m_lock;
    std::thread::id m_owner; // the thread that attached
    std::chrono::milliseconds m_busyLimit{-1}; // negative: no limit
    std::function<void()> m_busyMeanwhile;
    struct Background {
        std::mutex mutex;
        std::condition_variable ended;
        int count = 0;
    };
    std::shared_ptr<Background> m_background = std::make_shared<Background>();
    std::atomic<bool> m_attached{false};
    std::atomic<bool> m_inTransaction{false};
    FbRef<Firebird::IAttachment> m_attachment;
    FbRef<Firebird::ITransaction> m_transaction;
    quint32 m_transactionId = 0;
    unsigned m_charset = 0; // Firebird's id of the attachment's character set
    // On a UTF8 attachment, the tables, views, procedures and functions that hold a text of set NONE: a
    // command that names one has its text literals and CAST text types declared WIN1252 (see commandText
    // in fbtext.cpp). Empty on a WIN1252 attachment, whose command texts go as written.
    QSet<QString> m_namesWithoutSet;
};

// The character sets a connection can be attached in, by their Firebird names (compared without regard
// to case): texts are decoded, command texts encoded and text parameters declared in it. What has no
// set (NONE) is Windows-1252 bytes whatever the connection's set: a NONE column or text blob is read
// as such (a CHAR(n) is n bytes), and a text bound to a mark that Firebird describes as NONE is sent as
// such, declared NONE. That goes by the column, whatever the database's default set: on a UTF8
// connection, the text literals and CAST text types of a command that names a table, view, procedure
// or function holding a NONE text are declared WIN1252, so that they meet its texts as on a WIN1252
// connection (see commandText in fbtext.cpp).
const QStringList& ConnectionCharsets();

// Loads every row of a cursor into a table (fields from the cursor), which is opened.
void LoadTable(FbCursor& cursor, DataTable& table);
// The same beside the calling thread (see FbConnection::runAside), for a query that a large database,
// or one that has stopped answering, keeps long: `open` runs the query on that thread, and its rows go
// into a table of the query's own, so that an end of the program that gives it up leaves it nothing of
// the caller's to touch.
std::shared_ptr<DataTable> LoadTableAside(FbConnection& connection,
                                          std::function<std::unique_ptr<FbCursor>()> open);
