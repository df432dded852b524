#pragma once

#include <QAbstractItemView>
#include <QLineEdit>
#include <QModelIndex>
#include <QPointer>
#include <QTest>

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

// Types the text into the cell's editor and presses Enter, as the user does. True when the cell
// refused it: the editor is still open on the text, and is then closed with Esc.
inline bool typeIsRefused(QAbstractItemView *view, const QModelIndex &cell, const QString &text)
{
    const QPointer<QLineEdit> editor = openCellEditor(view, cell);
    if (!editor)
        return false;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    const bool refused = editor && editor->isVisible() && editor->text() == text;
    if (refused)
        QTest::keyClick(editor, Qt::Key_Escape);
    return refused;
}
