/*
 * Tests the clinic details window, Tfrminfo, against a test database, with scripted prompts that
 * record messages and questions and hand out queued answers. The tests cover saving the boxes
 * (Arabic text included), the lock option, the first row in an empty table, and a refused clinic
 * row that keeps what was typed. They also cover writing grid rows when left or when the window
 * closes, the rules that stop a clinic from being deleted, choosing a logo into the Archive
 * folder, and print and design runs of the clinic template. The fixture opens a shared dataset
 * over TableSchool before building the window, and the window is given that dataset so the tests
 * can check it is current after Save.
 */
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include "app/ClinicRecord.h"
#include "app/Tfrminfo.h"
#include "db/Dataset.h"
#include "reports/Report.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ClinicInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Opened before the window is built, because the window is given it as sharedSchool.
        shared.open();
        window = makeWindow();
    }

    // Builds a window on the test database and calls FormShow before returning it. Several tests
    // call this again to see what a fresh window loads from the file. No clinic in use is set
    // here.
    std::unique_ptr<Tfrminfo> makeWindow()
    {
        Tfrminfo::Context context;
        context.conn = &db.conn();
        context.sharedSchool = &shared;
        context.reportRoot = reportRoot();
        auto made = std::make_unique<Tfrminfo>(context);
        made->FormShow();
        return made;
    }

    // Report root with a trailing slash; the Archive and Rep folders sit beneath it.
    QString reportRoot() const { return db.dir().path() + u'/'; }

    // Writes a 32×24 PNG filled with one colour, creating its folders first. Reading pixel (0, 0)
    // later tells which picture a path holds.
    QString writePicture(const QString &relativePath, QRgb colour)
    {
        const QString path = db.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Copies each text of the record into its named box and sets the lock check box, as a user
    // would type them.
    void fill(Tfrminfo &form, const ClinicRecord &record)
    {
        form.box(QStringLiteral("SchoolName"))->setText(record.SchoolName);
        form.box(QStringLiteral("SchoolManager"))->setText(record.SchoolManager);
        form.box(QStringLiteral("City"))->setText(record.City);
        form.box(QStringLiteral("Address"))->setText(record.Address);
        form.box(QStringLiteral("Phone"))->setText(record.Phone);
        form.box(QStringLiteral("Mobile"))->setText(record.Mobile);
        form.box(QStringLiteral("Email"))->setText(record.Email);
        form.box(QStringLiteral("Facebook"))->setText(record.Facebook);
        form.box(QStringLiteral("RaidName"))->setText(record.RaidName);
        form.ChkLock->setChecked(record.ISCustSerial);
    }

    // Returns the first value of the query as an integer; it is also used to fetch a single ID.
    qlonglong count(const QString &sql) { return db.conn().scalar(sql).toLongLong(); }

    // A full record of Arabic and Latin text with the lock option on. Its RaidName has six
    // hyphen-separated parts, unlike the two-part one in the empty-table test.
    static ClinicRecord arabicRecord()
    {
        ClinicRecord record;
        record.SchoolName = QStringLiteral("عيادة النور لطب الأسنان");
        record.SchoolManager = QStringLiteral("د. سارة محمود");
        record.City = QStringLiteral("القاهرة");
        record.Address = QStringLiteral("١٢ شارع التحرير، الدور الثاني");
        record.Phone = QStringLiteral("02-2345678");
        record.Mobile = QStringLiteral("0100 123 4567");
        record.Email = QStringLiteral("info@alnour.example");
        record.Facebook = QStringLiteral("fb.com/alnour");
        record.RaidName = QStringLiteral("جنيه-جنيهين-جنيهات-قرش-قرشين-قروش");
        record.ISCustSerial = true;
        return record;
    }

    // Declared first: the shared dataset and the window both use its connection.
    TestDatabase db;
    ScriptedPrompts prompts;
    db::Dataset shared{&db.conn(), QStringLiteral("Select * From TableSchool")};
    std::unique_ptr<Tfrminfo> window;
};

