// A long list of one table read in stretches of its key side by side shows exactly the rows,
// in exactly the order, that its query read whole gives: whatever the query, with another desk
// committing during the read, and inside the list's own open transaction.
#include "support/TestDatabase.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/PartedRead.h"
#include "db/ReadAside.h"
#include "db/Statement.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Every row of sql with its cells, as one statement on conn gives them.
std::vector<QVariantList> wholeRead(db::Connection &conn, const QString &sql,
                                    const db::Params &params)
{
    // Reads on conn itself, so inside an open transaction it sees the same uncommitted rows the
    // list should show.
    db::Statement statement(conn, sql);
    statement.bind(params);
    std::vector<QVariantList> rows;
    while (statement.next()) {
        QVariantList row;
        // Cells are taken by position, in the statement's column order, which shown must match
        // cell for cell.
        for (int col = 0; col < statement.columnCount(); ++col)
            row << statement.value(col);
        rows.push_back(row);
    }
    return rows;
}

// Gives the list's rows, each with its cells in fieldNames order, so it equals wholeRead only when
// the list keeps the statement's columns and their order.
std::vector<QVariantList> shown(const db::Dataset &list)
{
    std::vector<QVariantList> rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        QVariantList cells;
        for (const QString &field : list.fieldNames())
            cells << list.value(row, field);
        rows.push_back(cells);
    }
    return rows;
}

// Counts the connections opened aside while it lives.
class AsideCount
{
public:
    AsideCount()
    {
        // The destructor sets an empty watcher, so no read after this object is gone calls into
        // it; while it lives, nothing else may set a watcher.
        db::ReadAside::setWatcher([this](db::Connection &) { ++m_count; });
    }
    ~AsideCount() { db::ReadAside::setWatcher({}); }
    int count() const { return m_count; }

private:
    // Atomic, as reads aside may run while the caller goes on.
    std::atomic<int> m_count{0};
};

class PartedReadTest : public ::testing::Test
{
protected:
    // Enough patients for several stretches, keys with gaps, dates shared by many and missing
    // in some, names in two scripts.
    void SetUp() override
    {
        // The whole setup is one transaction on the test's connection, committed before any test
        // reads.
        db::Connection &conn = tdb.conn();
        conn.exec(QStringLiteral("Begin"));
        // PatID is i * 2, plus 1 when i is a multiple of 7: i = 7 gives 15 and i = 8 gives 16.
        // Dates repeat every 400 values of i, about 50 rows each, with every 17th Null. Every
        // fifth name is Arabic and another fifth Null.
        conn.exec(QStringLiteral(
            "With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < 20000) "
            "Insert Into Patients (PatID, PatNo, LastName, Sex, Date, MainID) "
            "Select i * 2 + (i % 7 = 0), i % 997, "
            "Case i % 5 When 0 Then 'حداد' || (i % 13) When 1 Then Null "
            "Else 'Smith' || (i % 11) End, "
            "Case When i % 3 = 0 Then 'M' Else 'F' End, "
            "Case When i % 17 = 0 Then Null Else date('2020-01-01', '+' || (i % 400) || ' days') "
            "End, i % 50 From n"));
        // Removes every key divisible by 101 (202, 404, ...), leaving more gaps in the key ranges
        // the stretches cover.
        conn.exec(QStringLiteral("Delete From Patients Where PatID % 101 = 0"));
        conn.exec(QStringLiteral("Commit"));
    }

    TestDatabase tdb;
};

