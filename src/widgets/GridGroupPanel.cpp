/*
 * A panel above the grid that takes dropped column headers as grouping fields and shows the
 * current grouping as a row of buttons. Each button has a menu to ungroup that field or clear all
 * grouping. refresh rebuilds the row from the grid's group fields, so it is called after every
 * grouping change.
 */
#include "GridGroupPanel.h"

#include "DbGrid.h"
#include "GridHeader.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>

namespace {

// The field a dragged header carries, when it is a column of this grid.
QString droppedField(const QMimeData *mime, const DbGrid *grid)
{
    if (!mime || !mime->hasFormat(QLatin1String(GridHeader::mimeType)))
        return {};
    const QString field = QString::fromUtf8(mime->data(QLatin1String(GridHeader::mimeType)));
    // A header from another grid, or one naming no column here, yields an empty field, so the drag
    // is refused.
    return grid->columnOf(field) >= 0 ? field : QString();
}

} // namespace

GridGroupPanel::GridGroupPanel(DbGrid *grid) : QFrame(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("groupPanel"));
    setAcceptDrops(true);
    setFrameShape(QFrame::StyledPanel);
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(6, 4, 6, 4);
    m_hint = new QLabel(QStringLiteral("Drag a column header here to group by that column"), this);
    m_hint->setForegroundRole(QPalette::BrightText);
    m_layout->addWidget(m_hint);
    m_layout->addStretch(1);
}

void GridGroupPanel::refresh()
{
    // Removes every item, deleting the widgets it made before but keeping the hint label, which is
    // added again below.
    while (m_layout->count() > 0) {
        QLayoutItem *item = m_layout->takeAt(0);
        if (item->widget() && item->widget() != m_hint)
            delete item->widget();
        delete item;
    }
    const QStringList fields = m_grid->groupFields();
    m_hint->setVisible(fields.isEmpty());
    m_layout->addWidget(m_hint);
    for (int level = 0; level < fields.size(); ++level) {
        const GridColumn *column = m_grid->column(m_grid->columnOf(fields[level]));
        // Fields that are not columns get no button.
        if (!column)
            continue;
        if (level > 0)
            m_layout->addWidget(new QLabel(QStringLiteral("›"), this));
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("group_") + column->field);
        button->setText(column->caption);
        button->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(button);
        // The field is captured by value, so the menu action does not depend on the column pointer
        // staying valid.
        const QString field = column->field;
        menu->addAction(QStringLiteral("Ungroup"), this,
                        [this, field] { m_grid->ungroup(field); });
        menu->addAction(QStringLiteral("Clear Grouping"), this,
                        [this] { m_grid->setGroupFields({}); });
        button->setMenu(menu);
        m_layout->addWidget(button);
    }
    m_layout->addStretch(1);
}

void GridGroupPanel::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedField(event->mimeData(), m_grid).isEmpty())
        event->acceptProposedAction();
}

void GridGroupPanel::dropEvent(QDropEvent *event)
{
    const QString field = droppedField(event->mimeData(), m_grid);
    if (field.isEmpty())
        return;
    // Appends the field to the grouping; a field already grouped leaves it unchanged.
    m_grid->groupBy(field);
    event->acceptProposedAction();
}
