/*
 * Holds one source table in memory with a case-insensitive column index, and builds the grouped
 * table that distinct gives.
 */
#include "SourceTable.h"

#include "ImportError.h"

#include <algorithm>

SourceTable::SourceTable(const QString &name, const QStringList &columns,
                         const QList<QVariantList> &rows)
    : m_name(name), m_columns(columns), m_rows(rows)
{
    // Inserting from the last column back lets earlier columns overwrite later ones. With columns
    // "ID" and "id", both keys map to 0.
    for (int i = m_columns.size() - 1; i >= 0; --i) {
        m_index.insert(m_columns.at(i).toLower(), i);
        m_index.insert(m_columns.at(i), i);
    }
}

int SourceTable::columnIndex(const QString &column) const
{
    auto found = m_index.constFind(column);
    if (found == m_index.constEnd())
        found = m_index.constFind(column.toLower());
    return found == m_index.constEnd() ? -1 : *found;
}

SourceTable SourceTable::distinct(const QString &column) const
{
    const int index = columnIndex(column);
    if (index < 0) {
        throw ImportError(QStringLiteral("The table \"%1\" has no column \"%2\".")
                              .arg(m_name, column));
    }
    bool hasNull = false;
    QStringList values;
    for (const QVariantList &row : m_rows) {
        const QVariant &value = row.value(index);
        // A row too short for the column reads as an invalid QVariant and counts as Null. Values
        // are compared and kept as text, so 1 and "1" are one value, and the result holds strings
        // in QString's case-sensitive order.
        if (value.isNull())
            hasNull = true;
        else if (!values.contains(value.toString()))
            values.append(value.toString());
    }
    std::sort(values.begin(), values.end());
    SourceTable result(m_name, {m_columns.at(index)});
    if (hasNull)
        result.appendRow({QVariant()});
    for (const QString &value : values)
        result.appendRow({value});
    return result;
}
