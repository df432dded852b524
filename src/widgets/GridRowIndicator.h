#pragma once

#include <QHeaderView>

class DbGrid;

// The narrow column left of a DbGrid's rows that marks the current row: an arrow, a pencil
// while it is being edited, a star while it is a new row not yet stored.
class GridRowIndicator : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridRowIndicator(DbGrid *grid);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DbGrid *m_grid;
};
