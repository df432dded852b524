#include "SourceRow.h"

#include "ImportError.h"
#include "db/SqlValue.h"

#include <QDateTime>
#include <cmath>
#include <limits>

SourceRow::SourceRow(const SourceTable &table, int index) : m_table(table), m_index(index) {}

bool SourceRow::has(const QString &column) const
{
    return m_table.columnIndex(column) >= 0;
}

QVariant SourceRow::value(const QString &column) const
{
    const int index = m_table.columnIndex(column);
    if (index < 0) {
        throw ImportError(QStringLiteral("The table \"%1\" has no column \"%2\".")
                              .arg(m_table.name(), column));
    }
    return m_table.row(m_index).value(index);
}

void SourceRow::fail(const QString &column, const QVariant &value, const QString &kind) const
{
    m_failedColumns.append(column);
    m_errors.append(QStringLiteral("%1, row %2: \"%3\" in column \"%4\" is not %5.")
                        .arg(m_table.name())
                        .arg(m_index + 1)
                        .arg(value.toString(), column, kind));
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

QString SourceRow::text(const QString &column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return db::SqlValue::dateTimeText(v.toDateTime());
    return v.toString();
}

int SourceRow::integer(const QString &column, int nullValue) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return nullValue;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    double d = v.toString().trimmed().toDouble(&ok);
    if (v.typeId() == QMetaType::Double)
        d = v.toDouble();
    else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        d = double(v.toLongLong());
    else if (!ok)
        d = std::numeric_limits<double>::quiet_NaN();
    if (std::isnan(d) || d > std::numeric_limits<int>::max()
        || d < std::numeric_limits<int>::min()) {
        fail(column, v, QStringLiteral("a whole number"));
        return nullValue;
    }
    return int(std::llround(d));
}

double SourceRow::number(const QString &column) const
{
    const QVariant v = value(column);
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

QVariant SourceRow::date(const QString &column) const
{
    const QVariant v = value(column);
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

bool SourceRow::flag(const QString &column) const
{
    const QVariant v = value(column);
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
