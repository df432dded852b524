/*
 * Draws a run of days as columns of time slots beside a time ruler and under day headers, with the
 * events as boxes placed in lanes. Mouse and keys become slot selection, moves and resizes, and
 * edit, create and delete requests. Slot arithmetic comes from the SchedulerGeometry that
 * geometry() builds afresh from the scale, the hours shown and the font. Event boxes are cached in
 * m_boxes and rebuilt lazily by boxes() once relayout() marks them stale; every setter that
 * changes days, scale, hours or events goes through relayout. A drag keeps the event's original
 * and tentative times and only emits changeRequested on release; the view never changes m_events
 * except through setEvents.
 */
#include "SchedulerDayView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>

namespace {

constexpr int kEdgeGrip = 4; // pixels at an event's top and bottom that resize it

// Mixes each channel linearly: amountOfB 0 gives a, 1 gives b, and 0.35 lands 35% of the way to b.
// The result is opaque.
QColor blend(const QColor &a, const QColor &b, double amountOfB)
{
    return QColor::fromRgbF(float(a.redF() * (1 - amountOfB) + b.redF() * amountOfB),
                            float(a.greenF() * (1 - amountOfB) + b.greenF() * amountOfB),
                            float(a.blueF() * (1 - amountOfB) + b.blueF() * amountOfB));
}

bool isLight(const QColor &c)
{
    // Uses relative luminance with the Rec. 709 weights; above one half counts as light.
    return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF() > 0.5;
}

QString timeText(const QDateTime &t)
{
    // Formats the time on a 24-hour clock, as in 09:05.
    return t.time().toString(QStringLiteral("HH:mm"));
}

} // namespace

SchedulerDayView::SchedulerDayView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    // Each scroll step is 8 pixels. Every scroll repaints, because everything in the body is
    // placed from bodyTop(), which depends on the scroll value.
    verticalScrollBar()->setSingleStep(8);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
}

void SchedulerDayView::setDays(const QDate &first, int count)
{
    // The count is at least one, because dayWidth() divides by m_dayCount.
    count = std::max(1, count);
    if (first == m_firstDay && count == m_dayCount)
        return;
    // The selection is read before the members change, because selectionStart() and
    // selectionFinish() are computed from m_firstDay.
    const QDateTime selStart = selectionStart();
    const QDateTime selFinish = selectionFinish();
    m_firstDay = first;
    m_dayCount = count;
    clearSlotSelection();
    // A selected time of day follows to the first of the new days.
    if (selStart.isValid()) {
        // Shifting by the days from the selection's date to the new first day keeps its time of
        // day on the new first day. For example, 10:00 on a Wednesday becomes 10:00 on the new
        // first day, which is always within the days shown.
        const int days = int(selStart.date().daysTo(first));
        selectSlots(SchedulerGeometry::shifted(selStart, days, 0),
                    SchedulerGeometry::shifted(selFinish, days, 0));
    }
    relayout();
}

void SchedulerDayView::setTimeScale(int minutes)
{
    // The scale goes through validTimeScale before the comparison, so an unchanged result returns
    // early.
    minutes = SchedulerGeometry::validTimeScale(minutes);
    if (minutes == m_scale)
        return;
    const QDateTime selStart = selectionStart();
    const QDateTime selFinish = selectionFinish();
    // The minute at the top of the body is taken under the old scale, so the same time of day can
    // be scrolled back to the top afterwards.
    const int topMinute = minuteAt(headerHeight());
    m_scale = minutes;
    if (selStart.isValid()) {
        // Reselecting by the saved times maps them onto the new slots. The old slot indices would
        // mean other times at another scale.
        clearSlotSelection();
        selectSlots(selStart, selFinish);
    }
    relayout();
    scrollToMinute(topMinute);
    viewport()->update();
    Q_EMIT timeScaleChanged(m_scale);
}

void SchedulerDayView::setWorkHours(const QTime &open, const QTime &close)
{
    // Work hours set which span is shown when m_workOnly is on, so the slots and boxes are laid
    // out again.
    m_work = SchedulerGeometry::workHours(open, close);
    relayout();
}

void SchedulerDayView::setWorkTimeOnly(bool on)
{
    m_workOnly = on;
    // The slot indices refer to the span shown before the change, so the selection is dropped.
    clearSlotSelection();
    relayout();
}

void SchedulerDayView::setEvents(SchedulerEvents events)
{
    m_events = std::move(events);
    // An event that is no longer in the list cannot stay selected.
    if (m_selectedId != 0 && !findEvent(m_selectedId))
        m_selectedId = 0;
    // Any drag in progress is dropped, since its box and original times belong to the old list.
    m_drag = Drag::None;
    m_dragging = false;
    relayout();
}

