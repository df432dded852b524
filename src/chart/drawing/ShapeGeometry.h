#pragma once

#include <QPointF>
#include <QRectF>

#include <memory>

class TMyShape;

// Geometry of a drawing's shapes in drawing units: the bounding box, the eight handle points
// (0 LeftTop, 1 RightTop, 2 RightBottom, 3 LeftBottom, 4 MedTop, 5 RightMed, 6 MedBottom,
// 7 LeftMed), moving, resizing by a handle, hit tests and copies.
class ShapeGeometry
{
public:
    static constexpr int handleCount = 8;

    static QRectF boundingRect(const TMyShape &shape);
    static QPointF handlePoint(const TMyShape &shape, int handle);
    // Handle points of lines and polylines are their own points; the rectangle family and the
    // other closed shapes use the box. Sizing always works on the box.
    static void moveBy(TMyShape &shape, QPointF delta);
    // Puts a handle point at p: the box edges that the handle stands for follow and every point
    // of the shape is mapped from the old box to the new one.
    static void setHandle(TMyShape &shape, int handle, QPointF p);
    // Whether p lies on the shape: inside closed shapes, near the stroke of lines.
    static bool contains(const TMyShape &shape, QPointF p, double tolerance);
    // The handle of the shape within tolerance of p, or -1.
    static int handleAt(const TMyShape &shape, QPointF p, double tolerance);

    // A field-for-field copy of any of the seventeen shape classes (null for none).
    static std::unique_ptr<TMyShape> clone(const TMyShape &shape);

    static bool isLineClass(const TMyShape &shape);
    static bool isRectangleFamily(const TMyShape &shape);
};
