// Treatment lines edited in the patient statement: the amounts of a line agree, each line is
// written through the chart's own line rules as the user leaves it, for the patient and doctor
// it belongs to, under the clinic's past-lines lock, and deleted with its work order; the chart
// then draws the line as if it had been applied there.
#include "AccountWindowFixture.h"
#include "support/CellEditor.h"

#include "accounts/CopyGrid.h"
#include "accounts/TfrmDayAcc.h"
#include "accounts/TfrmPatAcc.h"
#include "chart/ChartFixture.h"
#include "chart/TfrmDent.h"
#include "treatment/TreatmentLines.h"
#include "treatment/TreatmentMenus.h"
#include "db/SqlValue.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

#include <functional>
#include <memory>

#include <gmock/gmock.h>

namespace {

using testing::HasSubstr;

class StatementLinesTest : public AccountWindowFixture
{
protected:
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        db.conn().exec("Update Patients Set PatNo=107 Where PatID=7");
        globals->FDQueryPatients.refresh();
        selectPatient(Owner);
        today = db::SqlValue::dateText(QDate::currentDate());
        db.conn().exec("Insert Into Edit (PatID, PatNo, Date, Code, DentName, Main, Sub1, Price, "
                       "DentCount, Del, TotalPrice, ClrNDX, TfClrNDX, TrClrNDX, TFClr, TRClr, "
                       "Clr, Plan) Values (7, 107, :D, 'c0', '11-12-', 'Crowns', 'Zircon', 100, "
                       "2, 0, 200, 0, 0, 0, 255, 255, 33023, 'Dr Sara')",
                       {{"D", today}});
        todayLine = db.conn().lastInsertId();
    }

    QVariant line(const char *column, qlonglong id)
    {
        return db.conn().scalar(QStringLiteral("Select %1 From Edit Where ID=:ID")
                                    .arg(QLatin1String(column)),
                                {{"ID", id}});
    }

    // Makes the listed line with this key current, as a click on it does.
    static db::Dataset *pick(TfrmPatAcc &w, qlonglong id)
    {
        db::Dataset *rows = w.FDMemTableEdit();
        EXPECT_TRUE(rows->moveTo(rows->find(QStringLiteral("ID"), id)));
        return rows;
    }

    static DbNavigator *linesNavigator(TfrmPatAcc &w)
    {
        for (DbNavigator *navigator : w.findChildren<DbNavigator *>()) {
            if (navigator->parentWidget() == w.linesGrid()->parentWidget())
                return navigator;
        }
        return nullptr;
    }

    QString today;
    qlonglong todayLine = 0;
};

// Amounts typed into a line and the cell the focus then leaves, with what the line stores.
struct ArithmeticCase
{
    const char *name;
    QVariant price, count, discount, total;
    const char *left;
    const char *storedPrice;
    const char *storedTotal;
};

void PrintTo(const ArithmeticCase &c, std::ostream *os)
{
    *os << c.name;
}

class StatementArithmeticTest : public StatementLinesTest,
                                public testing::WithParamInterface<ArithmeticCase>
{
};

TEST_P(StatementArithmeticTest, LeavingAnAmountKeepsPriceCountDiscountAndTotalTogether)
{
    const ArithmeticCase &c = GetParam();
    TfrmPatAcc w;
    db::Dataset *rows = pick(w, todayLine);
    rows->setValue(QStringLiteral("Price"), c.price);
    rows->setValue(QStringLiteral("DentCount"), c.count);
    rows->setValue(QStringLiteral("Del"), c.discount);
    rows->setValue(QStringLiteral("TotalPrice"), c.total);
    w.lineCellLeft(QString::fromLatin1(c.left));
    ASSERT_TRUE(w.linesGrid()->post());

    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(Money::fromStored(line("Price", todayLine)).toString(QLocale::c()),
              QString::fromLatin1(c.storedPrice));
    EXPECT_EQ(Money::fromStored(line("TotalPrice", todayLine)).toString(QLocale::c()),
              QString::fromLatin1(c.storedTotal));
}

