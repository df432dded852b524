/*
 * Checks that a chart opened for one patient keeps acting for that patient after the shared
 * patients dataset moves to another. SetUp logs in as admin, adds Lina and Omar, and puts the
 * shared patient query on Lina. It then builds and shows a TfrmDent over that query, so every
 * fixture test starts with a chart made while the card showed Lina. The tests call move() to point
 * the card at Omar, drive the chart, and judge the result by database rows and by what
 * ScriptedPrompts recorded. The last test uses its own session to check the main form's Treatments
 * command on an empty patient table.
 */
#include "ChartFixture.h"

#include "accounts/TfrmAddLab.h"
#include "accounts/TfrmAddPayment.h"
#include "accounts/TfrmPatAcc.h"
#include "core/ClinicSession.h"
#include "app/TMainForm.h"
#include "app/WindowOpeners.h"
#include "chart/CadCanvas.h"
#include "chart/TfrmAddToothInfo.h"
#include "chart/TfrmDent.h"
#include "chart/TreatmentApplier.h"
#include "chart/TreatmentPanel.h"
#include "chart/file/TMyShape.h"
#include "patients/TfrmPatientCard.h"
#include "reports/PreparedReport.h"
#include "reports/Report.h"
#include "support/ScriptedPrompts.h"
#include "widgets/DbGrid.h"
#include "widgets/TabHost.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// A chart opened for Lina, a child whose milk teeth show, while the card then moves to Omar.
// Everything the chart writes, prints or opens must stay Lina's.
class ChartBindingTest : public ::testing::Test
{
protected:
    // The order matters here. The report root and Rep/Dental.fr3 must be in place before the Print
    // test prepares a report. The patients query is refreshed before locate so that the two new
    // rows can be found. move(lina) comes before the chart is built, so the chart is made while
    // the card shows Lina.
    void SetUp() override
    {
        m_session.logInAs(m_session.adminId());
        LoginContext::instance().ReportRoot = m_session.db.dir().path();
        QDir(m_session.db.dir().path()).mkdir(QStringLiteral("Rep"));
        QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/resources/rep/Dental.fr3"),
                    m_session.db.dir().filePath(QStringLiteral("Rep/Dental.fr3")));
        // Lina is born on March 4, nine calendar years back, so she is eight before that day in
        // the current year and nine from then on.
        lina = addPatient(12, "Lina", "Haddad", QDate(QDate::currentDate().year() - 9, 3, 4));
        omar = addPatient(13, "Omar", "Said", QDate(1970, 1, 1));
        patients().refresh();
        move(lina);
        chart = std::make_unique<TfrmDent>(conn(), patients());
        chart->controller().setDrawingFile(generatedDrawingFile());
        chart->resize(1300, 860);
        chart->show();
    }

    // Returns the new row's id from lastInsertId, which is the PatID the tests compare against;
    // the PatNo passed in is a separate number.
    qlonglong addPatient(int no, const char *first, const char *last, const QDate &birth)
    {
        conn().exec(QStringLiteral("Insert Into Patients (PatNo, FirstName, LastName, BirthDay) "
                                   "Values (:No, :F, :L, :B)"),
                    {{"No", no}, {"F", QLatin1String(first)}, {"L", QLatin1String(last)},
                     {"B", birth}});
        return conn().lastInsertId();
    }
    // A line of Lina's with a chosen key, drawn on one tooth.
    void addLine(qlonglong id, const char *tooth, const QDate &date, const char *plan)
    {
        // Every line gets PatNo 12, Main 'Crowns', Sub1 'Zirconia' and price 40 for one tooth.
        // Only ID, tooth key, date and Plan vary, so tests pick out a line by its ID or its Plan.
        conn().exec(QStringLiteral("Insert Into Edit (ID, PatID, PatNo, Code, DentName, "
                                   "DentCount, Date, Main, Sub1, Note, Plan, Price, TotalPrice, "
                                   "Clr, TFClr, ClrNDX) Values (:ID, :P, 12, 'c0', :T, 1, :D, "
                                   "'Crowns', 'Zirconia', '', :Plan, 40, 40, 33023, 255, 0)"),
                    {{"ID", id}, {"P", lina}, {"T", QLatin1String(tooth)}, {"D", date},
                     {"Plan", QLatin1String(plan)}});
    }
    // ASSERT inside a void helper ends only this helper; the calling test goes on with a failure
    // recorded.
    void move(qlonglong patId) { ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), patId)); }

    TMyShape *shape(const QString &name)
    {
        // Returns nullptr when no shape carries the name, which click() asserts against.
        return chart->controller().canvas().GetShapeByName(name);
    }
    void click(const QString &name, Qt::MouseButton button = Qt::LeftButton)
    {
        CanvasModel &canvas = chart->controller().canvas();
        const TMyShape *s = shape(name);
        ASSERT_NE(s, nullptr) << name.toStdString();
        // The drawing is centred horizontally in MyCAD1 when the widget is wider than drawing
        // width × zoom, with no vertical offset. For example, a 1300-wide widget and 1200 drawn
        // pixels give an origin x of 50; a drawing wider than the widget clamps the origin to 0.
        const double drawn = canvas.drawing().Width * canvas.zoom();
        const QPointF origin(std::max(0.0, (chart->MyCAD1->width() - drawn) / 2), 0);
        // The target point is the midpoint of the shape's zoomed points 0 and 2, shifted by that
        // origin.
        const QPointF centre = (canvas.GetPointInZoom(s, 0) + canvas.GetPointInZoom(s, 2)) / 2;
        QTest::mouseClick(chart->MyCAD1, button, {}, (centre + origin).toPoint());
    }
    // Runs the handler on the modal dialog the next step opens.
    template <class Dialog>
    void onModal(std::function<void(Dialog &)> handler)
    {
        // The zero-delay timer fires only when an event loop runs, which here is inside the modal
        // dialog's own loop. onModal must therefore be called before the click that opens the
        // dialog. If no modal of type Dialog is active at that moment, nothing runs.
        QTimer::singleShot(0, [handler] {
            if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
                handler(*dialog);
                dialog->reject();
            }
        });
    }
    // A missing row gives a null QVariant, which reads as 0 here.
    qlonglong scalar(const QString &sql) { return conn().scalar(sql).toLongLong(); }

    db::Connection &conn() { return m_session.db.conn(); }
    db::Dataset &patients() { return m_session.globals.FDQueryPatients; }

    // Members are destroyed in reverse order, so chart goes before prompts and the session whose
    // connection it uses.
    ClinicSession m_session;
    // Records the messages and questions the code shows and supplies scripted answers such as
    // confirmAnswers.
    ScriptedPrompts prompts;
    std::unique_ptr<TfrmDent> chart;
    qlonglong lina = 0;
    qlonglong omar = 0;
};

