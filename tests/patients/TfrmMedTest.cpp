/*
 * Drives the prescription window against a temporary database seeded with three patients. Sara has
 * two prescriptions, Omar one and Lina none. The fixture inserts rows before opening the shared
 * patients and clinic datasets, then builds each window from a context that points at them, so
 * moving the patients dataset is how a test switches patient. ScriptedPrompts records every
 * message and question the window raises and supplies scripted confirm answers. One test instead
 * opens the window through login, rights and the main form's window requests.
 */
#include "patients/TfrmMed.h"

#include "core/ClinicSession.h"
#include "core/PermissionGate.h"
#include "app/TMainForm.h"
#include "core/WindowRequests.h"
#include "widgets/TabHost.h"

#include "db/SqlValue.h"
#include "db/Statement.h"
#include "reports/Report.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/LayoutStore.h"
#include "widgets/LookupCombo.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class TfrmMedTest : public ::testing::Test
{
protected:
    // Copies the report template into Rep under the test folder, which makeWindow passes as the
    // report root, so printing finds a layout. The datasets are opened only after all inserts, so
    // their first read already holds the seeded rows.
    void SetUp() override
    {
        QDir(tdb.dir().path()).mkpath(QStringLiteral("Rep"));
        QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/resources/rep/0.fr3"),
                    tdb.filePath(QStringLiteral("Rep/0.fr3")));
        addPatient(1, QStringLiteral("سارة"), QStringLiteral("الخطيب"));
        addPatient(2, QStringLiteral("Omar"), QStringLiteral("Haddad"));
        addPatient(3, QStringLiteral("Lina"), QStringLiteral("Nasser"));
        // Sara has prescriptions 1 and 2; Omar has one; Lina none.
        sara1 = addHeader(1, 1, QStringLiteral("2024-05-02"), QStringLiteral("first visit"));
        // sara2 is Sara's highest number, so it is the prescription the window picks on opening.
        sara2 =
            addHeader(1, 2, QStringLiteral("2024-05-20"), QStringLiteral("after the extraction"));
        // Omar's header gets a null QString for notes.
        omar1 = addHeader(2, 1, QStringLiteral("2024-04-11"), {});
        addLine(sara1, QStringLiteral("Paracetamol 500 mg"));
        addLine(sara2, QStringLiteral("Amoxicillin 500 mg"));
        addLine(sara2, QStringLiteral("Ibuprofen 400 mg"));
        addLine(omar1, QStringLiteral("Chlorhexidine 0.12% mouthwash"));
        patients.open();
        clinic.open();
    }

    // Inserts only the columns the tests read. PatNo is 100 plus the id, so id 1 gives 101 and id
    // 3 gives 103, which the label test looks for.
    void addPatient(int id, const QString &first, const QString &last)
    {
        tdb.conn().exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName) "
                                       "Values (:ID, :No, :First, :Last)"),
                        {{QStringLiteral("ID"), id}, {QStringLiteral("No"), 100 + id},
                         {QStringLiteral("First"), first}, {QStringLiteral("Last"), last}});
    }
    // Writes a prescription header. number is the per-patient number shown in cmbList, while the
    // returned lastInsertId is the row id: Med lines use it as their ListID, and
    // chosenPrescription and cmbList::setValue take it. The same date fills both ListDate and
    // Date, and PatName is left empty.
    qlonglong addHeader(int patId, int number, const QString &date, const QString &notes)
    {
        tdb.conn().exec(
            QStringLiteral("Insert Into MedHed (ListID, Notes, ListDate, Date, PatID, PatName) "
                           "Values (:No, :Notes, :Date, :Date, :PatID, '')"),
            {{QStringLiteral("No"), number},
             {QStringLiteral("Notes"), notes},
             {QStringLiteral("Date"), date},
             {QStringLiteral("PatID"), patId}});
        return tdb.conn().lastInsertId();
    }
    // A line hangs off its header's row id, not off the per-patient number.
    void addLine(qlonglong header, const QString &name)
    {
        tdb.conn().exec(QStringLiteral("Insert Into Med (ListID, MedName) Values (:ID, :Name)"),
                        {{QStringLiteral("ID"), header}, {QStringLiteral("Name"), name}});
    }

    // Uses the test folder, with a trailing slash, as both application folder and report root.
    // WA_DeleteOnClose is turned off because the unique_ptr owns the window, and deletion on close
    // would free it a second time.
    std::unique_ptr<TfrmMed> makeWindow()
    {
        TfrmMed::Context context;
        context.conn = &tdb.conn();
        context.patients = &patients;
        context.clinic = &clinic;
        context.appFolder = tdb.dir().path() + u'/';
        context.reportRoot = tdb.dir().path() + u'/';
        auto window = std::make_unique<TfrmMed>(context);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(1200, 760);
        return window;
    }

    // Runs a one-value query, such as a Count(*), and reads the result as an int.
    int count(const QString &sql) { return tdb.conn().scalar(sql).toInt(); }
    // Collects MedName from every row of the window's line dataset, in dataset order, so whole
    // lists can be compared.
    QStringList lineNames(TfrmMed &window)
    {
        QStringList names;
        for (int row = 0; row < window.FDQueryMed.rowCount(); ++row)
            names.append(window.FDQueryMed.value(row, QStringLiteral("MedName")).toString());
        return names;
    }
    // Moves the medicine catalogue dataset to the given MedNo, then calls the double-click handler
    // directly instead of clicking the grid. A failed locate is a fatal failure that returns from
    // this helper only.
    void doubleClickMedicine(TfrmMed &window, const QString &medNo)
    {
        ASSERT_TRUE(window.FDQueryMainMed.locate(QStringLiteral("MedNo"), medNo));
        window.grdNumbersDBTableView1DblClick();
    }

    // Declared before the datasets because members are built in declaration order and both
    // datasets take tdb's connection.
    TestDatabase tdb;
    db::Dataset patients{&tdb.conn(), QStringLiteral("Select * From Patients Order By PatID")};
    db::Dataset clinic{&tdb.conn(), QStringLiteral("Select * From TableSchool")};
    ScriptedPrompts prompts;
    // Row ids returned by addHeader, not prescription numbers.
    qlonglong sara1 = 0, sara2 = 0, omar1 = 0;
};

