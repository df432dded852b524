// An account window asked to show another owner while a row typed for the owner shown could not
// be saved: the user keeps the row, so the window stays on its owner. Everything it prints,
// totals and gives a new row must then be that owner's too, not the one it was asked to show.
#include "AccountWindowFixture.h"

#include "accounts/CopyGrid.h"
#include "accounts/LedgerGrid.h"
#include "accounts/TfrmLabAcc.h"
#include "accounts/TfrmMatAcc.h"
#include "accounts/TfrmPatAcc.h"
#include "reports/PreparedReport.h"
#include "reports/Report.h"
#include "widgets/DbGrid.h"
#include "widgets/LookupCombo.h"

#include <QFile>
#include <QLineEdit>

#include <gmock/gmock.h>

namespace {

using testing::Contains;
using testing::Not;

class KeptRowsSwitchTest : public AccountWindowFixture
{
protected:
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        db.conn().exec("Create Trigger refuse Before Update On Accounts When new.Note='boom' "
                       "Begin Select raise(ABORT, 'the disk is full'); End");
    }

    static QStringList pageTexts(reports::Report &report)
    {
        const reports::PreparedReport pages = report.prepare();
        QStringList texts;
        for (int i = 0; i < pages.pageCount(); ++i)
            texts << pages.pageTexts(i);
        return texts;
    }
};

// Ann's statement holds a payment the ledger refused; the card moves to Bob and the user keeps
// Ann's row. The statement still lists Ann's rows, but its printed header and barcode label
// name Bob.
TEST_F(KeptRowsSwitchTest, Statement_PrintsThePatientItStillShows)
{
    TfrmPatAcc w;
    db::Dataset *rows = w.FDMemTableAcc();
    ASSERT_TRUE(rows->moveTo(rows->find(QStringLiteral("ID"), p2)));
    rows->setValue(QStringLiteral("Note"), QStringLiteral("boom"));
    w.paymentsGrid()->post();
    ASSERT_TRUE(w.payments()->hasUnsaved());

    prompts.confirmAnswers = {false};
    selectPatient(8);
    ASSERT_EQ(w.patientId(), Owner);

    reports::Report statement;
    w.prepareReport(statement, TfrmPatAcc::FormID);
    const QStringList texts = pageTexts(statement);
    EXPECT_THAT(texts, Contains(QStringLiteral("Ann Smith")));
    EXPECT_THAT(texts, Not(Contains(QStringLiteral("Bob Jones"))));

    reports::Report label;
    w.prepareReport(label, TfrmPatAcc::BarcodeLabelID);
    const QStringList labelTexts = pageTexts(label);
    EXPECT_THAT(labelTexts, Contains(QStringLiteral("Ann Smith")));
    EXPECT_THAT(labelTexts, Not(Contains(QStringLiteral("Bob Jones"))));
}