TEST_F(ClinicInfoTest, Save_StoresEveryBoxArabicAndTheArchivedLogo_AndShowsThemAgain)
{
    // The scripted file dialog will return this picture.
    prompts.fileAnswers = {writePicture(QStringLiteral("chosen/logo.png"), qRgb(200, 30, 30))};
    // Choosing the picture copies it to Archive/logo.png under the report root, and the logo box
    // shows that archived path.
    ASSERT_TRUE(window->cxButton1Click());
    const QString archived = QDir(reportRoot()).filePath(QStringLiteral("Archive/logo.png"));
    EXPECT_EQ(QDir::fromNativeSeparators(window->txtLogo->text()), archived);
    EXPECT_TRUE(QFile::exists(archived));
    // Chosen, not yet saved.
    EXPECT_TRUE(ClinicRecord::read(db.conn()).SchoolLogo.isEmpty());

    ClinicRecord expected = arabicRecord();
    fill(*window, expected);
    ASSERT_TRUE(window->CmdSaveClick()) << prompts.messages.join(u'\n').toStdString();
    // The expected logo is exactly the path the box shows after Save.
    expected.SchoolLogo = window->txtLogo->text();

    // The record read back from the table must equal every typed box, the lock option and the logo
    // path.
    EXPECT_EQ(ClinicRecord::read(db.conn()), expected);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From TableSchool")), 1);
    // The shared clinic record that reports read is current at once.
    EXPECT_EQ(ClinicRecord::fromDataset(shared), expected);

    // A fresh window loads the same record and shows the archived logo as a picture.
    auto reopened = makeWindow();
    EXPECT_EQ(reopened->record(), expected);
    EXPECT_FALSE(reopened->imgLogo->pixmap().isNull());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(ClinicInfoTest, LockOption_IsStoredAsZeroOrOne)
{
    // Turns the option on, off and on again, so both directions are saved over an existing value.
    for (const bool on : {true, false, true}) {
        window->ChkLock->setChecked(on);
        ASSERT_TRUE(window->CmdSaveClick());
        // typeof checks that the value is stored as an integer 0 or 1, not as text or a real.
        EXPECT_EQ(db.conn()
                      .scalar(QStringLiteral("Select typeof(ISCustSerial) || ':' || ISCustSerial "
                                             "From TableSchool"))
                      .toString(),
                  on ? QStringLiteral("integer:1") : QStringLiteral("integer:0"));
    }
}

TEST_F(ClinicInfoTest, EmptyClinicTable_ShowsEmptyBoxes_AndSaveInsertsTheFirstRow)
{
    db.conn().exec(QStringLiteral("Delete From TableSchool"));
    auto form = makeWindow();
    // With no row in the table, a new window shows the default record.
    EXPECT_EQ(form->record(), ClinicRecord());

    form->box(QStringLiteral("SchoolName"))->setText(QStringLiteral("New Clinic"));
    form->box(QStringLiteral("RaidName"))->setText(QStringLiteral("Pound-Pounds"));
    ASSERT_TRUE(form->CmdSaveClick());

    // Save inserts the first row rather than updating none.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From TableSchool")), 1);
    const ClinicRecord stored = ClinicRecord::read(db.conn());
    EXPECT_EQ(stored.SchoolName, QStringLiteral("New Clinic"));
    EXPECT_EQ(stored.RaidName, QStringLiteral("Pound-Pounds")); // fewer than six words: as typed
}

TEST_F(ClinicInfoTest, Save_StopsWhenTheTypedClinicIsRefused_AndKeepsWhatWasTyped)
{
    const ClinicRecord before = ClinicRecord::read(db.conn());
    // A new clinic row is typed in the grid before the trigger exists; the Save below is refused
    // when it writes that row.
    ASSERT_TRUE(window->cxGrid1->appendRow());
    window->FDQueryClinic.setValue(QStringLiteral("ClinicName"), QStringLiteral("فرع المعادي"));
    window->FDQueryClinic.setValue(QStringLiteral("ISDefoalt"), 1);
    window->box(QStringLiteral("SchoolName"))->setText(QStringLiteral("Changed"));
    db.conn().exec(QStringLiteral("Create Trigger NoClinics Before Insert On Clinic "
                                  "Begin Select Raise(Abort, 'clinics are locked'); End"));

    // Save fails with one message carrying the trigger's text, and TableSchool keeps its earlier
    // record. The Clinic table still has only its one starting row.
    EXPECT_FALSE(window->CmdSaveClick());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages.first().contains(QStringLiteral("clinics are locked")));
    EXPECT_EQ(ClinicRecord::read(db.conn()), before);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Clinic")), 1);
    // The boxes and the typed clinic are kept for the next try.
    EXPECT_EQ(window->box(QStringLiteral("SchoolName"))->text(), QStringLiteral("Changed"));
    // The typed clinic row is still pending as an insert, so the next Save can write it.
    EXPECT_EQ(window->FDQueryClinic.state(), db::Dataset::State::Insert);

    db.conn().exec(QStringLiteral("Drop Trigger NoClinics"));
    // With the trigger dropped, the same window saves both the boxes and the held clinic row.
    ASSERT_TRUE(window->CmdSaveClick());
    EXPECT_EQ(ClinicRecord::read(db.conn()).SchoolName, QStringLiteral("Changed"));
    EXPECT_EQ(db.conn()
                  .scalar(QStringLiteral("Select ISDefoalt From Clinic Where ClinicName = :N"),
                          {{QStringLiteral("N"), QStringLiteral("فرع المعادي")}})
                  .toInt(),
              1);
}