// The window starts on the first patient by PatID, Sara, and chooses her highest-numbered
// prescription: number 2, with its two lines.
TEST_F(TfrmMedTest, FollowsThePatient_NewestPrescriptionOrNoneChosen)
{
    auto window = makeWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("the recipe"));
    EXPECT_EQ(window->chosenPrescription().toLongLong(), sara2);
    EXPECT_EQ(window->cmbList->currentText(), QStringLiteral("2"));
    EXPECT_EQ(lineNames(*window), QStringList({QStringLiteral("Amoxicillin 500 mg"),
                                               QStringLiteral("Ibuprofen 400 mg")}));

    // QComboBox sends activated only on a user's choice, and setValue alone does not, so the test
    // emits it to load that prescription's lines, notes and date.
    window->cmbList->setValue(sara1);
    Q_EMIT window->cmbList->activated(window->cmbList->currentIndex());
    EXPECT_EQ(lineNames(*window), QStringList{QStringLiteral("Paracetamol 500 mg")});
    EXPECT_EQ(window->txtNotes->text(), QStringLiteral("first visit"));
    EXPECT_EQ(window->CmbDate->value().toDate(), QDate(2024, 5, 2));

    // Moving the shared patients dataset is enough for the window to follow. Lina has no header,
    // so nothing is chosen, the line list is empty and the date falls back to today.
    ASSERT_TRUE(patients.locate(QStringLiteral("PatID"), 3));
    EXPECT_TRUE(window->chosenPrescription().isNull());
    EXPECT_EQ(window->cmbList->currentText(), QString());
    EXPECT_TRUE(window->FDQueryMed.isEmpty());
    EXPECT_EQ(window->CmbDate->value().toDate(), QDate::currentDate());
    EXPECT_EQ(window->txtNotes->text(), QString()); // Sara's note is not this patient's

    // Nothing chosen: delete asks nothing and deletes nothing, print shows nothing; both say
    // why (they did nothing without a word).
    window->CmdDeleteClick();
    // runReport calls the callback only when it has a report to hand over, so shown must stay
    // false here.
    bool shown = false;
    window->runReport([&](reports::Report &) { shown = true; });
    EXPECT_FALSE(shown);
    EXPECT_TRUE(prompts.questions.isEmpty());
    // Still three headers. The two messages are one from delete and one from print.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From MedHed")), 3);
    EXPECT_EQ(prompts.messages.size(), 2);
    prompts.messages.clear();

    // Omar's single header is chosen without any prompt.
    ASSERT_TRUE(patients.locate(QStringLiteral("PatID"), 2));
    EXPECT_EQ(window->chosenPrescription().toLongLong(), omar1);
    EXPECT_EQ(lineNames(*window), QStringList{QStringLiteral("Chlorhexidine 0.12% mouthwash")});
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

