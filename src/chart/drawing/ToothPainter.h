#pragma once

#include <QImage>
#include <QSizeF>

// Pictures of the chart's teeth as a dentist sees them from the cheek side: crown and roots,
// upper teeth with their roots up, lower teeth with their roots down, molars with two or three
// roots, milk teeth whiter and with short spread roots. No text. The background is white, which
// the chart's picture shapes treat as transparent.
class ToothPainter
{
public:
    // A tooth (11..48 or 51..85) drawn into a box of size drawing units, at pixelsPerUnit.
    static QImage paint(int tooth, QSizeF size, double pixelsPerUnit);
    // The five-surface icon of a filling: the surfaces of mask (1 middle, 2 upper, 4 lower,
    // 8 right, 16 left) filled.
    static QImage paintSurfaces(int mask, QSizeF size, double pixelsPerUnit);
};
