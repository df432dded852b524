#pragma once

#include <QWidget>

class CanvasModel;

// The chart's canvas (MyCAD1): paints a CanvasModel with the chart renderer and forwards the
// mouse to it. All editing lives in the model, which the owner keeps.
class CadCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit CadCanvas(CanvasModel *model, QWidget *parent = nullptr);

    CanvasModel *model() const { return m_model; }
    QSize sizeHint() const override { return QSize(1000, 600); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Where the drawing's origin lies on the widget.
    QPointF origin() const;

    CanvasModel *m_model;
};
