#include "core/DatabaseBackup.h"
#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A file of several copy steps.
void fill(db::Connection &conn, int rows = 3000)
{
    conn.exec(QStringLiteral(
                  "With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < %1) "
                  "Insert Into Notes (PatID, Notes) Select i, hex(randomblob(2000)) From n")
                  .arg(rows));
}

int notes(const QString &path)
{
    db::Connection conn;
    conn.open(path);
    return conn.scalar(QStringLiteral("Select count(*) From Notes")).toInt();
}

// The copy made as the program ends, while another desk saves now and then: it used to start
// over at each save and went on with nothing to show and no way to stop it.
TEST(BackupSteps, CopyWhileAnotherDeskSaves_EndsWholeAndShowsHowFarItIs)
{
    for (const bool otherDeskSaves : {false, true}) {
        SCOPED_TRACE(otherDeskSaves ? "another desk saves" : "nobody else saves");
        TestDatabase tdb;
        fill(tdb.conn());
        db::Connection writer;
        writer.open(tdb.path());
        // Waits briefly: a save that cannot get in fails cleanly and is not counted.
        writer.setLockWait(30);
        int saves = 0;
        QTemporaryDir app;
        const QString slot = DatabaseBackup::dailySlot(app.path(), QDate(2025, 3, 7));
        std::vector<int> copied;
        int total = 0;
        ASSERT_TRUE(DatabaseBackup::copy(tdb.path(), slot, [&](int done, int of) {
            copied.push_back(done);
            total = of;
            if (otherDeskSaves) {
                try {
                    writer.exec(QStringLiteral("Insert Into Notes (PatID, Notes) Values (0, 'x')"));
                    ++saves;
                } catch (const db::DbError &) {
                }
            }
            return copied.size() < 1000; // it ends
        }));

        db::Connection check;
        check.open(slot);
        EXPECT_EQ(check.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
        EXPECT_EQ(notes(slot), notes(tdb.path())) << "every save that got in is in the copy";
        if (otherDeskSaves)
            EXPECT_GT(saves, 0) << "saves get in between the steps";
        ASSERT_GT(copied.size(), 2u);
        EXPECT_EQ(copied.back(), total);
        if (!otherDeskSaves) {
            for (size_t i = 1; i < copied.size(); ++i)
                EXPECT_LT(copied[i - 1], copied[i]);
        }
        EXPECT_EQ(QDir(QFileInfo(slot).absolutePath()).entryList(QDir::Files),
                  QStringList{QFileInfo(slot).fileName()});
    }
}

TEST(BackupSteps, StoppedCopy_KeepsThePreviousSlotAndLeavesNoPartFile)
{
    TestDatabase tdb;
    QTemporaryDir app;
    const QString slot = DatabaseBackup::dailySlot(app.path(), QDate(2025, 3, 7));
    ASSERT_TRUE(DatabaseBackup::copy(tdb.path(), slot));
    const QByteArray previous = readAll(slot);
    fill(tdb.conn());

    int steps = 0;
    EXPECT_FALSE(DatabaseBackup::copy(tdb.path(), slot, [&](int, int) { return ++steps < 2; }));

    EXPECT_EQ(steps, 2);
    EXPECT_EQ(readAll(slot), previous);
    EXPECT_EQ(notes(slot), 0);
    EXPECT_EQ(QDir(QFileInfo(slot).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(slot).fileName()});
}

// The copy as the program ends, on the program's own connection: the windows go on (a timer
// fires), the dialog shows how far it is, and its Stop leaves yesterday's copy of the day.
TEST(BackupSteps, ExitCopy_ShowsHowFarItIsAndStopKeepsThePreviousCopy)
{
    TestDatabase tdb;
    LoginContext::reset();
    LoginContext::instance().AppFolder = tdb.dir().path() + QLatin1Char('/');
    TfrmGlobals globals;
    globals.connectTo(tdb.path());
    const QDate day(2025, 1, 7);
    const QString slot = DatabaseBackup::dailySlot(tdb.dir().path(), day);
    ASSERT_TRUE(globals.BackupDaily(day));
    const QByteArray previous = readAll(slot);
    fill(tdb.conn(), 20000);

    std::vector<int> shown;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *progress = qobject_cast<QProgressDialog *>(window);
            if (!progress || progress->value() <= 0)
                continue;
            if (shown.empty() || shown.back() != progress->value())
                shown.push_back(progress->value());
            if (shown.size() == 2)
                progress->cancel();
        }
    });
    user.start();
    EXPECT_FALSE(globals.BackupDaily(day));
    user.stop();

    ASSERT_EQ(shown.size(), 2u);
    EXPECT_LT(shown[0], shown[1]);
    EXPECT_EQ(readAll(slot), previous);
    EXPECT_EQ(QDir(QFileInfo(slot).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(slot).fileName()});
    // Not stopped, it is made whole.
    EXPECT_TRUE(globals.BackupDaily(day));
    EXPECT_EQ(notes(slot), 20000);
    LoginContext::reset();
}

} // namespace
