// Windows the chart opens after the card has moved on to another patient: each must show and
// write the chart's own patient.
#include "ChartFixture.h"

#include "accounts/TfrmAddPayment.h"
#include "accounts/TfrmPatAcc.h"
#include "core/ClinicSession.h"
#include "chart/TfrmAddToothInfo.h"
#include "chart/TfrmDent.h"
#include "chart/file/TMyShape.h"
#include "patients/TfrmPatientCard.h"
#include "support/ScriptedPrompts.h"
#include "widgets/TabHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

class ChartChildWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_session.logInAs(m_session.adminId());
        lina = addPatient(12, "Lina", "Haddad");
        omar = addPatient(13, "Omar", "Said");
        conn().exec(QStringLiteral("Insert Into Edit (PatID, PatNo, Date, Main, Price, DentCount, "
                                   "TotalPrice, ClrNDX) Values (:P, 12, :D, 'Crowns', 300, 1, "
                                   "300, 0)"),
                    {{"P", lina}, {"D", QDate::currentDate()}});
        patients().refresh();
        ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), lina));
        chart = new TfrmDent(conn(), patients());
        chart->controller().setDrawingFile(generatedDrawingFile());
        chart->resize(1300, 860);
        chart->show();
    }
    void TearDown() override
    {
        // Found first, deleted after: a statement takes its own top-level popups with it.
        QList<QPointer<QWidget>> statements;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<TfrmPatAcc *>(w))
                statements.append(w);
        }
        for (const QPointer<QWidget> &w : statements)
            delete w.data();
        delete chart.data();
    }

    qlonglong addPatient(int no, const char *first, const char *last)
    {
        conn().exec(QStringLiteral("Insert Into Patients (PatNo, FirstName, LastName) "
                                   "Values (:No, :F, :L)"),
                    {{"No", no}, {"F", QLatin1String(first)}, {"L", QLatin1String(last)}});
        return conn().lastInsertId();
    }
    db::Connection &conn() { return m_session.db.conn(); }
    db::Dataset &patients() { return m_session.globals.FDQueryPatients; }

    ClinicSession m_session;
    ScriptedPrompts prompts;
    QPointer<TfrmDent> chart;
    qlonglong lina = 0;
    qlonglong omar = 0;
};

// Lina's chart is open; the receptionist moves the card to Omar, then the dentist presses the
// chart's "Pat.Account" to see what Lina owes. The statement opens on Omar's account, and a
// payment typed there would be Omar's.
TEST_F(ChartChildWindowsTest, PatAccount_OpensTheChartsPatientsStatement_AfterTheCardMoved)
{
    ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), omar));
    chart->findChild<QPushButton *>(QStringLiteral("CmdAccounts"))->click();

    TfrmPatAcc *statement = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<TfrmPatAcc *>(w))
            statement = found;
    }
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(statement->patientId(), lina);
    EXPECT_EQ(statement->txtTotEditNew->text(), QStringLiteral("300"));
}

// The receptionist deletes Lina on the card (a duplicate, say) while her chart is still open
// under it. The chart then takes a payment and a treatment for a patient who no longer exists:
// money and lines that no statement shows, yet the day book counts.
TEST_F(ChartChildWindowsTest, PatientDeletedOnTheCard_ChartWritesNothingForHer)
{
    conn().exec(QStringLiteral("Insert Into MainEdit (MnuCode, Code, Price, Main, sub1, Clr, "
                               "Hach, Posted) Values ('c0', 'c0', 80, 'Crowns', 'Zirconia', "
                               "33023, 6, 0)"));
    const qlonglong item = conn().lastInsertId();
    prompts.confirmAnswers = {true};
    TfrmPatientCard card(m_session.globals);
    card.CmdDeleteClick();
    ASSERT_EQ(conn().scalar(QStringLiteral("Select Count(*) From Patients Where PatID=:P"),
                            {{"P", lina}}).toInt(), 0);

    QTimer::singleShot(0, [] {
        if (auto *payment = qobject_cast<TfrmAddPayment *>(QApplication::activeModalWidget())) {
            payment->txtDep->setText(QStringLiteral("55"));
            payment->CmdSave->click();
            if (payment->isVisible())
                payment->reject();
        }
    });
    chart->CmdAddPayments->click();

    ChartController &controller = chart->controller();
    controller.inputs().date = QDate::currentDate();
    controller.canvas().DeSelectedAllShapesByCode();
    controller.canvas().SelectShapeByCode(
        controller.canvas().GetShapeByName(QStringLiteral("D11"))->ShapeId, false);
    controller.PopUpClick(QStringLiteral("c0"), item);

    for (const char *table : {"Accounts", "Edit"})
        EXPECT_EQ(conn().scalar(QStringLiteral("Select Count(*) From %1 Where PatID=:P")
                                    .arg(QLatin1String(table)),
                                {{"P", lina}}).toInt(),
                  0)
            << table;
}

