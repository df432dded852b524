/*
 * Draws the small pictures of a treatment catalogue and holds its code and name tables. Colour
 * swatches and fill-pattern samples come from values stored in the database. Template icons come
 * from one reference chart drawing built on first use: renderTemplate shows only the template's
 * shape and the reference tooth through Isolation, moves the shape to where a pasted copy lands,
 * frames it and renders it with ChartRenderer. Isolation changes that shared drawing for the
 * length of a render and restores it afterwards. templatePicture caches results per code and size,
 * and codePicture puts the code beside or under the icon, or alone when there is none.
 */
#include "CataloguePictures.h"

#include "chart/drawing/ChartDrawingBuilder.h"
#include "chart/drawing/ChartRenderer.h"
#include "chart/drawing/ChartTemplates.h"
#include "chart/drawing/ToothPositions.h"
#include "chart/file/ChartDrawing.h"
#include "chart/file/ChartFileError.h"

#include "db/SqlValue.h"

#include <QHash>
#include <QPainter>
#include <memory>
#include <optional>

namespace {

// The tooth that every template icon is drawn on.
constexpr int referenceTooth = 11;

// The chart's drawing as the program builds it, made once.
const ChartDrawing *referenceDrawing()
{
    // The lambda runs once, on the first call. If the build throws, null is kept for the rest of
    // the program and every template picture comes back empty.
    static const std::unique_ptr<ChartDrawing> drawing = []() -> std::unique_ptr<ChartDrawing> {
        try {
            return std::make_unique<ChartDrawing>(ChartDrawingBuilder::build());
        } catch (const std::exception &) {
            return nullptr; // pictures fall back to the code
        }
    }();
    return drawing.get();
}

// Case-insensitive; the first shape with the name wins, and null means none.
TMyShape *findShape(const ChartDrawing &drawing, const QString &name)
{
    for (int i = 0; i < drawing.shapeCount(); ++i) {
        if (drawing.shape(i)->Name.compare(name, Qt::CaseInsensitive) == 0)
            return drawing.shape(i);
    }
    return nullptr;
}

// Each point becomes a 0.01-sided box because QRectF::united ignores null rectangles and a
// zero-sized one is null. The box starts null, so the first point sets it, and a shape with no
// points gives a null rectangle.
QRectF boundsOf(const TMyShape &shape)
{
    QRectF box;
    for (const TMyPoint &p : shape.ThePoints)
        box = box.united(QRectF(p.X, p.Y, 0.01, 0.01));
    return box;
}

// Shows only the given shapes of the drawing while it lives; the template may be moved to
// where a pasted copy lands. Everything is put back afterwards.
class Isolation
{
public:
    // Saves every shape's Visible value in shape order, then shows only the shapes in shown. The
    // destructor restores by index, so the drawing must keep the same shapes while this object
    // lives.
    Isolation(const ChartDrawing &drawing, const QList<TMyShape *> &shown)
        : m_drawing(drawing)
    {
        for (int i = 0; i < drawing.shapeCount(); ++i) {
            TMyShape *shape = drawing.shape(i);
            m_visible.append(shape->Visible);
            shape->Visible = shown.contains(shape) ? 1 : 0;
        }
    }
    ~Isolation()
    {
        for (int i = 0; i < m_drawing.shapeCount(); ++i)
            m_drawing.shape(i)->Visible = m_visible.at(i);
        // Only the last shape passed to move is remembered, so move is meant for one call per
        // Isolation.
        if (m_moved)
            m_moved->ThePoints = m_points;
    }
    // Moves the shape, and stretches it across [left, right] when the span is given.
    void move(TMyShape *shape, QPointF by, std::optional<std::pair<double, double>> span = {})
    {
        m_moved = shape;
        m_points = shape->ThePoints;
        const QRectF box = boundsOf(*shape);
        for (TMyPoint &p : shape->ThePoints) {
            p.X += float(by.x());
            p.Y += float(by.y());
            if (span && box.width() > 0.1) {
                // along is the point's original fraction of the box width, found by undoing the
                // shift. With the box from 10 to 30, span (5, 45) and by.x 4, a point at 10
                // becomes 14, along 0, X 5; one at 30 becomes 34, along 1, X 45. Vertical shifts
                // are kept, and boxes 0.1 wide or less are only shifted.
                const double along = (p.X - by.x() - box.left()) / box.width();
                p.X = float(span->first + along * (span->second - span->first));
            }
        }
    }

private:
    const ChartDrawing &m_drawing;
    QList<quint8> m_visible;
    TMyShape *m_moved = nullptr;
    QList<TMyPoint> m_points;
};

QImage blank(const QSize &size, Qt::GlobalColor background = Qt::white)
{
    // A zero or negative size is raised to 1 × 1, so the image is never null.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    return image;
}

QImage renderTemplate(const QString &code, const QSize &size)
{
    // Returns a null image, which callers take as no picture, when the drawing could not be built
    // or the code is empty after normalising, is a formula or is not a known template.
    const ChartDrawing *drawing = referenceDrawing();
    const QString normalised = ChartTemplates::normalisedCode(code);
    if (!drawing || normalised.isEmpty() || ChartTemplates::isFormula(normalised)
        || !ChartTemplates::codes().contains(normalised))
        return {};
    // a0 is drawn on its own and framed by its shape; every other code is drawn over the reference
    // tooth.
    const bool surfaces = normalised == QLatin1String("a0");
    // A filling on the middle and upper surfaces: enough to tell the icon from a blank one.
    TMyShape *shape
        = findShape(*drawing, ChartTemplates::templateName(normalised, referenceTooth, 3));
    if (!shape)
        return {};
    QList<TMyShape *> shown{shape};
    TMyShape *tooth = nullptr;
    if (!surfaces) {
        tooth = findShape(*drawing, ToothPositions::shapeName(referenceTooth));
        if (tooth)
            shown.prepend(tooth);
    }
    // From here to the return only the shown shapes are visible; the destructor restores the
    // drawing after rendering.
    Isolation isolation(*drawing, shown);

    QRectF region;
    if (surfaces) {
        region = boundsOf(*shape);
    } else {
        // A pasted copy lands 4 right and 4 down; the marked codes then go 5 up.
        const auto placement =
            ChartTemplates::placement(normalised, ChartTemplates::Pass::Application);
        // A bridge unit reaches 5 beyond its tooth's sides, as the chart sizes it.
        const QRectF toothBox = ChartDrawingBuilder::toothBox(referenceTooth);
        std::optional<std::pair<double, double>> span;
        if (placement.bridgeSizing)
            span = std::pair{toothBox.left() - 5, toothBox.right() + 5};
        // The y offset of -1 is the 4 down followed by the 5 up of the marked codes.
        isolation.move(shape, QPointF(4, placement.offsetMove ? -1 : 4), span);
        // The template's band across the tooth and a little of its neighbours' room; thin
        // bands get some of the tooth above and below them.
        const QRectF box = boundsOf(*shape);
        // Worked example: a tooth 20 wide gives side 7 and width 34. The height is the larger of
        // the shape's height plus 8 and 23.8, centred on the shape.
        const double side = toothBox.width() * 0.35;
        const double width = toothBox.width() + 2 * side;
        const double height = std::max(box.height() + 8, width * 0.7);
        region = QRectF(toothBox.left() - side, box.center().y() - height / 2, width, height);
    }
    region.adjust(-2, -2, 2, 2);

    QImage image = blank(size, Qt::transparent);
    // The zoom fits the whole region while keeping its proportions. A 60 × 40 image and a 38 × 28
    // region give min(1.58, 1.43) = 1.43, so the height fills and about 2.9 pixels are left on
    // each side.
    const double zoom = std::min(size.width() / region.width(), size.height() / region.height());
    RenderOptions options;
    options.zoom = zoom;
    options.paintBackground = false;
    // Only the dent and edit layers are drawn, over the transparent image.
    options.layers = QList<qint32>{ChartDrawingBuilder::dentLayerId,
                                   ChartDrawingBuilder::editLayerId};
    const QPointF centring((size.width() - region.width() * zoom) / 2,
                           (size.height() - region.height() * zoom) / 2);
    // The offset puts the region's top left corner at the centring point.
    options.offset = centring - region.topLeft() * zoom;
    QPainter painter(&image);
    painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(size)));
    ChartRenderer::render(painter, *drawing, options);
    return image;
}

} // namespace

