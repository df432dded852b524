/*
 * Keeps a query's rows in memory for the program's lists and editors, and writes the user's
 * changes back. Rows are read whole (through PartedRead or one Statement), read aside side by
 * side, or read in blocks by the ListWindowReader, and they stay packed as read until a row is
 * edited. m_rows holds every stored row; m_visible lists the store indexes that pass the filter,
 * and m_current is a position in m_visible, not in m_rows. An edit keeps original (the values as
 * read, for matching the stored row) and snapshot (the values at the edit's start, for cancel).
 * post() then writes through a row writer, holds the change for cached updates or a memory table,
 * or writes it with a TableWriter against the table named in the SQL.
 */
#include "Dataset.h"
#include "CachedUpdates.h"
#include "ListWindowReader.h"
#include "MasterLink.h"
#include "PackedRow.h"
#include "PartedRead.h"
#include "ReadAside.h"
#include "SqlValue.h"
#include "Statement.h"
#include "TableWriter.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <algorithm>

namespace db {

QVariant Dataset::RowView::value(const QString &field) const
{
    // The name is matched without regard to case; an unknown name gives -1 and so a null value.
    return value(m_ds.fieldIndex(field));
}

QVariant Dataset::RowView::value(int col) const
{
    // m_index is a store index into m_rows, not a visible position; rowAt reads the row's block
    // first when it is still pending.
    if (col < 0 || m_index < 0 || m_index >= int(m_ds.m_rows.size()))
        return {};
    return m_ds.rowAt(m_index).get(col);
}

QVariant Dataset::Row::get(int col) const
{
    // A row stays packed until unpack() moves it into values; a column out of range of the
    // unpacked values gives a null QVariant.
    if (!packed.isEmpty())
        return PackedRow::value(packed, col);
    return col >= 0 && col < int(values.size()) ? values[col] : QVariant();
}

void Dataset::Row::unpack(int columns)
{
    // Calling it again is a no-op, so edit(), writeRow() and rereadCurrent() may each unpack
    // without checking.
    if (packed.isEmpty())
        return;
    values.clear();
    values.reserve(columns);
    for (int col = 0; col < columns; ++col)
        values.push_back(PackedRow::value(packed, col));
    // A row from a window keeps its bytes as first read, because dropCurrent() hands them to the
    // reader once packed is empty.
    if (windowIndex >= 0 && asRead.isEmpty())
        asRead = packed;
    packed.clear();
}

Dataset::Dataset(Connection *conn, QObject *parent)
    : QObject(parent),
      m_conn(conn),
      m_masterLink(std::make_unique<MasterLink>(*this)),
      m_reader(std::make_unique<ListWindowReader>(*this))
{
}

Dataset::Dataset(Connection *conn, const QString &sql, QObject *parent) : Dataset(conn, parent)
{
    m_sql = sql;
}

Dataset::~Dataset() = default;

std::unique_ptr<Dataset> Dataset::makeMemoryTable(const QStringList &fields, QObject *parent)
{
    // A memory table has no connection and is in Browse at once, so append() and setValue() work
    // without open().
    auto ds = std::make_unique<Dataset>(nullptr, parent);
    ds->m_memory = true;
    ds->m_fields = fields;
    ds->m_state = State::Browse;
    return ds;
}

void Dataset::setCopyOf(Connection *conn, const QString &table, const QString &keyField)
{
    if (!m_memory)
        throw DbError(QStringLiteral("Only a memory table holds a copy of stored rows."));
    m_conn = conn;
    setUpdateTable(table, keyField);
}

void Dataset::copyRowsFrom(const Dataset &source)
{
    // Maps each source column to this dataset's column of the same name; -1 marks a field this
    // dataset lacks, whose values are skipped and stay null.
    std::vector<int> target;
    for (const QString &field : source.fieldNames())
        target.push_back(fieldIndex(field));
    {
        // While the fill runs, no signal goes out, m_readOnly is off and there is no row writer;
        // each is restored when the scope ends, and views then get one reset below instead of one
        // per row.
        const QSignalBlocker block(this);
        const QScopedValueRollback writable(m_readOnly, false);
        const QScopedValueRollback asTheyAre(m_rowWriter, decltype(m_rowWriter)());
        // close() keeps a memory table's state, so an edit left open would make the first append()
        // post a row that close() has already dropped.
        if (m_state == State::Edit || m_state == State::Insert)
            cancel();
        close();
        for (int row = 0; row < source.rowCount(); ++row) {
            append();
            for (int col = 0; col < int(target.size()); ++col) {
                if (target[col] >= 0)
                    setValue(target[col], source.valueAt(row, col));
            }
            post();
        }
        first();
    }
    // The signals blocked during the fill are sent once here, after first() has set the current
    // row.
    Q_EMIT rowsReset();
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

void Dataset::setSql(const QString &sql)
{
    // The update table, key and columns are cleared so that ensureUpdateTarget() derives them
    // again from the new text.
    close();
    m_sql = sql;
    // The window's totals are over this query's rows: a new text reads whole until told.
    m_reader->setWindow({});
    m_updateTable.clear();
    m_keyField.clear();
    m_tableColumns.clear();
}

void Dataset::setParam(const QString &name, const QVariant &value)
{
    // The value is used from the next open(), refresh() or reopenAt().
    m_params.set(name, value);
}

void Dataset::open()
{
    // A memory table's rows are only those appended to it, so there is nothing to read.
    if (m_memory)
        return;
    if (!m_conn)
        throw DbError(QStringLiteral("The dataset has no connection."));
    // The master link binds its parameters before every read, here as in refresh() and reopenAt().
    m_masterLink->bindParams();
    fetch();
    showFetched();
}

void Dataset::showFetched()
{
    // Any held deletions are dropped with the old rows, and the current row is set with force so
    // that editors reload even when the index stays 0.
    m_state = State::Browse;
    m_editRow = -1;
    m_deleted.clear();
    rebuildVisible();
    Q_EMIT rowsReset();
    Q_EMIT stateChanged();
    setCurrent(m_visible.empty() ? -1 : 0, true);
}

void Dataset::rowsReplaced()
{
    // Leaves m_current alone; each caller then places the current row itself.
    m_deleted.clear();
    rebuildVisible();
    Q_EMIT rowsReset();
}

void Dataset::rowsReplacedFromFirst()
{
    rowsReplaced();
    // -2 matches no row setCurrent() can choose, -1 for an empty list included, so the change is
    // always seen as a move.
    m_current = -2;
    setCurrent(m_visible.empty() ? -1 : 0, true);
}

void Dataset::fetch()
{
    // A windowed list is read by the reader in blocks, which fill the stored rows as pending rows.
    if (isWindowed()) {
        m_reader->fetch(*m_conn);
        return;
    }
    // The PartedRead is kept while the text is the same; when it gives no rows, the query is read
    // in one statement.
    m_reader->showNoView();
    if (!m_parted || m_parted->sql() != m_sql)
        m_parted = std::make_unique<PartedRead>(m_sql);
    std::optional<ReadRows> parted = m_parted->read(*m_conn, m_params);
    takeRows(parted ? std::move(*parted) : readRows(*m_conn, m_sql, m_params));
}

Dataset::ReadRows Dataset::readRows(Connection &conn, const QString &sql, const Params &params)
{
    // The field names come from the statement's columns, and each row is packed into bytes, with
    // one scratch buffer reused for every row.
    Statement statement(conn, sql);
    statement.bind(params);
    ReadRows read;
    const int columns = statement.columnCount();
    for (int i = 0; i < columns; ++i)
        read.fields.append(statement.columnName(i));
    std::string scratch;
    while (statement.next())
        read.rows.push_back(PackedRow::pack(statement.handle(), columns, scratch));
    return read;
}

std::vector<Dataset::ReadRows>
Dataset::readRowsSideBySide(Connection &conn,
                            const std::vector<std::pair<QString, Params>> &queries)
{
    // The result is sized before any read starts, and each read writes only its own slot i, so no
    // two reads touch the same element.
    std::vector<ReadRows> read(queries.size());
    std::vector<std::function<void(Connection &)>> reads;
    for (size_t i = 0; i < queries.size(); ++i) {
        reads.push_back([&read, &queries, i](Connection &aside) {
            read[i] = readRows(aside, queries[i].first, queries[i].second);
        });
    }
    ReadAside::sideBySide(conn, reads);
    return read;
}

void Dataset::takeRows(ReadRows read)
{
    // The rows start packed, with the default status and no window index.
    std::vector<Row> rows(read.rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].packed = std::move(read.rows[i]);
    m_fields = std::move(read.fields);
    m_rows = std::move(rows);
}

void Dataset::showRows(ReadRows read)
{
    // A memory table or a windowed list gets its rows in other ways, so taking rows read elsewhere
    // is refused for both.
    if (m_memory || isWindowed())
        throw DbError(QStringLiteral("Only a list read whole is shown from rows read elsewhere."));
    m_reader->showNoView();
    takeRows(std::move(read));
    showFetched();
}

void Dataset::close()
{
    // An already closed, empty dataset sends no signals again.
    if (m_state == State::Inactive && m_rows.empty())
        return;
    Q_EMIT beforeClose();
    m_rows.clear();
    m_visible.clear();
    m_deleted.clear();
    m_editRow = -1;
    // A memory table keeps its state, so it can be appended to again at once after being emptied.
    if (!m_memory)
        m_state = State::Inactive;
    if (m_memory) {
        // A memory table holds a window only until it is emptied.
        m_reader->reset();
    }
    m_current = -1;
    // On no rows both ends are reached: bof and eof are both true.
    m_bof = m_eof = true;
    Q_EMIT rowsReset();
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

void Dataset::refresh()
{
    if (m_memory)
        return;
    if (!isActive()) {
        open();
        return;
    }
    // An unsaved edit is given up, because the rows under it are about to be replaced.
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    ensureUpdateTarget();
    // A windowed list keeps the position: finding the key could read every block.
    const QVariant key = m_keyField.isEmpty() || isWindowed() ? QVariant() : keyValue();
    const int oldRow = m_current;
    m_masterLink->bindParams();
    fetch();
    rowsReplaced();
    int row = -1;
    if (!SqlValue::isNull(key))
        row = find(m_keyField, key);
    // When the key is gone, the old position is clamped: with the current row at 7 and 5 rows read
    // now, row 4 becomes current.
    if (row < 0 && !m_visible.empty())
        row = std::clamp(oldRow, 0, int(m_visible.size()) - 1);
    setCurrent(row, true);
}

void Dataset::reopenAt(const QString &sql, const QString &field, const QVariant &value)
{
    if (m_memory)
        return;
    if (!m_conn)
        throw DbError(QStringLiteral("The dataset has no connection."));
    // Editors write back to the row they show while it is still there.
    if (m_current >= 0)
        Q_EMIT aboutToMove();
    const QString previous = m_sql;
    m_sql = sql;
    // When the read fails, the previous text is put back before rethrowing, so that the dataset's
    // text stays the one its rows were read with.
    try {
        m_masterLink->bindParams();
        fetch();
    } catch (...) {
        m_sql = previous;
        throw;
    }
    m_state = State::Browse;
    m_editRow = -1;
    m_deleted.clear();
    rebuildVisible();
    const int found = find(field, value);
    // When the value is not found (-1), the first row becomes current.
    m_current = m_visible.empty() ? -1 : std::max(found, 0);
    Q_EMIT rowsReset();
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

int Dataset::fieldIndex(const QString &name) const
{
    // The search is linear and ignores case, and the first of two fields with the same name wins.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool Dataset::passes(int index) const
{
    // A deleted row is never visible, whatever the filter says.
    if (m_rows[index].status == RowStatus::Deleted)
        return false;
    return !m_filter || m_filter(RowView(*this, index));
}

void Dataset::rebuildVisible()
{
    // A filter must see every row, so a windowed list reads all its blocks first.
    if (m_filter && isWindowed())
        fetchAll();
    m_visible.clear();
    m_visible.reserve(m_rows.size());
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (passes(i))
            m_visible.push_back(i);
    }
}

void Dataset::setCurrent(int row, bool force)
{
    // A row past the end becomes the last, and a negative row becomes 0; an empty list gives -1.
    // With 3 rows, 5 becomes 2.
    if (row >= int(m_visible.size()))
        row = int(m_visible.size()) - 1;
    if (row < 0 && !m_visible.empty())
        row = 0;
    const bool moved = row != m_current;
    m_current = row;
    if (moved || force)
        Q_EMIT currentChanged();
}

bool Dataset::moveTo(int row)
{
    // A row out of range leaves the position unchanged and returns false.
    if (m_visible.empty() || row < 0 || row >= int(m_visible.size()))
        return false;
    // aboutToMove goes out before the post, so that editors write their values back into the row
    // before it is saved.
    if (row != m_current)
        Q_EMIT aboutToMove();
    // The open edit is posted before the move; when post() throws, the current row does not
    // change.
    if (row != m_current && (m_state == State::Edit || m_state == State::Insert))
        post();
    m_bof = m_eof = false;
    setCurrent(row);
    return true;
}

bool Dataset::first()
{
    const bool ok = moveTo(0);
    // bof is set even though the list moved, and eof only when there are no rows.
    m_bof = true;
    m_eof = m_visible.empty();
    return ok;
}

bool Dataset::last()
{
    const bool ok = moveTo(int(m_visible.size()) - 1);
    m_eof = true;
    m_bof = m_visible.empty();
    return ok;
}

bool Dataset::next()
{
    // At the last row the position stays and only eof is set.
    if (m_current + 1 >= int(m_visible.size())) {
        m_eof = true;
        return false;
    }
    const bool ok = moveTo(m_current + 1);
    m_bof = false;
    return ok;
}

bool Dataset::prior()
{
    if (m_current <= 0) {
        m_bof = true;
        return false;
    }
    const bool ok = moveTo(m_current - 1);
    m_eof = false;
    return ok;
}

bool Dataset::valuesEqual(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    // A null equals only another null.
    const bool an = SqlValue::isNull(a), bn = SqlValue::isNull(b);
    if (an || bn)
        return an && bn;
    const auto isNumber = [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
            return true;
        default:
            return false;
        }
    };
    // When either side is a number and both convert, they are compared as doubles, with a bool
    // counted as 0 or 1: true and an integer 1 compare as 1 == 1.
    if (isNumber(a) || isNumber(b)) {
        bool okA = false, okB = false;
        const auto number = [](const QVariant &v) {
            return v.typeId() == QMetaType::Bool ? QVariant(v.toInt()) : v;
        };
        const double da = SqlValue::toDouble(number(a), &okA);
        const double db = SqlValue::toDouble(number(b), &okB);
        if (okA && okB)
            return da == db;
    }
    // Otherwise both are compared as text, ignoring case only when asked to.
    return a.toString().compare(b.toString(),
                                caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive)
           == 0;
}

int Dataset::find(const QString &field, const QVariant &value, bool caseInsensitive) const
{
    const int col = fieldIndex(field);
    if (col < 0)
        return -1;
    // A key is first sought among the rows already read, skipping pending ones; only when it is
    // not there is every block read for the full scan.
    if (isWindowed() && col == fieldIndex(window().keyField)) {
        // A key is found among the rows read so far before any block is read for it.
        for (int row = 0; row < int(m_visible.size()); ++row) {
            const Row &stored = m_rows[m_visible[row]];
            if (!stored.pending() && valuesEqual(stored.get(col), value, caseInsensitive))
                return row;
        }
    }
    if (isWindowed())
        fetchAll();
    for (int row = 0; row < int(m_visible.size()); ++row) {
        if (valuesEqual(m_rows[m_visible[row]].get(col), value, caseInsensitive))
            return row;
    }
    return -1;
}

bool Dataset::locate(const QString &field, const QVariant &value, bool caseInsensitive)
{
    const int row = find(field, value, caseInsensitive);
    return row >= 0 && moveTo(row);
}

QVariant Dataset::value(const QString &field) const
{
    return valueAt(m_current, fieldIndex(field));
}

QVariant Dataset::value(int col) const
{
    return valueAt(m_current, col);
}

QVariant Dataset::value(int row, const QString &field) const
{
    return valueAt(row, fieldIndex(field));
}

QVariant Dataset::valueAt(int row, int col) const
{
    const int index = storeIndex(row);
    if (index < 0 || col < 0)
        return {};
    return rowAt(index).get(col);
}

const QByteArray *Dataset::packedRow(int row) const
{
    const int index = storeIndex(row);
    // Gives null for a row out of range or one already unpacked by an edit; rowAt() reads a
    // pending row's block first.
    if (index < 0 || rowAt(index).packed.isEmpty())
        return nullptr;
    return &m_rows[index].packed;
}

QVariant Dataset::keyValue() const
{
    // The key field is derived on first use, which fills members, hence the const_cast.
    if (m_keyField.isEmpty())
        const_cast<Dataset *>(this)->ensureUpdateTarget();
    return m_keyField.isEmpty() ? QVariant() : value(m_keyField);
}

Dataset::RowStatus Dataset::rowStatus(int row) const
{
    const int index = storeIndex(row);
    return index < 0 ? RowStatus::Unchanged : m_rows[index].status;
}

void Dataset::setFilter(Filter filter)
{
    QVariant key;
    if (!m_keyField.isEmpty() || (!m_memory && m_conn && m_conn->isOpen()))
        key = keyValue();
    // The store index of the current row is kept, so that the same row stays current when it still
    // passes the new filter; otherwise the first row becomes current.
    const int oldIndex = storeIndex(m_current);
    m_filter = std::move(filter);
    rebuildVisible();
    Q_EMIT rowsReset();
    int row = -1;
    for (int i = 0; i < int(m_visible.size()); ++i) {
        if (m_visible[i] == oldIndex) {
            row = i;
            break;
        }
    }
    m_current = -2; // force the signal: the rows under the current index changed
    setCurrent(row < 0 ? 0 : row, true);
}

void Dataset::clearFilter()
{
    setFilter({});
}

void Dataset::setMaster(Dataset *master, const std::vector<std::pair<QString, QString>> &links)
{
    m_masterLink->set(master, links);
}

Dataset *Dataset::master() const
{
    return m_masterLink->master();
}

void Dataset::setUpdateTable(const QString &table, const QString &keyField)
{
    m_updateTable = table;
    m_keyField = keyField;
    // The columns are cleared so that they are read again for the new table.
    m_tableColumns.clear();
}

QString Dataset::updateTable() const
{
    const_cast<Dataset *>(this)->ensureUpdateTarget();
    return m_updateTable;
}

QString Dataset::keyField() const
{
    const_cast<Dataset *>(this)->ensureUpdateTarget();
    return m_keyField;
}

void Dataset::ensureUpdateTarget()
{
    // A memory table or a closed connection has no table to look up.
    if (m_memory || !m_conn || !m_conn->isOpen())
        return;
    if (m_updateTable.isEmpty()) {
        // Takes the first name after the first "from", past an optional bracket, quote or
        // backtick: for "select * from [Orders] o" it gives Orders.
        static const QRegularExpression fromTable(
            QStringLiteral("\\bfrom\\s+[\\[\"`]?([A-Za-z_][A-Za-z0-9_]*)"),
            QRegularExpression::CaseInsensitiveOption);
        const auto match = fromTable.match(m_sql);
        if (match.hasMatch())
            m_updateTable = match.captured(1);
    }
    if (m_updateTable.isEmpty())
        return;
    // The columns and the key are looked up once and kept until setUpdateTable() or setSql()
    // clears them.
    if (m_tableColumns.isEmpty())
        m_tableColumns = m_conn->columnsOf(m_updateTable);
    if (m_keyField.isEmpty())
        m_keyField = m_conn->primaryKeyOf(m_updateTable);
}

void Dataset::edit()
{
    if (m_readOnly)
        throw DbError(QStringLiteral("The data cannot be changed here."));
    // Editing a row already under edit or insert does nothing.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    const int index = storeIndex(m_current);
    if (index < 0)
        throw DbError(QStringLiteral("There is no row to edit."));
    // rowAt() tries to read the row's block; a row still pending after that is refused with the
    // busy message.
    if (rowAt(index).pending())
        throw DbError(Connection::busyText());
    Row &row = m_rows[index];
    row.unpack(int(m_fields.size()));
    // original is set at the first edit only and kept across later edits until the row is written,
    // so the update matches the row as read; snapshot is taken at each edit for cancel() and
    // isModified().
    if (row.original.empty())
        row.original = row.values;
    row.snapshot = row.values;
    m_editRow = index;
    m_state = State::Edit;
    Q_EMIT stateChanged();
}

void Dataset::append()
{
    if (m_readOnly)
        throw DbError(QStringLiteral("The data cannot be changed here."));
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    Row row;
    // The new row starts with every value null and is put at the end of both the store and the
    // visible list, whatever the filter.
    row.values.resize(m_fields.size());
    row.status = RowStatus::Inserted;
    m_changesHeld = true;
    m_rows.push_back(std::move(row));
    m_editRow = int(m_rows.size()) - 1;
    m_visible.push_back(m_editRow);
    m_state = State::Insert;
    Q_EMIT rowInserted(int(m_visible.size()) - 1);
    Q_EMIT stateChanged();
    m_bof = m_eof = false;
    setCurrent(int(m_visible.size()) - 1, true);
}

void Dataset::setValue(const QString &field, const QVariant &value)
{
    const int col = fieldIndex(field);
    if (col < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(field));
    setValue(col, value);
}

void Dataset::setValue(int col, const QVariant &value)
{
    if (col < 0 || col >= m_fields.size())
        throw DbError(QStringLiteral("Field %1 not found").arg(col));
    if (m_state == State::Browse)
        edit();
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("The dataset is not open."));
    Row &row = m_rows[m_editRow];
    // A bool is stored as 1 or 0, so true is stored as 1.
    row.values[col] = value.typeId() == QMetaType::Bool ? QVariant(value.toBool() ? 1 : 0) : value;
    const int visibleRow = m_current;
    Q_EMIT rowChanged(visibleRow);
    Q_EMIT currentChanged();
}

bool Dataset::isModified() const
{
    // An inserted row always counts as modified, even when nothing has been typed in it.
    if (m_state == State::Insert)
        return true;
    if (m_state != State::Edit || m_editRow < 0)
        return false;
    const Row &row = m_rows[m_editRow];
    return !sameValues(row.values, row.snapshot);
}

bool Dataset::sameValues(const std::vector<QVariant> &a, const std::vector<QVariant> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!valuesEqual(a[i], b[i], false) || SqlValue::isNull(a[i]) != SqlValue::isNull(b[i]))
            return false;
    }
    return true;
}

