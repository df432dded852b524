/*
 * Tests of LegacyImport built on a fixture. Each test puts rows into an in-memory source, switches
 * groups on in Options, calls run and checks the local tables, the picture folders and the
 * messages received through onMessage. One test reads a generated Access file through
 * MdbImportSource instead. BreakingSource and a trigger on Notes make a read or a write fail
 * partway through, so the tests can check that the local table is left as it was. LoginContext is
 * reset around each test because run sets StopClockTimer.
 */
#include "AccessFileBuilder.h"
#include "AccessSource.h"
#include "LegacySource.h"

#include "exchange/ImportError.h"
#include "exchange/ImportMappings.h"
#include "exchange/LegacyImport.h"
#include "exchange/MdbImportSource.h"
#include "exchange/MemoryImportSource.h"

#include "accounts/LabAccount.h"
#include "accounts/PatientBalance.h"
#include "core/LoginContext.h"
#include "db/Statement.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using LegacySource::table;

// The members are built in declaration order: db, pictures, source, then import. This order lets
// the constructor's initializer hand import a connection and a source that already exist.
class LegacyImportTest : public ::testing::Test
{
protected:
    LegacyImportTest() : source("C:/old/Data.mdb"), import(db.conn(), source)
    {
        LoginContext::reset();
        import.onMessage = [this](const QString &text) { messages.append(text); };
        // Old pictures are read from the "old" subfolder of the temporary directory. The trailing
        // slash on pictureRoot matters because the tests expect copies under pictureRoot followed
        // by "Lib/<PatID>".
        options.photoPath = pictures.filePath("old");
        options.pictureRoot = pictures.path() + "/";
        QDir(pictures.path()).mkpath("old");
    }
    ~LegacyImportTest() override { LoginContext::reset(); }

    QVariant scalar(const QString &sql) { return db.conn().scalar(sql); }
    // The table name is joined into the SQL text as it stands, so only fixed names are passed.
    int count(const QString &tableName)
    {
        return scalar("Select Count(*) From " + tableName).toInt();
    }
    // Writes a file into the old photo folder. A failed open ends only this helper through
    // ASSERT_TRUE, and the calling test carries on.
    void writeOldPicture(const QString &name, const QByteArray &content = "old")
    {
        QFile file(QDir(options.photoPath).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    TestDatabase db;
    QTemporaryDir pictures;
    MemoryImportSource source;
    LegacyImport import;
    LegacyImport::Options options;
    QStringList messages;
};

// Even with every group off, run stops the clock, refreshes patients once and reports only the
// done text; existing rows stay.
TEST_F(LegacyImportTest, RunWithoutGroups_StopsClockRefreshesPatientsAndSaysDone)
{
    int patientSteps = 0;
    import.onPatientsStep = [&] { ++patientSteps; };
    db.conn().exec("Insert Into Patients (PatNo, PatName) Values (1, 'Kept')");

    EXPECT_TRUE(import.run(options));

    EXPECT_TRUE(LoginContext::instance().StopClockTimer);
    EXPECT_EQ(patientSteps, 1);
    EXPECT_EQ(messages, QStringList{LegacyImport::doneText()});
    EXPECT_EQ(count("Patients"), 1);
}

// When the source cannot connect, run returns false with one message naming the file and the
// cause. The clock keeps running and the local rows stay.
TEST_F(LegacyImportTest, SourceThatCannotOpen_NamesTheFileKeepsClockAndTables)
{
    source.setConnectError("the file does not exist.");
    options.groups.patients = true;
    db.conn().exec("Insert Into Patients (PatNo, PatName) Values (1, 'Kept')");

    EXPECT_FALSE(import.run(options));

    EXPECT_FALSE(LoginContext::instance().StopClockTimer);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains("C:/old/Data.mdb"));
    EXPECT_TRUE(messages.first().contains("does not exist"));
    EXPECT_EQ(count("Patients"), 1);
}

// The old MainID 7 becomes the new PatNo, and the old PatID 500 is kept in the MainID column. Only
// pictures named after the new number 7 follow the patient: P12_1 (the old number) and P70_1 are
// not copied.
TEST_F(LegacyImportTest, Patients_NumberFromMainIdPicturesFollowItAndLinesFollowTheOldKey)
{
    source.addTable(table("Patients", {{{"PatID", 500}, {"MainID", 7}, {"PatNo", 12},
                                        {"FirstName", "Sami"}, {"LastName", "Haddad"},
                                        {"Posted", true}}}));
    source.addTable(table("Edit", {{{"PatNo", 12}, {"PatID", 500}, {"DentName", "11"},
                                    {"FirstDentName", "11"}, {"LastDentName", "11"}}}));
    writeOldPicture("P7_1.jpg");
    writeOldPicture("P7_2.jpg");
    writeOldPicture("P12_1.jpg");
    writeOldPicture("P70_1.jpg");
    options.groups.patients = true;
    options.groups.edit = true;
    options.groups.photos = true;
    // This existing patient must disappear, since the checks below expect exactly one patient
    // afterwards.
    db.conn().exec("Insert Into Patients (PatNo, PatName) Values (1, 'Replaced')");

    ASSERT_TRUE(import.run(options));

    db::Statement q(db.conn(), "Select * From Patients");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("PatNo").toInt(), 7);
    EXPECT_EQ(q.value("PatName").toString(), "Sami Haddad");
    EXPECT_EQ(q.value("MainID").toString(), "500");
    EXPECT_EQ(q.value("Posted").toInt(), 1);
    // A missing BirthDay is stored as today's date.
    EXPECT_EQ(q.value("BirthDay").toString(), QDate::currentDate().toString(Qt::ISODate));
    const qlonglong patId = q.value("PatID").toLongLong();
    EXPECT_FALSE(q.next());

