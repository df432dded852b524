#include "ChartDrawingBuilder.h"

#include "ChartRenderer.h"
#include "ChartTemplates.h"
#include "ToothPainter.h"
#include "ToothPositions.h"

#include "chart/file/ChartFileError.h"
#include "chart/file/TMyEllipse.h"
#include "chart/file/TMyImage.h"
#include "chart/file/TMyRectangle.h"

#include <QHash>

namespace {

constexpr double midX = 500;
constexpr double toothGap = 4;
constexpr double midGap = 12;
constexpr double upperTop = 32;
constexpr double upperEdge = 162;  // biting edge of the upper permanent teeth
constexpr double lowerEdge = 438;
constexpr double permanentHeight = 130;
constexpr double milkHeight = 76;
constexpr double upperMilkTop = 202;
constexpr double lowerMilkTop = 322;
constexpr double iconSize = 34;
constexpr double iconTop = 402;  // of a copy under the lower rule ("a0" keeps its height)

// Crown widths from the middle outwards (positions 1 to 8, and milk 1 to 5).
constexpr double upperWidths[] = {50, 42, 46, 44, 44, 62, 58, 52};
constexpr double lowerWidths[] = {38, 40, 44, 44, 44, 64, 60, 54};
constexpr double upperMilkWidths[] = {36, 30, 34, 40, 46};
constexpr double lowerMilkWidths[] = {28, 28, 32, 40, 48};

// Windows colour values.
constexpr qint32 black = 0x000000;
constexpr qint32 white = 0xFFFFFF;
constexpr qint32 darkGrey = 0x505050;
constexpr qint32 grey = 0x808080;
constexpr qint32 navy = 0x7A3A10;
constexpr qint32 selectorBlue = 0xE09040;

QRectF permanentBox(int tooth)
{
    const int quadrant = tooth / 10;
    const int place = tooth % 10;
    const bool upper = quadrant <= 2;
    const double *widths = upper ? upperWidths : lowerWidths;
    double offset = midGap / 2;
    for (int i = 1; i < place; ++i)
        offset += widths[i - 1] + toothGap;
    const double width = widths[place - 1];
    // Quadrants 1 and 4 are the patient's right, shown on the left.
    const bool leftSide = quadrant == 1 || quadrant == 4;
    const double left = leftSide ? midX - offset - width : midX + offset;
    const double top = upper ? upperTop : lowerEdge;
    return QRectF(left, top, width, permanentHeight);
}

QRectF milkBox(int tooth)
{
    const int position = tooth - 40;
    const bool upper = position <= 28;
    // Through a pointer: g++ 12 with -fsanitize=undefined miscompiles a subscript of a
    // conditional array expression and reports index -1.
    const double *widths = upper ? upperMilkWidths : lowerMilkWidths;
    const double width = widths[tooth % 10 - 1];
    const double centre = permanentBox(position).center().x();
    return QRectF(centre - width / 2, upper ? upperMilkTop : lowerMilkTop, width, milkHeight);
}

QList<TMyPoint> handlePoints(const QRectF &r)
{
    auto pt = [](double x, double y) { return TMyPoint{float(x), float(y)}; };
    const double cx = r.center().x();
    const double cy = r.center().y();
    return {pt(r.left(), r.top()),    pt(r.right(), r.top()), pt(r.right(), r.bottom()),
            pt(r.left(), r.bottom()), pt(cx, r.top()),        pt(r.right(), cy),
            pt(cx, r.bottom()),       pt(r.left(), cy)};
}

class Builder
{
public:
    Builder()
    {
        d.Width = ChartDrawingBuilder::drawingWidth;
        d.Height = ChartDrawingBuilder::drawingHeight;
        d.ColorOfBackGround = white;
        d.MyLayers = {{QStringLiteral("Dent"), ChartDrawingBuilder::dentLayerId, true},
                      {QStringLiteral("Treat"), ChartDrawingBuilder::treatLayerId, true},
                      {QStringLiteral("Edit"), ChartDrawingBuilder::editLayerId, false}};
        d.CurrentLayerId = ChartDrawingBuilder::treatLayerId;
        d.NextLayerId = 4;
        d.CurrentSettings.Font.Name = QStringLiteral("DejaVu Sans");
    }

    template <typename T>
    T &add(const QString &name, const QRectF &box, qint32 layer)
    {
        auto shape = std::make_unique<T>(d.CurrentSettings);
        T &ref = *shape;
        shape->Name = name;
        shape->ShapeId = quint32(d.NextShapeId++);
        shape->ShapeNo = shape->ShapeId;
        shape->LayerID = layer;
        shape->ThePoints = handlePoints(box);
        shape->CenterPoint = shape->computeCenterPoint();
        shape->Caption.clear();
        d.MyShapes.push_back(std::move(shape));
        return ref;
    }