TEST_F(ChartBindingTest, WindowsOpenedFromTheChart_WriteForItsPatient_AfterTheCardMoved)
{
    addLine(40, "21-", QDate::currentDate(), "Dr. Amal");
    conn().exec(QStringLiteral("Insert Into Works (EditID, PatID, LabID, DentName, WrkText, "
                               "DentCount, LabPrice) Values (40, :P, 33, '21', 'crown', 1, 20)"),
                {{"P", lina}});
    chart->CmdRefreshAll->click();
    move(omar);

    const struct
    {
        const char *window;
        std::function<void()> use;
        // Each case saves a value found nowhere else, so this query finds exactly the row that
        // case wrote.
        QString written; // the patient of the row it wrote
    } cases[] = {
        {"tooth record",
         [this] {
             // The tooth-record window opens as a child of the chart, which is why findChild finds
             // it.
             click(QStringLiteral("i36"));
             auto *records = chart->findChild<TfrmAddToothInfo *>();
             ASSERT_NE(records, nullptr);
             EXPECT_EQ(records->findChild<QLabel *>(QStringLiteral("lblFirstName"))->text(),
                       QStringLiteral("Lina"));
             records->countNoteBox()->setText(QStringLiteral("2 canals"));
             records->findChild<QPushButton *>(QStringLiteral("CmdSave"))->click();
         },
         QStringLiteral("Select PatID From ToothInfo Where CountNote='2 canals'")},
        {"payment",
         [this] {
             // The handler is queued before the click, because the click blocks inside the payment
             // dialog's modal loop.
             onModal<TfrmAddPayment>([](TfrmAddPayment &payment) {
                 EXPECT_EQ(payment.txtFirstName->text(), QStringLiteral("Lina"));
                 payment.txtDep->setText(QStringLiteral("55"));
                 payment.CmdSave->click();
             });
             chart->CmdAddPayments->click();
         },
         QStringLiteral("Select PatID From Accounts Where Dep=55")},
        {"work order",
         [this] {
             onModal<TfrmAddLab>([](TfrmAddLab &order) {
                 EXPECT_EQ(order.FirstName->text(), QStringLiteral("Lina"));
                 order.txtNote->setText(QStringLiteral("second"));
                 order.cmdSaveNew->click();
             });
             click(TreatmentApplier::lineShapeName(40), Qt::RightButton);
         },
         QStringLiteral("Select PatID From Works Where Note='second'")},
    };
    // All cases run in order against one chart and one card position, each labelled by
    // SCOPED_TRACE.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        c.use();
        EXPECT_EQ(scalar(c.written), lina);
    }
}

