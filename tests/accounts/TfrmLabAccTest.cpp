// The laboratory account window: what it shows on opening, its views, payments and work orders
// typed into its grids, adding a laboratory, and its printed account.
#include "AccountWindowFixture.h"

#include "accounts/CopyGrid.h"
#include "accounts/LedgerGrid.h"
#include "accounts/TfrmLabAcc.h"
#include "core/PermissionGate.h"
#include "app/TMainForm.h"
#include "core/WindowRequests.h"
#include "db/SqlValue.h"
#include "reports/PreparedReport.h"
#include "reports/Report.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/LookupCombo.h"
#include "widgets/TabHost.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

namespace {

// Adds laboratory 4 on top of the base fixture's rows, with one open and one posted ledger row,
// and one open and one posted work order, so every test can tell "new" totals from "old" ones.
class TfrmLabAccTest : public AccountWindowFixture
{
protected:
    void SetUp() override
    {
        // The base seeding runs first; the rows below are added to it.
        AccountWindowFixture::SetUp();
        auto &c = db.conn();
        c.exec("Insert Into Labs (ID, LabName, FullName) Values (4, 'Lab4', 'Four Dental Lab')");
        ledgerRow(10, 4, "2024-05-10", 0, 10, "Lab4", false, 100);
        ledgerRow(10, 4, "2024-05-20", 0, 2, "Lab4", true, 40);
        c.exec("Insert Into Works (LabID, Date, LabPrice, Name, WrkText) Values "
               "(4, '2024-05-02', 300, 'Ann Smith', 'Crown'), "
               "(4, '2024-05-15', 60, 'Bob Jones', 'Bridge')");
        // The 60 order is posted after the insert, so it becomes the laboratory's old work order
        // while the 300 crown stays new.
        c.exec("Update Works Set Posted=1 Where LabPrice=60");
        // Puts the 4002 template under the report root's Rep folder, where the print test needs
        // it.
        QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/tests/accounts")
                        + QStringLiteral("/../../resources/rep/4002.fr3"),
                    LoginContext::instance().ReportRoot + QStringLiteral("Rep/4002.fr3"));
    }

    // Reads the eight total boxes: new works, payments, Del and balance, then the same four for
    // posted rows. The expected lists below use this order.
    static QStringList boxes(const TfrmLabAcc &w)
    {
        QStringList texts;
        for (QLineEdit *box : {w.txtTotEditNew, w.txtTotDep, w.txtTotDel, w.txtBalance,
                               w.txtTotEditOld, w.txtTotDepOld, w.txtTotDelOld, w.txtOldBalance})
            texts << box->text();
        return texts;
    }

    // Sets the laboratory first and then the period. Tests read the window only after all three
    // are set.
    static void show(TfrmLabAcc &w, qlonglong lab, const QDate &from, const QDate &to)
    {
        w.cmbLab->setValue(lab);
        w.CmbFDate->setDate(from);
        w.CmbLDate->setDate(to);
    }
};

TEST_F(TfrmLabAccTest, Opening_ShowsTheFirstLaboratoryFromTheLedgersFirstDay)
{
    TfrmLabAcc w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Labrotary Account"));
    EXPECT_EQ(w.labId(), 4);
    EXPECT_EQ(w.cmbLab->currentText(), QStringLiteral("Lab4"));
    EXPECT_TRUE(w.Opt0->isChecked());
    // The earliest ledger row of any owner is in January 2024.
    EXPECT_EQ(w.CmbFDate->date(), QDate(2024, 1, 10));
    EXPECT_EQ(w.CmbLDate->date(), QDate::currentDate());
    // What is shown is the period the pickers show.
    EXPECT_EQ(w.FDMemTableDep()->rowCount(), 1);
    EXPECT_EQ(w.FDMemTableEdit()->rowCount(), 1);
    // Each balance is works minus payments minus Del. For the open rows that is 300 - 100 - 10 =
    // 190, and for the posted rows 60 - 40 - 2 = 18.
    EXPECT_EQ(boxes(w), QStringList({"300", "100", "10", "190", "60", "40", "2", "18"}));
}

