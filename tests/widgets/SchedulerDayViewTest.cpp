/*
 * Checks SchedulerDayView as a shown widget. The fixture shows three days from a Saturday, with
 * work hours 08:00–20:00 and only work time shown. Each test hands bookings in through setEvents
 * and then does one of two things. It compares eventRect against slotRect rectangles instead of
 * fixed pixels, or it drives the mouse and keys on the viewport and counts the changeRequested,
 * createRequested, editRequested and deleteRequested signals with QSignalSpy. A second,
 * parameterised fixture repeats slot and drag checks on clock-change days, with a ScopedTimeZone
 * in force for the view it builds.
 */
#include "widgets/SchedulerDayView.h"

#include "support/ClockChanges.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every date below is an offset from this day, so setDays(kDay, 3) shows Saturday, Sunday and
// Monday.
const QDate kDay(2024, 6, 1); // a Saturday

// Builds a booking on kDay from hour:minute lasting the given minutes. The braces fill id, start,
// finish, caption, a default-constructed field and the colour.
SchedulerEvent event(qlonglong id, int hour, int minute, int minutes, const QString &caption)
{
    const QDateTime start(kDay, QTime(hour, minute));
    // For example, event(1, 9, 0, 60, "A") gives 09:00–10:00, since 60 * 60 seconds is added to
    // the start.
    return {id, start, start.addSecs(minutes * 60), caption, {}, QColor(0x4080FF)};
}

