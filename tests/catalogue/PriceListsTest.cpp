/*
 * Tests PriceLists against a MainEdit table that the fixture empties and refills before each test.
 * It checks that copying the base list multiplies prices by a rate and keeps every other column.
 * Bad rates and names must be refused before anything is written, and a failing insert must roll
 * the whole copy back. List and group names must be matched literally, never as SQL or LIKE
 * patterns. The fixture writes and counts rows with its own queries, so each result is judged
 * against the table itself rather than against what PriceLists reports. parseRate is checked on
 * its own, without a database.
 */
#include "catalogue/PriceLists.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Statement.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh TestDatabase. tdb is declared before lists, and members are built in
// declaration order, so the connection exists when PriceLists is constructed on it.
class PriceListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A small catalogue of its own: base rows stored with empty text and with Null, one
        // existing list, and a group that shares its name across menus.
        conn().exec(QStringLiteral("Delete From MainEdit"));
        // Four base rows (three with an empty list and one with Null) are why copies and item
        // counts below expect 4. The last row is the only named list.
        add(QStringLiteral("a0"), QStringLiteral("Restorative"), QStringLiteral("Filling"), 40.0,
            QString());
        add(QStringLiteral("a0"), QStringLiteral("Restorative"), QStringLiteral("Temporary"), 15.0,
            QVariant());
        add(QStringLiteral("c0"), QStringLiteral("Crowns"), QStringLiteral("Zirconia"), 240.0,
            QString());
        add(QStringLiteral("x0"), QStringLiteral("Restorative"), QStringLiteral("Odd one"), 5.0,
            QString());
        add(QStringLiteral("a0"), QStringLiteral("Restorative"), QStringLiteral("Filling"), 60.0,
            QStringLiteral("VIP"));
    }

    db::Connection &conn() { return tdb.conn(); }

    // Every column other than the five bound ones gets a fixed value, so the copy test can compare
    // a copied row with its base row field by field. The caller picks what goes into sub2:
    // QVariant() for a Null list, QString() for an empty one.
    void add(const QString &menu, const QString &group, const QString &item, double price,
             const QVariant &list)
    {
        conn().exec(QStringLiteral("Insert Into MainEdit (MnuCode, No, Code, Price, Units, Main, "
                                   "sub1, sub2, VerNo, VerFlg, Color, Clr, TFclr, THclr, Hach, "
                                   "DrNo, Posted, Checked) Values (:m, 'N1', 'b1', :p, 2, :g, :i, "
                                   ":l, 3, 4, 5, 6, 7, 8, 2, 'dr', 1, 1)"),
                    {{QStringLiteral("m"), menu},
                     {QStringLiteral("g"), group},
                     {QStringLiteral("i"), item},
                     {QStringLiteral("p"), price},
                     {QStringLiteral("l"), list}});
    }

    // Plain '=' never matches a Null sub2, so this helper is used for named lists and not to count
    // the whole base list.
    int rows(const QString &list)
    {
        return conn()
            .scalar(QStringLiteral("Select Count(*) From MainEdit Where sub2 = :l"),
                    {{QStringLiteral("l"), list}})
            .toInt();
    }
    int allRows()
    {
        return conn().scalar(QStringLiteral("Select Count(*) From MainEdit")).toInt();
    }

    TestDatabase tdb;
    PriceLists lists{tdb.conn()};
};

TEST_F(PriceListsTest, CopyBaseList_CopiesNullAndEmptyBaseRowsAtTheRate)
{
    // 4 is the three empty-list rows plus the Null one; the VIP row is left out of the copy.
    EXPECT_EQ(lists.copyBaseList(QStringLiteral("1.1"), QStringLiteral("Gold")), 4);

    EXPECT_EQ(rows(QStringLiteral("Gold")), 4);
    EXPECT_EQ(rows(QStringLiteral("VIP")), 1); // other lists are not a source
    // Joins each Gold row to its base row on sub1 and MnuCode. Coalesce makes Null and '' both
    // count as the base list, and restricting b to the base list keeps the VIP "Filling" at 60
    // from matching. "Same" is 1 only if every other copied column equals the base one.
    db::Statement q(conn(), QStringLiteral(
        "Select b.Price As Base, g.Price As Copied, g.MnuCode = b.MnuCode And g.No = b.No "
        "And g.Code = b.Code And g.Units = b.Units And g.Main = b.Main And g.VerNo = b.VerNo "
        "And g.VerFlg = b.VerFlg And g.Color = b.Color And g.Clr = b.Clr And g.TFclr = b.TFclr "
        "And g.THclr = b.THclr And g.Hach = b.Hach And g.DrNo = b.DrNo And g.Posted = b.Posted "
        "And g.Checked = b.Checked As Same "
        "From MainEdit g Join MainEdit b On b.sub1 = g.sub1 And b.MnuCode = g.MnuCode "
        "And Coalesce(b.sub2, '') = '' Where g.sub2 = 'Gold'"));
    int seen = 0;
    while (q.next()) {
        ++seen;
        // The tolerance is needed because 1.1 is not exact in binary floating point: Filling at 40
        // should read 44 but may differ in the last bits.
        EXPECT_NEAR(q.value(QStringLiteral("Copied")).toDouble(),
                    q.value(QStringLiteral("Base")).toDouble() * 1.1, 1e-9);
        EXPECT_EQ(q.value(QStringLiteral("Same")).toInt(), 1);
    }
    // Four matches for four Gold rows shows that each copied row pairs with exactly one base row.
    EXPECT_EQ(seen, 4);
}

