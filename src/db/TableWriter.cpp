/*
 * Turns a list's cells into insert, update and delete statements on one table, matching the list's
 * fields to names without regard to case. The key column and any field the table lacks are never
 * written. insert reads the new row back through reread, so the stored key and the table's
 * defaults reach the cells. update passes only the columns that changed to GuardedUpdate, with the
 * value that was read as each column's guard.
 */
#include "TableWriter.h"

#include "Connection.h"
#include "Dataset.h"
#include "DbError.h"
#include "GuardedUpdate.h"
#include "SqlValue.h"
#include "Statement.h"

namespace db {

namespace {

QString quoted(const QString &name)
{
    // Double quotes make SQL read the name as an identifier.
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

TableWriter::TableWriter(Connection &conn, const QString &table, const QString &keyField,
                         const QStringList &fields, const QStringList &tableColumns)
    : m_conn(conn), m_table(table), m_keyField(keyField), m_fields(fields),
      m_tableColumns(tableColumns)
{
    // This is -1 when there is no key field or the list lacks it. update, remove and reread all
    // test it before writing or reading by key.
    m_keyCol = m_keyField.isEmpty() ? -1 : fieldIndex(m_keyField);
}

int TableWriter::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TableWriter::insert(RowCells &values) const
{
    QStringList names, marks;
    std::vector<QVariant> written;
    for (int col = 0; col < m_fields.size(); ++col) {
        if (col == m_keyCol || !m_tableColumns.contains(m_fields[col], Qt::CaseInsensitive))
            continue;
        // Null cells are left out, so the table's default fills them. When every cell is left out,
        // the Default Values form is used.
        if (SqlValue::isNull(values[size_t(col)]))
            continue; // let the table's default apply
        names.append(quoted(m_fields[col]));
        // The marks are ?1, ?2 and so on in the order of written, and they are bound by position
        // below.
        marks.append(QStringLiteral("?%1").arg(names.size()));
        written.push_back(values[size_t(col)]);
    }
    const QString sql =
        names.isEmpty()
            ? QStringLiteral("Insert Into %1 Default Values").arg(quoted(m_table))
            : QStringLiteral("Insert Into %1 (%2) Values (%3)")
                  .arg(quoted(m_table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    Statement statement(m_conn, sql);
    for (int i = 0; i < int(written.size()); ++i)
        SqlValue::bind(statement.handle(), i + 1, written[size_t(i)]);
    statement.execute();
    if (m_keyCol < 0)
        return;
    // The connection's last insert id becomes the key cell. Then reread replaces every other
    // matching cell with what the table stored.
    values[size_t(m_keyCol)] = QVariant(m_conn.lastInsertId());
    reread(values[size_t(m_keyCol)], values);
}

void TableWriter::update(const RowCells &values, const RowCells &asRead) const
{
    const auto readValue = [&](int col) -> const QVariant & {
        // With asRead empty, the current values stand for what was read, so every guard compares
        // against them.
        return asRead.empty() ? values[size_t(col)] : asRead[size_t(col)];
    };
    std::vector<int> changed;
    for (int col = 0; col < m_fields.size(); ++col) {
        if (col == m_keyCol || !m_tableColumns.contains(m_fields[col], Qt::CaseInsensitive))
            continue;
        // A column is skipped only when valuesEqual holds and both sides agree on being Null. This
        // means a change between Null and a value still counts. With asRead empty, every writable
        // column counts as changed.
        if (!asRead.empty() && Dataset::valuesEqual(values[size_t(col)], asRead[size_t(col)], false)
            && SqlValue::isNull(values[size_t(col)]) == SqlValue::isNull(asRead[size_t(col)]))
            continue;
        changed.push_back(col);
    }
    // The key check comes after the scan, so a table with no key throws even when nothing changed.
    if (m_keyCol < 0)
        throw DbError(QStringLiteral("This list cannot be saved: its table has no key."));
    if (changed.empty())
        return;
    // Only what changed since the row was read, and only while the stored row still holds
    // what was read.
    GuardedUpdate update(m_table, m_keyField, readValue(m_keyCol));
    for (int col : changed)
        update.change(m_fields[col], readValue(col), values[size_t(col)]);
    update.run(m_conn);
}

void TableWriter::remove(const QVariant &key) const
{
    if (m_keyCol < 0)
        throw DbError(QStringLiteral("This row cannot be deleted here: its table has no key."));
    m_conn.exec(
        QStringLiteral("Delete From %1 Where %2=:key").arg(quoted(m_table), quoted(m_keyField)),
        {{QStringLiteral("key"), key}});
}

bool TableWriter::reread(const QVariant &key, RowCells &values) const
{
    if (m_keyCol < 0)
        return false;
    Statement statement(m_conn, QStringLiteral("Select * From %1 Where %2=?1")
                                    .arg(quoted(m_table), quoted(m_keyField)));
    SqlValue::bind(statement.handle(), 1, key);
    if (!statement.next())
        return false;
    // Result columns are matched to the list's fields by name. Columns the list lacks are ignored,
    // and fields the table lacks keep their cells.
    for (int i = 0; i < statement.columnCount(); ++i) {
        const int col = fieldIndex(statement.columnName(i));
        if (col >= 0)
            values[size_t(col)] = statement.value(i);
    }
    return true;
}

} // namespace db
