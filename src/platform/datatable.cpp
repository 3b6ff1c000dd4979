/*
 * Keeps rows in storage order behind owning pointers and shows them through a list of storage
 * indexes, the visible rows, which the filter selects and the index field orders; the cursor is a
 * position in that list. Most changes to rows, filter, index or fields rebuild that list through
 * rebuildVisible, while appends, inserts and unlogged edits patch it in place and mark the key
 * lookup stale. Editing writes straight into the stored row, keeping a copy of the row as it was
 * for cancel and for the change log. Deleted rows survive only as log entries until mergeChangeLog
 * empties the log.
 */
#include "datatable.h"

#include "errors.h"

#include <algorithm>

namespace {
// Returned by reference when there is no current row or the field number is out of range.
const Value kEmpty;
const Row kEmptyRow;

bool isNumeric(FieldType t) {
    return t == FieldType::Integer || t == FieldType::Float || t == FieldType::Decimal;
}

// Removes only trailing spaces, not tabs or leading blanks: "AB  " gives "AB", while "  AB" stays
// as it is.
QString rightTrimmed(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ') --n;
    return s.left(n);
}

// Orders values of one field: numbers as numbers, dates as dates, the rest as text.
bool lessThan(const Value& a, const Value& b) {
    // An empty value sorts before any other and two empty values are equal, so the stable sort
    // keeps them in storage order.
    if (a.isNull() || b.isNull()) return a.isNull() && !b.isNull();
    // The kind of a alone chooses the comparison, so when b holds another kind it is converted the
    // way a is compared.
    switch (a.kind()) {
    case Value::Kind::Integer:
    case Value::Kind::Decimal:
    case Value::Kind::Float: return a.asFloat() < b.asFloat();
    case Value::Kind::Date:
    case Value::Kind::DateTime: return a.asDateTime() < b.asDateTime();
    case Value::Kind::Time: return a.asTime() < b.asTime();
    default: return a.asString() < b.asString();
    }
}
} // namespace

DataTable::DataTable(QVector<FieldDef> fields) { setFields(std::move(fields)); }

void DataTable::setFields(QVector<FieldDef> fields) {
    m_fields = std::move(fields);
    m_fieldIndex.clear();
    // Names are looked up in upper case; of two names that differ only in case, the later field
    // wins, since insert replaces the earlier entry.
    for (int i = 0; i < m_fields.size(); ++i) m_fieldIndex.insert(m_fields[i].name.toUpper(), i);
    // A "field = value" filter names its field: it now reads that field among the new ones.
    if (!m_filterField.isEmpty()) compileFilterEquals();
    // The rows go because they were shaped for the old fields, and the row remembered by an open
    // load goes with them.
    m_rows.clear();
    m_deleted.clear();
    m_loadKeep = -1;
    rebuildVisible();
}

int DataTable::fieldIndex(const QString& name) const { return m_fieldIndex.value(name.toUpper(), -1); }

int DataTable::requireField(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) throw AppError(QStringLiteral("Field '%1' not found").arg(name));
    return i;
}

void DataTable::open() {
    // Only an inactive table changes state, so opening a table that is being edited leaves the
    // edit in progress; the cursor still moves to the first row.
    if (m_state == State::Inactive) m_state = State::Browse;
    rebuildVisible();
    first();
}

void DataTable::close() {
    m_rows.clear();
    m_deleted.clear();
    m_loadKeep = -1;
    m_state = State::Inactive;
    m_editStorage = -1;
    rebuildVisible();
    // The handler runs last, on an empty inactive table; an edit in progress was discarded, not
    // posted.
    if (m_afterClose) m_afterClose(*this);
}

void DataTable::emptyTable() {
    m_rows.clear();
    m_deleted.clear();
    m_loadKeep = -1;
    // An inactive table stays inactive; an active one drops any edit without posting it.
    if (m_state != State::Inactive) m_state = State::Browse;
    m_editStorage = -1;
    rebuildVisible();
}