    // Copied pictures go into a folder named after the new PatID, not after any patient number.
    const QDir folder(pictures.filePath(QString("Lib/%1").arg(patId)));
    EXPECT_EQ(folder.entryList(QDir::Files), (QStringList{"P7_1.jpg", "P7_2.jpg"}));
    // The line names its patient by the old key and takes the patient's new number.
    EXPECT_EQ(scalar("Select PatID From Edit").toLongLong(), patId);
    EXPECT_EQ(scalar("Select PatNo From Edit").toInt(), 7);
    EXPECT_TRUE(messages.contains(QString::fromUtf8("تم استيراد المرضى والبالغ عددهم 1")));
    EXPECT_EQ(messages.last(), LegacyImport::doneText());
}

// Patients renumbered from their old MainID: rows that name them by the old key, or by the old
// patient number alone, follow them; a number now worn by another patient, a key of nobody and
// a number of several old patients give no patient.
TEST_F(LegacyImportTest, PatientLinks_FollowTheOldKeyOrOldNumberIntoEveryTable)
{
    source.addTable(table("Patients", {
        {{"PatID", 500}, {"MainID", 7}, {"PatNo", 12}, {"FirstName", "Sami"}},
        {{"PatID", 501}, {"PatNo", 7}, {"FirstName", "Rana"}},
        {{"PatID", 502}, {"PatNo", 30}, {"FirstName", "Omar"}},
        {{"PatID", 503}, {"PatNo", 31}, {"FirstName", "Huda"}},
        {{"PatID", 504}, {"PatNo", 31}, {"FirstName", "Lina"}},
        {{"PatNo", 50}, {"FirstName", "Nour"}}, // no key: found by the number it keeps
    }));
    const QList<QVariantMap> rows = {
        {{"PatID", 500}, {"PatNo", 12}}, // Sami by key
        {{"PatNo", 12}},                 // Sami by his old number
        {{"PatNo", 7}},                  // Rana, not Sami who now has number 7
        {{"PatID", 999}, {"PatNo", 30}}, // a key of no patient
        {{"PatNo", 31}},                 // two old patients had 31
        {{"PatNo", 40}},                 // nobody
        {{"PatNo", 50}},                 // Nour
    };
    const QStringList tables{"Edit", "Works", "Helth", "Notes", "ToothInfo", "Med"};
    for (const QString &name : tables) {
        // Med gets its column list here and the other tables take theirs from LegacySource. PatID
        // and PatNo are added when missing, compared without case, so every table can carry both
        // link fields.
        QStringList columns = name == "Med"
                                  ? QStringList{"ListID", "ListDate", "MedName", "Notes", "PatName"}
                                  : LegacySource::columnsOf(name);
        for (const char *key : {"PatID", "PatNo"}) {
            if (!columns.contains(key, Qt::CaseInsensitive))
                columns.append(key);
        }
        source.addTable(table(name, rows, columns));
    }
    // Eleven flags in group order; the test only reads the six tables listed above.
    options.groups = {true, true, true, false, true, true, true, false, true, false, false};

    ASSERT_TRUE(import.run(options));

    const auto idOf = [&](const char *name) {
        return scalar(QString("Select PatID From Patients Where FirstName = '%1'").arg(name))
            .toString();
    };
    // Traced row by row. Key 500 gives Sami with his new number 7. His old 12 gives him too. Plain
    // 7 gives Rana, who keeps 7 as well. Key 999 gives nobody even though 30 is Omar's number. 31
    // is ambiguous and 40 unknown. Nour is found by 50. Unlinked rows keep their raw number.
    const QString expected = QString("%1:7,%1:7,%2:7,-:30,-:31,-:40,%3:50")
                                 .arg(idOf("Sami"), idOf("Rana"), idOf("Nour"));
    for (const QString &name : tables) {
        // Coalesce writes '-' for a Null PatID. The ordered subquery makes Group_Concat follow
        // rowid order, joined with commas.
        EXPECT_EQ(scalar(QString("Select Group_Concat(Coalesce(PatID, '-') || ':' || PatNo) "
                                 "From (Select PatID, PatNo From %1 Order By rowid)")
                             .arg(name)).toString().toStdString(),
                  expected.toStdString()) << name.toStdString();
    }
}

