#include "PartedRead.h"

#include "Connection.h"
#include "DbError.h"
#include "KeyParts.h"
#include "ReadAside.h"
#include "SideBySide.h"
#include "Statement.h"
#include "ViewQuery.h"

#include <QHash>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>

namespace db {

namespace {

// What the engine says it does for sql, a line for each step.
QStringList stepsOf(Connection &conn, const QString &sql, const Params &params)
{
    Statement statement(conn, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    statement.bind(params);
    QStringList steps;
    while (statement.next())
        steps << statement.value(3).toString();
    return steps;
}

QString quotedName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

struct PartRows
{
    std::vector<QByteArray> rows;
    std::vector<qint64> keys; // of the rows, as read
};

} // namespace

PartedRead::Plan PartedRead::planOf(Connection &conn, const QString &sql, const Params &params)
{
    Plan plan;
    const QString path = conn.path();
    if (path.isEmpty() || path == QLatin1String(":memory:") || !conn.runsAside(sql))
        return plan;

    // The result column that holds a table's own key; every column named as the query names it.
    {
        Statement statement(conn, sql);
        sqlite3_stmt *handle = statement.handle();
        const int columns = statement.columnCount();
        QHash<QString, QString> keys; // of the tables met
        for (int i = 0; i < columns; ++i) {
            plan.fields << statement.columnName(i);
            const char *table = sqlite3_column_table_name(handle, i);
            const char *origin = sqlite3_column_origin_name(handle, i);
            if (plan.keyColumn >= 0 || !table || !origin)
                continue;
            const QString tableName = QString::fromUtf8(table);
            if (!keys.contains(tableName))
                keys.insert(tableName, conn.primaryKeyOf(tableName));
            const QString key = keys.value(tableName);
            const QString column = QString::fromUtf8(origin);
            if (!key.isEmpty() && key.compare(column, Qt::CaseInsensitive) == 0) {
                plan.table = tableName;
                plan.key = key;
                plan.keyColumn = i;
            }
        }
    }
    if (plan.keyColumn < 0)
        return plan;
    const QString keyName = plan.fields[plan.keyColumn];
    // The key is named by the first column of its name only.
    for (int i = 0; i < plan.keyColumn; ++i) {
        if (plan.fields[i].compare(keyName, Qt::CaseInsensitive) == 0)
            return plan;
    }

    // One pass over the table, by its key or along one index, and nothing sorted after it.
    static const QRegularExpression onePass(
        QStringLiteral("^SCAN \\S+( USING (COVERING )?INDEX \\S+)?$"));
    const QStringList steps = stepsOf(conn, sql, params);
    if (steps.size() != 1 || !onePass.match(steps.front()).hasMatch())
        return plan;
    const bool alongIndex = steps.front().contains(QLatin1String(" INDEX "));

    auto [base, order] = ViewQuery::splitOrder(sql);
    if (order.isEmpty())
        base = sql;
    if (alongIndex || !order.isEmpty()) {
        // The keys alone, read by the same pass: in the same order as the whole rows.
        plan.orderSql = QStringLiteral("Select ") + quotedName(keyName) + QStringLiteral(" From (")
                        + sql + QLatin1Char(')');
        QStringList orderSteps = stepsOf(conn, plan.orderSql, params);
        const auto plain = [](QString step) { return step.remove(QStringLiteral("COVERING ")); };
        if (orderSteps.size() != 1 || plain(orderSteps.front()) != plain(steps.front()))
            return plan;
    }

    // Each part a stretch of the table read by its key, nothing else.
    plan.partSql = QStringLiteral("Select * From (") + base + QStringLiteral(") Where ");
    const QString sample = plan.partSql + QStringLiteral("%1 > 1 And %1 <= 2")
                                              .arg(quotedName(keyName));
    const QStringList partSteps = stepsOf(conn, sample, params);
    if (partSteps.size() != 1
        || !partSteps.front().contains(QLatin1String(" USING INTEGER PRIMARY KEY "))
        || !partSteps.front().startsWith(QLatin1String("SEARCH ")))
        return plan;
    {
        Statement part(conn, sample);
        if (part.columnCount() != plan.fields.size())
            return plan;
        for (int i = 0; i < part.columnCount(); ++i) {
            if (part.columnName(i) != plan.fields[i])
                return plan;
        }
    }
    plan.parted = true;
    return plan;
}

std::optional<Dataset::ReadRows> PartedRead::read(Connection &conn, const Params &params)
{
    if (!conn.isOpen() || conn.inTransaction())
        return std::nullopt;
    if (!m_plan) {
        // A query the engine refuses now is read whole, which says why; worked out again next
        // time (the connection may only have been busy).
        try {
            m_plan = planOf(conn, m_sql, params);
        } catch (const DbError &) {
            return std::nullopt;
        }
    }
    const Plan &plan = *m_plan;
    if (!plan.parted)
        return std::nullopt;
    const KeyParts parts = KeyParts::of(conn, plan.table, plan.key, SideBySide::threads(),
                                        rowsPerPart);
    if (parts.count() < 2)
        return std::nullopt;

    const QString keyName = quotedName(plan.fields[plan.keyColumn]);
    const int columns = int(plan.fields.size());
    const int keyColumn = plan.keyColumn;
    std::vector<PartRows> read(static_cast<size_t>(parts.count()));
    std::vector<qint64> order;
    std::vector<std::function<void(Connection &)>> reads;
    for (int part = 0; part < parts.count(); ++part) {
        const QString sql = plan.partSql + parts.condition(part, keyName);
        reads.push_back([&read, &params, sql, part, columns, keyColumn](Connection &aside) {
            PartRows rows;
            Statement statement(aside, sql);
            statement.bind(params);
            if (statement.columnCount() != columns)
                throw DbError(QStringLiteral("A part of the list has other columns."));
            sqlite3_stmt *handle = statement.handle();
            std::string scratch;
            while (statement.next()) {
                rows.keys.push_back(sqlite3_column_int64(handle, keyColumn));
                rows.rows.push_back(PackedRow::pack(handle, columns, scratch));
            }
            read[size_t(part)] = std::move(rows);
        });
    }
    if (!plan.orderSql.isEmpty()) {
        reads.push_back([&order, &params, sql = plan.orderSql](Connection &aside) {
            std::vector<qint64> keys;
            Statement statement(aside, sql);
            statement.bind(params);
            sqlite3_stmt *handle = statement.handle();
            while (statement.next())
                keys.push_back(sqlite3_column_int64(handle, 0));
            order = std::move(keys);
        });
    }
    try {
        ReadAside::sideBySide(conn, reads);
    } catch (const DbError &) {
        // Whatever kept a part from reading aside, the whole read says it or succeeds.
        return std::nullopt;
    }

    Dataset::ReadRows result;
    result.fields = plan.fields;
    size_t total = 0;
    for (const PartRows &part : read)
        total += part.rows.size();
    result.rows.reserve(total);
    if (plan.orderSql.isEmpty()) {
        // The pass by the key: the parts one after another, each in its key's order.
        qint64 last = 0;
        for (PartRows &part : read) {
            for (size_t i = 0; i < part.rows.size(); ++i) {
                if (!result.rows.empty() && part.keys[i] <= last)
                    return std::nullopt;
                last = part.keys[i];
                result.rows.push_back(std::move(part.rows[i]));
            }
        }
        return result;
    }
    // Each key of the query's order to its row: the part of its stretch, the row by its key.
    if (order.size() != total)
        return std::nullopt;
    for (const PartRows &part : read) {
        if (!std::is_sorted(part.keys.begin(), part.keys.end()))
            return std::nullopt;
    }
    std::vector<qint64> lastOf; // the highest key of each part but the last
    for (int part = 0; part + 1 < parts.count(); ++part)
        lastOf.push_back(parts.stretch(part).second);
    for (const qint64 key : order) {
        PartRows &part = read[size_t(std::lower_bound(lastOf.begin(), lastOf.end(), key)
                                     - lastOf.begin())];
        const auto at = std::lower_bound(part.keys.begin(), part.keys.end(), key);
        if (at == part.keys.end() || *at != key)
            return std::nullopt;
        QByteArray &row = part.rows[size_t(at - part.keys.begin())];
        if (row.isNull())
            return std::nullopt; // a key twice
        result.rows.push_back(std::move(row));
        row = QByteArray();
    }
    return result;
}

} // namespace db
