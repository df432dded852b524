/*
 * Reads and writes the part of a shape record that every shape class shares, and each subclass
 * override calls it before handling its own tail. Loading follows the file version: fields a
 * version lacks are not read and keep their constructor values, which come from ShapeSettings for
 * brush, font, pen and the later flags. Saving always writes the newest layout with every field
 * present, so a shape loaded from an old file is written back in the new layout. Coordinates pass
 * through helpers that refuse non-finite values both when reading and when writing.
 */
#include "TMyShape.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ChartFileError.h"

#include <algorithm>
#include <cmath>

namespace {

using V = FormatVersion;

// A coordinate as the version stores it: ten-byte extended in the oldest files, float after.
float readCoordinate(ByteReader &in, const FormatVersion &version, const char *what)
{
    // Between XP2 and XP5 a coordinate is a ten-byte extended value narrowed to float; every other
    // version stores a four-byte float.
    const float value = version.within(V::XP2, V::XP5) ? in.readExt80(what)
                                                        : in.readFloat32(what);
    // A NaN or infinity is reported through in.fail, with the stream position just after the
    // value.
    if (!std::isfinite(value))
        in.fail(QStringLiteral("%1 is not a finite number (offset %2).")
                    .arg(QLatin1String(what)).arg(in.position()));
    return value;
}

QList<TMyPoint> readPoints(ByteReader &in, const FormatVersion &version, const char *what)
{
    // "XP.2" and unknown versions store the count alone; the points stay at (0, 0).
    const bool stored = version.from(V::XP3);
    // 20 bytes per point is two ten-byte coordinates; 8 is two four-byte floats. This size goes to
    // readCount along with the label.
    const qint64 pointBytes = version.within(V::XP3, V::XP5) ? 20 : 8;
    const qint32 count = in.readCount(what, stored ? pointBytes : 0);
    // When points are not stored readCount was given a size of 0, so the count goes through
    // chargeUnbacked instead.
    if (!stored)
        in.chargeUnbacked(count, what);
    // Every point starts at (0, 0); for versions before XP3 they stay there.
    QList<TMyPoint> points(count);
    if (stored) {
        for (TMyPoint &p : points) {
            p.X = readCoordinate(in, version, what);
            p.Y = readCoordinate(in, version, what);
        }
    }
    return points;
}

// The reader refuses what is not a finite number, so the writer does too.
void writeCoordinate(ByteWriter &out, float value, const char *what)
{
    if (!std::isfinite(value))
        throw ChartFileError(
            QStringLiteral("%1 is not a finite number.").arg(QLatin1String(what)));
    out.writeFloat32(value);
}

void writePoints(ByteWriter &out, const QList<TMyPoint> &points, const char *what)
{
    // The newest layout: the count, then X and Y of each point as four-byte floats, 8 bytes per
    // point.
    out.writeInt32(qint32(points.size()));
    for (const TMyPoint &p : points) {
        writeCoordinate(out, p.X, what);
        writeCoordinate(out, p.Y, what);
    }
}

void readUserData(ByteReader &in, TUserData &data, const char *what)
{
    const qint32 count = in.readCount(what, 8);
    for (qint32 i = 0; i < count; ++i) {
        // The key is read into its own variable first because C++ leaves the order of argument
        // evaluation unspecified; reading both texts inside the call could swap key and value.
        const QString key = in.readCountedText(what);
        // Add refuses a key already present, so a repeated key keeps its first value and the later
        // one is dropped without an error.
        data.Add(key, in.readCountedText(what));
    }
}

} // namespace

// Settings supply the values a record may not store: brush, font and pen, plus the pen cap, pen
// join and hot/resize/rotate flags that only XPj records carry.
TMyShape::TMyShape(const ShapeSettings &settings)
    : Brush(settings.Brush),
      Font(settings.Font),
      Pen(settings.Pen),
      PenStyleEndCapType(settings.PenStyleEndCapType),
      PenStyleJoinType(settings.PenStyleJoinType),
      HotShow(settings.HotShow),
      ResizeEnable(settings.ResizeEnable),
      RotateEnable(settings.RotateEnable)
{
}