// Tooth records keep their tooth and note. A file whose records carry only the patient's name
// finds the one patient of that name; a shared, blank or unknown name finds none, and the
// records left so are counted.
TEST_F(LegacyImportTest, ToothRecords_KeepToothAndNoteAndThoseWithoutPatientAreCounted)
{
    source.addTable(table("Patients", {
        {{"PatID", 500}, {"MainID", 7}, {"PatNo", 12}, {"FirstName", "Rana"},
         {"LastName", "Odeh"}},
        {{"PatID", 501}, {"PatNo", 13}, {"FirstName", "Sami"}, {"LastName", "Haddad"}},
        {{"PatID", 502}, {"PatNo", 14}, {"FirstName", "Sami"}, {"LastName", "Haddad"}},
        {{"PatID", 503}, {"PatNo", 15}},
    }));
    // Only Rana Odeh names exactly one patient. The Sami name is shared, a blank name and a
    // missing name find nobody, and "Nobody" is unknown, which makes four records without a
    // patient.
    source.addTable(table("ToothInfo",
                          {{{"PatName", "Rana Odeh"}, {"ToothNo", "Dent21"},
                            {"Note", "curved canal"}, {"Canal1", "Mezial"}},
                           {{"PatName", "Sami Haddad"}, {"ToothNo", "Dent11"}},
                           {{"PatName", " "}, {"ToothNo", "Dent12"}},
                           {{"ToothNo", "Dent13"}},
                           {{"PatName", "Nobody"}, {"ToothNo", "Dent14"}}},
                          {"PatName", "Date", "ToothNo", "Canal1", "Canal2", "Canal3", "Canal4",
                           "canal1Note", "canal2Note", "canal3Note", "canal4Note",
                           "CanalCounts", "Note", "CountNote"}));
    options.groups.patients = true;
    options.groups.toothInfo = true;

    ASSERT_TRUE(import.run(options));

    const QString rana = scalar("Select PatID From Patients Where PatNo = 7").toString();
    // If Note were stored as Null, the whole concatenation would be Null and Group_Concat would
    // drop it. The trailing "-:0:DentNN:" entries therefore show that unlinked records get PatNo 0
    // and an empty, non-Null Note.
    EXPECT_EQ(scalar("Select Group_Concat(Coalesce(PatID, '-') || ':' || PatNo || ':' || ToothNo "
                     "|| ':' || Note, '|') From (Select * From ToothInfo Order By rowid)")
                  .toString().toStdString(),
              QString("%1:7:Dent21:curved canal|-:0:Dent11:|-:0:Dent12:|-:0:Dent13:|"
                      "-:0:Dent14:").arg(rana).toStdString());
    EXPECT_EQ(scalar("Select Canal1 From ToothInfo Where ToothNo = 'Dent21'").toString(),
              "Mezial");
    // The unlinked count comes in the same message as the done text, on its own line.
    EXPECT_EQ(messages.last().toStdString(),
              (LegacyImport::doneText() + "\n" + LegacyImport::withoutPatientText("ToothInfo", 4))
                  .toStdString());
}

