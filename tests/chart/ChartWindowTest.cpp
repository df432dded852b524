/*
 * Drives the real chart window, TfrmDent, with simulated clicks and typing. Each test starts from
 * a patient with a 100 payment and one crown line on teeth 11 and 12. The tests cover loading a
 * line into the boxes by clicking its canvas copy, saving and deleting it, grid edits and their
 * price rules, the past-lines lock, new grid rows, note accumulation, the close prompts, rights,
 * zoom, printing and the stored layout. Answers to prompts are queued in ScriptedPrompts before
 * the action that asks, and what the window showed or asked is read back from it. LoginContext is
 * a singleton, so any test that turns LockAfter24Hours on turns it off again.
 */
#include "ChartFixture.h"

#include "core/ClinicSession.h"
#include "chart/CadCanvas.h"
#include "chart/ChartController.h"
#include "chart/TfrmDent.h"
#include "chart/TreatmentApplier.h"
#include "chart/TreatmentPanel.h"
#include "chart/file/TMyShape.h"
#include "core/TfrmGlobals.h"
#include "accounts/TfrmPatAcc.h"
#include "reports/PreparedReport.h"
#include "reports/Report.h"
#include "support/CellEditor.h"
#include "support/ScriptedPrompts.h"
#include "db/SqlValue.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The chart window on a logged-in session, for a patient with one crown on 11 and 12.
class ChartWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters. The session logs in, the report root points at the session's folder
        // with Dental.fr3 copied into its Rep folder, and then the patient, a c0 item priced 80
        // and a 100 payment are inserted. Last, the global patients dataset is refreshed and
        // positioned on the new patient so the chart opens on her.
        m_session.logInAs(m_session.adminId());
        LoginContext::instance().ReportRoot = m_session.db.dir().path();
        QDir(m_session.db.dir().path()).mkdir(QStringLiteral("Rep"));
        QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/resources/rep/Dental.fr3"),
                    m_session.db.dir().filePath(QStringLiteral("Rep/Dental.fr3")));
        conn().exec(QStringLiteral("Insert Into Patients (PatNo, FirstName, LastName, BirthDay) "
                                   "Values (12, 'Lina', 'Haddad', '1985-03-04')"));
        patId = conn().lastInsertId();
        conn().exec(QStringLiteral("Insert Into MainEdit (MnuCode, Code, Price, Main, sub1, Clr, "
                                   "Hach, Posted) Values ('c0', 'c0', 80, 'Crowns', 'Zirconia', "
                                   "33023, 6, 0)"));
        itemId = conn().lastInsertId();
        conn().exec(QStringLiteral("Insert Into Accounts (Date, Dep, Del, No, Note, PatID, MainID)"
                                   " Values ('2024-05-02', 100, 0, 'R-7', 'cash', :P, 0)"),
                    {{"P", patId}});
        patients().refresh();
        patients().locate(QStringLiteral("PatID"), patId);

        // The chart opens after the patient is current, and the date and plan inputs are set
        // before the crown is applied.
        window.reset(openChart());
        ChartController &chart = window->controller();
        chart.inputs().date = QDate::currentDate();
        chart.inputs().plan = QStringLiteral("Dr. Amal");
        // Everything is deselected first so that only D11 and D12 are selected when c0 is applied,
        // which gives one line of two teeth.
        chart.canvas().DeSelectedAllShapesByCode();
        for (const char *tooth : {"D11", "D12"})
            chart.canvas().SelectShapeByCode(shape(QLatin1String(tooth))->ShapeId, false);
        // PopUpClick returns the new Edit line, and its id is needed by every test.
        lineId = chart.PopUpClick(QStringLiteral("c0"), itemId).lineId;
        ASSERT_GT(lineId, 0);
        chart.CmdRefreshAllClick();
    }

    // A chart of the patient, as the card's "Treatments" opens it; it deletes itself on close.
    TfrmDent *openChart()
    {
        // The drawing file is set before show.
        auto *chart = new TfrmDent(conn(), patients());
        chart->controller().setDrawingFile(generatedDrawingFile());
        chart->resize(1300, 860);
        chart->show();
        return chart;
    }
    // Closes the fixture's chart as the user does; true when it went.
    bool closeChart()
    {
        // The window deletes itself on close, so ownership moves into a QPointer, and sending the
        // deferred deletes makes a pending deleteLater happen now. If the window is still there,
        // the user chose to stay, and the unique_ptr takes it back.
        const QPointer<TfrmDent> chart(window.release());
        chart->CmdClose->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (chart)
            window.reset(chart.data());
        return !chart;
    }
    // Types into a cell of the line grid's current row and leaves the cell with Enter.
    void typeIntoCell(const QString &field, const QString &text)
    {
        QTableView *view = window->cxGrid2->view();
        // The cell is found by the grid's current view row and the column of the named field.
        // Select-all makes the typed text replace the old value rather than extend it.
        const QModelIndex cell = view->model()->index(window->cxGrid2->currentViewRow(),
                                                      window->cxGrid2->columnOf(field));
        QLineEdit *editor = openCellEditor(view, cell);
        ASSERT_TRUE(editor) << field.toStdString();
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    void clickButton(DbNavigator::Button which)
    {
        // Clicks the navigator's real button so the press goes through the widget rather than a
        // direct trigger.
        QTest::mouseClick(window->navigator->button(which), Qt::LeftButton);
    }
    QVariant stored(const char *column, qlonglong id)
    {
        // Reads the stored value straight from the Edit table, bypassing the window's datasets, so
        // the tests see what was actually written.
        return conn().scalar(QStringLiteral("Select %1 From Edit Where ID=:ID")
                                 .arg(QLatin1String(column)),
                             {{"ID", id}});
    }

    TMyShape *shape(const QString &name)
    {
        return window->controller().canvas().GetShapeByName(name);
    }
    // A real mouse click on the middle of a shape.
    void click(const QString &name, Qt::MouseButton button = Qt::LeftButton)
    {
        CanvasModel &canvas = window->controller().canvas();
        const TMyShape *s = shape(name);
        // When the zoomed drawing is narrower than MyCAD1 it is centred, so the x origin is half
        // the spare width and never negative; a 1300 wide canvas showing 960 gives 170. The click
        // point is the midpoint of the shape's zoomed points 0 and 2, shifted by that origin.
        const double drawn = canvas.drawing().Width * canvas.zoom();
        const QPointF origin(std::max(0.0, (window->MyCAD1->width() - drawn) / 2), 0);
        const QPointF centre = (canvas.GetPointInZoom(s, 0) + canvas.GetPointInZoom(s, 2)) / 2;
        QTest::mouseClick(window->MyCAD1, button, {}, (centre + origin).toPoint());
    }
    void screenshot(const QString &file)
    {
        // Screenshots are written only when CLINIC_SCREENSHOT_DIR is set.
        const QString folder = qEnvironmentVariable("CLINIC_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window->grab().save(QDir(folder).filePath(file));
    }

    db::Connection &conn() { return m_session.db.conn(); }
    db::Dataset &patients() { return m_session.globals.FDQueryPatients; }

    ClinicSession m_session;
    ScriptedPrompts prompts;
    std::unique_ptr<TfrmDent> window;
    qlonglong patId = 0;
    qlonglong itemId = 0;
    qlonglong lineId = 0;
};

TEST_F(ChartWindowTest, ClickOnACopy_FillsTheBoxes_SaveAndDeleteWriteTheLine)
{
    EXPECT_EQ(window->cxGrid2->dataset()->rowCount(), 1);
    // D13 is clicked first, yet the labels give 11 as the first tooth and 13 as the last.
    click(QStringLiteral("D13"));
    click(QStringLiteral("D11"));
    EXPECT_EQ(window->lblFirstDent->text(), QStringLiteral("11"));
    EXPECT_EQ(window->lblLastDent->text(), QStringLiteral("13"));

    // The line's copy on the canvas carries a name derived from the line id, and clicking it loads
    // the line into the boxes.
    const QString copy = TreatmentApplier::lineShapeName(lineId);
    click(copy);
    EXPECT_EQ(window->CmbMain->currentText(), QStringLiteral("Crowns"));
    EXPECT_EQ(window->CmbSub1->currentText(), QStringLiteral("Zirconia"));
    EXPECT_EQ(window->CmbPrice->currentText(), QStringLiteral("80"));
    EXPECT_EQ(window->treatments->CmbPlan->currentText(), QStringLiteral("Dr. Amal"));
    screenshot(QStringLiteral("chart-line-selected.png"));

    window->CmbPrice->setEditText(QStringLiteral("95"));
    window->CmbNote->setEditText(QStringLiteral("shade checked"));
    window->CmdSave->click();
    // The new price of 95 applies to both teeth, so 190; the balance of 90 is 190 less the 100
    // paid.
    EXPECT_DOUBLE_EQ(conn().scalar(QStringLiteral("Select TotalPrice From Edit")).toDouble(), 190);
    EXPECT_TRUE(conn().scalar(QStringLiteral("Select Note From Edit")).toString()
                    .endsWith(QStringLiteral(" shade checked")));
    EXPECT_EQ(window->Label1->text(), QStringLiteral("90")); // less the payment of 100

    click(copy); // the list is narrowed to the line already: the copy is selected again
    // Queues a yes for the delete confirmation.
    prompts.confirmAnswers.push_back(true);
    window->cmdDelete->click();
    EXPECT_EQ(conn().scalar(QStringLiteral("Select Count(*) From Edit")).toInt(), 0);
    EXPECT_EQ(shape(copy), nullptr);
    // With the line gone only the payment remains, so the balance is -100.
    EXPECT_EQ(window->Label1->text(), QStringLiteral("-100"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
}

TEST_F(ChartWindowTest, Grid_ShowsTheLines_AndIsReadOnlyForALockedLine)
{
    const QTableView *view = window->cxGrid2->view();
    EXPECT_NE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(window->cxGrid2->displayText(0, QStringLiteral("Sub1")), QStringLiteral("Zirconia"));
    // Two teeth at 80 give 160.
    EXPECT_EQ(window->cxGrid2->footerText(QStringLiteral("TotalPrice")), QStringLiteral("160"));

    // A row appended in the grid is the patient's, dated today, by the doctor in the box.
    window->treatments->CmbPlan->setEditText(QStringLiteral("Dr. Rami"));
    // After Insert the dataset's current row is the new row, so its values are read from the
    // dataset before any post.
    ASSERT_TRUE(window->navigator->trigger(DbNavigator::Insert));
    const db::Dataset &lines = window->controller().FDQueryEdit;
    EXPECT_EQ(lines.value(QStringLiteral("PatID")).toLongLong(), patId);
    EXPECT_EQ(lines.value(QStringLiteral("PatName")).toString(), QStringLiteral("Lina Haddad"));
    EXPECT_EQ(db::SqlValue::toDate(lines.value(QStringLiteral("Date"))), QDate::currentDate());
    EXPECT_EQ(lines.value(QStringLiteral("Plan")).toString(), QStringLiteral("Dr. Rami"));
    // Cancelling keeps the appended row from being stored.
    window->navigator->trigger(DbNavigator::Cancel);

    // Back-dating the line and turning the lock on makes the refreshed grid read-only; the lock is
    // switched off again because LoginContext is shared.
    conn().exec(QStringLiteral("Update Edit Set Date='2020-01-01'"));
    LoginContext::instance().LockAfter24Hours = true;
    window->controller().FDQueryEdit.refresh();
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    LoginContext::instance().LockAfter24Hours = false;
}

TEST_F(ChartWindowTest, Print_PutsTheChartAndTheLinesIntoDentalReport)
{
    reports::Report report;
    // The report must carry the chart image, and its first page must contain the patient's name,
    // the line's Sub1 text and the payment's number R-7.
    window->prepareReport(report, true);
    EXPECT_FALSE(window->Image1().isNull());
    const QStringList texts = report.prepare().pageTexts(0);
    const QString all = texts.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("Lina Haddad"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Zirconia")));
    EXPECT_TRUE(all.contains(QStringLiteral("R-7")));
    // The PDF is exported only when a screenshot folder is given.
    if (const QString folder = qEnvironmentVariable("CLINIC_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QString error;
        EXPECT_TRUE(report.exportPdf(QDir(folder).filePath(QStringLiteral("Dental.pdf")), &error))
            << error.toStdString();
    }
}

TEST_F(ChartWindowTest, Openers_KeepToTheRights_AndTheLayoutIsStored)
{
    // Clearing CanView for form 1002 and refreshing FDQueryUser makes the window see the change;
    // the Accounts click must then show only the refusal and open no account window.
    conn().exec(QStringLiteral("Update TblUser Set CanView=0 Where FormID=1002"));
    m_session.globals.FDQueryUser.refresh();
    window->CmdAccounts->click();
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("No Permission To view This Form ")});
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfrmPatAcc *>(w), nullptr);

    // The zoom bar starts at the zoom the window's height gave, so its first step is a small one.
    const double fitted = window->controller().canvas().zoom();
    // The bar shows the zoom times 100, rounded; one single step adds about 0.01 to the zoom and a
    // bar value of 50 gives exactly 0.5.
    EXPECT_EQ(window->zoom->value(), qRound(fitted * 100));
    window->zoom->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_NEAR(window->controller().canvas().zoom(), fitted + 0.01, 0.006);
    window->zoom->setValue(50);
    EXPECT_DOUBLE_EQ(window->controller().canvas().zoom(), 0.5);
    // zoomBarValue keeps the bar within 1 to 200: 0.001 gives 1, 1.234 gives 123 and 7.0 gives
    // 200.
    for (const auto &[zoom, bar] : {std::pair{0.001, 1}, {1.234, 123}, {7.0, 200}})
        EXPECT_EQ(ChartController::zoomBarValue(zoom), bar) << zoom;

    const QString file =
        QDir(LoginContext::instance().AppFolder).filePath(QStringLiteral("2001.lt2"));
    // Removing the file first means its existence proves that this click wrote it.
    QFile::remove(file);
    window->CmdSaveGrd->click();
    EXPECT_TRUE(QFile::exists(file));
}

// The grid writes a line by the statement's rules: leaving "Unit Price", "Count" or "Descount"
// gives the total, leaving "Total Price" gives the price, and the balance follows each write.
TEST_F(ChartWindowTest, GridEdits_WriteTheLineByTheStatementsRules_AndTheBalanceFollows)
{
    // Prices start at zero, and the cases run in order on the same line, each from the previous
    // state. 300 times 2 gives 600, a count of 3 gives 900, and a discount of 30 gives 870. Typing
    // a total of 300 then gives a price of (300 + 30) / 3 = 110, and each balance is the total
    // less the 100 paid.
    conn().exec(QStringLiteral("Update Edit Set Price=0, TotalPrice=0"));
    window->controller().FDQueryEdit.refresh();
    // Each write must emit at least one more balanceChanged, carrying the patient's id.
    QSignalSpy balance(&m_session.globals, &TfrmGlobals::balanceChanged);
    const struct
    {
        const char *field;
        const char *typed;
        double price;
        int count;
        double discount;
        double total;
        const char *balance; // less the payment of 100
    } cases[] = {
        {"Price", "300", 300, 2, 0, 600, "500"},
        {"DentCount", "3", 300, 3, 0, 900, "800"},
        {"Del", "30", 300, 3, 30, 870, "770"},
        {"TotalPrice", "300", 110, 3, 30, 300, "200"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const qsizetype heard = balance.size();
        typeIntoCell(QLatin1String(c.field), QLatin1String(c.typed));
        clickButton(DbNavigator::Post);
        EXPECT_DOUBLE_EQ(stored("Price", lineId).toDouble(), c.price);
        EXPECT_EQ(stored("DentCount", lineId).toInt(), c.count);
        EXPECT_DOUBLE_EQ(stored("Del", lineId).toDouble(), c.discount);
        EXPECT_DOUBLE_EQ(stored("TotalPrice", lineId).toDouble(), c.total);
        EXPECT_EQ(window->Label1->text(), QLatin1String(c.balance));
        EXPECT_GT(balance.size(), heard);
        EXPECT_EQ(balance.last().value(0).toLongLong(), patId);
    }
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
}

// The past-lines lock keeps a past line's every column, its "Posted" tick too.
TEST_F(ChartWindowTest, PostedTick_KeepsToThePastLinesLock)
{
    const QDate today = QDate::currentDate();
    const struct
    {
        const char *what;
        bool lock;
        QDate date;
        bool written;
    } cases[] = {
        {"no lock, a past line", false, today.addDays(-3), true},
        {"lock, today's line", true, today, true},
        {"lock, a past line", true, today.addDays(-3), false},
    };
    QTableView *view = window->cxGrid2->view();
    db::Dataset &lines = window->controller().FDQueryEdit;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case resets Posted to 0 with its own date and lock, then refreshes so the grid sees
        // them before the tick cell's centre is clicked.
        conn().exec(QStringLiteral("Update Edit Set Posted=0, Date=:D"), {{"D", c.date}});
        LoginContext::instance().LockAfter24Hours = c.lock;
        lines.refresh();
        prompts.messages.clear();
        const QModelIndex tick =
            view->model()->index(window->cxGrid2->currentViewRow(),
                                 window->cxGrid2->columnOf(QStringLiteral("Posted")));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(tick).center());
        clickButton(DbNavigator::Post);
        EXPECT_EQ(stored("Posted", lineId).toInt(), c.written ? 1 : 0);
        EXPECT_EQ(db::SqlValue::toFlag(lines.value(QStringLiteral("Posted"))), c.written);
        if (c.written) {
            EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
            continue;
        }
        // A blocked tick shows exactly one message, the 24-hour warning, and the stored value
        // stays 0.
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("Do not change data after 24")));
        // Nor is the tick written when it reaches the row another way.
        lines.setValue(QStringLiteral("Posted"), 1);
        EXPECT_FALSE(window->cxGrid2->post());
        EXPECT_EQ(stored("Posted", lineId).toInt(), 0);
        // Cancelling leaves the refused edit so the next case starts clean.
        window->cxGrid2->cancel();
    }
    LoginContext::instance().LockAfter24Hours = false;
}

