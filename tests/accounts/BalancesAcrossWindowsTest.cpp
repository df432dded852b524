// The card's balance row, the chart's balance and the statement's boxes show one patient's
// balance side by side; after money is written in one of them, all three must agree.
#include "AccountWindowFixture.h"

#include "accounts/LedgerJournal.h"
#include "accounts/PatientBalance.h"
#include "accounts/TfrmAddPayment.h"
#include "accounts/TfrmClinicAcc.h"
#include "accounts/TfrmDayAcc.h"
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

#include <functional>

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
        return Money::fromStored(card.balance().value(QStringLiteral("balnew"))).displayText();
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

// Every window that writes the patient's ledger or treatment rows: afterwards the card's balance
// row and the open chart's balance both show what the ledger holds.
TEST_F(BalancesAcrossWindowsTest, CardAndChart_FollowEveryWindowThatWritesThePatientsRows)
{
    LoginContext::instance().LockAfter24Hours = false;
    TfrmPatientCard card(*globals);
    card.show();
    TfrmDent chart(db.conn(), globals->FDQueryPatients);
    chart.setAttribute(Qt::WA_DeleteOnClose, false);
    chart.controller().setDrawingFile(generatedDrawingFile());
    chart.resize(1300, 860);
    chart.show();
    const auto postIn = [](DbGrid *grid, qlonglong id, const char *field, const QVariant &value) {
        db::Dataset *rows = grid->dataset();
        ASSERT_TRUE(rows->moveTo(rows->find(QStringLiteral("ID"), id)));
        rows->setValue(QString::fromLatin1(field), value);
        ASSERT_TRUE(grid->post());
    };
    const qlonglong line = db.conn().scalar("Select ID From Edit Where PatID=7 And ClrNDX=0 "
                                            "Order By ID Limit 1").toLongLong();
    // The chart's grid still shows the first line as it read it before the statement changed
    // it: its own write goes to a line nobody else changed.
    const qlonglong chartLine = db.conn().scalar("Select ID From Edit Where PatID=7 And "
                                                 "ClrNDX=0 Order By ID Desc Limit 1").toLongLong();
    const struct
    {
        const char *writer;
        std::function<void()> write;
    } writers[] = {
        {"statement line", [&] {
             TfrmPatAcc statement;
             postIn(statement.linesGrid(), line, "TotalPrice", 12.5);
         }},
        {"day book payment", [&] {
             TfrmDayAcc dayBook;
             postIn(dayBook.paymentsGrid(), p1, "Dep", 30);
         }},
        {"cash book row", [&] {
             TfrmClinicAcc cashBook;
             cashBook.pages->setCurrentIndex(1);
             postIn(cashBook.allRows()->ledgerGrid()->grid(), p2, "Dep", 40);
         }},
        {"payment editor", [&] {
             TfrmAddPayment editor(nullptr, true);
             editor.txtDep->setText(QStringLiteral("6"));
             ASSERT_TRUE(editor.SaveRecord());
         }},
        {"chart line", [&] {
             postIn(chart.cxGrid2, chartLine, "TotalPrice", 50);
         }},
    };
    for (const auto &w : writers) {
        SCOPED_TRACE(w.writer);
        const QString before = cardBalance(card);
        w.write();
        const QString stored = PatientBalance::read(db.conn(), Owner)->balnew.toString();
        ASSERT_NE(stored, before);
        EXPECT_EQ(cardBalance(card).toStdString(), stored.toStdString());
        EXPECT_EQ(chart.Label1->text().toStdString(), stored.toStdString());
    }
}

} // namespace
