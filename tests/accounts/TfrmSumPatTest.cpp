// The patients' balance summary: figures read once at opening, the find box, and the print.
#include "AccountWindowFixture.h"

#include "accounts/TfrmSumPat.h"
#include "reports/Report.h"

#include <QLineEdit>

namespace {

class TfrmSumPatTest : public AccountWindowFixture
{
};

TEST_F(TfrmSumPatTest, Figures_AreThoseOfTheOpeningAndFindNarrowsTheList)
{
    TfrmSumPat w;
    ASSERT_EQ(w.FDQueryBal.rowCount(), 2);
    const int ann = w.FDQueryBal.find("PatID", 7);
    const double paid = w.FDQueryBal.value(ann, "netall").toDouble();
    EXPECT_DOUBLE_EQ(paid, db.conn().scalar("Select netall From PatSumBal Where PatID=7")
                               .toDouble());
    payment(0, "2024-05-01", 100, 0, "Dr Adel", false);
    EXPECT_DOUBLE_EQ(w.FDQueryBal.value(ann, "netall").toDouble(), paid);

    w.txtFind->setText(QStringLiteral("jon"));
    ASSERT_EQ(w.FDQueryBal.rowCount(), 1);
    EXPECT_EQ(w.FDQueryBal.value(0, "LastName").toString(), QStringLiteral("Jones"));
    w.txtFind->clear();
    EXPECT_EQ(w.FDQueryBal.rowCount(), 2);
}

TEST_F(TfrmSumPatTest, Print_ListsEveryPatientWithTheClinic)
{
    QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/tests/accounts")
                    + QStringLiteral("/../../resources/rep/SumPats.fr3"),
                TfrmSumPat::templatePath());
    TfrmSumPat w;
    reports::Report report;
    w.prepareReport(report);
    const QString text = report.prepare().pageTexts(0).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("Smile Clinic")));
    EXPECT_TRUE(text.contains(QStringLiteral("Smith")));
    EXPECT_TRUE(text.contains(QStringLiteral("Jones")));
}

} // namespace