class SchedulerDayViewTest : public ::testing::Test
{
protected:
    // The view must be on screen before the mouse, key and grab calls below act on it. A fatal
    // failure in SetUp makes gtest skip the test body.
    void SetUp() override
    {
        view.resize(900, 700);
        view.setDays(kDay, 3);
        view.setWorkHours(QTime(8, 0), QTime(20, 0));
        // With work time only, the column runs from 08:00 to 20:00, so bookings outside those
        // hours are drawn at an edge, as a later test relies on.
        view.setWorkTimeOnly(true);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Points taken from eventRect and slotRect are sent straight to the viewport, so those rects
    // are read in viewport coordinates.
    QWidget *port() { return view.viewport(); }

    SchedulerDayView view;
};

TEST_F(SchedulerDayViewTest, Overlapping_AreSideBySideAndBackToBackFullWidth)
{
    // A (09:00–10:00), B (09:15–09:45) and C (09:30–10:30) all overlap and need three lanes. D
    // (11:00–11:30) and E (11:30–12:00) only touch, so each takes the full width.
    view.setEvents({event(1, 9, 0, 60, "A"), event(2, 9, 15, 30, "B"), event(3, 9, 30, 60, "C"),
                    event(4, 11, 0, 30, "D"), event(5, 11, 30, 30, "E")});
    const QRect a = view.eventRect(1), b = view.eventRect(2), c = view.eventRect(3);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_FALSE(a.intersects(b));
    EXPECT_FALSE(b.intersects(c));
    EXPECT_FALSE(a.intersects(c));
    EXPECT_LT(a.left(), b.left());
    EXPECT_LT(b.left(), c.left());
    const QRect d = view.eventRect(4), e = view.eventRect(5);
    EXPECT_EQ(d.left(), e.left());
    EXPECT_EQ(d.width(), e.width());
    // A full-width box is wider than two of the three lanes the first group is split into.
    EXPECT_GT(d.width(), 2 * a.width());
    // Touching bookings are stacked, with D ending no lower than where E begins.
    EXPECT_LE(d.bottom(), e.top());
}

// A booking shows first on the earliest of the days shown that it reaches into, from where it
// starts that day (at the top of the hours shown when it began before them); one that only
// touches the days shown at a midnight, or lies beyond them, shows on none.
TEST_F(SchedulerDayViewTest, BookingsOverSeveralDays_ShowFromTheFirstDayShownTheyReach)
{
    // A default QDateTime is invalid and stands for a missing start or finish.
    const QDateTime none;
    const struct {
        const char *name;
        QDateTime start;
        QDateTime finish;
        int day; // -1: not shown
        // The time whose slot top the box's top must match.
        QTime top;
    } cases[] = {
        {"from the evening before", QDateTime(kDay.addDays(-1), QTime(22, 0)),
         QDateTime(kDay, QTime(10, 0)), 0, QTime(8, 0)},
        {"to the midnight before", QDateTime(kDay.addDays(-1), QTime(20, 0)),
         QDateTime(kDay, QTime(0, 0)), -1, {}},
        {"a few seconds past that midnight", QDateTime(kDay.addDays(-1), QTime(23, 0)),
         QDateTime(kDay, QTime(0, 0, 30)), 0, QTime(8, 0)},
        {"across every day shown", QDateTime(kDay.addDays(-10), QTime(9, 0)),
         QDateTime(kDay.addDays(10), QTime(9, 0)), 0, QTime(8, 0)},
        {"on into the days after", QDateTime(kDay.addDays(1), QTime(11, 0)),
         QDateTime(kDay.addDays(4), QTime(9, 0)), 1, QTime(11, 0)},
        {"without a finish", QDateTime(kDay.addDays(1), QTime(9, 0)), none, 1, QTime(9, 0)},
        {"finishing before it starts", QDateTime(kDay.addDays(2), QTime(10, 0)),
         QDateTime(kDay, QTime(9, 0)), 2, QTime(10, 0)},
        {"the day after those shown", QDateTime(kDay.addDays(3), QTime(9, 0)),
         QDateTime(kDay.addDays(3), QTime(10, 0)), -1, {}},
        {"without a start", none, QDateTime(kDay, QTime(10, 0)), -1, {}},
    };
    // Each case replaces the whole list with a single booking of id 1, so earlier cases leave
    // nothing behind.
    for (const auto &c : cases) {
        view.setEvents({{1, c.start, c.finish, QStringLiteral("A"), {}, QColor(0x4080FF)}});
        const QRect rect = view.eventRect(1);
        if (c.day < 0) {
            EXPECT_TRUE(rect.isEmpty()) << c.name;
            continue;
        }
        // For example, "on into the days after" starts Sunday 11:00 and runs past Monday, so it
        // must sit in Sunday's column at the 11:00 slot top. Only containment is checked
        // horizontally, since a lane may be narrower than the column.
        const QRect slot = view.slotRect(kDay.addDays(c.day), c.top);
        EXPECT_GE(rect.left(), slot.left()) << c.name;
        EXPECT_LE(rect.right(), slot.right()) << c.name;
        EXPECT_EQ(rect.top(), slot.top()) << c.name;
    }
}

// Selection follows the id and not the position in the list. Moving and reordering B keeps 2
// selected, and dropping it leaves 0, meaning none.
TEST_F(SchedulerDayViewTest, NewEvents_KeepTheSelectedOneSelected)
{
    view.setEvents({event(1, 9, 0, 60, "A"), event(2, 10, 0, 30, "B")});
    view.selectEvent(2);
    view.setEvents({event(2, 10, 30, 30, "B moved"), event(1, 9, 0, 60, "A")});
    EXPECT_EQ(view.selectedEvent(), 2);
    view.setEvents({event(1, 9, 0, 60, "A")});
    EXPECT_EQ(view.selectedEvent(), 0);
}

TEST_F(SchedulerDayViewTest, Dragging_MovesAndResizesBySlots)
{
    view.setEvents({event(1, 9, 0, 30, "A")});
    QSignalSpy changes(&view, &SchedulerDayView::changeRequested);
    // One slot's height is the pixel step for the drags. Four slots give the hour seen in the
    // expected times, so a slot is 15 minutes here.
    const int slot = view.slotRect(kDay, QTime(9, 0)).height();

    // The middle moves it an hour later and a day on.
    QRect rect = view.eventRect(1);
    QPoint from = rect.center();
    QTest::mousePress(port(), Qt::LeftButton, {}, from);
    // An intermediate move comes before the final one, so the drag is seen through more than one
    // move event.
    QTest::mouseMove(port(), from + QPoint(rect.width() / 2, 0));
    // The horizontal offset is the distance between the first and second day columns at 09:00. The
    // vertical offset is four slots, so 09:00–09:30 becomes 10:00–10:30 on Sunday with its length
    // kept.
    const QPoint to = from + QPoint(view.slotRect(kDay.addDays(1), QTime(9, 0)).left()
                                        - view.slotRect(kDay, QTime(9, 0)).left(),
                                    4 * slot);
    QTest::mouseMove(port(), to);
    QTest::mouseRelease(port(), Qt::LeftButton, {}, to);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toLongLong(), 1);
    EXPECT_EQ(changes[0][1].toDateTime(), QDateTime(kDay.addDays(1), QTime(10, 0)));
    EXPECT_EQ(changes[0][2].toDateTime(), QDateTime(kDay.addDays(1), QTime(10, 30)));