INSTANTIATE_TEST_SUITE_P(Table, StatementArithmeticTest, testing::Values(
    ArithmeticCase{"TotalGivesPrice", 0, 2, 30, 300, "TotalPrice", "165", "300"},
    ArithmeticCase{"PriceGivesTotal", 165, 2, 30, 0, "Price", "165", "300"},
    ArithmeticCase{"CountGivesTotal", 10.1, 3, 0, 0, "DentCount", "10.1", "30.3"},
    ArithmeticCase{"DiscountGivesTotal", 100, 1, 12.5, 0, "Del", "100", "87.5"},
    ArithmeticCase{"TotalSharedByThree", 0, 3, 0, 100, "TotalPrice", "33.333", "100"},
    // Empty cells count as a discount of 0 and a count of 1.
    ArithmeticCase{"EmptyCountAndDiscount", 0, QVariant(), QVariant(), 40, "TotalPrice", "40",
                   "40"},
    // A cell outside the amounts changes none of them.
    ArithmeticCase{"NoteLeft", 7, 2, 0, 9, "note", "7", "9"}),
    [](const testing::TestParamInfo<ArithmeticCase> &info) { return info.param.name; });

// A price shared from a total (100 over 3 teeth gives 33.333), then a count of 2: the total is
// money and is kept to the cent, stored and shown, not 66.666.
TEST_F(StatementLinesTest, LineTotal_IsRoundedToTheCent)
{
    LoginContext::instance().LockAfter24Hours = false;
    db.conn().exec("Delete From Edit Where PatID=7 And ID<>:ID", {{"ID", todayLine}});
    TfrmPatAcc w;
    db::Dataset *rows = pick(w, todayLine);
    rows->setValue(QStringLiteral("DentCount"), 3);
    rows->setValue(QStringLiteral("Del"), 0);
    rows->setValue(QStringLiteral("TotalPrice"), 100);
    w.lineCellLeft(QStringLiteral("TotalPrice"));
    rows->setValue(QStringLiteral("DentCount"), 2);
    w.lineCellLeft(QStringLiteral("DentCount"));
    ASSERT_TRUE(w.linesGrid()->post());
    const auto stored = [&](const char *column) {
        return Money::fromStored(line(column, todayLine)).toString(QLocale::c()).toStdString();
    };
    EXPECT_EQ(stored("Price"), "33.333");
    EXPECT_EQ(stored("TotalPrice"), "66.67");
    EXPECT_EQ(w.txtTotEditNew->text().toStdString(), "66.67");
}

TEST_F(StatementLinesTest, CountZero_IsRefusedWithAMessageAndNothingIsWritten)
{
    TfrmPatAcc w;
    db::Dataset *rows = pick(w, todayLine);
    rows->setValue(QStringLiteral("DentCount"), 0);
    rows->setValue(QStringLiteral("TotalPrice"), 300);
    w.lineCellLeft(QStringLiteral("TotalPrice")); // no division by zero
    w.linesGrid()->post();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_THAT(prompts.messages.first().toStdString(), HasSubstr("\"Count\" must be"));
    EXPECT_EQ(line("DentCount", todayLine).toInt(), 2);
    EXPECT_EQ(line("TotalPrice", todayLine).toDouble(), 200.0);
    // The line stays as typed, marked as not saved.
    EXPECT_EQ(w.lines()->unsavedKeys(), QList<qlonglong>({todayLine}));
    EXPECT_EQ(rows->value(QStringLiteral("DentCount")).toInt(), 0);
    EXPECT_TRUE(w.findChild<QLabel *>(QStringLiteral("lblUnsaved"), Qt::FindChildrenRecursively));
}

