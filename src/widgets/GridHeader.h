#pragma once

#include <QHeaderView>
#include <QPoint>
#include <vector>

class DbGrid;
class QLineEdit;

// The column header of a DbGrid. Under the captions it can show the filter row, one box per
// column; a header dragged off onto the group panel, or the header's menu, groups by that
// column.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    // What a header drag carries to the group panel: the column's field.
    static const char *const mimeType;

    explicit GridHeader(DbGrid *grid);

    void setFilterRowVisible(bool visible);
    bool isFilterRowVisible() const { return m_filterRow; }
    // The filter box under a column (model column); null without a filter row.
    QLineEdit *filterBox(int column) const;
    // Places the filter boxes under their columns again.
    void placeFilterBoxes();

    QSize sizeHint() const override;

Q_SIGNALS:
    void filterEdited(int column, const QString &text);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int filterRowHeight() const;
    void makeFilterBoxes();
    void dragToGroup(int column);

    DbGrid *m_grid;
    bool m_filterRow = false;
    std::vector<QLineEdit *> m_boxes;
    int m_pressed = -1;
    QPoint m_pressedAt;
};
