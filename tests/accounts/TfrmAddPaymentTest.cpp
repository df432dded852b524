// The payment editor: a new payment or a correction of one picked from the patient's list,
// always for the patient it was opened for, and its printed receipt.
#include "AccountWindowFixture.h"

#include "accounts/TfrmAddPayment.h"
#include "reports/Report.h"
#include "widgets/DateEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>

using testing::Contains;

namespace {

// Adds only pick, which finds a payment's row in the editor's account list by ID and loads it as a
// choice from the list would. ASSERT_GE returns from pick alone, so a missing ID fails the test
// but the caller carries on.
class TfrmAddPaymentTest : public AccountWindowFixture
{
protected:
    static void pick(TfrmAddPayment &editor, qlonglong id)
    {
        const int row = editor.FDQueryAccounts.find(QStringLiteral("ID"), id);
        ASSERT_GE(row, 0);
        editor.pickPayment(row);
    }
};

TEST_F(TfrmAddPaymentTest, Opening_ShowsANewPaymentBesideThePatientsOwnList)
{
    // Opened with true, the editor has set the shared LoginContext's NewRecordMode. Clicking
    // Button2 clears it again.
    TfrmAddPayment editor(nullptr, true);
    EXPECT_TRUE(LoginContext::instance().NewRecordMode);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Add Paymnet"));
    EXPECT_EQ(editor.txtFirstName->text(), QStringLiteral("Ann"));
    EXPECT_EQ(editor.TxtID->text(), QStringLiteral("0"));
    EXPECT_EQ(editor.CmbDate->date(), QDate::currentDate());
    for (QLineEdit *box : {editor.txtDep, editor.txtDel, editor.txtNo})
        EXPECT_EQ(box->text(), QStringLiteral("0"));
    // Patient 7's rows only: not the laboratory's, the distributor's or the clinic's.
    EXPECT_EQ(editor.FDQueryAccounts.rowCount(), 7);
    EXPECT_EQ(editor.FDQueryAccounts.find(QStringLiteral("ID"), lab), -1);
    EXPECT_EQ(editor.FDQueryAccounts.find(QStringLiteral("ID"), dist), -1);

    // Picking a row loads it, amounts as plain text.
    pick(editor, p2);
    EXPECT_EQ(editor.TxtID->text(), QString::number(p2));
    // Amounts come back as plain text, for example 20.2 rather than 20.20.
    EXPECT_EQ(editor.txtDep->text(), QStringLiteral("20.2"));
    EXPECT_EQ(editor.txtDel->text(), QStringLiteral("1.5"));
    EXPECT_EQ(editor.CmbDate->date(), QDate(2024, 3, 15));
    EXPECT_EQ(editor.CmbTrDr->currentText(), QStringLiteral("Dr Adel"));
    editor.Button2->click();
    EXPECT_FALSE(LoginContext::instance().NewRecordMode);
}

TEST_F(TfrmAddPaymentTest, Save_CorrectsThePickedPaymentKeepingItsDateAndPeriod)
{
    // The snapshot of the other owners' rows is taken before the save and compared after it, so
    // the save may change p4 only.
    const QString before = othersSnapshot();
    TfrmAddPayment editor(nullptr, true);
    pick(editor, p4); // a payment of the closed period, first in the list and current
    editor.txtNo->setText(QStringLiteral("R-9"));
    EXPECT_TRUE(editor.SaveRecord());
    // Only the receipt number was typed. The date, amount, posted flag, account name and DrID (the
    // signed-in admin) come back as p4 held them.
    EXPECT_EQ(column("No", p4).toString(), QStringLiteral("R-9"));
    EXPECT_EQ(column("Date", p4).toString(), QStringLiteral("2024-01-10"));
    EXPECT_EQ(column("Dep", p4).toDouble(), 100.0);
    EXPECT_EQ(column("Posted", p4).toInt(), 1);
    EXPECT_EQ(column("AccName", p4).toString(), QStringLiteral("Ann Smith"));
    EXPECT_EQ(column("DrID", p4).toInt(), adminId);
    EXPECT_EQ(othersSnapshot(), before);
}

TEST_F(TfrmAddPaymentTest, SaveNew_AddsACopyWithThePickedDateAndTheEnginesKey)
{
    TfrmAddPayment editor(nullptr, true);
    pick(editor, p2);
    editor.txtNo->setText(QStringLiteral("R-10"));
    const qlonglong rows = rowCount();
    editor.cmdSaveNewClick();
    // Save New accepts the dialog and puts the inserted key in TxtID, which must be the highest ID
    // in Accounts. The copy keeps p2's date and deposit, and p2 keeps its empty No.
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(rowCount(), rows + 1);
    const qlonglong key = editor.TxtID->text().toLongLong();
    EXPECT_EQ(key, db.conn().scalar("Select Max(ID) From Accounts").toLongLong());
    EXPECT_EQ(column("Date", key).toString(), QStringLiteral("2024-03-15"));
    EXPECT_EQ(column("Dep", key).toDouble(), 20.2);
    EXPECT_EQ(column("No", key).toString(), QStringLiteral("R-10"));
    EXPECT_EQ(column("PatID", key).toLongLong(), Owner);
    EXPECT_EQ(column("No", p2).toString(), QString()); // the original is untouched
}

TEST_F(TfrmAddPaymentTest, BoxesThatAreNotNumbers_WriteNothingAndKeepTheDialogOpen)
{
    // Each case fills txtDep, txtDel and TxtID. Only when all three read as numbers does the save
    // succeed, adding one row and no message. Otherwise it adds one message and no row.
    struct Case { const char *dep; const char *del; const char *id; bool saves; };
    const Case cases[] = {
        {"", "0", "0", false},
        {"12x", "0", "0", false},
        {"5", "abc", "0", false},
        {"5", "0", "seven", false},
        {"0", "0", "0", true},
        {"7,5", "0", "0", false}, // grouping or a foreign separator is not a number here
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dep);
        TfrmAddPayment editor(nullptr, false);
        editor.txtDep->setText(QString::fromLatin1(c.dep));
        editor.txtDel->setText(QString::fromLatin1(c.del));
        editor.TxtID->setText(QString::fromLatin1(c.id));
        const qlonglong rows = rowCount();
        const qsizetype messages = prompts.messages.size();
        EXPECT_EQ(editor.SaveRecord(), c.saves);
        EXPECT_EQ(rowCount(), rows + (c.saves ? 1 : 0));
        EXPECT_EQ(prompts.messages.size(), messages + (c.saves ? 0 : 1));
    }
}

