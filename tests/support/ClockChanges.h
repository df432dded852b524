#pragma once

#include <QByteArray>
#include <QDate>
#include <QtGlobal>

#include <ostream>
#include <string>
#include <time.h>

// Days the clocks change: in zones that change in the night (02:00 becomes 03:00 in spring,
// 03:00 becomes 02:00 in autumn), and in zones that change at midnight (the spring day starts at
// 01:00; in autumn 23:00 comes twice the evening before the change).
struct ClockChangeDay
{
    const char *zone;
    QDate day;
    const char *name;
};

inline const ClockChangeDay kClockChangeDays[] = {
    {"Europe/Berlin", QDate(2025, 3, 30), "BerlinSpring"},
    {"Europe/Berlin", QDate(2025, 10, 26), "BerlinAutumn"},
    {"America/New_York", QDate(2025, 3, 9), "NewYorkSpring"},
    {"America/New_York", QDate(2025, 11, 2), "NewYorkAutumn"},
    {"America/Santiago", QDate(2024, 9, 8), "SantiagoSpringAtMidnight"},
    {"America/Santiago", QDate(2025, 4, 5), "SantiagoAutumnAtMidnight"},
    {"Asia/Beirut", QDate(2025, 3, 30), "BeirutSpringAtMidnight"},
    {"Asia/Beirut", QDate(2025, 10, 25), "BeirutAutumnAtMidnight"},
};

inline std::string clockChangeName(const ClockChangeDay &day)
{
    return day.name;
}

inline void PrintTo(const ClockChangeDay &day, std::ostream *out)
{
    *out << day.name;
}

// The process runs in the zone for the life of the object.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char *zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};
