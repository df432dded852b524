// The laboratory account's lists, totals and work orders on a ledger where a patient, a
// laboratory and a distributor share the number 7.
#include "LedgerFixture.h"

#include "accounts/LabAccount.h"
#include "accounts/Ledger.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/SqlValue.h"

#include <QHash>

namespace {

// Fixture where laboratory 4 has rows in and around May 2024, beside rows of patient 4,
// distributor 4 and laboratory 7 that must never be counted as laboratory 4's.
class LabAccountTest : public LedgerFixture
{
protected:
    void SetUp() override
    {
        LedgerFixture::SetUp();
        auto &c = db.conn();
        c.exec("Insert Into Labs (ID, LabName, FullName) Values (4, 'Lab4', 'Four Dental Lab')");
        // In May this is the laboratory's only open payment: 100 with a discount of 10.
        labPay = ledgerRow(10, 4, "2024-05-10", 0, 10, "Lab4", false, 100);
        ledgerRow(10, 4, "2024-04-30", 0, 0, "Lab4", false, 70);       // before the period
        ledgerRow(10, 4, "2024-05-20", 0, 2, "Lab4", true, 40);        // closed period
        ledgerRow(0, 4, "2024-05-11", 500, 50, "Dr Adel", false, 0);   // patient 4
        ledgerRow(20, 4, "2024-05-12", 0, 5, "Dist4", false, 600);     // distributor 4
        // Open May works are 120 and 180, the latter at 16:00 on the last day. The 999 work falls
        // after May, the 60 work is posted and the 77 work is laboratory 7's.
        work(4, "2024-05-02", 120, false);
        work(4, "2024-05-31 16:00:00.000", 180, false);
        work(4, "2024-06-01", 999, false);                             // after the period
        work(4, "2024-05-15", 60, true);
        work(7, "2024-05-15", 77, false);                              // another laboratory
    }

    // Inserts a work for lab with a fixed EditID of 55, note "shade A2" and UnitPrice 40, which
    // the update check below expects to survive, and returns its id.
    qlonglong work(qlonglong lab, const QString &date, double price, bool posted)
    {
        db.conn().exec("Insert Into Works (LabID, Date, LabPrice, Posted, EditID, Note, "
                       "UnitPrice) Values (:LabID, :Date, :Price, :Posted, 55, 'shade A2', 40)",
                       {{"LabID", lab}, {"Date", date}, {"Price", price},
                        {"Posted", posted ? 1 : 0}});
        return db.conn().lastInsertId();
    }

