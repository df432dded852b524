#pragma once

#include <QPointer>
#include <QPersistentModelIndex>
#include <QTableView>

class QTimer;

class DbGrid;

// The table part of a DbGrid: hands Enter, Tab and Esc to the grid's editing rules and typing
// in a cell that cannot be edited to its incremental search, draws the group captions across
// the row and the empty-grid text, and lets the grid commit or drop an open cell editor.
//
// A click on the selected cell opens its editor once a double click can no longer follow; a key
// typed meanwhile opens it at once with that key, and the editor never opens once the keyboard
// has gone elsewhere. In a view whose double click is not an edit, a double click on an open
// editor is a double click on its cell.
class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(DbGrid *grid);

    QWidget *openEditor() const { return m_editor; }
    void setOpenEditor(QWidget *editor, const QModelIndex &index = {})
    {
        m_editor = editor;
        m_editorIndex = index;
    }
    QModelIndex openEditorIndex() const { return m_editorIndex; }
    // Writes the open editor's value into the row and closes it.
    void commitOpenEditor();
    // Closes the open editor without writing its value.
    void discardOpenEditor();

    void keyboardSearch(const QString &search) override;
    using QTableView::edit;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = {}) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void paintGroupCaptions();
    void openDelayedEditor();

    DbGrid *m_grid;
    QPointer<QWidget> m_editor;
    QPersistentModelIndex m_editorIndex;
    QTimer *m_delayedEdit;
    QPersistentModelIndex m_delayedIndex;
    bool m_afterDoubleClick = false;
};
