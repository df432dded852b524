/*
 * Paints a chart drawing with QPainter. render sets the offset and then the zoom on the painter,
 * fills the background, and walks the drawing's shapes in index order, so later shapes lie on top.
 * Each visible shape on a shown layer goes to drawShape, which picks image, text or outline
 * drawing by the shape's dynamic type. Outlines come from outlineOf, fills from fillShape and
 * strokes from penOf; texts and captions are drawn with the transform reset, so their fonts are
 * sized in device pixels from the zoom. Two function-static caches keep adjusted and scaled
 * pictures across paints, keyed by QImage::cacheKey, and the hot frame and selection handles are
 * painted last, above every shape.
 */
#include "ChartRenderer.h"

#include "ShapeGeometry.h"

#include "chart/file/ChartDrawing.h"
#include "chart/file/TMyBLine.h"
#include "chart/file/TMyElliArc.h"
#include "chart/file/TMyEllipse.h"
#include "chart/file/TMyGroup.h"
#include "chart/file/TMyImage.h"
#include "chart/file/TMyLine.h"
#include "chart/file/TMyLinkPoint.h"
#include "chart/file/TMyPolyBezier.h"
#include "chart/file/TMyPolygon.h"
#include "chart/file/TMyRuleLine.h"
#include "chart/file/TMyText.h"

#include <QCache>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <unordered_map>