void SchedulerDayView::selectEvent(qlonglong id)
{
    // An id not among the events counts as no selection.
    if (id != 0 && !findEvent(id))
        id = 0;
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    // Selecting an event drops the slot selection. setSlotSelection does the reverse, so at most
    // one kind of selection holds at a time.
    if (id != 0)
        m_selDay = -1;
    viewport()->update();
    Q_EMIT selectionChanged();
}

void SchedulerDayView::selectSlots(const QDateTime &start, const QDateTime &finish)
{
    // A start outside the days shown selects nothing.
    const int day = int(m_firstDay.daysTo(start.date()));
    if (day < 0 || day >= m_dayCount)
        return;
    const SchedulerGeometry geo = geometry();
    const int from = start.time().hour() * 60 + start.time().minute();
    // If the finish falls on the same day, the last slot is the one holding the minute before it:
    // 10:00–11:00 at a 30-minute scale selects the 10:00 and 10:30 slots. A finish on a later day
    // selects to the end of the day. A finish not after the start selects the start slot alone.
    const int to = finish > start && finish.date() == start.date()
                       ? finish.time().hour() * 60 + finish.time().minute() - 1
                       : finish > start ? SchedulerGeometry::minutesPerDay - 1 : from;
    setSlotSelection(day, geo.slotOf(from), geo.slotOf(to));
    // Scrolls so that the selected start is at the top.
    scrollToMinute(geo.slotStart(geo.slotOf(from)));
}

QDateTime SchedulerDayView::selectionStart() const
{
    if (m_selDay < 0)
        return {};
    // The smaller of anchor and current is the first slot, whichever way the selection was
    // dragged.
    const int minute = geometry().slotStart(std::min(m_selAnchor, m_selCurrent));
    return SchedulerGeometry::wallClock(m_firstDay.addDays(m_selDay), qint64(minute) * 60000);
}

QDateTime SchedulerDayView::selectionFinish() const
{
    if (m_selDay < 0)
        return {};
    // The finish is the start of the slot after the last one, so a single 10:00 slot at 30 minutes
    // finishes at 10:30.
    const int minute = geometry().slotStart(std::max(m_selAnchor, m_selCurrent) + 1);
    return SchedulerGeometry::wallClock(m_firstDay.addDays(m_selDay), qint64(minute) * 60000);
}

QRect SchedulerDayView::eventRect(qlonglong id) const
{
    const SchedulerGeometry geo = geometry();
    // Boxes are ordered by day, so an event spanning several days gives its first shown day's box.
    // An event not shown gives an empty rect.
    for (const Box &box : boxes()) {
        if (m_events[box.event].id == id)
            return boxRect(box, geo);
    }
    return {};
}

QRect SchedulerDayView::slotRect(const QDate &day, const QTime &time) const
{
    const int d = int(m_firstDay.daysTo(day));
    if (d < 0 || d >= m_dayCount)
        return {};
    const SchedulerGeometry geo = geometry();
    const int slot = geo.slotOf(time.hour() * 60 + time.minute());
    // Includes the scroll offset through bodyTop(), as painting does.
    return QRect(dayLeft(d), bodyTop() + slot * geo.slotHeight(), dayWidth(), geo.slotHeight());
}

SchedulerGeometry SchedulerDayView::geometry() const
{
    // The span shown is narrowed to work hours only in work-time-only mode; otherwise it is a
    // default Span.
    const SchedulerGeometry::Span shown = m_workOnly ? m_work : SchedulerGeometry::Span{};
    return SchedulerGeometry(m_scale, shown, slotHeight());
}

int SchedulerDayView::headerHeight() const
{
    // Leaves room for two text lines, the day's name over its date, plus 8 pixels.
    return 2 * fontMetrics().height() + 8;
}

int SchedulerDayView::rulerWidth() const
{
    // Wide enough for "00:00" plus 20 pixels.
    return fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 20;
}

int SchedulerDayView::slotHeight() const
{
    return fontMetrics().height() + 8;
}

int SchedulerDayView::dayWidth() const
{
    // Each day is at least 20 pixels wide, so many days in a narrow viewport can together be wider
    // than it.
    return std::max(20, (viewport()->width() - rulerWidth()) / m_dayCount);
}

int SchedulerDayView::dayLeft(int day) const
{
    return rulerWidth() + day * dayWidth();
}

int SchedulerDayView::dayAt(int x) const
{
    if (x < rulerWidth())
        return -1;
    // For example, with a 60-pixel ruler and 100-pixel days, x 265 gives day 2. Anything past the
    // last day gives -1.
    const int day = (x - rulerWidth()) / dayWidth();
    return day < m_dayCount ? day : -1;
}

int SchedulerDayView::bodyTop() const
{
    // Goes negative as the view scrolls down. It is the y of the first minute of the span shown.
    return headerHeight() - verticalScrollBar()->value();
}