    void addTooth(int tooth, const QRectF &box)
    {
        auto &image = add<TMyImage>(ToothPositions::shapeName(tooth), box,
                                    ChartDrawingBuilder::dentLayerId);
        const bool milk = ToothPositions::isDeciduous(tooth);
        const bool upper = ToothPositions::jaw(tooth) == QLatin1String("u");
        image.Tag = tooth;
        image.Caption = QString::number(tooth);
        image.Bitmap = ToothPainter::paint(tooth, box.size(), ChartDrawingBuilder::pixelsPerUnit);
        image.Transparent = 1;
        image.TransparentMode = 0;
        image.Locked = 1;
        image.ResizeEnable = 0;
        image.RotateEnable = 0;
        image.HotShow = 1;
        image.Visible = milk ? 0 : 1;
        image.Font.Size = milk ? 8 : 9;
        image.Font.Style = 1;
        image.Font.Color = milk ? navy : black;
        // Numbers outside the arches for permanent teeth, towards the middle for milk teeth.
        const bool above = upper != milk;
        image.TextOutPoint = {float(box.width() / 2), float(above ? -9 : box.height() + 9)};
        image.Brush.Style = 1;
        image.Pen.Color = grey;
    }

    void addMarker(int position)
    {
        const QRectF tooth = permanentBox(position);
        const bool upper = position <= 28;
        const QRectF box(tooth.left() + 2, upper ? 3 : 588, 9, 9);
        auto &marker = add<TMyEllipse>(ToothPositions::markerName(position), box,
                                       ChartDrawingBuilder::dentLayerId);
        marker.Brush.Style = 1;
        marker.GradientStyle = 0;
        marker.ColorBegin = white;
        marker.ColorEnd = 0xC0C0C0;
        marker.Pen.Color = grey;
        marker.Locked = 1;
        marker.ResizeEnable = 0;
        marker.HotShow = 1;
        marker.Font.Size = 7;
        marker.Font.Color = navy;
        marker.TextOutPoint = {float(tooth.width() / 2 + 6), 4.5f};
    }

    void addSelector(const char *name, const QRectF &box)
    {
        auto &selector = add<TMyRectangle>(QLatin1String(name), box,
                                           ChartDrawingBuilder::dentLayerId);
        selector.Tag = 0;
        selector.Brush.Style = 0;
        selector.Brush.Color = 0xF4F4F4;
        selector.GradientStyle = 0;
        selector.ColorBegin = white;
        selector.ColorEnd = selectorBlue;
        selector.Pen.Color = darkGrey;
        selector.Locked = 1;
        selector.ResizeEnable = 0;
        selector.HotShow = 1;
    }

    template <typename T>
    T &addTemplate(const QString &name, const QRectF &box)
    {
        T &shape = add<T>(name, box, ChartDrawingBuilder::editLayerId);
        shape.Brush.Style = 1;
        shape.Brush.Color = grey;
        shape.GradientStyle = 0;
        shape.ColorBegin = white;
        shape.ColorEnd = grey;
        shape.Pen.Color = black;
        shape.HotShow = 1;
        // Copies carry a date and item caption; it shows when the mouse is over them.
        shape.Font.Color = ChartRenderer::clNone;
        return shape;
    }

