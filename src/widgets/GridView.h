#pragma once

#include <QPointer>
#include <QTableView>

class DbGrid;

// The table part of a DbGrid: hands Enter, Tab and Esc to the grid's editing rules and typing
// in a cell that cannot be edited to its incremental search, draws the group captions across
// the row and the empty-grid text, and lets the grid commit or drop an open cell editor.
class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(DbGrid *grid);

    QWidget *openEditor() const { return m_editor; }
    void setOpenEditor(QWidget *editor) { m_editor = editor; }
    // Writes the open editor's value into the row and closes it.
    void commitOpenEditor();
    // Closes the open editor without writing its value.
    void discardOpenEditor();

    void keyboardSearch(const QString &search) override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void paintGroupCaptions();

    DbGrid *m_grid;
    QPointer<QWidget> m_editor;
};