int SchedulerDayView::minuteAt(int y) const
{
    const SchedulerGeometry geo = geometry();
    // Converts pixels to minutes at m_scale minutes per slot height. At 30 minutes and 24-pixel
    // slots, 48 pixels below the body top is 60 minutes after the start. Positions above or below
    // the span are clamped to its edges.
    const qint64 offset = qint64(y - bodyTop()) * m_scale / geo.slotHeight();
    return int(std::clamp<qint64>(geo.shown().start + offset, geo.shown().start, geo.shown().end));
}

QRect SchedulerDayView::boxRect(const Box &box, const SchedulerGeometry &geo) const
{
    // Lanes share the day's width less 6 pixels. Lane 1 of 3 in a 94-pixel width runs from 31 to
    // 62.
    const int width = dayWidth() - 6; // room on the right to click the day itself
    const int left = dayLeft(box.day) + 1 + width * box.place.lane / box.place.lanes;
    const int right = dayLeft(box.day) + 1 + width * (box.place.lane + 1) / box.place.lanes;
    int top = bodyTop() + geo.yOf(box.part.start);
    // A box is at least 6 pixels tall, so an event of no length can still be seen and clicked.
    int bottom = bodyTop() + std::max(geo.yOf(box.part.end), geo.yOf(box.part.start) + 6);
    // A booking outside the hours shown stays readable at the edge it lies beyond.
    const Qt::Edges clipped = clippedEdges(box, geo);
    // A clipped box shorter than a slot grows to a slot's height: downward from its top when it
    // runs beyond the top edge, otherwise upward from its bottom.
    if (clipped && bottom - top < geo.slotHeight()) {
        if (clipped & Qt::TopEdge)
            bottom = top + geo.slotHeight();
        else
            top = bottom - geo.slotHeight();
    }
    // Drawn 2 pixels short on the right and 1 at the bottom, leaving a gap between neighbours.
    return QRect(QPoint(left, top), QPoint(right - 2, bottom - 1));
}

Qt::Edges SchedulerDayView::clippedEdges(const Box &box, const SchedulerGeometry &geo)
{
    Qt::Edges edges;
    // Top edge when the part starts before the span shown, bottom edge when it ends after it. A
    // part covering the whole span gets both.
    if (box.part.start < geo.shown().start)
        edges |= Qt::TopEdge;
    if (box.part.end > geo.shown().end)
        edges |= Qt::BottomEdge;
    return edges;
}

// Returns minutes to add to the pressed minute, so a drag works on the booking's real times rather
// than on the box drawn. For example, with hours 08:00–18:00 at 30 minutes, a 06:00–06:30 booking
// is drawn 08:00–08:30. For ResizeStart the offset is 360 − 480 = −120, so pressing at 08:05 takes
// hold of 06:05.
int SchedulerDayView::heldTimeOffset(const Box &box, Drag drag,
                                     const SchedulerGeometry &geo) const
{
    // The minutes the box covers on screen, as boxRect draws it.
    const SchedulerGeometry::Span shown = geo.shown();
    const Qt::Edges clipped = clippedEdges(box, geo);
    int drawnStart = std::clamp(box.part.start, shown.start, shown.end);
    int drawnEnd = std::clamp(box.part.end, shown.start, shown.end);
    // Stretches to one slot, m_scale minutes, the same way boxRect does.
    if (clipped && drawnEnd - drawnStart < m_scale) {
        if (clipped & Qt::TopEdge)
            drawnEnd = drawnStart + m_scale;
        else
            drawnStart = drawnEnd - m_scale;
    }
    switch (drag) {
    case Drag::ResizeStart:
        return box.part.start - drawnStart;
    case Drag::ResizeEnd:
        return box.part.end - drawnEnd;
    case Drag::Move:
        // A booking partly shown is moved by what is dragged; one wholly beyond the hours is
        // drawn at their edge, and its start goes where the top of that box is let go.
        return box.part.end <= shown.start || box.part.start >= shown.end
                   ? box.part.start - drawnStart
                   : 0;
    default:
        return 0;
    }
}

int SchedulerDayView::boxAt(const QPoint &pos) const
{
    // The header never hits a box.
    if (pos.y() < headerHeight())
        return -1;
    const SchedulerGeometry geo = geometry();
    // The last painted is on top.
    const std::vector<Box> &all = boxes();
    // Searches backwards so that, where boxes overlap, the one painted last and lying on top wins.
    for (int i = int(all.size()) - 1; i >= 0; --i) {
        if (boxRect(all[size_t(i)], geo).contains(pos))
            return i;
    }
    return -1;
}

const SchedulerEvent *SchedulerDayView::findEvent(qlonglong id) const
{
    // Linear search over the events; returns null when the id is absent.
    for (const SchedulerEvent &event : m_events) {
        if (event.id == id)
            return &event;
    }
    return nullptr;
}

