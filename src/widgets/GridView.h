#pragma once

#include <QPointer>
#include <QTableView>

class DbGrid;

// The table part of a DbGrid: hands Enter, Tab and Esc to the grid's editing rules, shows
// the empty-grid text, and lets the grid commit or drop an open cell editor.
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

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    DbGrid *m_grid;
    QPointer<QWidget> m_editor;
};
