#include "GridView.h"

#include "DbGrid.h"
#include "GridDelegate.h"
#include "GridRowsModel.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

GridView::GridView(DbGrid *grid) : QTableView(grid), m_grid(grid) {}

void GridView::commitOpenEditor()
{
    const QPointer<QWidget> editor = m_editor;
    if (!editor)
        return;
    // Writing the value may bring up a message, whose event loop may close the editor.
    const GridDelegate::EditorGuard guard(m_grid->m_delegate);
    commitData(editor);
    if (editor && m_editor == editor)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void GridView::discardOpenEditor()
{
    if (QWidget *editor = m_editor)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool GridView::event(QEvent *event)
{
    // Tab belongs to the grid's cell rule, not to the window's focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            m_grid->advance(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier),
                            false);
            return true;
        }
    }
    return QTableView::event(event);
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (state() != EditingState) {
            m_grid->advance(true, false);
            return;
        }
        break;
    case Qt::Key_Backspace:
        // Takes back the last character typed into the incremental search.
        if (state() != EditingState && !(currentIndex().flags() & Qt::ItemIsEditable)) {
            m_grid->incrementalSearch(QStringLiteral("\b"));
            return;
        }
        break;
    case Qt::Key_Escape:
        if (m_grid->isEditing()) {
            m_grid->cancel();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void GridView::keyboardSearch(const QString &search)
{
    m_grid->incrementalSearch(search);
}

void GridView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    paintGroupCaptions();
    if (!model() || model()->rowCount() > 0 || m_grid->emptyText().isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop
                     | Qt::TextWordWrap, m_grid->emptyText());
}

void GridView::paintGroupCaptions()
{
    const GridRowsModel *rows = m_grid->m_rows;
    if (rows->criteria().groupFields.isEmpty() || rows->rowCount() == 0)
        return;
    QPainter painter(viewport());
    const int first = std::max(rowAt(0), 0);
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = rows->rowCount() - 1;
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    const int indent = fontMetrics().height();
    for (int row = first; row <= last; ++row) {
        if (rows->kind(row) != GridRowsModel::Kind::GroupCaption)
            continue;
        const QRect band(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
        painter.fillRect(band, palette().color(QPalette::AlternateBase).darker(108));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(band.bottomLeft(), band.bottomRight());
        painter.setPen(palette().color(QPalette::Text));
        const int inset = 6 + rows->level(row) * indent;
        const Qt::Alignment align =
            QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
        painter.drawText(band.adjusted(inset, 0, -inset, 0), align, rows->captionText(row));
    }
}
