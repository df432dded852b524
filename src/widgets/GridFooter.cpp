/*
 * Paints the row of footer totals under the grid and widens any column whose text does not fit.
 * While painting, each text is passed to widenFor, which records the largest width needed per
 * column and starts a zero-interval single-shot timer. fitColumns then resizes those columns after
 * the paint and forgets the widths. Cells are placed by the header's viewport positions plus the
 * viewport's offset from the footer, so they follow horizontal scrolling.
 */
#include "GridFooter.h"

#include "DbGrid.h"
#include "GridView.h"

#include <QHeaderView>
#include <algorithm>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

namespace {

// The text's place in its column: the frame drawn one and two pixels in, the text four and five.
constexpr int kTextMargins = 4 + 5;

} // namespace

GridFooter::GridFooter(DbGrid *grid) : QWidget(grid), m_grid(grid)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_fit.setSingleShot(true);
    m_fit.setInterval(0);
    connect(&m_fit, &QTimer::timeout, this, &GridFooter::fitColumns);
}

int GridFooter::widthFor(const QString &text) const
{
    QFont bold = font();
    bold.setBold(true);
    // Measured in bold, as paintEvent draws it. Text with an advance of 40 pixels needs 40 + 9 + 2
    // = 51.
    return QFontMetrics(bold).horizontalAdvance(text) + kTextMargins + 2;
}

void GridFooter::widenFor(int column, const QString &text)
{
    const int needed = widthFor(text);
    if (m_grid->m_view->horizontalHeader()->sectionSize(column) >= needed)
        return;
    int &wanted = m_wanted[column];
    // Several texts for one column in the same pass keep the widest need.
    wanted = std::max(wanted, needed);
    // Restarting the single-shot timer folds every widening from this paint into one fitColumns
    // call.
    m_fit.start();
}

void GridFooter::fitColumns()
{
    QHeaderView *header = m_grid->m_view->horizontalHeader();
    for (auto it = m_wanted.cbegin(); it != m_wanted.cend(); ++it) {
        // Checked again, because the column may have been removed, hidden or widened since the
        // paint.
        if (it.key() < header->count() && !header->isSectionHidden(it.key())
            && header->sectionSize(it.key()) < it.value())
            header->resizeSection(it.key(), it.value());
    }
    m_wanted.clear();
}

QSize GridFooter::sizeHint() const
{
    return {100, fontMetrics().height() + 8};
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(rect().topLeft(), rect().topRight());

    const GridView *view = m_grid->m_view;
    const QHeaderView *header = view->horizontalHeader();
    // The x of the viewport's left edge in footer coordinates, so footer cells line up under the
    // scrolled columns.
    const int offset = view->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::ButtonText));
    // Clipped to the viewport's span, so columns scrolled out of view do not draw over the
    // footer's left margin.
    painter.setClipRect(QRect(offset, 0, view->viewport()->width(), height()));
    for (int col = 0; col < int(m_grid->columns().size()); ++col) {
        const GridColumn &column = m_grid->columns()[col];
        if (column.footer == GridColumn::Footer::None || header->isSectionHidden(col))
            continue;
        const QRect cell(offset + header->sectionViewportPosition(col), 0, header->sectionSize(col),
                         height());
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(cell.adjusted(1, 2, -2, -2));
        painter.setPen(palette().color(QPalette::ButtonText));
        const QString text = m_grid->footerText(column.field);
        widenFor(col, text);
        // Lined up as the column's numbers are, mirrored in a right-to-left window.
        painter.drawText(cell.adjusted(4, 0, -5, 0),
                         QStyle::visualAlignment(layoutDirection(),
                                                 Qt::AlignRight | Qt::AlignVCenter),
                         text);
    }
}