// A tooth record typed in a window of Lina's chart, not saved, when another tab is opened: the
// chart tab closes, and its tooth-record window went with it without a word, the typing lost.
// The window asks first, as when it is closed itself; Cancel keeps the chart and the typing.
TEST_F(ChartChildWindowsTest, ChartTabClosing_AsksAboutATypedToothRecordFirst)
{
    const struct
    {
        const char *what;
        Prompts::SaveChoice answer;
        int saved;       // tooth records of Lina's written
        bool chartStays; // the chart tab, and the record window with its typing
    } cases[] = {
        {"save", Prompts::SaveChoice::Save, 1, false},
        {"discard", Prompts::SaveChoice::Discard, 0, false},
        {"cancel", Prompts::SaveChoice::Cancel, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        conn().exec(QStringLiteral("Delete From ToothInfo"));
        if (!chart) {
            chart = new TfrmDent(conn(), patients());
            chart->controller().setDrawingFile(generatedDrawingFile());
        }
        TabHost tabs;
        tabs.addWindow(chart);
        tabs.show();
        QPointer<TfrmAddToothInfo> records = chart->openToothInfo(QStringLiteral("i36"));
        ASSERT_NE(records, nullptr);
        records->countNoteBox()->setText(QStringLiteral("2 canals"));

        prompts.saveAnswers = {c.answer};
        prompts.questions.clear();
        tabs.addWindow(new QWidget);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(prompts.questions.size(), 1);
        EXPECT_EQ(conn().scalar(QStringLiteral("Select Count(*) From ToothInfo Where PatID=:P "
                                               "And CountNote='2 canals'"),
                                {{"P", lina}}).toInt(),
                  c.saved);
        EXPECT_EQ(tabs.indexOf(chart) >= 0, c.chartStays);
        EXPECT_EQ(!records.isNull(), c.chartStays);
        if (records)
            EXPECT_EQ(records->countNoteBox()->text(), QStringLiteral("2 canals"));
        if (chart) {
            chart->setParent(nullptr); // the next case, or TearDown, deletes it
            delete records.data();
        }
    }
}

// A note typed into a line of the chart's grid, still in its row, when the chart goes: another
// tab closes it, or a switch of the data file deletes every tab at once. The note is written
// to the file in use before the chart goes, as a move to another row would write it.
TEST_F(ChartChildWindowsTest, ChartTabGoing_WritesALineEditStillTyped)
{
    const struct
    {
        const char *what;
        std::function<void(TabHost &)> closeTheChart;
    } cases[] = {
        {"another tab opened", [](TabHost &tabs) { tabs.addWindow(new QWidget); }},
        {"data file switched", [](TabHost &tabs) { tabs.closeAll(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        conn().exec(QStringLiteral("Update Edit Set Note=''"));
        if (!chart) {
            chart = new TfrmDent(conn(), patients());
            chart->controller().setDrawingFile(generatedDrawingFile());
        }
        TabHost tabs;
        tabs.addWindow(chart);
        tabs.show();
        prompts.messages.clear(); // what the first showing said about the patient
        db::Dataset &lines = chart->controller().FDQueryEdit;
        ASSERT_GE(lines.currentRow(), 0);
        lines.edit();
        lines.setValue(QStringLiteral("Note"), QStringLiteral("upper left"));

        c.closeTheChart(tabs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(chart.isNull());
        EXPECT_EQ(conn().scalar(QStringLiteral("Select Note From Edit Where PatID=:P"),
                                {{"P", lina}}).toString(),
                  QStringLiteral("upper left"));
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    }
}

} // namespace
