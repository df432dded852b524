// The day book lists every owner's ledger rows. Correcting the note of a laboratory's payment
// there must leave the row the laboratory's, names included: the current patient's name is for
// rows typed new, not for another owner's row that has no name.
#include "AccountWindowFixture.h"

#include "accounts/LedgerJournal.h"
#include "accounts/TfrmDayAcc.h"
#include "widgets/DbGrid.h"

namespace {

class DayBookOwnersTest : public AccountWindowFixture
{
};

TEST_F(DayBookOwnersTest, NoteOfALaboratoryRow_KeepsItsOwnNames)
{
    db.conn().exec("Insert Into Accounts (Date, Dep, Wit, Del, PatID, MainID, Posted, DrNo, "
                   "AccName, PatName) Values ('2024-03-09', 0, 70, 0, 7, 10, 0, '', '', '')");
    const qlonglong labRow = db.conn().lastInsertId();
    TfrmDayAcc w;
    db::Dataset *rows = w.FDQueryDep();
    const int row = rows->find(QStringLiteral("ID"), labRow);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(rows->moveTo(row));
    rows->setValue(QStringLiteral("Note"), QStringLiteral("impression tray"));
    ASSERT_TRUE(w.paymentsGrid()->post());

    EXPECT_EQ(column("Note", labRow).toString(), QStringLiteral("impression tray"));
    EXPECT_EQ(column("MainID", labRow).toInt(), 10);
    EXPECT_EQ(column("AccName", labRow).toString().toStdString(), "");
    EXPECT_EQ(column("PatName", labRow).toString().toStdString(), "");
}

// A payment typed here is the current patient's; corrected after it was written, it stays so,
// names included.
TEST_F(DayBookOwnersTest, TypedRowCorrectedLater_StaysTheCurrentPatientsWithItsNames)
{
    TfrmDayAcc w;
    ASSERT_TRUE(w.paymentsGrid()->appendRow());
    db::Dataset *rows = w.FDQueryDep();
    rows->setValue(QStringLiteral("Dep"), 12);
    ASSERT_TRUE(w.paymentsGrid()->post());
    const qlonglong typed = db.conn().scalar("Select Max(ID) From Accounts").toLongLong();
    ASSERT_TRUE(rows->moveTo(rows->find(QStringLiteral("ID"), typed)));
    rows->setValue(QStringLiteral("Note"), QStringLiteral("cash"));
    ASSERT_TRUE(w.paymentsGrid()->post());
    EXPECT_FALSE(w.payments()->ledgerGrid()->hasUnsaved());

    EXPECT_EQ(column("Note", typed).toString(), QStringLiteral("cash"));
    EXPECT_EQ(column("PatID", typed).toLongLong(), Owner);
    EXPECT_EQ(column("MainID", typed).toInt(), 0);
    EXPECT_EQ(column("AccName", typed).toString(), QStringLiteral("Ann Smith"));
    EXPECT_EQ(column("PatName", typed).toString(), QStringLiteral("Ann Smith"));
}

} // namespace