void SchedulerDayView::relayout()
{
    // Marking the boxes stale defers the rebuild to the next boxes() call, from painting or hit
    // testing.
    m_boxesStale = true;
    updateScrollBar();
    viewport()->update();
}

const std::vector<SchedulerDayView::Box> &SchedulerDayView::boxes() const
{
    // The returned reference stays valid only until a rebuild, which is the first call after
    // relayout().
    if (!m_boxesStale)
        return m_boxes;
    m_boxesStale = false;
    m_boxes.clear();
    // Each event goes to the days it touches, then each day is laid out on its own.
    auto parts = std::vector<std::vector<SchedulerGeometry::Span>>(size_t(m_dayCount));
    auto owners = std::vector<std::vector<size_t>>(size_t(m_dayCount));
    const qint64 firstDay = m_firstDay.toJulianDay();
    for (size_t i = 0; i < m_events.size(); ++i) {
        const SchedulerEvent &event = m_events[i];
        SchedulerGeometry::Moments moments;
        // Events that momentsOf rejects are never drawn or hit.
        if (!SchedulerGeometry::momentsOf(event.start, event.finish, &moments))
            continue;
        // The days from the start's to the finish's, of those shown.
        const auto dayOf = [](qint64 minute) {
            // Floor division, so minute −1 falls on the day before rather than on day zero as
            // truncation would give. The result is compared below with Julian day numbers.
            return minute >= 0 ? minute / SchedulerGeometry::minutesPerDay
                               : -((-minute + SchedulerGeometry::minutesPerDay - 1)
                                   / SchedulerGeometry::minutesPerDay);
        };
        // Limits the range to the days shown. An event wholly outside them gives from greater than
        // to, and no parts.
        const qint64 from = std::max<qint64>(0, dayOf(moments.from) - firstDay);
        const qint64 to = std::min<qint64>(m_dayCount - 1, dayOf(moments.to) - firstDay);
        for (qint64 day = from; day <= to; ++day) {
            SchedulerGeometry::Span part;
            // Only days on which partOnDay finds a part get an entry. parts and owners are pushed
            // together, so they stay index-aligned.
            if (SchedulerGeometry::partOnDay(moments, firstDay + day, &part)) {
                parts[size_t(day)].push_back(part);
                owners[size_t(day)].push_back(i);
            }
        }
    }
    // Lanes are shared by what is drawn: a booking beyond the hours shown takes a slot at the
    // edge, so it stands beside the bookings there rather than under them.
    const SchedulerGeometry::Span shown = geometry().shown();
    const auto drawnSpan = [&](SchedulerGeometry::Span span) {
        const bool before = span.start < shown.start;
        // Clamps the span to the edge slot beyond which the booking lies. With hours 08:00–18:00
        // at 30 minutes, 06:00–06:30 becomes 08:00–08:30 and 19:00–20:00 becomes 17:30–18:00, so
        // each takes a lane in the slot it is drawn in.
        span.start = std::clamp(span.start, shown.start, shown.end - m_scale);
        span.end = std::clamp(span.end, shown.start + m_scale, shown.end);
        if ((before || span.end == shown.end) && span.end - span.start < m_scale) {
            if (before)
                span.end = span.start + m_scale;
            else
                span.start = span.end - m_scale;
        }
        return span;
    };
    for (int day = 0; day < m_dayCount; ++day) {
        const auto &dayParts = parts[size_t(day)];
        std::vector<SchedulerGeometry::Span> drawn;
        for (const SchedulerGeometry::Span &part : dayParts)
            drawn.push_back(drawnSpan(part));
        // Lanes are computed from the drawn spans, and the placements are indexed like dayParts.
        const auto placements = SchedulerGeometry::layOut(drawn);
        for (size_t i = 0; i < dayParts.size(); ++i)
            m_boxes.push_back({owners[size_t(day)][i], day, dayParts[i], placements[i]});
    }
    return m_boxes;
}

void SchedulerDayView::updateScrollBar()
{
    const int body = viewport()->height() - headerHeight();
    verticalScrollBar()->setPageStep(std::max(1, body));
    // The range lets the last slot scroll to the bottom of the body; it is zero when everything
    // fits.
    verticalScrollBar()->setRange(0, std::max(0, geometry().height() - body));
}

void SchedulerDayView::scrollToMinute(int minute)
{
    const SchedulerGeometry geo = geometry();
    // Scrolls to the top of the slot holding the minute, so the view always stops on a slot
    // boundary.
    verticalScrollBar()->setValue(geo.slotOf(minute) * geo.slotHeight());
}

void SchedulerDayView::setSlotSelection(int day, int fromSlot, int toSlot)
{
    m_selDay = day;
    m_selAnchor = fromSlot;
    m_selCurrent = toSlot;
    // Selecting slots drops any selected event.
    m_selectedId = 0;
    viewport()->update();
    Q_EMIT selectionChanged();
}

