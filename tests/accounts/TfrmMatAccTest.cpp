// The distributor account window: what it shows on opening, lines and payments typed into its
// grids with their totals and lookups, adding and deleting distributors, and its printout.
#include "AccountWindowFixture.h"

#include "accounts/CopyGrid.h"
#include "accounts/LedgerGrid.h"
#include "accounts/TfrmMatAcc.h"
#include "db/SqlValue.h"
#include "reports/PreparedReport.h"
#include "reports/Report.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/LookupCombo.h"
#include "widgets/MoneyEdit.h"
#include "support/CellEditor.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

namespace {

// Builds on AccountWindowFixture, whose SetUp runs first and provides db, prompts, ledgerRow,
// column, Owner and dist used below. This fixture adds distributor 3, four Mat lines and one open
// payment.
class TfrmMatAccTest : public AccountWindowFixture
{
protected:
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        auto &c = db.conn();
        c.exec("Insert Into Orders (ID, OrderName, FullName) Values (3, 'Dent Supply', "
               "'Dent Supply Co.')");
        // Distributor 3 gets two open lines totalling 40 + 10 = 50 and one posted line of 60 from
        // January. The open line of distributor 7 must stay out of 3's figures.
        c.exec("Insert Into Mat (OrdID, Date, MatNo, MatName, unit, UnitPrice, totIn, TotPrice, "
               "Posted) Values "
               "(3, '2024-02-01', 'GL-1', 'Glove M', 'box', 4, 10, 40, 0), "
               "(3, '2024-02-05', 'GL-1', 'Glove M', 'box', 5, 2, 10, 0), "
               "(7, '2024-02-06', 'CMP-2', 'Composite A2', 'tube', 30, 1, 30, 0), "
               "(3, '2024-01-15', 'AL-1', 'Alginate', 'bag', 12, 5, 60, 1)");
        // The open payment of 20 for distributor 3. The 2 shows up in txtTotDel, giving the
        // opening balance 50 - 20 - 2 = 28.
        ledgerRow(20, 3, "2024-02-10", 0, 2, "Dent Supply", false, 20);
        // The path climbs from tests/accounts to resources/rep, and the template lands under Rep
        // in the login's ReportRoot for the print test.
        QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/tests/accounts")
                        + QStringLiteral("/../../resources/rep/4001.fr3"),
                    LoginContext::instance().ReportRoot + QStringLiteral("Rep/4001.fr3"));
    }

    static QStringList boxes(const TfrmMatAcc &w)
    {
        // Reads the eight total boxes in a fixed order: the four open-period boxes (lines,
        // payments, deductions, balance), then the same four for the old period. One list
        // comparison then checks them all, e.g. old 60, 0, 0 and 60 on opening.
        QStringList texts;
        for (QLineEdit *box : {w.txtTotEditNew, w.txtTotDep, w.txtTotDel, w.txtBalance,
                               w.txtTotEditOld, w.txtTotDepOld, w.txtTotDelOld, w.txtOldBalance})
            texts << box->text();
        return texts;
    }

    // Puts the grid's focus on a cell of the current line, as clicking it does.
    static void focus(TfrmMatAcc &w, const QString &field)
    {
        // The row comes from the dataset and the column from the grid's field map. Moving the
        // view's current index is how these tests leave one cell and enter another.
        QTableView *view = w.linesGrid()->view();
        const int row = w.FDMemTableEdit()->currentRow();
        view->setCurrentIndex(view->model()->index(row, w.linesGrid()->columnOf(field)));
    }
};