void Dataset::markAppendedUntouched()
{
    // The snapshot marks the values an appended row starts with, so isAppendedUntouched() can tell
    // whether anything has been typed since.
    if (m_state == State::Insert)
        m_rows[m_editRow].snapshot = m_rows[m_editRow].values;
}

bool Dataset::isAppendedUntouched() const
{
    if (m_state != State::Insert)
        return false;
    const Row &row = m_rows[m_editRow];
    // Without a snapshot the row was never marked, so it does not count as untouched.
    return !row.snapshot.empty() && sameValues(row.values, row.snapshot);
}

void Dataset::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    Row &row = m_rows[m_editRow];
    const bool inserting = m_state == State::Insert;
    // An edit that changed nothing ends without a write; original is kept when the row already
    // holds an unsaved change for cached updates.
    if (!inserting && !isModified()) {
        if (row.status == RowStatus::Unchanged)
            row.original.clear();
        row.snapshot.clear();
        m_state = State::Browse;
        m_editRow = -1;
        Q_EMIT stateChanged();
        return;
    }
    if (m_rowWriter && !m_cached) {
        if (m_postCheck)
            m_postCheck();
        AsRead asRead;
        if (!inserting) {
            // The writer sees the row as read (original, or the current values when no original
            // was kept); an insert gets an empty function.
            const RowCells read = row.original.empty() ? row.values : row.original;
            asRead = [this, read](const QString &field) {
                const int col = fieldIndex(field);
                return col >= 0 && col < int(read.size()) ? read[size_t(col)] : QVariant();
            };
        }
        m_rowWriter(asRead); // throws: the row stays in its edit state
        row.status = RowStatus::Unchanged;
        row.original.clear();
    } else if (m_memory || m_cached) {
        if (m_postCheck)
            m_postCheck();
        if (inserting)
            row.status = RowStatus::Inserted;
        else if (row.status == RowStatus::Unchanged)
            row.status = RowStatus::Modified;
        m_changesHeld = true;
        if (m_memory)
            row.status = RowStatus::Unchanged;
    } else if (m_postCheck) {
        // The check and the write share a transaction: no other desk writes in between.
        Transaction tx(*m_conn);
        m_postCheck();
        writeRow(row); // throws: the row stays in its edit state
        tx.commit();
        row.status = RowStatus::Unchanged;
        row.original.clear();
    } else {
        writeRow(row); // throws: the row stays in its edit state
        row.status = RowStatus::Unchanged;
        row.original.clear();
    }
    row.snapshot.clear();
    m_state = State::Browse;
    m_editRow = -1;
    Q_EMIT stateChanged();
    Q_EMIT rowChanged(m_current);
    Q_EMIT currentChanged();
}