namespace {

// Only closed shapes get a fill: line classes, poly-Béziers, B-lines and arcs with ArcStyle 0 are
// strokes only, while arc styles 1 and 2 are closed by arcPath.
bool isClosed(const TMyShape &shape)
{
    return !ShapeGeometry::isLineClass(shape) && !dynamic_cast<const TMyPolyBezier *>(&shape)
           && !dynamic_cast<const TMyBLine *>(&shape)
           && !(dynamic_cast<const TMyElliArc *>(&shape)
                && static_cast<const TMyElliArc &>(shape).ArcStyle == 0);
}

// Copies the stored points in order, in drawing units; an empty point list gives an empty polygon,
// which callers test before indexing.
QPolygonF polygonOf(const TMyShape &shape)
{
    QPolygonF polygon;
    for (const TMyPoint &p : shape.ThePoints)
        polygon.append(QPointF(p.X, p.Y));
    return polygon;
}

// The arc of an arc shape: box from the first two points, start and end rays towards the
// third and fourth, counter-clockwise as the platform draws arcs.
QPainterPath arcPath(const TMyElliArc &arc)
{
    QPainterPath path;
    const QPolygonF pts = polygonOf(arc);
    if (pts.size() < 2)
        return path;
    // The first two points may be any two opposite corners; normalized gives a positive width and
    // height, so the centre used for the angles is the real one.
    const QRectF box = QRectF(pts[0], pts[1]).normalized();
    // With fewer than four points there are no rays, so the whole ellipse is drawn.
    if (pts.size() < 4) {
        path.addEllipse(box);
        return path;
    }
    auto angleOf = [&box](QPointF p) {
        // The y difference is centre minus point because screen y grows downwards while path
        // angles count counter-clockwise with y up: a point straight above the centre gives 90.
        return qRadiansToDegrees(std::atan2(box.center().y() - p.y(), p.x() - box.center().x()));
    };
    const double start = angleOf(pts[2]);
    double sweep = angleOf(pts[3]) - start;
    // Keeps the sweep in (0, 360]: a start of 350 and an end of 10 give -340, which becomes 20, so
    // the arc always runs counter-clockwise from start to end, and equal rays give a full turn.
    if (sweep <= 0)
        sweep += 360;
    // Style 2 closes through the centre as a pie slice, style 1 closes with a chord, and any other
    // style leaves the arc open.
    if (arc.ArcStyle == 2) {
        path.moveTo(box.center());
        path.arcTo(box, start, sweep);
        path.closeSubpath();
    } else {
        // arcMoveTo puts the current point on the ellipse at the start angle, so arcTo adds no
        // straight line from the path's origin.
        path.arcMoveTo(box, start);
        path.arcTo(box, start, sweep);
        if (arc.ArcStyle == 1)
            path.closeSubpath();
    }
    return path;
}

// The first matching type test wins, so arcs, poly-Béziers, B-lines and polygons are handled
// before the generic line-class test; any shape matching no test is outlined as its bounding
// rectangle.
QPainterPath outlineOf(const TMyShape &shape)
{
    QPainterPath path;
    const QRectF box = ShapeGeometry::boundingRect(shape);
    if (auto arc = dynamic_cast<const TMyElliArc *>(&shape))
        return arcPath(*arc);
    if (dynamic_cast<const TMyPolyBezier *>(&shape)) {
        const QPolygonF pts = polygonOf(shape);
        if (pts.isEmpty())
            return path;
        path.moveTo(pts[0]);
        int i = 1;
        // After the first point the points go in threes, two control points and an end: with 9
        // points, 1..3 and 4..6 make two cubics, i stops at 7, and points 7 and 8 are joined by
        // straight lines.
        for (; i + 2 < pts.size(); i += 3)
            path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        for (; i < pts.size(); ++i)
            path.lineTo(pts[i]);
        return path;
    }
    if (dynamic_cast<const TMyBLine *>(&shape)) {
        // A smooth line through the midpoints, bending at each stored point.
        const QPolygonF pts = polygonOf(shape);
        if (pts.isEmpty())
            return path;
        path.moveTo(pts[0]);
        // Each inner point is a control point and each curve ends halfway to the next point, so
        // neighbouring curves meet smoothly; with only two points no curve is made and the last
        // line joins them.
        for (int i = 1; i + 1 < pts.size(); ++i)
            path.quadTo(pts[i], (pts[i] + pts[i + 1]) / 2);
        path.lineTo(pts.last());
        return path;
    }
    if (dynamic_cast<const TMyPolygon *>(&shape)) {
        path.addPolygon(polygonOf(shape));
        path.closeSubpath();
        return path;
    }
    if (ShapeGeometry::isLineClass(shape)) {
        path.addPolygon(polygonOf(shape));
        return path;
    }
    if (dynamic_cast<const TMyEllipse *>(&shape)) {
        path.addEllipse(box);
        return path;
    }
    if (dynamic_cast<const TMyLinkPoint *>(&shape)) {
        const QPointF c = box.center();
        // A link point is a diamond of half-size r, at least 2 so that a zero-sized box stays
        // visible; a 10 by 6 box gives r = 3.
        const double r = std::max(2.0, std::min(box.width(), box.height()) / 2);
        path.addPolygon(QPolygonF({c + QPointF(0, -r), c + QPointF(r, 0), c + QPointF(0, r),
                                   c + QPointF(-r, 0)}));
        path.closeSubpath();
        return path;
    }
    path.addRect(box);
    return path;
}

// Returns a new gradient that the caller owns, or nullptr for any style above 22 (gsNone
// included). ObjectMode makes the 0..1 coordinates fractions of the filled path's bounding box, so
// one gradient fits shapes of any size.
QGradient *gradientFor(quint8 style, const QColor &begin, const QColor &end)
{
    QGradient *g = nullptr;
    auto radial = [](double cx, double cy, double radius) {
        return new QRadialGradient(QPointF(cx, cy), radius);
    };
    switch (style) {
    case 0: g = radial(0.5, 0.5, 0.5); break;
    case 1: g = radial(0.5, 0.0, 1.0); break;
    case 2: g = radial(0.5, 1.0, 1.0); break;
    case 3: g = radial(0.0, 0.5, 1.0); break;
    case 4: g = radial(1.0, 0.5, 1.0); break;
    case 5: g = radial(0.0, 0.0, 1.2); break;
    case 6: g = radial(1.0, 0.0, 1.2); break;
    case 7: g = radial(0.0, 1.0, 1.2); break;
    case 8: g = radial(1.0, 1.0, 1.2); break;
    case 9: g = new QLinearGradient(0, 0.5, 1, 0.5); break;
    case 10: g = new QLinearGradient(0.5, 0, 0.5, 1); break;
    case 11: g = new QLinearGradient(0, 0.5, 1, 0.5); break;
    case 12: g = new QLinearGradient(0.5, 0, 0.5, 1); break;
    case 13: g = new QLinearGradient(0, 0, 1, 1); break;
    case 14: g = new QLinearGradient(1, 1, 0, 0); break;
    case 15: g = new QLinearGradient(1, 0, 0, 1); break;
    case 16: g = new QLinearGradient(0, 1, 1, 0); break;
    case 17: case 18: g = new QLinearGradient(0, 0.5, 1, 0.5); break;
    case 19: case 20: g = new QLinearGradient(0.5, 0, 0.5, 1); break;
    case 21: g = radial(0.5, 0.5, 0.7); break;
    case 22: g = new QLinearGradient(0, 0.5, 1, 0.5); break;
    default: return nullptr;
    }
    g->setCoordinateMode(QGradient::ObjectMode);
    // Reflected styles reuse the plain linear directions but have three colour stops instead of
    // two.
    const bool reflected = style == 11 || style == 12 || (style >= 17 && style <= 20)
                           || style == 22;
    if (reflected) {
        // Begin colour along the middle, end colour at both edges (arrows point at an edge).
        const double middle = style == 17 || style == 19   ? 0.25
                              : style == 18 || style == 20 ? 0.75
                                                           : 0.5;
        // Style 17 puts the begin colour at a quarter of the way, so the fade to the end colour is
        // short on one side and long on the other; 18 and 20 mirror that at three quarters.
        g->setColorAt(0, end);
        g->setColorAt(middle, begin);
        g->setColorAt(1, end);
    } else {
        g->setColorAt(0, begin);
        g->setColorAt(1, end);
    }
    return g;
}

// Maps brush style bytes 2..7 to Qt hatch patterns; 0 is the solid case handled in fillShape, and
// 1 or any other value gives no hatch.
Qt::BrushStyle hatchOf(quint8 style)
{
    switch (style) {
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::FDiagPattern;
    case 5: return Qt::BDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
    }
}

// Style 5, pen Mode 2, clNone and invalid colours draw no stroke. Widths below 1 are raised to 1
// drawing unit, which the zoom then scales; unknown styles draw solid, and cap and join fall back
// to round for values other than 1 and 2.
QPen penOf(const TMyShape &shape)
{
    const QColor color = ChartRenderer::colorOf(shape.Pen.Color);
    if (shape.Pen.Style == 5 || shape.Pen.Mode == 2 || !color.isValid() || color.alpha() == 0)
        return QPen(Qt::NoPen);
    QPen pen(color, std::max(1, shape.Pen.Width));
    switch (shape.Pen.Style) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: case 8: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    pen.setCapStyle(shape.PenStyleEndCapType == 1 ? Qt::SquareCap
                    : shape.PenStyleEndCapType == 2 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(shape.PenStyleJoinType == 1 ? Qt::BevelJoin
                     : shape.PenStyleJoinType == 2 ? Qt::MiterJoin : Qt::RoundJoin);
    return pen;
}

// A brush bitmap beats every style and is tiled over the path. Style 0 fills solid in the brush
// colour and is skipped when that colour is fully transparent; any other style lays the gradient
// first and the hatch on top, in the brush colour, so the hatch lines show over the gradient.
void fillShape(QPainter &painter, const TMyShape &shape, const QPainterPath &path)
{
    const quint8 style = shape.Brush.Style;
    if (!shape.Brush.Bitmap.isNull()) {
        painter.fillPath(path, QBrush(shape.Brush.Bitmap));
        return;
    }
    if (style == 0) {
        const QColor color = ChartRenderer::colorOf(shape.Brush.Color);
        if (color.alpha() != 0)
            painter.fillPath(path, color);
        return;
    }
    const QColor begin = ChartRenderer::colorOf(shape.ColorBegin);
    const QColor end = ChartRenderer::colorOf(shape.ColorEnd);
    // The unique_ptr frees the gradient after the fill; the QBrush holds its own copy of it.
    if (std::unique_ptr<QGradient> gradient{gradientFor(shape.GradientStyle, begin, end)})
        painter.fillPath(path, QBrush(*gradient));
    const Qt::BrushStyle hatch = hatchOf(style);
    if (hatch != Qt::NoBrush)
        painter.fillPath(path, QBrush(ChartRenderer::colorOf(shape.Brush.Color), hatch));
}

// Draws two strokes of ArrowLength (at least 4) at plus and minus ArrowAngle degrees from the
// segment pointing back from the tip, using the pen drawShape set; a zero-length segment has no
// direction, so nothing is drawn.
void drawArrowHead(QPainter &painter, const TMyLine &line, QPointF tip, QPointF from)
{
    const QLineF axis(tip, from);
    if (axis.length() <= 0)
        return;
    const double length = std::max<double>(4, line.ArrowLength);
    // fromPolar gives a line starting at the origin; translated moves that start onto the tip.
    QLineF side1 = QLineF::fromPolar(length, axis.angle() + line.ArrowAngle).translated(tip);
    QLineF side2 = QLineF::fromPolar(length, axis.angle() - line.ArrowAngle).translated(tip);
    painter.drawLine(side1);
    painter.drawLine(side2);
}

void drawLineExtras(QPainter &painter, const TMyShape &shape)
{
    auto line = dynamic_cast<const TMyLine *>(&shape);
    if (!line || line->ThePoints.size() < 2)
        return;
    const QPolygonF pts = polygonOf(shape);
    // ArrowStyle 1 marks the first point, 2 the last and 3 both; each head takes its direction
    // from the neighbouring point, so on a polyline it follows the end segment.
    if (line->ArrowStyle == 1 || line->ArrowStyle == 3)
        drawArrowHead(painter, *line, pts.first(), pts[1]);
    if (line->ArrowStyle == 2 || line->ArrowStyle == 3)
        drawArrowHead(painter, *line, pts.last(), pts[pts.size() - 2]);
    if (auto rule = dynamic_cast<const TMyRuleLine *>(&shape); rule && rule->TickStyle == 0) {
        const QLineF axis(pts.first(), pts.last());
        // Uses one tick per whole 10 units of the straight first-to-last span plus one at the
        // start, spread evenly: a 45-long line gives 4, drawn at 0, 11.25, 22.5, 33.75 and 45,
        // with every fifth tick 6 long and the rest 3; under 10 units only the start tick is
        // drawn.
        const int ticks = int(axis.length() / 10);
        // unitVector makes the perpendicular length 1, so n is a unit offset that the tick length
        // multiplies.
        const QLineF normal = axis.normalVector().unitVector();
        const QPointF n = normal.p2() - normal.p1();
        for (int i = 0; i <= ticks; ++i) {
            const QPointF at = axis.pointAt(ticks ? double(i) / ticks : 0);
            painter.drawLine(at, at + n * (i % 5 == 0 ? 6 : 3));
        }
    }
}

// A positive Size is points converted at the stored PixelsPerInch (at least 1); otherwise the
// absolute Height is taken as pixels. The result is multiplied by the zoom and rounded, with 1 as
// the minimum: Size 10 at 96 ppi is 13.33 units, a 20-pixel font at zoom 1.5. Style bits 1, 2, 4
// and 8 give bold, italic, underline and strike-out.
QFont fontOf(const TMyShape &shape, double zoom)
{
    QFont font(shape.Font.Name.isEmpty() ? QStringLiteral("Sans Serif") : shape.Font.Name);
    const double units = shape.Font.Size > 0
                             ? shape.Font.Size * std::max(1, shape.Font.PixelsPerInch) / 72.0
                             : std::max(1, std::abs(shape.Font.Height));
    font.setPixelSize(std::max(1, qRound(units * zoom)));
    font.setBold(shape.Font.Style & 1);
    font.setItalic(shape.Font.Style & 2);
    font.setUnderline(shape.Font.Style & 4);
    font.setStrikeOut(shape.Font.Style & 8);
    return font;
}

// Texts are drawn at device size so that they stay crisp at any zoom.
void drawTextAt(QPainter &painter, const TMyShape &shape, const QRectF &deviceBox,
                const QStringList &lines, int hAlign, int vAlign, double zoom)
{
    const QColor color = ChartRenderer::colorOf(shape.Font.Color);
    if (color.alpha() == 0 || lines.isEmpty())
        return;
    // Callers pass a box already mapped to device pixels; resetting the transform stops the
    // zoom-sized font being scaled a second time, and save/restore gives the caller's transform
    // back.
    painter.save();
    painter.resetTransform();
    painter.setFont(fontOf(shape, zoom));
    painter.setPen(color);
    // Codes 1 and 2 mean different things per axis: horizontal 1 is right and 2 centre, vertical 1
    // is centre and 2 bottom; 0 and unknown values give left and top.
    const Qt::Alignment h = hAlign == 1 ? Qt::AlignRight : hAlign == 2 ? Qt::AlignHCenter
                                                                       : Qt::AlignLeft;
    const Qt::Alignment v = vAlign == 1 ? Qt::AlignVCenter : vAlign == 2 ? Qt::AlignBottom
                                                                         : Qt::AlignTop;
    painter.drawText(deviceBox, int(h | v), lines.join(QLatin1Char('\n')));
    painter.restore();
}

// Runs after drawShape has restored the painter, so a caption is never rotated with its shape; a
// group can show a caption even though the group itself paints nothing.
void drawCaption(QPainter &painter, const TMyShape &shape, double zoom)
{
    if (!shape.CaptionShow || shape.Caption.isEmpty())
        return;
    const QRectF box = ShapeGeometry::boundingRect(shape);
    // TextOutPoint is where the caption's centre lies, from the shape's top-left corner.
    const QPointF centre = painter.transform().map(
        box.topLeft() + QPointF(shape.TextOutPoint.X, shape.TextOutPoint.Y));
    const QFontMetricsF metrics(fontOf(shape, zoom));
    // The box is the caption's width plus 2 by one line high, centred on the point, so drawing it
    // centred both ways puts the text's centre on TextOutPoint.
    const QSizeF size(metrics.horizontalAdvance(shape.Caption) + 2, metrics.height());
    const QRectF deviceBox(centre - QPointF(size.width() / 2, size.height() / 2), size);
    drawTextAt(painter, shape, deviceBox, {shape.Caption}, 2, 1, zoom);
}

// Returns the picture itself when the target is empty or already its size. Results are kept by
// source cacheKey and target size, so each zoom level scales a picture only once.
QImage scaledPicture(const QImage &picture, const QSize &size)
{
    if (size.isEmpty() || size == picture.size())
        return picture;
    struct Key {
        qint64 image;
        int width, height;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &k) const { return qHashMulti(0, k.image, k.width, k.height); }
    };
    static std::unordered_map<Key, QImage, KeyHash> cache;
    const Key key{picture.cacheKey(), size.width(), size.height()};
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    // When more than 1024 sizes are held, the cache is emptied wholesale rather than one entry at
    // a time, which bounds memory across many zoom levels.
    if (cache.size() > 1024)
        cache.clear();
    // IgnoreAspectRatio because the target is the shape's box, which may stretch the picture.
    QImage scaled = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    cache.emplace(key, scaled);
    return scaled;
}

void drawShape(QPainter &painter, const TMyShape &shape, double zoom)
{
    const QRectF box = ShapeGeometry::boundingRect(shape);
    painter.save();
    // Only rectangle-family shapes turn by Angle, about their box centre; rotate turns clockwise
    // on screen, so the negated Angle turns the shape counter-clockwise.
    if (shape.Angle != 0 && ShapeGeometry::isRectangleFamily(shape)) {
        painter.translate(box.center());
        painter.rotate(-shape.Angle);
        painter.translate(-box.center());
    }
    if (auto image = dynamic_cast<const TMyImage *>(&shape)) {
        const QImage picture = ChartRenderer::paintedPicture(*image);
        const QTransform &transform = painter.transform();
        // The scaled copy is only used when the transform is at most translate and scale and there
        // is no flip, because only then is the mapped box exactly where the picture belongs.
        if (!picture.isNull() && !shape.IsFlipHorz && !shape.IsFlipVert
            && transform.type() <= QTransform::TxScale) {
            // Scaling 52 tooth pictures on every paint dominates a repaint: draw copies scaled
            // once per size instead.
            const QRectF deviceBox = transform.mapRect(box);
            // The size is rounded to whole pixels while the top-left stays unrounded, so the copy
            // starts where the box starts.
            const QSize size(qRound(deviceBox.width()), qRound(deviceBox.height()));
            painter.save();
            painter.resetTransform();
            painter.drawImage(deviceBox.topLeft(), scaledPicture(picture, size));
            painter.restore();
        } else if (!picture.isNull()) {
            painter.save();
            painter.translate(box.center());
            // Mirrors about the box centre, so a flipped picture stays inside its box.
            painter.scale(shape.IsFlipHorz ? -1 : 1, shape.IsFlipVert ? -1 : 1);
            painter.translate(-box.center());
            painter.drawImage(box, picture);
            painter.restore();
        }
        // The border is drawn after the picture so that it lies on top.
        if (image->Border) {
            painter.setPen(penOf(shape));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
        }
    } else if (auto text = dynamic_cast<const TMyText *>(&shape)) {
        if (text->IsSolid)
            fillShape(painter, shape, outlineOf(shape));
        if (text->IsBorder) {
            painter.setPen(penOf(shape));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
        }
        // The inset is 2 device pixels across and 1 down, so the text margin stays the same at
        // every zoom.
        const QRectF deviceBox = painter.transform().mapRect(box).adjusted(2, 1, -2, -1);
        drawTextAt(painter, shape, deviceBox, text->Lines, text->HAlignment, text->VAlignment,
                   zoom);
    } else if (!dynamic_cast<const TMyGroup *>(&shape)) {
        const QPainterPath path = outlineOf(shape);
        if (isClosed(shape))
            fillShape(painter, shape, path);
        painter.setPen(penOf(shape));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        // Arrowheads and ticks use the pen just set and the same rotation as the path.
        drawLineExtras(painter, shape);
    }
    painter.restore();
    drawCaption(painter, shape, zoom);
}

// The frame and handles are drawn in device pixels, so the handles stay 6 pixels square at any
// zoom; locked shapes get grey handles instead of white.
void drawSelection(QPainter &painter, const TMyShape &shape, double zoom)
{
    const QRectF box = painter.transform().mapRect(ShapeGeometry::boundingRect(shape));
    painter.save();
    painter.resetTransform();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
    painter.drawRect(box);
    const QColor fill = shape.isLocked() ? QColor(160, 160, 160) : QColor(255, 255, 255);
    painter.setPen(QPen(QColor(0, 90, 200), 1));
    painter.setBrush(fill);
    for (int h = 0; h < ShapeGeometry::handleCount; ++h) {
        // The handle's offset from the shape's top-left is scaled by the zoom and added to the
        // frame's device corner: a handle at (100, 50) on a box whose top-left is (80, 40) lies 40
        // by 20 pixels from the corner at zoom 2.
        const QPointF p = box.topLeft()
                          + (ShapeGeometry::handlePoint(shape, h)
                             - ShapeGeometry::boundingRect(shape).topLeft())
                                * zoom;
        painter.drawRect(QRectF(p - QPointF(3, 3), QSizeF(6, 6)));
    }
    painter.restore();
}

// Draws an orange frame 2 pixels wide and 2 pixels outside the shape's device box, with the
// transform reset so the frame does not grow with the zoom.
void drawHot(QPainter &painter, const TMyShape &shape)
{
    const QRectF box = painter.transform().mapRect(ShapeGeometry::boundingRect(shape));
    painter.save();
    painter.resetTransform();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 140, 0, 200), 2));
    painter.drawRoundedRect(box.adjusted(-2, -2, 2, 2), 3, 3);
    painter.restore();
}

