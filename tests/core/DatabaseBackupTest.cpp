/*
 * Tests for DatabaseBackup's slot names and its copy, and for the backup and data-location
 * commands of TfrmGlobals that use it. A failed or refused copy must leave the previous slot in
 * place and no partial file. Stale .part leftovers are cleared only when they belong to the same
 * copy name. The TfrmGlobals tests point LoginContext::AppFolder at a TestDatabase folder, connect
 * to that database, and use ScriptedPrompts to answer file dialogs and collect messages. They
 * reset LoginContext at the end.
 */
#include "core/AppSettings.h"
#include "core/DatabaseBackup.h"
#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The open result is not checked. A missing file reads as empty bytes, which then compare unequal
// to saved contents.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Opens a separate connection, so the count reflects what is stored in that file.
int patientCount(const QString &path)
{
    db::Connection conn;
    conn.open(path);
    return conn.scalar(QStringLiteral("Select count(*) From Patients")).toInt();
}

} // namespace

// Day and hour are always two digits under every default locale, so the same date maps to the same
// daily or hourly file. The app folder is passed with and without a trailing '/', and both give a
// single separator.
TEST(DatabaseBackup, SlotNamesUseTwoDigitDayAndHourWhateverTheLocale)
{
    const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedKingdom), // day first
                               QLocale(QLocale::English, QLocale::UnitedStates),  // month first
                               QLocale(QLocale::Swedish, QLocale::Sweden),        // year first
                               QLocale(QLocale::Arabic, QLocale::Egypt)};
    // 23:59 gives Data23: the minutes are dropped, not rounded.
    struct Case {
        QDate date;
        QTime time;
        const char *daily, *hourly;
    } cases[] = {
        {QDate(2025, 3, 5), QTime(9, 0), "/app/Backup/Month/Data05.db",
         "/app/Backup/Hour/Data09.db"},
        {QDate(2025, 12, 31), QTime(23, 59), "/app/Backup/Month/Data31.db",
         "/app/Backup/Hour/Data23.db"},
        {QDate(2024, 2, 1), QTime(0, 30), "/app/Backup/Month/Data01.db",
         "/app/Backup/Hour/Data00.db"},
    };
    for (const QLocale &locale : locales) {
        QLocale::setDefault(locale);
        for (const Case &c : cases) {
            EXPECT_EQ(DatabaseBackup::dailySlot(QStringLiteral("/app/"), c.date),
                      QString::fromLatin1(c.daily));
            EXPECT_EQ(DatabaseBackup::hourlySlot(QStringLiteral("/app"), c.time),
                      QString::fromLatin1(c.hourly));
        }
    }
    // Restores the C locale so that later tests do not run under the last locale tried.
    QLocale::setDefault(QLocale::c());
}

// The slot's Backup/Month folder does not exist in the fresh temporary folder, so copy must create
// it.
TEST(DatabaseBackup, CopyCreatesTheSlotFolderAndAFailedCopyKeepsThePreviousSlot)
{
    TestDatabase tdb;
    tdb.conn().exec(QStringLiteral("Insert Into Patients (FirstName) Values ('Ann')"));
    QTemporaryDir app;
    const QString slot = DatabaseBackup::dailySlot(app.path(), QDate(2025, 3, 7));
    DatabaseBackup::copy(tdb.path(), slot);
    EXPECT_EQ(patientCount(slot), 1);
    const QByteArray previous = readAll(slot);

    // Readable by whoever may read the database, not by its owner alone.
    EXPECT_EQ(QFile::permissions(slot), QFile::permissions(tdb.path()));

    // A source that does not exist makes copy throw.
    EXPECT_ANY_THROW(DatabaseBackup::copy(app.filePath(QStringLiteral("gone.db")), slot));
    EXPECT_EQ(readAll(slot), previous) << "the previous slot survives a failed copy";
    // Exactly one file remains in the folder: the slot.
    EXPECT_EQ(QDir(QFileInfo(slot).absolutePath()).entryList(QDir::Files).size(), 1)
        << "no partial file is left";

    // Copying a database onto itself throws, and the single row is untouched.
    EXPECT_ANY_THROW(DatabaseBackup::copy(tdb.path(), tdb.path()))
        << "never over the open database";
    EXPECT_EQ(patientCount(tdb.path()), 1);
}