void Dataset::cancel()
{
    if (m_state == State::Insert) {
        const int index = m_editRow;
        // The new row is erased from the store, and the last visible row becomes current.
        m_rows.erase(m_rows.begin() + index);
        m_state = State::Browse;
        m_editRow = -1;
        rebuildVisible();
        Q_EMIT rowsReset();
        Q_EMIT stateChanged();
        m_current = -2;
        setCurrent(int(m_visible.size()) - 1, true);
        return;
    }
    if (m_state == State::Edit) {
        Row &row = m_rows[m_editRow];
        // The values are put back from the snapshot; original is dropped unless the row holds an
        // unsaved change for cached updates.
        if (!row.snapshot.empty())
            row.values = row.snapshot;
        row.snapshot.clear();
        if (row.status == RowStatus::Unchanged)
            row.original.clear();
        m_state = State::Browse;
        m_editRow = -1;
        Q_EMIT stateChanged();
        Q_EMIT rowChanged(m_current);
        Q_EMIT currentChanged();
    }
}

void Dataset::remove()
{
    if (m_readOnly)
        throw DbError(QStringLiteral("The data cannot be changed here."));
    // Removing a row being inserted just cancels it.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    const int index = storeIndex(m_current);
    if (index < 0)
        return;
    if (!m_memory) {
        if (m_cached) {
            // A held deletion is kept for applyUpdates(); a row inserted but never written has
            // nothing stored to delete.
            if (m_rows[index].status != RowStatus::Inserted)
                m_deleted.push_back(m_rows[index]);
        } else {
            // The row is deleted from its table at once; when that throws, the row stays in the
            // list.
            deleteRow(m_rows[index]);
        }
    }
    dropCurrent(index);
}

