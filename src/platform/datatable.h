#pragma once
// An in-memory table with the behaviour of a client dataset: typed fields, rows, a current row,
// a filter, an ordering index with key lookup, insert/edit/post/cancel and a change log of what
// was inserted, modified and deleted since the log was last merged.
#include "value.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

enum class FieldType { String, FixedChar, Memo, Integer, Float, Decimal, Date, Time, DateTime, Blob, Boolean };

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int width = 0; // characters, for text fields
    bool required = false;
};

using Row = QVector<Value>;

class DataTable {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    struct Change {
        enum class Kind { Inserted, Modified, Deleted };
        Kind kind;
        Row original; // the row as it was before the change (empty for an insert)
        Row current;  // the row as it is now (empty for a delete)
    };

    DataTable() = default;
    explicit DataTable(QVector<FieldDef> fields);

    // Definition (drops the rows; a filter or an index on a field by name stays on that name)
    void setFields(QVector<FieldDef> fields);
    const QVector<FieldDef>& fields() const { return m_fields; }
    int fieldCount() const { return m_fields.size(); }
    int fieldIndex(const QString& name) const; // without regard to case; -1 when absent
    int requireField(const QString& name) const; // throws AppError "Field '%s' not found"

    // Lifecycle
    void open();  // becomes active, keeping the rows it holds
    void close(); // drops the rows and the change log, then runs the after-close handler
    bool active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    void emptyTable(); // drops every row and the change log, stays active
    void setAfterClose(std::function<void(DataTable&)> handler) { m_afterClose = std::move(handler); }
    // Adds a row as loaded data (not logged). Outside a load the row takes its place among the visible
    // rows at once; inside one it is only stored (see BulkLoad).
    void appendLoaded(Row row);
    void reserve(qsizetype rows) { m_rows.reserve(rows); }

    // A load of many rows: while one is open, appendLoaded only stores its rows, and the visible rows
    // are filtered and ordered once when it ends (on the row that was current before it, or on the
    // first row). A table that keeps an index or a filter is refilled through one, never row by row.
    // The table is not read while the load is open.
    class BulkLoad {
      public:
        explicit BulkLoad(DataTable& table) : m_table(table) { m_table.beginLoad(); }
        ~BulkLoad() { m_table.endLoad(); }
        BulkLoad(const BulkLoad&) = delete;
        BulkLoad& operator=(const BulkLoad&) = delete;

      private:
        DataTable& m_table;
    };
    // How many times rows were put in the index's order (a sort of the visible rows): a load sorts once.
    quint64 orderPasses() const { return m_orderPasses; }

    // Filter on the whole row; only matching rows are visible.
    void setFilter(std::function<bool(const Row&)> predicate);
    // "field = value": numeric fields compare as numbers, the others as text without trailing blanks.
    // The filter names its field: after new fields are set it reads the field of that name.
    void setFilterEquals(const QString& field, const QString& value);
    void clearFilter();
    bool filtered() const { return static_cast<bool>(m_filter); }

    // Ordering index on one field; key lookup moves the current row.
    void setIndexFieldName(const QString& field); // empty text: storage order
    QString indexFieldName() const { return m_indexField; }
    bool findKey(const QString& key);
    bool locate(const QString& field, const QString& value); // first visible row whose field text equals value

    // Navigation over the visible rows (1-based record numbers, as a dataset counts them).
    int recordCount() const { return m_visible.size(); }
    bool isEmpty() const { return m_visible.isEmpty(); }
    int recNo() const { return m_visible.isEmpty() ? 0 : m_cursor + 1; }
    bool setRecNo(int recNo);
    void first();
    void last();
    void next();  // past the last row sets eof
    void prior();
    bool eof() const { return m_eof || m_visible.isEmpty(); }
    bool bof() const { return m_bof || m_visible.isEmpty(); }

    // Reading the current row (an empty value when there is none)
    const Value& value(int field) const;
    const Value& value(const QString& field) const { return value(requireField(field)); }
    QString asString(const QString& field) const { return value(field).asString(); }
    const Row& currentRow() const;
    const Row& visibleRow(int index) const { return m_rows[m_visible[index]]->values; }

    // Editing
    void append(); // new empty row after the last
    void insert(); // new empty row before the current
    void edit();
    void setValue(int field, const Value& value);
    void setValue(const QString& field, const Value& value) { setValue(requireField(field), value); }
    void post();
    void cancel();
    void deleteRecord();
    bool modifiedSinceEdit() const { return m_editModified; }

    // Change log
    QVector<Change> changes() const;
    bool hasChanges() const;
    void mergeChangeLog(); // accepts every change: the log is emptied

private:
    struct Stored {
        Row values;
        bool inserted = false;
        bool modified = false;
        Row original;
    };
    void rebuildVisible(int keepStorage = -1);
    void beginLoad();
    void endLoad();
    bool matches(const Row& row) const { return !m_filter || m_filter(row); }
    int currentStorage() const { return m_visible.isEmpty() ? -1 : m_visible[m_cursor]; }
    void checkBrowse() const;

    QVector<FieldDef> m_fields;
    QHash<QString, int> m_fieldIndex;
    std::vector<std::unique_ptr<Stored>> m_rows;
    QVector<int> m_visible;
    QVector<Change> m_deleted;
    int m_cursor = 0;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    void compileFilterEquals();
    std::function<bool(const Row&)> m_filter;
    QString m_filterField; // set by setFilterEquals
    QString m_filterValue;
    std::function<void(DataTable&)> m_afterClose;
    QString m_indexField;
    mutable QHash<QString, int> m_keyIndex; // key text -> storage index; rebuilt when stale
    mutable bool m_keyIndexStale = true;
    int m_loading = 0;   // open loads
    int m_loadKeep = -1; // storage index of the row current when the load began
    quint64 m_orderPasses = 0;
    // Editing buffer
    Row m_buffer;
    int m_editStorage = -1;
    bool m_editModified = false;
};
