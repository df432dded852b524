#pragma once

#include <QWidget>

class DbGrid;

// The row under a DbGrid that shows the sums or counts of its columns, lined up with them.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(DbGrid *grid);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DbGrid *m_grid;
};