void SchedulerDayView::clearSlotSelection()
{
    // No repaint or signal is sent here; each caller goes on to relayout, reselect or repaint.
    m_selDay = -1;
}

void SchedulerDayView::requestCreate()
{
    // Does nothing without a slot selection.
    if (hasSlotSelection())
        Q_EMIT createRequested(selectionStart(), selectionFinish());
}

void SchedulerDayView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The page step and range depend on the viewport's height.
    updateScrollBar();
}

void SchedulerDayView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // The font sets the slot, header and ruler sizes, so the scroll range is recomputed.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        updateScrollBar();
        viewport()->update();
    }
}

void SchedulerDayView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QPalette &pal = palette();
    const SchedulerGeometry geo = geometry();
    const int header = headerHeight();
    const int ruler = rulerWidth();
    const int top = bodyTop();
    const int width = dayWidth();
    const int slotH = geo.slotHeight();
    const QColor work = pal.color(QPalette::Base);
    // Hours off are darker than working hours, in light skins and dark ones alike.
    const QColor offHours = isLight(work) ? blend(work, pal.color(QPalette::Mid), 0.35)
                                          : blend(work, QColor(Qt::black), 0.45);
    const QColor hourLine = blend(work, pal.color(QPalette::Text), 0.35);
    const QColor slotLine = blend(work, pal.color(QPalette::Text), 0.12);

    p.fillRect(viewport()->rect(), pal.color(QPalette::Window));
    p.save();
    // Clipped so that slots and boxes scrolled up never draw over the header or ruler.
    p.setClipRect(QRect(ruler, header, viewport()->width() - ruler, viewport()->height() - header));

    // Slots, shaded outside working hours and on the day off.
    for (int day = 0; day < m_dayCount; ++day) {
        const bool workingDay = SchedulerGeometry::isWorkingDay(m_firstDay.addDays(day));
        for (int slot = 0; slot < geo.slotCount(); ++slot) {
            const int minute = geo.slotStart(slot);
            const bool working = workingDay && minute >= m_work.start && minute < m_work.end;
            const QRect cell(dayLeft(day), top + slot * slotH, width, slotH);
            p.fillRect(cell, working ? work : offHours);
            // The highlighted slots run from anchor to current inclusive, in either order.
            if (day == m_selDay && slot >= std::min(m_selAnchor, m_selCurrent)
                && slot <= std::max(m_selAnchor, m_selCurrent))
                p.fillRect(cell, pal.color(QPalette::Highlight));
            // The line under a slot is darker when the next slot begins an hour. At 15 minutes,
            // that is the line under the 9:45 slot.
            const bool onHour = (minute + m_scale) % 60 == 0;
            p.setPen(onHour ? hourLine : slotLine);
            p.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
        }
        p.setPen(hourLine);
        // Draws the right border of each day column.
        p.drawLine(dayLeft(day) + width - 1, header, dayLeft(day) + width - 1, top + geo.height());
    }

    // The events, the one being dragged at its new place.
    for (const Box &box : boxes()) {
        const SchedulerEvent &event = m_events[box.event];
        // The event being dragged is skipped here and drawn at its tentative times below.
        if (m_dragging && event.id == m_dragId)
            continue;
        paintEventBox(p, boxRect(box, geo), event, event.start, event.finish,
                      event.id == m_selectedId, clippedEdges(box, geo));
    }
    if (m_dragging && m_dragId != 0) {
        if (const SchedulerEvent *event = findEvent(m_dragId)) {
            for (int day = 0; day < m_dayCount; ++day) {
                SchedulerGeometry::Span part;
                // The tentative box is drawn on each shown day its new span touches. It is built
                // outside the lane layout.
                if (SchedulerGeometry::partOnDay(m_dragStart, m_dragFinish,
                                                 m_firstDay.addDays(day), &part))
                    paintEventBox(p, boxRect({0, day, part, {}}, geo), *event, m_dragStart,
                                  m_dragFinish, true, clippedEdges({0, day, part, {}}, geo));
            }
        }
    }
    p.restore();

    // Time ruler: the hour in full, the slots within it by their minutes.
    p.save();
    p.setClipRect(QRect(0, header, ruler, viewport()->height() - header));
    // The ruler is painted after the body and clipped below the header.
    p.fillRect(QRect(0, header, ruler, viewport()->height() - header), pal.color(QPalette::Button));
    QFont hourFont = font();
    hourFont.setBold(true);
    QFont minuteFont = font();
    minuteFont.setPointSizeF(font().pointSizeF() * 0.8);
    for (int slot = 0; slot < geo.slotCount(); ++slot) {
        const int minute = geo.slotStart(slot);
        const QRect cell(0, top + slot * slotH, ruler - 4, slotH);
        // An hour slot shows "HH:00" in bold; other slots show ":MM" smaller. At 15 minutes:
        // 09:00, :15, :30, :45.
        const bool onHour = minute % 60 == 0;
        p.setPen(pal.color(QPalette::ButtonText));
        p.setFont(onHour ? hourFont : minuteFont);
        const QString text = onHour
                                 ? QStringLiteral("%1:00").arg(minute / 60, 2, 10, QLatin1Char('0'))
                                 : QStringLiteral(":%1").arg(minute % 60, 2, 10, QLatin1Char('0'));
        p.drawText(cell.adjusted(2, 1, 0, 0), Qt::AlignRight | Qt::AlignTop, text);
        p.setPen(blend(pal.color(QPalette::Button), pal.color(QPalette::ButtonText),
                       (minute + m_scale) % 60 == 0 ? 0.5 : 0.2));
        // A line spans the ruler when the next slot begins an hour; otherwise it is a short tick
        // near the body.
        const int lineLeft = (minute + m_scale) % 60 == 0 ? 4 : ruler - 10;
        p.drawLine(lineLeft, cell.bottom(), ruler - 1, cell.bottom());
    }
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(ruler - 1, header, ruler - 1, viewport()->height());
    p.restore();

    // Day headers: the day's name over its date; today stands out.
    p.fillRect(QRect(0, 0, viewport()->width(), header), pal.color(QPalette::Button));
    const QLocale locale;
    const QDate today = QDate::currentDate();
    for (int day = 0; day < m_dayCount; ++day) {
        const QDate date = m_firstDay.addDays(day);
        const QRect cell(dayLeft(day), 0, width, header);
        // Today's header cell is tinted toward Highlight.
        if (date == today)
            p.fillRect(cell.adjusted(1, 1, -1, -1),
                       blend(pal.color(QPalette::Button), pal.color(QPalette::Highlight), 0.35));
        p.setPen(pal.color(QPalette::ButtonText));
        QFont nameFont = font();
        nameFont.setBold(true);
        p.setFont(nameFont);
        const QRect upper(cell.left(), cell.top() + 3, cell.width(), fontMetrics().height());
        p.drawText(upper, Qt::AlignCenter, locale.dayName(date.dayOfWeek(), QLocale::LongFormat));
        p.setFont(font());
        p.drawText(upper.translated(0, fontMetrics().height() + 1), Qt::AlignCenter,
                   locale.toString(date, QLocale::ShortFormat));
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(cell.right(), 0, cell.right(), header - 1);
    }
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(0, header - 1, viewport()->width(), header - 1);
}

