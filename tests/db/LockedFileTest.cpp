#include "db/Connection.h"
#include "db/Statement.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using db::Connection;
using db::DbError;

// Another desk holds the file while this one saves a note in two rows. The save used to fail
// with the engine's bare "database is locked" and the windows froze for the whole wait.
TEST(LockedFile, SaveWhileAnotherDeskHoldsTheFile_KeepsPaintingAndSavesAllOrNothing)
{
    const struct
    {
        const char *holder;
        const char *hold;   // what the other desk has done in its open transaction
        int letGoAfterMs;   // -1: holds on past the wait
        bool saved;
    } cases[] = {
        {"writing, past the wait", "Insert Into Notes (PatID, Notes) Values (9, 'theirs')", -1,
         false},
        // This desk writes its rows, but cannot finish while the other still reads.
        {"reading, past the wait", "Select count(*) From Notes", -1, false},
        {"writing, lets go in time", "Insert Into Notes (PatID, Notes) Values (9, 'theirs')",
         150, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.holder);
        TestDatabase tdb;
        Connection desk;
        desk.open(tdb.path());
        desk.setLockWait(600);
        int pumps = 0;
        desk.setPump([&] {
            ++pumps;
            QCoreApplication::processEvents();
        }, 20);
        Connection other;
        other.open(tdb.path());
        other.exec(QString::fromLatin1(c.hold).startsWith(u"Insert")
                       ? QStringLiteral("BEGIN IMMEDIATE")
                       : QStringLiteral("BEGIN"));
        other.exec(QString::fromLatin1(c.hold));

        // A timer of the window keeps firing; a click meanwhile that would write is refused.
        int ticks = 0;
        QStringList refusals;
        QTimer clock;
        clock.setInterval(40);
        QObject::connect(&clock, &QTimer::timeout, [&] {
            ++ticks;
            try {
                desk.exec(QStringLiteral("Insert Into Notes (PatID, Notes) Values (2, 'click')"));
            } catch (const DbError &e) {
                refusals.append(e.message());
            }
        });
        clock.start();
        if (c.letGoAfterMs >= 0)
            QTimer::singleShot(c.letGoAfterMs, [&] { other.exec(QStringLiteral("COMMIT")); });

        QString error;
        try {
            db::Transaction tx(desk);
            desk.exec(QStringLiteral("Insert Into Notes (PatID, Notes) Values (1, 'mine')"));
            desk.exec(QStringLiteral("Insert Into Notes (PatID, Notes) Values (1, 'mine too')"));
            tx.commit();
        } catch (const DbError &e) {
            error = e.displayText();
        }
        clock.stop();
        if (other.inTransaction())
            other.exec(QStringLiteral("ROLLBACK"));

        EXPECT_EQ(error.isEmpty(), c.saved) << error.toStdString();
        if (!c.saved) {
            EXPECT_TRUE(error.contains(QStringLiteral("another desk"))) << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("Nothing was saved")))
                << error.toStdString();
            EXPECT_FALSE(error.contains(QStringLiteral("database is locked")))
                << error.toStdString();
        }
        EXPECT_EQ(desk.scalar(QStringLiteral("Select count(*) From Notes Where PatID = 1"))
                      .toInt(),
                  c.saved ? 2 : 0);
        EXPECT_GT(pumps, 0);
        EXPECT_GT(ticks, 0) << "the timer fired while the save waited";
        EXPECT_FALSE(refusals.isEmpty());
        for (const QString &refusal : refusals)
            EXPECT_EQ(refusal, Connection::busyText());
        EXPECT_EQ(desk.scalar(QStringLiteral("Select count(*) From Notes Where PatID = 2")).toInt(),
                  0);
    }
}

} // namespace
