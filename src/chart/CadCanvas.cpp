#include "CadCanvas.h"

#include "CanvasModel.h"
#include "ChartRenderer.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

CadCanvas::CadCanvas(CanvasModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("MyCAD1"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_model, &CanvasModel::changed, this, qOverload<>(&QWidget::update));
}

void CadCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    ChartRenderer::render(painter, m_model->drawing(), m_model->renderOptions());
}

void CadCanvas::mousePressEvent(QMouseEvent *event)
{
    m_model->mousePress(event->position(), event->button(), event->modifiers());
}

void CadCanvas::mouseMoveEvent(QMouseEvent *event)
{
    m_model->mouseMove(event->position(), event->buttons());
}

void CadCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    m_model->mouseRelease(event->position(), event->button());
}

void CadCanvas::leaveEvent(QEvent *event)
{
    m_model->mouseMove(QPointF(-1e6, -1e6), Qt::NoButton);
    QWidget::leaveEvent(event);
}

bool CadCanvas::event(QEvent *event)
{
    // The caption of the shape under the mouse as a tip (treatment copies keep their date and
    // item there).
    if (event->type() == QEvent::ToolTip) {
        auto help = static_cast<QHelpEvent *>(event);
        const TMyShape *shape = m_model->shapeAt(help->pos());
        if (shape && shape->CaptionShow && !shape->Caption.isEmpty())
            QToolTip::showText(help->globalPos(), shape->Caption, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
