#pragma once

#include <QHash>
#include <QTimer>
#include <QWidget>

class DbGrid;

// The row under a DbGrid that shows the sums or counts of its columns, lined up with them. A sum
// wider than its column widens the column, as does one of a group's footer: a total is shown
// whole, never as the last few of its digits.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(DbGrid *grid);

    QSize sizeHint() const override;

    // A footer text of the column painted now: the column is widened after the paint when the
    // text does not fit it.
    void widenFor(int column, const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The width a column needs to show its footer's text whole.
    int widthFor(const QString &text) const;
    // Widens the columns whose footer text did not fit.
    void fitColumns();

    DbGrid *m_grid;
    // Columns are widened after the paint that found them too narrow, not during it.
    QTimer m_fit;
    QHash<int, int> m_wanted; // column -> width its footer texts need
};
