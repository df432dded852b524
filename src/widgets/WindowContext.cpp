/*
 * Gives callers a reference to the connection, or a db::DbError with a fixed message when conn is
 * null.
 */
#include "WindowContext.h"

#include "db/DbError.h"

db::Connection &WindowContext::connection() const
{
    if (!conn)
        throw db::DbError(QStringLiteral("The database is not open."));
    return *conn;
}
