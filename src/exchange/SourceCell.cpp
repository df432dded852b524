/*
 * Converts between civil dates and Access day numbers with integer arithmetic, and moves single
 * values between QVariant and the unboxed SourceCell. accessDay and calendarOf are inverses to the
 * second, and dateText formats through calendarOf. fromVariant and toVariant use both, so a date
 * survives a round trip as a QDateTime.
 */
#include "SourceCell.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>

namespace {

// Days from 1 March of year 0 (proleptic Gregorian) to the civil date, and back: plain integer
// arithmetic, so that no calendar or time zone is consulted per value.
qint64 daysFromCivil(qint64 y, int m, int d)
{
    // January and February count as the end of the previous year, so the leap day falls last and
    // the month formula needs no leap case.
    y -= m <= 2;
    // Floor division into 400-year eras of 146097 days, adjusted so that negative years round
    // down.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

void civilFromDays(qint64 z, qint64 &y, int &m, int &d)
{
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// The Access epoch as a day count. Every day number here is an offset from it.
const qint64 kAccessEpoch = daysFromCivil(1899, 12, 30);

} // namespace

double SourceCell::accessDay(int year, int month, int day, int seconds)
{
    const double days = double(daysFromCivil(year, month, day) - kAccessEpoch);
    // Example: 29 December 1899 at noon gives -1 - 0.5 = -1.5, which calendarOf reads back as day
    // -1 with 43200 seconds.
    const double fraction = seconds / 86400.0;
    // Before the epoch the whole days count back while the time of day still counts forward.
    return days < 0 ? days - fraction : days + fraction;
}

double SourceCell::accessDay(const QDateTime &stamp)
{
    const QDate date = stamp.date();
    return accessDay(date.year(), date.month(), date.day(),
                     stamp.time().isValid() ? stamp.time().msecsSinceStartOfDay() / 1000 : 0);
}

bool SourceCell::calendarOf(double accessDay, int &year, int &month, int &day, int &seconds)
{
    // Non-finite values and values outside a fixed window are rejected before any integer
    // conversion, which keeps qint64(whole) in range.
    if (!std::isfinite(accessDay) || accessDay < -657434.0 || accessDay >= 2958466.0)
        return false;
    double whole = std::trunc(accessDay);
    // The fraction's magnitude is the time of day, matching accessDay's sign rule. Rounding can
    // reach 86400, as with 0.9999999 of a day, and that carries into the next whole day away from
    // zero.
    qint64 secs = std::llround(std::fabs(accessDay - whole) * 86400.0);
    if (secs >= 86400) {
        secs -= 86400;
        whole += accessDay < 0 ? -1 : 1;
    }
    qint64 y = 0;
    civilFromDays(qint64(whole) + kAccessEpoch, y, month, day);
    // The year check after conversion applies the bound of year 100 to 9999.
    if (y < 100 || y > 9999)
        return false;
    year = int(y);
    seconds = int(secs);
    return true;
}

int SourceCell::dateText(double accessDay, char *out)
{
    int y = 0, m = 0, d = 0, s = 0;
    if (!calendarOf(accessDay, y, m, d, s)) {
        out[0] = '\0';
        return 0;
    }
    // Midnight gives the date alone. Any other time is added with zero milliseconds: 23 characters
    // plus the terminator fit the 24 bytes.
    if (s == 0)
        return std::snprintf(out, 24, "%04d-%02d-%02d", y, m, d);
    return std::snprintf(out, 24, "%04d-%02d-%02d %02d:%02d:%02d.000", y, m, d, s / 3600,
                         s / 60 % 60, s % 60);
}

SourceCell SourceCell::fromVariant(const QVariant &value)
{
    SourceCell cell;
    if (!value.isValid() || value.isNull())
        return cell;
    // Any type not listed, including unsigned 64-bit integers and QString, becomes text through
    // toString.
    switch (value.typeId()) {
    case QMetaType::Bool:
        cell.setFlag(value.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        cell.setInteger(value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        cell.setNumber(value.toDouble());
        break;
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        cell.setDate(accessDay(date.year(), date.month(), date.day()));
        break;
    }
    case QMetaType::QDateTime:
        cell.setDate(accessDay(value.toDateTime()));
        break;
    default:
        cell.setText(value.toString());
    }
    return cell;
}

QVariant SourceCell::toVariant() const
{
    switch (kind) {
    case Kind::Null:
        return {};
    case Kind::Flag:
        return QVariant(integer != 0);
    case Kind::Integer:
        return QVariant(qlonglong(integer));
    case Kind::Number:
        return QVariant(number);
    case Kind::Date: {
        int y = 0, m = 0, d = 0, s = 0;
        // A day number outside the calendar range comes back as a plain double rather than a date.
        if (!calendarOf(number, y, m, d, s))
            return QVariant(number);
        return QVariant(QDateTime(QDate(y, m, d), QTime::fromMSecsSinceStartOfDay(s * 1000)));
    }
    case Kind::Text:
        return QVariant(text);
    }
    return {};
}
