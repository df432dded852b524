#pragma once

#include "AppointmentRecord.h"
#include "widgets/SchedulerEvent.h"

#include <QDate>
#include <memory>
#include <optional>
#include <vector>

namespace db {
class Connection;
class Statement;
}

// Reads and writes the appointments of Tasks. Only the days asked for are read, so a clinic with
// years of appointments opens as fast as a new one; each write touches the one row of its ID.
//
// To read a few days through the index on Start, the store learns how long the longest
// appointment lasts at its first load and widens that with each appointment it writes.
class AppointmentStore
{
public:
    explicit AppointmentStore(db::Connection &conn);
    ~AppointmentStore();

    QStringList columns() const { return m_columns; }

    // The appointments that touch the days from first up to (not including) end, by start.
    std::vector<AppointmentRecord> load(const QDate &first, const QDate &end) const;
    // The same appointments as the scheduler shows them: what toEvents() makes of load().
    SchedulerEvents loadEvents(const QDate &first, const QDate &end) const;
    std::optional<AppointmentRecord> read(qlonglong id) const;

    // Writes a new row with every column of the record and returns its ID. Throws db::DbError
    // when the record's patient is no longer stored.
    qlonglong insert(const AppointmentRecord &record);
    // Writes to the row of the record's ID the columns in which the record differs from asRead,
    // the row as it was read (the row as stored now when not given), and only while the row
    // still holds the values read there. Throws db::StaleRowError when it does not or the row
    // is gone, db::DbError when the record is linked to another patient who is no longer
    // stored; nothing is written then.
    void update(const AppointmentRecord &record,
                const std::optional<AppointmentRecord> &asRead = std::nullopt);
    void remove(qlonglong id);

    static SchedulerEvent toEvent(const AppointmentRecord &record);
    static SchedulerEvents toEvents(const std::vector<AppointmentRecord> &records);

private:
    struct Made;
    // The bookings read: those that start from earliest up to (not including) end and finish on
    // or after first; all three are texts as stored.
    struct Range
    {
        QString earliest;
        QString first;
        QString end;
    };
    // When the days read last held at least this many, the next days are read side by side.
    static constexpr size_t kManyEvents = 1000;
    // How many stored texts the reads keep what they made of, all parts together.
    static constexpr size_t kMostMade = 50000;

    QStringList writtenColumns() const; // every column but the key
    void requirePatient(const AppointmentRecord &record);
    void noteSpan(const AppointmentRecord &record);
    // The earliest start of a booking that reaches the day first.
    QString earliestStart(const QDate &first) const;
    static void bindRange(db::Statement &statement, const Range &range);
    // The events of the range, made on conn with what made keeps (at most most texts).
    static SchedulerEvents readEvents(db::Connection &conn, const Range &range, Made &made,
                                      size_t most, size_t expected);

    db::Connection &m_conn;
    QStringList m_columns;
    mutable int m_longestMinutes = -1; // whole minutes; -1 until the first load
    mutable size_t m_eventsRead = 0;    // by the last loadEvents()
    // What loadEvents() made of the stored texts, kept from one week to the next: one for each
    // part the days may be read in, as the parts are read side by side.
    mutable std::vector<Made> m_made;
};
