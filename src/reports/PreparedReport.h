#pragma once

#include "ReportTemplate.h"

#include <QSizeF>
#include <QStringList>
#include <vector>

class QImage;
class QPainter;
class QPrinter;

namespace reports {

class PdfTextLayer;

// A found object: page and object index; page -1 when nothing was found.
struct PageHit
{
    int page = -1;
    int object = -1;
    bool isValid() const { return page >= 0; }
};

// A group of the report as the outline lists it: where its header printed, and how deep it
// lies among the groups (0 for the outermost).
struct OutlineEntry
{
    QString caption;
    int page = 0;
    double top = 0; // mm from the page's top
    int level = 0;
};

struct PreparedPage
{
    QSizeF size; // mm
    std::vector<ReportObject> objects; // final texts, placed on the page
};

// The pages of a prepared report: what is drawn where. Painted on any QPainter, saved to and
// loaded from a file of its own, exported to PDF and printed.
class PreparedReport
{
public:
    std::vector<PreparedPage> pages;
    std::vector<OutlineEntry> outline; // in printing order

    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.empty(); }

    // Paints the page scaled into target (device units of the painter).
    void paintPage(QPainter &painter, int index, const QRectF &target,
                   PdfTextLayer *textLayer = nullptr) const;
    QImage renderPage(int index, double dpi) const;

    // The texts of a page's text and barcode objects, in drawing order.
    QStringList pageTexts(int index) const;

    using Hit = PageHit;
    // The next text object after `after` (or from the start) whose text contains `text`,
    // without regard to case.
    Hit find(const QString &text, Hit after = {}) const;

    // The file's text reads as the letters printed, Arabic ligatures included.
    bool exportPdf(const QString &path, QString *error = nullptr) const;
    // Prints every page, or the pages from..to (1-based) when given.
    bool print(QPrinter &printer, int fromPage = 0, int toPage = 0) const;

    // The prepared report file: a header, then each page and its objects.
    bool save(const QString &path, QString *error = nullptr) const;
    bool load(const QString &path, QString *error = nullptr);
    QByteArray toBytes() const;
    bool fromBytes(const QByteArray &bytes);
};

} // namespace reports
