/*
 * Keeps one Tasks row as parallel lists of column names and values, with named access to the
 * columns the program interprets. Every getter and setter goes through value and setValue, which
 * find the column by a case-insensitive name. An absent column therefore reads as an invalid
 * QVariant and ignores writes. Dates are parsed from the program's own text form by hand and
 * otherwise through the database layer, and label colours are kept as 24-bit whole numbers.
 * Setters compare with the current reading first, so a value that already means the same keeps its
 * stored form.
 */
#include "AppointmentRecord.h"

#include "db/SqlValue.h"
#include "widgets/SchedulerGeometry.h"

AppointmentRecord::AppointmentRecord(const QStringList &columns,
                                     const std::vector<QVariant> &values)
    : m_columns(columns), m_values(values)
{
    // Pads with invalid QVariants or cuts the values so there is exactly one per column, which
    // keeps every index from indexOf in range.
    m_values.resize(size_t(m_columns.size()));
}

AppointmentRecord AppointmentRecord::newAppointment(const QStringList &columns,
                                                    const QDateTime &start, const QDateTime &finish)
{
    // Starts with every column empty; columns absent from the list simply ignore the values set
    // below.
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
        // Linear and case-insensitive; with duplicate names the first one wins.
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
    return dateTimeOf(value(QStringLiteral("Start")));
}

QDateTime AppointmentRecord::finish() const
{
    return dateTimeOf(value(QStringLiteral("Finish")));
}

QDateTime AppointmentRecord::dateTimeOf(const QVariant &stored)
{
    // The program's own form, "yyyy-MM-dd hh:mm:ss.zzz" (or 'T', or shorter), read by hand: a
    // week of a busy clinic has thousands of these. Anything else goes the general way.
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        const auto digits = [&text](int at, int count, int *out) {
            if (at + count > text.size())
                return false;
            int value = 0;
            for (int i = at; i < at + count; ++i) {
                const char16_t c = text[i].unicode();
                if (c < u'0' || c > u'9')
                    return false;
                value = value * 10 + (c - u'0');
            }
            *out = value;
            return true;
        };
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
        const int size = int(text.size());
        // Lengths that reach the fast path are 10 (date only), 16 (to minutes), 19 (to seconds)
        // and 23 (with milliseconds); each digits call checks its own bounds before reading.
        const bool dateOk = size >= 10 && digits(0, 4, &y) && text[4] == u'-' && digits(5, 2, &mo)
                            && text[7] == u'-' && digits(8, 2, &d);
        bool ok = dateOk && (size == 10 || (size >= 16 && (text[10] == u' ' || text[10] == u'T')
                                             && digits(11, 2, &h) && text[13] == u':'
                                             && digits(14, 2, &mi)));
        // A text of 17, 20, 21 or 22 characters, or one with a different separator, fails here and
        // goes the general way.
        if (ok && size > 16)
            ok = size >= 19 && text[16] == u':' && digits(17, 2, &s)
                 && (size == 19 || (size == 23 && text[19] == u'.' && digits(20, 3, &ms)));
        const QDate date(y, mo, d);
        const QTime time(h, mi, s, ms);
        // QDate and QTime check the ranges, so month 13 or hour 24 also falls through to the
        // general way.
        if (ok && date.isValid() && time.isValid())
            return SchedulerGeometry::wallClock(date, time.msecsSinceStartOfDay());
    }
    const QDateTime other = db::SqlValue::toDateTime(stored);
    // A general result that is invalid while its date and time are each valid is rebuilt through
    // wallClock, as the fast path would build it.
    if (!other.isValid() && other.date().isValid() && other.time().isValid())
        return SchedulerGeometry::wallClock(other.date(), other.time().msecsSinceStartOfDay());
    return other;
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
    // Comparing through start() keeps a stored text when it already reads as the same moment.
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
    // Unlike the other setters, this one writes even an equal value.
    setValue(QStringLiteral("PatID"), patId);
}

void AppointmentRecord::setLabelColor(const QColor &color)
{
    if (color != labelColor())
        setValue(QStringLiteral("LabelColor"), storedColor(color));
}

QVariant AppointmentRecord::storedColor(const QColor &color)
{
    // Alpha is dropped: opaque red, 0xFFFF0000 as QRgb, is stored as 0xFF0000, that is 16711680;
    // an invalid colour is stored as Null.
    return color.isValid() ? QVariant(qlonglong(color.rgb() & 0xFFFFFF)) : QVariant();
}

QColor AppointmentRecord::colorOf(const QVariant &stored)
{
    bool ok = false;
    // A value the database layer cannot read as a whole number, Null included, gives an invalid
    // colour.
    const qlonglong rgb = db::SqlValue::toInt(stored, &ok);
    return ok ? colorOf(rgb) : QColor();
}

QColor AppointmentRecord::colorOf(qlonglong rgb)
{
    if (rgb < 0 || rgb > 0xFFFFFF)
        return {};
    // QColor::fromRgb ignores the alpha byte, so a stored value always reads back opaque.
    return QColor::fromRgb(QRgb(rgb));
}
