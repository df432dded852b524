#pragma once

#include "ReportTemplate.h"

#include <QFont>

class QPainter;

namespace reports {

class PdfTextLayer;

// The one place that draws report objects: prepared pages on screen, printer, PDF and image,
// and the designer's page. The painter's units are millimetres.
class ReportRenderer
{
public:
    static constexpr double kPadding = 0.5; // mm between a text object's box and its text

    // textLayer, when given, notes every text drawn (for a PDF's letters).
    static void paintObject(QPainter &painter, const ReportObject &object,
                            PdfTextLayer *textLayer = nullptr);
    // The height in mm that the object's text needs at the object's width.
    static double textHeight(const ReportObject &object);
    // The font of a text style, sized for layout in hundredths of a millimetre.
    static QFont layoutFont(const TextStyle &style);

private:
    static void paintText(QPainter &painter, const ReportObject &object, PdfTextLayer *textLayer);
    static void paintBarcode(QPainter &painter, const ReportObject &object,
                             PdfTextLayer *textLayer);
    static void paintFrames(QPainter &painter, const ReportObject &object);
};

} // namespace reports