void DataTable::appendLoaded(Row row) {
    // Padding or cutting the row to the field count keeps every stored row readable by any field
    // number.
    row.resize(m_fields.size());
    auto stored = std::make_unique<Stored>();
    stored->values = std::move(row);
    m_rows.push_back(std::move(stored));
    const int storage = static_cast<int>(m_rows.size()) - 1;
    if (m_loading > 0) return; // filtered and ordered with the others when the load ends
    // Rows loaded in order keep storage order unless an index or filter asks otherwise.
    if (m_indexField.isEmpty()) {
        // Without an index the row belongs at the end of the visible rows, so one filter test
        // replaces a full rebuild.
        if (matches(m_rows.back()->values)) m_visible.append(storage);
        m_keyIndexStale = true;
    } else {
        // With an index the row's place depends on its key, so the whole list is rebuilt, staying
        // on the row that was current.
        rebuildVisible(currentStorage());
    }
    // The first row to become visible also takes the cursor and sets bof.
    if (m_visible.size() == 1) first();
}

void DataTable::beginLoad() {
    // Loads nest: only the outermost begin remembers the current row, and only the outermost end
    // rebuilds, so two nested BulkLoads sort once.
    if (m_loading++ == 0) m_loadKeep = currentStorage();
}

void DataTable::endLoad() {
    // An end without a matching begin does nothing.
    if (m_loading == 0 || --m_loading > 0) return;
    const int keep = m_loadKeep;
    m_loadKeep = -1;
    rebuildVisible(keep);
    if (keep < 0) first();
}

void DataTable::setFilter(std::function<bool(const Row&)> predicate) {
    // Clearing the field name keeps setFields from replacing this predicate with an equality
    // filter.
    m_filterField.clear();
    m_filter = std::move(predicate);
    rebuildVisible();
    first();
}

void DataTable::setFilterEquals(const QString& field, const QString& value) {
    requireField(field);
    m_filterField = field;
    m_filterValue = value;
    compileFilterEquals();
    rebuildVisible();
    first();
}

void DataTable::compileFilterEquals() {
    const int f = fieldIndex(m_filterField);
    if (f < 0) {
        // The field is not among the new fields: nothing matches until the filter is set again.
        m_filter = [](const Row&) { return false; };
        return;
    }
    const QString wanted = rightTrimmed(m_filterValue);
    bool ok = false;
    // The value is also read as a number, with a comma taken as the decimal point: " 1,5 " gives
    // 1.5; text that is no number leaves ok false, so no numeric value matches it.
    const double number = QString(wanted).trimmed().replace(u',', u'.').toDouble(&ok);
    if (isNumeric(m_fields[f].type)) {
        // In a numeric field empty values never match, and values compare as doubles.
        m_filter = [f, number, ok](const Row& row) { return ok && !row[f].isNull() && row[f].asFloat() == number; };
    } else {
        m_filter = [f, wanted, number, ok](const Row& row) {
            const Value& v = row[f];
            // In a text field a value held as a number still compares as a number, so "10,0"
            // matches a stored integer 10.
            if (v.kind() == Value::Kind::Integer || v.kind() == Value::Kind::Decimal || v.kind() == Value::Kind::Float)
                return ok && v.asFloat() == number;
            // Otherwise only trailing spaces are ignored on both sides: "AB" matches "AB   " but
            // not " AB".
            return rightTrimmed(v.asString()) == wanted;
        };
    }
}

void DataTable::clearFilter() { setFilter({}); }

void DataTable::setIndexFieldName(const QString& field) {
    // An empty name returns to storage order; any other must name a field now.
    if (!field.isEmpty()) requireField(field);
    m_indexField = field;
    rebuildVisible();
    first();
}

bool DataTable::findKey(const QString& key) {
    checkBrowse();
    const int f = requireField(m_indexField.isEmpty() ? QString() : m_indexField);
    // The lookup maps key text to a position among the visible rows and is rebuilt only when
    // marked stale.
    if (m_keyIndexStale) {
        m_keyIndex.clear();
        // Walking backward lets the lowest position win for duplicate keys: with keys A, B, A at
        // positions 0, 1, 2 the key "A" finds position 0.
        for (int i = m_visible.size() - 1; i >= 0; --i)
            m_keyIndex.insert(rightTrimmed(m_rows[m_visible[i]]->values[f].asString()), i);
        m_keyIndexStale = false;
    }
    auto it = m_keyIndex.constFind(rightTrimmed(key));
    if (it == m_keyIndex.constEnd()) return false;
    m_cursor = it.value();
    m_eof = m_bof = false;
    return true;
}

bool DataTable::locate(const QString& field, const QString& value) {
    checkBrowse();
    const int f = requireField(field);
    // The field's text must equal value exactly, trailing blanks included; the scan runs over the
    // visible rows in order, so the first match wins.
    for (int i = 0; i < m_visible.size(); ++i) {
        if (m_rows[m_visible[i]]->values[f].asString() == value) {
            m_cursor = i;
            m_eof = m_bof = false;
            return true;
        }
    }
    return false;
}

