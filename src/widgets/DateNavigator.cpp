/*
 * Draws monthCount consecutive months one above the other, each with a title, a row of short day
 * names and a day grid whose first column is Saturday, and turns mouse input into a run of picked
 * days. Every rectangle is built from font metrics through cellWidth, cellHeight, titleHeight and
 * monthHeight, and dayAt finds a day by testing dayRect, so hit testing and painting always agree.
 * m_firstMonth chooses the months, m_shownFirst and m_shownCount mark the shown days, and m_anchor
 * and m_current hold a drag, which replaces that marking while it lasts. A press starts the drag,
 * moves extend it, and the release clamps it to maxPickedDays, marks it and emits daysPicked.
 */
#include "DateNavigator.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

DateNavigator::DateNavigator(QWidget *parent) : QWidget(parent)
{
    const QDate today = QDate::currentDate();
    // Kept as day 1 so the month arithmetic in dayRect and the addMonths steps start from a
    // month's first day.
    m_firstMonth = QDate(today.year(), today.month(), 1);
    // Today is marked as the one shown day until setShownDays says otherwise, since m_shownCount
    // starts at 1.
    m_shownFirst = today;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void DateNavigator::setFirstMonth(const QDate &month)
{
    // Any day of the month is cut back to day 1, which is the form every other method expects
    // m_firstMonth to have.
    m_firstMonth = QDate(month.year(), month.month(), 1);
    update();
}

void DateNavigator::setShownDays(const QDate &first, int count)
{
    m_shownFirst = first;
    // A count of zero or less still marks one day.
    m_shownCount = std::max(1, count);
    const QDate lastMonth = m_firstMonth.addMonths(monthCount - 1);
    // The top month jumps only when the first day falls outside the half-open range from the top
    // month's first day to the day after the last month shown. For example, with March on top and
    // three months shown, a first day in June moves June to the top, while a run that starts in
    // May and spills into June leaves the months as they are.
    if (first < m_firstMonth || first >= lastMonth.addMonths(1))
        setFirstMonth(first);
    update();
}

int DateNavigator::cellWidth() const
{
    const QLocale locale;
    // "00" is the narrowest a cell may be, so two-digit day numbers fit even when every short day
    // name is shorter.
    int widest = fontMetrics().horizontalAdvance(QStringLiteral("00"));
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
        const QString name = locale.dayName(day, QLocale::ShortFormat);
        widest = std::max(widest, fontMetrics().horizontalAdvance(name));
    }
    // 8 pixels of padding around the widest text.
    return widest + 8;
}

int DateNavigator::cellHeight() const
{
    return fontMetrics().height() + 4;
}

int DateNavigator::titleHeight() const
{
    return fontMetrics().height() + 8;
}

// The extra 6 pixels leave a gap under each month's last week before the next title.
int DateNavigator::monthHeight() const
{
    // Title, day names and six weeks.
    return titleHeight() + 7 * cellHeight() + 6;
}

QSize DateNavigator::sizeHint() const
{
    // Eight pixels of horizontal margin around the seven columns; the months are stacked with no
    // further spacing.
    return QSize(7 * cellWidth() + 8, monthCount * monthHeight());
}

int DateNavigator::dayColumn(const QDate &day) const
{
    // Qt numbers Monday as 1 through Sunday as 7, and Saturday is 6, so Saturday gives 0, Sunday
    // 1, Monday 2 and Friday 6. The +7 keeps the left side non-negative before the modulo.
    return (day.dayOfWeek() - Qt::Saturday + 7) % 7;
}

QRect DateNavigator::dayRect(const QDate &day) const
{
    // Months between the top month and the day's month. With November of year Y on top, a January
    // day of Y+1 gives 12 + 1 - 11 = 2, the third month.
    const int month = (day.year() - m_firstMonth.year()) * 12 + day.month() - m_firstMonth.month();
    if (month < 0 || month >= monthCount)
        return {};
    const QDate first(day.year(), day.month(), 1);
    // The week row counts the blank cells before the 1st. A month that starts on Monday (column 2)
    // puts day 10 in row (2 + 9) / 7 = 1. The largest value is (6 + 30) / 7 = 5, the sixth row
    // that monthHeight allows for.
    const int week = (dayColumn(first) + day.day() - 1) / 7;
    // The grid is centred when the widget is wider than its seven columns.
    const int left = (width() - 7 * cellWidth()) / 2;
    // Days start below the month's title and its day-name row.
    const int top = month * monthHeight() + titleHeight() + cellHeight() + week * cellHeight();
    return QRect(left + dayColumn(day) * cellWidth(), top, cellWidth(), cellHeight());
}

QRect DateNavigator::arrowRect(bool forward) const
{
    const int w = titleHeight();
    // Square buttons as wide as the title is high, 2 pixels in from each side. They lie in the top
    // band only, so they belong to the first month's title.
    return forward ? QRect(width() - w - 2, 0, w, titleHeight()) : QRect(2, 0, w, titleHeight());
}

QDate DateNavigator::dayAt(const QPoint &pos) const
{
    // The month band is found from y alone. Inside it each day's rectangle is tested, so the
    // title, the day names and blank cells give an invalid date.
    const int month = pos.y() / monthHeight();
    if (month < 0 || month >= monthCount)
        return {};
    const QDate first = m_firstMonth.addMonths(month);
    for (int d = 1; d <= first.daysInMonth(); ++d) {
        const QDate day(first.year(), first.month(), d);
        if (dayRect(day).contains(pos))
            return day;
    }
    return {};
}

