#pragma once

#include "SourceCell.h"
#include "SourceTable.h"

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
    // layout gives the table's name and columns; cells are the row's, in its column order.
    // today is the Access day number of today, when the caller knows it already.
    SourceRow(const SourceTable &layout, const SourceCells &cells, int index,
              double today = -1.0);

    bool has(const QString &column) const;
    QVariant value(const QString &column) const;
    QString text(const QString &column) const { return text(indexOf(column)); }
    int integer(const QString &column, int nullValue = 0) const
    {
        return integer(indexOf(column), nullValue);
    }
    double number(const QString &column) const { return number(indexOf(column)); }
    // The Access day number (whole for a date without a time of day).
    double day(const QString &column) const { return day(indexOf(column)); }
    bool flag(const QString &column) const { return flag(indexOf(column)); }
    // 1 or 0.
    int flagNumber(const QString &column) const { return flag(column) ? 1 : 0; }

    // The same by the column's position, which must be one of the table's.
    const SourceCell &cell(int column) const;
    QString text(int column) const;
    int integer(int column, int nullValue = 0) const;
    double number(int column) const;
    double day(int column) const;
    bool flag(int column) const;

    // Conversion failures so far, each naming its column; and the columns that failed.
    QStringList errors() const { return m_errors; }
    QStringList failedColumns() const { return m_failedColumns; }
    bool hasErrors() const { return !m_errors.isEmpty(); }
    void clearErrors();

    // Today's Access day number; the clock and time zone are asked once per call.
    static double today();

private:
    // The column's position; throws ImportError when the table has none of that name.
    int indexOf(const QString &column) const;
    void fail(int column, const SourceCell &value, const QString &kind) const;

    const SourceTable &m_table;
    const SourceCells &m_cells;
    int m_index;
    mutable double m_today;
    mutable QStringList m_errors;
    mutable QStringList m_failedColumns;
};