TEST_F(PriceListsTest, CopyBaseList_RefusesBadInputAndWritesNothing)
{
    // Bad rates are non-numeric text, text with SQL appended, empty and infinite. Bad names are
    // one that is already taken, a null name and blanks only.
    const struct {
        const char *rate;
        QString name;
    } cases[] = {
        {"ten", QStringLiteral("Gold")},
        {"1.1; Delete From MainEdit", QStringLiteral("Gold")},
        {"", QStringLiteral("Gold")},
        {"inf", QStringLiteral("Gold")},
        {"1", QStringLiteral("VIP")},   // already a list
        {"1", QString()},               // would add a second base list
        {"1", QStringLiteral("   ")},
    };
    // Taken once: a write left by any earlier case would also fail every later comparison.
    const int before = allRows();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rate);
        // Refused must come from the checks, before any write; a database error would surface as a
        // different exception type.
        EXPECT_THROW(lists.copyBaseList(QString::fromUtf8(c.rate), c.name), PriceLists::Refused);
        EXPECT_EQ(allRows(), before);
    }
}

// The trigger fails an insert once Gold already holds three rows, i.e. on the third copied row.
// Being Temp, it exists only on this connection.
TEST_F(PriceListsTest, CopyBaseList_FailureHalfwayLeavesNothing)
{
    // The database gives up on the third copied row.
    conn().exec(QStringLiteral(
        "Create Temp Trigger FailThird After Insert On MainEdit "
        "When (Select Count(*) From MainEdit Where sub2 = 'Gold') >= 3 "
        "Begin Select Raise(Fail, 'disk full'); End"));
    const int before = allRows();

    // The database failure is expected to reach the caller as DbError, not as Refused.
    EXPECT_THROW(lists.copyBaseList(QStringLiteral("2"), QStringLiteral("Gold")), db::DbError);

    // An unchanged count means the two rows already inserted were rolled back, and inTransaction
    // being false means no transaction was left open.
    EXPECT_EQ(allRows(), before);
    EXPECT_FALSE(conn().inTransaction());
}

TEST_F(PriceListsTest, Names_AreTakenAsTheyAreNeverAsSqlOrPatterns)
{
    // A quote, LIKE wildcards, right-to-left text and text shaped like an SQL statement.
    const QString names[] = {QStringLiteral("O'Brien's"), QStringLiteral("10%"),
                             QStringLiteral("a_b"), QStringLiteral("قائمة الأسعار"),
                             QStringLiteral("x'); Delete From MainEdit; --")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // Every name gets its own full copy of the four base rows, and no name breaks the
        // statement.
        EXPECT_EQ(lists.copyBaseList(QStringLiteral("1"), name), 4);
        EXPECT_TRUE(lists.exists(name));
        EXPECT_EQ(lists.itemCount(name), 4);
    }
    // "%" and "_" match nothing but themselves.
    EXPECT_FALSE(lists.exists(QStringLiteral("1%")));
    EXPECT_FALSE(lists.exists(QStringLiteral("a%")));
    EXPECT_FALSE(lists.exists(QStringLiteral("axb")));
    // No list is literally named "%", so nothing goes; matching with LIKE would have taken every
    // list.
    EXPECT_EQ(lists.deleteList(QStringLiteral("%")), 0);
    // Only the four "a_b" rows go. "10%" and the other lists survive, so '_' was not a wildcard
    // either.
    EXPECT_EQ(lists.deleteList(QStringLiteral("a_b")), 4);
    EXPECT_TRUE(lists.exists(QStringLiteral("10%")));

    // The group query lists one row per group and menu: Crowns c0, Restorative a0 and Restorative
    // x0 give 3. After refresh with "%" it finds nothing.
    db::Dataset groups(&conn(), PriceLists::groupsSql());
    groups.setParam(QStringLiteral("List"), QStringLiteral("قائمة الأسعار"));
    groups.open();
    EXPECT_EQ(groups.rowCount(), 3);
    groups.setParam(QStringLiteral("List"), QStringLiteral("%"));
    groups.refresh();
    EXPECT_EQ(groups.rowCount(), 0);
}