TEST_F(LegacyImportTest, Pictures_AnExistingFileIsNotOverwrittenAndStopsThatPatient)
{
    source.addTable(table("Patients", {{{"PatNo", 3}, {"FirstName", "A"}}}));
    writeOldPicture("P3_1.jpg", "new");
    writeOldPicture("P3_2.jpg", "new");
    options.groups.patients = true;
    options.groups.photos = true;
    // This is the PatID the next insert into Patients will take. When sqlite_sequence has no row
    // yet, Coalesce gives 0 + 1 = 1.
    const int nextId = scalar("Select Coalesce((Select seq From sqlite_sequence "
                              "Where name = 'Patients'), 0) + 1").toInt();
    const QString folder = QString("Lib/%1/").arg(nextId);
    QDir(pictures.path()).mkpath(folder);
    QFile existing(pictures.filePath(folder + "P3_1.jpg"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();

    ASSERT_TRUE(import.run(options));

    // Guards the premise: the imported patient really got the id whose folder was prepared.
    ASSERT_EQ(scalar("Select PatID From Patients").toInt(), nextId);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "mine");
    // Once P3_1 clashes, the patient's later pictures are not copied either, and exactly one
    // message says so.
    EXPECT_FALSE(QFile::exists(pictures.filePath(folder + "P3_2.jpg")));
    EXPECT_TRUE(messages.filter("exists already").size() == 1);
}

// The photos group alone copies nothing, because no folder is even created without the patients
// group.
TEST_F(LegacyImportTest, Pictures_NotCopiedWithoutThePatientsGroup)
{
    writeOldPicture("P3_1.jpg");
    options.groups.photos = true;
    ASSERT_TRUE(import.run(options));
    EXPECT_FALSE(QDir(pictures.filePath("Lib")).exists());
}

// One unreadable patient number rejects the whole Patients table, and a missing GetDate column
// rejects the whole Works table. Each failure is named once, and no transaction stays open.
TEST_F(LegacyImportTest, FailingTable_LeavesTheLocalTableAsItWas)
{
    db.conn().exec("Insert Into Patients (PatNo, PatName) Values (1, 'Kept')");
    db.conn().exec("Insert Into Works (labName) Values ('Kept')");
    // A patient number that is not a number stops the patients; a missing column stops works.
    source.addTable(table("Patients", {{{"PatNo", 4}, {"FirstName", "Good"}},
                                       {{"PatNo", "four"}, {"FirstName", "Bad"}}}));
    QStringList worksColumns = LegacySource::columnsOf("Works");
    worksColumns.removeAll("GetDate");
    source.addTable(table("Works", {{{"LabName", "Lab"}}}, worksColumns));
    options.groups.patients = true;
    options.groups.works = true;

    ASSERT_TRUE(import.run(options));

    EXPECT_EQ(scalar("Select Group_Concat(PatName) From Patients").toString(), "Kept");
    EXPECT_EQ(scalar("Select Group_Concat(labName) From Works").toString(), "Kept");
    EXPECT_EQ(messages.filter("four").size(), 1);
    EXPECT_EQ(messages.filter("GetDate").size(), 1);
    EXPECT_FALSE(db.conn().inTransaction());
}

// Notes that name their patient by number need the file's patients; when those cannot be read
// the notes are not imported at all rather than written without patients.
TEST_F(LegacyImportTest, FilePatientsUnreadable_LeavesTheLinkedTableAsItWas)
{
    db.conn().exec("Insert Into Notes (Notes) Values ('Kept')");
    // A Patients table with only a PatID column cannot resolve the PatNo links in Notes.
    source.addTable(table("Patients", {{{"PatID", 1}}}, {"PatID"}));
    source.addTable(table("Notes", {{{"PatNo", 3}, {"Notes", "new"}}}));
    options.groups.notes = true;

    ASSERT_TRUE(import.run(options));

    EXPECT_EQ(scalar("Select Group_Concat(Notes) From Notes").toString(), "Kept");
    EXPECT_EQ(messages.filter("PatNo").size(), 1);
    EXPECT_FALSE(db.conn().inTransaction());
}

// A source that gives up after some rows, as a damaged file does.
class BreakingSource : public MemoryImportSource
{
public:
    // Row 15000 (the 15,001st) carries "boom", the text the trigger in the failing-write case
    // rejects.
    BreakingSource(int rows, int breakAfter) : m_breakAfter(breakAfter)
    {
        QList<QVariantMap> notes;
        for (int i = 0; i < rows; ++i)
            notes.append({{"PatNo", i}, {"Notes", i == 15000 ? "boom" : "note"}});
        addTable(table("Notes", notes));
    }
    // Wraps the caller's sink so that row reading throws ImportError after breakAfter rows, just
    // as a damaged file stops midway.
    void readRows(const QString &name, SourceRowSink &sink) override
    {
        struct Breaking : SourceRowSink {
            SourceRowSink &inner;
            int left;
            Breaking(SourceRowSink &sink, int rows) : inner(sink), left(rows) {}
            void begin(const SourceTable &layout, int count) override
            {
                inner.begin(layout, count);
            }
            void row(const SourceCells &cells) override
            {
                // Post-decrement lets exactly breakAfter rows through: with 12000, the 12,001st
                // row throws. With -1 the counter goes down from -1 and never reaches zero within
                // 20000 rows, so that case never throws.
                if (left-- == 0)
                    throw ImportError("The table \"Notes\" is damaged.");
                inner.row(cells);
            }
        } breaking(sink, m_breakAfter);
        MemoryImportSource::readRows(name, breaking);
    }

private:
    int m_breakAfter;
};

// Reading fails after 12,000 rows; writing fails at row 15,001, after the first rows are in.
TEST_F(LegacyImportTest, FailureMidway_LeavesTheLocalTableAsItWas)
{
    struct Case {
        int breakAfter;
        bool failingWrite;
        const char *message;
    } cases[] = {{12000, false, "damaged"}, {-1, true, "disk trouble"}};
    for (const Case &c : cases) {
        TestDatabase local;
        local.conn().exec("Insert Into Notes (Notes) Values ('Kept')");
        if (c.failingWrite) {
            // Aborts the insert of the "boom" row, so the write fails after 15,000 notes are
            // already in.
            local.conn().exec("Create Trigger FailingDisk Before Insert On Notes "
                              "When New.Notes = 'boom' Begin Select Raise(Abort, 'disk trouble'); "
                              "End");
        }
        BreakingSource broken(20000, c.breakAfter);
        LegacyImport run(local.conn(), broken);
        QStringList shown;
        run.onMessage = [&](const QString &text) { shown.append(text); };
        LegacyImport::Options notesOnly;
        notesOnly.groups.notes = true;

        // run still returns true; the failure shows up only as one message and an unchanged table.
        ASSERT_TRUE(run.run(notesOnly));

        EXPECT_EQ(local.conn().scalar("Select Group_Concat(Notes) From Notes").toString(), "Kept")
            << c.message;
        EXPECT_EQ(shown.filter(c.message).size(), 1) << c.message;
        EXPECT_FALSE(local.conn().inTransaction());
        // No temporary table or trigger is left behind in the temp schema after either failure.
        EXPECT_EQ(local.conn().scalar("Select Count(*) From temp.sqlite_master").toInt(), 0);
    }
}

TEST_F(LegacyImportTest, MissingSourceTable_IsNamedAndNothingIsEmptied)
{
    db.conn().exec("Insert Into Notes (Notes) Values ('Kept')");
    options.groups.notes = true;

    ASSERT_TRUE(import.run(options));

    EXPECT_EQ(count("Notes"), 1);
    // Two messages: the first names the missing table and the file.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.first().contains("Notes"));
    EXPECT_TRUE(messages.first().contains("C:/old/Data.mdb"));
}

// An empty source table still replaces the local one, so the program's own row is removed and the
// count reads 0.
TEST_F(LegacyImportTest, EmptySourceTable_EmptiesTheLocalTableAndCountsZero)
{
    db.conn().exec("Insert Into Notes (Notes) Values ('Program row')");
    source.addTable(table("Notes", {}));
    options.groups.notes = true;

    ASSERT_TRUE(import.run(options));

    EXPECT_EQ(count("Notes"), 0);
    EXPECT_EQ(messages.first(), QString::fromUtf8("تم استيراد الملاحظات  والبالغ عددهم 0"));
}

// Each table treats bad rows in its own way. Edit skips the row and reports it, Helth keeps the
// row and reports it, and Works drops the row silently.
TEST_F(LegacyImportTest, RowErrors_ShownAndSkippedOrShownAndKeptByTable)
{
    source.addTable(table("Edit", {{{"PatNo", 1}, {"Price", "cheap"}},
                                   {{"PatNo", 2}, {"Price", 10.5}, {"Clr", 99},
                                    {"ObjectName", "CRxx"}}}));
    source.addTable(table("Helth", {{{"PatNo", 1}, {"Date", "someday"}, {"h1", true}}}));
    source.addTable(table("Works", {{{"PatNo", 1}, {"LabPrice", "dear"}},
                                    {{"PatNo", 2}, {"LabName", "Lab A"}}}));
    options.groups.edit = true;
    options.groups.helth = true;
    options.groups.works = true;

    ASSERT_TRUE(import.run(options));

    EXPECT_EQ(scalar("Select Group_Concat(PatNo) From Edit").toString(), "2");
    // The Code column takes "CR" from the ObjectName "CRxx".
    EXPECT_EQ(scalar("Select Code From Edit").toString(), "CR");
    EXPECT_EQ(scalar("Select Price From Edit").toDouble(), 10.5);
    EXPECT_EQ(messages.filter("cheap").size(), 1);
    EXPECT_TRUE(messages.contains(QString::fromUtf8("تم استيراد المعالجات والبالغ عددهم 1")));
    // The health row is written with today's date after its error was shown.
    EXPECT_EQ(messages.filter("someday").size(), 1);
    EXPECT_EQ(scalar("Select Date From Helth").toString(),
              QDate::currentDate().toString(Qt::ISODate));
    // A failing work is left out without a word.
    EXPECT_EQ(scalar("Select Group_Concat(PatNo) From Works").toString(), "2");
    EXPECT_TRUE(messages.filter("dear").isEmpty());
    EXPECT_TRUE(messages.contains(QString::fromUtf8("تم استيراد الاعمال  والبالغ عددهم 1")));
}

// When the source leaves values out, the import fills in defaults, shown by the expected values
// below.
TEST_F(LegacyImportTest, NullDefaults_ColoursFlagsAndDates)
{
    source.addTable(table("Edit", {{{"PatNo", 1}, {"DentName", "14-11"},
                                    {"FirstDentName", "14"}, {"LastDentName", "11"}}}));
    source.addTable(table("MainEdit", {{{"Code", "C1"}}}));
    QVariantMap health{{"PatNo", 1}, {"h1", true}};
    source.addTable(table("Helth", {health}));
    options.groups.edit = true;
    options.groups.mainEdit = true;
    options.groups.helth = true;

    ASSERT_TRUE(import.run(options));

    db::Statement edit(db.conn(), "Select * From Edit");
    ASSERT_TRUE(edit.next());
    // The five colour columns default to 255, while Hach defaults to 0 in Edit but to 255 in
    // MainEdit.
    for (const char *column : {"MasterClr", "Clr", "Hclr", "TFClr", "TRClr"})
        EXPECT_EQ(edit.value(column).toInt(), 255) << column;
    EXPECT_EQ(edit.value("Hach").toInt(), 0);
    // The range 14 to 11 is expanded into each tooth between them, each followed by a dash.
    EXPECT_EQ(edit.value("DentName").toString(), "14-13-12-11-");
    EXPECT_EQ(edit.value("Date").toString(), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(scalar("Select Hach From MainEdit").toInt(), 255);
    EXPECT_EQ(scalar("Select h1 From Helth").toInt(), 1);
    // h15, which is absent from the source row, is stored as 0 and not as Null.
    EXPECT_EQ(scalar("Select h15 From Helth").toInt(), 0);
}

TEST_F(LegacyImportTest, LedgerRelinks_PatientsFirstThenLaboratoriesAndDistributors)
{
    // The patient has the number "Smile Lab" will get.
    db.conn().exec("Insert Into Patients (PatID, PatNo, PatName) Values (2, 1, 'Sami Haddad')");
    const int patId = scalar("Select PatID From Patients").toInt();
    source.addTable(table("Accounts", {{{"AccName", "Sami Haddad"}, {"Dep", 40}},
                                       {{"AccName", "Smile Lab"}, {"Wit", 15}},
                                       {{"AccName", "Dental Supply"}, {"Wit", 9}}}));
    options.groups.payments = true;
    ASSERT_TRUE(import.run(options));
    // Before laboratories and distributors exist, only the patient's row is linked; the other two
    // stay 0.
    EXPECT_EQ(scalar("Select Group_Concat(PatID) From (Select PatID From Accounts "
                     "Order By ID)").toString(),
              QString("%1,0,0").arg(patId));

    source.addTable(table("Works", {{{"LabName", "Smile Lab"}, {"PatNo", 1}},
                                    {{"LabName", "Smile Lab"}, {"PatNo", 1}},
                                    {{"LabName", QVariant()}, {"PatNo", 2}}}));
    source.addTable(table("Mat", {{{"OrderName", "Dental Supply"}}}));
    // Switches every group off, so the second run imports only Works and Mat and then relinks the
    // existing ledger.
    options.groups = {};
    options.groups.works = true;
    options.groups.mat = true;
    ASSERT_TRUE(import.run(options));

    const int labId = scalar("Select ID From Labs Where LabName = 'Smile Lab'").toInt();
    const int orderId = scalar("Select ID From Orders").toInt();
    EXPECT_EQ(count("Labs"), 2); // the distinct names, the missing one as an empty name
    EXPECT_EQ(scalar("Select Group_Concat(PatID) From (Select PatID From Accounts "
                     "Order By ID)").toString(),
              QString("%1,%2,%3").arg(patId).arg(labId).arg(orderId));
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Works Where LabID = :id",
                               {{"id", labId}}).toInt(), 2);
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Works Where PatID = :id",
                               {{"id", patId}}).toInt(), 2);
    EXPECT_EQ(db.conn().scalar("Select OrdID From Mat").toInt(), orderId);
    // MainID tells who owns each row: 0 for a patient, 10 for a laboratory and 20 for a
    // distributor.
    EXPECT_EQ(scalar("Select Group_Concat(MainID) From (Select MainID From Accounts "
                     "Order By ID)").toString(),
              "0,10,20");

    // The laboratory's payment is in its account, not in the patient's with the same number.
    ASSERT_EQ(labId, patId);
    // A range wide enough to cover every stored date.
    const DateRange always{QDate(2000, 1, 1), QDate(2100, 1, 1)};
    // With labId equal to patId, the laboratory's 15 and the patient's 40 stay apart only because
    // of MainID.
    EXPECT_EQ(LabAccount(db.conn(), labId).totals(PostState::New, always).payments,
              Money::fromUnits(15));
    EXPECT_EQ(PatientBalance::read(db.conn(), patId)->netall, Money::fromUnits(40));
}