void DataTable::rebuildVisible(int keepStorage) {
    m_visible.clear();
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
        if (matches(m_rows[i]->values)) m_visible.append(i);
    if (!m_indexField.isEmpty()) {
        const int f = fieldIndex(m_indexField);
        // An index name that no longer matches a field leaves storage order; sorting only with two
        // or more rows keeps single rows out of orderPasses, and the stable sort keeps equal keys
        // in storage order.
        if (f >= 0 && m_visible.size() > 1) {
            ++m_orderPasses;
            std::stable_sort(m_visible.begin(), m_visible.end(),
                             [&](int a, int b) { return lessThan(m_rows[a]->values[f], m_rows[b]->values[f]); });
        }
    }
    m_keyIndexStale = true;
    // The cursor returns to the kept row if it is still visible, otherwise to position 0; eof and
    // bof are set only when nothing is visible.
    m_cursor = 0;
    if (keepStorage >= 0) {
        const int pos = m_visible.indexOf(keepStorage);
        if (pos >= 0) m_cursor = pos;
    }
    m_eof = m_bof = m_visible.isEmpty();
}

bool DataTable::setRecNo(int recNo) {
    // Record numbers count from 1, so setRecNo(3) puts the cursor on position 2; a number out of
    // range leaves the cursor and returns false.
    if (recNo < 1 || recNo > m_visible.size()) return false;
    m_cursor = recNo - 1;
    m_eof = m_bof = false;
    return true;
}

void DataTable::first() {
    m_cursor = 0;
    m_bof = true;
    m_eof = m_visible.isEmpty();
}

void DataTable::last() {
    m_cursor = std::max<int>(0, m_visible.size() - 1);
    m_eof = true;
    m_bof = m_visible.isEmpty();
}

void DataTable::next() {
    // At the last row the cursor stays and only eof is set, so a loop reading until eof sees the
    // last row once.
    if (m_cursor + 1 < m_visible.size()) {
        ++m_cursor;
        m_bof = false;
    } else {
        m_eof = true;
    }
}