    // The bottom edge makes it longer, the start staying.
    rect = view.eventRect(1);
    // changeRequested only asks for the change, so the box is still 09:00–09:30 on Saturday.
    // Pressing one pixel above its bottom grabs the edge, and two slots down makes the finish
    // 10:00.
    from = QPoint(rect.center().x(), rect.bottom() - 1);
    QTest::mousePress(port(), Qt::LeftButton, {}, from);
    QTest::mouseMove(port(), from + QPoint(0, slot));
    QTest::mouseMove(port(), from + QPoint(0, 2 * slot));
    QTest::mouseRelease(port(), Qt::LeftButton, {}, from + QPoint(0, 2 * slot));
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes[1][1].toDateTime(), QDateTime(kDay, QTime(9, 0)));
    EXPECT_EQ(changes[1][2].toDateTime(), QDateTime(kDay, QTime(10, 0)));

    // A click without a drag changes nothing.
    QTest::mouseClick(port(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(view.selectedEvent(), 1);
}

// A booking outside the hours shown is drawn at the edge; dragged from there to 09:00 it was
// moved by the distance dragged from its real time instead, and stored at 03:00-04:00.
TEST_F(SchedulerDayViewTest, Dragging_ABookingDrawnAtTheEdge_StoresItWhereItIsDropped)
{
    const struct
    {
        const char *what;
        QTime start;
        int minutes;
        bool topGrip; // else the middle
        QTime droppedAt; // where the box's top is let go
        QTime newStart;
        QTime newFinish;
    } cases[] = {
        {"before the hours", QTime(3, 0), 60, false, QTime(9, 0), QTime(9, 0), QTime(10, 0)},
        {"after the hours", QTime(21, 0), 30, false, QTime(10, 0), QTime(10, 0), QTime(10, 30)},
        // Partly shown: the part on screen is at its real time and moves by what is dragged.
        {"partly shown", QTime(7, 0), 120, false, QTime(9, 0), QTime(8, 0), QTime(10, 0)},
        {"start beyond the top", QTime(7, 0), 120, true, QTime(8, 30), QTime(8, 30),
         QTime(9, 0)},
    };
    // "Before the hours" is drawn at the 08:00 top and dropped at 09:00, keeping its hour. "Partly
    // shown" (07:00–09:00) is dragged one hour down and becomes 08:00–10:00. "Start beyond the
    // top" is taken by its top edge to 08:30 and keeps its 09:00 finish.
    for (const auto &c : cases) {
        view.setEvents({event(1, c.start.hour(), c.start.minute(), c.minutes, "A")});
        // A fresh spy for each case, so its count starts at zero.
        QSignalSpy changes(&view, &SchedulerDayView::changeRequested);
        const QRect rect = view.eventRect(1);
        ASSERT_FALSE(rect.isEmpty()) << c.what;
        const QPoint from = c.topGrip ? QPoint(rect.center().x(), rect.top() + 1) : rect.center();
        // The vertical shift is the gap between the box's drawn top and the droppedAt slot top, so
        // the top is let go exactly there.
        const QPoint to = from + QPoint(0, view.slotRect(kDay, c.droppedAt).top() - rect.top());
        QTest::mousePress(port(), Qt::LeftButton, {}, from);
        QTest::mouseMove(port(), (from + to) / 2);
        QTest::mouseMove(port(), to);
        QTest::mouseRelease(port(), Qt::LeftButton, {}, to);
        ASSERT_EQ(changes.count(), 1) << c.what;
        EXPECT_EQ(changes[0][1].toDateTime(), QDateTime(kDay, c.newStart)) << c.what;
        EXPECT_EQ(changes[0][2].toDateTime(), QDateTime(kDay, c.newFinish)) << c.what;
    }
}

// Pressing at 10:00 and releasing at 10:45 selects four slots, and Enter asks for 10:00 up to the
// end of the last slot, 11:00. A double-click on one slot asks for just that slot, Monday
// 15:30–15:45.
TEST_F(SchedulerDayViewTest, SelectedSlots_CreateOnEnterOrDoubleClick)
{
    QSignalSpy creates(&view, &SchedulerDayView::createRequested);
    const QRect first = view.slotRect(kDay, QTime(10, 0));
    const QRect last = view.slotRect(kDay, QTime(10, 45));
    QTest::mousePress(port(), Qt::LeftButton, {}, first.center());
    QTest::mouseMove(port(), last.center());
    QTest::mouseRelease(port(), Qt::LeftButton, {}, last.center());
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_EQ(creates.count(), 1);
    EXPECT_EQ(creates[0][0].toDateTime(), QDateTime(kDay, QTime(10, 0)));
    EXPECT_EQ(creates[0][1].toDateTime(), QDateTime(kDay, QTime(11, 0)));

    const QRect other = view.slotRect(kDay.addDays(2), QTime(15, 30));
    QTest::mouseDClick(port(), Qt::LeftButton, {}, other.center());
    ASSERT_EQ(creates.count(), 2);
    EXPECT_EQ(creates[1][0].toDateTime(), QDateTime(kDay.addDays(2), QTime(15, 30)));
    EXPECT_EQ(creates[1][1].toDateTime(), QDateTime(kDay.addDays(2), QTime(15, 45)));
}

TEST_F(SchedulerDayViewTest, SelectedEvent_EditsOnEnterAndDeletesOnDelete)
{
    view.setEvents({event(7, 9, 0, 30, "A")});
    QSignalSpy edits(&view, &SchedulerDayView::editRequested);
    QSignalSpy deletes(&view, &SchedulerDayView::deleteRequested);
    // A double-click on the booking asks for an edit, and Enter on the selected booking asks
    // again, giving two edits. Delete then asks to delete id 7.
    QTest::mouseDClick(port(), Qt::LeftButton, {}, view.eventRect(7).center());
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Delete);
    ASSERT_EQ(edits.count(), 2);
    EXPECT_EQ(edits[0][0].toLongLong(), 7);
    ASSERT_EQ(deletes.count(), 1);
    EXPECT_EQ(deletes[0][0].toLongLong(), 7);
}