TEST_F(PartedReadTest, LongListShowsTheRowsAndOrderOfTheWholeRead)
{
    // The Like pattern's value, set on the list through setParam and bound on the whole read from
    // these same Params.
    const db::Params likeA{{QStringLiteral("S1"), QStringLiteral("%th1%")}};
    const struct
    {
        const char *sql;
        db::Params params;
        bool parted; // read in parts; any other is read whole
    } cases[] = {
        {"Select * From Patients Order By Date Desc", {}, true},
        {"Select * From Patients Order By Date", {}, true},
        {" Select * From Patients  Where PatID<>0   And LastName Like :S1 Escape '\\'", likeA,
         true},
        {"Select * From Patients Where Sex = 'M'", {}, true},
        {"Select * From Patients Where LastName Not Like '%1%'", {}, true},
        {"Select PatNo, PatID, LastName From Patients p Order By PatNo Desc", {}, true},
        {"Select * From Patients Order By LastName, PatID", {}, false},
        {"Select * From Patients Limit 100", {}, false},
        {"Select * From Patients Order By Date Desc Limit 10 Offset 5", {}, false},
        {"Select Sex, count(*) From Patients Group By Sex", {}, false},
        {"Select Distinct Sex, MainID From Patients", {}, false},
        {"Select p.*, q.LastName As Head From Patients p Join Patients q On q.PatID = p.MainID",
         {}, false},
        {"Select * From Patients Where PatID In (Select MainID From Patients) Order By Date",
         {}, false},
        {"Select * From Patients Where Date > :D Order By Date",
         {{QStringLiteral("D"), QStringLiteral("2020-06-01")}}, false},
        {"Select LastName, Date From Patients Order By Date", {}, false},
        {"Select * From Patients Where PatID < 0", {}, false},
    };
    for (const auto &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        SCOPED_TRACE(c.sql);
        db::Dataset list(&tdb.conn(), sql);
        for (const auto &[name, value] : c.params.items())
            list.setParam(name, value);
        AsideCount aside;
        list.open();
        // A parted read shows itself by opening at least one connection aside; a read whole opens
        // none.
        EXPECT_EQ(aside.count() > 0, c.parted);
        const auto whole = wholeRead(tdb.conn(), sql, c.params);
        EXPECT_EQ(shown(list), whole);
        // The list must name its fields as readRows does for the same query and parameters.
        EXPECT_EQ(list.fieldNames(), db::Dataset::readRows(tdb.conn(), sql, c.params).fields);
        // Read again, after rows came and went, by the plan worked out at the first read.
        tdb.conn().exec(QStringLiteral("Insert Into Patients (PatNo, LastName, Sex, Date) "
                                       "Values (5, 'Smith1', 'M', '2020-03-03')"));
        // PatID 8 is i = 4 and survives the setup, not being a multiple of 101, so this delete
        // always removes a row.
        tdb.conn().exec(QStringLiteral("Delete From Patients Where PatID = 8"));
        // refresh keeps the plan chosen at open, parted or not, and its rows must still match a
        // fresh whole read.
        list.refresh();
        EXPECT_EQ(shown(list), wholeRead(tdb.conn(), sql, c.params));
    }
}

TEST_F(PartedReadTest, AnotherDeskCommittingDuringTheReadIsSeenWholeOrNotAtAll)
{
    const QString sql = QStringLiteral("Select * From Patients Order By Date Desc");
    db::Dataset list(&tdb.conn(), sql);
    std::atomic<bool> written{false};
    const QString path = tdb.path();
    // The other desk commits once, while the first part is being read.
    db::ReadAside::setWatcher([&written, path](db::Connection &) {
        // exchange lets only the first call write, however many connections the parted read opens.
        if (written.exchange(true))
            return;
        // A connection of its own to the same file, so its commit does not go through the list's
        // connection.
        db::Connection desk;
        desk.open(path);
        desk.exec(QStringLiteral("Begin"));
        // PatID 4 (i = 2) and 6 (i = 3) come from the setup with early dates. Moving one to 2030,
        // adding a 2031 row and deleting the other touch both ends of the order.
        desk.exec(QStringLiteral("Update Patients Set Date = '2030-01-01' Where PatID = 4"));
        desk.exec(QStringLiteral("Insert Into Patients (PatID, LastName, Date) "
                                 "Values (999999, 'New', '2031-01-01')"));
        desk.exec(QStringLiteral("Delete From Patients Where PatID = 6"));
        desk.exec(QStringLiteral("Commit"));
    });
    list.open();
    // Cleared before asserting, so a failed assertion does not leave behind a watcher that refers
    // to this test's locals.
    db::ReadAside::setWatcher({});
    ASSERT_TRUE(written);
    // The reference is read after the commit, so equal rows mean every part saw the commit in
    // full.
    EXPECT_EQ(shown(list), wholeRead(tdb.conn(), sql, {}));
    // Its 2031 date is the latest, so under Date Desc the inserted row comes first.
    EXPECT_EQ(list.value(0, QStringLiteral("PatID")).toLongLong(), 999999);
}

TEST_F(PartedReadTest, InsideTheListsOwnTransactionItsUncommittedRowsAreShown)
{
    const QString sql = QStringLiteral("Select * From Patients Order By Date Desc");
    db::Dataset list(&tdb.conn(), sql);
    // The transaction stays open through open(), so the list can see these rows only by reading on
    // the caller's connection.
    tdb.conn().exec(QStringLiteral("Begin"));
    tdb.conn().exec(QStringLiteral("Insert Into Patients (PatID, LastName, Date) "
                                   "Values (999998, 'Unsaved', '2032-01-01')"));
    tdb.conn().exec(QStringLiteral("Delete From Patients Where PatID = 4"));
    list.open();
    // Taken before the rollback, while the uncommitted insert and delete are still visible.
    const auto whole = wholeRead(tdb.conn(), sql, {});
    tdb.conn().exec(QStringLiteral("Rollback"));
    EXPECT_EQ(shown(list), whole);
    // 2032 is the latest date, so the unsaved row is first.
    EXPECT_EQ(list.value(0, QStringLiteral("LastName")).toString(), QStringLiteral("Unsaved"));
}

} // namespace
