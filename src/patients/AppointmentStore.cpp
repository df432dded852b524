#include "AppointmentStore.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

namespace {

// Start and Finish are ISO texts, so comparing them with day texts picks the same rows whatever
// the time part looks like, and the range on Start can use its index.
const char *kRangeSql = "Select * From Tasks Where Start < :End And Coalesce(Finish, Start) >= :First "
                        "Order By Start, ID";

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

std::vector<AppointmentRecord> AppointmentStore::load(const QDate &first, const QDate &end) const
{
    db::Statement statement(m_conn, QString::fromLatin1(kRangeSql));
    statement.bind({{QStringLiteral("First"), db::SqlValue::dateText(first)},
                    {QStringLiteral("End"), db::SqlValue::dateText(end)}});
    std::vector<AppointmentRecord> records;
    while (statement.next())
        records.push_back(recordOf(statement, m_columns));
    return records;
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
    m_conn.exec(QStringLiteral("Insert Into Tasks (%1) Values (%2)")
                    .arg(names.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                values);
    return m_conn.lastInsertId();
}

void AppointmentStore::update(const AppointmentRecord &record)
{
    const QStringList columns = writtenColumns();
    QStringList assignments;
    db::Params values;
    for (int i = 0; i < columns.size(); ++i) {
        assignments.append(quoted(columns[i]) + QStringLiteral(" = :p%1").arg(i));
        values.set(QStringLiteral("p%1").arg(i), record.value(columns[i]));
    }
    values.set(QStringLiteral("ID"), record.id());
    const int changed = m_conn.exec(QStringLiteral("Update Tasks Set %1 Where ID = :ID")
                                        .arg(assignments.join(QStringLiteral(", "))),
                                    values);
    if (changed != 1)
        throw db::DbError(QStringLiteral("The appointment was deleted meanwhile."));
}

void AppointmentStore::remove(qlonglong id)
{
    m_conn.exec(QStringLiteral("Delete From Tasks Where ID = :ID"), {{QStringLiteral("ID"), id}});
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