void Dataset::dropCurrent(int index)
{
    const int removed = m_current;
    const Row &row = m_rows[index];
    // The reader gets the row's window index and its bytes as first read (asRead when unpacked,
    // else packed).
    m_reader->noteRemoved(row.windowIndex, row.asRead.isEmpty() ? row.packed : row.asRead);
    m_rows.erase(m_rows.begin() + index);
    rebuildVisible();
    Q_EMIT rowRemoved(removed);
    Q_EMIT rowsReset();
    m_current = -2;
    // The current position stays where the removed row was, or moves to the new last row when the
    // removed one was last.
    setCurrent(std::min(removed, int(m_visible.size()) - 1), true);
}

bool Dataset::rereadCurrent()
{
    if (m_state == State::Insert) {
        cancel();
        return false;
    }
    if (m_state == State::Edit)
        cancel();
    const int index = storeIndex(m_current);
    // A row still pending, or one with no table or key to look it up by, is not read again and
    // false is returned.
    if (index < 0 || rowAt(index).pending())
        return false;
    if (m_memory && m_updateTable.isEmpty())
        return false;
    if (!m_memory)
        ensureUpdateTarget();
    const int keyCol = m_keyField.isEmpty() ? -1 : fieldIndex(m_keyField);
    if (m_updateTable.isEmpty() || keyCol < 0 || !m_conn)
        return false;
    Row &row = m_rows[index];
    row.unpack(int(m_fields.size()));
    // The row's values are read again from its table by the row's key; false means it is no longer
    // in the table.
    if (!tableWriter().reread(row.values[keyCol], row.values)) {
        // Gone from its table: it leaves the list without a delete of its own.
        dropCurrent(index);
        return false;
    }
    row.original.clear();
    row.snapshot.clear();
    row.status = RowStatus::Unchanged;
    Q_EMIT rowChanged(m_current);
    Q_EMIT currentChanged();
    return true;
}