// A line added in the grid starts as the statement's new line and stays after "Refresh All".
TEST_F(ChartWindowTest, GridAppendedLine_IsStoredAsTheStatementsNewLine)
{
    // The plan box supplies the new row's Plan.
    window->treatments->CmbPlan->setEditText(QStringLiteral("Dr. Rami"));
    clickButton(DbNavigator::Insert);
    typeIntoCell(QStringLiteral("Main"), QStringLiteral("Check-up"));
    clickButton(DbNavigator::Post);
    // The newest row has the highest ID, so Max(ID) is the appended line.
    const qlonglong added = conn().scalar(QStringLiteral("Select Max(ID) From Edit")).toLongLong();
    ASSERT_NE(added, lineId);
    EXPECT_EQ(window->controller().FDQueryEdit.value(QStringLiteral("ID")).toLongLong(), added);
    const struct
    {
        const char *column;
        QVariant value;
    } expected[] = {
        {"Main", QStringLiteral("Check-up")}, {"PatID", patId}, {"PatNo", 12},
        {"patname", QStringLiteral("Lina Haddad")}, {"Plan", QStringLiteral("Dr. Rami")},
        {"Date", QDate::currentDate().toString(Qt::ISODate)}, {"Price", 0}, {"DentCount", 1},
        {"Del", 0}, {"TotalPrice", 0}, {"ClrNDX", 0}, {"Hach", 1}, {"Clr", 255},
        {"MasterClr", 255}, {"Hclr", 255}, {"TFClr", 255}, {"TRClr", 255}, {"Posted", 0},
    };
    // Every column must be filled, not null, and is compared as text so that numbers, dates and
    // flags compare alike.
    for (const auto &e : expected) {
        const QVariant value = stored(e.column, added);
        EXPECT_FALSE(db::SqlValue::isNull(value)) << e.column;
        EXPECT_EQ(value.toString(), e.value.toString()) << e.column;
    }
    window->CmdRefreshAll->click();
    // Refresh All must show both the crown line and the appended one.
    EXPECT_EQ(window->controller().FDQueryEdit.rowCount(), 2);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
}