// Lab7's account holds a payment the ledger refused; the user picks Lab9 and keeps Lab7's row.
// The lists stay Lab7's, and so must the laboratory box, the totals, a work typed into the list
// and the print.
TEST_F(KeptRowsSwitchTest, LaboratoryAccount_StaysOnTheLaboratoryItStillShows)
{
    db.conn().exec("Insert Into Labs (ID, LabName, FullName) Values (9, 'Lab9', 'Nine Lab')");
    db.conn().exec("Insert Into Accounts (Date, Dep, Wit, Del, PatID, MainID, Posted, AccName) "
                   "Values ('2024-03-11', 0, 5000, 0, 9, 10, 0, 'Lab9')");
    TfrmLabAcc w;
    ASSERT_EQ(w.cmbLab->value().toLongLong(), 7);
    db::Dataset *payments = w.FDMemTableDep();
    ASSERT_TRUE(payments->moveTo(payments->find(QStringLiteral("ID"), lab)));
    payments->setValue(QStringLiteral("Note"), QStringLiteral("boom"));
    w.paymentsGrid()->post();
    ASSERT_TRUE(w.payments()->hasUnsaved());
    ASSERT_EQ(w.txtBalance->text(), QStringLiteral("-330"));

    prompts.confirmAnswers = {false};
    w.cmbLab->setValue(9);
    ASSERT_GE(w.FDMemTableDep()->find(QStringLiteral("ID"), lab), 0); // Lab7's rows stay

    EXPECT_EQ(w.cmbLab->value().toLongLong(), 7);

    ASSERT_TRUE(w.worksGrid()->appendRow());
    db::Dataset *works = w.FDMemTableEdit();
    works->setValue(QStringLiteral("WrkText"), QStringLiteral("Inlay"));
    works->setValue(QStringLiteral("LabPrice"), 25);
    ASSERT_TRUE(w.worksGrid()->post());
    EXPECT_EQ(db.conn().scalar("Select LabID From Works Where WrkText='Inlay'").toLongLong(), 7);
    // Lab7's balance with the new work of 25, not Lab9's.
    EXPECT_EQ(w.txtBalance->text().toStdString(), "-305");

    QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/resources/rep/4002.fr3"),
                LoginContext::instance().ReportRoot + QStringLiteral("Rep/4002.fr3"));
    reports::Report report;
    w.prepareReport(report);
    const QStringList texts = pageTexts(report);
    EXPECT_THAT(texts, Contains(QStringLiteral("Lab7")));
    EXPECT_THAT(texts, Not(Contains(QStringLiteral("Lab9"))));
}

// The same with distributors: Dist7's refused payment is kept while Dist9 is picked; the box, a
// material line typed into Dist7's list and the print stay Dist7's.
TEST_F(KeptRowsSwitchTest, DistributorAccount_StaysOnTheDistributorItStillShows)
{
    db.conn().exec("Insert Into Orders (ID, OrderName, FullName) Values (9, 'Dist9', 'Nine')");
    db.conn().exec("Insert Into Mat (OrdID, Date, MatName, totIn, UnitPrice, TotPrice) Values "
                   "(7, '2024-01-02', 'Gloves', 1, 5, 5)");
    TfrmMatAcc w;
    ASSERT_EQ(w.cmbOrders->value().toLongLong(), 7);
    db::Dataset *payments = w.FDMemTableDep();
    ASSERT_TRUE(payments->moveTo(payments->find(QStringLiteral("ID"), dist)));
    payments->setValue(QStringLiteral("Note"), QStringLiteral("boom"));
    w.paymentsGrid()->post();
    ASSERT_TRUE(w.payments()->hasUnsaved());

    prompts.confirmAnswers = {false};
    w.cmbOrders->setValue(9);
    ASSERT_GE(w.FDMemTableDep()->find(QStringLiteral("ID"), dist), 0); // Dist7's rows stay
    EXPECT_EQ(w.cmbOrders->value().toLongLong(), 7);

    ASSERT_TRUE(w.linesGrid()->appendRow());
    db::Dataset *lines = w.FDMemTableEdit();
    lines->setValue(QStringLiteral("totIn"), 3);
    lines->setValue(QStringLiteral("UnitPrice"), 4);
    lines->setValue(QStringLiteral("TotPrice"), 12);
    ASSERT_TRUE(w.linesGrid()->post());
    EXPECT_EQ(db.conn().scalar("Select OrdID From Mat Where TotPrice=12").toLongLong(), 7);

    QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/resources/rep/4001.fr3"),
                LoginContext::instance().ReportRoot + QStringLiteral("Rep/4001.fr3"));
    reports::Report report;
    w.prepareReport(report);
    const QStringList texts = pageTexts(report);
    EXPECT_THAT(texts, Contains(QStringLiteral("Dist7")));
    EXPECT_THAT(texts, Not(Contains(QStringLiteral("Dist9"))));
}

} // namespace
