// A read beside the caller's statements: on its own connection while the caller goes on, on
// the caller's own when the caller holds rows not committed yet.
#include "support/TestDatabase.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ReadAside.h"
#include "db/Statement.h"

#include <gtest/gtest.h>

namespace {

qlonglong countRows(db::Connection &conn)
{
    return conn.scalar(QStringLiteral("Select count(*) From Accounts")).toLongLong();
}

TEST(ReadAside, ReadsWhatIsCommittedBesideTheCallerAndWhatTheCallerHoldsInItsTransaction)
{
    TestDatabase db;
    db.conn().exec("Insert Into Accounts (Date, Dep) Values ('2024-01-01', 1)");
    const qlonglong committed = countRows(db.conn());

    qlonglong aside = -1;
    {
        db::ReadAside read(db.conn(), [&aside](db::Connection &conn) { aside = countRows(conn); });
        // The caller's own statements meanwhile.
        EXPECT_EQ(countRows(db.conn()), committed);
        read.wait();
    }
    EXPECT_EQ(aside, committed);

    db::Transaction tx(db.conn());
    db.conn().exec("Insert Into Accounts (Date, Dep) Values ('2024-01-02', 2)");
    db::ReadAside read(db.conn(), [&aside](db::Connection &conn) { aside = countRows(conn); });
    read.wait();
    EXPECT_EQ(aside, committed + 1);
}

TEST(ReadAside, AReadRefusedByTheEngineReachesTheCaller)
{
    TestDatabase db;
    db::ReadAside read(db.conn(), [](db::Connection &conn) {
        conn.scalar(QStringLiteral("Select count(*) From NoSuchTable"));
    });
    EXPECT_THROW(read.wait(), db::DbError);
    // A write is refused aside: it only reads.
    db::ReadAside write(db.conn(), [](db::Connection &conn) {
        conn.exec(QStringLiteral("Delete From Accounts"));
    });
    EXPECT_THROW(write.wait(), db::DbError);
}

} // namespace
