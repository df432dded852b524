/*
 * Replaces a table view's vertical header with one that numbers rows by their place on screen and
 * paints the view's corner button with "#". The constructor installs the header and hooks the
 * corner button through an event filter. paintSection and sectionSizeFromContents then draw and
 * size each row's number, and eventFilter takes over the corner's painting.
 */
#include "RowNumberHeader.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTableView>

RowNumberHeader::RowNumberHeader(QTableView *view) : QHeaderView(Qt::Vertical, view)
{
    // The old header's default row height is read before this header replaces it, so rows keep the
    // height they had.
    const int rowHeight = view->verticalHeader()->defaultSectionSize();
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultSectionSize(rowHeight);
    setDefaultAlignment(Qt::AlignCenter);
    view->setVerticalHeader(this);
    show();
    // The corner button is the view's own; it is painted here to carry the "#".
    for (QAbstractButton *button :
         view->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        // The corner button is matched by class name among the view's direct children. If none
        // matches, m_corner stays null and eventFilter never paints a corner.
        if (button->metaObject()->className() == QByteArrayLiteral("QTableCornerButton")) {
            m_corner = button;
            button->installEventFilter(this);
        }
    }
}

void RowNumberHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    // The number comes from the visual index, not the logical one. A section moved to the top
    // shows 1, whatever its logical index.
    option.text = QString::number(visualIndex(logicalIndex) + 1);
    option.textAlignment = Qt::AlignCenter;
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
}

QSize RowNumberHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // The width fits one '9' per digit of the row count, plus 12 pixels. For example, 1234 rows
    // needs four digits. Taking max with 1 keeps room for one digit when the view is empty.
    const int digits = QString::number(std::max(count(), 1)).size();
    size.setWidth(std::max(size.width(), fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits
                                             + 12));
    return size;
}

bool RowNumberHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_corner && event->type() == QEvent::Paint) {
        QPainter painter(m_corner);
        QStyleOptionHeader option;
        option.initFrom(m_corner);
        option.rect = m_corner->rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.text = QStringLiteral("#");
        option.textAlignment = Qt::AlignCenter;
        m_corner->style()->drawControl(QStyle::CE_Header, &option, &painter, m_corner);
        // Returning true stops the button's own painting, so only the "#" header is drawn.
        return true;
    }
    return QHeaderView::eventFilter(watched, event);
}
