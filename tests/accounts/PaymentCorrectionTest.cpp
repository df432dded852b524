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

} // namespace
