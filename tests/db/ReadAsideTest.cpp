// A read beside the caller's statements: on its own connection while the caller goes on, on
// the caller's own when the caller holds rows not committed yet.
#include "support/TestDatabase.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ReadAside.h"
#include "db/Statement.h"

#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <span>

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

// A connection read aside on is kept for the next read: it sees what was committed since,
// holds nothing that keeps another desk from writing, and calls only the functions the caller
// has now. One left in a transaction is let go at once. Another file means other connections.
TEST(ReadAside, ConnectionsKeptForTheNextReadHoldNothingAndFollowTheCaller)
{
    TestDatabase db;
    db::Connection desk;
    desk.open(db.path());
    desk.setLockWait(0); // a lock held aside fails the desk's write at once
    const auto readAside = [&db](const std::function<void(db::Connection &)> &read) {
        db::ReadAside aside(db.conn(), read);
        aside.wait();
    };
    // A setting of the connection tells the one kept from one opened anew.
    const auto cacheSize = [](db::Connection &conn) {
        return conn.scalar(QStringLiteral("PRAGMA cache_size")).toLongLong();
    };
    qlonglong counted = -1;
    readAside([](db::Connection &conn) { conn.exec(QStringLiteral("PRAGMA cache_size = 1234")); });
    desk.exec("Insert Into Accounts (Date, Dep) Values ('2024-01-01', 1)");
    readAside([&](db::Connection &conn) {
        EXPECT_EQ(cacheSize(conn), 1234);
        counted = countRows(conn);
    });
    EXPECT_EQ(counted, countRows(db.conn()));

    readAside([](db::Connection &conn) {
        conn.exec(QStringLiteral("Begin"));
        countRows(conn);
    });
    EXPECT_NO_THROW(desk.exec("Insert Into Accounts (Date, Dep) Values ('2024-01-02', 2)"));

    const auto twice = [](std::span<const db::PackedRow::Cell> args) {
        return QVariant(args[0].integer * 2);
    };
    db.conn().addFunction(QStringLiteral("Twice"), twice, [twice] { return twice; });
    readAside([&](db::Connection &conn) {
        counted = conn.scalar(QStringLiteral("Select Twice(21)")).toLongLong();
    });
    EXPECT_EQ(counted, 42);
    db.conn().removeFunction(QStringLiteral("Twice"));
    EXPECT_THROW(readAside([](db::Connection &conn) { conn.scalar("Select Twice(21)"); }),
                 db::DbError);

    const QString other = db.filePath(QStringLiteral("Other.db"));
    ASSERT_TRUE(QFile::copy(db.path(), other));
    {
        db::Connection copy;
        copy.open(other);
        copy.exec("Delete From Accounts");
    }
    db.conn().open(other);
    readAside([&](db::Connection &conn) {
        EXPECT_NE(cacheSize(conn), 1234);
        counted = countRows(conn);
    });
    EXPECT_EQ(counted, 0);
}

// Reads that together make one figure (parts of one sum) must see the same rows: a desk that
// commits while they run has them read again; one that keeps committing has them read within
// one read transaction on the caller's connection.
TEST(ReadAside, ReadsSideBySide_SeeOneMomentOfTheFileWhileAnotherDeskCommits)
{
    for (const int commitsAside : {1, 10}) {
        SCOPED_TRACE(commitsAside);
        TestDatabase db;
        std::atomic<int> commits{0};
        qlonglong first = -1;
        qlonglong second = -1;
        db::ReadAside::sideBySide(
            db.conn(),
            {[&first](db::Connection &conn) { first = countRows(conn); },
             [&](db::Connection &conn) {
                 second = countRows(conn);
                 // Another desk commits after this read counted, while it reads aside.
                 if (&conn != &db.conn() && commits < commitsAside) {
                     ++commits;
                     db::Connection desk;
                     desk.open(db.path());
                     desk.exec("Insert Into Accounts (Date, Dep) Values ('2024-01-01', 1)");
                 }
             }});
        EXPECT_EQ(first, second);
        EXPECT_EQ(first, countRows(db.conn()));
    }
}

} // namespace
