#include "AppointmentStore.h"

#include "core/StoredPatient.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/GuardedUpdate.h"
#include "db/ReadAside.h"
#include "db/SideBySide.h"
#include "db/StaleRowError.h"
#include "db/SqlValue.h"
#include "db/Statement.h"


#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <cmath>
#include <functional>
#include <iterator>

namespace {

// Start and Finish are ISO texts, so comparing them with day texts picks the same rows whatever
// the time part looks like. An appointment cannot start before the days shown by more than the
// longest one lasts, which bounds the range on Start from below: the index then reads only the
// appointments of those days and of the hours before them that such an appointment may start in,
// not every earlier one.
const char *kRangeSql = "Select * From Tasks Where Start >= :Earliest And Start < :End "
                        "And Coalesce(Finish, Start) >= :First Order By Start, ID";
// The same rows with only what the scheduler shows of them.
const char *kEventsSql = "Select ID, Start, Finish, Caption, Location, LabelColor From Tasks "
                         "Where Start >= :Earliest And Start < :End "
                         "And Coalesce(Finish, Start) >= :First Order By Start, ID";
const char *kLongestSql = "Select Max(julianday(Coalesce(Finish, Start)) - julianday(Start)) "
                          "From Tasks";

QString quoted(const QString &column)
{
    return QLatin1Char('"') + QString(column).replace(QLatin1Char('"'), QStringLiteral("\"\""))
           + QLatin1Char('"');
}

AppointmentRecord recordOf(const db::Statement &statement, const QStringList &columns)
{
    std::vector<QVariant> values;
    values.reserve(size_t(columns.size()));
    for (const QString &column : columns)
        values.push_back(statement.value(column));
    return AppointmentRecord(columns, values);
}

// Whole minutes that an appointment spans, rounded up, from the engine's difference in days.
int minutesSpanned(const QVariant &days)
{
    bool ok = false;
    const double value = days.toDouble(&ok);
    return ok && value > 0 ? int(std::min(std::ceil(value * 1440), 1e9)) : 0;
}

// Minutes on the clock face from start to finish, as the engine counts them from the texts.
qint64 clockMinutes(const QDateTime &start, const QDateTime &finish)
{
    const qint64 msecs = start.date().daysTo(finish.date()) * 86400000LL
                         + finish.time().msecsSinceStartOfDay()
                         - start.time().msecsSinceStartOfDay();
    return msecs > 0 ? (msecs + 59999) / 60000 : 0;
}

// The text of the moment minutes before the start of a day, in the program's own form; a day's
// text alone when that moment is a midnight, which a day stored without its time matches too.
QString minutesBefore(const QDate &day, qint64 minutes)
{
    const qint64 moment = day.toJulianDay() * 1440 - minutes;
    const qint64 julianDay = moment >= 0 ? moment / 1440 : -((-moment + 1439) / 1440);
    const int minuteOfDay = int(moment - julianDay * 1440);
    const QDate date = QDate::fromJulianDay(julianDay);
    if (minuteOfDay == 0)
        return db::SqlValue::dateText(date);
    return db::SqlValue::dateText(date)
           + QStringLiteral(" %1:%2:00")
                 .arg(minuteOfDay / 60, 2, 10, QLatin1Char('0'))
                 .arg(minuteOfDay % 60, 2, 10, QLatin1Char('0'));
}

// Values made from stored texts, each distinct text once, kept from one read to the next: a
// clinic books the same slots, patients and places week after week. The text is the key, so a
// row changed since reads as its new text does. What was made stays in place for the whole of a
// read; between reads, more than a clinic's worth is let go.
template <typename T>
class MadeFromText
{
public:
    using Entry = std::pair<const std::string, T>;