TEST_F(TfrmMatAccTest, Opening_NamesTheDistributorWhoseRowsAreShown)
{
    TfrmMatAcc w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Distributer Account"));
    EXPECT_EQ(w.distributorId(), 3);
    EXPECT_EQ(w.cmbOrders->currentText(), QStringLiteral("Dent Supply"));
    EXPECT_TRUE(w.Opt0->isChecked());
    // Matches the date of distributor 3's posted 2024-01-15 line.
    EXPECT_EQ(w.CmbFDate->date(), QDate(2024, 1, 15));
    // Opt0 lists only the open items: the two unposted Glove lines and the one open payment.
    EXPECT_EQ(w.FDMemTableEdit()->rowCount(), 2);
    EXPECT_EQ(w.FDMemTableDep()->rowCount(), 1);
    EXPECT_EQ(boxes(w), QStringList({"50", "20", "2", "28", "60", "0", "0", "60"}));

    // Opt1 switches to the posted items: the Alginate line and no payments. RadioButton1 then
    // lists all three of distributor 3's lines.
    w.Opt1->click();
    EXPECT_EQ(w.FDMemTableEdit()->rowCount(), 1);
    EXPECT_EQ(w.FDMemTableDep()->rowCount(), 0);
    w.RadioButton1->click();
    EXPECT_EQ(w.FDMemTableEdit()->rowCount(), 3);

    // Distributor 7: its own payment only, not patient 7's nor laboratory 7's.
    w.cmbOrders->setValue(Owner);
    EXPECT_EQ(w.FDMemTableDep()->rowCount(), 1);
    EXPECT_EQ(w.FDMemTableDep()->value("ID").toLongLong(), dist);
}

TEST_F(TfrmMatAccTest, TypedLine_LooksUpTheCodeTotalsAndIsWrittenThrough)
{
    TfrmMatAcc w;
    ASSERT_TRUE(w.linesGrid()->appendRow());
    db::Dataset *lines = w.FDMemTableEdit();
    // Until it is written, a new line has an id below 1. It takes distributor 3 and today's date.
    EXPECT_LT(lines->value("id").toLongLong(), 1);
    EXPECT_EQ(lines->value("OrdID").toInt(), 3);
    EXPECT_EQ(lines->value("Date").toString(), db::SqlValue::dateText(QDate::currentDate()));

    // A code this distributor bought fills from its latest line.
    lines->setValue("MatNo", "gl-1");
    // The code lookup ignores case, so gl-1 matches GL-1. The price is the 5 from 2024-02-05, not
    // the 4 from 2024-02-01, and the quantity starts at 1.
    EXPECT_EQ(lines->value("UnitPrice").toDouble(), 5.0);
    EXPECT_EQ(lines->value("unit").toString(), QStringLiteral("box"));
    EXPECT_EQ(lines->value("totIn").toDouble(), 1.0);

    // Leaving "Unit Price" works out the total (the discount stays out of it) and writes the
    // line, and the boxes follow at once, before the line is left.
    focus(w, "totIn");
    lines->setValue("totIn", 3);
    lines->setValue("UnitPrice", 2.5);
    lines->setValue("Del", 1);
    focus(w, "UnitPrice");
    focus(w, "TotPrice");
    // 3 × 2.5 gives 7.5, and a positive id shows that the line was inserted into Mat.
    EXPECT_DOUBLE_EQ(lines->value("TotPrice").toDouble(), 7.5);
    const qlonglong id = lines->value("id").toLongLong();
    ASSERT_GT(id, 0);
    EXPECT_DOUBLE_EQ(
        db.conn().scalar("Select TotPrice From Mat Where id=:ID", {{"ID", id}}).toDouble(), 7.5);
    // The open total is 50 + 7.5 = 57.5, and Mat now holds five rows.
    EXPECT_EQ(w.txtTotEditNew->text(), QStringLiteral("57.5"));
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Mat").toInt(), 5);

    // A unit price of a fraction of a cent keeps its decimals; only the total is rounded.
    focus(w, "totIn");
    lines->setValue("totIn", 1000);
    lines->setValue("UnitPrice", 0.0125);
    focus(w, "UnitPrice");
    focus(w, "TotPrice");
    // 1000 × 0.0125 = 12.5.
    EXPECT_DOUBLE_EQ(lines->value("TotPrice").toDouble(), 12.5);
    ASSERT_TRUE(w.linesGrid()->post());
    const auto storedLine = [&](const char *column) {
        return db.conn().scalar(QStringLiteral("Select %1 From Mat Where id=:ID").arg(column),
                                {{"ID", id}}).toDouble();
    };
    EXPECT_DOUBLE_EQ(storedLine("UnitPrice"), 0.0125);
    EXPECT_DOUBLE_EQ(storedLine("TotPrice"), 12.5);
    // The grid shows MoneyEdit's text for 0.0125, not a rounded figure.
    EXPECT_EQ(w.linesGrid()->displayText(lines->currentRow(), "UnitPrice"),
              MoneyEdit::toText(0.0125));
    // The same line now counts 12.5 in place of 7.5, so the total is 50 + 12.5 = 62.5.
    EXPECT_EQ(w.txtTotEditNew->text(), QStringLiteral("62.5"));

    // A code bought only from another distributor fills its price but stays with this one.
    ASSERT_TRUE(w.linesGrid()->appendRow());
    lines->setValue("MatNo", "CMP-2");
    EXPECT_EQ(lines->value("UnitPrice").toDouble(), 30.0);
    // OrdID and OrderName stay with distributor 3, even though only distributor 7 bought CMP-2.
    EXPECT_EQ(lines->value("OrdID").toInt(), 3);
    EXPECT_EQ(lines->value("OrderName").toString(), QStringLiteral("Dent Supply"));

    // Part of a name that matches one line anywhere fills nothing.
    ASSERT_TRUE(w.linesGrid()->appendRow());
    lines->setValue("MatName", "Algin");
    EXPECT_TRUE(db::SqlValue::isNull(lines->value("UnitPrice")));

    // A new line nobody has typed in stays while the keyboard moves across it.
    lines->cancel();
    ASSERT_TRUE(w.linesGrid()->appendRow());
    const int shown = lines->rowCount();
    focus(w, "totIn");
    focus(w, "UnitPrice");
    focus(w, "Del");
    // The unchanged row count and the id below 1 show that the untouched line was neither written
    // nor removed.
    EXPECT_EQ(lines->rowCount(), shown);
    EXPECT_LT(lines->value("id").toLongLong(), 1);
}