void DateNavigator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    const QLocale locale;
    const QDate today = QDate::currentDate();
    // m_shownCount is at least 1, so lastShown is never before m_shownFirst.
    const QDate lastShown = m_shownFirst.addDays(m_shownCount - 1);
    const QDate dragFrom = std::min(m_anchor, m_current);
    // A drag can go backwards, so its ends are put in order before the range is tested.
    const QDate dragTo = std::max(m_anchor, m_current);
    p.fillRect(rect(), pal.color(QPalette::Base));
    QFont bold = font();
    bold.setBold(true);

    for (int m = 0; m < monthCount; ++m) {
        const QDate first = m_firstMonth.addMonths(m);
        const int top = m * monthHeight();
        const QRect title(0, top, width(), titleHeight());
        p.fillRect(title.adjusted(1, 1, -1, -1), pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::ButtonText));
        p.setFont(bold);
        p.drawText(title, Qt::AlignCenter,
                   locale.standaloneMonthName(first.month()) + QLatin1Char(' ')
                       + QString::number(first.year()));
        // The arrows are drawn only in the top title, which matches where arrowRect places them.
        if (m == 0) {
            p.drawText(arrowRect(false), Qt::AlignCenter, QStringLiteral("\u25C0"));
            p.drawText(arrowRect(true), Qt::AlignCenter, QStringLiteral("\u25B6"));
        }
        p.setFont(font());
        const int left = (width() - 7 * cellWidth()) / 2;
        for (int c = 0; c < 7; ++c) {
            // Maps column c back to Qt's day number, the inverse of dayColumn: c = 0 gives 6
            // (Saturday), c = 2 gives 2 (Monday) and c = 6 gives 5 (Friday).
            const int dayOfWeek = (Qt::Saturday - 1 + c) % 7 + 1;
            const QRect cell(left + c * cellWidth(), top + titleHeight(), cellWidth(),
                             cellHeight());
            p.setPen(pal.color(QPalette::PlaceholderText));
            p.drawText(cell, Qt::AlignCenter, locale.dayName(dayOfWeek, QLocale::ShortFormat));
        }
        p.setPen(pal.color(QPalette::Mid));
        // The line sits on the bottom pixel of the day-name row, across the grid.
        const int lineY = top + titleHeight() + cellHeight() - 1;
        p.drawLine(left, lineY, left + 7 * cellWidth(), lineY);

        for (int d = 1; d <= first.daysInMonth(); ++d) {
            const QDate day(first.year(), first.month(), d);
            const QRect cell = dayRect(day);
            // While a drag is active its range is highlighted in place of the shown days, so the
            // user sees what a release would pick.
            const bool picked = m_anchor.isValid() ? day >= dragFrom && day <= dragTo
                                                   : day >= m_shownFirst && day <= lastShown;
            // Fridays use the dimmer colour of the day names unless they are picked.
            QColor text = day.dayOfWeek() == Qt::Friday ? pal.color(QPalette::PlaceholderText)
                                                        : pal.color(QPalette::Text);
            if (picked) {
                p.fillRect(cell, pal.color(QPalette::Highlight));
                text = pal.color(QPalette::HighlightedText);
            }
            // Today's outline is drawn after the highlight fill, so it stays visible on a picked
            // day.
            if (day == today) {
                p.setPen(QPen(pal.color(QPalette::Text), 1));
                p.drawRect(cell.adjusted(0, 0, -1, -1));
            }
            p.setPen(text);
            p.drawText(cell, Qt::AlignCenter, QString::number(d));
        }
    }
}

void DateNavigator::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // The arrows are tested before the days, and each moves the top month by one without changing
    // the shown days.
    if (arrowRect(false).contains(pos)) {
        setFirstMonth(m_firstMonth.addMonths(-1));
        return;
    }
    if (arrowRect(true).contains(pos)) {
        setFirstMonth(m_firstMonth.addMonths(1));
        return;
    }
    const QDate day = dayAt(pos);
    if (!day.isValid())
        return;
    // With Shift the drag is anchored at the first shown day, so the range runs from there to the
    // clicked day in either direction.
    m_anchor = (event->modifiers() & Qt::ShiftModifier) ? m_shownFirst : day;
    m_current = day;
    update();
}

void DateNavigator::mouseMoveEvent(QMouseEvent *event)
{
    // Moves with no drag in progress do nothing.
    if (!m_anchor.isValid())
        return;
    const QDate day = dayAt(event->position().toPoint());
    // A move over a gap or outside the months keeps the last day it was over.
    if (day.isValid() && day != m_current) {
        m_current = day;
        update();
    }
}

void DateNavigator::mouseReleaseEvent(QMouseEvent *)
{
    // Releases that did not follow a press on a day are ignored.
    if (!m_anchor.isValid())
        return;
    QDate from = std::min(m_anchor, m_current);
    const QDate to = std::max(m_anchor, m_current);
    // The drag is cleared before setShownDays so the next paint marks the shown days instead of
    // the drag.
    m_anchor = {};
    m_current = {};
    // daysTo returns qint64. A run longer than maxPickedDays is cut at its end, so a 21-day drag
    // keeps its earlier day and picks 14 days from there.
    const int count = int(std::min<qint64>(from.daysTo(to) + 1, maxPickedDays));
    setShownDays(from, count);
    // The days are marked, and the months moved if needed, before listeners hear of the pick.
    Q_EMIT daysPicked(from, count);
}