// "Pat.Account" in Lina's chart while the card shows Omar: Lina's statement, wherever the card
// goes next, and the payments typed there are Lina's.
TEST_F(ChartBindingTest, StatementOpenedFromTheChart_StaysWithItsPatient_AfterTheCardMoved)
{
    // The patient card is live while the dataset moves, so its own reaction to the move also takes
    // place.
    TfrmPatientCard card(m_session.globals);
    card.show();
    move(omar);
    chart->CmdAccounts->click();
    // The statement opens as a top-level window, not a child of the chart, so it is searched among
    // top-level widgets; the unique_ptr deletes it when the test ends.
    QPointer<TfrmPatAcc> statement;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<TfrmPatAcc *>(w))
            statement = found;
    }
    ASSERT_NE(statement, nullptr);
    const std::unique_ptr<TfrmPatAcc> owned(statement.data());

    // The card goes from Omar to Lina and back, so the statement is checked both when the card
    // agrees with it and when it differs.
    const qlonglong cardMoves[] = {omar, lina, omar};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        move(cardMoves[i]);
        EXPECT_EQ(statement->patientId(), lina);
        EXPECT_EQ(statement->windowTitle(), QStringLiteral("حساب المريض:Lina Haddad"));
        ASSERT_TRUE(statement->paymentsGrid()->appendRow());
        // Dep values 61, 62 and 63 are unique per pass, so each query finds that pass's posted
        // row.
        statement->FDMemTableAcc()->setValue(QStringLiteral("Dep"), 61 + i);
        ASSERT_TRUE(statement->paymentsGrid()->post());
        EXPECT_EQ(scalar(QStringLiteral("Select PatID From Accounts Where Dep=%1").arg(61 + i)),
                  lina);
        EXPECT_EQ(conn()
                      .scalar(QStringLiteral("Select AccName From Accounts Where Dep=%1")
                                  .arg(61 + i))
                      .toString(),
                  QStringLiteral("Lina Haddad"));
    }
    // Three posts, one per card move, all held by the statement's in-memory table.
    EXPECT_EQ(statement->FDMemTableAcc()->rowCount(), 3);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