// Holds every input paintedPicture reads from a shape, so changing any of them misses the cache;
// the bitmap's cacheKey changes whenever that image is modified.
struct PictureKey
{
    qint64 image;
    qint32 brightness;
    qint32 contrast;
    int flags;
    qint32 transparentColor;
    bool operator==(const PictureKey &) const = default;
};

size_t qHash(const PictureKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.image, k.brightness, k.contrast, k.flags, k.transparentColor);
}

} // namespace

// clNone is fully transparent. A high byte of 0x80 or 0xFF picks a system colour by the low byte,
// 0x20000000 is black, and anything else reads the low 24 bits as 0x00BBGGRR: 0x000080FF gives red
// 255, green 128, blue 0.
QColor ChartRenderer::colorOf(qint32 value)
{
    if (value == clNone)
        return QColor(0, 0, 0, 0);
    const quint32 v = quint32(value);
    if ((v & 0xFF000000u) == 0x80000000u || (v & 0xFF000000u) == 0xFF000000u) {
        // System colours by index: the usual light window look.
        switch (v & 0xFF) {
        case 5: case 15: case 20: return (v & 0xFF) == 5 ? Qt::white : QColor(240, 240, 240);
        case 13: return QColor(0, 120, 215);
        case 16: return QColor(160, 160, 160);
        case 14: case 9: return Qt::white;
        default: return Qt::black;
        }
    }
    if (v == 0x20000000u)
        return Qt::black;
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// The result is cached with a total cost of 256, where each image costs its size in 64 KiB blocks
// (at least 1); callers get a copy, and the cache owns its own.
QImage ChartRenderer::paintedPicture(const TMyImage &image)
{
    if (image.Bitmap.isNull())
        return QImage();
    const int flags = (image.Transparent ? 1 : 0) | (image.GrayScale ? 2 : 0)
                      | (image.TransparentMode ? 4 : 0);
    const PictureKey key{image.Bitmap.cacheKey(), image.Brightness, image.Contrast, flags,
                         image.TransparentColor};
    static QCache<PictureKey, QImage> cache(256);
    if (const QImage *hit = cache.object(key))
        return *hit;

    QImage out = image.Bitmap.convertToFormat(QImage::Format_ARGB32);
    const int w = out.width();
    const int h = out.height();
    QRgb key24 = 0;
    if (image.Transparent) {
        // TransparentMode 1 takes the stored colour as the key; any other mode takes the
        // bottom-left pixel. Only the RGB part is compared, so the key matches whatever a pixel's
        // alpha is.
        key24 = image.TransparentMode == 1 ? colorOf(image.TransparentColor).rgb()
                                           : out.pixel(0, h - 1);
        key24 &= 0x00FFFFFF;
    }
    const int brightness = std::clamp(image.Brightness, -255, 255);
    const int contrast = std::clamp(image.Contrast, -100, 100);
    // Contrast is applied first, stretching around 128 by (100 + contrast) percent: contrast 50
    // turns 200 into 236. Brightness then moves the value towards 255 or 0 by brightness/255 of
    // the distance: brightness 51 turns 100 into 131.
    auto adjust = [&](int c) {
        if (contrast != 0)
            c = std::clamp((c - 128) * (100 + contrast) / 100 + 128, 0, 255);
        if (brightness > 0)
            c += (255 - c) * brightness / 255;
        else if (brightness < 0)
            c = c * (255 + brightness) / 255;
        return c;
    };
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb px = line[x];
            if (image.Transparent && (px & 0x00FFFFFF) == key24) {
                // Key-coloured pixels become fully transparent and skip grey, contrast and
                // brightness.
                line[x] = 0;
                continue;
            }
            int r = qRed(px), g = qGreen(px), b = qBlue(px);
            // Grey uses qGray's weighting before the adjustment, and the alpha is kept as it was.
            if (image.GrayScale)
                r = g = b = qGray(px);
            line[x] = qRgba(adjust(r), adjust(g), adjust(b), qAlpha(px));
        }
    }
    // A 256 by 256 ARGB image is 256 KiB, so it costs 4 of the cache's 256.
    cache.insert(key, new QImage(out), std::max<qsizetype>(1, out.sizeInBytes() / 65536));
    return out;
}

