#pragma once

#include <QAbstractItemView>
#include <QLineEdit>
#include <QModelIndex>

// Opens the editor of a grid cell, as a click into the cell does, and gives its text box: the last
// one shown in the grid, or none when the cell opened no text editor.
inline QLineEdit *openCellEditor(QAbstractItemView *view, const QModelIndex &cell)
{
    view->setCurrentIndex(cell);
    view->edit(cell);
    QLineEdit *editor = nullptr;
    for (QLineEdit *edit : view->viewport()->findChildren<QLineEdit *>()) {
        if (edit->isVisible())
            editor = edit;
    }
    return editor;
}
