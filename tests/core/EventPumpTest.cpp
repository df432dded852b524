#include "core/TfrmGlobals.h"
#include "db/DbError.h"
#include "db/ReadAside.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// What the user does while the program works: a timer's handler closes a window and tries a
// statement on the shared connection.
struct Meanwhile
{
    explicit Meanwhile(db::Connection &conn) : watched(new QWidget)
    {
        watched->setAttribute(Qt::WA_DeleteOnClose);
        watched->show();
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this, &conn] {
            ++ticks;
            cursorShown = cursorShown || QApplication::overrideCursor() != nullptr;
            if (watched)
                watched->close();
            try {
                conn.exec(QStringLiteral("Insert Into Notes (Notes) Values ('from the timer')"));
            } catch (const db::DbError &e) {
                refusals.append(e.message());
            }
        });
        timer.start();
    }

    // The timers kept firing, what their handlers tried could not disturb the work: the
    // statement was refused with the busy message, and the window closed meanwhile is deleted
    // only once the work is over.
    void expectServedWithoutDisturbing(db::Connection &conn, bool windowAliveAtTheEnd)
    {
        timer.stop();
        EXPECT_GT(ticks, 0) << "the timer never fired";
        ASSERT_FALSE(refusals.isEmpty());
        EXPECT_EQ(refusals.first(), QStringLiteral("Cannot perform nonblocking action, while "
                                                   "other nonblocking action is in progress"));
        EXPECT_EQ(conn.scalar(QStringLiteral("Select count(*) From Notes "
                                             "Where Notes = 'from the timer'")).toInt(), 0);
        EXPECT_TRUE(windowAliveAtTheEnd);
        EXPECT_TRUE(cursorShown);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watched.isNull());
    }

    QPointer<QWidget> watched;
    QTimer timer;
    int ticks = 0;
    bool cursorShown = false;
    QStringList refusals;
};

// The shared connection on a clinic, served by the program's event pump.
class EventPump : public ::testing::Test
{
protected:
    EventPump() { globals.connectTo(db.path()); }

    TestDatabase db;
    TfrmGlobals globals;
    db::Connection &conn = globals.FDMyCN;
    Meanwhile user{conn};
};

// While one long statement runs on the shared connection the timers keep firing.
TEST_F(EventPump, LongStatementKeepsTheEventLoopRunningAndRefusesASecondStatement)
{

    bool windowAliveAtTheEnd = false;
    QElapsedTimer clock;
    clock.start();
    // Long enough for several pumps, whatever the machine.
    qlonglong rows = 0;
    while (clock.elapsed() < 400) {
        rows += conn.scalar(QStringLiteral("With Recursive n(i) As (Select 1 Union All "
                                           "Select i + 1 From n Where i < 3000000) "
                                           "Select count(*) From n")).toLongLong();
        windowAliveAtTheEnd = !user.watched.isNull();
    }
    user.expectServedWithoutDisturbing(conn, windowAliveAtTheEnd);
}

// Waiting for reads that run aside on connections of their own serves the shared connection
// as a long statement does.
TEST_F(EventPump, WaitingForReadsAsideKeepsTheEventLoopRunningAndRefusesAStatement)
{

    qlonglong notes = -1;
    db::ReadAside read(conn, [&notes](db::Connection &aside) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        notes = aside.scalar(QStringLiteral("Select count(*) From Notes")).toLongLong();
    });
    read.wait();
    EXPECT_EQ(notes, 0);
    user.expectServedWithoutDisturbing(conn, !user.watched.isNull());
}

} // namespace