TEST_F(LegacyImportTest, LedgerRelink_ANameOfSeveralPatientsIsLeftUnlinkedAndCounted)
{
    db.conn().exec("Insert Into Patients (PatNo, PatName) Values (1, 'Sami Haddad'), "
                   "(2, 'Sami Haddad'), (3, 'Rana Odeh')");
    const int ranaId = scalar("Select PatID From Patients Where PatNo = 3").toInt();
    source.addTable(table("Accounts", {{{"AccName", "Sami Haddad"}, {"Dep", 40}},
                                       {{"AccName", "Rana Odeh"}, {"Dep", 30}},
                                       {{"AccName", "Sami Haddad"}, {"Dep", 10}}}));
    options.groups.payments = true;

    ASSERT_TRUE(import.run(options));

    // The two rows of the shared name stay 0, while Rana's single match links.
    EXPECT_EQ(scalar("Select Group_Concat(PatID) From (Select PatID From Accounts "
                     "Order By ID)").toString(),
              QString("0,%1,0").arg(ranaId));
    EXPECT_EQ(messages.last(),
              LegacyImport::doneText() + "\n" + LegacyImport::severalPatientsText(2));
}

// Ledger rows without an account name belong to nobody: not to a patient, laboratory or
// distributor whose name is empty or blank, and not to the first patient.
TEST_F(LegacyImportTest, LedgerRelinks_RowsWithoutAnAccountNameStayUnlinked)
{
    // The patients with an empty, blank or Null name must not attract rows that have no account
    // name.
    db.conn().exec("Insert Into Patients (PatNo, PatName) Values (1, 'Sami Haddad'), (2, ''), "
                   "(3, ' '), (4, Null)");
    const QString sami = scalar("Select PatID From Patients Where PatNo = 1").toString();
    source.addTable(table("Accounts", {{{"AccName", ""}, {"Dep", 1}},
                                       {{"AccName", " "}, {"Dep", 2}},
                                       {{"Dep", 3}},
                                       {{"AccName", "Sami Haddad"}, {"Dep", 4}}}));
    source.addTable(table("Works", {{{"PatNo", 1}}, {{"LabName", " "}, {"PatNo", 1}}}));
    source.addTable(table("Mat", {{{"MatName", "Gloves"}}, {{"OrderName", " "}}}));
    options.groups.payments = true;
    options.groups.works = true;
    options.groups.mat = true;
    const QString owners = "Select Group_Concat(PatID || ':' || MainID) From (Select PatID, "
                           "MainID From Accounts Order By ID)";
    const QString expected = QString("0:0,0:0,0:0,%1:0").arg(sami);

    ASSERT_TRUE(import.run(options));
    EXPECT_EQ(scalar(owners).toString().toStdString(), expected.toStdString());

    // Running the pattern relink on its own links nothing more and changes no row.
    EXPECT_EQ(LegacyImport::relinkAccountsByPattern(db.conn()), 0);
    EXPECT_EQ(scalar(owners).toString().toStdString(), expected.toStdString());
}

