/*
 * A horizontal header for a DbGrid that can show a row of filter line edits under its captions,
 * lets a column be dragged off to group by it, and offers a menu for sorting and grouping. The
 * filter boxes are children of the viewport, one per section by logical index. They are rebuilt
 * when the section count changes and placed again on resize, section move and geometry change.
 * While the row shows, sizeHint grows by filterRowHeight and paintSection draws the caption in the
 * upper part only. Editing a box emits filterEdited with its column.
 */
#include "GridHeader.h"

#include "DbGrid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

const char *const GridHeader::mimeType = "application/x-clinic-grid-field";

GridHeader::GridHeader(DbGrid *grid) : QHeaderView(Qt::Horizontal), m_grid(grid)
{
    setSectionsClickable(true);
    connect(this, &QHeaderView::sectionResized, this, &GridHeader::placeFilterBoxes);
    connect(this, &QHeaderView::sectionMoved, this, &GridHeader::placeFilterBoxes);
    connect(this, &QHeaderView::geometriesChanged, this, &GridHeader::placeFilterBoxes);
    // Boxes follow the section count only while the filter row is shown; otherwise none exist.
    connect(this, &QHeaderView::sectionCountChanged, this, [this] {
        if (m_filterRow)
            makeFilterBoxes();
    });
}

int GridHeader::filterRowHeight() const
{
    // One text line plus 10 px; each box sits 2 px in from the strip's top and bottom edges.
    return fontMetrics().height() + 10;
}

QSize GridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // The extra height is what makes room for the boxes, since the view lays out the header by
    // this hint.
    if (m_filterRow)
        size.rheight() += filterRowHeight();
    return size;
}

void GridHeader::setFilterRowVisible(bool visible)
{
    if (visible == m_filterRow)
        return;
    m_filterRow = visible;
    if (visible) {
        makeFilterBoxes();
    } else {
        for (QLineEdit *box : m_boxes)
            delete box;
        // Clearing the list makes filterBox() return null for every column.
        m_boxes.clear();
    }
    // Tells the view the header height changed, then repaints so the captions take the new split.
    updateGeometry();
    Q_EMIT geometriesChanged();
    viewport()->update();
}

QLineEdit *GridHeader::filterBox(int column) const
{
    return column >= 0 && column < int(m_boxes.size()) ? m_boxes[column] : nullptr;
}

void GridHeader::makeFilterBoxes()
{
    const int columns = count();
    // Boxes past the section count are trimmed from the end, and new ones are added for new
    // columns; boxes already present keep their text.
    while (int(m_boxes.size()) > columns) {
        delete m_boxes.back();
        m_boxes.pop_back();
    }
    while (int(m_boxes.size()) < columns) {
        const int column = int(m_boxes.size());
        auto *box = new QLineEdit(viewport());
        box->setObjectName(QStringLiteral("filter%1").arg(column));
        box->setFrame(false);
        box->setClearButtonEnabled(true);
        connect(box, &QLineEdit::textChanged, this,
                [this, column](const QString &text) { Q_EMIT filterEdited(column, text); });
        m_boxes.push_back(box);
    }
    placeFilterBoxes();
}

void GridHeader::placeFilterBoxes()
{
    if (!m_filterRow)
        return;
    // The boxes fill the bottom strip of the viewport, below the captions.
    const int top = viewport()->height() - filterRowHeight();
    for (int column = 0; column < int(m_boxes.size()); ++column) {
        QLineEdit *box = m_boxes[column];
        // A box sits at its section's visual position, so it follows moved sections; hidden
        // sections hide their box.
        if (isSectionHidden(column) || column >= count()) {
            box->hide();
            continue;
        }
        box->setGeometry(sectionViewportPosition(column) + 1, top + 2, sectionSize(column) - 2,
                         filterRowHeight() - 4);
        box->show();
    }
}

void GridHeader::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    placeFilterBoxes();
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!m_filterRow) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QRect caption = rect;
    caption.setHeight(rect.height() - filterRowHeight());
    QHeaderView::paintSection(painter, caption, logicalIndex);
    // The filter strip is filled with the Base colour instead of the section look, so the boxes
    // sit on a plain background.
    painter->fillRect(QRect(rect.left(), caption.bottom() + 1, rect.width(), filterRowHeight()),
                      palette().color(QPalette::Base));
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Only a left press can start the drag to group; -1 means no drag.
    m_pressed = event->button() == Qt::LeftButton ? logicalIndexAt(at) : -1;
    m_pressedAt = at;
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const int away = QApplication::startDragDistance() * 2;
    // Only leaving the header vertically, by more than twice the start-drag distance, starts the
    // drag; horizontal moves stay the header's own section moves.
    if (m_pressed >= 0 && (event->buttons() & Qt::LeftButton) && m_grid->isGroupingEnabled()
        && (at.y() < -away || at.y() > height() + away)) {
        const int column = m_pressed;
        m_pressed = -1;
        // Ends the header's own press: released outside every section, it neither sorts nor
        // moves a column.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-10000, m_pressedAt.y()),
                            event->globalPosition(), Qt::LeftButton, Qt::NoButton,
                            event->modifiers());
        QHeaderView::mouseReleaseEvent(&release);
        dragToGroup(column);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = -1;
    QHeaderView::mouseReleaseEvent(event);
}

void GridHeader::dragToGroup(int column)
{
    const GridColumn *definition = m_grid->column(column);
    if (!definition)
        return;
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(mimeType), definition->field.toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // The picture leaves out the filter strip, and the base-class paint shows the caption alone.
    QPixmap picture(sectionSize(column), height() - (m_filterRow ? filterRowHeight() : 0));
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        QHeaderView::paintSection(&painter, picture.rect(), column);
    }
    drag->setPixmap(picture);
    drag->exec(Qt::MoveAction);
}

void GridHeader::contextMenuEvent(QContextMenuEvent *event)
{
    // A click outside every section finds no column definition and shows no menu.
    const int column = logicalIndexAt(event->pos());
    const GridColumn *definition = m_grid->column(column);
    if (!definition)
        return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Sort Ascending"), this, [this, definition] {
        m_grid->sortBy(definition->field, Qt::AscendingOrder);
    });
    menu.addAction(QStringLiteral("Sort Descending"), this, [this, definition] {
        m_grid->sortBy(definition->field, Qt::DescendingOrder);
    });
    menu.addAction(QStringLiteral("Clear Sorting"), this, [this] { m_grid->sortBy({}); })
        ->setEnabled(!m_grid->sortField().isEmpty());
    if (m_grid->isGroupingEnabled()) {
        menu.addSeparator();
        const QString field = definition->field;
        // Case-insensitive, so either Ungroup or Group By This Column shows, never both.
        if (m_grid->groupFields().contains(field, Qt::CaseInsensitive))
            menu.addAction(QStringLiteral("Ungroup"), this,
                           [this, field] { m_grid->ungroup(field); });
        else
            menu.addAction(QStringLiteral("Group By This Column"), this,
                           [this, field] { m_grid->groupBy(field); });
        QAction *clear = menu.addAction(QStringLiteral("Clear Grouping"), this,
                                        [this] { m_grid->setGroupFields({}); });
        // Clear Grouping is disabled while nothing is grouped.
        clear->setEnabled(!m_grid->groupFields().isEmpty());
    }
    menu.exec(event->globalPos());
}
