#include "ChartFixture.h"

#include "core/ClinicSession.h"
#include "chart/CadCanvas.h"
#include "chart/ChartController.h"
#include "chart/TfrmDent.h"
#include "chart/TreatmentApplier.h"
#include "chart/TreatmentPanel.h"
#include "chart/file/TMyShape.h"
#include "accounts/TfrmPatAcc.h"
#include "reports/PreparedReport.h"
#include "reports/Report.h"
#include "support/ScriptedPrompts.h"
#include "db/SqlValue.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The chart window on a logged-in session, for a patient with one crown on 11 and 12.
class ChartWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_session.logInAs(m_session.adminId());
        LoginContext::instance().ReportRoot = m_session.db.dir().path();
        QDir(m_session.db.dir().path()).mkdir(QStringLiteral("Rep"));
        QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/resources/rep/Dental.fr3"),
                    m_session.db.dir().filePath(QStringLiteral("Rep/Dental.fr3")));
        ChartController::SelectedLineID = 0;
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

        window = std::make_unique<TfrmDent>(conn(), patients());
        window->controller().setDrawingFile(generatedDrawingFile());
        window->resize(1300, 860);
        window->show();
        ChartController &chart = window->controller();
        chart.inputs().date = QDate::currentDate();
        chart.inputs().plan = QStringLiteral("Dr. Amal");
        chart.canvas().DeSelectedAllShapesByCode();
        for (const char *tooth : {"D11", "D12"})
            chart.canvas().SelectShapeByCode(shape(QLatin1String(tooth))->ShapeId, false);
        lineId = chart.PopUpClick(QStringLiteral("c0"), itemId).lineId;
        ASSERT_GT(lineId, 0);
        chart.CmdRefreshAllClick();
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
        const double drawn = canvas.drawing().Width * canvas.zoom();
        const QPointF origin(std::max(0.0, (window->MyCAD1->width() - drawn) / 2), 0);
        const QPointF centre = (canvas.GetPointInZoom(s, 0) + canvas.GetPointInZoom(s, 2)) / 2;
        QTest::mouseClick(window->MyCAD1, button, {}, (centre + origin).toPoint());
    }
    void screenshot(const QString &file)
    {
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
    click(QStringLiteral("D13"));
    click(QStringLiteral("D11"));
    EXPECT_EQ(window->lblFirstDent->text(), QStringLiteral("11"));
    EXPECT_EQ(window->lblLastDent->text(), QStringLiteral("13"));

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
    EXPECT_DOUBLE_EQ(conn().scalar(QStringLiteral("Select TotalPrice From Edit")).toDouble(), 190);
    EXPECT_TRUE(conn().scalar(QStringLiteral("Select Note From Edit")).toString()
                    .endsWith(QStringLiteral(" shade checked")));
    EXPECT_EQ(window->Label1->text(), QStringLiteral("90")); // less the payment of 100

    click(copy); // the list is narrowed to the line already: the copy is selected again
    prompts.confirmAnswers.push_back(true);
    window->cmdDelete->click();
    EXPECT_EQ(conn().scalar(QStringLiteral("Select Count(*) From Edit")).toInt(), 0);
    EXPECT_EQ(shape(copy), nullptr);
    EXPECT_EQ(window->Label1->text(), QStringLiteral("-100"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
}

TEST_F(ChartWindowTest, Grid_ShowsTheLines_AndIsReadOnlyForALockedLine)
{
    const QTableView *view = window->cxGrid2->view();
    EXPECT_NE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(window->cxGrid2->displayText(0, QStringLiteral("Sub1")), QStringLiteral("Zirconia"));
    EXPECT_EQ(window->cxGrid2->footerText(QStringLiteral("TotalPrice")), QStringLiteral("160"));

    // A row appended in the grid is the patient's, dated today, by the doctor in the box.
    window->treatments->CmbPlan->setEditText(QStringLiteral("Dr. Rami"));
    ASSERT_TRUE(window->navigator->trigger(DbNavigator::Insert));
    const db::Dataset &lines = window->controller().FDQueryEdit;
    EXPECT_EQ(lines.value(QStringLiteral("PatID")).toLongLong(), patId);
    EXPECT_EQ(lines.value(QStringLiteral("PatName")).toString(), QStringLiteral("Lina Haddad"));
    EXPECT_EQ(db::SqlValue::toDate(lines.value(QStringLiteral("Date"))), QDate::currentDate());
    EXPECT_EQ(lines.value(QStringLiteral("Plan")).toString(), QStringLiteral("Dr. Rami"));
    window->navigator->trigger(DbNavigator::Cancel);

    conn().exec(QStringLiteral("Update Edit Set Date='2020-01-01'"));
    LoginContext::instance().LockAfter24Hours = true;
    window->controller().FDQueryEdit.refresh();
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    LoginContext::instance().LockAfter24Hours = false;
}

TEST_F(ChartWindowTest, Print_PutsTheChartAndTheLinesIntoDentalReport)
{
    reports::Report report;
    window->prepareReport(report, true);
    EXPECT_FALSE(window->Image1().isNull());
    const QStringList texts = report.prepare().pageTexts(0);
    const QString all = texts.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("Lina Haddad"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Zirconia")));
    EXPECT_TRUE(all.contains(QStringLiteral("R-7")));
    if (const QString folder = qEnvironmentVariable("CLINIC_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QString error;
        EXPECT_TRUE(report.exportPdf(QDir(folder).filePath(QStringLiteral("Dental.pdf")), &error))
            << error.toStdString();
    }
}

TEST_F(ChartWindowTest, Openers_KeepToTheRights_AndTheLayoutIsStored)
{
    conn().exec(QStringLiteral("Update TblUser Set CanView=0 Where FormID=1002"));
    m_session.globals.FDQueryUser.refresh();
    window->CmdAccounts->click();
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("No Permission To view This Form ")});
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfrmPatAcc *>(w), nullptr);

    // The zoom bar starts at the zoom the window's height gave, so its first step is a small one.
    const double fitted = window->controller().canvas().zoom();
    EXPECT_EQ(window->zoom->value(), qRound(fitted * 100));
    window->zoom->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_NEAR(window->controller().canvas().zoom(), fitted + 0.01, 0.006);
    window->zoom->setValue(50);
    EXPECT_DOUBLE_EQ(window->controller().canvas().zoom(), 0.5);
    for (const auto &[zoom, bar] : {std::pair{0.001, 1}, {1.234, 123}, {7.0, 200}})
        EXPECT_EQ(ChartController::zoomBarValue(zoom), bar) << zoom;

    const QString file =
        QDir(LoginContext::instance().AppFolder).filePath(QStringLiteral("2001.lt2"));
    QFile::remove(file);
    window->CmdSaveGrd->click();
    EXPECT_TRUE(QFile::exists(file));
}

} // namespace
