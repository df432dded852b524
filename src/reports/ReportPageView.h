#pragma once

#include "PreparedReport.h"

#include <QWidget>

namespace reports {

// One prepared page on screen, at a zoom, with an optional highlighted object.
class ReportPageView : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPageView(QWidget *parent = nullptr);

    void setReport(const PreparedReport *report);
    void setPage(int page);
    int page() const { return m_page; }
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    void setHighlight(int object); // -1: none
    int highlight() const { return m_highlight; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double pixelsPerMm() const;
    QSizeF pageSizeMm() const;

    const PreparedReport *m_report = nullptr;
    int m_page = 0;
    double m_zoom = 1.0;
    int m_highlight = -1;
};

} // namespace reports
