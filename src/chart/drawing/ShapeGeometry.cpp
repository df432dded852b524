/*
 * Edits and tests a shape through its ThePoints list in drawing units. The box around those points
 * gives the eight handle positions, which handleAt hit-tests and setHandle drags by remapping
 * every point from the old box to the new one. moveBy and setHandle change ThePoints and
 * LinkPoints alike and then refresh CenterPoint, so the centre is current right after an edit.
 * contains picks its test by the shape's dynamic type, and clone copies by matching ClassName
 * against a fixed table.
 */
#include "ShapeGeometry.h"

#include "chart/file/TMyBLine.h"
#include "chart/file/TMyCombine.h"
#include "chart/file/TMyElliArc.h"
#include "chart/file/TMyEllipse.h"
#include "chart/file/TMyFreeLine.h"
#include "chart/file/TMyGroup.h"
#include "chart/file/TMyImage.h"
#include "chart/file/TMyLine.h"
#include "chart/file/TMyLineLinkLine.h"
#include "chart/file/TMyLinkLine.h"
#include "chart/file/TMyLinkPoint.h"
#include "chart/file/TMyPolyBezier.h"
#include "chart/file/TMyPolyLine.h"
#include "chart/file/TMyPolygon.h"
#include "chart/file/TMyRectangle.h"
#include "chart/file/TMyRuleLine.h"
#include "chart/file/TMyText.h"

#include <QLineF>
#include <QPolygonF>

#include <cmath>

namespace {

// Precondition: shape really is a T; the static_cast is only right because clone picks T from the
// shape's own class name.
template <typename T>
std::unique_ptr<TMyShape> copyOf(const TMyShape &shape)
{
    return std::make_unique<T>(static_cast<const T &>(shape));
}

// Projects p onto the line through a and b, clamps the parameter to the segment and measures to
// that foot. Example: p (2,1), a (0,0), b (4,0) give t = 8/16 = 0.5, foot (2,0), distance 1;
// points beyond b clamp to t = 1.
double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    // a and b coincide, so t would divide by zero; the segment is then the single point a.
    if (length2 <= 0)
        return QLineF(p, a).length();
    double t = QPointF::dotProduct(p - a, ab) / length2;
    t = std::clamp(t, 0.0, 1.0);
    return QLineF(p, a + t * ab).length();
}

QPolygonF polygonOf(const TMyShape &shape)
{
    QPolygonF polygon;
    for (const TMyPoint &point : shape.ThePoints)
        polygon.append(QPointF(point.X, point.Y));
    return polygon;
}

} // namespace

bool ShapeGeometry::isLineClass(const TMyShape &shape)
{
    // A shape that is also a TMyPolygon is excluded, so contains gives it the filled-area test
    // instead of the stroke test.
    return dynamic_cast<const TMyLine *>(&shape) != nullptr
           && dynamic_cast<const TMyPolygon *>(&shape) == nullptr;
}

bool ShapeGeometry::isRectangleFamily(const TMyShape &shape)
{
    return dynamic_cast<const TMyRectangle *>(&shape) != nullptr;
}

