#pragma once

#include <QFrame>

class DbGrid;
class QHBoxLayout;
class QLabel;

// The band above a DbGrid that shows its grouping, one button per grouped column in grouping
// order. A column header dropped on it adds a level; a button's menu removes one.
class GridGroupPanel : public QFrame
{
    Q_OBJECT
public:
    explicit GridGroupPanel(DbGrid *grid);

    // Shows the grid's grouping again.
    void refresh();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    DbGrid *m_grid;
    QHBoxLayout *m_layout;
    QLabel *m_hint;
};
