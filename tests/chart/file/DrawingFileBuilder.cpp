/*
 * Writes drawing files as a plain byte stream for a chosen version text, with every integer in
 * little-endian order. The order of versions() decides which fields are written: from() and
 * within() compare positions in that list. Callers must append sections in file order: header(),
 * then layers(), then shapeCount(), then one shape() per record. While writing, mark() stores the
 * byte offset of named fields so that tests can measure layouts. Coordinates use ten-byte extended
 * values through XP.5 and four-byte floats after that, and also for version texts not in the list.
 */
#include "DrawingFileBuilder.h"

#include <QBuffer>
#include <QImage>

#include <bit>
#include <cstring>

// The list order is the file history. from() and within() compare positions in it, never the text.
const QStringList &DrawingFileBuilder::versions()
{
    static const QStringList list{"XP.2", "XP.3", "XP.4", "XP.5", "XP.6", "XP.7", "XP.8",
                                  "XP.9", "XP.a", "XP.e", "XP.h", "XP.i", "XP.j"};
    return list;
}

// Returns false for a version not in the list, because indexOf gives -1. For example, from("XP.8",
// "XP.5") compares 6 >= 3 and gives true.
bool DrawingFileBuilder::from(const QString &version, const QString &first)
{
    const qsizetype at = versions().indexOf(version);
    return at >= 0 && at >= versions().indexOf(first);
}

// For example, within("XP.6", "XP.2", "XP.5") gives false because 4 > 3.
bool DrawingFileBuilder::within(const QString &version, const QString &first,
                                const QString &last)
{
    const qsizetype at = versions().indexOf(version);
    return at >= 0 && at >= versions().indexOf(first) && at <= versions().indexOf(last);
}

DrawingFileBuilder::DrawingFileBuilder(const QString &version) : m_version(version) {}

DrawingFileBuilder &DrawingFileBuilder::u8(quint8 v)
{
    m_bytes.append(char(v));
    return *this;
}

// Takes the low byte of each shift, so 0x01020304 is written as 04 03 02 01.
DrawingFileBuilder &DrawingFileBuilder::i32(qint32 v)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.append(char(quint32(v) >> (8 * i)));
    return *this;
}

DrawingFileBuilder &DrawingFileBuilder::i64(qint64 v)
{
    for (int i = 0; i < 8; ++i)
        m_bytes.append(char(quint64(v) >> (8 * i)));
    return *this;
}

// Writes the float's raw bit pattern through the integer path, so the float is little-endian too.
DrawingFileBuilder &DrawingFileBuilder::f32(float v)
{
    return i32(std::bit_cast<qint32>(v));
}

DrawingFileBuilder &DrawingFileBuilder::f64(double v)
{
    return i64(std::bit_cast<qint64>(v));
}

DrawingFileBuilder &DrawingFileBuilder::ext80(float v)
{
    // Every float is exact in the x87 format; the hardware does the widening.
    const long double wide = v;
    // Only the first ten bytes of the long double's storage are written.
    char bytes[sizeof(long double)];
    std::memcpy(bytes, &wide, sizeof wide);
    m_bytes.append(bytes, 10);
    return *this;
}

// Truncates to n bytes and then pads. For example, "XP.j" in a 16-byte field is 4 bytes plus 12
// pad characters.
DrawingFileBuilder &DrawingFileBuilder::fixed(const QByteArray &text, int n, char pad)
{
    QByteArray field = text.left(n);
    field.append(n - field.size(), pad);
    m_bytes.append(field);
    return *this;
}

// A four-byte length followed by the Latin-1 bytes, with no terminator. "Caption \xe9" becomes 9
// bytes.
DrawingFileBuilder &DrawingFileBuilder::counted(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    i32(qint32(bytes.size()));
    m_bytes.append(bytes);
    return *this;
}

