// The distributor account's lists and totals, the list of distributors, and the material lines:
// their write-through, their totals and the lookups by code and name.
#include "LedgerFixture.h"

#include "accounts/DistributorAccount.h"
#include "accounts/MaterialLines.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/SqlValue.h"

#include <QHash>

namespace {

// Fixture adding distributor 3 to Orders on top of the shared ledger, with a helper to insert
// material lines and a 2024 range for the totals and list queries.
class DistributorAccountTest : public LedgerFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the database and its ledger rows exist before Orders gets
        // distributor 3.
        LedgerFixture::SetUp();
        db.conn().exec("Insert Into Orders (ID, OrderName, FullName) Values (3, 'Dent Supply', "
                       "'Dent Supply Co.')");
    }

    // Inserts one material line for distributor ord and returns its new id; code, name, price and
    // unit default to empty or 0 for tests that only need dates and totals.
    qlonglong line(qlonglong ord, const QString &date, double total, bool posted,
                   const QString &code = {}, const QString &name = {}, double price = 0,
                   const QString &unit = {})
    {
        db.conn().exec("Insert Into Mat (OrdID, Date, TotPrice, Posted, MatNo, MatName, "
                       "UnitPrice, unit) Values (:OrdID, :Date, :Tot, :Posted, :No, :Name, "
                       ":Price, :Unit)",
                       {{"OrdID", ord}, {"Date", date}, {"Tot", total},
                        {"Posted", posted ? 1 : 0}, {"No", code}, {"Name", name},
                        {"Price", price}, {"Unit", unit}});
        return db.conn().lastInsertId();
    }

    // The whole of 2024, with both end days included.
    const DateRange year{QDate(2024, 1, 1), QDate(2024, 12, 31)};
};

// Only distributor 3's ledger rows inside 2024 count: the patient 3 row, the laboratory 3 row and
// the 2023-12-31 row are left out. Old payments are 100 + 50 = 150 and the old discount is 5. Old
// materials are 150 + 250 = 400, because the 18:00 line on the range's last day is inside and the
// 2025 line is not. Old balance is 400 − 150 − 5 = 245. Every row here is posted, so the open
// figures are all zero.
TEST_F(DistributorAccountTest, Totals_OldSalesAndAnEmptyOpenPeriod)
{
    ledgerRow(20, 3, "2024-02-01", 0, 0, "Dent Supply", true, 100);
    ledgerRow(20, 3, "2024-02-11", 0, 5, "Dent Supply", true, 50);
    ledgerRow(0, 3, "2024-02-12", 900, 9, "Dr Adel", false, 0);     // patient 3
    ledgerRow(10, 3, "2024-02-12", 0, 0, "Lab3", true, 800);        // laboratory 3
    ledgerRow(20, 3, "2023-12-31", 0, 0, "Dent Supply", true, 70);  // before the range
    line(3, "2024-02-01", 150, true);
    line(3, "2024-12-31 18:00:00.000", 250, true);
    line(3, "2025-01-01", 999, true);

    const DistributorTotals totals = DistributorAccount(db.conn(), 3).totals(year);
    EXPECT_EQ(totals.oldMaterials, Money::fromUnits(400));
    EXPECT_EQ(totals.oldPayments, Money::fromUnits(150));
    EXPECT_EQ(totals.oldDiscount, Money::fromUnits(5));
    EXPECT_EQ(totals.oldBalance(), Money::fromUnits(245));
    EXPECT_EQ(totals.materials, Money());
    EXPECT_EQ(totals.payments, Money());
    EXPECT_EQ(totals.balance(), Money());
}

TEST_F(DistributorAccountTest, Lists_ShowTheDistributorsOwnRowsOfTheChosenPeriods)
{
    line(3, "2024-03-01", 10, false);
    line(3, "2024-03-02", 20, true);
    line(Owner, "2024-03-03", 30, false);
    // Opens a fresh dataset with the query applied and returns how many rows it holds.
    const auto count = [&](const SqlQuery &query) {
        db::Dataset rows(&db.conn());
        query.applyTo(rows);
        rows.open();
        return rows.rowCount();
    };
    const DistributorAccount three(db.conn(), 3);
    // New takes the one unposted line, Old the one posted line, and no state takes both; the
    // Owner's line is never counted for distributor 3.
    EXPECT_EQ(count(three.linesQuery(PostState::New, year)), 1);
    EXPECT_EQ(count(three.linesQuery(PostState::Old, year)), 1);
    EXPECT_EQ(count(three.linesQuery(std::nullopt, year)), 2);

    // Distributor 7's payments: its own row only, not patient 7's nor laboratory 7's.
    db::Dataset payments(&db.conn());
    // Owner shares its number with a patient and a laboratory in the fixture; only the ledger row
    // with the distributor's own ID may come back.
    DistributorAccount(db.conn(), Owner).paymentsQuery(std::nullopt, year).applyTo(payments);
    payments.open();
    ASSERT_EQ(payments.rowCount(), 1);
    EXPECT_EQ(payments.value("ID").toLongLong(), dist);
}