// Opt2 and Opt0 give the same totals, and so do Opt3 and Opt1. In the Opt3/Opt1 pair, both halves
// of the boxes carry the posted figures.
TEST_F(TfrmLabAccTest, Views_DoneMatchesNewAndNotFinishedMatchesOld)
{
    TfrmLabAcc w;
    show(w, 4, QDate(2024, 5, 1), QDate(2024, 5, 31));
    w.Opt2->click();
    const QStringList done = boxes(w);
    EXPECT_EQ(w.FDMemTableEdit()->rowCount(), 1);
    w.Opt0->click();
    EXPECT_EQ(boxes(w), done);

    w.Opt3->click();
    const QStringList notFinished = boxes(w);
    EXPECT_EQ(w.FDMemTableEdit()->value("LabPrice").toDouble(), 60.0);
    w.Opt1->click();
    EXPECT_EQ(boxes(w), notFinished);
    // In this view the new half repeats the old half: 60, 40, 2 and 18 twice.
    EXPECT_EQ(notFinished, QStringList({"60", "40", "2", "18", "60", "40", "2", "18"}));

    // A period without rows: every box 0.
    show(w, 4, QDate(2023, 1, 1), QDate(2023, 1, 31));
    // An empty period still fills every box, with "0" rather than blank text.
    EXPECT_EQ(boxes(w), QStringList(8, QStringLiteral("0")));

    // View All widens to the laboratory's own rows and today.
    w.RadioButton1->click();
    // The start comes from the laboratory's earliest work order (May 2), not from its earliest
    // ledger row (May 10).
    EXPECT_EQ(w.CmbFDate->date(), QDate(2024, 5, 2));
    EXPECT_EQ(w.CmbLDate->date(), QDate::currentDate());
    EXPECT_EQ(w.txtTotEditNew->text(), QStringLiteral("300"));
}

TEST_F(TfrmLabAccTest, TypedRows_AreStoredForTheLaboratoryShown)
{
    TfrmLabAcc w;
    // The period runs to today, so a payment dated today falls inside it.
    show(w, 4, QDate(2024, 5, 1), QDate::currentDate());

    // A payment: ledger row of the laboratory kind with its names, in the open period.
    ASSERT_TRUE(w.paymentsGrid()->appendRow());
    db::Dataset *payments = w.FDMemTableDep();
    payments->setValue("Wit", 25);
    ASSERT_TRUE(w.paymentsGrid()->post());
    const qlonglong paid = payments->value("ID").toLongLong();
    ASSERT_GT(paid, 0);
    EXPECT_EQ(column("PatID", paid).toInt(), 4);
    EXPECT_EQ(column("MainID", paid).toInt(), 10);
    EXPECT_EQ(column("AccName", paid).toString(), QStringLiteral("Lab4"));
    EXPECT_EQ(column("DrNo", paid).toString(), QStringLiteral("Lab4"));
    EXPECT_EQ(column("PatName", paid).toString(), QStringLiteral("Four Dental Lab"));
    EXPECT_EQ(column("Posted", paid).toInt(), 0);
    EXPECT_EQ(payments->value("Posted").toInt(), 0);
    EXPECT_EQ(column("Date1", paid).toString(), db::SqlValue::dateText(QDate::currentDate()));
    // The typed 25 in Wit adds to the open payments: 100 + 25 = 125.
    EXPECT_EQ(w.txtTotDep->text(), QStringLiteral("125"));

    // A work order: stored for laboratory 4 and listed again after the next recomputation.
    ASSERT_TRUE(w.worksGrid()->appendRow());
    db::Dataset *works = w.FDMemTableEdit();
    works->setValue("WrkText", "Veneer");
    works->setValue("LabPrice", 80);
    ASSERT_TRUE(w.worksGrid()->post());
    const qlonglong order = works->value("ID").toLongLong();
    ASSERT_GT(order, 0);
    // "Finished Date" shows the day stored for it.
    EXPECT_EQ(works->value("GetDate").toString(), db::SqlValue::dateText(QDate::currentDate()));
    EXPECT_EQ(db.conn().scalar("Select GetDate From Works Where ID=:ID", {{"ID", order}}),
              works->value("GetDate"));
    EXPECT_EQ(db.conn().scalar("Select LabID From Works Where ID=:ID", {{"ID", order}}).toInt(),
              4);
    // The new 80 order adds to the open works: 300 + 80 = 380.
    EXPECT_EQ(w.txtTotEditNew->text(), QStringLiteral("380"));
    // Switching the view reads the rows again, and the typed order is still listed.
    w.Opt0->click();
    EXPECT_GE(w.FDMemTableEdit()->find("ID", order), 0);

    // Deleting a work order removes it from the table too.
    ASSERT_TRUE(works->moveTo(works->find("ID", order)));
    // Answers the delete confirmation with yes, so removeCurrent goes on and deletes the row.
    prompts.confirmAnswers = {true};
    EXPECT_TRUE(w.works()->removeCurrent(&w));
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Works Where ID=:ID", {{"ID", order}}).toInt(),
              0);
    // With the order deleted, the works total falls back to 300.
    EXPECT_EQ(w.txtTotEditNew->text(), QStringLiteral("300"));
}

