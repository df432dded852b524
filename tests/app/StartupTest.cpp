/*
 * Runs Startup::run against a folder holding an unusable data file or a bad connection file,
 * checks TfrmGlobals's shared queries against a test database, and tests the date rule in
 * PastLinesLock. The startup cases expect a nonzero status and exactly one message naming the file
 * involved, captured through ScriptedPrompts. LoginContext::reset is called before each run and
 * again at the end, so no login carries over between cases. The globals tests connect to a
 * TestDatabase, change rows directly, and refresh FDQuerySchool before reading GetMonyName again.
 */
#include "core/LoginContext.h"
#include "core/PastLinesLock.h"
#include "app/Startup.h"
#include "core/TfrmGlobals.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One unusable-database case: make prepares Data.db at the given path or leaves it absent, and
// reasonContains is text the startup message must include.
struct BadDatabase {
    const char *name;
    std::function<void(const QString &path)> make; // leaves the file in the state to test
    const char *reasonContains;
};

} // namespace

TEST(Startup, UnusableDatabaseEndsWithAMessageNamingTheFile)
{
    // The three cases are a missing file, 8192 bytes of 'z' that cannot be opened as a database,
    // and a valid database holding only an Orders2 table with no Patients.
    const BadDatabase cases[] = {
        {"missing", [](const QString &) {}, "does not exist"},
        {"foreign file",
         [](const QString &path) {
             QFile f(path);
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(8192, 'z'));
         },
         "not a usable database"},
        {"database of another program",
         [](const QString &path) {
             db::Connection conn;
             QFile(path).open(QIODevice::WriteOnly); // an empty file is an empty database
             conn.open(path);
             conn.exec(QStringLiteral("Create Table Orders2 (x)"));
         },
         "lacks Patients"},
    };
    for (const BadDatabase &c : cases) {
        QTemporaryDir folder;
        const QString dbPath = folder.filePath(QStringLiteral("Data.db"));
        c.make(dbPath);
        // Clears the login state so each run starts the same way.
        LoginContext::reset();
        ScriptedPrompts prompts;
        // The folder path is the location the run reads; a nonzero status means startup ended.
        const int status = Startup::run(*qApp, folder.path());
        EXPECT_NE(status, 0) << c.name;
        ASSERT_EQ(prompts.messages.size(), 1) << c.name;
        // The message must name the full path of Data.db and also carry the reason text.
        EXPECT_TRUE(prompts.messages.first().contains(dbPath))
            << c.name << ": " << prompts.messages.first().toStdString();
        EXPECT_TRUE(prompts.messages.first().contains(QString::fromLatin1(c.reasonContains)))
            << c.name << ": " << prompts.messages.first().toStdString();
        // Even with an unusable data file, FDConnectionDefs.ini is expected in the folder
        // afterwards, while Main.ini must not be written.
        EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("FDConnectionDefs.ini"))))
            << c.name;
        EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Main.ini")))) << c.name;
    }
    LoginContext::reset();
}

TEST(Startup, ConnectionFileProblems_EndWithAMessageNamingTheFileTriedAndChangeNothing)
{
    QTemporaryDir folder;
    const QString defsPath = folder.filePath(QStringLiteral("FDConnectionDefs.ini"));
    // Encodes to UTF-16 little endian with no byte order mark, which gives the second case its
    // input bytes.
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    // For a relative Database entry, the message must name the path resolved under the folder. For
    // UTF-16 without its mark, it must name the connection file itself.
    const struct {
        const char *name;
        QByteArray defs;
        QString named; // the file the message must name
    } cases[] = {
        {"relative path to a missing file", "[ConnectionDef1]\nDatabase=share/Clinic.db\n",
         folder.filePath(QStringLiteral("share/Clinic.db"))},
        {"UTF-16 without its byte order mark",
         utf16(QStringLiteral("[ConnectionDef1]\r\nDatabase=share/Clinic.db\r\n")), defsPath},
    };
    for (const auto &c : cases) {
        QFile defs(defsPath);
        ASSERT_TRUE(defs.open(QIODevice::WriteOnly));
        defs.write(c.defs);
        defs.close();
        LoginContext::reset();
        ScriptedPrompts prompts;

        EXPECT_NE(Startup::run(*qApp, folder.path()), 0) << c.name;

        ASSERT_EQ(prompts.messages.size(), 1) << c.name;
        EXPECT_TRUE(prompts.messages.first().contains(c.named))
            << c.name << ": " << prompts.messages.first().toStdString();
        ASSERT_TRUE(defs.open(QIODevice::ReadOnly));
        // The connection file must read back byte for byte as written.
        EXPECT_EQ(defs.readAll(), c.defs) << c.name;
        defs.close();
        // Neither Data.db nor Main.ini may appear after a refused start.
        EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Data.db")))) << c.name;
        EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Main.ini")))) << c.name;
    }
    LoginContext::reset();
}

