// A payment picked in the payment editor and corrected in one box keeps every amount and the
// period the user did not touch.
#include "AccountWindowFixture.h"

#include "accounts/TfrmAddPayment.h"

#include <QLineEdit>

namespace {

class PaymentCorrectionTest : public AccountWindowFixture
{
};

TEST_F(PaymentCorrectionTest, ReceiptNumberCorrected_KeepsTheRowsOtherAmountsAndPeriod)
{
    // A refund paid back to the patient (Wit) in the open period, and a payment of the closed
    // period: only the receipt number is corrected.
    const qlonglong refund = payment(0, "2024-03-03", 0, 0, "Dr Adel", false, 40);
    const struct
    {
        const char *name;
        qlonglong id;
        double wit;
        int posted;
    } cases[] = {{"refund", refund, 40, 0}, {"closed payment", p4, 0, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmAddPayment editor(nullptr, true);
        editor.pickPayment(editor.FDQueryAccounts.find(QStringLiteral("ID"), c.id));
        ASSERT_EQ(editor.TxtID->text(), QString::number(c.id));
        editor.txtNo->setText(QStringLiteral("R-77"));
        ASSERT_TRUE(editor.SaveRecord());
        EXPECT_EQ(column("No", c.id).toString(), QStringLiteral("R-77"));
        EXPECT_EQ(column("Wit", c.id).toDouble(), c.wit);
        EXPECT_EQ(column("Posted", c.id).toInt(), c.posted);
    }
}

// The same payment corrected at another desk after the editor read it: nothing is written over
// it; the user is told what it holds now and may read it again. A payment deleted there is said
// to be gone and is not stored again.
TEST_F(PaymentCorrectionTest,
       PaymentChangedOrDeletedAtAnotherDesk_IsNotWrittenOverAndMayBeReadAgain)
{
    db::Connection otherDesk;
    otherDesk.open(db.path());
    const struct
    {
        const char *name;
        bool deleted;
        bool readAgain;
    } cases[] = {{"changed, No", false, false},
                 {"changed, Yes", false, true},
                 {"deleted", true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qlonglong id = payment(0, "2024-03-04", 60, 0, "Dr Adel", false);
        TfrmAddPayment editor(nullptr, true);
        editor.pickPayment(editor.FDQueryAccounts.find(QStringLiteral("ID"), id));
        ASSERT_EQ(editor.TxtID->text(), QString::number(id));
        if (c.deleted)
            otherDesk.exec(QStringLiteral("Delete From Accounts Where ID=:ID"), {{"ID", id}});
        else
            otherDesk.exec(QStringLiteral("Update Accounts Set Dep=65 Where ID=:ID"), {{"ID", id}});
        prompts.questions.clear();
        prompts.messages.clear();
        prompts.confirmAnswers = {c.readAgain};
        editor.txtDep->setText(QStringLiteral("70"));

        EXPECT_FALSE(editor.SaveRecord());

        const QString told = (prompts.questions + prompts.messages).join(u'\n');
        if (c.deleted) {
            EXPECT_TRUE(told.contains(QStringLiteral("deleted"))) << told.toStdString();
            EXPECT_EQ(db.conn().scalar(QStringLiteral("Select count(*) From Accounts Where ID=:ID"),
                                       {{"ID", id}}).toInt(), 0);
            continue;
        }
        ASSERT_EQ(prompts.questions.size(), 1) << told.toStdString();
        EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("Payments 65")))
            << prompts.questions[0].toStdString();
        EXPECT_EQ(column("Dep", id).toDouble(), 65.0);
        EXPECT_EQ(editor.txtDep->text(), c.readAgain ? QStringLiteral("65") : QStringLiteral("70"));
        if (c.readAgain) {
            // Read again, the editor's own correction goes in over what is stored now.
            editor.txtNote->setText(QStringLiteral("checked"));
            EXPECT_TRUE(editor.SaveRecord());
            EXPECT_EQ(column("Note", id).toString(), QStringLiteral("checked"));
            EXPECT_EQ(column("Dep", id).toDouble(), 65.0);
        }
    }
}

} // namespace