// A value that SqlValue cannot read as an integer gives an invalid colour, which colorSwatch draws
// as an empty crossed box.
QColor CataloguePictures::colorOf(const QVariant &stored)
{
    bool ok = false;
    const qlonglong value = db::SqlValue::toInt(stored, &ok);
    if (!ok)
        return {};
    return ChartRenderer::colorOf(qint32(value));
}

qint64 CataloguePictures::storedColor(const QColor &color)
{
    // Packs red in the low byte, green in the next and blue in the third, and drops alpha: pure
    // blue gives 16711680.
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

bool CataloguePictures::isKnownPattern(const QVariant &stored)
{
    bool ok = false;
    const qlonglong value = db::SqlValue::toInt(stored, &ok);
    // Only integers from 0 up to patternCount - 1 name a pattern.
    return ok && value >= 0 && value < patternCount;
}

Qt::BrushStyle CataloguePictures::brushStyleOf(const QVariant &stored)
{
    if (!isKnownPattern(stored))
        return Qt::NoBrush;
    // Indexed by the stored value, in the same order as patternName's names; index 1, Clear, draws
    // no fill.
    static const Qt::BrushStyle styles[patternCount] = {
        Qt::SolidPattern, Qt::NoBrush,      Qt::HorPattern,   Qt::VerPattern,
        Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return styles[db::SqlValue::toInt(stored)];
}

QString CataloguePictures::patternName(int pattern)
{
    static const char *const names[patternCount] = {
        "Solid", "Clear", "Horizontal", "Vertical", "Forward diagonal", "Backward diagonal",
        "Cross", "Diagonal cross"};
    // Out-of-range numbers are shown as digits, so 12 gives "12".
    return pattern >= 0 && pattern < patternCount ? QString::fromLatin1(names[pattern])
                                                  : QString::number(pattern);
}

const QStringList &CataloguePictures::menuCodes()
{
    // Menu order; z0 and k0 have no entry in menuName, which gives an empty string for them.
    static const QStringList codes = {"a0", "b0", "c0", "d0", "e0", "f0", "h0", "i0", "j0", "s0",
                                      "p0", "m0", "x0", "v0", "r0", "n0", "y0", "l0", "z0", "k0"};
    return codes;
}

QString CataloguePictures::menuName(const QString &code)
{
    static const QHash<QString, QString> names = {
        {"a0", "Restorative"}, {"b0", "Bridges"},     {"c0", "Crowns"},    {"d0", "Denture"},
        {"e0", "Partial"},     {"f0", "Endo"},        {"h0", "Posts"},     {"i0", "Surgery"},
        {"j0", "Pedo"},        {"s0", "Perio"},       {"p0", "Prevention"}, {"m0", "Ortho"},
        {"x0", "Extractions"}, {"v0", "Implants"},    {"r0", "Diagnosis"}, {"n0", "Formulas"},
        {"y0", "Radiology"},   {"l0", "Other"}};
    // The code is lower-cased first, so "C0" finds Crowns; unknown codes give an empty string.
    return names.value(code.toLower());
}

const QStringList &CataloguePictures::shapeCodes()
{
    static const QStringList codes = {
        "a0", "b0", "b1", "c0", "d0", "d2", "d3", "e0", "e1", "e9", "f0", "f2", "f3", "f4",
        "h0", "h1", "h2", "i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9", "j1", "j2",
        "j3", "j4", "j5", "l0", "l1", "l2", "l3", "m0", "m1", "m2", "m3", "p0", "p1", "p2",
        "p4", "p3", "r0", "r1", "r2", "r3", "s0", "s1", "s2", "s3", "s4", "s6", "v0", "v1",
        "v2", "v7", "v8", "x0", "x1", "x2", "x3", "x5", "x7", "y0", "z0", "z1"};
    return codes;
}

QImage CataloguePictures::colorSwatch(const QVariant &stored, const QSize &size)
{
    QImage image = blank(size);
    QPainter painter(&image);
    // The 1.5 inset puts the one-pixel pen on a whole row of pixels one pixel in from each edge.
    const QRectF box = QRectF(image.rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const QColor color = colorOf(stored);
    painter.setPen(QPen(Qt::darkGray, 1));
    // An invalid or fully transparent colour is shown as an empty box struck through from corner
    // to corner.
    if (color.isValid() && color.alpha() > 0) {
        painter.setBrush(color);
        painter.drawRect(box);
    } else {
        painter.drawRect(box);
        painter.drawLine(box.topLeft(), box.bottomRight());
    }
    return image;
}

QImage CataloguePictures::patternPicture(const QVariant &stored, const QSize &size,
                                         const QColor &color)
{
    QImage image = blank(size);
    QPainter painter(&image);
    const QRectF box = QRectF(image.rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (isKnownPattern(stored)) {
        // A pattern with no usable colour is drawn in black so that it still shows.
        const QColor ink = color.isValid() && color.alpha() > 0 ? color : QColor(Qt::black);
        painter.setPen(QPen(Qt::darkGray, 1));
        painter.setBrush(QBrush(ink, brushStyleOf(stored)));
        painter.drawRect(box);
        return image;
    }
    // Unknown values get a dashed grey box, with the stored value written in it unless it is null,
    // in a font of at least 7 pixels.
    painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    painter.drawRect(box);
    if (!db::SqlValue::isNull(stored)) {
        QFont font = painter.font();
        font.setPixelSize(std::max(7, int(box.height() * 0.6)));
        painter.setFont(font);
        painter.setPen(Qt::darkGray);
        painter.drawText(box, Qt::AlignCenter, stored.toString());
    }
    return image;
}

QImage CataloguePictures::templatePicture(const QString &code, const QSize &size)
{
    // Results are kept for the rest of the program, keyed by code and size, such as "c0/40x30".
    // Null results are cached too, so a code that cannot be drawn is not rendered again. The key
    // uses the code as given, so "C0" and "c0" are cached apart.
    static QHash<QString, QImage> cache;
    const QString key = QStringLiteral("%1/%2x%3").arg(code).arg(size.width()).arg(size.height());
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const QImage image = renderTemplate(code, size);
    cache.insert(key, image);
    return image;
}

QImage CataloguePictures::codePicture(const QString &code, const QSize &size, const QColor &ink)
{
    QImage image = blank(size, Qt::transparent);
    QPainter painter(&image);
    QFont font = painter.font();
    // The font's pixel size is a third of the height, held between 8 and 12: a 30-pixel cell gives
    // 10.
    font.setPixelSize(std::clamp(size.height() / 3, 8, 12));
    painter.setFont(font);
    painter.setPen(ink);
    // The code beside the picture in a wide cell, under it in a narrow one.
    const bool beside = size.width() >= size.height() * 3 / 2;
    const int textWidth = painter.fontMetrics().horizontalAdvance(code) + 4;
    const int textHeight = painter.fontMetrics().height();
    // The picture gets what the label leaves. A 90 × 30 cell is wide enough (90 ≥ 30 × 3 / 2 = 45)
    // for the code beside it, so a 20-pixel label leaves a 70 × 30 picture.
    const QSize pictureSize = beside ? QSize(size.width() - textWidth, size.height())
                                     : QSize(size.width(), size.height() - textHeight);
    // Pictures of 4 pixels or less in either direction are not rendered.
    const QImage picture = pictureSize.width() > 4 && pictureSize.height() > 4
                               ? templatePicture(code, pictureSize)
                               : QImage();
    // With no icon the code stands alone, centred, in a font of at least 9 pixels or half the
    // height.
    if (picture.isNull()) {
        font.setPixelSize(std::max(9, size.height() / 2));
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, code);
        return image;
    }
    painter.drawImage(0, 0, picture);
    const QRect text = beside ? QRect(pictureSize.width(), 0, textWidth, size.height())
                              : QRect(0, pictureSize.height(), size.width(), textHeight);
    painter.drawText(text, Qt::AlignCenter, code);
    return image;
}