// A clinic appended in the grid is written when the user moves on to another column; it was
// held for Save and lost without a word when the window was closed.
TEST_F(ClinicInfoTest, ClinicRow_IsWrittenWhenLeft_AndKeptWhenTheWindowClosesWithoutSave)
{
    // Counts clinics with this name that are marked with ISDefoalt 1.
    const auto clinics = [this](const QString &name) {
        return db.conn()
            .scalar(QStringLiteral("Select Count(*) From Clinic Where ClinicName = :N "
                                   "And ISDefoalt = 1"),
                    {{QStringLiteral("N"), name}})
            .toLongLong();
    };
    ASSERT_TRUE(window->cxGrid1->appendRow());
    window->FDQueryClinic.setValue(QStringLiteral("ClinicName"), QStringLiteral("فرع الكرادة"));
    window->FDQueryClinic.setValue(QStringLiteral("ISDefoalt"), 1);
    QTableView *view = window->cxGrid1->view();
    const int row = window->FDQueryClinic.currentRow();
    // Moving from column 1 to column 2 of the same row is what must write the new clinic.
    view->setCurrentIndex(view->model()->index(row, 1));
    view->setCurrentIndex(view->model()->index(row, 2));
    EXPECT_EQ(clinics(QStringLiteral("فرع الكرادة")), 1);

    ASSERT_TRUE(window->cxGrid1->appendRow());
    window->FDQueryClinic.setValue(QStringLiteral("ClinicName"), QStringLiteral("Branch 3"));
    window->FDQueryClinic.setValue(QStringLiteral("ISDefoalt"), 1);
    // The second row is left for another column too, then the window is destroyed without Save.
    // Both clinics must be on the file afterwards.
    view->setCurrentIndex(view->model()->index(window->FDQueryClinic.currentRow(), 1));
    view->setCurrentIndex(view->model()->index(window->FDQueryClinic.currentRow(), 0));
    window.reset(); // closed without Save
    EXPECT_EQ(clinics(QStringLiteral("Branch 3")), 1);
    EXPECT_EQ(clinics(QStringLiteral("فرع الكرادة")), 1);
}

