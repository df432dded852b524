#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <vector>

// The arithmetic of the scheduler's day view, kept free of widgets so that it can be tested on its
// own: time slots, the hours shown, working hours and days, and how overlapping appointments share
// a day's column. Times inside a day are minutes from midnight, 0 to 1440.
class SchedulerGeometry
{
public:
    static constexpr int minutesPerDay = 24 * 60;
    static constexpr int defaultTimeScale = 15;

    // The time scales the view offers, in minutes.
    static const std::vector<int> &timeScales();
    // The stored scale when it is one the view offers, else the default.
    static int validTimeScale(int minutes);

    // Working hours as minutes from midnight, start < end. A closing time of midnight means the
    // end of the day, so midnight to midnight is the whole day; a closing time not after the
    // opening time is taken as the whole day too.
    struct Span
    {
        int start = 0;
        int end = minutesPerDay;
        bool operator==(const Span &) const = default;
    };
    static Span workHours(const QTime &open, const QTime &close);

    // Saturday to Thursday; Friday is the weekly day off.
    static bool isWorkingDay(const QDate &date);

    SchedulerGeometry(int timeScale, const Span &shown, int slotHeight);

    int timeScale() const { return m_scale; }
    int slotHeight() const { return m_slotHeight; }
    // The minutes shown, widened to whole slots.
    Span shown() const { return m_shown; }
    int slotCount() const { return (m_shown.end - m_shown.start) / m_scale; }
    int height() const { return slotCount() * m_slotHeight; }

    // Start of a slot in minutes from midnight.
    int slotStart(int slot) const { return m_shown.start + slot * m_scale; }
    // The slot at a height in the day's body, clamped to the slots shown.
    int slotAt(int y) const;
    // The slot that holds a minute of the day, clamped to the slots shown.
    int slotOf(int minute) const;
    // Height of a minute of the day in the body, clamped to the body.
    int yOf(int minute) const;

    // The date-time the clocks show msecs after the start of day (past the day's end it goes on
    // into the next days), counted on the clock face: 09:00 is 09:00 on the days the clocks
    // change too. A time the clocks skip reads as the time it becomes (02:30 on the spring day
    // of a change at 02:00 is 03:30), so the result is never invalid.
    static QDateTime wallClock(const QDate &day, qint64 msecs);
    // The date-time moved by days and msecs on the clock face.
    static QDateTime shifted(const QDateTime &dateTime, int days, qint64 msecs);

    // An event's part that falls on one day, in minutes from that day's midnight; false when
    // the event does not touch the day. An event of no length still shows at its start.
    static bool partOnDay(const QDateTime &start, const QDateTime &finish, const QDate &day,
                          Span *part);
    // The same in two steps, for an event laid out over several days: its whole minutes on a
    // scale of days (false when it has no valid start), then its part on the day of a Julian
    // day number.
    struct Moments
    {
        qint64 from = 0;
        qint64 to = 0;
    };
    static bool momentsOf(const QDateTime &start, const QDateTime &finish, Moments *moments);
    static bool partOnDay(const Moments &moments, qint64 julianDay, Span *part);

    // How the events of one day share its column: each event gets a lane and the number of
    // lanes of its group of overlapping events. Events that only touch (one ends as the next
    // starts) do not overlap.
    struct Placement
    {
        int lane = 0;
        int lanes = 1;
        bool operator==(const Placement &) const = default;
    };
    static std::vector<Placement> layOut(const std::vector<Span> &events);

private:
    int m_scale;
    Span m_shown;
    int m_slotHeight;
};
