#include "AppointmentStore.h"

#include "core/StoredPatient.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/GuardedUpdate.h"
#include "db/StaleRowError.h"
#include "db/SqlValue.h"
#include "db/Statement.h"


#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <cmath>

namespace {

// Start and Finish are ISO texts, so comparing them with day texts picks the same rows whatever
// the time part looks like. An appointment cannot start before the days shown by more than the
// longest one lasts, which bounds the range on Start from below: the index then reads only the
// appointments of those days and not every earlier one.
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

// Whole days that an appointment spans, rounded up.
int daysSpanned(const QVariant &days)
{
    bool ok = false;
    const double value = days.toDouble(&ok);
    return ok && value > 0 ? int(std::min(std::ceil(value), 1e6)) : 0;
}

} // namespace

AppointmentStore::AppointmentStore(db::Connection &conn)
    : m_conn(conn), m_columns(conn.columnsOf(QStringLiteral("Tasks")))
{
}

QStringList AppointmentStore::writtenColumns() const
{
    QStringList written;
    for (const QString &column : m_columns) {
        if (column.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
            written.append(column);
    }
    return written;
}

void AppointmentStore::bindRange(db::Statement &statement, const QDate &first,
                                 const QDate &end) const
{
    if (m_longestDays < 0)
        m_longestDays = daysSpanned(m_conn.scalar(QString::fromLatin1(kLongestSql)));
    // A day more than the longest, so that a start on the earliest day counts whatever its time.
    const QDate earliest = first.addDays(-qint64(m_longestDays) - 1);
    statement.bind({{QStringLiteral("Earliest"), db::SqlValue::dateText(earliest)},
                    {QStringLiteral("First"), db::SqlValue::dateText(first)},
                    {QStringLiteral("End"), db::SqlValue::dateText(end)}});
}

std::vector<AppointmentRecord> AppointmentStore::load(const QDate &first, const QDate &end) const
{
    db::Statement statement(m_conn, QString::fromLatin1(kRangeSql));
    bindRange(statement, first, end);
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
    db::Statement statement(m_conn, QString::fromLatin1(kEventsSql));
    bindRange(statement, first, end);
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
    // A busy week books the same slots again and again: each stored time is made a local time
    // once, the costly part of reading an event. Keyed by the stored text as the engine holds it.
    struct TextHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const
        {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, QDateTime, TextHash, std::equal_to<>> times;
    const auto timeOf = [&times, &statement, &valueOf](int col) {
        const db::PackedRow::Cell cell = col < 0 ? db::PackedRow::Cell() : statement.cell(col);
        if (cell.type != db::PackedRow::Cell::Type::Text)
            return AppointmentRecord::dateTimeOf(valueOf(col));
        const std::string_view text(cell.bytes.data(), size_t(cell.bytes.size()));
        const auto found = times.find(text);
        if (found != times.end())
            return found->second;
        const QDateTime made = AppointmentRecord::dateTimeOf(valueOf(col));
        times.emplace(std::string(text), made);
        return made;
    };
    SchedulerEvents events;
    while (statement.next()) {
        SchedulerEvent event;
        event.id = db::SqlValue::toInt(valueOf(id));
        event.start = timeOf(start);
        event.finish = timeOf(finish);
        event.caption = valueOf(caption).toString();
        event.location = valueOf(location).toString();
        event.label = AppointmentRecord::colorOf(valueOf(label));
        events.push_back(std::move(event));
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
    if (m_longestDays < 0)
        return; // read with the first load
    const QDateTime start = record.start();
    const QDateTime finish = record.finish();
    if (start.isValid() && finish.isValid() && finish > start)
        m_longestDays = std::max(m_longestDays, int((start.secsTo(finish) + 86399) / 86400));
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