    ChartDrawing d;
};

// Where each template code draws on a tooth: a band from d0 to d1 units away from the biting
// edge (towards the root), as a rectangle or an ellipse, how wide, and its outline. Every code
// has a look of its own, so that the catalogue's pictures and the chart tell them apart; the
// width of most is the tooth's anyway once placed, so the band, kind and outline differ.
struct Look
{
    enum Width { Tooth, Arch, Post, Marker };
    char kind; // 'r' rectangle, 'e' ellipse
    double d0;
    double d1;
    Width width;
    quint8 penStyle = 0; // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
    qint32 penWidth = 1;
};

const QHash<QString, Look> &looks()
{
    static const QHash<QString, Look> table = [] {
        QHash<QString, Look> t;
        auto set = [&t](const char *code, Look look) { t.insert(QLatin1String(code), look); };
        constexpr auto tooth = Look::Tooth;
        // Crowns, bridges, dentures and partials: the crown.
        set("c0", {'r', 2, 52, tooth});
        set("b0", {'r', 2, 52, tooth});
        set("b1", {'r', 14, 40, tooth});
        set("d0", {'r', 2, 52, Look::Arch});
        set("d2", {'r', 2, 52, tooth, 1});
        set("d3", {'e', 2, 52, tooth});
        set("e0", {'r', 10, 44, tooth});
        set("e1", {'e', 10, 44, tooth});
        set("e9", {'r', 10, 44, tooth, 1});
        set("z0", {'r', 2, 52, Look::Arch, 1});
        set("z1", {'e', 2, 52, tooth, 2});
        set("k0", {'r', 2, 52, tooth, 4});
        set("l0", {'r', 2, 52, tooth, 3});
        set("l1", {'r', 48, 58, tooth, 3});
        set("l2", {'r', 0, 14, tooth, 2});
        set("l3", {'e', 2, 52, tooth, 1});
        // Pedodontics.
        set("j0", {'e', 22, 46, tooth});
        set("j1", {'r', 22, 46, tooth});
        set("j2", {'e', 22, 46, tooth, 1});
        set("j3", {'e', 2, 52, tooth, 0, 2});
        set("j4", {'r', 0, 9, tooth, 1});
        set("j5", {'r', 48, 58, tooth, 4});
        // Prevention: the biting edge.
        set("p0", {'r', 0, 9, Look::Arch});
        set("p1", {'r', 0, 9, tooth});
        set("p2", {'e', 0, 9, tooth});
        set("p3", {'r', 0, 9, tooth, 2});
        set("p4", {'r', 0, 14, Look::Arch});
        // Orthodontics: brackets on the crown.
        set("m0", {'r', 20, 32, tooth});
        set("m1", {'r', 36, 46, tooth});
        set("m2", {'e', 36, 46, tooth});
        set("m3", {'e', 20, 32, tooth});
        // Periodontics: the gum line.
        set("s0", {'r', 48, 58, tooth});
        set("s1", {'r', 48, 58, tooth, 1});
        set("s2", {'r', 48, 58, tooth, 2});
        set("s3", {'e', 48, 58, tooth});
        set("s4", {'r', 44, 62, tooth});
        set("s6", {'r', 48, 58, tooth, 0, 3});
        // Extractions: across the neck.
        set("x0", {'r', 60, 68, tooth});
        set("x1", {'r', 60, 68, tooth, 1});
        set("x2", {'r', 60, 68, tooth, 2});
        set("x3", {'e', 56, 72, tooth});
        set("x5", {'r', 56, 72, tooth});
        set("x7", {'r', 60, 68, tooth, 0, 3});
        // Endodontics and implants: the root.
        set("f2", {'e', 60, 120, tooth});
        set("f3", {'e', 100, 128, tooth, 0, 2});
        set("f4", {'r', 60, 120, tooth});
        set("v0", {'r', 56, 124, tooth});
        set("v1", {'e', 44, 62, tooth});
        set("v2", {'r', 2, 52, tooth, 0, 3});
        set("v7", {'e', 56, 124, tooth});
        set("v8", {'e', 60, 120, tooth, 0, 2});
        // Surgery: the root's tip.
        set("i0", {'r', 2, 52, tooth, 0, 2});
        set("i1", {'r', 104, 128, Look::Arch});
        set("i2", {'e', 104, 128, tooth});
        set("i3", {'r', 104, 128, tooth});
        set("i4", {'e', 96, 128, tooth, 1});
        set("i5", {'r', 96, 128, tooth, 1});
        set("i6", {'e', 112, 128, tooth, 0, 2});
        set("i7", {'r', 112, 128, tooth, 0, 2});
        set("i8", {'e', 88, 128, tooth, 2});
        set("i9", {'r', 88, 128, tooth, 2});
        // Diagnosis, radiology and posts.
        set("r0", {'r', 118, 128, Look::Marker});
        set("r1", {'r', 120, 128, tooth});
        set("r2", {'e', 116, 128, tooth});
        set("r3", {'r', 120, 128, tooth, 1});
        set("y0", {'e', 112, 128, tooth});
        set("h0", {'r', 40, 84, Look::Post, 1});
        set("h1", {'r', 40, 84, Look::Post});
        set("h2", {'e', 40, 84, Look::Post});
        set("h3", {'r', 40, 100, Look::Post});
        return t;
    }();
    return table;
}

// The band of a look on a permanent tooth of the jaw, in drawing units.
std::pair<double, double> band(const QString &jaw, double d0, double d1)
{
    if (jaw == QLatin1String("u"))
        return {upperEdge - d1, upperEdge - d0};
    return {lowerEdge + d0, lowerEdge + d1};
}

void addJawTemplate(Builder &b, const QString &code, const QString &jaw)
{
    const auto it = looks().constFind(code);
    if (it == looks().constEnd())
        throw ChartFileError(QStringLiteral("No template look for the code %1.").arg(code));
    const Look &look = *it;
    const QRectF ref = permanentBox(jaw == QLatin1String("u") ? 11 : 41);
    const auto [top, bottom] = band(jaw, look.d0, look.d1);
    QRectF target;
    switch (look.width) {
    case Look::Tooth:
        target = QRectF(ref.left(), top, ref.width(), bottom - top);
        break;
    case Look::Arch: {
        const QRectF first = permanentBox(jaw == QLatin1String("u") ? 18 : 48);
        const QRectF last = permanentBox(jaw == QLatin1String("u") ? 28 : 38);
        target = QRectF(first.left(), top, last.right() - first.left(), bottom - top);
        break;
    }
    case Look::Post:
        target = QRectF(ref.left() + 10, top, 8, bottom - top);
        break;
    case Look::Marker:
        target = QRectF(ref.left() + 10, top, 14, bottom - top);
        break;
    }
    // A pasted copy lands 4 right and 4 down; the codes moved at application go 5 up after.
    const ChartTemplates::Placement p =
        ChartTemplates::placement(code, ChartTemplates::Pass::Application);
    const QPointF shift = p.offsetMove ? QPointF(-4, 1) : QPointF(-4, -4);
    const QRectF box = target.translated(shift);
    TMyShape &shape = look.kind == 'e'
                          ? static_cast<TMyShape &>(b.addTemplate<TMyEllipse>(code + jaw, box))
                          : b.addTemplate<TMyRectangle>(code + jaw, box);
    shape.Pen.Style = look.penStyle;
    shape.Pen.Width = look.penWidth;
}

} // namespace

