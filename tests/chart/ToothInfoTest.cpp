/*
 * Tests TfrmAddToothInfo, which lists and edits one patient's ToothInfo rows for one marker, along
 * with the rules of ToothInfoRecord and the chart window's handling of markers. SetUp seeds two
 * patients and four records and makes Ann the current patient. open then builds a window from that
 * current patient and a marker name. Tests save, save as new, insert through the grid, use
 * new-record mode, print a report, store grid layouts, and open records from the chart behind a
 * permission check. m_prompts gathers messages, which most tests require to stay empty.
 */
#include "ChartFixture.h"

#include "chart/CadCanvas.h"
#include "chart/TfrmAddToothInfo.h"
#include "chart/TfrmDent.h"
#include "chart/ToothInfoRecord.h"
#include "chart/TreatmentPanel.h"
#include "chart/file/TMyShape.h"

#include "core/ClinicSession.h"
#include "db/SqlValue.h"
#include "reports/Report.h"
#include "support/CellEditor.h"
#include "support/ScriptedPrompts.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/LayoutStore.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ToothInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Ann has a birthday stored; Omar does not.
        conn().exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName, "
                                   "BirthDay) Values (1, 10, 'Ann', 'Lee', '1990-04-02')"));
        conn().exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName) "
                                   "Values (2, 11, 'Omar', 'Hall')"));
        // Two records of i36 for Ann (the second with a Null second canal), one of i11, and
        // Omar's record on the same marker.
        addRecord(1, QStringLiteral("i36"), QStringLiteral("2023-01-05"), {"One", "Destal"},
                  QStringLiteral("2 canals"));
        // Written directly because addRecord always sets Canal2; this later i36 record of Ann's
        // has a Null second canal and notes on canals 1 and 3.
        conn().exec(QStringLiteral(
            "Insert Into ToothInfo (PatID, PatNo, ToothNo, Date, CanalCounts, Canal1, Canal2, "
            "Canal3, Canal1Note, Canal3Note, CountNote, Note) Values (1, 10, 'i36', "
            "'2023-04-07', '3', 'One', Null, 'Mezial', 'wide', 'curved', '3 canals', 'retreat')"));
        addRecord(1, QStringLiteral("i11"), QStringLiteral("2022-02-02"), {"One"},
                  QStringLiteral("1 canal"));
        addRecord(2, QStringLiteral("i36"), QStringLiteral("2023-09-09"), {"palatal"},
                  QStringLiteral("Omar's"));
        // Refreshed so the dataset sees the new patients, then Ann is made current, since open
        // takes the current patient.
        patients().refresh();
        patients().locate(QStringLiteral("PatID"), 1);
    }

    // PatNo is 9 plus the patient ID, matching the 10 and 11 given in Patients. CanalCounts is the
    // number of canals as text. With a single canal, Canal2 receives the default QString that
    // QStringList::value returns.
    void addRecord(int patId, const QString &marker, const QString &date,
                   const QStringList &canals, const QString &countNote)
    {
        conn().exec(QStringLiteral("Insert Into ToothInfo (PatID, PatNo, ToothNo, Date, "
                                   "CanalCounts, Canal1, Canal2, CountNote) Values (:P, :N, :T, "
                                   ":D, :C, :C1, :C2, :Note)"),
                    {{"P", patId}, {"N", 9 + patId}, {"T", marker}, {"D", date},
                     {"C", QString::number(canals.size())}, {"C1", canals.value(0)},
                     {"C2", canals.value(1)}, {"Note", countNote}});
    }

    std::unique_ptr<TfrmAddToothInfo> open(const QString &marker, bool newRecordMode = false)
    {
        // The window is given the current patient when opened; a later move of the patients
        // dataset does not change which patient's records it lists.
        auto window = std::make_unique<TfrmAddToothInfo>(
            m_session.globals, PatientRef::fromCurrent(patients()), marker, newRecordMode);
        window->show();
        return window;
    }

    db::Connection &conn() { return m_session.db.conn(); }
    db::Dataset &patients() { return m_session.globals.FDQueryPatients; }
    // The condition is appended to the query text as given, so callers pass complete SQL
    // conditions.
    int records(const QString &where)
    {
        return conn().scalar(QStringLiteral("Select count(*) From ToothInfo Where ") + where)
            .toInt();
    }

    ClinicSession m_session;
    ScriptedPrompts m_prompts;
};