TEST_F(PriceListsTest, DeleteList_RemovesExactlyThatList)
{
    // Two names that differ only in case, to show that deleting is case-sensitive.
    lists.copyBaseList(QStringLiteral("1"), QStringLiteral("Gold"));
    lists.copyBaseList(QStringLiteral("1"), QStringLiteral("gold"));
    const int before = allRows();

    EXPECT_EQ(lists.deleteList(QStringLiteral("Gold")), 4);

    EXPECT_EQ(allRows(), before - 4);
    EXPECT_EQ(rows(QStringLiteral("gold")), 4);
    EXPECT_EQ(rows(QStringLiteral("VIP")), 1);
    // The base list counts both its Null and its empty rows, which gives 4.
    EXPECT_EQ(lists.itemCount(QString()), 4);
    EXPECT_EQ(lists.deleteList(QString()), 0); // the base list is not deleted here
    EXPECT_EQ(lists.deleteList(QStringLiteral("Nowhere")), 0);
    EXPECT_EQ(allRows(), before - 4);
}

TEST_F(PriceListsTest, RenameGroup_ReachesEveryListAndMenu)
{
    lists.copyBaseList(QStringLiteral("1"), QStringLiteral("Gold"));

    // 3 base rows (two menus), 1 in VIP, 3 in Gold.
    EXPECT_EQ(lists.renameGroup(QStringLiteral("Restorative"), QStringLiteral("حشوات 'A'")), 7);

    EXPECT_EQ(
        conn()
            .scalar(QStringLiteral("Select Count(*) From MainEdit Where Main = 'Restorative'"))
            .toInt(),
        0);
    EXPECT_EQ(conn().scalar(QStringLiteral("Select Count(*) From MainEdit Where Main = :n"),
                            {{QStringLiteral("n"), QStringLiteral("حشوات 'A'")}})
                  .toInt(),
              7);
    // Crowns is untouched: one base row plus its Gold copy.
    EXPECT_EQ(conn().scalar(QStringLiteral("Select Count(*) From MainEdit Where Main = 'Crowns'"))
                  .toInt(),
              2);
}

TEST_F(PriceListsTest, BaseList_IsOneListWhetherStoredNullOrEmpty)
{
    // Null and empty base rows come back as one entry, QString(), ahead of the named lists.
    EXPECT_EQ(lists.names(), (QStringList{QString(), QStringLiteral("VIP")}));

    db::Dataset items(&conn(), PriceLists::itemsSql());
    items.setParam(QStringLiteral("List"), QString());
    items.setParam(QStringLiteral("MnuCode"), QStringLiteral("a0"));
    items.open();
    EXPECT_EQ(items.rowCount(), 2); // "Temporary" is stored with a Null list

    db::Dataset groups(&conn(), PriceLists::groupsSql());
    groups.setParam(QStringLiteral("List"), QString());
    groups.open();
    EXPECT_EQ(groups.rowCount(), 3); // Crowns c0, Restorative a0, Restorative x0
}

TEST(PriceListsRate, ReadsPointDecimalsAndRefusesText)
{
    // Surrounding blanks are trimmed and point decimals are read. Trailing text, nan, zero and
    // negatives are refused, yet 0.9 passes, so rates below 1 are allowed as long as they are
    // positive.
    EXPECT_DOUBLE_EQ(PriceLists::parseRate(QStringLiteral(" 1.25 ")), 1.25);
    EXPECT_DOUBLE_EQ(PriceLists::parseRate(QStringLiteral("2")), 2.0);
    EXPECT_THROW(PriceLists::parseRate(QStringLiteral("1.1x")), PriceLists::Refused);
    EXPECT_THROW(PriceLists::parseRate(QStringLiteral("nan")), PriceLists::Refused);
    for (const char *nothingOrLess : {"0", "-1", "-0.5", "0.0"})
        EXPECT_THROW(PriceLists::parseRate(QLatin1String(nothingOrLess)), PriceLists::Refused)
            << nothingOrLess;
    EXPECT_DOUBLE_EQ(PriceLists::parseRate(QStringLiteral("0.9")), 0.9);
}

} // namespace
