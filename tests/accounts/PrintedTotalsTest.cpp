// The totals printed under an account are those of the rows the printout lists, whichever view
// is printed: the statement, the laboratory account and the distributor account.
#include "AccountWindowFixture.h"

#include "accounts/TfrmLabAcc.h"
#include "accounts/TfrmMatAcc.h"
#include "accounts/TfrmPatAcc.h"
#include "reports/PreparedReport.h"
#include "reports/Report.h"
#include "widgets/DateEdit.h"
#include "widgets/LookupCombo.h"

#include <QRadioButton>

#include <functional>

namespace {

// Fixture that, before each test, copies two report files from the source tree into the "Rep/"
// folder under the login context's report root, so the account windows can prepare printouts from
// them.
class PrintedTotalsTest : public AccountWindowFixture
{
protected:
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        const QString shipped = QStringLiteral(CLINIC_SOURCE_DIR "/resources/rep/");
        // QFile::copy does not overwrite an existing file, and its result is not checked here.
        for (const char *name : {"4001.fr3", "4002.fr3"})
            QFile::copy(shipped + QLatin1String(name),
                        LoginContext::instance().ReportRoot + QStringLiteral("Rep/")
                            + QLatin1String(name));
    }

    // "MemoTotEdit", "MemoTotDep", "MemoTotDel" and "MemoBalance" as the prepared pages print
    // them.
    static QStringList printedTotals(const reports::Report &report)
    {
        // The report is prepared once and every object of every page is searched for each memo. If
        // a name occurs more than once, the last one in page order wins. A name never found gives
        // "(missing)", so a lost memo fails the comparison instead of looking like an empty total.
        const reports::PreparedReport pages = report.prepare();
        QStringList texts;
        for (const char *memo : {"MemoTotEdit", "MemoTotDep", "MemoTotDel", "MemoBalance"}) {
            QString text = QStringLiteral("(missing)");
            for (const reports::PreparedPage &page : pages.pages) {
                for (const reports::ReportObject &object : page.objects) {
                    if (object.name == QLatin1String(memo))
                        text = object.text;
                }
            }
            texts << text;
        }
        return texts;
    }
};

// Patient 7, January to March 2024; a payment of 77.25 marked in the ledger is listed in the
// open period with the others.
TEST_F(PrintedTotalsTest, Statement_PrintsTheTotalsOfTheViewPrinted)
{
    // With ClrIndx set, the payment still counts as open. It adds 77.25 to the open payments (41.8
    // + 77.25 = 119.05), so Owner's balance is 50 − 119.05 − 1.5 = −70.55.
    const qlonglong marked = payment(0, "2024-03-25", 77.25, 0, "Dr Adel", false);
    db.conn().exec("Update Accounts Set ClrIndx=1 Where ID=:ID", {{"ID", marked}});
    TfrmPatAcc w;
    const struct
    {
        QRadioButton *TfrmPatAcc::*button;
        const char *name;
        QStringList totals; // treatments, payments, discount, balance
    } cases[] = {
        {&TfrmPatAcc::Opt0, "Owner", {"50", "119.05", "1.5", "-70.55"}},
        {&TfrmPatAcc::Opt3, "Old", {"200", "100", "10", "90"}},
        {&TfrmPatAcc::Opt1, "Other", {"40", "119.05", "1.5", "-80.55"}},
        {&TfrmPatAcc::OptAll, "View All", {"533.3", "226.05", "11.5", "295.75"}},
    };
    // One window serves every case, so the dates are set again before each view's button is
    // clicked and its report prepared.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        w.CmbFDate->setDate(QDate(2024, 1, 1));
        w.CmbLDate->setDate(QDate(2024, 3, 31));
        (w.*c.button)->click();
        reports::Report report;
        w.prepareReport(report, TfrmPatAcc::FormID);
        EXPECT_EQ(printedTotals(report).join(u' '), c.totals.join(u' '));
    }
}

TEST_F(PrintedTotalsTest, DistributorAndLaboratory_PrintTheTotalsOfTheViewPrinted)
{
    auto &c = db.conn();
    // Posted 0 rows fall in the open period and Posted 1 rows in the old one. The distributor's
    // open materials are 40 + 10.25 = 50.25.
    c.exec("Insert Into Mat (OrdID, Date, MatName, TotPrice, Posted) Values "
           "(7, '2024-03-01', 'Glove M', 40, 0), (7, '2024-03-02', 'Bur', 10.25, 0), "
           "(7, '2024-01-15', 'Alginate', 306.3, 1)");
    c.exec("Insert Into Works (LabID, Date, LabPrice, Name, WrkText, Posted) Values "
           "(7, '2024-03-02', 300, 'Ann Smith', 'Crown', 0), "
           "(7, '2024-01-15', 60.5, 'Bob Jones', 'Bridge', 1)");

    // The distributor and the laboratory share number 7, each with a payment of either period.
    TfrmMatAcc mat;
    mat.cmbOrders->setValue(Owner);
    mat.CmbFDate->setDate(QDate(2024, 1, 1));
    mat.CmbLDate->setDate(QDate(2024, 3, 31));
    TfrmLabAcc lab;
    lab.cmbLab->setValue(Owner);
    lab.CmbFDate->setDate(QDate(2024, 1, 1));
    lab.CmbLDate->setDate(QDate(2024, 3, 31));
    // The lambdas give both windows' one-argument prepareReport a common type, so one table can
    // drive both windows.
    const auto printMat = [&](reports::Report &r) { mat.prepareReport(r); };
    const auto printLab = [&](reports::Report &r) { lab.prepareReport(r); };
    // Each balance is the first total minus payments minus discount, e.g. 50.25 − 120 − 5 =
    // −74.75. RadioButton1 sums both periods: 50.25 + 306.3 = 356.55, and 356.55 − 120 − 5 =
    // 231.55.
    const struct
    {
        QRadioButton *view;
        std::function<void(reports::Report &)> prepare;
        QStringList totals; // materials or works, payments, discount, balance
    } cases[] = {
        {mat.Opt0, printMat, {"50.25", "120", "5", "-74.75"}},
        {mat.Opt1, printMat, {"306.3", "0", "0", "306.3"}},
        {mat.RadioButton1, printMat, {"356.55", "120", "5", "231.55"}},
        {lab.Opt0, printLab, {"300", "300", "30", "-30"}},
        {lab.Opt1, printLab, {"60.5", "80", "8", "-27.5"}},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.view->text().toStdString());
        // Each click switches its own window's view. Both windows keep the dates set above.
        item.view->click();
        reports::Report report;
        item.prepare(report);
        EXPECT_EQ(printedTotals(report).join(u' '), item.totals.join(u' '));
    }
}

} // namespace