// The clinic in use, or the last clinic, could be deleted: nobody could log in any more and its
// ledger rows pointed nowhere.
TEST_F(ClinicInfoTest, DeleteClinic_RefusesTheClinicInUseAndTheLastOne)
{
    // The only clinic before Branch is added; count returns its ID.
    const qlonglong main = count(QStringLiteral("Select ID From Clinic"));
    db.conn().exec(QStringLiteral("Insert Into Clinic (ClinicName) Values ('Branch')"));
    const qlonglong branch
        = count(QStringLiteral("Select ID From Clinic Where ClinicName='Branch'"));
    Tfrminfo::Context context;
    context.conn = &db.conn();
    context.reportRoot = reportRoot();
    // This clinic is marked as the one in use for the window's whole life.
    context.clinicInUse = main;
    Tfrminfo form(context);
    QToolButton *remove = form.DBNavigator1->button(DbNavigator::Delete);
    const auto removeClinic = [&](qlonglong id, bool yes) {
        EXPECT_TRUE(form.FDQueryClinic.locate(QStringLiteral("ID"), id));
        prompts.confirmAnswers = {yes};
        remove->click();
    };

    // Deleting the clinic in use gives a message and asks nothing; both clinics stay.
    removeClinic(main, true);
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Clinic")), 2);

    // Branch is not in use and is not the last, so the user is asked once and it goes.
    removeClinic(branch, true);
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Clinic")), 1);

    // A window with no clinic in use. The only clinic left must still be refused as the last one.
    context.clinicInUse = QVariant();
    Tfrminfo noLogin(context);
    ASSERT_TRUE(noLogin.FDQueryClinic.locate(QStringLiteral("ID"), main));
    prompts.confirmAnswers = {true};
    noLogin.DBNavigator1->button(DbNavigator::Delete)->click();
    // Messages are not cleared, so this is the first message plus this new one.
    EXPECT_EQ(prompts.messages.size(), 2);
    EXPECT_TRUE(prompts.messages.last().contains(QStringLiteral("last")));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Clinic")), 1);
}

// A clinic in which payments were taken was deleted like any other: its ledger rows kept a
// ClinicID that named no clinic any more.
TEST_F(ClinicInfoTest, DeleteClinic_RefusesAClinicTheLedgerRowsName)
{
    db.conn().exec(QStringLiteral("Insert Into Clinic (ClinicName) Values ('Branch')"));
    db.conn().exec(QStringLiteral("Insert Into Clinic (ClinicName) Values ('Annex')"));
    const qlonglong branch
        = count(QStringLiteral("Select ID From Clinic Where ClinicName='Branch'"));
    const qlonglong annex = count(QStringLiteral("Select ID From Clinic Where ClinicName='Annex'"));
    // Two ledger rows name Branch, which gives the count of 2 the message must report.
    db.conn().exec(QStringLiteral("Insert Into Accounts (Date, Dep, PatID, MainID, ClinicID) "
                                  "Values ('2024-05-02', 50, 1, 0, :C), "
                                  "('2024-05-03', 20, 1, 0, :C)"),
                   {{QStringLiteral("C"), branch}});
    // Both clinics were inserted after the window opened, so the dataset is refreshed before they
    // can be located.
    window->FDQueryClinic.refresh();
    QToolButton *remove = window->DBNavigator1->button(DbNavigator::Delete);

    ASSERT_TRUE(window->FDQueryClinic.locate(QStringLiteral("ID"), branch));
    prompts.confirmAnswers = {true};
    remove->click();
    // The refusal names the clinic in quotes, says how many ledger entries name it, and asks
    // nothing.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("\"Branch\"")))
        << prompts.messages[0].toStdString();
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("2 entries of the accounts")))
        << prompts.messages[0].toStdString();
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Clinic Where ClinicName='Branch'")), 1);

    // A clinic no entry names goes as before.
    ASSERT_TRUE(window->FDQueryClinic.locate(QStringLiteral("ID"), annex));
    prompts.confirmAnswers = {true};
    remove->click();
    // Annex has no ledger rows, so it goes after one question.
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Clinic Where ClinicName='Annex'")), 0);
}

