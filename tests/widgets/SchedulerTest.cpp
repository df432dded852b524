/*
 * Drives Scheduler together with its DateNavigator. The fixture shows five days from Saturday 1
 * June 2024. Tests pick days in the navigator by click or drag, or step week by week, and check
 * firstDay, dayCount, the navigator's first month and how many daysChanged signals were sent.
 */
#include "widgets/DateNavigator.h"
#include "widgets/Scheduler.h"
#include "widgets/SchedulerDayView.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QDate kSaturday(2024, 6, 1);

class SchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scheduler.resize(1000, 700);
        scheduler.setDays(kSaturday, 5);
        scheduler.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scheduler));
    }

    Scheduler scheduler;
};

TEST_F(SchedulerTest, Navigator_ClickPicksOneDayAndDragPicksSeveral)
{
    QSignalSpy changes(&scheduler, &Scheduler::daysChanged);
    DateNavigator *navigator = scheduler.navigator();
    // The navigator starts at the month of the first day shown.
    EXPECT_EQ(navigator->firstMonth(), QDate(2024, 6, 1));

    const QDate day(2024, 6, 12);
    QTest::mouseClick(navigator, Qt::LeftButton, {}, navigator->dayRect(day).center());
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(scheduler.firstDay(), day);
    EXPECT_EQ(scheduler.dayCount(), 1);

    // From the 20th back to the 16th, across a Friday: five days from the 16th.
    const QPoint from = navigator->dayRect(QDate(2024, 6, 20)).center();
    const QPoint to = navigator->dayRect(QDate(2024, 6, 16)).center();
    QTest::mousePress(navigator, Qt::LeftButton, {}, from);
    QTest::mouseMove(navigator, to);
    QTest::mouseRelease(navigator, Qt::LeftButton, {}, to);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(scheduler.firstDay(), QDate(2024, 6, 16));
    EXPECT_EQ(scheduler.dayCount(), 5);

    // A month of days is cut to two weeks.
    QTest::mousePress(navigator, Qt::LeftButton, {},
                      navigator->dayRect(QDate(2024, 6, 1)).center());
    const QPoint july = navigator->dayRect(QDate(2024, 7, 20)).center();
    QTest::mouseMove(navigator, july);
    QTest::mouseRelease(navigator, Qt::LeftButton, {}, july);
    // The June-to-July drag is longer than allowed, so the count stops at the navigator's limit.
    EXPECT_EQ(scheduler.dayCount(), DateNavigator::maxPickedDays);
}

TEST_F(SchedulerTest, Steps_GoAWeekAndKeepTheNavigatorInStep)
{
    QSignalSpy changes(&scheduler, &Scheduler::daysChanged);
    // A step moves the first day by seven and keeps the count of days.
    scheduler.stepForward();
    EXPECT_EQ(scheduler.firstDay(), kSaturday.addDays(7));
    EXPECT_EQ(scheduler.dayCount(), 5);
    // The navigator's three months follow only when the days leave them.
    for (int i = 0; i < 12; ++i)
        scheduler.stepForward();
    // Thirteen steps of seven days from 1 June is 91 days, which is 31 August. That is still
    // within June to August, so the navigator stays.
    EXPECT_EQ(scheduler.firstDay(), QDate(2024, 8, 31));
    EXPECT_EQ(scheduler.navigator()->firstMonth(), QDate(2024, 6, 1));
    scheduler.stepForward();
    // The next step reaches 7 September, outside the three months, so the navigator jumps to the
    // first day's month.
    EXPECT_EQ(scheduler.navigator()->firstMonth(), QDate(2024, 9, 1));
    scheduler.stepBack();
    EXPECT_EQ(scheduler.firstDay(), QDate(2024, 8, 31));
    // Stepping back shows August first, not June again.
    EXPECT_EQ(scheduler.navigator()->firstMonth(), QDate(2024, 8, 1));
    // 1 + 12 + 1 + 1 steps, with one daysChanged for each.
    EXPECT_EQ(changes.count(), 15);
}

} // namespace
