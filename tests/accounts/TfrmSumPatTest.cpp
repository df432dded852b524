// The patients' balance summary: figures read once at opening, the find box, and the print.
#include "AccountWindowFixture.h"

#include "accounts/TfrmSumPat.h"
#include "reports/Report.h"
#include "widgets/DbGrid.h"
#include "widgets/GridRowsModel.h"

#include <QLineEdit>

namespace {

class TfrmSumPatTest : public AccountWindowFixture
{
};

TEST_F(TfrmSumPatTest, Figures_AreThoseOfTheOpeningAndFindNarrowsTheList)
{
    TfrmSumPat w;
    // The fixture's view holds two patients.
    ASSERT_EQ(w.FDQueryBal.rowCount(), 2);
    const int ann = w.FDQueryBal.find("PatID", 7);
    const double paid = w.FDQueryBal.value(ann, "netall").toDouble();
    EXPECT_DOUBLE_EQ(paid, db.conn().scalar("Select netall From PatSumBal Where PatID=7")
                               .toDouble());
    // A payment stored after the window opened leaves the shown figure as it was. The query is
    // read once at opening, and nothing here reopens it.
    payment(0, "2024-05-01", 100, 0, "Dr Adel", false);
    EXPECT_DOUBLE_EQ(w.FDQueryBal.value(ann, "netall").toDouble(), paid);

    // The grid's own find box narrows what it shows, not the rows the report prints.
    ASSERT_EQ(w.txtFind, w.grid()->findBox());
    EXPECT_TRUE(w.grid()->findBox()->isVisibleTo(&w));
    // "jon" matches only the Jones row in the grid. The dataset itself keeps both rows, which is
    // what the report prints.
    w.txtFind->setText(QStringLiteral("jon"));
    const QList<int> shown = w.grid()->shownRows();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(w.FDQueryBal.value(shown.first(), "LastName").toString(), QStringLiteral("Jones"));
    EXPECT_EQ(w.FDQueryBal.rowCount(), 2);
    w.txtFind->clear();
    EXPECT_EQ(w.grid()->shownRows().size(), 2);
}

// The figures are the database's own view's, whatever rules it holds: a clinic whose view
// leaves discounts out of the payments sees here what the patient card shows.
TEST_F(TfrmSumPatTest, Figures_AreTheDatabaseViewsWhateverItsRules)
{
    auto &c = db.conn();
    // Rebuilds the view so payments are the plain Dep total with discounts left out and the
    // old-period columns fixed at zero. The window must show these figures unchanged.
    c.exec("Drop View PatSumBal");
    c.exec("Create View PatSumBal As Select PatID, PatNo, FirstName, LastName, FatherName, Fax, "
           "Phone, MainID, e AS sumeditnew, n AS sumnetnew, e - n AS balnew, 0.0 AS sumeditold, "
           "0.0 AS netold, 0.0 AS balold, e AS sumeditall, n AS netall, e - n AS balall "
           "From (Select p.*, (Select total(TotalPrice) From Edit x Where x.PatID = p.PatID) AS e, "
           "(Select total(Dep) From Accounts a Where a.PatID = p.PatID) AS n From Patients p)");
    TfrmSumPat w;
    db::Dataset view(&c, QStringLiteral("Select * From PatSumBal"));
    view.open();
    // Same row count and same field names in the same order as the view itself.
    ASSERT_EQ(w.FDQueryBal.rowCount(), view.rowCount());
    ASSERT_EQ(w.FDQueryBal.fieldNames(), view.fieldNames());
    for (int row = 0; row < view.rowCount(); ++row) {
        // Rows are matched by PatID rather than by position, so the comparison does not depend on
        // the order either side returns.
        const int shown = w.FDQueryBal.find("PatID", view.value(row, "PatID"));
        ASSERT_GE(shown, 0);
        for (const QString &field : view.fieldNames())
            EXPECT_EQ(w.FDQueryBal.value(shown, field), view.value(row, field))
                << field.toStdString() << " of row " << row;
    }
}

TEST_F(TfrmSumPatTest, GroupFootersSumTheMoneyColumnsExactly)
{
    TfrmSumPat w;
    // Grouping by last name adds one footer row per group, read here for the netall column.
    w.grid()->groupBy(QStringLiteral("LastName"));
    const GridRowsModel *rows = w.grid()->rows();
    const int column = w.grid()->columnOf(QStringLiteral("netall"));
    QStringList footers;
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->kind(row) == GridRowsModel::Kind::GroupFooter)
            footers << rows->footerText(row, column);
    }
    // Each group footer sums its rows, and the grand footer is their sum: 1,000 + 160.3 = 1,160.3.
    // Both are shown grouped and without float noise.
    EXPECT_EQ(footers, QStringList({QStringLiteral("1,000"), QStringLiteral("160.3")}));
    EXPECT_EQ(w.grid()->footerText(QStringLiteral("netall")), QStringLiteral("1,160.3"));
}

TEST_F(TfrmSumPatTest, Print_ListsEveryPatientWithTheClinic)
{
    // Copies the report layout from the source resources to the path the window loads its template
    // from, so the print uses that layout.
    QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/tests/accounts")
                    + QStringLiteral("/../../resources/rep/SumPats.fr3"),
                TfrmSumPat::templatePath());
    TfrmSumPat w;
    reports::Report report;
    w.prepareReport(report);
    // Only the first page is read, so every patient and the clinic name must land on it.
    const QString text = report.prepare().pageTexts(0).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("Smile Clinic")));
    EXPECT_TRUE(text.contains(QStringLiteral("Smith")));
    EXPECT_TRUE(text.contains(QStringLiteral("Jones")));
}

} // namespace