TEST_F(ToothInfoTest, OpenedForAMarker_ListsThePatientsRecordsOfItAndShowsTheLast)
{
    auto window = open(QStringLiteral("i36"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tooth Info"));
    // Only rows of both this patient and this marker are listed.
    EXPECT_EQ(window->rows().rowCount(), 2); // not i11, not Omar's i36
    EXPECT_EQ(window->toothNoBox()->text(), QStringLiteral("i36"));
    // The boxes show the last row, Ann's later i36 record.
    EXPECT_EQ(window->dateBox()->value().toDate(), QDate(2023, 4, 7));
    EXPECT_EQ(window->canalCountBox()->currentText(), QStringLiteral("3"));
    EXPECT_EQ(window->canalBox(0)->currentText(), QStringLiteral("One"));
    EXPECT_EQ(window->canalBox(1)->currentText(), QString()); // Null
    EXPECT_EQ(window->canalBox(2)->currentText(), QStringLiteral("Mezial"));
    EXPECT_EQ(window->canalNoteBox(0)->text(), QStringLiteral("wide"));
    EXPECT_EQ(window->canalNoteBox(2)->text(), QStringLiteral("curved"));
    EXPECT_EQ(window->countNoteBox()->text(), QStringLiteral("3 canals"));
    EXPECT_EQ(window->noteBox()->toPlainText(), QStringLiteral("retreat"));

    // The first row has a second canal; moving back to the last one empties it again.
    window->rows().first();
    EXPECT_EQ(window->canalBox(1)->currentText(), QStringLiteral("Destal"));
    window->rows().last();
    EXPECT_EQ(window->canalBox(1)->currentText(), QString());

    // The records are the patient's the window was opened for, whatever the card shows next.
    ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), 2));
    EXPECT_EQ(window->rows().rowCount(), 2);
    EXPECT_EQ(window->countNoteBox()->text(), QStringLiteral("3 canals"));
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("lblFirstName"))->text(),
              QStringLiteral("Ann"));
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