// Removing a distributor deletes its Orders row and its own material lines, but not distributor
// 3's line and not its ledger payment.
TEST_F(DistributorAccountTest, RemoveDistributor_DropsItsLinesAndKeepsItsPayments)
{
    const qlonglong id = DistributorAccount::addDistributor(db.conn(), "Ortho Lines");
    line(id, "2024-03-01", 10, false);
    line(3, "2024-03-01", 10, false);
    const qlonglong paid = ledgerRow(20, id, "2024-03-02", 0, 0, "Ortho Lines", false, 10);
    DistributorAccount::removeDistributor(db.conn(), id);
    auto &c = db.conn();
    EXPECT_EQ(c.scalar("Select Count(*) From Orders Where ID=:ID", {{"ID", id}}).toInt(), 0);
    EXPECT_EQ(c.scalar("Select Count(*) From Mat Where OrdID=:ID", {{"ID", id}}).toInt(), 0);
    EXPECT_EQ(c.scalar("Select Count(*) From Mat Where OrdID=3").toInt(), 1);
    EXPECT_EQ(c.scalar("Select Count(*) From Accounts Where ID=:ID", {{"ID", paid}}).toInt(), 1);
}

// The quantity is In when it is nonzero, otherwise Out, and the total is quantity × price rounded
// to the cent. Examples: 7 × 0.0125 = 0.0875 gives 0.09, and 3 × 0.3333 = 0.9999 gives 1.0. A
// missing price, or a zero In with a missing Out, gives a null total. Empty strings for both
// quantities also give null.
TEST(MaterialLinesTotal, QuantityInElseOutTimesThePrice)
{
    struct Case
    {
        QVariant in, out, price, total;
    };
    const Case cases[] = {
        {3, 0, 2.5, 7.5},
        {3, QVariant(), 2.5, 7.5},
        {0, 4, 2.5, 10.0},          // no sign for what went out
        {QVariant(), 4, 2.5, 10.0},
        {0.5, 0, 10.1, 5.05},
        // Prices and quantities keep their decimals; the total is rounded once, to the cent.
        {1000, 0, 0.0125, 12.5},
        {7, 0, 0.0125, 0.09},
        {3, 0, 0.3333, 1.0},
        {0.001, 0, 2.5, 0.0},
        {2.5, 0, 0.001, 0.0},
        {0, 12.75, 0.2, 2.55},
        {100000, 0, 12345.678, 1234567800.0},
        {3, 0, QVariant(), QVariant()},
        {0, QVariant(), 2.5, QVariant()},
        {QStringLiteral(""), QStringLiteral(""), 2.5, QVariant()},
    };
    for (const Case &c : cases) {
        const QVariant total = MaterialLines::lineTotal(c.in, c.out, c.price);
        // Streaming In into the message shows which case failed, since every case runs in one
        // test.
        EXPECT_EQ(total.isNull(), c.total.isNull()) << c.in.toString().toStdString();
        if (!c.total.isNull())
            EXPECT_DOUBLE_EQ(total.toDouble(), c.total.toDouble())
                << c.in.toString().toStdString();
    }
}

// Codes match without regard to case, so "Gl-1" finds distributor 3's February line at price 5. It
// does not find the Owner's later March line at 9, because the distributor's own purchase wins
// over any other distributor's. Only when the distributor has none, as for CMP-2, does another
// distributor's line answer.
TEST_F(DistributorAccountTest, FindByCode_LatestOwnPurchaseElseAnyDistributors)
{
    line(3, "2024-01-01", 0, false, "GL-1", "Glove M", 4, "box");
    line(3, "2024-02-01", 0, false, "gl-1", "Glove M", 5, "box");
    line(Owner, "2024-03-01", 0, false, "GL-1", "Glove M", 9, "pack");
    line(Owner, "2024-03-01", 0, false, "CMP-2", "Composite", 30, "tube");
    const MaterialLines lines(db.conn());

    const auto own = lines.findByCode("Gl-1", 3);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->unitPrice.toDouble(), 5.0);
    const auto elsewhere = lines.findByCode("CMP-2", 3);
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->unit, "tube");
    // The code matches whole: no part of it and no wildcard.
    EXPECT_FALSE(lines.findByCode("GL", 3));
    EXPECT_FALSE(lines.findByCode("GL-_", 3));
    EXPECT_FALSE(lines.findByCode("%", 3));
    EXPECT_FALSE(lines.findByCode("", 3));
}