// Unlike strings, a blob carries an eight-byte length. An empty bmp writes just eight zero bytes.
DrawingFileBuilder &DrawingFileBuilder::blob(const QByteArray &bmp)
{
    i64(bmp.size());
    m_bytes.append(bmp);
    return *this;
}

DrawingFileBuilder &DrawingFileBuilder::coordinate(float v)
{
    return within(m_version, "XP.2", "XP.5") ? ext80(v) : f32(v);
}

DrawingFileBuilder &DrawingFileBuilder::header(char signaturePad)
{
    fixed("Crystal Component", 64, signaturePad);
    fixed("Test drawing", 64);
    fixed(m_version.toLatin1(), 16);
    fixed("20091209", 10);
    // The fifth fixed field is 63 spaces and a closing NUL.
    fixed(QByteArray(63, ' ') + QByteArray(1, '\0'), 64);
    i32(backgroundColor);
    i32(width);
    i32(height);
    u8(unit);
    mark("background");
    blob(backgroundBmp);
    i32(bkBitmapMode);
    f64(ratio);
    // The drawing's tag and user data exist only from XP.h on.
    if (from(m_version, "XP.h")) {
        i32(tag);
        mark("drawingUserData");
        i32(qint32(userData.size()));
        for (const auto &[key, value] : userData)
            counted(key).counted(value);
    }
    return *this;
}

// Each layer is written as name, id and visibility. The current layer id follows the list.
DrawingFileBuilder &DrawingFileBuilder::layers(const QList<Layer> &list, qint32 currentLayerId)
{
    mark("layerCount");
    i32(qint32(list.size()));
    for (const Layer &layer : list)
        counted(layer.name).i32(layer.id).i32(layer.visibility);
    return i32(currentLayerId);
}

DrawingFileBuilder &DrawingFileBuilder::shapeCount(qint32 count)
{
    mark("shapeCount");
    return i32(count);
}

void DrawingFileBuilder::points(const QList<QPointF> &pts, const QString &name)
{
    // The mark sits on the count, so the count's offset is what tests measure against.
    mark(name);
    i32(qint32(pts.size()));
    if (!from(m_version, "XP.3"))
        return; // "XP.2" and unknown versions store the count alone
    for (const QPointF &p : pts)
        coordinate(float(p.x())).coordinate(float(p.y()));
}

