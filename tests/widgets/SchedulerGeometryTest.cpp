#include "widgets/SchedulerGeometry.h"

#include <gtest/gtest.h>

namespace {

using Span = SchedulerGeometry::Span;
using Placement = SchedulerGeometry::Placement;

int at(int hour, int minute = 0)
{
    return hour * 60 + minute;
}

TEST(SchedulerGeometryTest, WorkHours_MidnightClosingMeansEndOfDay)
{
    struct Case {
        QTime open;
        QTime close;
        Span expected;
    };
    const Case cases[] = {
        {QTime(0, 0), QTime(0, 0), {0, 1440}},        // nothing set: the whole day
        {QTime(8, 0), QTime(20, 0), {at(8), at(20)}},
        {QTime(8, 30), QTime(0, 0), {at(8, 30), 1440}},
        {QTime(20, 0), QTime(8, 0), {0, 1440}},       // closing before opening: the whole day
        {QTime(9, 0), QTime(9, 0), {0, 1440}},
        {QTime(), QTime(), {0, 1440}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SchedulerGeometry::workHours(c.open, c.close), c.expected)
            << c.open.toString().toStdString() << " - " << c.close.toString().toStdString();
    }
}

TEST(SchedulerGeometryTest, TimeScale_UnknownOrZeroFallsBackToFifteen)
{
    EXPECT_EQ(SchedulerGeometry::validTimeScale(30), 30);
    EXPECT_EQ(SchedulerGeometry::validTimeScale(60), 60);
    EXPECT_EQ(SchedulerGeometry::validTimeScale(0), 15);
    EXPECT_EQ(SchedulerGeometry::validTimeScale(-30), 15);
    EXPECT_EQ(SchedulerGeometry::validTimeScale(7), 15);
    // A scale of 0 would otherwise divide by zero.
    EXPECT_EQ(SchedulerGeometry(0, {}, 20).slotCount(), 96);
}

TEST(SchedulerGeometryTest, Slots_MapHeightsAndTimesWithinTheHoursShown)
{
    const SchedulerGeometry geo(15, {at(8), at(20)}, 20);
    EXPECT_EQ(geo.slotCount(), 48);
    EXPECT_EQ(geo.height(), 960);
    EXPECT_EQ(geo.slotStart(0), at(8));
    EXPECT_EQ(geo.slotStart(3), at(8, 45));
    EXPECT_EQ(geo.slotAt(0), 0);
    EXPECT_EQ(geo.slotAt(19), 0);
    EXPECT_EQ(geo.slotAt(20), 1);
    EXPECT_EQ(geo.slotAt(-5), 0);
    EXPECT_EQ(geo.slotAt(5000), 47);
    EXPECT_EQ(geo.slotOf(at(9, 10)), 4);
    EXPECT_EQ(geo.slotOf(at(7)), 0);
    EXPECT_EQ(geo.slotOf(at(23)), 47);
    EXPECT_EQ(geo.yOf(at(8)), 0);
    EXPECT_EQ(geo.yOf(at(8, 30)), 40);
    EXPECT_EQ(geo.yOf(at(8, 7)), 9);
    EXPECT_EQ(geo.yOf(at(6)), 0);
    EXPECT_EQ(geo.yOf(at(22)), 960);

    // Hours shown off the scale are widened to whole slots.
    const SchedulerGeometry odd(30, {at(8, 10), at(17, 50)}, 10);
    EXPECT_EQ(odd.shown(), (Span{at(8), at(18)}));
}

TEST(SchedulerGeometryTest, LayOut_ThreeOverlappingSideBySide)
{
    const auto placements = SchedulerGeometry::layOut(
        {{at(9), at(10)}, {at(9, 15), at(9, 45)}, {at(9, 30), at(10, 30)}});
    EXPECT_EQ(placements, (std::vector<Placement>{{0, 3}, {1, 3}, {2, 3}}));
}

TEST(SchedulerGeometryTest, LayOut_BackToBackDoNotOverlap)
{
    const auto placements = SchedulerGeometry::layOut(
        {{at(9, 30), at(10)}, {at(9), at(9, 30)}, {at(10), at(10, 30)}});
    EXPECT_EQ(placements, (std::vector<Placement>{{0, 1}, {0, 1}, {0, 1}}));
}

TEST(SchedulerGeometryTest, LayOut_LanesAreReusedAndGroupsAreSeparate)
{
    // 9-10 and 9:30-10:30 overlap; 10-11 takes the first lane again but is in their group, as it
    // overlaps the second; 12-13 stands alone at full width.
    const auto placements = SchedulerGeometry::layOut(
        {{at(9), at(10)}, {at(9, 30), at(10, 30)}, {at(10), at(11)}, {at(12), at(13)}});
    EXPECT_EQ(placements, (std::vector<Placement>{{0, 2}, {1, 2}, {0, 2}, {0, 1}}));

    // Two starting together: the longer takes the left lane. Events of no length still get a lane.
    const auto same =
        SchedulerGeometry::layOut({{at(9), at(9, 30)}, {at(9), at(11)}, {at(9), at(9)}});
    EXPECT_EQ(same, (std::vector<Placement>{{1, 3}, {0, 3}, {2, 3}}));
    EXPECT_TRUE(SchedulerGeometry::layOut({}).empty());
}

// Bookings of the same times share the column in the order they are handed, however many.
TEST(SchedulerGeometryTest, LayOut_AlikeTakeLanesInTheOrderHanded)
{
    const std::vector<SchedulerGeometry::Span> alike(40, {at(9), at(10)});
    std::vector<Placement> expected;
    for (int lane = 0; lane < 40; ++lane)
        expected.push_back({lane, 40});
    EXPECT_EQ(SchedulerGeometry::layOut(alike), expected);
}

TEST(SchedulerGeometryTest, WorkingDays_TheWeekWithAFriday)
{
    // Saturday 1 June 2024 to Friday 7 June 2024.
    const QDate saturday(2024, 6, 1);
    for (int d = 0; d < 7; ++d) {
        const QDate day = saturday.addDays(d);
        EXPECT_EQ(SchedulerGeometry::isWorkingDay(day), day.dayOfWeek() != Qt::Friday)
            << day.toString(Qt::ISODate).toStdString();
    }
    EXPECT_FALSE(SchedulerGeometry::isWorkingDay(QDate(2024, 6, 7)));
}

TEST(SchedulerGeometryTest, PartOnDay_SplitsAtMidnight)
{
    const QDate day(2024, 6, 1);
    const QDateTime late(day, QTime(23, 0));
    Span part;
    ASSERT_TRUE(SchedulerGeometry::partOnDay(late, late.addSecs(2 * 3600), day, &part));
    EXPECT_EQ(part, (Span{at(23), 1440}));
    ASSERT_TRUE(SchedulerGeometry::partOnDay(late, late.addSecs(2 * 3600), day.addDays(1), &part));
    EXPECT_EQ(part, (Span{0, at(1)}));

    // Ending at midnight does not touch the next day; an event of no length shows at its start.
    const QDateTime evening(day, QTime(22, 0));
    EXPECT_FALSE(SchedulerGeometry::partOnDay(evening, QDateTime(day.addDays(1), QTime(0, 0)),
                                              day.addDays(1), &part));
    ASSERT_TRUE(
        SchedulerGeometry::partOnDay(QDateTime(day, QTime(10, 0)), QDateTime(), day, &part));
    EXPECT_EQ(part, (Span{at(10), at(10)}));
    EXPECT_FALSE(SchedulerGeometry::partOnDay(QDateTime(), QDateTime(), day, &part));
}

} // namespace
