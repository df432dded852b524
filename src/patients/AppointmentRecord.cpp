#include "AppointmentRecord.h"

#include "db/SqlValue.h"

AppointmentRecord::AppointmentRecord(const QStringList &columns, const std::vector<QVariant> &values)
    : m_columns(columns), m_values(values)
{
    m_values.resize(size_t(m_columns.size()));
}

AppointmentRecord AppointmentRecord::newAppointment(const QStringList &columns,
                                                    const QDateTime &start, const QDateTime &finish)
{
    AppointmentRecord record(columns, {});
    // A plain single appointment in the scheduler's own encoding.
    record.setValue(QStringLiteral("Type"), 0);
    record.setValue(QStringLiteral("State"), 0);
    record.setValue(QStringLiteral("Options"), 0);
    record.setStart(start);
    record.setFinish(finish);
    return record;
}

int AppointmentRecord::indexOf(const QString &column) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant AppointmentRecord::value(const QString &column) const
{
    const int index = indexOf(column);
    return index >= 0 ? m_values[size_t(index)] : QVariant();
}

void AppointmentRecord::setValue(const QString &column, const QVariant &value)
{
    const int index = indexOf(column);
    if (index >= 0)
        m_values[size_t(index)] = value;
}

qlonglong AppointmentRecord::id() const
{
    return db::SqlValue::toInt(value(QStringLiteral("ID")));
}

QDateTime AppointmentRecord::start() const
{
    return db::SqlValue::toDateTime(value(QStringLiteral("Start")));
}

QDateTime AppointmentRecord::finish() const
{
    return db::SqlValue::toDateTime(value(QStringLiteral("Finish")));
}

QString AppointmentRecord::caption() const
{
    return value(QStringLiteral("Caption")).toString();
}

QString AppointmentRecord::location() const
{
    return value(QStringLiteral("Location")).toString();
}

QString AppointmentRecord::message() const
{
    return value(QStringLiteral("Message")).toString();
}

QVariant AppointmentRecord::patId() const
{
    return value(QStringLiteral("PatID"));
}

QColor AppointmentRecord::labelColor() const
{
    return colorOf(value(QStringLiteral("LabelColor")));
}

bool AppointmentRecord::hasRecurrence() const
{
    return !db::SqlValue::isNull(value(QStringLiteral("RecurrenceInfo")));
}

void AppointmentRecord::setStart(const QDateTime &start)
{
    if (start != this->start())
        setValue(QStringLiteral("Start"), start);
}

void AppointmentRecord::setFinish(const QDateTime &finish)
{
    if (finish != this->finish())
        setValue(QStringLiteral("Finish"), finish);
}

void AppointmentRecord::setCaption(const QString &caption)
{
    if (caption != this->caption())
        setValue(QStringLiteral("Caption"), caption);
}

void AppointmentRecord::setLocation(const QString &location)
{
    if (location != this->location())
        setValue(QStringLiteral("Location"), location);
}

void AppointmentRecord::setMessage(const QString &message)
{
    if (message != this->message())
        setValue(QStringLiteral("Message"), message);
}

void AppointmentRecord::setPatId(const QVariant &patId)
{
    setValue(QStringLiteral("PatID"), patId);
}

void AppointmentRecord::setLabelColor(const QColor &color)
{
    if (color != labelColor())
        setValue(QStringLiteral("LabelColor"), storedColor(color));
}

QVariant AppointmentRecord::storedColor(const QColor &color)
{
    return color.isValid() ? QVariant(qlonglong(color.rgb() & 0xFFFFFF)) : QVariant();
}

QColor AppointmentRecord::colorOf(const QVariant &stored)
{
    bool ok = false;
    const qlonglong rgb = db::SqlValue::toInt(stored, &ok);
    if (!ok || rgb < 0 || rgb > 0xFFFFFF)
        return {};
    return QColor::fromRgb(QRgb(rgb));
}
