// The card's balance row, the chart's balance and the statement's boxes show one patient's
// balance side by side; after money is written in one of them, all three must agree.
#include "AccountWindowFixture.h"

#include "accounts/TfrmAddPayment.h"
#include "accounts/TfrmPatAcc.h"
#include "chart/ChartFixture.h"
#include "chart/TfrmDent.h"
#include "patients/TfrmPatientCard.h"
#include "widgets/DbGrid.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>


namespace {

class BalancesAcrossWindowsTest : public AccountWindowFixture
{
protected:
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        db.conn().exec("Update Patients Set PatNo=107 Where PatID=7");
        globals->FDQueryPatients.refresh();
        selectPatient(Owner);
    }

    QString cardBalance(TfrmPatientCard &card)
    {
        return Money::fromStored(card.balance().value(QStringLiteral("balnew"))).toString();
    }
};

// The card stays on top of the one tab the main window shows; after a payment is written in that
// tab, the card's balance row still shows the balance from before.
TEST_F(BalancesAcrossWindowsTest, CardBalanceRow_FollowsAPaymentWrittenInTheTab)
{
    TfrmPatientCard card(*globals);
    card.show();
    {
        TfrmPatAcc statement;
        ASSERT_TRUE(statement.paymentsGrid()->appendRow());
        statement.FDMemTableAcc()->setValue(QStringLiteral("Dep"), 11);
        ASSERT_TRUE(statement.paymentsGrid()->post());
        EXPECT_EQ(cardBalance(card).toStdString(), statement.txtBalance->text().toStdString())
            << "after a payment typed in the statement";
    }
    TfrmDent chart(db.conn(), globals->FDQueryPatients);
    chart.setAttribute(Qt::WA_DeleteOnClose, false);
    chart.controller().setDrawingFile(generatedDrawingFile());
    chart.resize(1300, 860);
    chart.show();
    QTimer::singleShot(0, [] {
        if (auto *payment = qobject_cast<TfrmAddPayment *>(QApplication::activeModalWidget())) {
            payment->txtDep->setText(QStringLiteral("13"));
            payment->CmdSave->click();
        }
    });
    chart.CmdAddPayments->click();
    EXPECT_EQ(cardBalance(card).toStdString(), chart.Label1->text().toStdString())
        << "after a payment saved from the chart";
}

} // namespace
