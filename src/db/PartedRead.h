#pragma once

#include "Dataset.h"
#include "Params.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace db {

class Connection;

// A long list of one table's rows read as several shorter reads side by side: each the list's
// query narrowed to a stretch of the table's key (KeyParts), on a connection of its own
// (ReadAside). The rows are then put in the order the one query gives them: the key's order
// when the engine passes over the table by its key, else the order of the keys read by the
// same pass over the same index. Only a query the engine answers with one pass over one table
// is read so, and only when the table is long; the caller reads any other whole.
//
// How the engine answers the query is worked out once, at the first read.
class PartedRead
{
public:
    explicit PartedRead(QString sql) : m_sql(std::move(sql)) {}

    const QString &sql() const { return m_sql; }

    // The query's rows as Dataset::readRows gives them, or nothing when they are not read in
    // parts: the caller then reads them whole, which also says why a query is refused.
    std::optional<Dataset::ReadRows> read(Connection &conn, const Params &params);

    // A table whose key spans fewer than twice this many numbers is read whole.
    static constexpr qint64 rowsPerPart = 12500;

private:
    struct Plan
    {
        bool parted = false;
        QString table;
        QString key;        // the table's own key
        int keyColumn = -1; // the result column that holds it
        QString partSql;    // the query without its order, to be followed by a stretch
        QString orderSql;   // the keys in the query's order; empty when that is the key's order
        QStringList fields;
    };
    static Plan planOf(Connection &conn, const QString &sql, const Params &params);

    QString m_sql;
    std::optional<Plan> m_plan;
};

} // namespace db