TEST(SharedDataModule, ConnectOpensTheSharedListsNewestPatientFirst)
{
    TestDatabase tdb;
    // Two patients are inserted with the older one first. After connectTo, the patient query must
    // sit on the newer one.
    tdb.conn().exec(QStringLiteral("Insert Into Patients (FirstName, Date) "
                                   "Values ('Old', '2020-01-01 10:00:00.000')"));
    tdb.conn().exec(QStringLiteral("Insert Into Patients (FirstName, Date) "
                                   "Values ('New', '2024-06-01 09:00:00.000')"));
    TfrmGlobals globals;
    globals.connectTo(tdb.path());
    EXPECT_EQ(globals.FDQueryPatients.value(QStringLiteral("FirstName")).toString(),
              QStringLiteral("New"));
    // The school and user queries must be open, and the clinic list must hold at least one row.
    EXPECT_TRUE(globals.FDQuerySchool.isActive());
    EXPECT_GE(globals.FDQueryClinic.rowCount(), 1);
    EXPECT_TRUE(globals.FDQueryUser.isActive());
    // On a fresh database GetMonyName is false. Only ISCustSerial = 1 turns it on, while Null or
    // an empty TableSchool leaves it off, and FDQuerySchool is refreshed after each direct change
    // before the flag is read.
    EXPECT_FALSE(globals.GetMonyName());

    tdb.conn().exec(QStringLiteral("Update TableSchool Set ISCustSerial=1"));
    globals.FDQuerySchool.refresh();
    EXPECT_TRUE(globals.GetMonyName());
    tdb.conn().exec(QStringLiteral("Update TableSchool Set ISCustSerial=Null"));
    globals.FDQuerySchool.refresh();
    EXPECT_FALSE(globals.GetMonyName()) << "Null leaves the lock off";
    tdb.conn().exec(QStringLiteral("Delete From TableSchool"));
    globals.FDQuerySchool.refresh();
    EXPECT_FALSE(globals.GetMonyName()) << "an empty clinic record leaves the lock off";
}

TEST(SharedDataModule, ReconnectToAnotherDatabaseReopensTheSharedLists)
{
    TestDatabase first, second;
    second.conn().exec(
        QStringLiteral("Insert Into Patients (FirstName, Date) Values ('Other', '2024-01-01')"));
    TfrmGlobals globals;
    globals.connectTo(first.path());
    // The first database has no patients, so the shared list opens empty.
    EXPECT_TRUE(globals.FDQueryPatients.isEmpty());

    QTemporaryDir dir;
    const QString foreign = dir.filePath(QStringLiteral("x.db"));
    // An empty file opens as an empty database without the expected tables, so reconnect throws
    // db::DbError.
    QFile(foreign).open(QIODevice::WriteOnly);
    EXPECT_THROW(globals.reconnect(foreign), db::DbError);
    EXPECT_EQ(globals.FDMyCN.path(), first.path()) << "a wrong file keeps the old connection";

    // A usable second file switches FDMyCN and reopens the patient list from it.
    globals.reconnect(second.path());
    EXPECT_EQ(globals.FDMyCN.path(), second.path());
    EXPECT_EQ(globals.FDQueryPatients.value(QStringLiteral("FirstName")).toString(),
              QStringLiteral("Other"));
}

TEST(PastLinesLock, OnlyLinesOfTodayMayChangeWhileTheLockIsOn)
{
    // A fixed date for today keeps the cases independent of the clock.
    const QDate today(2024, 5, 31);
    struct Case {
        bool lock;
        QVariant stored;
        bool mayChange;
    } cases[] = {
        {false, QStringLiteral("2024-05-30"), true},
        {true, QStringLiteral("2024-05-30"), false},
        {true, QStringLiteral("2024-05-31"), true},
        // A time part still counts as today.
        {true, QStringLiteral("2024-05-31 10:15:00.000"), true},
        {true, QVariant(), false},
        {true, QStringLiteral("rubbish"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PastLinesLock::mayChange(c.lock, c.stored, today), c.mayChange)
            << c.stored.toString().toStdString();
}