// "Add New recipe", "Report Print" and "Report Design" did nothing, without a word, for a patient
// not saved yet or with no prescription chosen.
TEST_F(TfrmMedTest, CommandsThatCannotAct_SayWhy_AndTheWindowNamesItsPatient)
{
    auto window = makeWindow();
    // True when the patient label holds both the patient number and the full name, wherever they
    // sit in the text.
    const auto shows = [&](const QString &number, const QString &name) {
        const QString text = window->lblPatient->text();
        return text.contains(number) && text.contains(name);
    };
    EXPECT_TRUE(shows(QStringLiteral("101"), QStringLiteral("سارة الخطيب")));
    ASSERT_TRUE(patients.locate(QStringLiteral("PatID"), 3));
    EXPECT_TRUE(shows(QStringLiteral("103"), QStringLiteral("Lina Nasser")));

    // Each case names a button through a pointer to a TfrmMed member. It also says whether the
    // shared patients dataset is first put into a new unsaved row, and gives the start of the one
    // message expected.
    const struct
    {
        const char *what;
        QPushButton *TfrmMed::*button;
        bool unsavedPatient;
        const char *said;
    } cases[] = {
        {"print, no prescription", &TfrmMed::cmdPrint, false, "Choose a prescription"},
        {"design, no prescription", &TfrmMed::CmdDesign, false, "Choose a prescription"},
        {"new, unsaved patient", &TfrmMed::CmdNew, true, "Save the new patient"},
        {"print, unsaved patient", &TfrmMed::cmdPrint, true, "Save the new patient"},
    };
    // Patients stays on Lina, who has no prescription, so print and design hit the no-prescription
    // case. append() adds an unsaved row for the other cases, and cancel() drops it so the next
    // case is back on Lina.
    for (const auto &c : cases) {
        if (c.unsavedPatient)
            patients.append();
        // Cleared for each case, so the expected count of one covers this click only.
        prompts.messages.clear();
        (window.get()->*c.button)->click();
        ASSERT_EQ(prompts.messages.size(), 1) << c.what;
        EXPECT_TRUE(prompts.messages[0].startsWith(QLatin1String(c.said))) << c.what;
        if (c.unsavedPatient) {
            EXPECT_EQ(window->lblPatient->text(), QStringLiteral("New patient, not saved"));
            patients.cancel();
        }
    }
    // None of the refused commands wrote a header.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From MedHed")), 3);
}