// Each Save adds the date and the words typed since the line was loaded, once; a note whose
// stored part was rewritten is the box's text.
TEST_F(ChartWindowTest, NoteBox_EachSaveAddsOnlyWhatWasTypedSince)
{
    conn().exec(QStringLiteral("Update Edit Set Note='first visit'"));
    // The SubEdit rows put 'Zirconia' and 'first visit' into the note box's list.
    conn().exec(QStringLiteral("Insert Into SubEdit (Code, Notes, Clr, Hach) Values "
                               "('c0', 'Zirconia', 0, 6), ('c0', 'first visit', 0, 6)"));
    window->CmdRefreshAll->click();
    click(TreatmentApplier::lineShapeName(lineId));
    QLineEdit *box = window->CmbNote->lineEdit();
    ASSERT_EQ(box->text(), QStringLiteral("first visit"));
    // The date added before each new piece is the date box's date in the locale's short format.
    const QString d = QLocale().toString(window->treatments->CmbDate->date(), QLocale::ShortFormat);
    const QString twice = "first visit " + d + " shade checked " + d + " recheck";
    // The steps run in order on one line, each from the previous note. Text typed at the end is
    // added after the date, empty typing adds nothing, and picking a list entry adds that entry.
    // Typing over the whole box replaces the note.
    const struct
    {
        const char *choice; // picked in the box's list first
        const char *typed;  // then typed at the end of the box
        bool rewrite;       // typed over the whole box instead
        QString note;
    } steps[] = {
        {nullptr, " shade checked", false, "first visit " + d + " shade checked"},
        {nullptr, " recheck", false, twice},
        {nullptr, "", false, twice},
        {"Zirconia", "", false, twice + " " + d + " Zirconia"},
        {"Zirconia", " layered", false, twice + " " + d + " Zirconia " + d + " Zirconia layered"},
        {nullptr, "crown cemented", true, "crown cemented"},
        {nullptr, "", false, "crown cemented"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.note.toStdString());
        if (s.choice)
            window->CmbNote->setCurrentIndex(window->CmbNote->findText(QLatin1String(s.choice)));
        box->setFocus();
        if (s.rewrite)
            box->selectAll();
        else
            box->end(false);
        QTest::keyClicks(box, QLatin1String(s.typed));
        QTest::mouseClick(window->CmdSave, Qt::LeftButton);
        EXPECT_EQ(stored("Note", lineId).toString(), s.note);
        EXPECT_EQ(box->text(), s.note);
        if (s.note == twice)
            screenshot(QStringLiteral("chart-note-saved-twice.png"));
    }
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
}