TEST_F(SchedulerDayViewTest, Shading_SetsHoursOffAndFridayApartInLightAndDarkPalettes)
{
    // The whole day is shown so that 06:00 and 21:00 have slots. The 60-minute scale gives one
    // slot per hour, and seven days reach the Friday.
    view.setWorkTimeOnly(false);
    view.setTimeScale(60);
    view.setDays(kDay, 7); // Saturday to Friday
    view.resize(900, 900);
    for (const bool dark : {false, true}) {
        QPalette palette = view.palette();
        palette.setColor(QPalette::Base, dark ? QColor(0x2a2a2a) : QColor(Qt::white));
        palette.setColor(QPalette::Text, dark ? QColor(0xe0e0e0) : QColor(Qt::black));
        palette.setColor(QPalette::Mid, dark ? QColor(0x505050) : QColor(0xa0a0a0));
        view.setPalette(palette);
        const QImage image = view.viewport()->grab().toImage();
        const auto at = [&](int day, int hour) {
            const QRect slot = view.slotRect(kDay.addDays(day), QTime(hour, 0));
            // Samples a point a quarter of a slot below each slot's centre.
            return image.pixelColor(slot.center() + QPoint(0, slot.height() / 4));
        };
        const QColor working = at(0, 10);
        EXPECT_EQ(working, palette.color(QPalette::Base)) << dark;
        EXPECT_NE(at(0, 6), working) << dark;
        EXPECT_NE(at(0, 21), working) << dark;
        // kDay + 6 is the Friday. Its 10:00 must match Saturday's 06:00 shade, not the working
        // colour.
        EXPECT_EQ(at(0, 6), at(6, 10)) << dark; // Friday is off all day
        // Off hours are darker than Base in both the light and the dark palette.
        EXPECT_LT(at(0, 6).lightness(), working.lightness()) << dark;
    }
}