TMyShape::~TMyShape() = default;

void TMyShape::LoadFromStream(ByteReader &in, const FormatVersion &version)
{
    Name = in.readCountedText("the shape name");
    ShapeId = in.readUInt32("ShapeId");
    ShapeNo = in.readUInt32("ShapeNo");
    LayerID = in.readInt32("LayerID");
    ParentShapeNo = in.readInt32("ParentShapeNo");
    ChildShapesNo = in.readNumberList("ChildShapesNo");
    LinkShapesNo = in.readNumberList("LinkShapesNo");
    ThePoints = readPoints(in, version, "ThePoints");
    LinkPoints = readPoints(in, version, "LinkPoints");
    // Unknown versions store no TextOutPoint, so it keeps its current value.
    if (version.isKnown()) {
        TextOutPoint.X = readCoordinate(in, version, "TextOutPoint");
        TextOutPoint.Y = readCoordinate(in, version, "TextOutPoint");
    }
    if (version.from(V::XP3)) {
        Tag = in.readInt32("Tag");
        Angle = readCoordinate(in, version, "Angle");
    }

    // Colour and style are read even when a picture is present so the stream stays in step; with a
    // picture they are dropped and the settings' colour and style remain.
    bool brushPicture = false;
    QImage picture = in.readBitmapBlob("the brush picture", &brushPicture);
    const qint32 brushColor = in.readInt32("the brush colour");
    const quint8 brushStyle = in.readUInt8("the brush style");
    if (brushPicture) {
        Brush.Bitmap = picture;
    } else {
        // Without a picture, any bitmap carried over from the settings is cleared.
        Brush.Bitmap = QImage();
        Brush.Color = brushColor;
        Brush.Style = brushStyle;
    }

    Caption = in.readCountedText("Caption");
    ColorBegin = in.readInt32("ColorBegin");
    ColorEnd = in.readInt32("ColorEnd");
    Font.Name = in.readCountedText("the font name");
    Font.Charset = in.readUInt8("the font charset");
    Font.Color = in.readInt32("the font colour");
    Font.Height = in.readInt32("the font height");
    Font.Size = in.readInt32("the font size");
    Font.Pitch = in.readUInt8("the font pitch");
    Font.PixelsPerInch = in.readInt32("the font pixels per inch");
    Font.Style = in.readUInt8("the font style");
    // The eight reserved bytes exist in the XP2 to XP6 range and from XP8 on; the writer fills
    // them with two zero ints.
    if (version.within(V::XP2, V::XP6) || version.from(V::XP8))
        in.skip(8, "the reserved pair before GradientStyle");
    GradientStyle = in.readUInt8("GradientStyle");
    if (version.within(V::XP2, V::XP5))
        in.skip(2, "the reserved bytes after GradientStyle");
    Info = in.readCountedText("Info");
    Pen.Color = in.readInt32("the pen colour");
    Pen.Mode = in.readUInt8("the pen mode");
    Pen.Style = in.readUInt8("the pen style");
    Pen.Width = in.readInt32("the pen width");

    // Records before XP8 carry no user data, and UserData keeps what it holds.
    if (version.from(V::XP8))
        readUserData(in, UserData, "the shape's user data");
    if (version.from(V::XP9)) {
        IsFlipHorz = in.readUInt8("IsFlipHorz");
        IsFlipVert = in.readUInt8("IsFlipVert");
        Visible = in.readUInt8("Visible");
    }
    if (version.from(V::XPe)) {
        // Each line is appended to MultiInfo as it stands.
        const qint32 lines = in.readCount("MultiInfo", 4);
        for (qint32 i = 0; i < lines; ++i)
            MultiInfo.append(in.readCountedText("MultiInfo"));
        MultiInfoAlignment = in.readUInt8("MultiInfoAlignment");
    }
    if (version.from(V::XPh)) {
        LogHeight = in.readInt32("LogHeight");
        LogUse = in.readUInt8("LogUse");
        LogWidth = in.readInt32("LogWidth");
        Locked = in.readUInt8("Locked");
    }
    // Before XPj these five keep the ShapeSettings values set by the constructor.
    if (version.from(V::XPj)) {
        PenStyleEndCapType = in.readUInt8("PenStyleEndCapType");
        PenStyleJoinType = in.readUInt8("PenStyleJoinType");
        HotShow = in.readUInt8("HotShow");
        ResizeEnable = in.readUInt8("ResizeEnable");
        RotateEnable = in.readUInt8("RotateEnable");
    }
}