TableWriter Dataset::tableWriter() const
{
    // A writer is made anew at each call from the current table, key, fields and columns.
    return TableWriter(*m_conn, m_updateTable, m_keyField, m_fields, m_tableColumns);
}

void Dataset::writeRow(Row &row)
{
    row.unpack(int(m_fields.size()));
    ensureUpdateTarget();
    if (m_updateTable.isEmpty())
        throw DbError(QStringLiteral("This list cannot be saved: it has no table to write to."));
    // A row is inserted when its status is Inserted, or when it is under insert with no original;
    // otherwise it is updated against its original values.
    const bool inserting =
        row.status == RowStatus::Inserted || (row.original.empty() && m_state == State::Insert);
    if (inserting)
        tableWriter().insert(row.values);
    else
        tableWriter().update(row.values, row.original);
}

void Dataset::deleteRow(const Row &row)
{
    ensureUpdateTarget();
    const int keyCol = m_keyField.isEmpty() ? -1 : fieldIndex(m_keyField);
    if (m_updateTable.isEmpty() || keyCol < 0)
        throw DbError(QStringLiteral("This row cannot be deleted here: its table has no key."));
    // The delete uses the key as read, so a key changed in an edit then cancelled still matches
    // the stored row.
    tableWriter().remove(row.original.empty() ? row.get(keyCol) : row.original[keyCol]);
}