// Lina starts with no prescription. The notes typed first must land on the header made by the
// first double-click.
TEST_F(TfrmMedTest, DoubleClick_MakesAPrescriptionFirstThenAddsTheMedicine)
{
    ASSERT_TRUE(patients.locate(QStringLiteral("PatID"), 3));
    auto window = makeWindow();
    window->txtNotes->setText(QStringLiteral("two weeks"));

    // The lower bound is one millisecond early, so a stamp in the same millisecond as the start
    // still falls inside the range.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    // The first double-click only makes header number 1. No Med row is written, so the line list
    // stays empty.
    doubleClickMedicine(*window, QStringLiteral("M05"));
    const QDateTime after = QDateTime::currentDateTime();
    const QVariant made = window->chosenPrescription();
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(window->cmbList->currentText(), QStringLiteral("1"));
    EXPECT_TRUE(window->FDQueryMed.isEmpty());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Med Where PatID = 3")), 0);
    // The new header takes the typed notes and the patient's full name.
    EXPECT_EQ(
        tdb.conn().scalar(QStringLiteral("Select Notes From MedHed Where PatID = 3")).toString(),
        QStringLiteral("two weeks"));
    EXPECT_EQ(
        tdb.conn().scalar(QStringLiteral("Select PatName From MedHed Where PatID = 3")).toString(),
        QStringLiteral("Lina Nasser"));
    // Stamped with the time too, so the patient comes before those selected earlier today.
    const QDateTime stamped = db::SqlValue::toDateTime(
        tdb.conn().scalar(QStringLiteral("Select Date From Patients Where PatID = 3")));
    EXPECT_TRUE(stamped >= before && stamped <= after) << stamped.toString().toStdString();

    // With a header chosen, each double-click adds one line: M05 and then M07 give Ibuprofen and
    // then Chlorhexidine.
    doubleClickMedicine(*window, QStringLiteral("M05"));
    doubleClickMedicine(*window, QStringLiteral("M07"));
    EXPECT_EQ(lineNames(*window), QStringList({QStringLiteral("Ibuprofen 400 mg"),
                                               QStringLiteral("Chlorhexidine 0.12% mouthwash")}));
    // Ordered by ID, so the first row is the M05 line. It points at the new header by row id and
    // stores only the first name in PatName, unlike the header.
    db::Statement q(tdb.conn(), QStringLiteral("Select * From Med Where PatID = 3 Order By ID"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("ListID")).toLongLong(), made.toLongLong());
    EXPECT_EQ(q.value(QStringLiteral("Notes")).toString(),
              QStringLiteral("Not with stomach ulcer or in late pregnancy"));
    EXPECT_EQ(q.value(QStringLiteral("DispKind")).toString(), QStringLiteral("Analgesic"));
    EXPECT_EQ(q.value(QStringLiteral("PatName")).toString(), QStringLiteral("Lina"));

    // The next prescription follows the largest number.
    window->CmdNewClick();
    // The new number is the largest in use plus one: Lina has 1, so 2, with no lines yet.
    EXPECT_EQ(window->cmbList->currentText(), QStringLiteral("2"));
    EXPECT_TRUE(window->FDQueryMed.isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

TEST_F(TfrmMedTest, Delete_AsksThenRemovesTheChosenPrescriptionOnly)
{
    auto window = makeWindow();
    ASSERT_EQ(window->chosenPrescription().toLongLong(), sara2);

    // The first answer is no, so nothing is removed, and the second is yes. The same question is
    // asked both times, giving two entries.
    prompts.confirmAnswers = {false};
    window->CmdDeleteClick();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From MedHed")), 3);

    prompts.confirmAnswers = {true};
    window->CmdDeleteClick();
    EXPECT_EQ(prompts.questions,
              QStringList(2, QStringLiteral("هل اننت متأكد من الحذف")));
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("    - تم حذف الوصفة   :")});
    // MedHed goes from 3 to 2 and Med from 4 to 2, because sara2's two lines go with it.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From MedHed")), 2);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Med")), 2);
    // The newest remaining prescription is chosen, with its lines.
    EXPECT_EQ(window->chosenPrescription().toLongLong(), sara1);
    EXPECT_EQ(lineNames(*window), QStringList{QStringLiteral("Paracetamol 500 mg")});

    // The number of the deleted one is free again, but never one still in use.
    window->CmdNewClick();
    // Only number 1 remains, so the new prescription takes 2, the freed number.
    EXPECT_EQ(window->cmbList->currentText(), QStringLiteral("2"));
}