// The chart leaves the unit price of an order without a price list empty; ticking "Send" in
// the works grid writes the tick and leaves the rest of the order as it was.
TEST_F(TfrmLabAccTest, SendTicked_KeepsAnEmptyUnitPriceEmpty)
{
    auto &c = db.conn();
    c.exec("Insert Into Works (LabID, Date, LabPrice, Name, WrkText, UnitPrice, EditID, Note) "
           "Values (4, '2024-05-03', 0, 'Ann Smith', 'Inlay', '', 77, 'shade A1')");
    // The ID of the order the chart wrote with an empty UnitPrice and an EditID of 77.
    const qlonglong order = c.lastInsertId();
    TfrmLabAcc w;
    show(w, 4, QDate(2024, 5, 1), QDate(2024, 5, 31));
    db::Dataset *works = w.FDMemTableEdit();
    ASSERT_TRUE(works->moveTo(works->find("ID", order)));

    w.show();
    QTableView *view = w.worksGrid()->view();
    // Puts the cell cursor on the Don column of that order's row, so the Space key toggles the
    // tick through the view.
    view->setCurrentIndex(
        view->model()->index(works->currentRow(), w.worksGrid()->columnOf("Don")));
    QTest::keyClick(view, Qt::Key_Space);
    ASSERT_EQ(works->value("Don").toInt(), 1);
    ASSERT_TRUE(w.worksGrid()->post());

    const auto stored = [&](const char *name) {
        return c.scalar(QStringLiteral("Select %1 From Works Where ID=:ID").arg(name),
                        {{"ID", order}});
    };
    EXPECT_EQ(stored("Don").toInt(), 1);
    // The stored value must still be empty text, not a null and not a zero.
    EXPECT_EQ(stored("UnitPrice"), QVariant(QString()));
    EXPECT_EQ(stored("EditID").toInt(), 77);
    EXPECT_EQ(stored("Note").toString(), QStringLiteral("shade A1"));
    // The post leaves nothing pending in the works list.
    EXPECT_FALSE(w.works()->hasUnsaved());
}

TEST_F(TfrmLabAccTest, OldPayment_ShowsItsStoredPostedAndAnEditKeepsIt)
{
    TfrmLabAcc w;
    show(w, 4, QDate(2024, 5, 1), QDate(2024, 5, 31));
    // Opt1 lists only the posted payment of May 20.
    w.Opt1->click();
    db::Dataset *payments = w.FDMemTableDep();
    ASSERT_EQ(payments->rowCount(), 1);
    const qlonglong id = payments->value("ID").toLongLong();

    // The tick shows what is stored, and a click on it changes nothing.
    w.show();
    DbGrid *grid = w.paymentsGrid();
    QTableView *view = grid->view();
    const QModelIndex posted = view->model()->index(0, grid->columnOf("Posted"));
    EXPECT_TRUE(db::SqlValue::toFlag(posted.data(Qt::EditRole)));
    // A click on a posted tick must not change it or start an edit. The state check below proves
    // the row is still in browse mode.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(posted).center());
    EXPECT_TRUE(db::SqlValue::toFlag(payments->value("Posted")));
    EXPECT_EQ(payments->state(), db::Dataset::State::Browse);

    payments->setValue("Note", "cheque 7");
    ASSERT_TRUE(grid->post());
    EXPECT_EQ(column("Note", id).toString(), QStringLiteral("cheque 7"));
    // Editing another column writes the row back with Posted still 1, and the totals stay as they
    // were.
    EXPECT_EQ(column("Posted", id).toInt(), 1);
    EXPECT_EQ(boxes(w), QStringList({"60", "40", "2", "18", "60", "40", "2", "18"}));
}