void TMyShape::SaveToStream(ByteWriter &out) const
{
    // Fields are written in the order LoadFromStream reads them for the newest version, including
    // those older versions lack.
    out.writeCountedText(Name, "The shape name");
    out.writeUInt32(ShapeId);
    out.writeUInt32(ShapeNo);
    out.writeInt32(LayerID);
    out.writeInt32(ParentShapeNo);
    out.writeNumberList(ChildShapesNo);
    out.writeNumberList(LinkShapesNo);
    writePoints(out, ThePoints, "A point of ThePoints");
    writePoints(out, LinkPoints, "A point of LinkPoints");
    writeCoordinate(out, TextOutPoint.X, "TextOutPoint");
    writeCoordinate(out, TextOutPoint.Y, "TextOutPoint");
    out.writeInt32(Tag);
    writeCoordinate(out, Angle, "Angle");
    out.writeBitmapBlob(Brush.Bitmap);
    out.writeInt32(Brush.Color);
    out.writeUInt8(Brush.Style);
    out.writeCountedText(Caption, "The caption");
    out.writeInt32(ColorBegin);
    out.writeInt32(ColorEnd);
    out.writeCountedText(Font.Name, "The font name");
    out.writeUInt8(Font.Charset);
    out.writeInt32(Font.Color);
    out.writeInt32(Font.Height);
    out.writeInt32(Font.Size);
    out.writeUInt8(Font.Pitch);
    out.writeInt32(Font.PixelsPerInch);
    out.writeUInt8(Font.Style);
    // The eight reserved bytes before GradientStyle, written as zeros.
    out.writeInt32(0);
    out.writeInt32(0);
    out.writeUInt8(GradientStyle);
    out.writeCountedText(Info, "The info text");
    out.writeInt32(Pen.Color);
    out.writeUInt8(Pen.Mode);
    out.writeUInt8(Pen.Style);
    out.writeInt32(Pen.Width);
    out.writeInt32(UserData.count());
    for (const TUserData::Record &r : UserData.records()) {
        out.writeCountedText(r.Key, "A user-data key");
        out.writeCountedText(r.Value, "A user-data value");
    }
    // Flag bytes are passed as bool, so any nonzero value is written as true.
    out.writeBool(IsFlipHorz);
    out.writeBool(IsFlipVert);
    out.writeBool(Visible);
    out.writeInt32(qint32(MultiInfo.size()));
    for (const QString &line : MultiInfo)
        out.writeCountedText(line, "A MultiInfo line");
    out.writeUInt8(MultiInfoAlignment);
    out.writeInt32(LogHeight);
    out.writeBool(LogUse);
    out.writeInt32(LogWidth);
    out.writeBool(Locked);
    out.writeUInt8(PenStyleEndCapType);
    out.writeUInt8(PenStyleJoinType);
    out.writeBool(HotShow);
    out.writeBool(ResizeEnable);
    out.writeBool(RotateEnable);
}

TMyPoint TMyShape::computeCenterPoint() const
{
    // With no points the centre is (0, 0).
    if (ThePoints.isEmpty())
        return TMyPoint();
    float left = ThePoints.first().X;
    float right = left;
    float top = ThePoints.first().Y;
    float bottom = top;
    // Example: points (2, 8) and (10, 0) give left 2, right 10, top 0 and bottom 8, so the centre
    // is (6, 4).
    for (const TMyPoint &p : ThePoints) {
        left = std::min(left, p.X);
        right = std::max(right, p.X);
        top = std::min(top, p.Y);
        bottom = std::max(bottom, p.Y);
    }
    // Halve before adding so that two large coordinates cannot overflow to infinity.
    return TMyPoint{left / 2 + right / 2, top / 2 + bottom / 2};
}