void SchedulerDayView::paintEventBox(QPainter &p, const QRect &rect, const SchedulerEvent &event,
                                     const QDateTime &start, const QDateTime &finish,
                                     bool selected, Qt::Edges clipped) const
{
    const QPalette &pal = palette();
    // An event without a valid label colour uses Highlight.
    const QColor label = event.label.isValid() ? event.label : pal.color(QPalette::Highlight);
    const QColor fill = blend(pal.color(QPalette::Base), label, 0.35);
    // Text is black on light fills and white on dark ones.
    const QColor text = isLight(fill) ? QColor(Qt::black) : QColor(Qt::white);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset lets the antialiased 1-pixel outline fall on whole pixels.
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.fillPath(path, fill);
    // A 4-pixel stripe in the label colour runs down the left side.
    p.fillRect(QRect(rect.left() + 1, rect.top() + 1, 4, rect.height() - 1), label);
    p.setPen(QPen(selected ? pal.color(QPalette::Text) : label.darker(140), selected ? 2 : 1));
    p.drawPath(path);
    // An arrow at an edge the booking goes on beyond.
    const int arrow = std::min(5, rect.height() / 3);
    for (const Qt::Edge edge : {Qt::TopEdge, Qt::BottomEdge}) {
        if (!(clipped & edge) || arrow < 2)
            continue;
        const int tipY = edge == Qt::TopEdge ? rect.top() + 2 : rect.bottom() - 2;
        const int baseY = edge == Qt::TopEdge ? tipY + arrow : tipY - arrow;
        const int x = rect.right() - arrow - 3;
        p.setBrush(text);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygon({QPoint(x, tipY), QPoint(x - arrow, baseY),
                                QPoint(x + arrow, baseY)}));
    }
    p.setRenderHint(QPainter::Antialiasing, false);

    // Text is clipped inside the box, to the right of the stripe.
    p.setClipRect(rect.adjusted(6, 1, -2, -1), Qt::IntersectClip);
    p.setPen(text);
    const QRect inner = rect.adjusted(8, 2, -3, -2);
    const QFontMetrics fm(font());
    // A narrow lane shows the start alone rather than half of both times.
    QString times = timeText(start) + QStringLiteral("-") + timeText(finish);
    if (fm.horizontalAdvance(times) > inner.width())
        times = timeText(start);
    // With less than two lines of room, everything goes on one bold line, elided to the lane's
    // width.
    if (inner.height() < 2 * fm.height()) {
        // A short event: times and caption on one line.
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        const QString line = fm.elidedText(times + QStringLiteral(" ") + event.caption,
                                           Qt::ElideRight, inner.width() * 2);
        p.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QFontMetrics(bold).elidedText(line, Qt::ElideRight, inner.width()));
    } else {
        QFont small = font();
        small.setPointSizeF(font().pointSizeF() * 0.85);
        p.setFont(small);
        p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, times);
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        // Otherwise the times go on a small first line, with the caption and any location wrapped
        // below in bold.
        QString body = event.caption;
        if (!event.location.isEmpty())
            body += QStringLiteral("\n") + event.location;
        p.drawText(inner.adjusted(0, QFontMetrics(small).height(), 0, 0),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, body);
    }
    p.restore();
}