bool Dataset::hasPendingUpdates() const
{
    return CachedUpdates::pending(*this);
}

void Dataset::applyUpdates()
{
    CachedUpdates(*this).apply();
}

void Dataset::cancelUpdates()
{
    CachedUpdates(*this).cancel();
}

double Dataset::sum(const QString &field) const
{
    const int col = fieldIndex(field);
    if (col < 0)
        return 0.0;
    // The sum covers only the visible rows, with every block read first; values that do not
    // convert to a number are skipped.
    fetchAll();
    double total = 0.0;
    for (int index : m_visible) {
        bool ok = false;
        const double v = SqlValue::toDouble(m_rows[index].get(col), &ok);
        if (ok)
            total += v;
    }
    return total;
}

int Dataset::count(const QString &field) const
{
    const int col = fieldIndex(field);
    if (col < 0)
        return 0;
    // Only visible rows are counted, and only those whose value in the field is not null.
    fetchAll();
    int n = 0;
    for (int index : m_visible) {
        if (!SqlValue::isNull(m_rows[index].get(col)))
            ++n;
    }
    return n;
}

// ---------------------------------------------------------------- windowed reading

const Dataset::Row &Dataset::rowAt(int index) const
{
    // A pending row's block is read on demand, and the row is then taken again from m_rows, which
    // the block read fills in.
    const Row &row = m_rows[index];
    if (row.pending())
        m_reader->fetchBlock(row.windowIndex);
    return m_rows[index];
}