TEST_F(LegacyImportTest, RelinkByPattern_GivesMatchingRowsThePatientAndLeavesOthers)
{
    db.conn().exec("Insert Into Patients (PatNo, PatName) Values (1, 'Sami Haddad')");
    const int patId = scalar("Select PatID From Patients").toInt();
    db.conn().exec("Insert Into Patients (PatNo, PatName) Values (2, 'Rana Odeh'), "
                   "(3, 'Rana Haddad')");
    // The expected result shows that names match as LIKE patterns, ignoring case: "sami%",
    // "Sami_Haddad" and "SAMI HADDAD" all find Sami Haddad. Rows with MainID 10 or 20, and the row
    // with PatID 77, keep their owner.
    db.conn().exec("Insert Into Accounts (AccName, PatID, MainID) Values ('sami%', 0, 0), "
                   "('Other', 77, 0), ('Sami_Haddad', 0, 0), ('Sami Haddad', 5, 10), "
                   "('Sami Haddad', 6, 20), ('Rana%', 0, 0), ('SAMI HADDAD', 0, 0)");

    // Rows of a laboratory or distributor keep their owner; "Rana%" names two patients.
    EXPECT_EQ(LegacyImport::relinkAccountsByPattern(db.conn()), 1);

    EXPECT_EQ(scalar("Select Group_Concat(PatID || ':' || MainID) From (Select PatID, MainID "
                     "From Accounts Order By ID)").toString(),
              QString("%1:0,77:0,%1:0,5:10,6:20,0:0,%1:0").arg(patId));
}

