#include "GridView.h"

#include "DbGrid.h"
#include "GridDelegate.h"
#include "GridRowsModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <utility>

GridView::GridView(DbGrid *grid) : QTableView(grid), m_grid(grid), m_delayedEdit(new QTimer(this))
{
    m_delayedEdit->setSingleShot(true);
    connect(m_delayedEdit, &QTimer::timeout, this, &GridView::openDelayedEditor);
}

bool GridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (trigger != SelectedClicked) {
        if (trigger != NoEditTriggers)
            m_delayedEdit->stop();
        return QTableView::edit(index, trigger, event);
    }
    // The release that ends a double click is no click of its own.
    if (std::exchange(m_afterDoubleClick, false))
        return false;
    // A check box answers the click itself.
    if (QTableView::edit(index, NoEditTriggers, event))
        return true;
    if (!(editTriggers() & SelectedClicked) || !(index.flags() & Qt::ItemIsEditable)
        || state() == EditingState)
        return false;
    // Qt's own wait would swallow the keys typed meanwhile, and open the editor after the
    // keyboard has gone elsewhere.
    m_delayedIndex = index;
    m_delayedEdit->start(QApplication::doubleClickInterval());
    return true;
}

void GridView::openDelayedEditor()
{
    const QModelIndex index = m_delayedIndex;
    m_delayedIndex = QPersistentModelIndex();
    if (index.isValid() && index == currentIndex() && hasFocus() && state() != EditingState)
        QTableView::edit(index, AllEditTriggers, nullptr);
}

void GridView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles)
{
    QTableView::dataChanged(topLeft, bottomRight, roles);
    // The program filled in the row under an editor nobody has typed in yet (a new row's
    // defaults): the editor shows what the row holds now, and gives back no stale value.
    const QModelIndex edited = m_editorIndex;
    if (!m_editor || !edited.isValid() || topLeft == bottomRight || edited.row() < topLeft.row()
        || edited.row() > bottomRight.row() || edited.column() < topLeft.column()
        || edited.column() > bottomRight.column() || !GridDelegate::isUntouched(m_editor))
        return;
    if (QAbstractItemDelegate *delegate = itemDelegateForIndex(edited))
        delegate->setEditorData(m_editor, edited);
}

void GridView::mousePressEvent(QMouseEvent *event)
{
    m_delayedEdit->stop();
    m_afterDoubleClick = false;
    QTableView::mousePressEvent(event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_delayedEdit->stop();
    m_afterDoubleClick = true;
    QTableView::mouseDoubleClickEvent(event);
}

void GridView::focusOutEvent(QFocusEvent *event)
{
    // An editor of its own takes the focus; anything else leaves the cell as it is.
    if (!m_editor || QApplication::focusWidget() != m_editor)
        m_delayedEdit->stop();
    QTableView::focusOutEvent(event);
}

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
    // A key typed while a click waits to open the editor opens it with that key.
    m_delayedEdit->stop();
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
