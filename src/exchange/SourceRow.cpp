#include "SourceRow.h"

#include "ImportError.h"
#include "db/SqlValue.h"

#include <QDateTime>
#include <cmath>
#include <limits>

SourceRow::SourceRow(const SourceTable &layout, const QVariantList &values, int index)
    : m_table(layout), m_values(values), m_index(index)
{
}

SourceRow::SourceRow(const SourceTable &table, int index)
    : SourceRow(table, table.row(index), index)
{
}

const QVariant &SourceRow::cell(int column) const
{
    static const QVariant missing;
    return column >= 0 && column < m_values.size() ? m_values.at(column) : missing;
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
    return cell(indexOf(column));
}

void SourceRow::fail(int column, const QVariant &value, const QString &kind) const
{
    const QString name = m_table.columns().value(column);
    m_failedColumns.append(name);
    m_errors.append(QStringLiteral("%1, row %2: \"%3\" in column \"%4\" is not %5.")
                        .arg(m_table.name())
                        .arg(m_index + 1)
                        .arg(value.toString(), name, kind));
}

void SourceRow::clearErrors()
{
    m_errors.clear();
    m_failedColumns.clear();
}

QVariant SourceRow::today()
{
    return QDate::currentDate();
}

QString SourceRow::text(int column) const
{
    const QVariant &v = cell(column);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return db::SqlValue::dateTimeText(v.toDateTime());
    return v.toString();
}

int SourceRow::integer(int column, int nullValue) const
{
    const QVariant &v = cell(column);
    if (v.isNull())
        return nullValue;
    double d = std::numeric_limits<double>::quiet_NaN();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Double:
        d = v.toDouble();
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
        d = double(v.toLongLong());
        break;
    default: {
        bool ok = false;
        const double parsed = v.toString().trimmed().toDouble(&ok);
        if (ok)
            d = parsed;
    }
    }
    if (std::isnan(d) || d > std::numeric_limits<int>::max()
        || d < std::numeric_limits<int>::min()) {
        fail(column, v, QStringLiteral("a whole number"));
        return nullValue;
    }
    return int(std::llround(d));
}

double SourceRow::number(int column) const
{
    const QVariant &v = cell(column);
    if (v.isNull())
        return 0.0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    bool ok = false;
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok)
                                                      : v.toDouble(&ok);
    if (!ok) {
        fail(column, v, QStringLiteral("a number"));
        return 0.0;
    }
    return d;
}

QVariant SourceRow::date(int column) const
{
    const QVariant &v = cell(column);
    if (v.isNull())
        return today();
    QDateTime stamp = v.typeId() == QMetaType::QDateTime ? v.toDateTime()
                                                         : db::SqlValue::toDateTime(v);
    if (!stamp.isValid()) {
        const QDate day = db::SqlValue::toDate(v);
        if (!day.isValid()) {
            fail(column, v, QStringLiteral("a date"));
            return today();
        }
        return day;
    }
    if (stamp.time() == QTime(0, 0))
        return stamp.date();
    return stamp;
}

bool SourceRow::flag(int column) const
{
    const QVariant &v = cell(column);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok) {
        fail(column, v, QStringLiteral("yes or no"));
        return false;
    }
    return d != 0.0;
}
