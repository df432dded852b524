#pragma once

#include "ReportDesigner.h"

#include <QWidget>

namespace reports {

// The designer's page: bands stacked under their captions, objects drawn as they print with
// their expressions unexpanded. Click selects, drag moves, drag at the lower right corner
// resizes, Delete removes the selected object.
class DesignerCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit DesignerCanvas(ReportDesigner *designer);

    QSize sizeHint() const override;
    double pixelsPerMm() const;
    // The band's body (without its caption) in widget pixels.
    QRectF bandBody(int band) const;
    // Where an object lies in widget pixels.
    QRectF objectRect(const ReportDesigner::ObjectRef &ref) const;
    ReportDesigner::ObjectRef objectAt(const QPointF &pos) const;
    int bandAt(const QPointF &pos) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Drag { None, Move, Resize };

    ReportDesigner *m_designer;
    Drag m_drag = Drag::None;
    QPointF m_pressPos;
    QRectF m_startRect; // mm
};

} // namespace reports
