#include "Dataset.h"
#include "KeyParts.h"
#include "PackedRow.h"
#include "ReadAside.h"
#include "SqlValue.h"
#include "Statement.h"
#include "TableWriter.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <algorithm>
#include <climits>
#include <map>
#include <unordered_set>
#include <cmath>

namespace db {

QVariant Dataset::RowView::value(const QString &field) const
{
    return value(m_ds.fieldIndex(field));
}

QVariant Dataset::RowView::value(int col) const
{
    if (col < 0 || m_index < 0 || m_index >= int(m_ds.m_rows.size()))
        return {};
    return m_ds.rowAt(m_index).get(col);
}

QVariant Dataset::Row::get(int col) const
{
    if (!packed.isEmpty())
        return PackedRow::value(packed, col);
    return col >= 0 && col < int(values.size()) ? values[col] : QVariant();
}

void Dataset::Row::unpack(int columns)
{
    if (packed.isEmpty())
        return;
    values.clear();
    values.reserve(columns);
    for (int col = 0; col < columns; ++col)
        values.push_back(PackedRow::value(packed, col));
    if (windowIndex >= 0 && asRead.isEmpty())
        asRead = packed;
    packed.clear();
}

Dataset::Dataset(Connection *conn, QObject *parent) : QObject(parent), m_conn(conn) {}

Dataset::Dataset(Connection *conn, const QString &sql, QObject *parent) : QObject(parent), m_conn(conn), m_sql(sql) {}

Dataset::~Dataset() = default;

std::unique_ptr<Dataset> Dataset::makeMemoryTable(const QStringList &fields, QObject *parent)
{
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
    std::vector<int> target;
    for (const QString &field : source.fieldNames())
        target.push_back(fieldIndex(field));
    {
        const QSignalBlocker block(this);
        const QScopedValueRollback writable(m_readOnly, false);
        const QScopedValueRollback asTheyAre(m_rowWriter, decltype(m_rowWriter)());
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
    Q_EMIT rowsReset();
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

void Dataset::setSql(const QString &sql)
{
    close();
    m_sql = sql;
    // The window's totals are over this query's rows: a new text reads whole until told.
    m_window.setup = {};
    m_updateTable.clear();
    m_keyField.clear();
    m_tableColumns.clear();
}

void Dataset::setParam(const QString &name, const QVariant &value)
{
    m_params.set(name, value);
}

void Dataset::open()
{
    if (m_memory)
        return;
    if (!m_conn)
        throw DbError(QStringLiteral("The dataset has no connection."));
    if (m_master)
        bindMasterParams();
    fetch();
    showFetched();
}

void Dataset::showFetched()
{
    m_state = State::Browse;
    m_editRow = -1;
    m_deleted.clear();
    rebuildVisible();
    Q_EMIT rowsReset();
    Q_EMIT stateChanged();
    setCurrent(m_visible.empty() ? -1 : 0, true);
}

void Dataset::fetch()
{
    if (isWindowed()) {
        fetchWindow(*m_conn);
        return;
    }
    m_window.viewShown = false;
    takeRows(readRows(*m_conn, m_sql, m_params));
}

Dataset::ReadRows Dataset::readRows(Connection &conn, const QString &sql, const Params &params)
{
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
    std::vector<Row> rows(read.rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].packed = std::move(read.rows[i]);
    m_fields = std::move(read.fields);
    m_rows = std::move(rows);
}

void Dataset::showRows(ReadRows read)
{
    if (m_memory || isWindowed())
        throw DbError(QStringLiteral("Only a list read whole is shown from rows read elsewhere."));
    m_window.viewShown = false;
    takeRows(std::move(read));
    showFetched();
}

void Dataset::close()
{
    if (m_state == State::Inactive && m_rows.empty())
        return;
    Q_EMIT beforeClose();
    m_rows.clear();
    m_visible.clear();
    m_deleted.clear();
    m_editRow = -1;
    if (!m_memory)
        m_state = State::Inactive;
    if (m_memory) {
        disconnect(m_window.missedConnection);
        // A memory table holds a window only until it is emptied.
        std::vector<WindowSum> wanted = std::move(m_window.wantedSums);
        m_window = Window{};
        m_window.wantedSums = std::move(wanted);
    }
    m_current = -1;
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
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    ensureUpdateTarget();
    // A windowed list keeps the position: finding the key could read every block.
    const QVariant key = m_keyField.isEmpty() || isWindowed() ? QVariant() : keyValue();
    const int oldRow = m_current;
    if (m_master)
        bindMasterParams();
    fetch();
    m_deleted.clear();
    rebuildVisible();
    Q_EMIT rowsReset();
    int row = -1;
    if (!SqlValue::isNull(key))
        row = find(m_keyField, key);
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
    try {
        if (m_master)
            bindMasterParams();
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
    m_current = m_visible.empty() ? -1 : std::max(found, 0);
    Q_EMIT rowsReset();
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

int Dataset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool Dataset::passes(int index) const
{
    if (m_rows[index].status == RowStatus::Deleted)
        return false;
    return !m_filter || m_filter(RowView(*this, index));
}

void Dataset::rebuildVisible()
{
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
    if (m_visible.empty() || row < 0 || row >= int(m_visible.size()))
        return false;
    if (row != m_current)
        Q_EMIT aboutToMove();
    if (row != m_current && (m_state == State::Edit || m_state == State::Insert))
        post();
    m_bof = m_eof = false;
    setCurrent(row);
    return true;
}

bool Dataset::first()
{
    const bool ok = moveTo(0);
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
    if (isNumber(a) || isNumber(b)) {
        bool okA = false, okB = false;
        const double da = SqlValue::toDouble(a.typeId() == QMetaType::Bool ? QVariant(a.toInt()) : a, &okA);
        const double db = SqlValue::toDouble(b.typeId() == QMetaType::Bool ? QVariant(b.toInt()) : b, &okB);
        if (okA && okB)
            return da == db;
    }
    return a.toString().compare(b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

int Dataset::find(const QString &field, const QVariant &value, bool caseInsensitive) const
{
    const int col = fieldIndex(field);
    if (col < 0)
        return -1;
    if (isWindowed() && col == fieldIndex(m_window.setup.keyField)) {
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
    if (index < 0 || rowAt(index).packed.isEmpty())
        return nullptr;
    return &m_rows[index].packed;
}

QVariant Dataset::keyValue() const
{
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
    if (m_master)
        disconnect(m_masterConnection);
    m_master = master;
    m_links = links;
    m_masterValues.clear();
    if (master) {
        m_masterConnection = connect(master, &Dataset::currentChanged, this, &Dataset::onMasterChanged);
        if (master->isActive())
            bindMasterParams();
    }
}

bool Dataset::bindMasterParams()
{
    std::vector<QVariant> values;
    values.reserve(m_links.size());
    for (const auto &link : m_links) {
        const QVariant v = m_master ? m_master->value(link.second) : QVariant();
        values.push_back(v);
        m_params.set(link.first, v);
    }
    bool changed = values.size() != m_masterValues.size();
    for (size_t i = 0; !changed && i < values.size(); ++i) {
        changed = !valuesEqual(values[i], m_masterValues[i], false)
                  || SqlValue::isNull(values[i]) != SqlValue::isNull(m_masterValues[i]);
    }
    m_masterValues = std::move(values);
    return changed;
}

void Dataset::onMasterChanged()
{
    if (!isActive() || m_memory)
        return;
    if (!bindMasterParams())
        return;
    // A pending edit belongs to the row it was made on: write it before following the master.
    if (m_state == State::Edit || m_state == State::Insert) {
        try {
            post();
        } catch (...) {
            // The edit stays on its row; the next move of the master writes it and follows.
            m_masterValues.clear();
            throw;
        }
    }
    try {
        fetch();
    } catch (...) {
        // Refused (a statement is running) or failed: the rows are the old master's, so none
        // are shown, and the next move of the master queries again.
        m_masterValues.clear();
        m_rows.clear();
        m_deleted.clear();
        rebuildVisible();
        Q_EMIT rowsReset();
        m_current = -2;
        setCurrent(-1, true);
        throw;
    }
    m_deleted.clear();
    rebuildVisible();
    Q_EMIT rowsReset();
    m_current = -2;
    setCurrent(m_visible.empty() ? -1 : 0, true);
}

void Dataset::setUpdateTable(const QString &table, const QString &keyField)
{
    m_updateTable = table;
    m_keyField = keyField;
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
    if (m_memory || !m_conn || !m_conn->isOpen())
        return;
    if (m_updateTable.isEmpty()) {
        static const QRegularExpression fromTable(
            QStringLiteral("\\bfrom\\s+[\\[\"`]?([A-Za-z_][A-Za-z0-9_]*)"),
            QRegularExpression::CaseInsensitiveOption);
        const auto match = fromTable.match(m_sql);
        if (match.hasMatch())
            m_updateTable = match.captured(1);
    }
    if (m_updateTable.isEmpty())
        return;
    if (m_tableColumns.isEmpty())
        m_tableColumns = m_conn->columnsOf(m_updateTable);
    if (m_keyField.isEmpty())
        m_keyField = m_conn->primaryKeyOf(m_updateTable);
}

void Dataset::edit()
{
    if (m_readOnly)
        throw DbError(QStringLiteral("The data cannot be changed here."));
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    const int index = storeIndex(m_current);
    if (index < 0)
        throw DbError(QStringLiteral("There is no row to edit."));
    if (rowAt(index).pending())
        throw DbError(Connection::busyText());
    Row &row = m_rows[index];
    row.unpack(int(m_fields.size()));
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
    row.values[col] = value.typeId() == QMetaType::Bool ? QVariant(value.toBool() ? 1 : 0) : value;
    const int visibleRow = m_current;
    Q_EMIT rowChanged(visibleRow);
    Q_EMIT currentChanged();
}

bool Dataset::isModified() const
{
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
    if (m_state == State::Insert)
        m_rows[m_editRow].snapshot = m_rows[m_editRow].values;
}

bool Dataset::isAppendedUntouched() const
{
    if (m_state != State::Insert)
        return false;
    const Row &row = m_rows[m_editRow];
    return !row.snapshot.empty() && sameValues(row.values, row.snapshot);
}

void Dataset::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    Row &row = m_rows[m_editRow];
    const bool inserting = m_state == State::Insert;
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
            if (m_rows[index].status != RowStatus::Inserted)
                m_deleted.push_back(m_rows[index]);
        } else {
            deleteRow(m_rows[index]);
        }
    }
    dropCurrent(index);
}

void Dataset::dropCurrent(int index)
{
    const int removed = m_current;
    noteRemoved(m_rows[index]);
    m_rows.erase(m_rows.begin() + index);
    rebuildVisible();
    Q_EMIT rowRemoved(removed);
    Q_EMIT rowsReset();
    m_current = -2;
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
    return TableWriter(*m_conn, m_updateTable, m_keyField, m_fields, m_tableColumns);
}

void Dataset::writeRow(Row &row)
{
    row.unpack(int(m_fields.size()));
    ensureUpdateTarget();
    if (m_updateTable.isEmpty())
        throw DbError(QStringLiteral("This list cannot be saved: it has no table to write to."));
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
    tableWriter().remove(row.original.empty() ? row.get(keyCol) : row.original[keyCol]);
}

bool Dataset::hasPendingUpdates() const
{
    if (!m_deleted.empty())
        return true;
    // Asked at every move of a long list: the rows are looked through only once a row was
    // changed or added since they were last found all unchanged.
    if (!m_changesHeld)
        return false;
    for (const Row &row : m_rows) {
        if (row.status != RowStatus::Unchanged)
            return true;
    }
    m_changesHeld = false;
    return false;
}

void Dataset::applyUpdates()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    if (m_memory || !hasPendingUpdates())
        return;
    fetchAll();
    std::vector<Row> rows = m_rows; // written copies; kept only when everything succeeds
    {
        Transaction tx(*m_conn);
        for (const Row &row : m_deleted)
            deleteRow(row);
        for (Row &row : rows) {
            if (row.status == RowStatus::Modified || row.status == RowStatus::Inserted)
                writeRow(row);
        }
        tx.commit();
    }
    for (Row &row : rows) {
        row.status = RowStatus::Unchanged;
        row.original.clear();
    }
    m_rows = std::move(rows);
    m_deleted.clear();
    rebuildVisible();
    Q_EMIT rowsReset();
    setCurrent(m_current, true);
}

void Dataset::cancelUpdates()
{
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    fetchAll();
    std::vector<Row> kept;
    for (Row &row : m_rows) {
        if (row.status == RowStatus::Inserted)
            continue;
        if (row.status == RowStatus::Modified && !row.original.empty())
            row.values = row.original;
        row.status = RowStatus::Unchanged;
        row.original.clear();
        kept.push_back(std::move(row));
    }
    for (Row &row : m_deleted) {
        if (!row.original.empty())
            row.values = row.original;
        row.status = RowStatus::Unchanged;
        row.original.clear();
        kept.push_back(std::move(row));
    }
    m_rows = std::move(kept);
    m_deleted.clear();
    rebuildVisible();
    Q_EMIT rowsReset();
    m_current = -2;
    setCurrent(m_visible.empty() ? -1 : 0, true);
}

double Dataset::sum(const QString &field) const
{
    const int col = fieldIndex(field);
    if (col < 0)
        return 0.0;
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
    fetchAll();
    int n = 0;
    for (int index : m_visible) {
        if (!SqlValue::isNull(m_rows[index].get(col)))
            ++n;
    }
    return n;
}

// ---------------------------------------------------------------- windowed reading

namespace {

constexpr int kBlockRows = 256;
// Blocks read one after another: past this many the whole rest is read in one pass, which costs
// less than reading it block by block.
constexpr int kSequentialBlocks = 8;

const QString kWindowKey = QStringLiteral("dataset_window_key");
const QString kWindowRows = QStringLiteral("dataset_window_rows");
const QString kWindowOffset = QStringLiteral("dataset_window_offset");

// What tells whether the database changed: the engine's count of commits by other connections,
// and of rows changed through this one.
std::pair<qint64, qint64> changeMarks(Connection &conn)
{
    return {conn.commitsByOthers(), qint64(sqlite3_total_changes64(conn.handle()))};
}

QString sumExpression(const Dataset::WindowSum &sum)
{
    const QString quoted = QLatin1Char('"') + sum.field + QLatin1Char('"');
    switch (sum.kind) {
    case Dataset::SumKind::Minor:
        return QStringLiteral("MoneySum(%1)").arg(quoted);
    case Dataset::SumKind::Whole:
        return QStringLiteral("coalesce(sum(cast(%1 As Integer)),0)").arg(quoted);
    case Dataset::SumKind::Real:
        break;
    }
    return QStringLiteral("total(%1)").arg(quoted);
}

} // namespace

void Dataset::setWindow(const ListWindow &window)
{
    close();
    m_window.setup = window;
}

void Dataset::loadWindow(Connection *conn, const QString &sql, const Params &params,
                         const ListWindow &window)
{
    if (!m_memory || !conn)
        throw DbError(QStringLiteral("Only a memory table is loaded from a window."));
    m_sql = sql;
    m_params = params;
    m_window.setup = window;
    fetchWindow(*conn);
    m_editRow = -1;
    rebuildVisible();
    m_current = m_visible.empty() ? -1 : 0;
    m_bof = m_eof = m_visible.empty();
}

void Dataset::setWindowSums(const std::vector<WindowSum> &sums)
{
    m_window.wantedSums = sums;
}

std::pair<QString, QString> Dataset::splitOrder() const
{
    // The last "Order By" outside brackets and quotes, with nothing after it but its terms.
    int depth = 0;
    QChar quote;
    int at = -1;
    for (int i = 0; i < m_sql.size(); ++i) {
        const QChar c = m_sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'[') {
            quote = u']';
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
            if (depth < 0)
                return {};
        } else if (depth == 0 && (i == 0 || !m_sql[i - 1].isLetterOrNumber())) {
            static const QRegularExpression orderBy(QStringLiteral("^order\\s+by\\s"),
                                                    QRegularExpression::CaseInsensitiveOption);
            if (orderBy.match(m_sql.mid(i, 16)).hasMatch())
                at = i;
        }
    }
    if (at < 0 || depth != 0)
        return {};
    static const QRegularExpression tail(QStringLiteral("\\b(limit|offset)\\b|;"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString terms = m_sql.mid(at).section(QRegularExpression(QStringLiteral("\\s+")), 2)
                              .trimmed();
    if (terms.isEmpty() || tail.match(terms).hasMatch())
        return {};
    return {m_sql.left(at).trimmed(), terms};
}

bool Dataset::canShowView() const
{
    return isWindowed() && (!m_memory || m_window.conn) && !splitOrder().second.isEmpty();
}

void Dataset::rereadWindow()
{
    if (!isWindowed())
        return;
    if (!m_memory) {
        refresh();
        return;
    }
    if (!m_window.conn)
        return;
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    Connection &conn = *m_window.conn;
    const int keyCol = fieldIndex(m_window.setup.keyField);
    const int columns = int(m_fields.size());
    // The rows changed or added in the copy, as they are now.
    std::vector<std::vector<QVariant>> held;
    for (const Row &row : m_rows) {
        if (row.windowIndex < 0 || (!row.pending() && row.packed.isEmpty()))
            held.push_back(row.values);
    }
    const auto [base, order] = splitOrder();
    fetchWindow(conn);
    std::vector<std::vector<QVariant>> carried;
    QStringList keys;
    std::unordered_map<qint64, size_t> heldOfKey;
    std::map<size_t, qint64> keyOfHeld; // the rows kept at the end stay in the copy's order
    for (size_t i = 0; i < held.size(); ++i) {
        bool whole = false;
        const qint64 key = keyCol >= 0 && keyCol < int(held[i].size())
                               ? SqlValue::toInt(held[i][size_t(keyCol)], &whole)
                               : 0;
        if (!whole || key < 1 || heldOfKey.count(key)) {
            carried.push_back(std::move(held[i]));
            continue;
        }
        heldOfKey.emplace(key, i);
        keys << QString::number(key);
    }
    if (!keys.isEmpty()) {
        const QString quotedKey = QLatin1Char('"') + m_window.setup.keyField + QLatin1Char('"');
        const QString inKeys = quotedKey + QStringLiteral(" In (") + keys.join(QLatin1Char(','))
                               + QLatin1Char(')');
        // Rows the list holds as the copy shows them were stored: they follow the view.
        std::unordered_set<qint64> stored;
        {
            Statement statement(conn, QStringLiteral("Select * From (") + base
                                          + QStringLiteral(") Where ") + inKeys);
            statement.bind(m_params);
            while (statement.next()) {
                const qint64 key = statement.value(keyCol).toLongLong();
                const auto found = heldOfKey.find(key);
                if (found == heldOfKey.end())
                    continue;
                const std::vector<QVariant> &values = held[found->second];
                bool same = int(values.size()) == columns;
                for (int col = 0; same && col < columns; ++col) {
                    const QVariant now = statement.value(col);
                    same = SqlValue::isNull(now) == SqlValue::isNull(values[size_t(col)])
                           && valuesEqual(now, values[size_t(col)], false);
                }
                if (same)
                    stored.insert(key);
            }
        }
        std::unordered_set<qint64> inView;
        {
            const QString where = m_window.viewShown && !m_view.where.isEmpty()
                                      ? QLatin1Char('(') + m_view.where + QStringLiteral(") And ")
                                      : QString();
            Statement statement(conn, QStringLiteral("Select ") + quotedKey
                                          + QStringLiteral(" From (") + base
                                          + QStringLiteral(") Where ") + where + inKeys);
            statement.bind(m_params);
            while (statement.next())
                inView.insert(statement.value(0).toLongLong());
        }
        for (const auto &[key, index] : heldOfKey)
            keyOfHeld.emplace(index, key);
        for (const auto &[index, key] : keyOfHeld) {
            if (stored.count(key))
                continue;
            if (inView.count(key))
                m_window.kept.emplace(key, std::move(held[index]));
            else
                carried.push_back(std::move(held[index]));
        }
    }
    for (std::vector<QVariant> &values : carried) {
        Row row;
        row.values = std::move(values);
        row.values.resize(size_t(columns));
        row.status = RowStatus::Modified;
        m_changesHeld = true;
        m_rows.push_back(std::move(row));
    }
    m_editRow = -1;
    rebuildVisible();
    Q_EMIT rowsReset();
    m_current = -2;
    setCurrent(m_visible.empty() ? -1 : 0, true);
}

int Dataset::rowOfKey(const QVariant &key) const
{
    if (!isWindowed() || !m_window.conn || SqlValue::isNull(key))
        return find(m_window.setup.keyField, key);
    const int keyCol = fieldIndex(m_window.setup.keyField);
    if (keyCol < 0)
        return -1;
    // Among the rows read, or made here, first.
    for (int row = 0; row < int(m_visible.size()); ++row) {
        const Row &stored = m_rows[m_visible[row]];
        if (!stored.pending() && valuesEqual(stored.get(keyCol), key, false))
            return row;
    }
    if (!m_window.removed.empty())
        return find(m_window.setup.keyField, key);
    Statement statement(*m_window.conn,
                        QStringLiteral("Select \"%1\" From (%2)")
                            .arg(m_window.setup.keyField, windowSql()));
    statement.bind(m_params);
    const qint64 wanted = key.toLongLong();
    for (int place = 0; statement.next(); ++place) {
        if (sqlite3_column_int64(statement.handle(), 0) != wanted)
            continue;
        const int index = storeIndexOfPlace(place);
        for (int row = 0; index >= 0 && row < int(m_visible.size()); ++row) {
            if (m_visible[row] == index)
                return row;
        }
        return -1;
    }
    return -1;
}

void Dataset::takeKeptValues(Row &row) const
{
    auto &kept = const_cast<Dataset *>(this)->m_window.kept;
    if (kept.empty())
        return;
    const PackedRow::Cell key = PackedRow::cell(row.packed, fieldIndex(m_window.setup.keyField));
    const auto found = kept.find(key.integer);
    if (key.type != PackedRow::Cell::Type::Integer || found == kept.end())
        return;
    row.asRead = std::move(row.packed);
    row.packed.clear();
    row.values = std::move(found->second);
    row.status = RowStatus::Modified;
    m_changesHeld = true;
    kept.erase(found);
}

QString Dataset::windowSql() const
{
    return m_window.viewShown ? m_window.viewSql : m_sql;
}

std::vector<std::vector<QVariant>> Dataset::viewGroups(const QStringList &terms,
                                                       const std::vector<WindowSum> &sums) const
{
    std::vector<std::vector<QVariant>> groups;
    if (!m_window.viewShown || !m_window.conn || terms.isEmpty())
        return groups;
    const auto sameSums = [&sums](const std::vector<WindowSum> &read) {
        if (read.size() != sums.size())
            return false;
        for (size_t i = 0; i < sums.size(); ++i) {
            if (read[i].field.compare(sums[i].field, Qt::CaseInsensitive) != 0
                || read[i].kind != sums[i].kind || read[i].counted != sums[i].counted)
                return false;
        }
        return true;
    };
    // Counted with the keys when the list was read, unless rows were written since.
    if (m_window.groupsRead && terms == m_window.viewGroupTerms && sameSums(m_window.sums)
        && m_window.removed.empty() && changeMarks(*m_window.conn) == m_window.openedAt)
        return m_window.groupRows;
    QStringList select = terms;
    select << QStringLiteral("count(*)");
    for (const WindowSum &sum : sums)
        select << (sum.counted ? QStringLiteral("count(\"%1\")").arg(sum.field)
                               : sumExpression(sum));
    QStringList places;
    for (int i = 1; i <= terms.size(); ++i)
        places << QString::number(i);
    const QString byTerms = places.join(QStringLiteral(", "));
    Statement statement(*m_window.conn,
                        QStringLiteral("Select ") + select.join(QStringLiteral(", "))
                            + QLatin1Char(' ') + m_window.viewFrom + QStringLiteral(" Group By ")
                            + byTerms + QStringLiteral(" Order By ") + byTerms);
    statement.bind(m_params);
    while (statement.next()) {
        std::vector<QVariant> group;
        group.reserve(size_t(select.size()));
        for (int col = 0; col < int(terms.size()); ++col)
            group.push_back(statement.value(col));
        int col = int(terms.size());
        group.push_back(statement.value(col++).toLongLong());
        for (const WindowSum &sum : sums) {
            const QVariant value = statement.value(col++);
            if (sum.counted || sum.kind != SumKind::Real)
                group.push_back(value.toLongLong());
            else
                group.push_back(value.toDouble());
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

void Dataset::fetchWindow(Connection &conn)
{
    m_window.viewShown = false;
    m_window.viewNarrows = false;
    m_window.viewSql.clear();
    m_window.viewFrom.clear();
    m_window.viewGroupTerms.clear();
    m_window.kept.clear();
    if (!m_view.isEmpty()) {
        const auto [listBase, order] = splitOrder();
        if (!order.isEmpty()) {
            const QString where = m_view.where.isEmpty() ? QString()
                                                         : QStringLiteral(" Where ") + m_view.where;
            // The list's rows as its totals read them, where it says so: the view orders and
            // narrows them itself, so the scan its totals choose serves it too.
            const QString base = m_window.setup.order.isEmpty()
                                     ? listBase
                                     : QStringLiteral("Select * ") + m_window.setup.totalsFrom;
            m_window.viewFrom = QStringLiteral("From (") + base + QLatin1Char(')') + where;
            m_window.viewNarrows = !where.isEmpty();
            m_window.viewGroupTerms = m_view.order.mid(0, m_view.groups);
            QStringList terms = m_view.order;
            terms << order;
            // The key ends the order even where the list's own order leaves ties.
            if (!m_window.setup.keyField.isEmpty())
                terms << QLatin1Char('"') + m_window.setup.keyField + QLatin1Char('"');
            m_window.viewOrder = QStringLiteral(" Order By ") + terms.join(QStringLiteral(", "));
            m_window.viewSql = QStringLiteral("Select * ") + m_window.viewFrom
                               + m_window.viewOrder;
            m_window.viewShown = true;
        }
    }
    QStringList fields;
    {
        Statement statement(conn, windowSql());
        for (int i = 0; i < statement.columnCount(); ++i)
            fields.append(statement.columnName(i));
    }
    m_window.maxKey = QVariant();
    m_window.keys.clear();
    m_window.placeOfKey.clear();
    const ListWindow &setup = m_window.setup;
    QStringList select{QStringLiteral("count(*)")};
    const bool keyed = !setup.keyField.isEmpty()
                       && fields.contains(setup.keyField, Qt::CaseInsensitive);
    if (keyed)
        select << QStringLiteral("max(\"%1\")").arg(setup.keyField);
    std::vector<WindowSum> sums;
    for (const WindowSum &wanted : m_window.wantedSums) {
        if (!fields.contains(wanted.field, Qt::CaseInsensitive))
            continue;
        sums.push_back(wanted);
        sums.back().exact = 0;
        sums.back().approx = 0;
        sums.back().count = 0;
        select << (wanted.counted ? QStringLiteral("count(\"%1\")").arg(wanted.field)
                                  : sumExpression(wanted));
    }
    qint64 count = 0;
    bool summed = false;
    m_window.groupRows.clear();
    m_window.groupsRead = false;
    if (m_window.viewShown && keyed) {
        // The view's keys in its order, in one pass that sorts only them: each block is then
        // read by its keys instead of ordering the whole view again for its place. The same
        // pass counts and sums the rows, and each group's, as the engine's aggregates do.
        const QStringList &groupTerms = m_window.viewGroupTerms;
        QStringList keysSelect{QStringLiteral("\"%1\"").arg(setup.keyField)};
        keysSelect << groupTerms;
        for (const WindowSum &sum : sums)
            keysSelect << QStringLiteral("\"%1\"").arg(sum.field);
        Statement keysOf(conn, QStringLiteral("Select ") + keysSelect.join(QStringLiteral(", "))
                                   + QLatin1Char(' ') + m_window.viewFrom + m_window.viewOrder);
        keysOf.bind(m_params);
        sqlite3_stmt *handle = keysOf.handle();
        const int groups = int(groupTerms.size());
        std::vector<WindowSum> totals = sums;
        std::vector<std::vector<QVariant>> groupRows;
        std::vector<std::pair<int, QByteArray>> lastGroup(static_cast<size_t>(groups));
        std::vector<WindowSum> groupTotals;
        bool exact = true;
        std::vector<qint64> keys;
        qint64 maxKey = LLONG_MIN;
        // A cell's amount, read once for the sums it goes into.
        struct Amount
        {
            int type = SQLITE_NULL;
            qint64 whole = 0;
            double real = 0;
        };
        const auto amountAt = [handle](int col) {
            Amount amount;
            amount.type = sqlite3_column_type(handle, col);
            if (amount.type == SQLITE_INTEGER) {
                amount.whole = sqlite3_column_int64(handle, col);
                amount.real = double(amount.whole);
            } else if (amount.type == SQLITE_FLOAT) {
                amount.real = sqlite3_column_double(handle, col);
            }
            return amount;
        };
        const auto add = [&](WindowSum &sum, const Amount &amount) {
            if (amount.type == SQLITE_NULL)
                return;
            ++sum.count;
            if (sum.counted)
                return;
            if (amount.type != SQLITE_INTEGER && amount.type != SQLITE_FLOAT) {
                exact = false; // a text is the engine's to read as a number
                return;
            }
            const bool integer = amount.type == SQLITE_INTEGER;
            switch (sum.kind) {
            case SumKind::Minor:
                sum.exact += moneySumPart(integer, amount.whole, amount.real);
                break;
            case SumKind::Whole:
                if (!integer && std::abs(amount.real) >= 9.2e18)
                    exact = false;
                sum.exact += integer ? amount.whole : qint64(amount.real);
                break;
            case SumKind::Real:
                sum.approx += amount.real;
                break;
            }
        };
        // The group's row takes its count and sums once the group's rows are all read.
        qint64 groupCount = 0;
        const auto closeGroup = [&] {
            if (groupRows.empty())
                return;
            std::vector<QVariant> &row = groupRows.back();
            row[size_t(groups)] = groupCount;
            for (size_t i = 0; i < sums.size(); ++i) {
                const WindowSum &sum = groupTotals[i];
                row[size_t(groups) + 1 + i] =
                    sum.counted ? QVariant(sum.count)
                                : sum.kind == SumKind::Real ? QVariant(sum.approx)
                                                            : QVariant(sum.exact);
            }
        };
        while (keysOf.next()) {
            keys.push_back(sqlite3_column_int64(handle, 0));
            maxKey = std::max(maxKey, keys.back());
            bool same = !groupRows.empty();
            for (int g = 0; g < groups; ++g) {
                const int type = sqlite3_column_type(handle, 1 + g);
                QByteArrayView value;
                qint64 whole = 0;
                double real = 0;
                if (type == SQLITE_INTEGER) {
                    whole = sqlite3_column_int64(handle, 1 + g);
                    value = QByteArrayView(reinterpret_cast<const char *>(&whole), sizeof whole);
                } else if (type == SQLITE_FLOAT) {
                    real = sqlite3_column_double(handle, 1 + g);
                    value = QByteArrayView(reinterpret_cast<const char *>(&real), sizeof real);
                } else if (type != SQLITE_NULL) {
                    value = QByteArrayView(
                        static_cast<const char *>(sqlite3_column_blob(handle, 1 + g)),
                        sqlite3_column_bytes(handle, 1 + g));
                }
                if (same && (lastGroup[size_t(g)].first != type
                             || lastGroup[size_t(g)].second != value))
                    same = false;
                if (!same)
                    lastGroup[size_t(g)] = {type, value.toByteArray()};
            }
            if (groups > 0 && !same) {
                closeGroup();
                groupCount = 0;
                std::vector<QVariant> row;
                for (int g = 0; g < groups; ++g)
                    row.push_back(keysOf.value(1 + g));
                row.push_back(qint64(0));
                for (size_t i = 0; i < sums.size(); ++i)
                    row.push_back(QVariant());
                groupRows.push_back(std::move(row));
                groupTotals.assign(sums.size(), WindowSum());
                for (size_t i = 0; i < sums.size(); ++i) {
                    groupTotals[i].kind = sums[i].kind;
                    groupTotals[i].counted = sums[i].counted;
                }
            }
            for (size_t i = 0; i < sums.size(); ++i) {
                const Amount amount = amountAt(1 + groups + int(i));
                add(totals[i], amount);
                if (groups > 0)
                    add(groupTotals[i], amount);
            }
            ++groupCount;
        }
        if (groups > 0)
            closeGroup();
        count = qint64(keys.size());
        m_window.maxKey = keys.empty() ? QVariant() : QVariant(maxKey);
        m_window.keys = std::move(keys);
        if (exact) {
            summed = true;
            sums = std::move(totals);
            m_window.groupRows = std::move(groupRows);
            m_window.groupsRead = groups > 0;
        }
    }
    if (!summed) {
        const QString from = m_window.viewShown ? m_window.viewFrom : setup.totalsFrom;
        const QString head = QStringLiteral("Select ") + select.join(QStringLiteral(", "))
                             + QLatin1Char(' ');
        // Over a long table the count and sums are read in stretches of its key side by side
        // and added up: the same numbers as one pass, exactly for the money and whole sums.
        const KeyParts parts = !m_window.viewShown && keyed && !setup.table.isEmpty()
                                   ? KeyParts::of(conn, setup.table, setup.keyField)
                                   : KeyParts::evenly(0, 0, 1);
        const std::vector<QVariantList> read =
            parts.readEach(conn,
                           [&](const QString &condition) {
                               return condition.isEmpty()
                                          ? head + from
                                          : head + QStringLiteral("From (Select * ") + from
                                                + QStringLiteral(") Where ") + condition;
                           },
                           m_params);
        QVariant maxKey;
        for (const QVariantList &row : read) {
            if (row.isEmpty())
                continue;
            if (!m_window.viewShown || !keyed)
                count += row.value(0).toLongLong();
            int col = keyed ? 2 : 1;
            if (keyed && !m_window.viewShown && !row.value(1).isNull()
                && (maxKey.isNull() || row.value(1).toLongLong() > maxKey.toLongLong()))
                maxKey = row.value(1);
            for (WindowSum &sum : sums) {
                const QVariant value = row.value(col++);
                if (sum.counted)
                    sum.count += value.toLongLong();
                else if (sum.kind == SumKind::Real)
                    sum.approx += value.toDouble();
                else
                    sum.exact += value.toLongLong();
            }
        }
        if (keyed && !m_window.viewShown)
            m_window.maxKey = maxKey;
    }
    m_window.openedAt = changeMarks(conn);
    m_window.keyed = keyed;
    m_window.conn = &conn;
    m_window.sums = std::move(sums);
    m_window.removed.clear();
    m_window.removedAsRead.clear();
    m_window.missed.clear();
    m_window.lastBlock = -2;
    m_window.sequentialBlocks = 0;
    m_fields = fields;
    std::vector<Row> rows(size_t(std::max<qint64>(count, 0)));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].windowIndex = int(i);
    m_rows = std::move(rows);
}

const Dataset::Row &Dataset::rowAt(int index) const
{
    const Row &row = m_rows[index];
    if (row.pending())
        fetchBlock(row.windowIndex);
    return m_rows[index];
}

void Dataset::fetchBlock(int windowIndex) const
{
    auto *self = const_cast<Dataset *>(this);
    const int block = windowIndex / kBlockRows;
    self->m_window.sequentialBlocks =
        block == m_window.lastBlock + 1 ? m_window.sequentialBlocks + 1 : 0;
    self->m_window.lastBlock = block;
    try {
        if (m_window.sequentialBlocks >= kSequentialBlocks)
            fetchAll();
        else
            readWindowRows(block * kBlockRows, kBlockRows);
    } catch (const DbError &) {
        // Refused while the connection serves a long statement, whose wait lets the windows
        // paint: the rows show empty until that is over, then are read and shown.
        self->m_window.lastBlock = -2;
        self->m_window.missed.push_back(windowIndex);
        if (!m_window.missedConnection) {
            self->m_window.missedConnection = connect(
                m_window.conn, &Connection::longWorkFinished, self, &Dataset::showMissedRows,
                Qt::QueuedConnection);
        }
    }
}

void Dataset::showMissedRows()
{
    disconnect(m_window.missedConnection);
    m_window.missedConnection = {};
    std::vector<int> missed;
    missed.swap(m_window.missed);
    const std::vector<int> &removed = m_window.removed;
    for (const int windowIndex : missed) {
        const int first = windowIndex - windowIndex % kBlockRows;
        for (int w = first; w < first + kBlockRows; ++w) {
            const int index = w - int(std::lower_bound(removed.begin(), removed.end(), w)
                                      - removed.begin());
            if (index < 0 || index >= int(m_rows.size()) || m_rows[index].windowIndex != w)
                continue;
            // Unfiltered, as a windowed list is while rows are pending: row is index.
            if (index < int(m_visible.size()) && m_visible[index] == index)
                Q_EMIT rowChanged(index);
        }
    }
}

void Dataset::fetchAll() const
{
    if (!isWindowed() || !m_window.conn)
        return;
    bool pending = false;
    for (const Row &row : m_rows) {
        if (row.pending()) {
            pending = true;
            break;
        }
    }
    if (pending)
        readWindowRows(0, -1);
}

namespace {

constexpr qint64 kNoKey = LLONG_MIN;

// The place of key among the next few, where a whole pass finds most rows: -1 when not there.
int placeAhead(const std::vector<qint64> &keys, int next, int end, qint64 key)
{
    constexpr int kLookAhead = 4;
    for (int w = next; w < end && w < next + kLookAhead; ++w) {
        if (keys[size_t(w)] == key)
            return w;
    }
    return -1;
}

} // namespace

int Dataset::storeIndexOfPlace(int windowIndex) const
{
    const std::vector<int> &removed = m_window.removed;
    const auto at = std::lower_bound(removed.begin(), removed.end(), windowIndex);
    if (at != removed.end() && *at == windowIndex)
        return -1;
    const int index = windowIndex - int(at - removed.begin());
    return index >= 0 && index < int(m_rows.size()) && m_rows[index].windowIndex == windowIndex
               ? index
               : -1;
}

void Dataset::keyUnreadPlaces() const
{
    auto *self = const_cast<Dataset *>(this);
    Window &window = self->m_window;
    const ListWindow &setup = window.setup;
    const int keyCol = fieldIndex(setup.keyField);
    const size_t places = m_rows.size() + window.removed.size();
    std::vector<qint64> keys(places, kNoKey);
    std::unordered_set<qint64> shown;
    for (const Row &row : m_rows) {
        if (row.windowIndex < 0 || row.pending())
            continue;
        const QVariant key = row.asRead.isEmpty() ? row.get(keyCol)
                                                  : PackedRow::value(row.asRead, keyCol);
        keys[size_t(row.windowIndex)] = key.toLongLong();
        shown.insert(key.toLongLong());
    }
    for (size_t i = 0; i < window.removed.size(); ++i) {
        const qint64 key = PackedRow::value(window.removedAsRead[i], keyCol).toLongLong();
        keys[size_t(window.removed[i])] = key;
        shown.insert(key);
    }
    // The rows not read yet keep their order among themselves, whatever moved among those
    // read; rows written since the list was opened do not join it.
    const QString select = QStringLiteral("Select \"%1\" ").arg(setup.keyField);
    Statement statement(*window.conn,
                        setup.order.isEmpty() || window.viewShown
                            ? select + QStringLiteral("From (") + windowSql() + QLatin1Char(')')
                            : select + setup.totalsFrom + QLatin1Char(' ') + setup.order);
    statement.bind(m_params);
    const qint64 maxKey = window.maxKey.isNull() ? LLONG_MAX : window.maxKey.toLongLong();
    size_t place = 0;
    const auto nextUnread = [&] {
        while (place < places) {
            const int index = storeIndexOfPlace(int(place));
            if (index >= 0 && m_rows[index].pending())
                return;
            ++place;
        }
    };
    nextUnread();
    while (place < places && statement.next()) {
        const qint64 key = sqlite3_column_int64(statement.handle(), 0);
        if (key > maxKey || shown.count(key))
            continue;
        keys[place++] = key;
        nextUnread();
    }
    window.keys = std::move(keys);
    window.placeOfKey.clear();
}

void Dataset::readKeyedRows(int first, int count) const
{
    auto *self = const_cast<Dataset *>(this);
    Window &window = self->m_window;
    const std::vector<qint64> &keys = window.keys;
    const int end = count >= 0 ? std::min<int>(first + count, int(keys.size()))
                               : int(keys.size());
    // A block's rows are found by their keys: the view's order is not needed for them.
    QString sql = count >= 0 && window.viewShown
                      ? QStringLiteral("Select * ") + window.viewFrom
                      : QStringLiteral("Select * From (") + windowSql() + QLatin1Char(')');
    Params params = m_params;
    std::unordered_map<qint64, int> blockPlaces;
    if (count >= 0) {
        // The block's rows by their keys, wherever the engine's order now puts them.
        QString list;
        for (int w = first; w < end; ++w) {
            const int index = storeIndexOfPlace(w);
            if (index < 0 || !m_rows[index].pending() || keys[size_t(w)] == kNoKey)
                continue;
            blockPlaces.emplace(keys[size_t(w)], w);
            if (!list.isEmpty())
                list += QLatin1Char(',');
            list += QString::number(keys[size_t(w)]);
        }
        if (blockPlaces.empty())
            return;
        sql += (count >= 0 && window.viewShown && window.viewNarrows ? QStringLiteral(" And ")
                                                                     : QStringLiteral(" Where "))
               + QStringLiteral("\"%1\" In (%2)").arg(window.setup.keyField, list);
    } else if (!window.maxKey.isNull()) {
        // Rows written since the list was read are not among its keys.
        sql += QStringLiteral(" Where \"%1\" <= :%2").arg(window.setup.keyField, kWindowKey);
        params.set(kWindowKey, window.maxKey);
    }
    Statement statement(*window.conn, sql);
    statement.bind(params);
    const int columns = int(m_fields.size());
    const int keyCol = fieldIndex(window.setup.keyField);
    std::string scratch;
    int next = first; // in a whole pass, the place the engine's next row is expected at
    while (statement.next()) {
        const qint64 key = sqlite3_column_int64(statement.handle(), keyCol);
        int w = -1;
        if (count >= 0) {
            const auto found = blockPlaces.find(key);
            w = found == blockPlaces.end() ? -1 : found->second;
        } else if (const int ahead = placeAhead(keys, next, end, key); ahead >= 0) {
            w = ahead;
            next = ahead + 1;
        } else {
            // A row moved in the order since the list was read, or one that joined it.
            if (window.placeOfKey.empty()) {
                window.placeOfKey.reserve(keys.size());
                for (int i = 0; i < int(keys.size()); ++i)
                    window.placeOfKey.emplace(keys[size_t(i)], i);
            }
            const auto found = window.placeOfKey.find(key);
            w = found == window.placeOfKey.end() ? -1 : found->second;
        }
        if (w < first || w >= end)
            continue;
        const int index = storeIndexOfPlace(w);
        if (index >= 0 && self->m_rows[index].pending()) {
            self->m_rows[index].packed = PackedRow::pack(statement.handle(), columns, scratch);
            ++window.rowsRead;
            takeKeptValues(self->m_rows[index]);
        }
    }
    // Rows the engine no longer gives (deleted, or left the list's conditions at another desk)
    // read as empty, once.
    for (int w = first; w < end; ++w) {
        const int index = storeIndexOfPlace(w);
        if (index >= 0 && self->m_rows[index].pending())
            self->m_rows[index].values.assign(size_t(columns), QVariant());
    }
}

void Dataset::readWindowRows(int first, int count) const
{
    if (m_window.keyed
        && (!m_window.keys.empty() || changeMarks(*m_window.conn) != m_window.openedAt)) {
        if (m_window.keys.empty())
            keyUnreadPlaces();
        readKeyedRows(first, count);
        return;
    }
    auto *self = const_cast<Dataset *>(this);
    std::vector<Row> &rows = self->m_rows;
    const std::vector<int> &removed = m_window.removed;
    // The engine's rows no longer hold those removed here: offsets count the rows still there.
    const auto removedBefore = [&removed](int windowIndex) {
        return int(std::lower_bound(removed.begin(), removed.end(), windowIndex)
                   - removed.begin());
    };
    QString sql = QStringLiteral("Select * From (") + windowSql() + QLatin1Char(')');
    Params params = m_params;
    if (!m_window.maxKey.isNull()) {
        sql += QStringLiteral(" Where \"%1\" <= :%2").arg(m_window.setup.keyField, kWindowKey);
        params.set(kWindowKey, m_window.maxKey);
    }
    if (count >= 0) {
        sql += QStringLiteral(" Limit :%1 Offset :%2").arg(kWindowRows, kWindowOffset);
        params.set(kWindowRows, count);
        params.set(kWindowOffset, first - removedBefore(first));
    }
    Statement statement(*m_window.conn, sql);
    statement.bind(params);
    const int columns = int(m_fields.size());
    std::string scratch;
    int windowIndex = first;
    size_t skip = size_t(removedBefore(first));
    const int end = count >= 0 ? first + count : INT_MAX;
    int index = first - int(skip); // store index of windowIndex
    while (windowIndex < end && statement.next()) {
        while (skip < removed.size() && removed[skip] == windowIndex) {
            ++skip;
            ++windowIndex;
        }
        if (index >= int(rows.size()) || rows[index].windowIndex != windowIndex)
            break;
        Row &row = rows[index];
        if (row.pending()) {
            row.packed = PackedRow::pack(statement.handle(), columns, scratch);
            ++self->m_window.rowsRead;
            takeKeptValues(row);
        }
        ++windowIndex;
        ++index;
    }
    // Rows the engine no longer gives (deleted by another desk) read as empty, once.
    for (; index < int(rows.size()) && rows[index].windowIndex >= 0
           && rows[index].windowIndex < end;
         ++index) {
        if (rows[index].pending())
            rows[index].values.assign(size_t(columns), QVariant());
    }
}

void Dataset::noteRemoved(const Row &row)
{
    if (row.windowIndex < 0)
        return;
    const auto at = std::lower_bound(m_window.removed.begin(), m_window.removed.end(),
                                     row.windowIndex);
    const auto offset = at - m_window.removed.begin();
    m_window.removed.insert(at, row.windowIndex);
    m_window.removedAsRead.insert(m_window.removedAsRead.begin() + offset,
                                  row.asRead.isEmpty() ? row.packed : row.asRead);
}

const QByteArray *Dataset::rowAsRead(int row) const
{
    const int index = storeIndex(row);
    return index >= 0 && !m_rows[index].asRead.isEmpty() ? &m_rows[index].asRead : nullptr;
}

std::vector<Dataset::WindowChange> Dataset::windowChanges() const
{
    std::vector<WindowChange> changes;
    if (!isWindowed())
        return changes;
    for (int visible = 0; visible < int(m_visible.size()); ++visible) {
        const Row &row = m_rows[m_visible[visible]];
        if (row.windowIndex < 0)
            changes.push_back({visible, {}});
        else if (!row.values.empty() && !row.asRead.isEmpty())
            changes.push_back({visible, row.asRead});
    }
    for (const QByteArray &asRead : m_window.removedAsRead)
        changes.push_back({-1, asRead});
    return changes;
}

bool Dataset::isWindowAsRead() const
{
    if (!isWindowed() || !m_window.conn || m_state != State::Browse
        || !m_window.removed.empty() || m_rows.size() != m_visible.size())
        return false;
    for (const Row &row : m_rows) {
        if (row.windowIndex < 0 || !row.asRead.isEmpty())
            return false;
    }
    return changeMarks(*m_window.conn) == m_window.openedAt;
}

} // namespace db