// A total typed by hand over the worked-out one is money: kept to the cent, rounded once from
// every digit typed, in the line and in the distributor's totals.
TEST_F(TfrmMatAccTest, TotalTypedByHand_KeptToTheCent)
{
    TfrmMatAcc w;
    w.show();
    db::Dataset *lines = w.FDMemTableEdit();
    QTableView *view = w.linesGrid()->view();
    // 10.005 rounds up to 10.01, but 10.0049 rounds straight down to 10. Rounding to three places
    // first would give 10.005 and then 10.01.
    const struct
    {
        const char *typed;
        double stored;
        const char *total; // of the open period: this line and the other one of 10
    } cases[] = {{"10.005", 10.01, "20.01"}, {"10.0049", 10.0, "20"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case types over row 0, so the second case replaces the first case's total instead
        // of adding to it.
        ASSERT_TRUE(lines->moveTo(0));
        const qlonglong id = lines->value("id").toLongLong();
        const QModelIndex cell = view->model()->index(lines->currentRow(),
                                                      w.linesGrid()->columnOf("TotPrice"));
        // The grid's own editor takes the text as typing would, and Return commits it before the
        // post.
        QLineEdit *editor = openCellEditor(view, cell);
        ASSERT_TRUE(editor);
        editor->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(w.linesGrid()->post());
        EXPECT_DOUBLE_EQ(
            db.conn().scalar("Select TotPrice From Mat Where id=:ID", {{"ID", id}}).toDouble(),
            c.stored);
        EXPECT_EQ(w.txtTotEditNew->text(), QString::fromLatin1(c.total));
    }
}

TEST_F(TfrmMatAccTest, Payment_IsALedgerRowOfTheDistributorKind)
{
    TfrmMatAcc w;
    ASSERT_TRUE(w.paymentsGrid()->appendRow());
    db::Dataset *payments = w.FDMemTableDep();
    payments->setValue("Wit", 15);
    ASSERT_TRUE(w.paymentsGrid()->post());
    const qlonglong id = payments->value("ID").toLongLong();
    ASSERT_GT(id, 0);
    // The stored payment has PatID 3 (the distributor), MainID 20 and both the short and the full
    // distributor name.
    EXPECT_EQ(column("PatID", id).toInt(), 3);
    EXPECT_EQ(column("MainID", id).toInt(), 20);
    EXPECT_EQ(column("AccName", id).toString(), QStringLiteral("Dent Supply"));
    EXPECT_EQ(column("PatName", id).toString(), QStringLiteral("Dent Supply Co."));
    // A new payment is unposted, both in the table and in the grid row.
    EXPECT_EQ(column("Posted", id).toInt(), 0);
    EXPECT_EQ(payments->value("Posted").toInt(), 0);
    // The open payments are 20 + 15 = 35. Removing the new one brings the box back to 20.
    EXPECT_EQ(w.txtTotDep->text(), QStringLiteral("35"));

    prompts.confirmAnswers = {true};
    EXPECT_TRUE(w.payments()->removeCurrent(&w));
    EXPECT_EQ(rowCount("ID=" + QString::number(id)), 0);
    EXPECT_EQ(w.txtTotDep->text(), QStringLiteral("20"));
}

TEST_F(TfrmMatAccTest, OldPayment_ShowsItsStoredPostedAndAnEditKeepsIt)
{
    // A posted payment of 30 with 1 in its fifth argument. It belongs to the old period, which
    // Opt1 shows.
    const qlonglong old = ledgerRow(20, 3, "2024-02-12", 0, 1, "Dent Supply", true, 30);
    TfrmMatAcc w;
    w.show();
    w.Opt1->click();
    db::Dataset *payments = w.FDMemTableDep();
    // The cursor moves to the row found by ID, since the posted list may hold other rows.
    ASSERT_TRUE(payments->moveTo(payments->find("ID", old)));

    // The tick shows what is stored, and a click on it changes nothing.
    QTableView *view = w.paymentsGrid()->view();
    const QModelIndex posted =
        view->model()->index(payments->currentRow(), w.paymentsGrid()->columnOf("Posted"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(posted).center());
    EXPECT_TRUE(db::SqlValue::toFlag(payments->value("Posted")));

    // Editing any column keeps the payment in the old period.
    for (const auto &[field, value] : {std::pair<const char *, QVariant>{"Wit", 35},
                                       {"Note", QStringLiteral("cheque 12")},
                                       {"Date", QStringLiteral("2024-02-13")}}) {
        payments->setValue(field, value);
        ASSERT_TRUE(w.paymentsGrid()->post()) << field;
        EXPECT_EQ(column("Posted", old).toInt(), 1) << field;
        EXPECT_TRUE(db::SqlValue::toFlag(payments->value("Posted"))) << field;
    }
    EXPECT_EQ(column("Wit", old).toDouble(), 35.0);
    // The old period after the edits is 60 - 35 - 1 = 24, and the open-period figures are
    // unchanged.
    EXPECT_EQ(boxes(w), QStringList({"50", "20", "2", "28", "60", "35", "1", "24"}));
}

TEST_F(TfrmMatAccTest, FirstDistributorOfAnEmptyList_CanBeGivenRowsAtOnce)
{
    db.conn().exec("Delete From Orders");
    TfrmMatAcc w;
    const QList<DbNavigator *> navigators = w.findChildren<DbNavigator *>();
    // With no distributor listed, both navigators on the window start with Insert disabled.
    ASSERT_EQ(navigators.size(), 2);
    for (DbNavigator *navigator : navigators)
        EXPECT_FALSE(navigator->button(DbNavigator::Insert)->isEnabled());

    // The single scripted name creates the first distributor, which becomes the chosen one and
    // enables Insert on both navigators.
    prompts.inputAnswers = {QStringLiteral("Ortho Lines")};
    w.CmdNew->click();
    ASSERT_GT(w.distributorId(), 0);
    for (DbNavigator *navigator : navigators)
        EXPECT_TRUE(navigator->button(DbNavigator::Insert)->isEnabled());
    ASSERT_TRUE(w.paymentsGrid()->appendRow());
    w.FDMemTableDep()->setValue("Wit", 9);
    ASSERT_TRUE(w.paymentsGrid()->post());
    // The payment's PatID is the new distributor's id.
    EXPECT_EQ(column("PatID", w.FDMemTableDep()->value("ID").toLongLong()).toLongLong(),
              w.distributorId());
}

TEST_F(TfrmMatAccTest, NameTypedInTheCell_OffersEveryMatchingNameAndFillsTheChosenOne)
{
    // A second glove code makes the typed text match two different names.
    db.conn().exec("Insert Into Mat (OrdID, Date, MatNo, MatName, unit, UnitPrice) Values "
                   "(3, '2024-02-07', 'GL-2', 'Glove L', 'box', 6)");
    TfrmMatAcc w;
    w.show();
    QStringList offered;
    std::optional<QString> answer;
    // Stands in for the choice dialog. It records the names offered and returns the scripted
    // answer, with nullopt acting as Cancel.
    w.chooseName = [&](QWidget *, const QStringList &names) {
        offered = names;
        return answer;
    };
    struct Case
    {
        std::optional<QString> answer;
        QVariant price; // Null: nothing filled
        QString name;
    };
    const Case cases[] = {
        {QStringLiteral("Glove L"), 6.0, QStringLiteral("Glove L")},
        {QStringLiteral("Glove M"), 5.0, QStringLiteral("Glove M")}, // its latest purchase
        {std::nullopt, QVariant(), QStringLiteral("glov")},         // Cancel fills nothing
    };
    QTableView *view = w.linesGrid()->view();
    for (const Case &c : cases) {
        answer = c.answer;
        offered.clear();
        ASSERT_TRUE(w.linesGrid()->appendRow());
        const QModelIndex cell = view->model()->index(w.FDMemTableEdit()->currentRow(),
                                                      w.linesGrid()->columnOf("MatName"));
        QLineEdit *editor = openCellEditor(view, cell);
        ASSERT_TRUE(editor);
        editor->setText(QStringLiteral("glov"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets the commit and the name lookup it starts finish before the checks.
        QCoreApplication::processEvents();
        // Both gloves are offered every time for the lowercase glov, Glove M first.
        EXPECT_EQ(offered, QStringList({"Glove M", "Glove L"}));
        db::Dataset *lines = w.FDMemTableEdit();
        EXPECT_EQ(lines->value("UnitPrice"), c.price);
        EXPECT_EQ(lines->value("MatName").toString(), c.name);
        EXPECT_EQ(lines->value("OrdID").toInt(), 3);
    }
}

TEST_F(TfrmMatAccTest, DistributorButtons_CancelDoesNothingAndDeleteKeepsPayments)
{
    TfrmMatAcc w;
    auto &c = db.conn();
    const int before = c.scalar("Select Count(*) From Orders").toInt();
    // Cancel and then an empty name add nothing. Only the third click, with a real name, adds a
    // distributor, and the window stays on 3.
    prompts.inputAnswers = {std::nullopt, QStringLiteral(""), QStringLiteral("Ortho Lines")};
    w.CmdNew->click();
    w.CmdNew->click();
    EXPECT_EQ(c.scalar("Select Count(*) From Orders").toInt(), before);
    w.CmdNew->click();
    EXPECT_EQ(c.scalar("Select Count(*) From Orders").toInt(), before + 1);
    EXPECT_EQ(w.distributorId(), 3);

    // Cancel in the first box, then No in the question: nothing deleted.
    prompts.inputAnswers = {std::nullopt, QStringLiteral("3")};
    prompts.confirmAnswers = {false};
    w.cmdDelete->click();
    w.cmdDelete->click();
    EXPECT_EQ(c.scalar("Select Count(*) From Orders Where ID=3").toInt(), 1);
    // Three name boxes, two delete boxes and one confirmation make six questions. The last one
    // names the distributor being deleted.
    ASSERT_EQ(prompts.questions.size(), 6);
    EXPECT_EQ(prompts.questions.last(),
              QStringLiteral(" Delete Distributer Card Will Delete All Distributer Works ...\r\n"
                             "Dent Supply"));

    // Typing number 3 and answering Yes deletes the distributor card and its Mat lines.
    prompts.inputAnswers = {QStringLiteral("3")};
    prompts.confirmAnswers = {true};
    w.cmdDelete->click();
    EXPECT_EQ(c.scalar("Select Count(*) From Orders Where ID=3").toInt(), 0);
    EXPECT_EQ(c.scalar("Select Count(*) From Mat Where OrdID=3").toInt(), 0);
    // The distributor's payment, MainID 20 and PatID 3, stays in Accounts.
    EXPECT_EQ(c.scalar("Select Count(*) From Accounts Where MainID=20 And PatID=3").toInt(), 1);
    EXPECT_NE(w.distributorId(), 3);
    // The window moves on to the distributor with the lowest ID that remains.
    EXPECT_EQ(w.cmbOrders->currentText(),
              c.scalar("Select OrderName From Orders Order By ID Limit 1").toString());
}

TEST_F(TfrmMatAccTest, Print_FillsTheAccountTemplate)
{
    TfrmMatAcc w;
    reports::Report report;
    w.prepareReport(report);
    // prepare lays out the pages so their texts can be checked without printing. The 28 is the
    // open balance, 50 - 20 - 2.
    const reports::PreparedReport pages = report.prepare();
    ASSERT_GE(pages.pageCount(), 1);
    const QStringList texts = pages.pageTexts(0);
    EXPECT_THAT(texts, testing::Contains(QStringLiteral("Dent Supply")));
    EXPECT_THAT(texts, testing::Contains(QStringLiteral("Glove M")));
    EXPECT_THAT(texts, testing::Contains(QStringLiteral("28")));
}

TEST_F(TfrmMatAccTest, NoDistributor_AnotherPeriodStillListsTheLinesOfNone)
{
    // Lines left without a distributor (number 0) are listed, read-only, when there is none.
    auto &c = db.conn();
    c.exec("Delete From Orders");
    // With Orders empty, distributor 7's line becomes the only line with no distributor. The lines
    // of 3 keep an OrdID that no longer matches any distributor.
    c.exec("Update Mat Set OrdID=0 Where OrdID=7");
    TfrmMatAcc w;
    ASSERT_EQ(w.distributorId(), 0);
    ASSERT_EQ(w.FDMemTableEdit()->rowCount(), 1);
    ASSERT_TRUE(w.FDMemTableEdit()->isReadOnly());

    // Moving the from-date to 2024-02-06, the date of that line, reloads the list. The line must
    // still appear, read-only, with no error shown.
    w.CmbFDate->setDate(QDate(2024, 2, 6));

    // Any message shown is printed when this check fails.
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    ASSERT_EQ(w.FDMemTableEdit()->rowCount(), 1);
    EXPECT_EQ(w.FDMemTableEdit()->value("MatNo").toString(), QStringLiteral("CMP-2"));
    EXPECT_TRUE(w.FDMemTableEdit()->isReadOnly());
}

} // namespace
