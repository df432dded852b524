#include "core/TfrmGlobals.h"
#include "db/DbError.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// While one long statement runs on the shared connection the timers keep firing; what their
// handlers try meanwhile cannot disturb it: a statement is refused with the busy message, and a
// window closed then is deleted only after the statement's own handler is done with it.
TEST(EventPump, LongStatementKeepsTheEventLoopRunningAndRefusesASecondStatement)
{
    TestDatabase db;
    TfrmGlobals globals;
    globals.connectTo(db.path());
    db::Connection &conn = globals.FDMyCN;

    QPointer<QWidget> watched(new QWidget);
    watched->setAttribute(Qt::WA_DeleteOnClose);
    watched->show();

    int ticks = 0;
    bool cursorShown = false;
    QStringList refusals;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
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

    bool windowAliveAtTheEnd = false;
    QElapsedTimer clock;
    clock.start();
    // Long enough for several pumps, whatever the machine.
    qlonglong rows = 0;
    while (clock.elapsed() < 400) {
        rows += conn.scalar(QStringLiteral("With Recursive n(i) As (Select 1 Union All "
                                           "Select i + 1 From n Where i < 3000000) "
                                           "Select count(*) From n")).toLongLong();
        windowAliveAtTheEnd = !watched.isNull();
    }
    timer.stop();

    EXPECT_GT(ticks, 0) << "the timer never fired during " << clock.elapsed() << " ms";
    ASSERT_FALSE(refusals.isEmpty());
    EXPECT_EQ(refusals.first(), QStringLiteral("Cannot perform nonblocking action, while other "
                                               "nonblocking action is in progress"));
    EXPECT_EQ(conn.scalar(QStringLiteral("Select count(*) From Notes "
                                         "Where Notes = 'from the timer'")).toInt(), 0);
    EXPECT_TRUE(windowAliveAtTheEnd);
    EXPECT_TRUE(cursorShown);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

} // namespace