void SchedulerDayView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    // The press position is kept to measure the drag distance.
    m_pressPos = pos;
    m_dragging = false;
    m_drag = Drag::None;
    // A press on the header only takes focus and ends any drag.
    if (pos.y() < headerHeight())
        return;
    const int boxIndex = boxAt(pos);
    if (boxIndex >= 0) {
        const Box &box = boxes()[size_t(boxIndex)];
        const SchedulerEvent &ev = m_events[box.event];
        // Any button selects the box's event, but only the left button starts a drag.
        selectEvent(ev.id);
        if (event->button() != Qt::LeftButton)
            return;
        const QRect rect = boxRect(box, geometry());
        m_dragId = ev.id;
        m_origStart = ev.start;
        // A finish that is invalid or not after the start is treated as equal to the start.
        m_origFinish = ev.finish.isValid() && ev.finish > ev.start ? ev.finish : ev.start;
        m_dragStart = m_origStart;
        m_dragFinish = m_origFinish;
        m_pressMinute = minuteAt(pos.y());
        m_pressDay = box.day;
        // The start can be resized only on a part that starts after midnight or on the event's own
        // start day. A part starting at 0 on a later day is a continuation from the day before,
        // and the same rule holds for the finish.
        const bool startsHere =
            box.part.start > 0 || ev.start.date() == m_firstDay.addDays(box.day);
        const bool endsHere = box.part.end < SchedulerGeometry::minutesPerDay
                              || m_origFinish.date() == m_firstDay.addDays(box.day);
        // The bottom grip is checked first, so in a box short enough for both grips to overlap,
        // resizing the end wins.
        if (pos.y() >= rect.bottom() - kEdgeGrip && endsHere)
            m_drag = Drag::ResizeEnd;
        else if (pos.y() <= rect.top() + kEdgeGrip && startsHere)
            m_drag = Drag::ResizeStart;
        else
            m_drag = Drag::Move;
        // What is taken hold of is the booking's time, wherever the box is drawn.
        m_pressMinute += heldTimeOffset(box, m_drag, geometry());
        return;
    }
    const int day = dayAt(pos.x());
    if (day < 0)
        return;
    const SchedulerGeometry geo = geometry();
    const int slot = geo.slotAt(pos.y() - bodyTop());
    const bool inSelection = day == m_selDay && slot >= std::min(m_selAnchor, m_selCurrent)
                             && slot <= std::max(m_selAnchor, m_selCurrent);
    // A right click inside the selection keeps it for the menu.
    if (event->button() == Qt::RightButton && inSelection)
        return;
    // A Shift left-click on the selected day extends from the anchor; any other press starts a
    // fresh one-slot selection.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier)
        && day == m_selDay) {
        m_selCurrent = slot;
        viewport()->update();
    } else {
        setSlotSelection(day, slot, slot);
    }
    // Only a left press drags the selection.
    if (event->button() == Qt::LeftButton)
        m_drag = Drag::Select;
}

