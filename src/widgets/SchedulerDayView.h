#pragma once

#include "SchedulerEvent.h"
#include "SchedulerGeometry.h"

#include <QAbstractScrollArea>
#include <QDate>
#include <QDateTime>
#include <QRect>

// The scheduler's day view: several consecutive days side by side under a time ruler, working
// hours shaded apart from the rest, and the appointments of each day laid out in lanes when they
// overlap. The user selects a range of slots, creates (double click, Enter, menu), edits (double
// click, Enter), moves and resizes (dragging) and deletes (Delete, menu) appointments; the view
// changes nothing itself, it asks its owner through signals and is given the events anew.
class SchedulerDayView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit SchedulerDayView(QWidget *parent = nullptr);

    void setDays(const QDate &first, int count);
    QDate firstDay() const { return m_firstDay; }
    int dayCount() const { return m_dayCount; }
    QDate lastDay() const { return m_firstDay.addDays(m_dayCount - 1); }

    // Minutes per slot; a scale the view does not offer becomes the default one.
    void setTimeScale(int minutes);
    int timeScale() const { return m_scale; }
    void setWorkHours(const QTime &open, const QTime &close);
    SchedulerGeometry::Span workHours() const { return m_work; }
    void setWorkTimeOnly(bool on);
    bool workTimeOnly() const { return m_workOnly; }

    // The events of the days shown. The selected event stays selected when it is among them.
    void setEvents(SchedulerEvents events);
    const SchedulerEvents &events() const { return m_events; }

    qlonglong selectedEvent() const { return m_selectedId; } // 0 when none
    void selectEvent(qlonglong id);
    // Selects the slots from start up to finish on start's day and scrolls them into view.
    void selectSlots(const QDateTime &start, const QDateTime &finish);
    bool hasSlotSelection() const { return m_selDay >= 0; }
    QDateTime selectionStart() const;
    QDateTime selectionFinish() const;

    // Where things are on screen, in viewport coordinates; empty when not shown.
    QRect eventRect(qlonglong id) const;
    QRect slotRect(const QDate &day, const QTime &time) const;

Q_SIGNALS:
    void createRequested(const QDateTime &start, const QDateTime &finish);
    void editRequested(qlonglong id);
    void changeRequested(qlonglong id, const QDateTime &start, const QDateTime &finish);
    void deleteRequested(qlonglong id);
    void timeScaleChanged(int minutes);
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // One event's part on one day, placed in its lane.
    struct Box
    {
        size_t event = 0;
        int day = 0;
        SchedulerGeometry::Span part;
        SchedulerGeometry::Placement place;
    };
    enum class Drag { None, Select, Move, ResizeStart, ResizeEnd };

    SchedulerGeometry geometry() const;
    int headerHeight() const;
    int rulerWidth() const;
    int slotHeight() const;
    int dayWidth() const;
    int dayLeft(int day) const;
    int dayAt(int x) const; // -1 outside the days
    int bodyTop() const;    // viewport y of the first slot's top
    int minuteAt(int y) const;
    QRect boxRect(const Box &box, const SchedulerGeometry &geo) const;
    // The edges beyond which the box's part goes on outside the hours shown.
    static Qt::Edges clippedEdges(const Box &box, const SchedulerGeometry &geo);
    // Minutes from where the part of a box that a drag takes hold of is drawn to the time it
    // stands for: 0 unless the box is drawn at the edge of the hours shown.
    int heldTimeOffset(const Box &box, Drag drag, const SchedulerGeometry &geo) const;
    int boxAt(const QPoint &pos) const; // index into boxes(), -1 when none
    const SchedulerEvent *findEvent(qlonglong id) const;
    // The boxes of the events on the days shown, laid out when first asked for after the events,
    // the days or the hours shown changed: a step to other days lays out only the events handed
    // for them, not those of the days before as well.
    const std::vector<Box> &boxes() const;
    void relayout();
    void updateScrollBar();
    void scrollToMinute(int minute);
    void setSlotSelection(int day, int fromSlot, int toSlot);
    void clearSlotSelection();
    void requestCreate();
    void paintEventBox(QPainter &p, const QRect &rect, const SchedulerEvent &event,
                       const QDateTime &start, const QDateTime &finish, bool selected,
                       Qt::Edges clipped = {}) const;

    QDate m_firstDay = QDate::currentDate();
    int m_dayCount = 1;
    int m_scale = SchedulerGeometry::defaultTimeScale;
    SchedulerGeometry::Span m_work;
    bool m_workOnly = false;
    SchedulerEvents m_events;
    mutable std::vector<Box> m_boxes;
    mutable bool m_boxesStale = false;
    qlonglong m_selectedId = 0;

    int m_selDay = -1;
    int m_selAnchor = 0;
    int m_selCurrent = 0;

    Drag m_drag = Drag::None;
    QPoint m_pressPos;
    bool m_dragging = false;
    qlonglong m_dragId = 0;
    QDateTime m_dragStart;  // the dragged event's times as they would be on release
    QDateTime m_dragFinish;
    QDateTime m_origStart;
    QDateTime m_origFinish;
    int m_pressMinute = 0;
    int m_pressDay = 0;
};