TEST_F(ClinicInfoTest, OpenLogoFile_RefusesWhatIsNotAPicture_AndKeepsAPictureChosenFromTheArchive)
{
    // Cancelled: nothing changes.
    EXPECT_FALSE(window->cxButton1Click());
    // With no file answer queued, the dialog is cancelled and the box stays empty.
    EXPECT_TRUE(window->txtLogo->text().isEmpty());

    // A file with a .png name but text inside: it is refused with a message and is not copied to
    // the archive.
    const QString notPicture = db.filePath(QStringLiteral("notes.png"));
    QFile file(notPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    prompts.fileAnswers = {notPicture};
    EXPECT_FALSE(window->cxButton1Click());
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(window->txtLogo->text().isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(reportRoot()).filePath(QStringLiteral("Archive/notes.png"))));

    // A logo picked from the archive itself stays whole.
    const QString inArchive = writePicture(QStringLiteral("Archive/old.png"), qRgb(0, 90, 200));
    prompts.fileAnswers = {inArchive};
    ASSERT_TRUE(window->cxButton1Click());
    EXPECT_EQ(QImage(inArchive).pixel(0, 0), qRgb(0, 90, 200));

    // Another picture of the same name replaces the archived one only after the user said so;
    // it was replaced without a word.
    const QString newer = writePicture(QStringLiteral("other/old.png"), qRgb(10, 160, 10));
    prompts.fileAnswers = {newer};
    prompts.confirmAnswers = {false};
    EXPECT_FALSE(window->cxButton1Click());
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(QImage(inArchive).pixel(0, 0), qRgb(0, 90, 200));
    prompts.fileAnswers = {newer};
    prompts.confirmAnswers = {true};
    ASSERT_TRUE(window->cxButton1Click());
    EXPECT_EQ(QImage(inArchive).pixel(0, 0), qRgb(10, 160, 10));
    EXPECT_EQ(QDir(QFileInfo(inArchive).absolutePath()).entryList(QDir::Files),
              QStringList{QStringLiteral("old.png")});
    // The same picture again asks nothing.
    prompts.fileAnswers = {newer};
    // Questions are not cleared: a count still of 2 means choosing the same picture again asked
    // nothing new.
    ASSERT_TRUE(window->cxButton1Click());
    EXPECT_EQ(prompts.questions.size(), 2);
}

TEST_F(ClinicInfoTest, PrintPreviewsAndDesignDesignsTheClinicTemplateWithTheClinicRecord)
{
    QDir().mkpath(QDir(reportRoot()).filePath(QStringLiteral("Rep")));
    // The template is copied from the source tree to the path the window reads from under the
    // report root.
    ASSERT_TRUE(QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/resources/rep/00.fr3"),
                            Tfrminfo::templatePath(reportRoot())));
    fill(*window, arabicRecord());
    ASSERT_TRUE(window->CmdSaveClick());

    struct Run
    {
        bool design;
        QString file;
        QStringList texts;
    };
    std::vector<Run> runs;
    // The runner only records each call: whether it was a design run, the template file and the
    // texts of page 0. No preview or designer is opened.
    window->setReportRunner([&runs](reports::Report &report, bool design) {
        runs.push_back({design, report.fileName(), report.prepare().pageTexts(0)});
    });

    window->CmdPrintClick();
    window->CmdDesignClick();

    // Print comes first and is not a design run; Design comes second. Both use the template and
    // show the saved clinic name.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FALSE(runs[0].design);
    EXPECT_TRUE(runs[1].design);
    for (const Run &run : runs) {
        EXPECT_EQ(run.file, Tfrminfo::templatePath(reportRoot()));
        EXPECT_TRUE(run.texts.contains(arabicRecord().SchoolName))
            << run.texts.join(u'|').toStdString();
    }
}

} // namespace
