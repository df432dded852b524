/*
 * Draws and edits a ReportDesigner's template. Each band is a caption strip of fixed pixels
 * followed by a body sized from millimetres at the logical DPI. bandBody is the one place that
 * lays bands out, and objectRect, the hit tests and painting all build on it. A press selects
 * through the designer and records the start rectangle. A move measures the offset from the press
 * in millimetres, snaps it to half millimetres and sends it back as a move or a resize.
 */
#include "DesignerCanvas.h"

#include "ReportRenderer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace reports {

namespace {
constexpr double kMargin = 16;  // pixels around the page
constexpr double kCaption = 18; // pixels of a band's caption strip
constexpr double kHandle = 7;   // pixels of the resize handle

double snap(double mm)
{
    // Rounds to the nearest half millimetre: 12.3 gives qRound(24.6) = 25, so 12.5, and 12.2 gives
    // 24, so 12.0.
    return qRound(mm * 2) / 2.0;
}
} // namespace

DesignerCanvas::DesignerCanvas(ReportDesigner *designer) : QWidget(designer), m_designer(designer)
{
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
    setMouseTracking(true);
    connect(designer, &ReportDesigner::templateChanged, this, [this] {
        // The size hint depends on the band heights and the page size, so a template change asks
        // for a new layout and size before repainting.
        updateGeometry();
        adjustSize();
        update();
    });
}

double DesignerCanvas::pixelsPerMm() const
{
    // At 96 logical DPI this is 96 / 25.4 ≈ 3.78 pixels per millimetre; the horizontal DPI is used
    // for both axes.
    return logicalDpiX() / 25.4;
}

QRectF DesignerCanvas::bandBody(int band) const
{
    const ReportTemplate &t = m_designer->reportTemplate();
    const double s = pixelsPerMm();
    // Each band adds its caption and then its body: with a 10 mm top margin at 3.78 px/mm, band
    // 0's body starts at 16 + 37.8 + 18 = 71.8 px.
    double y = kMargin + t.page.topMargin * s;
    for (int i = 0; i < int(t.bands.size()); ++i) {
        y += kCaption;
        const double h = t.bands[size_t(i)].height * s;
        if (i == band)
            return QRectF(kMargin + t.page.leftMargin * s, y, t.page.contentWidth() * s, h);
        y += h;
    }
    return {};
}

QSize DesignerCanvas::sizeHint() const
{
    const ReportTemplate &t = m_designer->reportTemplate();
    const double s = pixelsPerMm();
    double height = (t.page.topMargin + t.page.bottomMargin) * s;
    for (const ReportBand &band : t.bands)
        height += kCaption + band.height * s;
    height = qMax(height, t.page.pageHeight() * s);
    return QSize(int(t.page.pageWidth() * s + 2 * kMargin), int(height + 2 * kMargin));
}

QRectF DesignerCanvas::objectRect(const ReportDesigner::ObjectRef &ref) const
{
    const ReportObject *o = m_designer->object(ref);
    if (!o)
        return {};
    const double s = pixelsPerMm();
    const QRectF body = bandBody(ref.band);
    // The object rectangle is in millimetres relative to its band body, and its width and height
    // are held to at least 3 px so that zero-sized objects can still be clicked.
    return QRectF(body.left() + o->rect.left() * s, body.top() + o->rect.top() * s,
                  qMax(o->rect.width() * s, 3.0), qMax(o->rect.height() * s, 3.0));
}

ReportDesigner::ObjectRef DesignerCanvas::objectAt(const QPointF &pos) const
{
    const ReportTemplate &t = m_designer->reportTemplate();
    // Bands and objects are searched from last to first, the reverse of paint order, so the object
    // drawn on top wins; each rectangle is widened by 2 px for easier hits.
    for (int b = int(t.bands.size()) - 1; b >= 0; --b) {
        for (int o = int(t.bands[size_t(b)].objects.size()) - 1; o >= 0; --o) {
            if (objectRect({b, o}).adjusted(-2, -2, 2, 2).contains(pos))
                return {b, o};
        }
    }
    return {};
}

int DesignerCanvas::bandAt(const QPointF &pos) const
{
    const ReportTemplate &t = m_designer->reportTemplate();
    for (int b = 0; b < int(t.bands.size()); ++b) {
        const QRectF body = bandBody(b);
        // The hit area includes the caption strip above the body and runs from the left margin to
        // the widget's right edge.
        if (QRectF(kMargin, body.top() - kCaption, width(), body.height() + kCaption).contains(pos))
            return b;
    }
    return -1;
}