TEST_F(TfrmMedTest, Print_NarrowsToTheChosenPrescriptionAndWidensAfter)
{
    auto window = makeWindow();
    // sara1 is chosen first, so the print has to narrow to it rather than to the default sara2.
    window->cmbList->setValue(sara1);
    Q_EMIT window->cmbList->activated(window->cmbList->currentIndex());

    int headersSeen = -1;
    QStringList linesSeen;
    QStringList texts;
    // Inside the callback both datasets are in their print state. The header dataset holds only
    // the chosen header, the line dataset holds its single line, and the report prepares to one
    // page holding that line's text.
    window->runReport([&](reports::Report &report) {
        headersSeen = window->FDQueryMedHed.rowCount();
        linesSeen = lineNames(*window);
        const reports::PreparedReport pages = report.prepare();
        ASSERT_EQ(pages.pageCount(), 1);
        texts = pages.pageTexts(0);
    });

    // headersSeen starts at -1, so a callback that never ran fails this check.
    EXPECT_EQ(headersSeen, 1);
    EXPECT_EQ(linesSeen, QStringList{QStringLiteral("Paracetamol 500 mg")});
    EXPECT_TRUE(texts.contains(QStringLiteral("Paracetamol 500 mg")))
        << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Amoxicillin 500 mg")));
    // After printing the filter is removed: Sara's two headers are back, sara1 is still chosen and
    // the combo lists both numbers.
    EXPECT_FALSE(window->FDQueryMedHed.isFiltered());
    EXPECT_EQ(window->FDQueryMedHed.rowCount(), 2);
    EXPECT_EQ(window->chosenPrescription().toLongLong(), sara1);
    EXPECT_EQ(window->cmbList->count(), 2);
}