DrawingFileBuilder &DrawingFileBuilder::shape(const Shape &s)
{
    // Numbers each record's marks, so the first shape's fields are "points.0", "brush.0" and so
    // on.
    const QString n = QString::number(m_shapeIndex++);
    mark("shape." + n);
    fixed(s.className.toLatin1(), 16);
    mark("name." + n);
    // Ids are written through qint32, so their bit patterns pass unchanged.
    counted(s.name).i32(qint32(s.shapeId)).i32(qint32(s.shapeNo)).i32(s.layerId);
    i32(s.parentShapeNo);
    mark("children." + n);
    i32(qint32(s.children.size()));
    for (qint32 c : s.children)
        i32(c);
    i32(qint32(s.links.size()));
    for (qint32 c : s.links)
        i32(c);
    points(s.points, "points." + n);
    points(s.linkPoints, "linkPoints." + n);
    // The caption point is absent for version texts not in the list.
    if (versions().contains(m_version))
        coordinate(float(s.textOut.x())).coordinate(float(s.textOut.y()));
    // Tag and angle start at XP.3. The angle uses the coordinate encoding.
    if (from(m_version, "XP.3"))
        i32(s.tag).coordinate(s.angle);
    mark("brush." + n);
    blob(s.brushBmp);
    i32(s.brushColor).u8(s.brushStyle);
    counted(s.caption).i32(s.colorBegin).i32(s.colorEnd);
    counted(s.fontName).u8(s.fontCharset).i32(s.fontColor).i32(s.fontHeight).i32(s.fontSize);
    u8(s.fontPitch).i32(s.fontPixelsPerInch).u8(s.fontStyle);
    // The reserved pair of zeros is absent only in XP.7. The two bytes after the gradient exist
    // through XP.5.
    if (within(m_version, "XP.2", "XP.6") || from(m_version, "XP.8"))
        i32(0).i32(0);
    u8(s.gradientStyle);
    if (within(m_version, "XP.2", "XP.5"))
        u8(0).u8(0);
    counted(s.info).i32(s.penColor).u8(s.penMode).u8(s.penStyle).i32(s.penWidth);
    if (from(m_version, "XP.8")) {
        mark("userData." + n);
        i32(qint32(s.userData.size()));
        for (const auto &[key, value] : s.userData)
            counted(key).counted(value);
    }
    if (from(m_version, "XP.9"))
        u8(s.flipHorz).u8(s.flipVert).u8(s.visible);
    if (from(m_version, "XP.e")) {
        mark("multiInfo." + n);
        i32(qint32(s.multiInfo.size()));
        for (const QString &line : s.multiInfo)
            counted(line);
        u8(s.multiInfoAlignment);
    }
    if (from(m_version, "XP.h"))
        i32(s.logHeight).u8(s.logUse).i32(s.logWidth).u8(s.locked);
    if (from(m_version, "XP.j"))
        u8(s.endCap).u8(s.joinType).u8(s.hotShow).u8(s.resizeEnable).u8(s.rotateEnable);
    // The class-specific tail starts here. A class with no tail has "tail." and "end." at the same
    // offset.
    mark("tail." + n);

    const QString &c = s.className;
    // The arrow fields are shared by these six line classes.
    if (c == "TMyLine" || c == "TMyPolyLine" || c == "TMyFreeLine" || c == "TMyPolygon"
        || c == "TMyRuleLine" || c == "TMyLinkLine")
        i32(s.arrowAngle).u8(s.arrowLength).u8(s.arrowOffset).u8(s.arrowStyle);
    if (c == "TMyLinkLine") {
        i32(s.startSpNo).i32(s.startSpPtId).i32(s.endSpNo).i32(s.endSpPtId);
        if (from(m_version, "XP.5"))
            u8(s.linkLineDrawStyle);
    }
    if (c == "TMyRuleLine")
        u8(s.showUserInfo).u8(s.tickStyle).counted(s.userInfo);
    if (c == "TMyElliArc")
        u8(s.arcMode).u8(s.arcStyle);
    // Both link point classes carry only a size byte.
    if (c == "TMyLinkPoint" || c == "TMyLineLinkLine")
        u8(s.linkPointSize);
    if (c == "TMyImage") {
        blob(s.imageBmp);
        if (from(m_version, "XP.9")) {
            i32(s.brightness).i32(s.contrast);
            u8(s.transparent).u8(s.border).u8(s.grayScale);
        }
        if (from(m_version, "XP.i"))
            i32(s.transparentColor).i32(s.transparentMode);
    }
    if (c == "TMyText") {
        u8(s.isBorder).u8(s.isSolid);
        if (from(m_version, "XP.a")) {
            mark("lines." + n);
            i32(qint32(s.lines.size()));
            for (const QString &line : s.lines)
                counted(line);
            u8(s.vAlignment).u8(s.hAlignment).u8(s.wordWrap);
        }
    }
    mark("end." + n);
    return *this;
}

QByteArray DrawingFileBuilder::drawing(const QString &version, const QList<Shape> &shapes)
{
    DrawingFileBuilder b(version);
    // Both layers are visible, with "Treat" (id 2) current.
    b.header().layers({{"Dent", 1, 1}, {"Treat", 2, 1}}, 2).shapeCount(qint32(shapes.size()));
    for (const Shape &s : shapes)
        b.shape(s);
    return b.bytes();
}

// Encodes the image as a BMP file into memory.
QByteArray DrawingFileBuilder::bmp(int w, int h, quint32 rgb)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(rgb);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return data;
}