void SchedulerDayView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Without a drag, movement only sets the cursor: a vertical resize cursor over a box's top or
    // bottom grip.
    if (m_drag == Drag::None) {
        const int boxIndex = boxAt(pos);
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (boxIndex >= 0) {
            const QRect rect = boxRect(boxes()[size_t(boxIndex)], geometry());
            if (pos.y() >= rect.bottom() - kEdgeGrip || pos.y() <= rect.top() + kEdgeGrip)
                shape = Qt::SizeVerCursor;
        }
        viewport()->setCursor(shape);
        return;
    }
    if (m_drag == Drag::Select) {
        // A selection drag follows y only and stays on the day it was pressed on.
        const int slot = geometry().slotAt(pos.y() - bodyTop());
        if (slot != m_selCurrent) {
            m_selCurrent = slot;
            viewport()->update();
            Q_EMIT selectionChanged();
        }
        return;
    }
    // Nothing moves until the pointer travels the start-drag distance, so a plain click never
    // shifts a booking.
    if (!m_dragging
        && (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    // Moves and sizes go by whole slots, on the clock face: an hour the clocks skip or repeat
    // between the two places does not move the times.
    const int minutes = (minuteAt(pos.y()) - m_pressMinute) / m_scale * m_scale;
    const qint64 msecs = qint64(minutes) * 60000;
    const qint64 slot = qint64(m_scale) * 60000;
    const int day = dayAt(pos.x());
    // Outside the day columns, the booking keeps its day.
    const int days = day >= 0 ? day - m_pressDay : 0;
    using G = SchedulerGeometry;
    switch (m_drag) {
    case Drag::Move:
        m_dragStart = G::shifted(m_origStart, days, msecs);
        m_dragFinish = G::shifted(m_origFinish, days, msecs);
        break;
    case Drag::ResizeEnd:
        m_dragStart = m_origStart;
        // The finish stays at least one slot after the start.
        m_dragFinish =
            std::max(G::shifted(m_origFinish, 0, msecs), G::shifted(m_origStart, 0, slot));
        break;
    case Drag::ResizeStart:
        m_dragFinish = m_origFinish;
        m_dragStart =
            std::min(G::shifted(m_origStart, 0, msecs), G::shifted(m_origFinish, 0, -slot));
        break;
    default:
        break;
    }
    viewport()->update();
}

void SchedulerDayView::mouseReleaseEvent(QMouseEvent *)
{
    const Drag drag = m_drag;
    const bool dragged = m_dragging;
    m_drag = Drag::None;
    m_dragging = false;
    // Ending a selection drag, or a press that was never a drag, requests nothing.
    if (drag == Drag::Select || drag == Drag::None)
        return;
    viewport()->update();
    // A drag back to the original times emits nothing. Otherwise the request goes to the owner,
    // whose setEvents brings the new times back.
    if (dragged && (m_dragStart != m_origStart || m_dragFinish != m_origFinish))
        Q_EMIT changeRequested(m_dragId, m_dragStart, m_dragFinish);
}

void SchedulerDayView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    m_drag = Drag::None;
    m_dragging = false;
    const int boxIndex = boxAt(pos);
    if (boxIndex >= 0) {
        // Double-clicking a box selects it and asks for it to be edited.
        const qlonglong id = m_events[boxes()[size_t(boxIndex)].event].id;
        selectEvent(id);
        Q_EMIT editRequested(id);
        return;
    }
    const int day = dayAt(pos.x());
    if (day < 0 || pos.y() < headerHeight())
        return;
    const int slot = geometry().slotAt(pos.y() - bodyTop());
    // A double click outside the selection first selects that slot. Inside it, a longer selection
    // is kept for the new appointment.
    if (!(day == m_selDay && slot >= std::min(m_selAnchor, m_selCurrent)
          && slot <= std::max(m_selAnchor, m_selCurrent)))
        setSlotSelection(day, slot, slot);
    requestCreate();
}

void SchedulerDayView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter edits the selected event, or else asks to create one from the slot selection.
        if (m_selectedId != 0)
            Q_EMIT editRequested(m_selectedId);
        else
            requestCreate();
        return;
    case Qt::Key_Delete:
        if (m_selectedId != 0)
            Q_EMIT deleteRequested(m_selectedId);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Up and Down move the current slot, clamped to the slots shown; Shift extends from the
        // anchor. Without a slot selection they fall through to the scroll area.
        if (m_selDay >= 0) {
            const int step = event->key() == Qt::Key_Up ? -1 : 1;
            const int slot = std::clamp(m_selCurrent + step, 0, geometry().slotCount() - 1);
            if (event->modifiers() & Qt::ShiftModifier)
                setSlotSelection(m_selDay, m_selAnchor, slot);
            else
                setSlotSelection(m_selDay, slot, slot);
            return;
        }
        break;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void SchedulerDayView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    const int boxIndex = boxAt(event->pos());
    // The id is 0 when the click is on no box, so the menu offers creation from the selection
    // instead.
    const qlonglong id = boxIndex >= 0 ? m_events[boxes()[size_t(boxIndex)].event].id : 0;
    if (id != 0) {
        menu.addAction(tr("&Edit Appointment"), this, [this, id] { Q_EMIT editRequested(id); });
        menu.addAction(tr("&Delete Appointment"), this, [this, id] { Q_EMIT deleteRequested(id); });
    } else if (hasSlotSelection()) {
        menu.addAction(tr("&New Appointment"), this, [this] { requestCreate(); });
    }
    QMenu *scales = menu.addMenu(tr("&Time Scale"));
    for (int minutes : SchedulerGeometry::timeScales()) {
        QAction *action = scales->addAction(tr("%1 Minutes").arg(minutes), this,
                                            [this, minutes] { setTimeScale(minutes); });
        action->setCheckable(true);
        // The current scale is shown checked.
        action->setChecked(minutes == m_scale);
    }
    menu.exec(event->globalPos());
}