TEST_F(ToothInfoTest, SaveUpdatesTheShownRecord_SaveNewAddsACopy_TypedCanalsKept)
{
    auto window = open(QStringLiteral("i36"));
    // The ID of the shown record, used to read back the updated row.
    const qlonglong shown = window->idBox()->text().toLongLong();
    // The fourth canal box accepts text not in its list, and saving keeps it.
    window->canalBox(3)->setEditText(QStringLiteral("Mesio-buccal 2")); // outside the list
    window->canalNoteBox(3)->setText(QStringLiteral("found late"));
    window->countNoteBox()->setText(QStringLiteral("4 canals"));
    window->canalCountBox()->setEditText(QStringLiteral("4"));
    // Save updates the shown row in place, so Ann still has three records.
    window->CmdSaveClick();
    EXPECT_EQ(records(QStringLiteral("PatID=1")), 3);

    db::Dataset saved(&conn(), QStringLiteral("Select * From ToothInfo Where ID=:ID"));
    saved.setParam(QStringLiteral("ID"), shown);
    saved.open();
    const auto text = [&saved](const char *field) {
        return saved.value(QLatin1String(field)).toString();
    };
    EXPECT_EQ(text("Canal4"), QStringLiteral("Mesio-buccal 2"));
    EXPECT_EQ(text("Canal4Note"), QStringLiteral("found late"));
    EXPECT_EQ(text("CanalCounts"), QStringLiteral("4"));
    EXPECT_EQ(text("CountNote"), QStringLiteral("4 canals"));
    EXPECT_EQ(text("Canal3"), QStringLiteral("Mezial"));
    // The empty box is saved as empty text.
    EXPECT_EQ(text("Canal2"), QString()); // written from the empty box
    EXPECT_EQ(text("ToothNo"), QStringLiteral("i36"));
    EXPECT_EQ(text("Date"), QStringLiteral("2023-04-07"));
    // PatName joins the first and last names of the window's patient.
    EXPECT_EQ(text("PatName"), QStringLiteral("Ann Lee"));
    EXPECT_EQ(text("PatNo"), QStringLiteral("10"));
    EXPECT_EQ(text("Sub2") + text("DispKind") + text("DrNo"), QString());
    // Sub2 is stored as empty text, not as Null.
    EXPECT_FALSE(db::SqlValue::isNull(saved.value(QStringLiteral("Sub2"))));

    window->noteBox()->setPlainText(QStringLiteral("copy"));
    // Save New inserts the boxes as a further row and leaves the shown row's note as it was.
    window->CmdSaveNewClick();
    EXPECT_EQ(records(QStringLiteral("PatID=1 And ToothNo='i36'")), 3);
    EXPECT_EQ(records(QStringLiteral("ID=%1 And Note='retreat'").arg(shown)), 1);
    EXPECT_EQ(records(QStringLiteral("Note='copy' And CountNote='4 canals' And PatID=1")), 1);
    // The list shows the new row as well.
    EXPECT_EQ(window->rows().rowCount(), 3);
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

TEST_F(ToothInfoTest, AMarkerWithoutRecords_ShowsTodayAndStoresTheFirstOnSave)
{
    // Ann has no i48 records, so the list is empty and the boxes start blank, dated today.
    auto window = open(QStringLiteral("i48"));
    EXPECT_EQ(window->rows().rowCount(), 0);
    EXPECT_EQ(window->dateBox()->value().toDate(), QDate::currentDate());
    EXPECT_TRUE(window->idBox()->text().isEmpty());
    EXPECT_TRUE(window->countNoteBox()->text().isEmpty());
    window->countNoteBox()->setText(QStringLiteral("calcified"));
    // With no shown record, Save inserts the first one.
    window->CmdSaveClick();
    EXPECT_EQ(records(QStringLiteral("ToothNo='i48' And CountNote='calcified' And PatID=1")), 1);
    EXPECT_EQ(window->rows().rowCount(), 1);
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

// A record added in the grid is the window's: its tooth and today, so it stays in the list;
// the tooth number is the marker's and cannot be typed over.
TEST_F(ToothInfoTest, GridInsert_StoresTheRecordUnderTheWindowsToothAndToday)
{
    auto window = open(QStringLiteral("i36"));
    // The tooth box is read-only, so a row added in the grid can only take the window's marker.
    EXPECT_TRUE(window->toothNoBox()->isReadOnly());
    QTest::mouseClick(window->navigator()->button(DbNavigator::Insert), Qt::LeftButton);
    QTableView *view = window->grid()->view();
    // Points at the CountNote cell of the row the navigator has just inserted.
    const QModelIndex cell =
        view->model()->index(window->grid()->currentViewRow(),
                             window->grid()->columnOf(QStringLiteral("CountNote")));
    QLineEdit *editor = openCellEditor(view, cell);
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("from the grid"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Leaving the row writes it.
    const QModelIndex first = view->model()->index(0, cell.column());
    // Clicking the first row moves off the new row, which writes it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
    // The row must carry the window's marker and today's date in ISO form.
    EXPECT_EQ(records(QStringLiteral("CountNote='from the grid' And ToothNo='i36' And PatID=1 "
                                     "And Date='%1'")
                          .arg(QDate::currentDate().toString(Qt::ISODate))),
              1);

    // After a refresh the list has Ann's two i36 records plus the one added in the grid.
    QTest::mouseClick(window->navigator()->button(DbNavigator::Refresh), Qt::LeftButton);
    EXPECT_EQ(window->rows().rowCount(), 3);
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

TEST_F(ToothInfoTest, StaysLinkedToItsMarker_WhateverNewRecordModeAnEarlierWindowLeft)
{
    // The shared NewRecordMode flag is left set; a window opened without asking for new-record
    // mode must still show its records.
    LoginContext::instance().NewRecordMode = true; // as a refused payment editor leaves it
    auto window = open(QStringLiteral("i36"));
    EXPECT_EQ(window->rows().rowCount(), 2);
    EXPECT_EQ(window->countNoteBox()->text(), QStringLiteral("3 canals"));

    // Asked for, new-record mode empties the boxes but keeps the marker.
    auto fresh = open(QStringLiteral("i11"), true);
    // In new-record mode the ID box shows 0, the boxes are empty and the marker stays.
    EXPECT_EQ(fresh->idBox()->text(), QStringLiteral("0"));
    EXPECT_EQ(fresh->toothNoBox()->text(), QStringLiteral("i11"));
    EXPECT_TRUE(fresh->countNoteBox()->text().isEmpty());
    fresh->countNoteBox()->setText(QStringLiteral("new"));
    // Saving from new-record mode adds a second i11 record instead of changing the first.
    fresh->CmdSaveClick();
    EXPECT_EQ(records(QStringLiteral("ToothNo='i11' And PatID=1")), 2);
}

TEST_F(ToothInfoTest, RecordRules)
{
    // A marker name is a lower-case "i" followed by exactly two characters, which need not be
    // digits.
    for (const char *name : {"i11", "i4x", "iab"})
        EXPECT_TRUE(ToothInfoRecord::isMarkerName(QLatin1String(name))) << name;
    for (const char *name : {"i1", "i111", "D11", "I11", ""})
        EXPECT_FALSE(ToothInfoRecord::isMarkerName(QLatin1String(name))) << name;

    ToothInfoRecord record;
    record.ToothNo = QStringLiteral("i21");
    record.Date = QDate(2024, 3, 2);
    record.Canal[0] = QStringLiteral("One");
    // Writing with ID 0 inserts a row and returns its new ID.
    const qlonglong id = record.write(conn(), 0, {1, 10, QStringLiteral("Ann Lee"), {}});
    EXPECT_EQ(records(QStringLiteral("ID=%1 And Date='2024-03-02' And Canal1='One'").arg(id)), 1);
    // An ID that matches no row returns 0.
    EXPECT_EQ(record.write(conn(), 9999, {1, 10, {}, {}}), 0); // no such row: nothing written
    // Five rows in all: the four from SetUp and the one written here.
    EXPECT_EQ(records(QStringLiteral("1")), 5);
}

TEST_F(ToothInfoTest, PrintsTheClinicThePatientTheToothTheCanalsAndTheNotes)
{
    conn().exec(QStringLiteral("Update Clinic Set ClinicName='Smile Clinic'"));
    m_session.globals.FDQueryClinic.refresh();
    // Reports are looked up under the database folder, so the report file is copied into its Rep
    // subfolder first.
    LoginContext::instance().ReportRoot = m_session.db.dir().path() + u'/';
    QDir(m_session.db.dir().path()).mkpath(QStringLiteral("Rep"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/resources/rep/2002.fr3"),
                            m_session.db.filePath(QStringLiteral("Rep/2002.fr3"))));

    auto window = open(QStringLiteral("i36"));
    reports::Report report;
    QString error;
    // The report is filled for the window's patient and marker; on failure the error text is
    // shown.
    ASSERT_TRUE(window->prepareReport(report, &error)) << error.toStdString();
    const reports::PreparedReport pages = report.prepare();
    ASSERT_EQ(pages.pageCount(), 1);
    const QStringList texts = pages.pageTexts(0);
    // The page must show the clinic, the patient, the tooth, the canals and notes of the last
    // record, its date, and the Destal canal of the earlier i36 record.
    for (const char *expected : {"Smile Clinic", "Ann Lee", "i36", "3 canals", "Mezial",
                                 "curved", "retreat", "07/04/2023", "Destal"})
        EXPECT_TRUE(texts.contains(QLatin1String(expected)))
            << expected << "\n" << texts.join(u'|').toStdString();
    // Omar's record on the same marker must not appear.
    EXPECT_FALSE(texts.contains(QStringLiteral("Omar's")));
    const QString pdf = m_session.db.filePath(QStringLiteral("tooth.pdf"));
    ASSERT_TRUE(report.exportPdf(pdf, &error)) << error.toStdString();
    // A PDF of more than 1000 bytes is taken as a written document.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    if (const QString folder = qEnvironmentVariable("CLINIC_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QFile::copy(pdf, QDir(folder).filePath(QStringLiteral("tooth-info.pdf")));
        window->grab().save(QDir(folder).filePath(QStringLiteral("tooth-info.png")));
    }
}

TEST_F(ToothInfoTest, LayoutsAreStoredUnderTheWindowsIdentifier)
{
    // Layout files are written under AppFolder, here the database folder.
    LoginContext::instance().AppFolder = m_session.db.dir().path() + u'/';
    {
        auto window = open(QStringLiteral("i36"));
        window->grid()->applyColumnStates(
            {{QStringLiteral("Note"), 300, true}, {QStringLiteral("Date"), 80, true}});
        ASSERT_TRUE(window->layouts()->save());
    }
    // The layout is stored under 2002, the window's identifier, whatever the marker.
    EXPECT_TRUE(QFileInfo::exists(m_session.db.filePath(QStringLiteral("2002.lt1"))));
    auto next = open(QStringLiteral("i11"));
    // A window opened for another marker restores the saved column order, with Note first.
    EXPECT_EQ(next->grid()->columnStates().front().field, QStringLiteral("Note"));
    EXPECT_TRUE(m_prompts.messages.isEmpty());
}

TEST_F(ToothInfoTest, ChartWindow_DoubleClickedMarkerOpensItsRecords_RefreshButtonsRedraw)
{
    // Logging in as the administrator lets the permission check open the records window.
    m_session.logInAs(m_session.adminId());
    // Writes a one-tooth Edit line whose state goes into ClrNDX; state 3 gets pen 128 and every
    // other state gets 255.
    const auto line = [this](const char *code, const char *teeth, int state, const char *item) {
        conn().exec(QStringLiteral("Insert Into Edit (PatID, PatNo, Code, DentName, DentCount, "
                                   "Date, Sub1, Note, Clr, TFClr, ClrNDX) Values (1, 10, :C, :T, "
                                   "1, '2024-05-07', :S, '', 33023, :Pen, :State)"),
                    {{"C", QLatin1String(code)}, {"T", QLatin1String(teeth)}, {"S", item},
                     {"Pen", state == 3 ? 128 : 255}, {"State", state}});
    };
    line("c0", "11-12-", 0, "Crown");
    line("f0", "36-", 3, "Root canal");
    line("a0", "46-", 3, "Filling");
    // Surfaces 5 on the a0 line make it use a surface template.
    conn().exec(QStringLiteral("Update Edit Set QurtOfCircle=5 Where Code='a0'"));
    line("x0", "28-", 0, "Extraction");
    line("h1", "23-", 0, "Post");

    TfrmDent chart(conn(), patients());
    chart.controller().setDrawingFile(generatedDrawingFile());
    chart.resize(1300, 760);
    chart.show();
    CanvasModel &canvas = chart.controller().canvas();
    const auto copies = [&canvas] {
        const qint32 layer = canvas.GetLayerIdByName(QStringLiteral("Treat"));
        int count = 0;
        for (const auto &shape : canvas.drawing().MyShapes)
            count += shape->LayerID == layer;
        return count;
    };
    // Six copies: two for the c0 line on two teeth and one for each of the other four lines.
    EXPECT_EQ(copies(), 6);
    // Each marker's caption is the count note of Ann's last record for it.
    EXPECT_EQ(canvas.GetShapeByName(QStringLiteral("i36"))->Caption, QStringLiteral("3 canals"));
    EXPECT_EQ(canvas.GetShapeByName(QStringLiteral("i11"))->Caption, QStringLiteral("1 canal"));
    if (const QString folder = qEnvironmentVariable("CLINIC_SCREENSHOT_DIR"); !folder.isEmpty())
        chart.grab().save(QDir(folder).filePath(QStringLiteral("chart-redrawn.png")));

    // Clicks the middle of handles 0 and 2 in widget pixels, shifted right by half the spare width
    // when the drawing is narrower than MyCAD1.
    const auto click = [&](const QString &name) {
        const TMyShape *shape = canvas.GetShapeByName(name);
        const double drawn = canvas.drawing().Width * canvas.zoom();
        const QPointF origin(std::max(0.0, (chart.MyCAD1->width() - drawn) / 2), 0);
        const QPointF centre = (canvas.GetPointInZoom(shape, 0) + canvas.GetPointInZoom(shape, 2))
                               / 2;
        const QPoint at = (centre + origin).toPoint();
        QTest::mouseClick(chart.MyCAD1, Qt::LeftButton, {}, at);
    };
    click(QStringLiteral("i36"));
    click(QStringLiteral("i36"));
    // Each opening creates another TfrmAddToothInfo child of the chart, which findChildren counts.
    QList<TfrmAddToothInfo *> opened = chart.findChildren<TfrmAddToothInfo *>();
    ASSERT_EQ(opened.size(), 2); // a new window at every opening
    EXPECT_EQ(opened.first()->toothNoBox()->text(), QStringLiteral("i36"));
    EXPECT_EQ(opened.first()->rows().rowCount(), 2);
    EXPECT_TRUE(opened.first()->isVisible());
    // Opening a marker leaves its ColorEnd at 255.
    EXPECT_EQ(canvas.GetShapeByName(QStringLiteral("i36"))->ColorEnd, 255);
    // A click on a tooth shape opens no records window.
    click(QStringLiteral("D11")); // a tooth: no records window
    EXPECT_EQ(chart.findChildren<TfrmAddToothInfo *>().size(), 2);

    // "Refresh One" with "Old" checked, then "Refresh All".
    chart.treatments->OptClr[3]->setChecked(true);
    chart.CmdRefreshFillter->click();
    EXPECT_EQ(copies(), 2);
    chart.CmdRefreshAll->click();
    EXPECT_EQ(copies(), 6);
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();

    // Without the right to view the tooth records, the gate refuses.
    conn().exec(QStringLiteral("Update TblUser Set CanView=0 Where FormID=2002"));
    m_session.globals.FDQueryUser.refresh();
    // A refused opening returns null, shows the permission message once and creates no window.
    EXPECT_EQ(chart.openToothInfo(QStringLiteral("i11")), nullptr);
    EXPECT_EQ(m_prompts.messages, QStringList{QStringLiteral("No Permission To view This Form ")});
    EXPECT_EQ(chart.findChildren<TfrmAddToothInfo *>().size(), 2);
}

} // namespace