// Names match by a case-insensitive part of the name, and each distinct name is listed once. A1
// appears twice but "Alginate 500g" is offered once. The own distributor's names come first with
// ordId set. Distributor 3 has no "bond", so the Owner's names come back and ordId is empty.
TEST_F(DistributorAccountTest, NamesContaining_NeedsTwoMatchesAndTheChosenNameFillsFromItsLatest)
{
    line(3, "2024-01-01", 0, false, "A1", "Alginate 500g", 11, "bag");
    line(3, "2024-02-01", 0, false, "A2", "Alginate fast", 12, "bag");
    line(3, "2024-02-05", 0, false, "A1", "Alginate 500g", 13, "bag");
    line(Owner, "2024-02-01", 0, false, "B1", "Bond 5ml", 20, "bottle");
    line(Owner, "2024-02-02", 0, false, "B2", "Bond 3ml", 21, "bottle");
    line(Owner, "2024-02-03", 0, false, "E1", "Etch 50%", 8, "syringe");
    const MaterialLines lines(db.conn());

    const MaterialNames own = lines.namesContaining("algin", 3);
    EXPECT_EQ(own.ordId, std::optional<qlonglong>(3));
    EXPECT_EQ(own.names, QStringList({"Alginate 500g", "Alginate fast"}));
    const MaterialNames elsewhere = lines.namesContaining("bond", 3);
    EXPECT_EQ(elsewhere.ordId, std::nullopt);
    EXPECT_EQ(elsewhere.names, QStringList({"Bond 5ml", "Bond 3ml"}));
    // One match anywhere offers nothing; typed '%' is a percent sign, not "anything".
    EXPECT_TRUE(lines.namesContaining("Etch", 3).names.isEmpty());
    // Only "Etch 50%" holds a percent sign, so a literal match finds one row, which is below the
    // two needed.
    EXPECT_TRUE(lines.namesContaining("%", 3).names.isEmpty());

    // Of the two "Alginate 500g" lines, the one from 2024-02-05 at 13 is the latest. With no
    // distributor given, any distributor's line counts, but for distributor 3 "Bond 3ml" has none.
    EXPECT_EQ(lines.latestNamed("Alginate 500g", 3)->unitPrice.toDouble(), 13.0);
    EXPECT_EQ(lines.latestNamed("Bond 3ml", std::nullopt)->code, "B2");
    EXPECT_FALSE(lines.latestNamed("Bond 3ml", 3));
}

TEST_F(DistributorAccountTest, WriteLine_InsertsWithDefaultsAndUpdatesByItsKey)
{
    auto &c = db.conn();
    // The negative id marks a new row, so write inserts it and returns the engine's key.
    QHash<QString, QVariant> row{{"id", -2}, {"OrdID", 3}, {"OrderName", "Dent Supply"},
                                 {"MatNo", "GL-1"}, {"totIn", 1000.5}, {"UnitPrice", 0.0125},
                                 {"TotPrice", 12.51}, {"Posted", 1}};
    // Columns missing from the hash read as an invalid QVariant, which is what makes write fill
    // its defaults.
    const auto read = [&](const QString &column) { return row.value(column); };
    const MaterialLines lines(c);
    const qlonglong id = lines.write(read);
    EXPECT_EQ(id, c.scalar("Select Max(id) From Mat").toLongLong());
    const auto stored = [&](const char *column) {
        return c.scalar(QStringLiteral("Select %1 From Mat Where id=:ID").arg(column),
                        {{"ID", id}});
    };
    // The expected date text is built by the same SqlValue helper, so the format compares equal.
    const QString today = db::SqlValue::dateText(QDate::currentDate());
    EXPECT_EQ(stored("Date").toString(), today);
    EXPECT_EQ(stored("ExpDate").toString(), today);
    EXPECT_EQ(stored("TotPrice").toDouble(), 12.51);
    EXPECT_EQ(stored("UnitPrice").toDouble(), 0.0125);
    EXPECT_EQ(stored("totIn").toDouble(), 1000.5);
    EXPECT_EQ(stored("Posted").toInt(), 1);
    EXPECT_EQ(stored("Del").toDouble(), 0.0);
    EXPECT_EQ(stored("rem").toString(), "");

    // Giving write the stored id updates that row: the row count stays 1 and only rem changes.
    row["id"] = id;
    row["rem"] = "second box";
    EXPECT_EQ(lines.write(read), id);
    EXPECT_EQ(stored("rem").toString(), "second box");
    EXPECT_EQ(c.scalar("Select Count(*) From Mat").toInt(), 1);

    // Once the row is gone, writing by its id throws instead of inserting it again.
    lines.remove(id);
    EXPECT_THROW(lines.write(read), db::DbError);
}

} // namespace
