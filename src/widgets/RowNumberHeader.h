#pragma once

#include <QHeaderView>

class QTableView;

// The row indicator of a grid: "#" in its corner and each row's 1-based number as shown,
// whatever order the rows are sorted in.
class RowNumberHeader : public QHeaderView
{
    Q_OBJECT
public:
    // Puts itself on the view as its vertical header and shows it.
    explicit RowNumberHeader(QTableView *view);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QWidget *m_corner = nullptr;
};