    const DateRange may{QDate(2024, 5, 1), QDate(2024, 5, 31)};
    qlonglong labPay = 0;
};

// Open balance 300 − 100 − 10 = 190; posted balance 60 − 40 − 2 = 18.
TEST_F(LabAccountTest, Totals_CountOnlyTheLaboratorysRowsOfThePeriod)
{
    const LabAccount account(db.conn(), 4);
    const LabAccountTotals open = account.totals(PostState::New, may);
    EXPECT_EQ(open.works, Money::fromUnits(300));
    EXPECT_EQ(open.payments, Money::fromUnits(100));
    EXPECT_EQ(open.discount, Money::fromUnits(10));
    EXPECT_EQ(open.balance(), Money::fromUnits(190));
    // The closed period, within the same range.
    EXPECT_EQ(open.oldWorks, Money::fromUnits(60));
    EXPECT_EQ(open.oldPayments, Money::fromUnits(40));
    EXPECT_EQ(open.oldDiscount, Money::fromUnits(2));
    EXPECT_EQ(open.oldBalance(), Money::fromUnits(18));

    // Showing the closed period puts it in the first boxes too.
    const LabAccountTotals closed = account.totals(PostState::Old, may);
    EXPECT_EQ(closed.works, Money::fromUnits(60));
    EXPECT_EQ(closed.payments, Money::fromUnits(40));
    EXPECT_EQ(closed.oldBalance(), closed.balance());

    // A laboratory with no rows: every box 0.
    const LabAccountTotals none = LabAccount(db.conn(), 99).totals(PostState::New, may);
    EXPECT_EQ(none.balance(), Money());
    EXPECT_EQ(none.oldBalance(), Money());
}

TEST_F(LabAccountTest, Lists_KeepOwnersApartAndTakeTheWholeLastDay)
{
    const LabAccount account(db.conn(), 4);
    // Each row gives its LabPrice plus its Wit, so the same helper reads amounts from both the
    // works list and the payments list.
    const auto ids = [&](const SqlQuery &query) {
        db::Dataset rows(&db.conn());
        query.applyTo(rows);
        rows.open();
        QList<double> amounts;
        for (int row = 0; row < rows.rowCount(); ++row)
            amounts << rows.value(row, "LabPrice").toDouble() + rows.value(row, "Wit").toDouble();
        return amounts;
    };
    EXPECT_EQ(ids(account.paymentsQuery(PostState::New, may)), QList<double>({100}));
    // The work at 16:00 on May 31 is included, so the range's last day counts whole.
    EXPECT_EQ(ids(account.worksQuery(PostState::New, may)), QList<double>({120, 180}));
    EXPECT_EQ(ids(account.worksQuery(PostState::Old, may)), QList<double>({60}));

    // Laboratory 7 sees neither patient 7's payments nor distributor 7's.
    const QList<double> seven = ids(LabAccount(db.conn(), Owner).paymentsQuery(
        PostState::New, {QDate(2024, 1, 1), QDate(2024, 12, 31)}));
    // Laboratory 7's only payment in 2024 is 300; patient 7's and distributor 7's rows do not
    // appear.
    EXPECT_EQ(seven, QList<double>({300}));
}

// The range runs from the earlier of today and the laboratory's first row to the later of today
// and its last row. Here that is the 2024-04-30 payment and the 2024-06-01 work. Today past the
// last row stays the end, and a laboratory with no rows gets today at both ends.
TEST_F(LabAccountTest, FullRange_WidensTodayToTheLaboratorysFirstAndLastRows)
{
    const LabAccount account(db.conn(), 4);
    EXPECT_EQ(account.fullRange(QDate(2024, 5, 5)).from, QDate(2024, 4, 30));
    EXPECT_EQ(account.fullRange(QDate(2024, 5, 5)).to, QDate(2024, 6, 1));
    EXPECT_EQ(account.fullRange(QDate(2030, 1, 1)).to, QDate(2030, 1, 1));
    const DateRange empty = LabAccount(db.conn(), 99).fullRange(QDate(2024, 5, 5));
    EXPECT_EQ(empty.from, QDate(2024, 5, 5));
    EXPECT_EQ(empty.to, QDate(2024, 5, 5));
}

TEST_F(LabAccountTest, WriteWork_InsertsWithTheEnginesKeyAndUpdatesOnlyWhatTheRowHolds)
{
    auto &c = db.conn();
    QHash<QString, QVariant> row{{"ID", -1}, {"LabID", 4}, {"LabName", "Lab4"},
                                 {"Name", "Ann Smith"}, {"WrkText", "Crown"}};
    const auto read = [&](const QString &column) { return row.value(column); };
    // ID −1 inserts a new work; fields the row lacks get today's date, a price of 0 and an empty
    // note.
    const qlonglong id = LabAccount::writeWork(c, read);
    EXPECT_EQ(id, c.scalar("Select Max(ID) From Works").toLongLong());
    EXPECT_EQ(c.scalar("Select LabID From Works Where ID=:ID", {{"ID", id}}).toInt(), 4);
    EXPECT_EQ(c.scalar("Select Date From Works Where ID=:ID", {{"ID", id}}).toString(),
              db::SqlValue::dateText(QDate::currentDate()));
    EXPECT_EQ(c.scalar("Select LabPrice From Works Where ID=:ID", {{"ID", id}}).toDouble(), 0.0);
    EXPECT_EQ(c.scalar("Select Note From Works Where ID=:ID", {{"ID", id}}).toString(), "");

    // Ticking "Send" on a stored order keeps what it already held.
    const qlonglong stored = work(4, "2024-05-02", 120, false);
    c.exec("Update Works Set UnitPrice=0.0125 Where ID=:ID", {{"ID", stored}});
    db::Dataset works(&c, "Select * From Works Where ID=:ID");
    works.setParam("ID", stored);
    works.open();
    const auto fromStored = [&](const QString &column) {
        // Every column is read back from the stored row except Don, which is ticked.
        return column == QStringLiteral("Don") ? QVariant(1) : works.value(column);
    };
    // The update keeps EditID 55, the note and UnitPrice 0.0125 as they were stored, so no value
    // is lost or rounded on the way.
    EXPECT_EQ(LabAccount::writeWork(c, fromStored), stored);
    EXPECT_EQ(c.scalar("Select Don From Works Where ID=:ID", {{"ID", stored}}).toInt(), 1);
    EXPECT_EQ(c.scalar("Select EditID From Works Where ID=:ID", {{"ID", stored}}).toInt(), 55);
    EXPECT_EQ(c.scalar("Select Note From Works Where ID=:ID", {{"ID", stored}}).toString(),
              "shade A2");
    EXPECT_EQ(c.scalar("Select UnitPrice From Works Where ID=:ID", {{"ID", stored}}).toDouble(),
              0.0125);

    // A row deleted meanwhile is reported, not passed for written.
    LabAccount::removeWork(c, stored);
    // With the row removed, writeWork throws and creates no row under that ID.
    EXPECT_THROW(LabAccount::writeWork(c, fromStored), db::DbError);
    EXPECT_EQ(c.scalar("Select Count(*) From Works Where ID=:ID", {{"ID", stored}}).toInt(), 0);
}

TEST_F(LabAccountTest, AddLaboratory_StoresTypedTextAsAValue)
{
    // Quotes and SQL text in the name must come back unchanged as the laboratory's name.
    const QString name = QStringLiteral("O'Brien Lab'); Drop Table Labs; --");
    const qlonglong id = LabAccount::addLaboratory(db.conn(), name);
    EXPECT_EQ(db.conn().scalar("Select LabName From Labs Where ID=:ID", {{"ID", id}}).toString(),
              name);
}

} // namespace