TEST_F(TfrmMedTest, TypedLine_BelongsToTheChosenPrescription)
{
    auto window = makeWindow();
    // A row appended in the line grid with only MedName set is posted with the chosen header's row
    // id as ListID and the patient's PatID. It joins the two lines already shown, making three.
    ASSERT_TRUE(window->cxGrid2->appendRow());
    window->FDQueryMed.setValue(QStringLiteral("MedName"), QStringLiteral("غسول فم"));
    ASSERT_TRUE(window->cxGrid2->post());

    db::Statement q(tdb.conn(), QStringLiteral("Select * From Med Where MedName = :Name"));
    q.bind(QStringLiteral("Name"), QStringLiteral("غسول فم"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("ListID")).toLongLong(), sara2);
    EXPECT_EQ(q.value(QStringLiteral("PatID")).toInt(), 1);
    EXPECT_EQ(window->FDQueryMed.rowCount(), 3);

    // A patient without a prescription has no lines to type into.
    ASSERT_TRUE(patients.locate(QStringLiteral("PatID"), 3));
    // After moving to Lina, who has no header, the line dataset becomes read-only.
    EXPECT_TRUE(window->FDQueryMed.isReadOnly());
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

TEST_F(TfrmMedTest, SavedLayout_OpensInTheNextWindow)
{
    {
        // The first window lives in its own block, so it is destroyed before the second is built.
        // The second can only learn the column state from the saved files.
        auto first = makeWindow();
        auto states = first->grdNumbers->columnStates();
        for (DbGrid::ColumnState &state : states)
            state.visible = state.visible && state.field != QStringLiteral("MedCom");
        first->grdNumbers->applyColumnStates(states);
        EXPECT_TRUE(first->layouts()->save());
    }
    // Layouts are saved in the application folder under the form id 5001, as two files.
    EXPECT_TRUE(QFile::exists(tdb.filePath(QStringLiteral("5001.lt1"))));
    EXPECT_TRUE(QFile::exists(tdb.filePath(QStringLiteral("5001.lt2"))));

    auto second = makeWindow();
    const auto states = second->grdNumbers->columnStates();
    const auto type = std::find_if(states.begin(), states.end(), [](const DbGrid::ColumnState &s) {
        return s.field == QStringLiteral("MedCom");
    });
    // The reopened medicine grid must still have MedCom, and it must be hidden.
    ASSERT_NE(type, states.end());
    EXPECT_FALSE(type->visible);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

// Goes through login, rights and the main form's window request instead of the fixture's
// makeWindow.
TEST(TfrmMedGateTest, TheRecipeRights_EnableExactlyTheirButtons)
{
    ClinicSession session;
    ScriptedPrompts prompts;
    TabHost host;
    const int userId = session.adminId();
    // Of the five rights for form 5001, only add and delete are refused. The button checks below
    // show which commands each refusal turns off.
    session.db.conn().exec(
        QStringLiteral("Update TblUser Set CanView = 1, CanAdd = 0, CanEdit = 1, "
                       "CanDelete = 0, CanPrint = 1 "
                       "Where UserID = :U And FormID = 5001"),
        {{QStringLiteral("U"), userId}});
    session.logInAs(userId);
    session.globals.FDQueryPatients.close();
    session.globals.FDQueryPatients.open();

    // The window description comes from the main form's command table, so the test opens what the
    // Recipe command itself would.
    const WindowRequest::Window recipe = *TMainForm::windowOf(TMainForm::Command::Recipe);
    QPointer<QWidget> shown;
    // open returns false when it refuses, and any prompt text is printed to explain why.
    ASSERT_TRUE(WindowRequests::open({recipe}, nullptr, &host, &shown))
        << prompts.messages.join(u'\n').toStdString();
    auto *window = qobject_cast<TfrmMed *>(shown.data());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(host.windows(), QList<QWidget *>{window});
    EXPECT_EQ(window->FormID, 5001);
    EXPECT_FALSE(window->CmdNew->isEnabled());
    EXPECT_FALSE(window->CmdDelete->isEnabled());
    EXPECT_TRUE(window->cmdPrint->isEnabled());
    EXPECT_TRUE(window->CmdDesign->isEnabled());
    EXPECT_TRUE(window->CmdClose->isEnabled());
    // Following another patient leaves the rights' choice alone.
    session.globals.FDQueryPatients.last();
    EXPECT_FALSE(window->CmdNew->isEnabled());
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

// The printed prescription and the window as the user sees them: a PDF is written and the
// window shows the prescription's four lines. With CLINIC_SCREENSHOT_DIR set both are kept there
// for a look.
TEST_F(TfrmMedTest, PrescriptionPdfAndWindowPicture)
{
    // Fills the clinic row with letterhead text and a logo path. The logo file is drawn and saved
    // next, and clinic is then reopened so the dataset holds the new values.
    tdb.conn().exec(
        QStringLiteral(
            "Update TableSchool Set SchoolName = 'عيادة الابتسامة لطب الأسنان', "
            "SchoolManager = 'د. أحمد المصري - Dr. Ahmad Al-Masri', City = 'عمّان', "
            "Address = 'شارع الجامعة 12', Phone = '06 555 1234', Mobile = '079 555 6789', "
            "SchoolLogo = :Logo"),
        {{QStringLiteral("Logo"), tdb.filePath(QStringLiteral("logo.png"))}});
    // A blue disc with a white rounded rectangle gives the report an image that is not empty.
    QImage logo(240, 240, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        QPainter painter(&logo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor("#1f4e79"));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(10, 10, 220, 220);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(70, 60, 100, 120, 40, 40);
    }
    ASSERT_TRUE(logo.save(tdb.filePath(QStringLiteral("logo.png"))));
    clinic.close();
    clinic.open();

    auto window = makeWindow();
    window->txtNotes->setText(QStringLiteral("مراجعة العيادة بعد أسبوع"));
    // A header is made first, so each of the four double-clicks adds a line at once.
    window->CmdNewClick();
    for (const char *medicine : {"M02", "M03", "M05", "M07"})
        doubleClickMedicine(*window, QString::fromLatin1(medicine));

    const QString kept = qEnvironmentVariable("CLINIC_SCREENSHOT_DIR");
    // With CLINIC_SCREENSHOT_DIR unset, the files go to the temporary test folder and are
    // discarded with it.
    const QString folder = kept.isEmpty() ? tdb.dir().path() : kept;
    const QString pdf = folder + QStringLiteral("/prescription.pdf");
    QString error;
    bool exported = false;
    window->runReport([&](reports::Report &report) { exported = report.exportPdf(pdf, &error); });
    EXPECT_TRUE(exported) << error.toStdString();
    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // A PDF file starts with the bytes %PDF-.
    EXPECT_TRUE(written.read(5) == "%PDF-");

    window->show();
    // processEvents lets the shown window lay out before the rows are measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->cxGrid2->view()->model()->rowCount(), 4);
    // Each row's rectangle must meet the viewport, so all four lines are in sight without
    // scrolling at the size makeWindow sets.
    for (int row = 0; row < 4; ++row) {
        const QRect line = window->cxGrid2->view()->visualRect(
            window->cxGrid2->view()->model()->index(row, 0));
        EXPECT_TRUE(window->cxGrid2->view()->viewport()->rect().intersects(line)) << row;
    }
    const QImage picture = window->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    if (!kept.isEmpty())
        picture.save(folder + QStringLiteral("/prescriptions-window.png"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

} // namespace