void DesignerCanvas::paintEvent(QPaintEvent *)
{
    const ReportTemplate &t = m_designer->reportTemplate();
    const double s = pixelsPerMm();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize hint = sizeHint();
    painter.fillRect(QRectF(kMargin, kMargin, t.page.pageWidth() * s, hint.height() - 2 * kMargin),
                     Qt::white);
    for (int b = 0; b < int(t.bands.size()); ++b) {
        const ReportBand &band = t.bands[size_t(b)];
        const QRectF body = bandBody(b);
        const QRectF caption(kMargin, body.top() - kCaption, t.page.pageWidth() * s, kCaption);
        painter.fillRect(caption, b == m_designer->selectedBand() ? QColor(255, 226, 160)
                                                                   : QColor(225, 232, 245));
        QString title = ReportTemplate::bandTypeName(band.type);
        if (!band.dataset.isEmpty())
            title += QStringLiteral(": ") + band.dataset;
        if (!band.condition.isEmpty())
            title += QStringLiteral(": ") + band.condition;
        painter.setPen(Qt::darkGray);
        painter.drawText(caption.adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
        painter.setPen(QPen(QColor(190, 190, 190), 1, Qt::DotLine));
        painter.drawRect(body);

        painter.save();
        // Inside the band the painter works in millimetres, so objects use their own coordinates;
        // a pen width of 0 still draws a one-pixel line despite the scale.
        painter.translate(body.topLeft());
        painter.scale(s, s);
        for (const ReportObject &o : band.objects) {
            ReportRenderer::paintObject(painter, o);
            if (o.kind == ObjectKind::Picture && o.image.isNull()) {
                painter.setPen(QPen(Qt::gray, 0));
                painter.drawRect(o.rect);
                painter.drawLine(o.rect.topLeft(), o.rect.bottomRight());
                painter.drawLine(o.rect.topRight(), o.rect.bottomLeft());
            }
        }
        painter.restore();
    }
    // The selection is drawn after restore, in widget pixels, so its dashes and handle keep a
    // fixed size.
    const ReportDesigner::ObjectRef selected = m_designer->selected();
    if (selected.isValid()) {
        const QRectF r = objectRect(selected);
        painter.setPen(QPen(QColor(0, 110, 220), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        const QSizeF handle(kHandle, kHandle);
        painter.fillRect(QRectF(r.bottomRight() - QPointF(kHandle, kHandle), handle),
                         QColor(0, 110, 220));
    }
}

void DesignerCanvas::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    const QPointF pos = event->position();
    const ReportDesigner::ObjectRef ref = objectAt(pos);
    if (ref.isValid()) {
        m_designer->select(ref);
        const QRectF r = objectRect(ref);
        // The handle's hit area is the drawn 7 px square, extended 2 px past the object's lower
        // right corner.
        const bool corner = QRectF(r.bottomRight() - QPointF(kHandle, kHandle),
                                   QSizeF(kHandle + 2, kHandle + 2))
                                .contains(pos);
        m_drag = corner ? Drag::Resize : Drag::Move;
        m_pressPos = pos;
        // The start rectangle is kept in millimetres, and each move is measured from it, so
        // snapping errors do not add up.
        m_startRect = m_designer->object(ref)->rect;
    } else {
        m_designer->selectBand(bandAt(pos));
        m_drag = Drag::None;
    }
    update();
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const ReportDesigner::ObjectRef ref = m_designer->selected();
    if (m_drag == Drag::None || !ref.isValid())
        return;
    const QPointF delta = (event->position() - m_pressPos) / pixelsPerMm();
    if (m_drag == Drag::Move) {
        m_designer->moveObject(ref, QPointF(snap(m_startRect.left() + delta.x()),
                                            snap(m_startRect.top() + delta.y())));
    } else {
        m_designer->resizeObject(ref, QSizeF(snap(m_startRect.width() + delta.x()),
                                             snap(m_startRect.height() + delta.y())));
    }
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent *)
{
    m_drag = Drag::None;
}

void DesignerCanvas::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && m_designer->selected().isValid()) {
        // Delete is consumed only when an object is selected; otherwise the key goes to QWidget.
        m_designer->removeObject(m_designer->selected());
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace reports