// Saves and restores the painter, so callers get it back unchanged. The hot shape gets the same
// visibility and layer tests as the shapes; selection frames are drawn for every listed shape with
// no such test.
void ChartRenderer::render(QPainter &painter, const ChartDrawing &drawing,
                           const RenderOptions &options)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Translating before scaling means the offset is in device pixels while shapes stay in drawing
    // units times the zoom.
    painter.translate(options.offset);
    painter.scale(options.zoom, options.zoom);
    if (options.paintBackground) {
        painter.fillRect(QRectF(0, 0, drawing.Width, drawing.Height),
                         colorOf(drawing.ColorOfBackGround));
    }
    // A set layer list shows exactly those layers whatever their Visible flag; without it, a shape
    // whose layer id is not found in the drawing is skipped.
    auto layerShown = [&](qint32 layerId) {
        if (options.layers)
            return options.layers->contains(layerId);
        const LayerRec *layer = drawing.layerById(layerId);
        return layer && layer->Visible;
    };
    for (int i = 0; i < drawing.shapeCount(); ++i) {
        const TMyShape &shape = *drawing.shape(i);
        if (shape.isVisible() && layerShown(shape.LayerID))
            drawShape(painter, shape, options.zoom);
    }
    if (options.hotShape && options.hotShape->HotShow && options.hotShape->isVisible()
        && layerShown(options.hotShape->LayerID))
        drawHot(painter, *options.hotShape);
    for (const TMyShape *shape : options.selection)
        drawSelection(painter, *shape, options.zoom);
    painter.restore();
}

// The image has no alpha channel and is filled white first, so with paintBackground off the
// drawing lies on white; each side is at least 1 pixel. end finishes painting before the image is
// returned.
QImage ChartRenderer::renderImage(const ChartDrawing &drawing, const RenderOptions &options)
{
    const QSize size(std::max(1, qRound(drawing.Width * options.zoom)),
                     std::max(1, qRound(drawing.Height * options.zoom)));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    render(painter, drawing, options);
    painter.end();
    return image;
}