// A leftover is removed only if it is an hour old and is a .part file, or its journal, named after
// some Data slot. A fresh one counts as still being written.
TEST(DatabaseBackup, CopyRemovesWhatEarlierCopiesCutShortLeftButNothingElse)
{
    TestDatabase tdb;
    QTemporaryDir app;
    const QString slot = DatabaseBackup::dailySlot(app.path(), QDate(2025, 3, 7));
    const QDir month(QFileInfo(slot).absolutePath());
    ASSERT_TRUE(month.mkpath(QStringLiteral(".")));
    // An hour back marks a leftover as abandoned. Files left with the current time count as still
    // in progress.
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    struct Leftover {
        const char *name;
        bool stale;
        bool removed;
    } leftovers[] = {
        {"Data07.db.a1B2c3.part", true, true},          // this slot, cut short
        {"Data07.db.a1B2c3.part-journal", true, true},  // and its journal
        {"Data06.db.Zz9Yy8.part", true, true},          // another day's slot
        {"Data07.db.q1w2e3.part", false, false},        // still being written
        {"notes.txt.a1B2c3.part", true, false},         // not a copy of ours
        {"Data06.db", true, false},                     // a slot itself
    };
    const QByteArray full(1 << 16, 'x');
    for (const Leftover &l : leftovers) {
        QFile file(month.filePath(QString::fromLatin1(l.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(full);
        if (l.stale) {
            ASSERT_TRUE(file.setFileTime(hourAgo, QFileDevice::FileModificationTime));
        }
    }
    DatabaseBackup::copy(tdb.path(), slot);
    // The fresh database has no patients, so the slot is a real copy of it.
    EXPECT_EQ(patientCount(slot), 0);
    for (const Leftover &l : leftovers)
        EXPECT_EQ(month.exists(QString::fromLatin1(l.name)), !l.removed) << l.name;

    // In a folder the user chose, only the leftovers of the same file name go.
    QTemporaryDir own;
    const QString manual = own.filePath(QStringLiteral("clinic.sqlite"));
    // Only the leftover named after clinic.sqlite may go. The one named after a daily slot does
    // not belong to this target.
    for (const char *name : {"clinic.sqlite.AbCdEf.part", "Data07.db.a1B2c3.part"}) {
        QFile file(own.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(hourAgo, QFileDevice::FileModificationTime));
    }
    DatabaseBackup::copy(tdb.path(), manual);
    EXPECT_FALSE(QFile::exists(own.filePath(QStringLiteral("clinic.sqlite.AbCdEf.part"))));
    EXPECT_TRUE(QFile::exists(own.filePath(QStringLiteral("Data07.db.a1B2c3.part"))));
}

TEST(DatabaseBackup, ManualBackupSaysWhereTheCopyWentOrWhyNot)
{
    TestDatabase tdb;
    LoginContext::reset();
    LoginContext::instance().AppFolder = tdb.dir().path() + QLatin1Char('/');
    TfrmGlobals globals;
    globals.connectTo(tdb.path());
    ScriptedPrompts prompts;

    // With no answer queued, the file dialog counts as cancelled, and no message is shown.
    globals.Backup(nullptr); // cancelled: nothing happens
    EXPECT_TRUE(prompts.messages.isEmpty());

    const QString target = tdb.filePath(QStringLiteral("copy/Data.bk"));
    prompts.fileAnswers.push_back(target);
    globals.Backup(nullptr);
    ASSERT_EQ(prompts.messages.size(), 1);
    // The path is isolated left to right inside the Arabic sentence.
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("تم حفظ نسخة احتياطية عن البيانات في المسار ")
                                           + QChar(0x2066) + target + QChar(0x2069));
    EXPECT_TRUE(QFile::exists(target));

    prompts.fileAnswers.push_back(tdb.path());
    globals.Backup(nullptr);
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_TRUE(prompts.messages.last().startsWith(QStringLiteral("The backup was not made.")))
        << "a copy onto the open database is refused";
    LoginContext::reset();
}

// The insert may land before or after the background copy reads the data, so the hourly slot holds
// 300 or 301 patients. The daily copy made afterwards must hold all 301.
TEST(DatabaseBackup, HourlyCopyRunsInTheBackgroundWhileTheDatabaseIsWritten)
{
    TestDatabase tdb;
    for (int i = 0; i < 300; ++i)
        tdb.conn().exec(QStringLiteral("Insert Into Patients (FirstName) Values ('P')"));
    LoginContext::reset();
    LoginContext::instance().AppFolder = tdb.dir().path() + QLatin1Char('/');
    TfrmGlobals globals;
    globals.connectTo(tdb.path());
    // 9:15 falls in the 09 slot, which is read back below through hourlySlot(QTime(9, 0)).
    ASSERT_TRUE(globals.BackupHour(QTime(9, 15)));
    globals.FDMyCN.exec(QStringLiteral("Insert Into Patients (FirstName) Values ('During')"));
    // Waits for the background copy to end before the slot is counted.
    globals.hourlyBackup().wait();
    const int copied = patientCount(DatabaseBackup::hourlySlot(tdb.dir().path(), QTime(9, 0)));
    EXPECT_TRUE(copied == 300 || copied == 301) << copied;
    EXPECT_TRUE(globals.BackupDaily(QDate(2025, 1, 7)));
    EXPECT_EQ(patientCount(DatabaseBackup::dailySlot(tdb.dir().path(), QDate(2025, 1, 7))), 301);
    LoginContext::reset();
}

// A file that is not a database of the program is refused with one message. The connection, the
// saved setting and LoginContext all keep the current path.
TEST(DatabaseBackup, SetDataLocationSwitchesOnlyToADatabaseOfTheProgram)
{
    TestDatabase current, other;
    other.conn().exec(QStringLiteral("Insert Into Patients (FirstName) Values ('Other')"));
    LoginContext::reset();
    LoginContext &context = LoginContext::instance();
    context.AppFolder = current.dir().path() + QLatin1Char('/');
    context.DatabasePath = current.path();
    // Saves the current path first, so that the check below shows the setting unchanged rather
    // than merely never written.
    AppSettings(context.AppFolder).writeDatabase(current.path());
    TfrmGlobals globals;
    globals.connectTo(current.path());
    ScriptedPrompts prompts;

    const QString foreign = current.filePath(QStringLiteral("foreign.db"));
    QFile(foreign).open(QIODevice::WriteOnly);
    prompts.fileAnswers.push_back(foreign);
    EXPECT_FALSE(globals.SetDataLocation(nullptr));
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(globals.FDMyCN.path(), current.path());
    EXPECT_EQ(AppSettings(context.AppFolder).database(), current.path());
    EXPECT_EQ(context.DatabasePath, current.path());

    // A real database switches all three, and the reopened patient query shows that database's
    // row.
    prompts.fileAnswers.push_back(other.path());
    EXPECT_TRUE(globals.SetDataLocation(nullptr));
    EXPECT_EQ(globals.FDQueryPatients.value(QStringLiteral("FirstName")).toString(),
              QStringLiteral("Other"));
    EXPECT_EQ(AppSettings(context.AppFolder).database(), other.path());
    EXPECT_EQ(context.DatabasePath, other.path());
    LoginContext::reset();
}