// Each parameter gives a zone and a day from kClockChangeDays.
class SchedulerClockChangeTest : public ::testing::TestWithParam<ClockChangeDay>
{
protected:
    void SetUp() override
    {
        view.resize(900, 700);
        view.setDays(day, 2);
        view.setWorkHours(QTime(8, 0), QTime(20, 0)); // the whole day is shown all the same
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QDateTime at(int hour, int minute = 0) const { return QDateTime(day, QTime(hour, minute)); }
    QPoint slotCentre(int hour)
    {
        // slotRect is read only after this selection has moved the view, since the rect depends on
        // where the view is scrolled.
        view.selectSlots(at(hour), at(hour, 15)); // scrolled into view
        return view.slotRect(day, QTime(hour, 0)).center();
    }

    // Members are built in declaration order, so the zone is already set when day and view are
    // made.
    ScopedTimeZone zone{GetParam().zone};
    const QDate day = GetParam().day;
    SchedulerDayView view;
};

TEST_P(SchedulerClockChangeTest, SlotsAndDragsGiveTheTimesOnTheClockFace)
{
    QSignalSpy creates(&view, &SchedulerDayView::createRequested);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, slotCentre(9));
    ASSERT_EQ(creates.count(), 1);
    EXPECT_EQ(creates[0][0].toDateTime(), at(9));
    EXPECT_EQ(creates[0][1].toDateTime(), at(9, 15));

    // The first slot of the day is a time the clocks show, even where they skip midnight.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, slotCentre(0));
    ASSERT_EQ(creates.count(), 2);
    const QDateTime start = creates[1][0].toDateTime();
    const QDateTime finish = creates[1][1].toDateTime();
    ASSERT_TRUE(start.isValid());
    EXPECT_EQ(start.date(), day);
    EXPECT_LE(start.time(), QTime(1, 0));
    EXPECT_EQ(start.secsTo(finish), 15 * 60);

    // Two hours down from 01:00 is 03:00, whatever the clocks did between.
    view.setEvents({{1, at(1), at(1, 30), QStringLiteral("A"), {}, QColor(0x4080FF)}});
    // Selecting 01:00 brings the booking into view before its rect is read.
    view.selectSlots(at(1), at(1, 15));
    QSignalSpy changes(&view, &SchedulerDayView::changeRequested);
    const QPoint from = view.eventRect(1).center();
    const int slot = view.slotRect(day, QTime(9, 0)).height();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view.viewport(), from + QPoint(0, slot));
    // Eight 15-minute slots are two hours on the clock face, so 01:00–01:30 must become
    // 03:00–03:30 on the same day, whatever the clocks skipped or repeated.
    QTest::mouseMove(view.viewport(), from + QPoint(0, 8 * slot));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, from + QPoint(0, 8 * slot));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][1].toDateTime().time(), QTime(3, 0));
    EXPECT_EQ(changes[0][2].toDateTime().time(), QTime(3, 30));
    EXPECT_EQ(changes[0][1].toDateTime().date(), day);
}

// One instance per entry in kClockChangeDays, each named by clockChangeName.
INSTANTIATE_TEST_SUITE_P(Zones, SchedulerClockChangeTest, ::testing::ValuesIn(kClockChangeDays),
                         [](const auto &info) { return clockChangeName(info.param); });

} // namespace
