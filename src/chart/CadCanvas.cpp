/*
 * Paints the model's drawing centred across the widget and shifts each mouse position by that same
 * origin before passing it on. The model therefore works in unshifted coordinates, and painting,
 * hit tests and tips agree.
 */
#include "CadCanvas.h"

#include "CanvasModel.h"
#include "chart/drawing/ChartRenderer.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

CadCanvas::CadCanvas(CanvasModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("MyCAD1"));
    setMouseTracking(true);
    // paintEvent fills every pixel white first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_model, &CanvasModel::changed, this, qOverload<>(&QWidget::update));
}

QPointF CadCanvas::origin() const
{
    // A window wider than the drawing shows it in the middle.
    const double drawn = m_model->drawing().Width * m_model->zoom();
    // A 600-wide drawing at zoom 1.5 spans 900, so a 1000-wide window puts the origin at x 50; a
    // narrower window gets 0, never a negative offset.
    return QPointF(std::max(0.0, (width() - drawn) / 2), 0);
}

void CadCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    RenderOptions options = m_model->renderOptions();
    options.offset = origin();
    ChartRenderer::render(painter, m_model->drawing(), options);
}

void CadCanvas::mousePressEvent(QMouseEvent *event)
{
    m_model->mousePress(event->position() - origin(), event->button(), event->modifiers());
}

void CadCanvas::mouseMoveEvent(QMouseEvent *event)
{
    m_model->mouseMove(event->position() - origin(), event->buttons());
}

void CadCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    m_model->mouseRelease(event->position() - origin(), event->button());
}

void CadCanvas::leaveEvent(QEvent *event)
{
    // A point far off the drawing hits no shape, so the hot shape clears when the mouse leaves,
    // and NoButton ends any drag.
    m_model->mouseMove(QPointF(-1e6, -1e6), Qt::NoButton);
    QWidget::leaveEvent(event);
}

bool CadCanvas::event(QEvent *event)
{
    // The caption of the shape under the mouse as a tip (treatment copies keep their date and
    // item there).
    if (event->type() == QEvent::ToolTip) {
        auto help = static_cast<QHelpEvent *>(event);
        const TMyShape *shape = m_model->shapeAt(help->pos() - origin());
        if (shape && shape->CaptionShow && !shape->Caption.isEmpty())
            QToolTip::showText(help->globalPos(), shape->Caption, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
