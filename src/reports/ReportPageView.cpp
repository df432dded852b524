/*
 * Draws one page of a prepared report inside a widget that is sized to that page at the current
 * zoom, plus a fixed grey margin. Each setter changes the report, the page, the zoom or the
 * highlighted object, then recomputes the size hint and repaints. paintEvent converts millimetres
 * to pixels through pixelsPerMm, lets the report paint the page into a white rectangle, and
 * overlays the highlighted object's box. The widget holds only a pointer to the report, so whoever
 * calls setReport must keep that report alive while the widget shows it.
 */
#include "ReportPageView.h"

#include <QPainter>

namespace reports {

namespace {
constexpr int kMargin = 12; // grey border around the page, in pixels
}

ReportPageView::ReportPageView(QWidget *parent) : QWidget(parent)
{
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
}

void ReportPageView::setReport(const PreparedReport *report)
{
    m_report = report;
    m_page = 0;
    // A new report starts on its first page with no highlight, since an object index from the
    // previous report means nothing in this one.
    m_highlight = -1;
    updateGeometry();
    adjustSize();
    update();
}

void ReportPageView::setPage(int page)
{
    m_page = page;
    m_highlight = -1;
    updateGeometry();
    adjustSize();
    update();
}

void ReportPageView::setZoom(double zoom)
{
    // Out-of-range zooms are clamped, so 10 becomes 8.0 and 0 becomes 0.1.
    m_zoom = qBound(0.1, zoom, 8.0);
    updateGeometry();
    adjustSize();
    update();
}

void ReportPageView::setHighlight(int object)
{
    m_highlight = object;
    update();
}

double ReportPageView::pixelsPerMm() const
{
    // Logical pixels per inch divided by 25.4 mm per inch, times the zoom; at 96 dpi and zoom 1
    // this is about 3.78 pixels per millimetre.
    return logicalDpiX() / 25.4 * m_zoom;
}

QSizeF ReportPageView::pageSizeMm() const
{
    // Without a report, or with a page outside the report, the size falls back to A4 in
    // millimetres.
    if (!m_report || m_page < 0 || m_page >= m_report->pageCount())
        return QSizeF(210, 297);
    return m_report->pages[size_t(m_page)].size;
}

QSize ReportPageView::sizeHint() const
{
    const QSizeF mm = pageSizeMm();
    // For example, A4 at 3.78 px/mm gives ceil(793.7) = 794, plus 24 for the two margins, which is
    // 818 pixels wide.
    return QSize(qCeil(mm.width() * pixelsPerMm()) + 2 * kMargin,
                 qCeil(mm.height() * pixelsPerMm()) + 2 * kMargin);
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    if (!m_report || m_report->isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF mm = pageSizeMm();
    const double scale = pixelsPerMm();
    const QRectF page(kMargin, kMargin, mm.width() * scale, mm.height() * scale);
    // The shadow is offset by 3 px and drawn first, so the white page covers all of it except a
    // strip on the right and bottom edges.
    painter.fillRect(page.translated(3, 3), QColor(0, 0, 0, 60));
    painter.fillRect(page, Qt::white);
    m_report->paintPage(painter, m_page, page);
    const auto &objects = m_report->pages[size_t(m_page)].objects;
    if (m_highlight >= 0 && m_highlight < int(objects.size())) {
        const QRectF r = objects[size_t(m_highlight)].rect;
        // Object rectangles are in millimetres from the page's top-left corner, so they are scaled
        // and then shifted by the page origin.
        const QRectF box(page.left() + r.left() * scale, page.top() + r.top() * scale,
                         r.width() * scale, r.height() * scale);
        painter.fillRect(box, QColor(255, 220, 0, 90));
        painter.setPen(QPen(QColor(230, 120, 0), 2));
        painter.drawRect(box);
    }
}

} // namespace reports
