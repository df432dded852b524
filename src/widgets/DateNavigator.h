#pragma once

#include <QDate>
#include <QRect>
#include <QWidget>

// Three months one above the other, each a grid of weeks starting on Saturday. A click picks one
// day, a drag (or Shift and click) picks consecutive days; the days picked are the days the
// scheduler shows, and they are marked here.
class DateNavigator : public QWidget
{
    Q_OBJECT
public:
    static constexpr int monthCount = 3;
    static constexpr int maxPickedDays = 14;

    explicit DateNavigator(QWidget *parent = nullptr);

    // The month shown on top (any day of it).
    void setFirstMonth(const QDate &month);
    QDate firstMonth() const { return m_firstMonth; }
    // The days marked as shown; the months follow when the first of them is out of sight.
    void setShownDays(const QDate &first, int count);

    // Where a day is drawn; empty when its month is not shown.
    QRect dayRect(const QDate &day) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void daysPicked(const QDate &first, int count);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int cellWidth() const;
    int cellHeight() const;
    int titleHeight() const;
    int monthHeight() const;
    QDate dayAt(const QPoint &pos) const;
    QRect arrowRect(bool forward) const;
    int dayColumn(const QDate &day) const; // 0 for Saturday

    QDate m_firstMonth;
    QDate m_shownFirst;
    int m_shownCount = 1;
    QDate m_anchor;  // where a drag started
    QDate m_current; // where it is now
};