TEST_F(TfrmLabAccTest, DeleteLabrotary_StaysDisabledWhateverTheRights)
{
    // Grants every right on form 4002. The user query is closed and opened again so that the
    // window reads the new rights.
    db.conn().exec("Update TblUser Set CanView=1, CanAdd=1, CanDelete=1, CanPrint=1 "
                   "Where FormID=4002");
    globals->FDQueryUser.close();
    globals->FDQueryUser.open();
    TabHost host;
    const WindowRequest::Window labs = *TMainForm::windowOf(TMainForm::Command::Laboratories);
    QPointer<QWidget> shown;
    // Opens the window the way the main form does, inside a tab host. On failure, the shown prompt
    // messages explain why.
    ASSERT_TRUE(WindowRequests::open({labs}, nullptr, &host, &shown))
        << prompts.messages.join(u'\n').toStdString();
    auto *w = qobject_cast<TfrmLabAcc *>(shown.data());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->CmdNew->isEnabled());
    EXPECT_TRUE(w->CmdPrint->isEnabled());
    EXPECT_FALSE(w->CmdDelete->isEnabled());
}

TEST_F(TfrmLabAccTest, FirstLaboratoryOfAnEmptyList_CanBeGivenRowsAtOnce)
{
    db.conn().exec("Delete From Labs");
    TfrmLabAcc w;
    const QList<DbNavigator *> navigators = w.findChildren<DbNavigator *>();
    // One navigator for payments and one for work orders. With no laboratory, neither can insert.
    ASSERT_EQ(navigators.size(), 2);
    for (DbNavigator *navigator : navigators)
        EXPECT_FALSE(navigator->button(DbNavigator::Insert)->isEnabled());

    prompts.inputAnswers = {QStringLiteral("Smile Lab")};
    // Adding the first laboratory selects it at once, which enables insertion in both grids.
    w.CmdNew->click();
    ASSERT_GT(w.labId(), 0);
    EXPECT_EQ(w.cmbLab->currentText(), QStringLiteral("Smile Lab"));
    for (DbNavigator *navigator : navigators)
        EXPECT_TRUE(navigator->button(DbNavigator::Insert)->isEnabled());
}

TEST_F(TfrmLabAccTest, AddLabrotary_CancelAddsNothing)
{
    TfrmLabAcc w;
    const int labs = db.conn().scalar("Select Count(*) From Labs").toInt();
    // The first answer is a cancel and the second is blank spaces; neither adds a row. Only the
    // third answer adds one.
    prompts.inputAnswers = {std::nullopt, QStringLiteral("  "), QStringLiteral("Smile Lab")};
    w.CmdNew->click();
    w.CmdNew->click();
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Labs").toInt(), labs);
    w.CmdNew->click();
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Labs").toInt(), labs + 1);
    // The done message appears once, only for the laboratory actually added.
    EXPECT_EQ(prompts.messages, QStringList({QStringLiteral("  Done    :")}));
    EXPECT_GE(w.cmbLab->findText(QStringLiteral("Smile Lab")), 0);
    // Unlike the empty-list case, the new laboratory joins the combo box but is not selected.
    EXPECT_EQ(w.labId(), 4); // the laboratory shown stays
}

TEST_F(TfrmLabAccTest, Print_FillsTheAccountTemplate)
{
    TfrmLabAcc w;
    show(w, 4, QDate(2024, 5, 1), QDate(2024, 5, 31));
    reports::Report report;
    w.prepareReport(report);
    const reports::PreparedReport pages = report.prepare();
    ASSERT_GE(pages.pageCount(), 1);
    const QStringList texts = pages.pageTexts(0);
    EXPECT_THAT(texts, testing::Contains(QStringLiteral("Lab4")));
    EXPECT_THAT(texts, testing::Contains(QStringLiteral("Crown")));
    // The page shows the laboratory name, a work order text and the open balance of 190.
    EXPECT_THAT(texts, testing::Contains(QStringLiteral("190")));
}

} // namespace
