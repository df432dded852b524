/*
 * A narrow vertical header that paints a marker for the grid's current row on top of the normal
 * sections: an arrow while browsing, a pencil while editing and a six-spoked star while inserting.
 * Each paint reads the current view row and the row state from the DbGrid.
 */
#include "GridRowIndicator.h"

#include "DbGrid.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

GridRowIndicator::GridRowIndicator(DbGrid *grid) : QHeaderView(Qt::Vertical), m_grid(grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setFixedWidth(18);
}

void GridRowIndicator::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    const int row = m_grid->currentViewRow();
    // No marker is drawn when there is no current row, the row is out of range, or the row is
    // hidden.
    if (row < 0 || row >= count() || isSectionHidden(row))
        return;
    const QRect rect(0, sectionViewportPosition(row), viewport()->width(), sectionSize(row));
    // Skips drawing when the repainted region does not touch the current row.
    if (!rect.intersects(event->rect()))
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1.5));
    painter.setBrush(palette().color(QPalette::ButtonText));
    const QPointF mid = QRectF(rect).center();
    // A quarter of the shorter side: an 18 by 30 section gives 4.5.
    const qreal size = std::min(rect.width(), rect.height()) / 4.0;
    switch (m_grid->rowState()) {
    case DbGrid::RowState::Browsing: {
        QPainterPath arrow;
        // The arrow points along the reading direction, and is mirrored in right-to-left layouts.
        const qreal direction = isRightToLeft() ? -1 : 1;
        arrow.moveTo(mid.x() - direction * size * 0.7, mid.y() - size);
        arrow.lineTo(mid.x() + direction * size * 0.8, mid.y());
        arrow.lineTo(mid.x() - direction * size * 0.7, mid.y() + size);
        arrow.closeSubpath();
        painter.drawPath(arrow);
        break;
    }
    case DbGrid::RowState::Editing:
        // A pencil: a slanted stroke with its point down.
        painter.drawLine(QPointF(mid.x() - size, mid.y() + size),
                         QPointF(mid.x() + size, mid.y() - size));
        painter.drawLine(QPointF(mid.x() - size, mid.y() + size),
                         QPointF(mid.x() - size * 0.4, mid.y() + size));
        break;
    case DbGrid::RowState::Inserting:
        // Three strokes through the centre, rotated 0, 60 and 120 degrees, make six spokes.
        for (int i = 0; i < 3; ++i) {
            painter.save();
            painter.translate(mid);
            painter.rotate(60.0 * i);
            painter.drawLine(QPointF(0, -size), QPointF(0, size));
            painter.restore();
        }
        break;
    }
}
