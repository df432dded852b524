#pragma once

#include "SourceTable.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

// One row of a source table, read by column name with the import's conversions. A Null gives
// the default of its kind: an empty text, 0, today (a date without a time) or false.
//
// A column the table lacks throws ImportError at once: every row would fail the same way. A
// value that cannot be converted gives the default and is recorded in errors(), so each
// table's rules decide whether the row is kept.
class SourceRow
{
public:
    SourceRow(const SourceTable &table, int index);

    bool has(const QString &column) const;
    QVariant value(const QString &column) const;
    QString text(const QString &column) const;
    int integer(const QString &column, int nullValue = 0) const;
    double number(const QString &column) const;
    // A QDate, or a QDateTime when the value has a time of day.
    QVariant date(const QString &column) const;
    bool flag(const QString &column) const;
    // 1 or 0.
    int flagNumber(const QString &column) const { return flag(column) ? 1 : 0; }

    // Conversion failures so far, each naming its column; and the columns that failed.
    QStringList errors() const { return m_errors; }
    QStringList failedColumns() const { return m_failedColumns; }
    void clearErrors();

    static QVariant today();

private:
    void fail(const QString &column, const QVariant &value, const QString &kind) const;

    const SourceTable &m_table;
    int m_index;
    mutable QStringList m_errors;
    mutable QStringList m_failedColumns;
};