QRectF ShapeGeometry::boundingRect(const TMyShape &shape)
{
    // No points give a null rectangle at the origin; handlePoint then puts every handle at (0,0).
    if (shape.ThePoints.isEmpty())
        return QRectF();
    double left = shape.ThePoints.first().X;
    double right = left;
    double top = shape.ThePoints.first().Y;
    double bottom = top;
    for (const TMyPoint &p : shape.ThePoints) {
        left = std::min(left, double(p.X));
        right = std::max(right, double(p.X));
        top = std::min(top, double(p.Y));
        bottom = std::max(bottom, double(p.Y));
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QPointF ShapeGeometry::handlePoint(const TMyShape &shape, int handle)
{
    const QRectF r = boundingRect(shape);
    // Corners run clockwise from the top left (0-3), then edge midpoints clockwise from the top
    // (4-7); any other index gives (0,0).
    switch (handle) {
    case 0: return r.topLeft();
    case 1: return r.topRight();
    case 2: return r.bottomRight();
    case 3: return r.bottomLeft();
    case 4: return QPointF(r.center().x(), r.top());
    case 5: return QPointF(r.right(), r.center().y());
    case 6: return QPointF(r.center().x(), r.bottom());
    case 7: return QPointF(r.left(), r.center().y());
    default: return QPointF();
    }
}

void ShapeGeometry::moveBy(TMyShape &shape, QPointF delta)
{
    for (TMyPoint &p : shape.ThePoints) {
        p.X = float(p.X + delta.x());
        p.Y = float(p.Y + delta.y());
    }
    for (TMyPoint &p : shape.LinkPoints) {
        p.X = float(p.X + delta.x());
        p.Y = float(p.Y + delta.y());
    }
    // CenterPoint is stored state; without this it stays at the old place.
    shape.CenterPoint = shape.computeCenterPoint();
}

void ShapeGeometry::setHandle(TMyShape &shape, int handle, QPointF p)
{
    if (handle < 0 || handle >= handleCount || shape.ThePoints.isEmpty())
        return;
    const QRectF old = boundingRect(shape);
    double left = old.left(), right = old.right(), top = old.top(), bottom = old.bottom();
    // Only the edges the handle stands for take p: a corner moves two edges, a side handle one.
    switch (handle) {
    case 0: left = p.x(); top = p.y(); break;
    case 1: right = p.x(); top = p.y(); break;
    case 2: right = p.x(); bottom = p.y(); break;
    case 3: left = p.x(); bottom = p.y(); break;
    case 4: top = p.y(); break;
    case 5: right = p.x(); break;
    case 6: bottom = p.y(); break;
    case 7: left = p.x(); break;
    }
    // Each coordinate keeps its place relative to the box; a box of no width or height moves.
    auto map = [](double v, double from0, double from1, double to0, double to1) {
        // Linear map from [from0, from1] to [to0, to1]. Example: old box 0..10 dragged by handle 5
        // to x = 20 maps x = 5 to 0 + 5 * 20 / 10 = 10. Dragging past the opposite edge makes to1
        // < to0 and mirrors the points.
        const double span = from1 - from0;
        if (span == 0)
            return v - from0 + to0;
        return to0 + (v - from0) * (to1 - to0) / span;
    };
    auto mapPoint = [&](TMyPoint &pt) {
        pt.X = float(map(pt.X, old.left(), old.right(), left, right));
        pt.Y = float(map(pt.Y, old.top(), old.bottom(), top, bottom));
    };
    for (TMyPoint &pt : shape.ThePoints)
        mapPoint(pt);
    for (TMyPoint &pt : shape.LinkPoints)
        mapPoint(pt);
    shape.CenterPoint = shape.computeCenterPoint();
}

bool ShapeGeometry::contains(const TMyShape &shape, QPointF p, double tolerance)
{
    if (shape.ThePoints.isEmpty())
        return false;
    if (isLineClass(shape) || dynamic_cast<const TMyPolyBezier *>(&shape)
        || dynamic_cast<const TMyBLine *>(&shape)) {
        // Half the pen width, at least half a unit, widens the hit band: tolerance 3 and pen width
        // 4 give reach 5.
        const double reach = tolerance + std::max(1, shape.Pen.Width) / 2.0;
        const QPolygonF line = polygonOf(shape);
        for (int i = 1; i < line.size(); ++i) {
            if (distanceToSegment(p, line[i - 1], line[i]) <= reach)
                return true;
        }
        // A single point has no segments, so it is hit within reach of that point; two or more
        // points that missed every segment give false.
        return line.size() == 1 && QLineF(p, line[0]).length() <= reach;
    }
    if (dynamic_cast<const TMyPolygon *>(&shape))
        return polygonOf(shape).containsPoint(p, Qt::OddEvenFill);
    // Padded by tolerance on every side; every shape not handled above is hit anywhere inside this
    // box, ellipses only inside the ellipse below.
    const QRectF r = boundingRect(shape).adjusted(-tolerance, -tolerance, tolerance, tolerance);
    if (!r.contains(p))
        return false;
    // The ellipse test uses the padded box, so tolerance widens the ellipse too; a zero-width or
    // zero-height box keeps the plain box result instead of dividing by zero.
    if (dynamic_cast<const TMyEllipse *>(&shape) && r.width() > 0 && r.height() > 0) {
        const double dx = (p.x() - r.center().x()) / (r.width() / 2);
        const double dy = (p.y() - r.center().y()) / (r.height() / 2);
        return dx * dx + dy * dy <= 1.0;
    }
    return true;
}

int ShapeGeometry::handleAt(const TMyShape &shape, QPointF p, double tolerance)
{
    // Handles are tried in index order and the first inside a square of half-side tolerance wins,
    // so on a collapsed box, where handles coincide, the lowest index comes back.
    for (int h = 0; h < handleCount; ++h) {
        const QPointF hp = handlePoint(shape, h);
        if (std::abs(hp.x() - p.x()) <= tolerance && std::abs(hp.y() - p.y()) <= tolerance)
            return h;
    }
    return -1;
}

std::unique_ptr<TMyShape> ShapeGeometry::clone(const TMyShape &shape)
{
    using Copier = std::unique_ptr<TMyShape> (*)(const TMyShape &);
    // Built once on first call; entry order does not matter because names are compared exactly.
    static const std::pair<const char *, Copier> copiers[] = {
        {"TMyRectangle", copyOf<TMyRectangle>},   {"TMyEllipse", copyOf<TMyEllipse>},
        {"TMyGroup", copyOf<TMyGroup>},           {"TMyCombine", copyOf<TMyCombine>},
        {"TMyText", copyOf<TMyText>},             {"TMyImage", copyOf<TMyImage>},
        {"TMyLinkPoint", copyOf<TMyLinkPoint>},   {"TMyLineLinkLine", copyOf<TMyLineLinkLine>},
        {"TMyPolyBezier", copyOf<TMyPolyBezier>}, {"TMyBLine", copyOf<TMyBLine>},
        {"TMyElliArc", copyOf<TMyElliArc>},       {"TMyLine", copyOf<TMyLine>},
        {"TMyPolyLine", copyOf<TMyPolyLine>},     {"TMyFreeLine", copyOf<TMyFreeLine>},
        {"TMyPolygon", copyOf<TMyPolygon>},       {"TMyRuleLine", copyOf<TMyRuleLine>},
        {"TMyLinkLine", copyOf<TMyLinkLine>},
    };
    const QString name = shape.ClassName();
    for (const auto &[className, copier] : copiers) {
        if (name == QLatin1String(className))
            return copier(shape);
    }
    // Class names missing from the table give null, which callers must check.
    return nullptr;
}