// "By" is the line's state, 0 to 5: any other number is refused with a message where the lines
// are typed, and the line keeps its state, so it stays in its view and in the totals.
TEST_F(StatementLinesTest, By_TakesOnlyTheSixLineStates)
{
    const struct
    {
        const char *window;
        std::function<std::unique_ptr<QWidget>(DbGrid **)> open;
        const char *taken;
    } cases[] = {
        {"day book",
         [](DbGrid **grid) {
             auto w = std::make_unique<TfrmDayAcc>();
             *grid = w->linesGrid();
             return std::unique_ptr<QWidget>(std::move(w));
         },
         "2"},
        {"statement",
         [](DbGrid **grid) {
             auto w = std::make_unique<TfrmPatAcc>();
             *grid = w->linesGrid();
             return std::unique_ptr<QWidget>(std::move(w));
         },
         "5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        DbGrid *grid = nullptr;
        const std::unique_ptr<QWidget> w = c.open(&grid);
        w->show();
        db::Dataset *rows = grid->dataset();
        QTableView *view = grid->view();
        const auto byCell = [&] {
            EXPECT_TRUE(rows->moveTo(rows->find(QStringLiteral("ID"), todayLine)));
            return view->model()->index(grid->currentViewRow(),
                                        grid->columnOf(QStringLiteral("clrndx")));
        };
        const QVariant before = line("ClrNDX", todayLine);
        for (const char *typed : {"9", "6", "-1", "99999999999999999999"}) {
            SCOPED_TRACE(typed);
            prompts.messages.clear();
            EXPECT_TRUE(typeIsRefused(view, byCell(), QString::fromLatin1(typed)));
            ASSERT_EQ(prompts.messages.size(), 1);
            EXPECT_THAT(prompts.messages[0].toStdString(), HasSubstr("\"By\""));
            grid->post();
            EXPECT_EQ(line("ClrNDX", todayLine), before);
        }
        prompts.messages.clear();
        EXPECT_FALSE(typeIsRefused(view, byCell(), QString::fromLatin1(c.taken)));
        ASSERT_TRUE(grid->post());
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
        EXPECT_EQ(line("ClrNDX", todayLine).toString(), QString::fromLatin1(c.taken));
    }
}

TEST_F(StatementLinesTest, EditedLine_KeepsItsDoctorAndStateAndStaysThePatients)
{
    TfrmPatAcc w;
    w.Opt0->click();
    // Typed into the doctor box, not yet applied: the filter, never the line's doctor.
    w.CmbPlan->setEditText(QStringLiteral("Dr Adel"));
    pick(w, todayLine)->setValue(QStringLiteral("note"), QStringLiteral("checked"));
    ASSERT_TRUE(w.linesGrid()->post());
    EXPECT_EQ(line("Note", todayLine).toString(), QStringLiteral("checked"));
    EXPECT_EQ(line("Plan", todayLine).toString(), QStringLiteral("Dr Sara"));
    EXPECT_EQ(line("ClrNDX", todayLine).toInt(), 0);
    EXPECT_EQ(line("PatID", todayLine).toInt(), Owner);

    // A new line takes the box's doctor and the defaults; typed, it is written once.
    ASSERT_TRUE(w.linesGrid()->appendRow());
    db::Dataset *rows = w.FDMemTableEdit();
    rows->setValue(QStringLiteral("Main"), QStringLiteral("Cleaning"));
    rows->setValue(QStringLiteral("Price"), 40);
    w.lineCellLeft(QStringLiteral("Price"));
    ASSERT_TRUE(w.linesGrid()->post());
    const qlonglong added = rows->value(QStringLiteral("ID")).toLongLong();
    ASSERT_GT(added, todayLine);
    const QString stored = db.conn().scalar(
        "Select PatID||'|'||PatNo||'|'||Date||'|'||Plan||'|'||DentCount||'|'||TotalPrice||'|'||"
        "ClrNDX||'|'||Clr||'|'||TFClr||'|'||Hach||'|'||patname From Edit Where ID=:ID",
        {{"ID", added}}).toString();
    EXPECT_EQ(stored, QStringLiteral("7|107|%1|Dr Adel|1|40.0|0|255|255|1|Ann Smith").arg(today));
    // The totals follow: the view's new lines, 83.3 + 200 + 40.
    EXPECT_EQ(w.txtTotEditNew->text(), QStringLiteral("323.3"));
}

TEST_F(StatementLinesTest, PastLinesLock_RefusesChangeAndDeleteWithItsMessage)
{
    LoginContext::instance().LockAfter24Hours = true;
    TfrmPatAcc w;
    const qlonglong past = db.conn().scalar("Select min(ID) From Edit").toLongLong();
    pick(w, past)->setValue(QStringLiteral("Price"), 1);
    w.linesGrid()->post();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_THAT(prompts.messages.first().toStdString(),
                HasSubstr("\"Do not change data after 24 hours\" is on"));
    EXPECT_EQ(line("Price", past).toDouble(), 10.1);
    EXPECT_TRUE(w.lines()->hasUnsaved());

    // Deleting: the lock is said before any question, and the line and its order stay.
    prompts.confirmAnswers = {true};
    EXPECT_FALSE(w.lines()->removeCurrent(&w));
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Edit Where ID=:ID", {{"ID", past}}).toInt(),
              1);

    // Today's line may still be changed.
    pick(w, todayLine)->setValue(QStringLiteral("Sub1"), QStringLiteral("E-max"));
    ASSERT_TRUE(w.linesGrid()->post());
    EXPECT_EQ(line("Sub1", todayLine).toString(), QStringLiteral("E-max"));
}