const QByteArray *Dataset::rowAsRead(int row) const
{
    const int index = storeIndex(row);
    return index >= 0 && !m_rows[index].asRead.isEmpty() ? &m_rows[index].asRead : nullptr;
}

void Dataset::setWindow(const ListWindow &window)
{
    // The old rows are dropped before the reader takes the new window.
    close();
    m_reader->setWindow(window);
}

bool Dataset::isWindowed() const
{
    return m_reader->isWindowed();
}

const ListWindow &Dataset::window() const
{
    return m_reader->setup();
}

Connection *Dataset::windowConnection() const
{
    // The reader's own connection when it has one, else the dataset's.
    return m_reader->connection() ? m_reader->connection() : m_conn;
}

void Dataset::loadWindow(Connection *conn, const QString &sql, const Params &params,
                         const ListWindow &window)
{
    m_reader->load(conn, sql, params, window);
}

void Dataset::setWindowSums(const std::vector<WindowSum> &sums)
{
    m_reader->setSums(sums);
}

const std::vector<Dataset::WindowSum> &Dataset::windowSums() const
{
    return m_reader->sums();
}

std::vector<Dataset::WindowChange> Dataset::windowChanges() const
{
    return m_reader->windowChanges();
}

bool Dataset::isWindowAsRead() const
{
    return m_reader->isWindowAsRead();
}

void Dataset::fetchAll() const
{
    m_reader->fetchAll();
}

qint64 Dataset::windowRowsRead() const
{
    return m_reader->rowsRead();
}

bool Dataset::showsView() const
{
    return m_reader->viewShown();
}

bool Dataset::canShowView() const
{
    return m_reader->canShowView();
}

void Dataset::rereadWindow()
{
    m_reader->rereadWindow();
}

int Dataset::rowOfKey(const QVariant &key) const
{
    return m_reader->rowOfKey(key);
}

std::vector<std::vector<QVariant>> Dataset::viewGroups(const QStringList &terms,
                                                       const std::vector<WindowSum> &sums) const
{
    return m_reader->viewGroups(terms, sums);
}

} // namespace db
