// The summary accounts window: the six results follow the grouping; the text totals follow the
// period and the doctor.
#include "AccountWindowFixture.h"

#include "accounts/TfrmSumAcc.h"
#include "widgets/DateEdit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

class TfrmSumAccTest : public AccountWindowFixture
{
};

TEST_F(TfrmSumAccTest, Opening_ShowsAllTimeResultsAndTheStoredDaysTotals)
{
    TfrmSumAcc w;
    w.show();
    ASSERT_EQ(w.FDQueryDep.rowCount(), 1);
    // At opening no grouping is chosen, so the deposit query returns one all-time row whose Year
    // is null.
    EXPECT_TRUE(w.FDQueryDep.value("Year").isNull());
    EXPECT_GT(w.FDQueryDep.value("Deposit").toDouble(), 0);
    EXPECT_EQ(w.CmbFDate->date(), QDate(2014, 10, 19));
    // A default-constructed Money is the zero amount, so the balance box opens showing zero as
    // Money formats it.
    EXPECT_EQ(w.txtBalance->text(), Money().toString());

    // Grouping by year gives one row per year that has payments. The fixture's payments all fall
    // in 2024, while its treatment lines span 2023 and 2024.
    w.OptYear->click();
    QStringList years;
    for (int row = 0; row < w.FDQueryDep.rowCount(); ++row)
        years << w.FDQueryDep.value(row, "Year").toString();
    EXPECT_EQ(years, QStringList({"2024"}));
    EXPECT_EQ(w.FDQueryEdit.rowCount(), 2); // lines of 2023 and 2024
    w.OptMonth->click();
    EXPECT_EQ(w.FDQueryDep.value(0, "Month").toInt(), 1);
    EXPECT_EQ(w.FDQueryLabDep.rowCount(), 2); // January and March
}

TEST_F(TfrmSumAccTest, Totals_CountPatientsPaymentsOnly)
{
    TfrmSumAcc w;
    w.show();
    // Setting the two dates is enough to recompute the text boxes; no button is pressed.
    w.CmbFDate->setDate(QDate(2024, 1, 1));
    w.CmbLDate->setDate(QDate(2024, 3, 31));
    QStringList texts;
    for (QLineEdit *box : {w.txtTotEditNew, w.txtTotDep, w.txtTotDel, w.txtBalance,
                           w.txtTotEditOld, w.txtTotDepOld, w.txtTotDelOld, w.txtOldBalance})
        texts << box->text();
    // Balance is treatments less payments less discount: 50 - 1041.8 - 1.5 = -993.3. Likewise the
    // old period gives 200 - 100 - 10 = 90.
    EXPECT_EQ(texts, QStringList({"50", "1041.8", "1.5", "-993.3", "200", "100", "10", "90"}));
}

TEST_F(TfrmSumAccTest, PeriodAndDoctor_NarrowTheTextTotals)
{
    TfrmSumAcc w;
    w.show();
    // A one-day range with both ends on the same date.
    w.CmbFDate->setDate(QDate(2024, 3, 31));
    w.CmbLDate->setDate(QDate(2024, 3, 31));
    // The payment and the line stamped late on the last day count.
    EXPECT_EQ(w.txtTotDep->text(), Money::fromUnits(5).toString());
    EXPECT_EQ(w.txtTotEditNew->text(), Money::fromMinor(20200).toString());
    // Typing a doctor narrows the payment total only. The treatment total stays what it was for
    // every doctor.
    w.CmbPlan->setEditText(QStringLiteral("Dr Adel"));
    EXPECT_EQ(w.txtTotDep->text(), Money().toString());
    EXPECT_EQ(w.txtTotEditNew->text(), Money::fromMinor(20200).toString());
}

} // namespace