TEST_F(StatementLinesTest, Delete_AsksThenRemovesTheLineWithItsWorkOrderTogether)
{
    db.conn().exec("Insert Into Works (LabID, PatID, EditID, Wrktext, LabPrice) "
                   "Values (7, 7, :E, '11-12-:Crowns-Zircon', 80)",
                   {{"E", todayLine}});
    TfrmPatAcc w;
    pick(w, todayLine);
    DbNavigator *navigator = linesNavigator(w);
    ASSERT_TRUE(navigator);

    // A failure half-way leaves both.
    db.conn().exec("Create Trigger refuse Before Delete On Edit Begin "
                   "Select raise(ABORT, 'the disk is full'); End");
    prompts.confirmAnswers = {true, true};
    navigator->button(DbNavigator::Delete)->click();
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions.first(), QStringLiteral(" Delete Treatment...\r\nCrowns Zircon"));
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Works Where EditID=:E", {{"E", todayLine}})
                  .toInt(),
              1);
    EXPECT_EQ(line("ID", todayLine).toLongLong(), todayLine);

    db.conn().exec("Drop Trigger refuse");
    navigator->button(DbNavigator::Delete)->click();
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Works Where EditID=:E", {{"E", todayLine}})
                  .toInt(),
              0);
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Edit Where ID=:ID", {{"ID", todayLine}})
                  .toInt(),
              0);
    EXPECT_EQ(w.FDMemTableEdit()->find(QStringLiteral("ID"), todayLine), -1);
}

// The accountant corrects a crown in the statement: its item, its teeth' work order and its
// state. The chart opened afterwards draws it as an application in that state would.
TEST_F(StatementLinesTest, LineEditedInTheStatement_IsDrawnSoInTheChart)
{
    db.conn().exec("Insert Into Works (LabID, PatID, EditID, DentName, Wrktext, DentCount, "
                   "LabPrice) Values (7, 7, :E, '11-12-', '11-12-:Crowns-Zircon', 2, 80)",
                   {{"E", todayLine}});
    {
        TfrmPatAcc statement;
        statement.show();
        db::Dataset *rows = pick(statement, todayLine);
        rows->setValue(QStringLiteral("Sub1"), QStringLiteral("E-max"));
        rows->setValue(QStringLiteral("DentName"), QStringLiteral("11-"));
        rows->setValue(QStringLiteral("DentCount"), 1);
        rows->setValue(QStringLiteral("clrndx"), 2); // "Futuer Plan1"
        statement.lineCellLeft(QStringLiteral("DentCount"));
        ASSERT_TRUE(statement.linesGrid()->post());
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(' ').toStdString();
    }
    EXPECT_EQ(line("TFClr", todayLine).toInt(), TreatmentMenus::colorOf(2));
    EXPECT_EQ(line("TfClrNDX", todayLine).toInt(), 2);
    EXPECT_EQ(line("TotalPrice", todayLine).toDouble(), 100.0);
    EXPECT_EQ(db.conn().scalar("Select DentName||'|'||Wrktext||'|'||DentCount||'|'||LabPrice "
                               "From Works Where EditID=:E", {{"E", todayLine}}).toString(),
              QStringLiteral("11-|11-:Crowns-E-max|1|80.0"));

    TfrmDent chart(globals->FDMyCN, globals->FDQueryPatients);
    chart.controller().setDrawingFile(generatedDrawingFile());
    chart.resize(1200, 760);
    chart.show();
    QList<TMyShape *> drawn;
    for (const auto &shape : chart.controller().canvas().drawing().MyShapes) {
        if (shape->Name == QStringLiteral("treat%1").arg(todayLine))
            drawn.append(shape.get());
    }
    ASSERT_EQ(drawn.size(), 1); // tooth 11 only
    EXPECT_EQ(drawn.first()->Pen.Color, TreatmentMenus::colorOf(2));
    EXPECT_THAT(drawn.first()->Caption.toStdString(), HasSubstr("E-max"));
}

} // namespace