QRectF ChartDrawingBuilder::toothBox(int tooth)
{
    if (ToothPositions::isDeciduous(tooth))
        return milkBox(tooth);
    return permanentBox(tooth);
}

ChartDrawing ChartDrawingBuilder::build()
{
    Builder b;
    for (int tooth : ToothPositions::permanent())
        b.addTooth(tooth, permanentBox(tooth));
    for (int tooth : ToothPositions::deciduous())
        b.addTooth(tooth, milkBox(tooth));
    for (int position : ToothPositions::permanent())
        b.addMarker(position);

    // The surface selectors as a cross between the arches, on the left.
    const double s = 30;
    const double g = 3;
    const QPointF c(150, 300);
    b.addSelector("am", QRectF(c.x() - s / 2, c.y() - s / 2, s, s));
    b.addSelector("au", QRectF(c.x() - s / 2, c.y() - s / 2 - g - s, s, s));
    b.addSelector("ad", QRectF(c.x() - s / 2, c.y() + s / 2 + g, s, s));
    b.addSelector("ar", QRectF(c.x() + s / 2 + g, c.y() - s / 2, s, s));
    b.addSelector("al", QRectF(c.x() - s / 2 - g - s, c.y() - s / 2, s, s));

    for (const QString &code : ChartTemplates::jawCodes()) {
        addJawTemplate(b, code, QStringLiteral("u"));
        addJawTemplate(b, code, QStringLiteral("d"));
    }
    // Root canals: one per tooth, down the middle of the root.
    for (int tooth : ToothPositions::permanent()) {
        const QRectF box = permanentBox(tooth);
        const QString jaw = ToothPositions::jaw(tooth);
        const auto [top, bottom] = band(jaw, 50, permanentHeight - 8);
        const QRectF canal(box.center().x() - 2, top, 4, bottom - top);
        b.addTemplate<TMyRectangle>(ChartTemplates::templateName(QStringLiteral("f0"), tooth),
                                    canal.translated(-4, -4));
    }
    // Filling icons: under an upper tooth the rule moves them to its biting edge; on a lower
    // tooth they keep their height, just above the biting edge.
    const QRectF ref = permanentBox(41);
    for (int mask = 0; mask < ChartTemplates::surfaceMaskCount; ++mask) {
        const QRectF box(ref.left() - 4, iconTop - 4, iconSize, iconSize);
        auto &icon = b.addTemplate<TMyImage>(ChartTemplates::surfaceTemplateName(mask), box);
        icon.Bitmap = ToothPainter::paintSurfaces(mask, box.size(), pixelsPerUnit);
        icon.Transparent = 1;
        icon.Border = 1;
        icon.Pen.Color = darkGrey;
    }
    return std::move(b.d);
}