    // most: how many this one may keep, its share of the clinic's worth.
    void beginRead(size_t most)
    {
        if (m_made.size() > most)
            m_made.clear();
    }
    template <typename Make>
    const Entry *of(std::string_view text, const Make &make)
    {
        auto found = m_made.find(text);
        if (found == m_made.end())
            found = m_made.emplace(std::string(text), make()).first;
        return &*found;
    }
    // The same for a column read row after row: recent is the entry of the column's text in the
    // row before, which rows in order of their start most often share.
    template <typename Make>
    const T &of(std::string_view text, const Make &make, const Entry *&recent)
    {
        if (!recent || recent->first != text)
            recent = of(text, make);
        return recent->second;
    }

private:
    struct TextHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const
        {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, T, TextHash, std::equal_to<>> m_made;
};

} // namespace

struct AppointmentStore::Made
{
    MadeFromText<QDateTime> times;
    MadeFromText<QString> texts; // captions and places
};

AppointmentStore::AppointmentStore(db::Connection &conn)
    : m_conn(conn), m_columns(conn.columnsOf(QStringLiteral("Tasks"))),
      m_made(size_t(db::SideBySide::threads()))
{
}

AppointmentStore::~AppointmentStore() = default;

QStringList AppointmentStore::writtenColumns() const
{
    QStringList written;
    for (const QString &column : m_columns) {
        if (column.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
            written.append(column);
    }
    return written;
}

QString AppointmentStore::earliestStart(const QDate &first) const
{
    if (m_longestMinutes < 0)
        m_longestMinutes = minutesSpanned(m_conn.scalar(QString::fromLatin1(kLongestSql)));
    // A minute more than the longest, for the seconds a stored time may carry; and never less
    // than a day, so that a booking of up to a day that another desk wrote since is found too.
    const qint64 reach = std::max<qint64>(qint64(m_longestMinutes) + 1, 1440);
    return minutesBefore(first, reach);
}

void AppointmentStore::bindRange(db::Statement &statement, const Range &range)
{
    statement.bind({{QStringLiteral("Earliest"), range.earliest},
                    {QStringLiteral("First"), range.first},
                    {QStringLiteral("End"), range.end}});
}

std::vector<AppointmentRecord> AppointmentStore::load(const QDate &first, const QDate &end) const
{
    db::Statement statement(m_conn, QString::fromLatin1(kRangeSql));
    bindRange(statement, {earliestStart(first), db::SqlValue::dateText(first),
                          db::SqlValue::dateText(end)});
    // Select * gives the columns in the table's order.
    std::vector<AppointmentRecord> records;
    std::vector<QVariant> values(size_t(m_columns.size()));
    while (statement.next()) {
        for (int c = 0; c < int(values.size()); ++c)
            values[size_t(c)] = statement.value(c);
        records.emplace_back(m_columns, values);
    }
    return records;
}

SchedulerEvents AppointmentStore::loadEvents(const QDate &first, const QDate &end) const
{
    const QString earliest = earliestStart(first);
    const QString from = db::SqlValue::dateText(first);
    const qint64 days = std::max<qint64>(first.daysTo(end), 0);
    const size_t parts = m_eventsRead < kManyEvents
                             ? 1
                             : size_t(std::min<qint64>(days, qint64(m_made.size())));
    const size_t most = kMostMade / m_made.size();
    if (parts < 2) {
        SchedulerEvents events = readEvents(m_conn, {earliest, from, db::SqlValue::dateText(end)},
                                            m_made[0], most, m_eventsRead);
        m_eventsRead = events.size();
        return events;
    }
    // Many appointments: the days are read in stretches side by side, each stretch the bookings
    // that start within it. The stretches follow one another on Start, so the bookings of one
    // after those of the one before are in the order of reading them whole.
    std::vector<QString> starts{earliest};
    for (size_t p = 1; p < parts; ++p)
        starts.push_back(db::SqlValue::dateText(first.addDays(days * qint64(p) / qint64(parts))));
    starts.push_back(db::SqlValue::dateText(end));
    std::vector<SchedulerEvents> read(parts);
    std::vector<std::function<void(db::Connection &)>> reads;
    for (size_t p = 0; p < parts; ++p) {
        reads.push_back([&, p](db::Connection &conn) {
            read[p] = readEvents(conn, {starts[p], from, starts[p + 1]}, m_made[p], most,
                                 m_eventsRead / parts);
        });
    }
    db::ReadAside::sideBySide(m_conn, reads);
    SchedulerEvents events = std::move(read[0]);
    for (size_t p = 1; p < parts; ++p)
        events.insert(events.end(), std::make_move_iterator(read[p].begin()),
                      std::make_move_iterator(read[p].end()));
    m_eventsRead = events.size();
    return events;
}

SchedulerEvents AppointmentStore::readEvents(db::Connection &conn, const Range &range, Made &made,
                                             size_t most, size_t expected)
{
    db::Statement statement(conn, QString::fromLatin1(kEventsSql));
    bindRange(statement, range);
    // Only the columns an event shows are read, as toEvent() reads them from a record.
    const int id = statement.columnIndex(QStringLiteral("ID"));
    const int start = statement.columnIndex(QStringLiteral("Start"));
    const int finish = statement.columnIndex(QStringLiteral("Finish"));
    const int caption = statement.columnIndex(QStringLiteral("Caption"));
    const int location = statement.columnIndex(QStringLiteral("Location"));
    const int label = statement.columnIndex(QStringLiteral("LabelColor"));
    const auto valueOf = [&statement](int col) {
        return col < 0 ? QVariant() : statement.value(col);
    };
    const auto cellOf = [&statement](int col) {
        return col < 0 ? db::PackedRow::Cell() : statement.cell(col);
    };
    made.times.beginRead(most);
    made.texts.beginRead(most);
    // Stored times are made local times once, the costly part of reading an event; anything but
    // a text goes through the value, as the record reads it.
    using Time = MadeFromText<QDateTime>::Entry;
    const auto timeOf = [&](int col, const Time *&recent) {
        const db::PackedRow::Cell cell = cellOf(col);
        if (cell.type != db::PackedRow::Cell::Type::Text)
            return AppointmentRecord::dateTimeOf(valueOf(col));
        const std::string_view text(cell.bytes.data(), size_t(cell.bytes.size()));
        return made.times.of(
            text, [&] { return AppointmentRecord::dateTimeOf(valueOf(col)); }, recent);
    };
    // Texts as the record reads them: a stored text as it is, anything else through the value.
    using Text = MadeFromText<QString>::Entry;
    const auto textOf = [&](int col, const Text *&recent) {
        const db::PackedRow::Cell cell = cellOf(col);
        if (cell.type == db::PackedRow::Cell::Type::Null)
            return QString();
        if (cell.type != db::PackedRow::Cell::Type::Text)
            return valueOf(col).toString();
        const std::string_view text(cell.bytes.data(), size_t(cell.bytes.size()));
        return made.texts.of(text, [&] { return QString::fromUtf8(cell.bytes); }, recent);
    };
    const auto colorOf = [&](int col) {
        const db::PackedRow::Cell cell = cellOf(col);
        return cell.type == db::PackedRow::Cell::Type::Integer
                   ? AppointmentRecord::colorOf(qlonglong(cell.integer))
                   : AppointmentRecord::colorOf(valueOf(col));
    };
    SchedulerEvents events;
    // Room for as many as the last days read had, so that a busy week is not moved as it grows.
    events.reserve(expected + expected / 4);
    const Time *recentStart = nullptr;
    const Time *recentFinish = nullptr;
    const Text *recentCaption = nullptr;
    const Text *recentPlace = nullptr;
    while (statement.next()) {
        const db::PackedRow::Cell key = cellOf(id);
        const bool whole = key.type == db::PackedRow::Cell::Type::Integer;
        // Each event is made whole in its place, not made empty and then filled.
        events.push_back({whole ? key.integer : db::SqlValue::toInt(valueOf(id)),
                          timeOf(start, recentStart), timeOf(finish, recentFinish),
                          textOf(caption, recentCaption), textOf(location, recentPlace),
                          colorOf(label)});
    }
    return events;
}

std::optional<AppointmentRecord> AppointmentStore::read(qlonglong id) const
{
    db::Statement statement(m_conn, QStringLiteral("Select * From Tasks Where ID = :ID"));
    statement.bind(QStringLiteral("ID"), id);
    if (!statement.next())
        return std::nullopt;
    return recordOf(statement, m_columns);
}

qlonglong AppointmentStore::insert(const AppointmentRecord &record)
{
    const QStringList columns = writtenColumns();
    QStringList names;
    QStringList params;
    db::Params values;
    for (int i = 0; i < columns.size(); ++i) {
        names.append(quoted(columns[i]));
        params.append(QStringLiteral(":p%1").arg(i));
        values.set(QStringLiteral("p%1").arg(i), record.value(columns[i]));
    }
    db::Transaction tx(m_conn);
    requirePatient(record);
    m_conn.exec(QStringLiteral("Insert Into Tasks (%1) Values (%2)")
                    .arg(names.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                values);
    const qlonglong id = m_conn.lastInsertId();
    tx.commit();
    noteSpan(record);
    return id;
}

void AppointmentStore::update(const AppointmentRecord &record,
                              const std::optional<AppointmentRecord> &asRead)
{
    const QString table = QStringLiteral("Tasks");
    db::Transaction tx(m_conn);
    const std::optional<AppointmentRecord> read = asRead ? asRead : this->read(record.id());
    if (!read)
        throw db::StaleRowError(table, record.id(), true, {});
    db::GuardedUpdate update(table, QStringLiteral("ID"), record.id());
    for (const QString &column : writtenColumns())
        update.change(column, read->value(column), record.value(column));
    // A booking that keeps its patient is moved or edited as it is; one linked to another
    // patient needs that patient stored.
    if (update.changedColumns().contains(QStringLiteral("PatID"), Qt::CaseInsensitive))
        requirePatient(record);
    if (update.isEmpty())
        db::GuardedUpdate::storedRow(m_conn, table, QStringLiteral("ID"), record.id());
    else
        update.run(m_conn);
    tx.commit();
    noteSpan(record);
}

void AppointmentStore::requirePatient(const AppointmentRecord &record)
{
    // A booking without a patient is allowed: the name typed is only its caption.
    const qlonglong patId = db::SqlValue::toInt(record.patId());
    if (patId != 0)
        StoredPatient::require(m_conn, patId, record.caption());
}

void AppointmentStore::remove(qlonglong id)
{
    m_conn.exec(QStringLiteral("Delete From Tasks Where ID = :ID"), {{QStringLiteral("ID"), id}});
}

void AppointmentStore::noteSpan(const AppointmentRecord &record)
{
    if (m_longestMinutes < 0)
        return; // read with the first load
    const QDateTime start = record.start();
    const QDateTime finish = record.finish();
    if (start.isValid() && finish.isValid())
        m_longestMinutes =
            int(std::max<qint64>(m_longestMinutes, std::min<qint64>(clockMinutes(start, finish),
                                                                    1000000000)));
}

SchedulerEvent AppointmentStore::toEvent(const AppointmentRecord &record)
{
    SchedulerEvent event;
    event.id = record.id();
    event.start = record.start();
    event.finish = record.finish();
    event.caption = record.caption();
    event.location = record.location();
    event.label = record.labelColor();
    return event;
}

SchedulerEvents AppointmentStore::toEvents(const std::vector<AppointmentRecord> &records)
{
    SchedulerEvents events;
    events.reserve(records.size());
    for (const AppointmentRecord &record : records)
        events.push_back(toEvent(record));
    return events;
}