// Closing the chart with typing in the line boxes asks first; nothing typed, nothing asked.
TEST_F(ChartWindowTest, Closing_WithTypingInTheLineBoxes_AsksSaveDiscardOrStay)
{
    using Choice = Prompts::SaveChoice;
    // Cases share one line whose note is cleared each time, and the window is reopened when the
    // previous case closed it. With a line selected, typing leads to a save, discard or stay
    // question. With none selected, the queued confirm answer decides whether the typing is thrown
    // away.
    const struct
    {
        const char *what;
        bool selectLine;
        const char *typed;
        std::optional<Choice> saveAnswer;
        bool confirmAnswer;
        bool closes;
        const char *note; // stored afterwards
    } cases[] = {
        {"nothing typed", true, "", std::nullopt, false, true, ""},
        {"stay", true, "to the lab", Choice::Cancel, false, false, ""},
        {"discard", true, "to the lab", Choice::Discard, false, true, ""},
        {"save", true, "to the lab", Choice::Save, false, true, "to the lab"},
        {"no line, kept", false, "to the lab", std::nullopt, false, false, ""},
        {"no line, discarded", false, "to the lab", std::nullopt, true, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        conn().exec(QStringLiteral("Update Edit Set Note=''"));
        if (!window)
            window.reset(openChart());
        prompts.questions.clear();
        if (c.selectLine)
            click(TreatmentApplier::lineShapeName(lineId));
        QTest::keyClicks(window->CmbNote->lineEdit(), QLatin1String(c.typed));
        if (c.saveAnswer)
            prompts.saveAnswers.push_back(*c.saveAnswer);
        prompts.confirmAnswers.push_back(c.confirmAnswer);
        EXPECT_EQ(closeChart(), c.closes);
        // Exactly one question when something was typed and none otherwise.
        EXPECT_EQ(prompts.questions.size(), QLatin1String(c.typed).isEmpty() ? 0 : 1);
        if (c.selectLine && !prompts.questions.isEmpty())
            EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("Crowns Zirconia")));
        // Saving appends to the note, so only its end and its emptiness are checked.
        EXPECT_TRUE(stored("Note", lineId).toString().endsWith(QLatin1String(c.note)));
        EXPECT_EQ(stored("Note", lineId).toString().isEmpty(), QLatin1String(c.note).isEmpty());
        // When the window stayed, the box still holds the typing; it is cleared so the forced
        // close asks nothing.
        if (!c.closes) {
            EXPECT_EQ(window->CmbNote->currentText(), QLatin1String(c.typed));
            window->CmbNote->setEditText(QString());
            ASSERT_TRUE(closeChart());
        }
        // Leftover queued answers are dropped so they cannot answer a later case.
        prompts.confirmAnswers.clear();
        prompts.saveAnswers.clear();
    }
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
}

// A line selected in a chart since closed is no selection in the next chart: the first click on
// it loads its boxes, and "Save" writes them.
TEST_F(ChartWindowTest, ALineSelectedInAClosedChart_LoadsAtTheFirstClickInTheNext)
{
    const QString copy = TreatmentApplier::lineShapeName(lineId);
    click(copy);
    EXPECT_EQ(window->CmbMain->currentText(), QStringLiteral("Crowns"));
    // The first window must really close, so the second one starts with no remembered selection.
    ASSERT_TRUE(closeChart());

    window.reset(openChart());
    click(copy);
    EXPECT_EQ(window->CmbMain->currentText(), QStringLiteral("Crowns"));
    EXPECT_EQ(window->CmbPrice->currentText(), QStringLiteral("80"));
    window->CmbPrice->setEditText(QStringLiteral("90"));
    QTest::mouseClick(window->CmdSave, Qt::LeftButton);
    // The price of 90 for two teeth is stored as a total of 180.
    EXPECT_DOUBLE_EQ(stored("TotalPrice", lineId).toDouble(), 180);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
}

} // namespace