void DataTable::prior() {
    if (m_cursor > 0) {
        --m_cursor;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

const Value& DataTable::value(int field) const {
    const int s = currentStorage();
    if (s < 0 || field < 0 || field >= m_fields.size()) return kEmpty;
    return m_rows[s]->values[field];
}

const Row& DataTable::currentRow() const {
    const int s = currentStorage();
    return s < 0 ? kEmptyRow : m_rows[s]->values;
}

void DataTable::checkBrowse() const {
    if (m_state == State::Inactive) throw AppError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void DataTable::append() {
    checkBrowse();
    // A pending edit or insert is posted first, which can throw for a required field before the
    // new row exists.
    if (m_state != State::Browse) post();
    auto stored = std::make_unique<Stored>();
    stored->values = Row(m_fields.size());
    stored->inserted = true;
    m_rows.push_back(std::move(stored));
    m_editStorage = static_cast<int>(m_rows.size()) - 1;
    // The row shows at the end even where the filter or index would place it elsewhere; post
    // rebuilds the list when either is set.
    m_visible.append(m_editStorage);
    m_cursor = m_visible.size() - 1;
    m_eof = m_bof = false;
    m_keyIndexStale = true;
    m_buffer.clear();
    m_editModified = false;
    m_state = State::Insert;
}

void DataTable::insert() {
    checkBrowse();
    if (m_state != State::Browse) post();
    auto stored = std::make_unique<Stored>();
    stored->values = Row(m_fields.size());
    stored->inserted = true;
    m_rows.push_back(std::move(stored));
    m_editStorage = static_cast<int>(m_rows.size()) - 1;
    // The row goes before the current one, or after the last when eof is set: with three rows and
    // the cursor on position 1 it takes position 1 and the old row moves to 2.
    const int at = m_visible.isEmpty() ? 0 : (m_eof ? m_visible.size() : m_cursor);
    m_visible.insert(at, m_editStorage);
    m_cursor = at;
    m_eof = m_bof = false;
    m_keyIndexStale = true;
    m_buffer.clear();
    m_editModified = false;
    m_state = State::Insert;
}

void DataTable::edit() {
    checkBrowse();
    // Called while editing or inserting, edit does nothing and keeps the buffer of the edit
    // already open.
    if (m_state != State::Browse) return;
    // On an empty table an edit becomes an insert, so the state ends as Insert.
    if (m_visible.isEmpty()) {
        append();
        return;
    }
    m_editStorage = currentStorage();
    m_buffer = m_rows[m_editStorage]->values;
    m_editModified = false;
    m_state = State::Edit;
}

void DataTable::setValue(int field, const Value& value) {
    if (m_state == State::Browse) edit();
    if (m_state != State::Edit && m_state != State::Insert)
        throw AppError(QStringLiteral("Dataset not in edit or insert mode"));
    // An out-of-range field is ignored after the state check; writes go straight into the stored
    // row, so readers see them before post.
    if (field < 0 || field >= m_fields.size()) return;
    m_rows[m_editStorage]->values[field] = value;
    m_editModified = true;
    m_keyIndexStale = true;
}

void DataTable::post() {
    if (m_state != State::Edit && m_state != State::Insert) return;
    Stored& s = *m_rows[m_editStorage];
    for (int i = 0; i < m_fields.size(); ++i) {
        // A missing required value throws with the state unchanged, so the edit can still be
        // completed or cancelled.
        if (m_fields[i].required && s.values[i].isNull())
            throw AppError(QStringLiteral("Field '%1' must have a value").arg(m_fields[i].name));
    }
    // Only the first effective edit of a logged row records its original, so the log compares
    // against the row as loaded or last merged; inserted rows stay Inserted however often they are
    // edited.
    if (m_state == State::Edit && !s.inserted && s.values != m_buffer && !s.modified) {
        s.modified = true;
        s.original = m_buffer;
    }
    m_state = State::Browse;
    const int keep = m_editStorage;
    m_editStorage = -1;
    m_buffer.clear();
    if (!m_indexField.isEmpty() || m_filter) rebuildVisible(keep);
}

void DataTable::cancel() {
    if (m_state == State::Edit) {
        m_rows[m_editStorage]->values = m_buffer;
    } else if (m_state == State::Insert) {
        const int pos = m_visible.indexOf(m_editStorage);
        // Erasing the stored row shifts every storage index above it down by one; the cursor keeps
        // its position, clamped to the last row.
        m_rows.erase(m_rows.begin() + m_editStorage);
        m_visible.removeAt(pos);
        for (int& v : m_visible)
            if (v > m_editStorage) --v;
        m_cursor = std::clamp(pos, 0, std::max<int>(0, m_visible.size() - 1));
        m_eof = m_bof = m_visible.isEmpty();
    } else {
        return;
    }
    m_state = State::Browse;
    m_editStorage = -1;
    m_buffer.clear();
    m_keyIndexStale = true;
}

void DataTable::deleteRecord() {
    checkBrowse();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit) cancel();
    const int storage = currentStorage();
    if (storage < 0) throw AppError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    Stored& s = *m_rows[storage];
    // A row inserted since the last merge vanishes without a log entry; a modified row is logged
    // with its original values.
    if (!s.inserted) m_deleted.append(Change{Change::Kind::Deleted, s.modified ? s.original : s.values, {}});
    m_rows.erase(m_rows.begin() + storage);
    m_visible.removeAt(m_cursor);
    // Storage indexes above the removed one shift down by one, and the cursor keeps its position,
    // clamped to the new last row.
    for (int& v : m_visible)
        if (v > storage) --v;
    if (m_cursor >= m_visible.size()) m_cursor = std::max<int>(0, m_visible.size() - 1);
    m_eof = m_bof = m_visible.isEmpty();
    m_keyIndexStale = true;
}

QVector<DataTable::Change> DataTable::changes() const {
    QVector<Change> out;
    for (const auto& s : m_rows) {
        // Inserts and modifications come in storage order, followed by deletions in the order they
        // happened.
        if (s->inserted) out.append(Change{Change::Kind::Inserted, {}, s->values});
        else if (s->modified) out.append(Change{Change::Kind::Modified, s->original, s->values});
    }
    out += m_deleted;
    return out;
}

bool DataTable::hasChanges() const {
    if (!m_deleted.isEmpty()) return true;
    return std::any_of(m_rows.begin(), m_rows.end(), [](const auto& s) { return s->inserted || s->modified; });
}

void DataTable::mergeChangeLog() {
    // A pending edit is posted first and may throw, leaving the log as it was.
    if (m_state == State::Edit || m_state == State::Insert) post();
    for (auto& s : m_rows) {
        s->inserted = false;
        s->modified = false;
        s->original.clear();
    }
    m_deleted.clear();
}
