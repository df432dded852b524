#pragma once

#include "SourceTable.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

// One row of a source table, read by column name or position with the import's conversions. A
// Null gives the default of its kind: an empty text, 0, today (a date without a time) or false.
//
// A column the table lacks throws ImportError at once: every row would fail the same way. A
// value that cannot be converted gives the default and is recorded in errors(), so each
// table's rules decide whether the row is kept.
class SourceRow
{
public:
    // layout gives the table's name and columns; values are the row's, in its column order.
    SourceRow(const SourceTable &layout, const QVariantList &values, int index);
    SourceRow(const SourceTable &table, int index);

    bool has(const QString &column) const;
    QVariant value(const QString &column) const;
    QString text(const QString &column) const { return text(indexOf(column)); }
    int integer(const QString &column, int nullValue = 0) const
    {
        return integer(indexOf(column), nullValue);
    }
    double number(const QString &column) const { return number(indexOf(column)); }
    // A QDate, or a QDateTime when the value has a time of day.
    QVariant date(const QString &column) const { return date(indexOf(column)); }
    bool flag(const QString &column) const { return flag(indexOf(column)); }
    // 1 or 0.
    int flagNumber(const QString &column) const { return flag(column) ? 1 : 0; }

    // The same by the column's position, which must be one of the table's.
    QString text(int column) const;
    int integer(int column, int nullValue = 0) const;
    double number(int column) const;
    QVariant date(int column) const;
    bool flag(int column) const;

    // Conversion failures so far, each naming its column; and the columns that failed.
    QStringList errors() const { return m_errors; }
    QStringList failedColumns() const { return m_failedColumns; }
    void clearErrors();

    static QVariant today();

private:
    // The column's position; throws ImportError when the table has none of that name.
    int indexOf(const QString &column) const;
    // Null past the end of a short row.
    const QVariant &cell(int column) const;
    void fail(int column, const QVariant &value, const QString &kind) const;

    const SourceTable &m_table;
    const QVariantList &m_values;
    int m_index;
    mutable QStringList m_errors;
    mutable QStringList m_failedColumns;
};
