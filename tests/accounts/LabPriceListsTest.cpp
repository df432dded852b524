/*
 * Tests laboratory price lists against a test database: saving price-list rows, adding and
 * deleting laboratories, and choosing the preferred laboratory for a Main and sub1 pair. Each test
 * works through one LabPriceLists object on the fixture's connection. It then reads the outcome
 * back with queries that bind the row or laboratory id. Saving inserts when the row has no id and
 * updates when it carries one. Deleting a laboratory removes its price list but not its works or
 * ledger rows, and either everything goes or nothing does.
 */
#include "treatment/LabPriceLists.h"

#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class LabPriceListsTest : public testing::Test
{
protected:
    // The column name is formatted into the SQL and the id is bound, so callers pass only column
    // names of LabEdit.
    QVariant column(const QString &name, qlonglong id)
    {
        return db.conn().scalar(QStringLiteral("Select %1 From LabEdit Where ID = :ID").arg(name),
                                {{"ID", id}});
    }
    int count(const QString &sql, qlonglong id)
    {
        return db.conn().scalar(sql, {{"ID", id}}).toInt();
    }

    TestDatabase db;
    // Declared after db, so the connection exists before lists is built on it.
    LabPriceLists lists{db.conn()};
};

// A row with a null ID is inserted. Blank Days becomes 3 and every colour becomes 255. Price,
// Checked, Units and Hach are stored as 0, even though this row carried 4 and 6 for Units and
// Hach.
TEST_F(LabPriceListsTest, SaveRow_InsertsWithBlanksFilledThenUpdatesTheSameRow)
{
    const qlonglong lab = lists.addLab(QStringLiteral("Lab A"));
    const qlonglong id = lists.saveRow({{"ID", QVariant()},
                                        {"LabID", lab},
                                        {"LabName", "Lab A"},
                                        {"Main", "Crowns"},
                                        {"sub1", "Zirconia crown"},
                                        {"Days", QString()},
                                        {"Units", 4},
                                        {"Hach", 6}});
    ASSERT_GT(id, 0);
    EXPECT_EQ(column("Days", id).toInt(), 3);
    for (const char *colour : {"Color", "Clr", "TFclr", "THclr"})
        EXPECT_EQ(column(colour, id).toInt(), 255) << colour;
    EXPECT_EQ(column("Units", id).toInt(), 0);
    EXPECT_EQ(column("Hach", id).toInt(), 0);
    EXPECT_EQ(column("Price", id).toDouble(), 0.0);
    EXPECT_EQ(column("Checked", id).toInt(), 0);
    EXPECT_EQ(column("MnuCode", id).toString(), QString());

    // A later change of the saved row updates it instead of inserting another.
    EXPECT_EQ(lists.saveRow({{"id", id}, {"LabID", lab}, {"Main", "Crowns"},
                             {"sub1", "Zirconia crown"}, {"Price", 40.5}, {"Days", 7},
                             {"Checked", true}}),
              id);
    EXPECT_EQ(count("Select Count(*) From LabEdit", 0), 1);
    EXPECT_EQ(column("Price", id).toDouble(), 40.5);
    EXPECT_EQ(column("Days", id).toInt(), 7);
    EXPECT_EQ(column("Checked", id).toInt(), 1);
}

TEST_F(LabPriceListsTest, DeleteLab_RemovesItsPriceListButKeepsWorksAndLedgerRows)
{
    auto &c = db.conn();
    c.exec("Insert Into Labs (ID, LabName) Values (5, 'Five'), (6, 'Six')");
    for (int lab : {5, 5, 6})
        lists.saveRow({{"LabID", lab}, {"Main", "Crowns"}, {"sub1", "Zirconia crown"}});
    c.exec("Insert Into Works (LabID, PatID) Values (5, 1)");
    c.exec("Insert Into Accounts (PatID, MainID, Wit) Values (5, 10, 100)");

    // Returns 2, the number of laboratory 5's price-list rows; laboratory 6's row is left alone.
    EXPECT_EQ(lists.deleteLab(5), 2);

    EXPECT_EQ(count("Select Count(*) From Labs Where ID = :ID", 5), 0);
    EXPECT_EQ(count("Select Count(*) From LabEdit Where LabID = :ID", 5), 0);
    EXPECT_EQ(count("Select Count(*) From LabEdit Where LabID = :ID", 6), 1);
    EXPECT_EQ(count("Select Count(*) From Works Where LabID = :ID", 5), 1);
    EXPECT_EQ(count("Select Count(*) From Accounts Where PatID = :ID", 5), 1);
}

TEST_F(LabPriceListsTest, DeleteLab_FailingHalfWay_DeletesNothing)
{
    auto &c = db.conn();
    c.exec("Insert Into Labs (ID, LabName) Values (5, 'Five')");
    lists.saveRow({{"LabID", 5}, {"Main", "Crowns"}, {"sub1", "Zirconia crown"}});
    // The trigger makes deleting the Labs row fail after the price list could already have been
    // deleted.
    c.exec("Create Trigger NoLabDelete Before Delete On Labs "
           "Begin Select Raise(Abort, 'refused'); End");

    EXPECT_THROW(lists.deleteLab(5), db::DbError);

    // Laboratory 5's price-list row is still there, so the failed delete was undone as a whole.
    EXPECT_EQ(count("Select Count(*) From LabEdit Where LabID = :ID", 5), 1);
    EXPECT_EQ(count("Select Count(*) From Labs Where ID = :ID", 5), 1);
}

TEST_F(LabPriceListsTest, AddLab_StoresTheNameAsTyped)
{
    const QString name = QStringLiteral("O'Brien \"Dental\" Lab; Drop Table Labs");
    const qlonglong id = lists.addLab(name);
    EXPECT_EQ(db.conn().scalar("Select LabName From Labs Where ID = :ID", {{"ID", id}}), name);
}

// An unknown pair finds nothing. Among unflagged rows the oldest wins, laboratory 1. Once rows are
// flagged, the oldest flagged row wins, laboratory 3 at 30, even over the older unflagged ones.
TEST_F(LabPriceListsTest, Preferred_FlaggedRowFirstThenOldest)
{
    // Saves a price-list row for the same Main and sub1 pair and names the laboratory after its
    // number, so the chosen row's name can be checked.
    const auto row = [this](int lab, double price, bool flagged) {
        return lists.saveRow({{"LabID", lab}, {"LabName", QStringLiteral("Lab %1").arg(lab)},
                              {"Main", "Crowns"}, {"sub1", "Zirconia crown"}, {"Price", price},
                              {"Checked", flagged}});
    };
    EXPECT_FALSE(lists.preferred("Crowns", "Zirconia crown"));

    row(1, 10, false);
    row(2, 20, false);
    EXPECT_EQ(lists.preferred("Crowns", "Zirconia crown")->labId.toInt(), 1);

    row(3, 30, true);
    row(4, 40, true);
    const auto chosen = lists.preferred("Crowns", "Zirconia crown");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->labId.toInt(), 3);
    EXPECT_EQ(chosen->labName.toString(), QStringLiteral("Lab 3"));
    EXPECT_EQ(chosen->price.toDouble(), 30.0);

    EXPECT_FALSE(lists.preferred("Crowns", "Full metal crown"));
}

} // namespace
