#include "SchedulerGeometry.h"

#include <algorithm>
#include <numeric>

const std::vector<int> &SchedulerGeometry::timeScales()
{
    static const std::vector<int> scales = {5, 6, 10, 15, 20, 30, 60};
    return scales;
}

int SchedulerGeometry::validTimeScale(int minutes)
{
    const auto &scales = timeScales();
    return std::find(scales.begin(), scales.end(), minutes) != scales.end() ? minutes
                                                                            : defaultTimeScale;
}

SchedulerGeometry::Span SchedulerGeometry::workHours(const QTime &open, const QTime &close)
{
    const int start = open.isValid() ? open.hour() * 60 + open.minute() : 0;
    int end = close.isValid() ? close.hour() * 60 + close.minute() : 0;
    if (end == 0)
        end = minutesPerDay;
    if (end <= start)
        return {};
    return {start, end};
}

bool SchedulerGeometry::isWorkingDay(const QDate &date)
{
    return date.dayOfWeek() != Qt::Friday;
}

SchedulerGeometry::SchedulerGeometry(int timeScale, const Span &shown, int slotHeight)
    : m_scale(validTimeScale(timeScale)), m_slotHeight(std::max(1, slotHeight))
{
    // Whole slots only: the first slot starts on a multiple of the scale.
    m_shown.start = std::clamp(shown.start, 0, minutesPerDay - m_scale) / m_scale * m_scale;
    const int end = std::clamp(shown.end, m_shown.start + 1, minutesPerDay);
    m_shown.end = std::min(minutesPerDay, (end + m_scale - 1) / m_scale * m_scale);
}

int SchedulerGeometry::slotAt(int y) const
{
    return std::clamp(y < 0 ? 0 : y / m_slotHeight, 0, slotCount() - 1);
}

int SchedulerGeometry::slotOf(int minute) const
{
    return std::clamp((minute - m_shown.start) / m_scale, 0, slotCount() - 1);
}

int SchedulerGeometry::yOf(int minute) const
{
    const int clamped = std::clamp(minute, m_shown.start, m_shown.end);
    return int((qint64(clamped - m_shown.start) * m_slotHeight + m_scale / 2) / m_scale);
}

QDateTime SchedulerGeometry::wallClock(const QDate &day, qint64 msecs)
{
    constexpr qint64 msecsPerDay = qint64(minutesPerDay) * 60 * 1000;
    qint64 days = msecs / msecsPerDay;
    qint64 rest = msecs % msecsPerDay;
    if (rest < 0) {
        rest += msecsPerDay;
        --days;
    }
    const QDate date = day.addDays(days);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(rest));
    const QDateTime local(date, time);
    if (local.isValid() || !date.isValid())
        return local;
    // Skipped by the clocks: read with the offset in force before the change.
    const int offsetBefore = QDateTime(date.addDays(-1), time).offsetFromUtc();
    return QDateTime::fromMSecsSinceEpoch(
        QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - qint64(offsetBefore) * 1000,
        Qt::LocalTime);
}

QDateTime SchedulerGeometry::shifted(const QDateTime &dateTime, int days, qint64 msecs)
{
    if (!dateTime.date().isValid())
        return dateTime;
    return wallClock(dateTime.date().addDays(days),
                     dateTime.time().msecsSinceStartOfDay() + msecs);
}

bool SchedulerGeometry::partOnDay(const QDateTime &start, const QDateTime &finish, const QDate &day,
                                  Span *part)
{
    Moments moments;
    return momentsOf(start, finish, &moments) && partOnDay(moments, day.toJulianDay(), part);
}

bool SchedulerGeometry::momentsOf(const QDateTime &start, const QDateTime &finish,
                                  Moments *moments)
{
    if (!start.isValid())
        return false;
    // Whole minutes on a scale of days, from the dates and times as they read: no time zone
    // arithmetic, which is slow and which an appointment book has no use for.
    const auto minuteOf = [](const QDate &date, const QTime &time, bool roundUp) {
        const int seconds = time.msecsSinceStartOfDay() / 1000; // whole seconds into the day
        return date.toJulianDay() * minutesPerDay + (seconds + (roundUp ? 59 : 0)) / 60;
    };
    moments->from = minuteOf(start.date(), start.time(), false);
    moments->to = finish.isValid() ? minuteOf(finish.date(), finish.time(), true) : moments->from;
    if (moments->to < moments->from)
        moments->to = moments->from;
    return true;
}

bool SchedulerGeometry::partOnDay(const Moments &moments, qint64 julianDay, Span *part)
{
    const qint64 from = moments.from;
    const qint64 to = moments.to;
    const qint64 dayStart = julianDay * minutesPerDay;
    const qint64 dayEnd = dayStart + minutesPerDay;
    const bool touches = to > from ? from < dayEnd && to > dayStart
                                   : from >= dayStart && from < dayEnd;
    if (!touches)
        return false;
    part->start = int(std::max(from, dayStart) - dayStart);
    part->end = int(std::min(to, dayEnd) - dayStart);
    return true;
}

std::vector<SchedulerGeometry::Placement> SchedulerGeometry::layOut(const std::vector<Span> &events)
{
    std::vector<Placement> placements(events.size());
    std::vector<size_t> order(events.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Earlier first, and the longer of two that start together, so that it takes the left lane;
    // of two alike, the one handed first.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (events[a].start != events[b].start)
            return events[a].start < events[b].start;
        if (events[a].end != events[b].end)
            return events[a].end > events[b].end;
        return a < b;
    });

    // A group is a run of events linked by overlaps; its lanes are shared by all its events.
    std::vector<size_t> group;
    std::vector<int> laneEnds;
    int groupEnd = -1;
    const auto closeGroup = [&] {
        for (size_t index : group)
            placements[index].lanes = int(laneEnds.size());
        group.clear();
        laneEnds.clear();
    };
    for (size_t index : order) {
        const Span &span = events[index];
        // An event of no length still takes room on screen, as if it lasted a minute.
        const int end = std::max(span.end, span.start + 1);
        if (!group.empty() && span.start >= groupEnd)
            closeGroup();
        int lane = 0;
        while (lane < int(laneEnds.size()) && laneEnds[size_t(lane)] > span.start)
            ++lane;
        if (lane == int(laneEnds.size()))
            laneEnds.push_back(end);
        else
            laneEnds[size_t(lane)] = end;
        placements[index].lane = lane;
        group.push_back(index);
        groupEnd = group.size() == 1 ? end : std::max(groupEnd, end);
    }
    closeGroup();
    return placements;
}