TEST_F(ChartBindingTest, Print_ShowsTheChartsPatient_AfterTheCardMoved)
{
    move(omar);
    reports::Report report;
    chart->prepareReport(report, true);
    // The text of the report's first page, joined into one string.
    const QString all = report.prepare().pageTexts(0).join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("Lina Haddad"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Omar"))) << all.toStdString();
}

TEST_F(ChartBindingTest, AfterDelete_SaveWritesNothing_AndSaysSo)
{
    LoginContext::instance().LockAfter24Hours = false;
    addLine(30, "36-", QDate(2024, 1, 5), "Dr. Past");
    addLine(31, "11-", QDate::currentDate(), "Dr. Today");
    chart->CmdRefreshAll->click();

    click(TreatmentApplier::lineShapeName(31));
    EXPECT_EQ(chart->CmbMain->currentText(), QStringLiteral("Crowns"));
    // Answers the delete confirmation with yes.
    prompts.confirmAnswers = {true};
    chart->cmdDelete->click();
    ASSERT_EQ(scalar(QStringLiteral("Select Count(*) From Edit Where ID=31")), 0);
    EXPECT_TRUE(chart->CmbMain->currentText().isEmpty());
    EXPECT_TRUE(chart->CmbPrice->currentText().isEmpty());

    chart->CmdSave->click();
    EXPECT_EQ(conn().scalar(QStringLiteral("Select Plan || '/' || Price || '/' || Main From Edit "
                                           "Where ID=30")).toString(),
              QStringLiteral("Dr. Past/40.0/Crowns"));
    // The one message is Save saying there is nothing to write.
    EXPECT_EQ(prompts.messages.size(), 1);
}

TEST_F(ChartBindingTest, ClicksOnTeeth_SelectNoLine)
{
    // Lines whose keys are tooth numbers, and an order of one of them.
    addLine(17, "36-", QDate::currentDate(), "Dr. A");
    addLine(55, "46-", QDate::currentDate(), "Dr. B");
    conn().exec(QStringLiteral("Insert Into Works (EditID, PatID, LabID) Values (17, :P, 33)"),
                {{"P", lina}});
    QList<qlonglong> opened;
    // Collects the ids of any order the chart would open, in place of a window.
    chart->controller().setOrderOpener([&opened](qlonglong order) { opened.append(order); });
    chart->CmdRefreshAll->click();
    // At Lina's age milk tooth 55 is drawn, so it is a real click target.
    ASSERT_TRUE(shape(QStringLiteral("D55"))->isVisible());

    const struct
    {
        const char *tooth;
        Qt::MouseButton button;
    } cases[] = {{"D17", Qt::RightButton}, {"D55", Qt::LeftButton}, {"D55", Qt::RightButton}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tooth);
        click(QLatin1String(c.tooth), c.button);
        EXPECT_TRUE(opened.isEmpty());
        // Two rows means the lines grid stayed unfiltered; selecting a line narrows it to one, as
        // the final check shows.
        EXPECT_EQ(chart->controller().FDQueryEdit.rowCount(), 2);
        EXPECT_TRUE(chart->CmbMain->currentText().isEmpty());
    }
    EXPECT_TRUE(prompts.questions.isEmpty());

    // A treatment's copy still selects its line.
    click(TreatmentApplier::lineShapeName(55));
    EXPECT_EQ(chart->controller().FDQueryEdit.rowCount(), 1);
    EXPECT_EQ(chart->treatments->CmbPlan->currentText(), QStringLiteral("Dr. B"));
}

// "Treatments" on a new database without patients: no chart, no rows.
TEST(ChartWithoutPatient, TreatmentsIsRefusedWithAMessage)
{
    ClinicSession session;
    ScriptedPrompts prompts;
    TMainForm form;
    // The clock timer is stopped so that it does not fire during the test.
    form.clockTimer()->stop();
    session.logInAs(session.adminId());
    // Connects the main form's commands to the windows they open, using this session's globals.
    WindowOpeners::plugInto(form, session.globals);
    ASSERT_EQ(session.db.conn().scalar(QStringLiteral("Select Count(*) From Patients")).toInt(),
              0);

    form.action(TMainForm::Command::Treatments)->trigger();
    EXPECT_EQ(form.tabHost()->count(), 0);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("patient")))
        << prompts.messages[0].toStdString();
    // Opening the chart must not have created rows in any of these tables.
    for (const char *table : {"Edit", "Works", "PatPlans"})
        EXPECT_EQ(session.db.conn()
                      .scalar(QStringLiteral("Select Count(*) From %1").arg(QLatin1String(table)))
                      .toInt(),
                  0)
            << table;
}

} // namespace
