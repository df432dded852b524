#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>

#include <optional>

class ChartDrawing;
class QPainter;
class TMyImage;
class TMyShape;

// How a drawing is painted: where, at what zoom, which layers, and the marks of the canvas.
struct RenderOptions
{
    double zoom = 1.0;
    QPointF offset;                       // device position of the drawing's origin
    std::optional<QList<qint32>> layers;  // exactly these layers; unset: every visible layer
    bool paintBackground = true;
    QList<const TMyShape *> selection;    // drawn with a frame and handles
    const TMyShape *hotShape = nullptr;   // highlighted (when its HotShow is on)
};

// The one painter of chart drawings: the canvas's paint event, the print preview and the tests
// all come here. Drawing units are fixed; the zoom only maps them to the device.
//
// Colours are Windows colour values (0x00BBGGRR); clNone paints nothing. A fill is the brush
// (solid, clear or hatched) with the shape's gradient underneath when the brush is not solid;
// brush style bytes beyond the eight known styles paint as clear.
class ChartRenderer
{
public:
    static void render(QPainter &painter, const ChartDrawing &drawing,
                       const RenderOptions &options);
    // The drawing at a zoom into a new image of the drawing's size times the zoom.
    static QImage renderImage(const ChartDrawing &drawing, const RenderOptions &options);

    // A Windows colour value as a Qt colour; system colours map to their usual look.
    static QColor colorOf(qint32 value);
    // The picture of an image shape as painted: transparency, brightness, contrast, grey.
    static QImage paintedPicture(const TMyImage &image);

    static constexpr qint32 clNone = 0x1FFFFFFF;
    static constexpr quint8 gsNone = 23;
};
