// The cash ledger's writes, lists and sums: owners kept apart, keys from the engine, one date
// predicate, exact sums.
#include "LedgerFixture.h"

#include "accounts/Ledger.h"

#include "db/DbError.h"

#include <gmock/gmock.h>

namespace {

// Keeps the ids in the order the ledger returned them, so ElementsAre checks the sort order as
// well as membership.
std::vector<qlonglong> idsOf(const std::vector<LedgerEntry> &entries)
{
    std::vector<qlonglong> ids;
    for (const LedgerEntry &e : entries)
        ids.push_back(e.id);
    return ids;
}

class LedgerTest : public LedgerFixture
{
protected:
    // The writer's two values are stamped on rows the ledger writes: the insert test reads them
    // back as DrID 3 and ClinicID 2, and an update keeps DrID 3.
    Ledger ledger{db.conn(), LedgerWriter{QVariant(3), QVariant(2)}};
};

TEST_F(LedgerTest, OwnersOnTheSameNumberSeeOnlyTheirOwnRows)
{
    using ::testing::ElementsAre;
    // Rows come back in date order: Jan 10 (p4), then March 1, 15, 18, 20 and 31, then April 2
    // (p5). The Null-kind row p6 counts as the patient's. The laboratory's and distributor's rows
    // on number 7, the clinic row (PatID 0) and patient 8 are left out.
    EXPECT_THAT(idsOf(ledger.entries({LedgerOwner::patient(Owner)})),
                ElementsAre(p4, p1, p2, p7, p6, p3, p5));
    EXPECT_THAT(idsOf(ledger.entries({LedgerOwner::laboratory(Owner)})), ElementsAre(labOld, lab));
    EXPECT_THAT(idsOf(ledger.entries({LedgerOwner::distributor(Owner)})), ElementsAre(dist));
    EXPECT_THAT(idsOf(ledger.entries({LedgerOwner::clinic()})), ElementsAre(clinic));

    // Only labOld falls outside: it is posted, and the filter asks for new rows. That leaves lab,
    // whose withdrawal of 300 is the laboratory's payment and whose discount is 30.
    const LedgerTotals labNew = ledger.totals(
        {LedgerOwner::laboratory(Owner), PostState::New, {QDate(2024, 1, 1), QDate(2024, 3, 31)}});
    EXPECT_EQ(labNew.paid(LedgerKind::Laboratory).toString(QLocale::c()), "300");
    EXPECT_EQ(labNew.discount.toString(QLocale::c()), "30");
    // Balance is due less paid less discount: 300 - 300 - 30 = -30.
    EXPECT_EQ(Ledger::balance(Money::fromUnits(300), labNew.paid(LedgerKind::Laboratory),
                              labNew.discount).toString(QLocale::c()), "-30");
}

TEST_F(LedgerTest, DateRangeTakesInTheLastDayWithItsTimeAndListAndSumAgree)
{
    LedgerFilter march{LedgerOwner::patient(Owner), PostState::New,
                       {QDate(2024, 3, 1), QDate(2024, 3, 31)}};
    const std::vector<LedgerEntry> listed = ledger.entries(march);
    // p4 is excluded as posted and p5 as April; p3 is stamped 17:45 on March 31 and is still
    // inside the range.
    EXPECT_THAT(idsOf(listed), ::testing::ElementsAre(p1, p2, p7, p6, p3));
    Money listedSum;
    for (const LedgerEntry &e : listed)
        listedSum += e.deposit;
    // Money compares exactly: 10.10 + 20.20 + 4 + 2.5 + 5 must give 41.8 both from the list and
    // from the engine's sum, with no floating drift.
    EXPECT_EQ(ledger.totals(march).deposit, listedSum);
    EXPECT_EQ(listedSum.toString(QLocale::c()), "41.8");

    // A one-day range: the day of the time-stamped row, and the day after it.
    march.range = {QDate(2024, 3, 31), QDate(2024, 3, 31)};
    // A range ending on a day takes in that whole day, time included; p5 on April 2 stays out of
    // April 1.
    EXPECT_EQ(idsOf(ledger.entries(march)), std::vector<qlonglong>{p3});
    march.range = {QDate(2024, 4, 1), QDate(2024, 4, 1)};
    EXPECT_TRUE(ledger.entries(march).empty());
}

TEST_F(LedgerTest, EmptyDoctorFiltersNothingAndTypedWildcardsAreLiteral)
{
    LedgerFilter filter{LedgerOwner::patient(Owner)};
    // The filter has only an owner set, so it takes every post state and every doctor.
    EXPECT_EQ(ledger.entries(filter).size(), 7u); // Null and empty doctors included
    filter.doctor = "adel";
    // The doctor is matched without regard to case, as part of the name: "adel" finds "Dr Adel"
    // but not "Dr Sara", the Null doctor or the empty one.
    EXPECT_EQ(idsOf(ledger.entries(filter)), (std::vector<qlonglong>{p4, p1, p2, p5}));
    filter.doctor = "%";
    // % and _ are searched as literal characters, so neither acts as a wildcard matching all
    // doctors or any single letter.
    EXPECT_TRUE(ledger.entries(filter).empty());
    filter.doctor = "Dr_Adel";
    EXPECT_TRUE(ledger.entries(filter).empty());
}

TEST_F(LedgerTest, InsertWritesTheRowAndReturnsTheEnginesKey)
{
    LedgerEntry entry;
    entry.owner = LedgerOwner::patient(Owner);
    // Minor units are thousandths: 10100 is stored as Dep 10.1, and 99990 later as 99.99.
    entry.deposit = Money::fromMinor(10100);
    entry.discount = Money::fromMinor(20200);
    entry.doctor = "Dr Adel";
    const qlonglong id = ledger.insert(entry);
    ASSERT_GT(id, 0);

    db::Statement q(db.conn(), "Select * From Accounts Where ID=:ID");
    q.bind("ID", id);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("Date").toString(), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_TRUE(q.value("Date1").isNull());
    EXPECT_EQ(q.value("Dep").toDouble(), 10.1);
    EXPECT_EQ(q.value("Wit").toDouble(), 0.0);
    EXPECT_EQ(q.value("PatID").toLongLong(), Owner);
    EXPECT_EQ(q.value("MainID").toLongLong(), 0);
    EXPECT_EQ(q.value("Note").toString(), "");
    // An unset note is written as an empty string, not as Null.
    EXPECT_FALSE(q.value("Note").isNull());
    EXPECT_EQ(q.value("ClrIndx").toLongLong(), 0);
    EXPECT_EQ(q.value("Flg").toLongLong(), 0);
    EXPECT_EQ(q.value("Posted").toLongLong(), 0);
    EXPECT_EQ(q.value("DrID").toLongLong(), 3);
    EXPECT_EQ(q.value("ClinicID").toLongLong(), 2);

    // A laboratory row keeps its entry date (today when none is given).
    LedgerEntry paid;
    paid.owner = LedgerOwner::laboratory(Owner);
    paid.date = QDate(2024, 2, 2);
    paid.withdrawal = Money::fromUnits(40);
    const qlonglong labId = ledger.insert(paid);
    EXPECT_EQ(value("Select Date1 From Accounts Where ID=:ID", labId).toString(),
              QDate::currentDate().toString(Qt::ISODate));
    // A laboratory owner is written with MainID 10, where a patient row gets 0.
    EXPECT_EQ(value("Select MainID From Accounts Where ID=:ID", labId).toLongLong(), 10);
    EXPECT_NE(labId, id);
}

TEST_F(LedgerTest, WritesNameTheRowByKeyAndOwnerAndNeverTouchAnotherOwnersRow)
{
    // The laboratory's, distributor's and other patient's rows are captured column by column, so
    // any change made by a rejected write shows up below.
    const QString before = othersSnapshot();

    // The laboratory's row, addressed as if it were the patient's of the same number.
    LedgerEntry wrong = ledger.entries({LedgerOwner::laboratory(Owner)}).back();
    ASSERT_EQ(wrong.id, lab);
    wrong.owner = LedgerOwner::patient(Owner);
    const LedgerEntry wrongAsRead = wrong;
    wrong.deposit = Money::fromUnits(1);
    // update is given both the edited entry and the entry as it was read.
    EXPECT_THROW(ledger.update(wrong, wrongAsRead), db::DbError);
    EXPECT_THROW(ledger.remove(lab, LedgerOwner::patient(Owner)), db::DbError);
    EXPECT_THROW(ledger.setPosted(dist, LedgerOwner::patient(Owner), true), db::DbError);
    // p1 belongs to patient 7, so naming patient 8 as its owner is rejected like the other
    // mismatched owners.
    EXPECT_THROW(ledger.remove(p1, LedgerOwner::patient(8)), db::DbError);
    EXPECT_EQ(othersSnapshot(), before);

    // The patient's own row: rewritten, its owner kept.
    LedgerEntry own = ledger.entries({LedgerOwner::patient(Owner)}).front();
    ASSERT_EQ(own.id, p4);
    const LedgerEntry ownAsRead = own;
    own.deposit = Money::fromMinor(99990);
    own.posted = false;
    own.note = QString();
    // The entry was read unposted-as-posted (p4 is posted); writing it back sets Posted to 0 and
    // keeps owner and DrID.
    ledger.update(own, ownAsRead);
    EXPECT_EQ(value("Select Dep From Accounts Where ID=:ID", p4).toDouble(), 99.99);
    EXPECT_EQ(value("Select Posted From Accounts Where ID=:ID", p4).toLongLong(), 0);
    EXPECT_EQ(value("Select PatID From Accounts Where ID=:ID", p4).toLongLong(), Owner);
    EXPECT_EQ(value("Select DrID From Accounts Where ID=:ID", p4).toLongLong(), 3);

    ledger.setPosted(p1, LedgerOwner::patient(Owner), true);
    EXPECT_EQ(value("Select Posted From Accounts Where ID=:ID", p1).toLongLong(), 1);
    ledger.remove(p2, LedgerOwner::patient(Owner));
    EXPECT_TRUE(value("Select ID From Accounts Where ID=:ID", p2).isNull());
    // The row of unknown kind is the patient's.
    ledger.setPosted(p6, LedgerOwner::patient(Owner), true);

    // The laboratory's own writes reach its row.
    LedgerEntry labRow = ledger.entries({LedgerOwner::laboratory(Owner)}).back();
    const LedgerEntry labAsRead = labRow;
    labRow.withdrawal = Money::fromUnits(310);
    ledger.update(labRow, labAsRead);
    EXPECT_EQ(value("Select Wit From Accounts Where ID=:ID", lab).toDouble(), 310.0);
    // The distributor's row on the same number is untouched by the laboratory's update.
    EXPECT_EQ(value("Select Dep From Accounts Where ID=:ID", dist).toDouble(), 555.0);
}

} // namespace