TEST_F(LegacyImportTest, RepeatedRun_ReplacesTheRowsItWroteBefore)
{
    // A second run replaces what the first wrote instead of adding to it, so the count stays at 2.
    source.addTable(table("MainEdit", {{{"Code", "A"}}, {{"Code", "B"}}}));
    options.groups.mainEdit = true;
    ASSERT_TRUE(import.run(options));
    ASSERT_TRUE(import.run(options));
    EXPECT_EQ(count("MainEdit"), 2);
}

// Read from a real Access file: ledger rows of a laboratory become the laboratory's (kind 10),
// of a distributor the distributor's (kind 20), a name of one patient that patient's, and a
// name that several patients share stays unlinked and is counted.
TEST(LegacyImportFromAccessFile, LedgerRowsGoToTheirLaboratoryDistributorOrOnePatient)
{
    LoginContext::reset();
    using AccessSource::accessTable;
    // Builds an Access file in memory with the Jet4 layout, writes it next to the test database
    // and reads it back through MdbImportSource.
    AccessFileBuilder builder(AccessFileBuilder::Layout::Jet4);
    builder.addTable(accessTable("Patients", {
        {{"PatID", 1}, {"PatNo", 1}, {"FirstName", "Sami"}, {"LastName", "Haddad"}},
        {{"PatID", 2}, {"PatNo", 2}, {"FirstName", "Sami"}, {"LastName", "Haddad"}},
        {{"PatID", 3}, {"PatNo", 3}, {"FirstName", "رنا"}, {"LastName", "عودة"}},
    }));
    const QDateTime day(QDate(2022, 3, 4), QTime(0, 0));
    builder.addTable(accessTable("Accounts", {
        {{"AccName", "Sami Haddad"}, {"Dep", 40.0}, {"Date", day}},
        {{"AccName", "رنا عودة"}, {"Dep", 30.0}, {"Date", day}},
        {{"AccName", "Smile Lab"}, {"Wit", 15.25}, {"Date", day}},
        {{"AccName", "Dental Supply"}, {"Wit", 9.0}, {"Date", day}},
        {{"AccName", "Sami Haddad"}, {"Dep", 10.0}, {"Date", day}},
        {{"AccName", ""}, {"Dep", 1.0}, {"Date", day}},
    }));
    builder.addTable(accessTable("Works", {{{"LabName", "Smile Lab"}, {"PatID", 3},
                                            {"PatNo", 3}, {"LabPrice", 20.0}}}));
    builder.addTable(accessTable("Mat", {{{"OrderName", "Dental Supply"},
                                          {"MatName", "Gloves"}, {"Qnty", 3.0}}}));
    TestDatabase db;
    QFile file(db.filePath("Data.mdb"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(builder.bytes());
    file.close();
    MdbImportSource source(file.fileName());
    LegacyImport import(db.conn(), source);
    QStringList messages;
    import.onMessage = [&](const QString &text) { messages.append(text); };
    LegacyImport::Options options;
    options.groups.patients = true;
    options.groups.payments = true;
    options.groups.works = true;
    options.groups.mat = true;

    ASSERT_TRUE(import.run(options));

    const auto scalar = [&](const QString &sql) { return db.conn().scalar(sql).toString(); };
    const QString rana = scalar("Select PatID From Patients Where PatNo = 3");
    const QString lab = scalar("Select ID From Labs Where LabName = 'Smile Lab'");
    const QString order = scalar("Select ID From Orders Where OrderName = 'Dental Supply'");
    // The two Sami rows, whose name is shared, and the empty name stay 0:0. Rana's row links, and
    // the laboratory and distributor rows get kinds 10 and 20.
    EXPECT_EQ(scalar("Select Group_Concat(PatID || ':' || MainID) From (Select PatID, MainID "
                     "From Accounts Order By ID)").toStdString(),
              QString("0:0,%1:0,%2:10,%3:20,0:0,0:0").arg(rana, lab, order).toStdString());
    // The distributor's 9.0 is read back as a real value, so the amount keeps its decimal point.
    EXPECT_EQ(scalar("Select Group_Concat(Wit) From (Select Wit From Accounts "
                     "Where MainID In (10, 20) Order By ID)"), "15.25,9.0");
    EXPECT_EQ(scalar("Select PatID From Works"), rana);
    EXPECT_EQ(messages.last(),
              LegacyImport::doneText() + "\n" + LegacyImport::severalPatientsText(2));
    LoginContext::reset();
}

} // namespace