// An amount paid or given off is money: kept to the cent, rounded once from every digit typed.
TEST_F(TfrmAddPaymentTest, TypedAmounts_KeptToTheCent)
{
    // 10.005 rounds up to 10.01, 10.0049 rounds to 10.0, -0.125 rounds away from zero to -0.13,
    // and 7.5 is stored as it is. The same text goes into both amount boxes.
    const struct
    {
        const char *typed;
        double stored;
    } cases[] = {{"10.005", 10.01}, {"10.0049", 10.0}, {"-0.125", -0.13}, {"7.5", 7.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        TfrmAddPayment editor(nullptr, true);
        editor.txtDep->setText(QString::fromLatin1(c.typed));
        editor.txtDel->setText(QString::fromLatin1(c.typed));
        ASSERT_TRUE(editor.SaveRecord());
        const qlonglong key = editor.TxtID->text().toLongLong();
        EXPECT_DOUBLE_EQ(column("Dep", key).toDouble(), c.stored);
        EXPECT_DOUBLE_EQ(column("Del", key).toDouble(), c.stored);
    }
}

TEST_F(TfrmAddPaymentTest, Save_BelongsToThePatientTheDialogWasOpenedFor)
{
    TfrmAddPayment editor(nullptr, true);
    editor.txtDep->setText(QStringLiteral("15"));
    editor.CmbTrDr->setEditText(QStringLiteral("Dr Typed"));
    // The card moves to patient 8 after the dialog opens. The payment is still stored for Owner
    // under that patient's name, with the doctor text as typed into the combo and MainID 0.
    selectPatient(8);
    EXPECT_TRUE(editor.SaveRecord());
    const qlonglong key = editor.TxtID->text().toLongLong();
    EXPECT_EQ(column("PatID", key).toLongLong(), Owner);
    EXPECT_EQ(column("PatName", key).toString(), QStringLiteral("Ann Smith"));
    EXPECT_EQ(column("DrNo", key).toString(), QStringLiteral("Dr Typed"));
    EXPECT_EQ(column("MainID", key).toInt(), 0);
}

TEST_F(TfrmAddPaymentTest, Correction_OfAnotherOwnersRowIsRefused)
{
    const QString before = othersSnapshot();
    TfrmAddPayment editor(nullptr, true);
    // The laboratory row's ID is typed into TxtID rather than picked from the list. The save fails
    // with one message, and no other owner's row changes.
    editor.TxtID->setText(QString::number(lab));
    editor.txtDep->setText(QStringLiteral("0"));
    EXPECT_FALSE(editor.SaveRecord());
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(othersSnapshot(), before);
}

TEST_F(TfrmAddPaymentTest, Receipt_ShowsClinicPatientAmountDateAndNumber)
{
    // p2 gets a receipt number in the database. The refresh and the pick load it into the editor
    // before prepareReceipt fills the report.
    db.conn().exec("Update Accounts Set No='R-77' Where ID=:ID", {{"ID", p2}});
    TfrmAddPayment editor(nullptr, true);
    editor.FDQueryAccounts.refresh();
    pick(editor, p2);
    reports::Report receipt;
    editor.prepareReceipt(receipt);
    // The receipt must fit on one page, and its texts must include the clinic and patient names,
    // the amounts 20.2 and 1.5, the date as dd/MM/yyyy and the number R-77.
    const reports::PreparedReport pages = receipt.prepare();
    ASSERT_EQ(pages.pageCount(), 1);
    const QStringList texts = pages.pageTexts(0);
    for (const char *text : {"Smile Clinic", "Ann Smith", "20.2", "15/03/2024", "R-77", "1.5"})
        EXPECT_THAT(texts, Contains(QString::fromLatin1(text)));
}

} // namespace
