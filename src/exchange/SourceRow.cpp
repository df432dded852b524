/*
 * Reads one source row's cells by name or position and converts each to text, an integer, a
 * number, an Access day or a flag. Name lookups go through the table's case-insensitive index and
 * throw for an unknown column. Conversions never throw: they append to errors() and
 * failedColumns() through fail. The row holds references to the table and the cells, so both must
 * outlive it, and today's day number is fetched at most once per row.
 */
#include "SourceRow.h"

#include "ImportError.h"
#include "db/SqlValue.h"

#include <QDateTime>
#include <cmath>
#include <limits>

SourceRow::SourceRow(const SourceTable &layout, const SourceCells &cells, int index,
                     double today)
    : m_table(layout), m_cells(cells), m_index(index), m_today(today)
{
}

const SourceCell &SourceRow::cell(int column) const
{
    static const SourceCell missing;
    // A position outside the cells reads as the shared Null cell, so it gives the Null default and
    // records no error.
    return column >= 0 && column < int(m_cells.size()) ? m_cells[std::size_t(column)] : missing;
}

bool SourceRow::has(const QString &column) const
{
    return m_table.columnIndex(column) >= 0;
}

int SourceRow::indexOf(const QString &column) const
{
    const int index = m_table.columnIndex(column);
    if (index < 0) {
        throw ImportError(QStringLiteral("The table \"%1\" has no column \"%2\".")
                              .arg(m_table.name(), column));
    }
    return index;
}

QVariant SourceRow::value(const QString &column) const
{
    return cell(indexOf(column)).toVariant();
}

void SourceRow::fail(int column, const SourceCell &value, const QString &kind) const
{
    const QString name = m_table.columns().value(column);
    m_failedColumns.append(name);
    // Row numbers in the message count from 1, and an unknown position leaves the column name
    // empty.
    m_errors.append(QStringLiteral("%1, row %2: \"%3\" in column \"%4\" is not %5.")
                        .arg(m_table.name())
                        .arg(m_index + 1)
                        .arg(value.toVariant().toString(), name, kind));
}

void SourceRow::clearErrors()
{
    m_errors.clear();
    m_failedColumns.clear();
}

double SourceRow::today()
{
    const QDate date = QDate::currentDate();
    return SourceCell::accessDay(date.year(), date.month(), date.day());
}

QString SourceRow::text(int column) const
{
    const SourceCell &v = cell(column);
    using Kind = SourceCell::Kind;
    switch (v.kind) {
    case Kind::Null:
        return {};
    case Kind::Text:
        return v.text;
    case Kind::Flag:
        return v.integer ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Integer:
        return QString::number(v.integer);
    case Kind::Number:
        // Shortest round-trip form, so 0.1 prints as "0.1".
        return QString::number(v.number, 'g', QLocale::FloatingPointShortest);
    case Kind::Date: {
        // A date read as text keeps its time of day, as the connection writes date-times.
        int y = 0, m = 0, d = 0, s = 0;
        if (!SourceCell::calendarOf(v.number, y, m, d, s))
            return QString::number(v.number, 'g', QLocale::FloatingPointShortest);
        // Unlike dateText, midnight is written too: day 2.5 gives "1900-01-01 12:00:00.000".
        return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.000", y, m, d, s / 3600,
                                 s / 60 % 60, s % 60);
    }
    }
    return {};
}

int SourceRow::integer(int column, int nullValue) const
{
    const SourceCell &v = cell(column);
    using Kind = SourceCell::Kind;
    double d = std::numeric_limits<double>::quiet_NaN();
    switch (v.kind) {
    case Kind::Null:
        return nullValue;
    case Kind::Flag:
        // A flag skips the range check and the rounding because it is already 0 or 1.
        return int(v.integer);
    case Kind::Integer:
        d = double(v.integer);
        break;
    case Kind::Number:
        d = v.number;
        break;
    case Kind::Text: {
        bool ok = false;
        const double parsed = v.text.trimmed().toDouble(&ok);
        if (ok)
            d = parsed;
        break;
    }
    // A date is never a whole number: d stays NaN and the value fails.
    case Kind::Date:
        break;
    }
    // Example: text " 12.6 " parses to 12.6 and rounds to 13, and 2.5 rounds away from zero to 3.
    // A value of 3e9, or text that does not parse, records a failure and returns nullValue.
    if (std::isnan(d) || d > std::numeric_limits<int>::max()
        || d < std::numeric_limits<int>::min()) {
        fail(column, v, QStringLiteral("a whole number"));
        return nullValue;
    }
    return int(std::llround(d));
}

double SourceRow::number(int column) const
{
    const SourceCell &v = cell(column);
    using Kind = SourceCell::Kind;
    switch (v.kind) {
    case Kind::Null:
        // Null is 0 without a failure. Only unparsable text and dates fail.
        return 0.0;
    case Kind::Flag:
    case Kind::Integer:
        return double(v.integer);
    case Kind::Number:
        return v.number;
    case Kind::Text: {
        bool ok = false;
        const double d = v.text.trimmed().toDouble(&ok);
        if (ok)
            return d;
        break;
    }
    case Kind::Date:
        break;
    }
    fail(column, v, QStringLiteral("a number"));
    return 0.0;
}

double SourceRow::day(int column) const
{
    const SourceCell &v = cell(column);
    // A Null gives today silently, and a valid Date gives its own number with any time fraction.
    // An out-of-range Date records a failure and also gives today.
    if (v.kind == SourceCell::Kind::Null || v.kind == SourceCell::Kind::Date) {
        int y = 0, m = 0, d = 0, s = 0;
        if (v.kind == SourceCell::Kind::Date && SourceCell::calendarOf(v.number, y, m, d, s))
            return v.number;
        if (v.kind == SourceCell::Kind::Date)
            fail(column, v, QStringLiteral("a date"));
        if (m_today < 0)
            m_today = today();
        return m_today;
    }
    if (v.kind == SourceCell::Kind::Text) {
        // Text is tried first as a date-time and then as a date alone, so a value with a time
        // keeps its fraction.
        const QDateTime stamp = db::SqlValue::toDateTime(v.text);
        if (stamp.isValid())
            return SourceCell::accessDay(stamp);
        const QDate date = db::SqlValue::toDate(v.text);
        if (date.isValid())
            return SourceCell::accessDay(date.year(), date.month(), date.day());
    }
    // Flags, integers and numbers are not accepted as day numbers and fail here.
    fail(column, v, QStringLiteral("a date"));
    if (m_today < 0)
        m_today = today();
    return m_today;
}

bool SourceRow::flag(int column) const
{
    const SourceCell &v = cell(column);
    using Kind = SourceCell::Kind;
    switch (v.kind) {
    case Kind::Null:
        return false;
    case Kind::Flag:
    case Kind::Integer:
        return v.integer != 0;
    case Kind::Number:
        return v.number != 0.0;
    case Kind::Text: {
        const QString t = v.text.trimmed();
        // "true" and "false" match in any case. After them, any numeric text is true when nonzero,
        // and other words such as "yes" fail.
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok)
            return d != 0.0;
        break;
    }
    case Kind::Date:
        break;
    }
    fail(column, v, QStringLiteral("yes or no"));
    return false;
}
