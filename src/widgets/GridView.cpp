#include "GridView.h"

#include "DbGrid.h"
#include "GridDelegate.h"

#include <QKeyEvent>
#include <QPainter>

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

void GridView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (!model() || model()->rowCount() > 0 || m_grid->emptyText().isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop
                     | Qt::TextWordWrap, m_grid->emptyText());
}
