// Writing drawings and reading them back; the rules of the writer and of the file operations.
#include "DrawingFileBuilder.h"

#include "chart/file/ChartDrawing.h"
#include "chart/file/ChartFileError.h"
#include "chart/file/TMyCombine.h"
#include "chart/file/TMyElliArc.h"
#include "chart/file/TMyEllipse.h"
#include "chart/file/TMyFreeLine.h"
#include "chart/file/TMyImage.h"
#include "chart/file/TMyLineLinkLine.h"
#include "chart/file/TMyLinkLine.h"
#include "chart/file/TMyPolygon.h"
#include "chart/file/TMyRuleLine.h"
#include "chart/file/TMyText.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using B = DrawingFileBuilder;

// Pixel (0,0) gets another colour, so a picture that comes back flipped or shifted no longer
// matches the original.
QImage picture(int w, int h, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    return image;
}

bool samePicture(const QImage &a, const QImage &b)
{
    // Two null pictures match; a null never matches a non-null one.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // Both are converted to ARGB32, so pictures stored in different pixel formats match when their
    // pixels agree.
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// Seventeen classes; richDrawing creates them in this order, so shape(i) is of class
// shapeClassNames[i].
const char *const shapeClassNames[] = {
    "TMyRectangle", "TMyEllipse", "TMyGroup", "TMyCombine", "TMyText", "TMyImage",
    "TMyLinkPoint", "TMyLineLinkLine", "TMyPolyBezier", "TMyBLine", "TMyElliArc", "TMyLine",
    "TMyPolyLine", "TMyFreeLine", "TMyPolygon", "TMyRuleLine", "TMyLinkLine"};

// A drawing with every field away from its default, one shape of each class.
ChartDrawing richDrawing()
{
    ChartDrawing d;
    d.ColorOfBackGround = 0x00102030;
    d.Width = 640;
    d.Height = 480;
    d.TheUNIT = 5;
    // Stored as RGB888, so the round trip also checks that the background comes back in that
    // format.
    d.BkBitmap = picture(4, 3, qRgb(200, 100, 50)).convertToFormat(QImage::Format_RGB888);
    d.BkBitmapMode = 3;
    d.Ratio = 0.125;
    d.Tag = -9;
    d.UserData.Add("a", "1");
    // Characters above ASCII but within Latin-1, which the writer accepts.
    d.UserData.Add(u"b\xff"_s, u"\xe9t\xe9"_s);
    // Layer ids 1, 4 and 2, one layer with an empty name; the highest id, 4, makes NextLayerId 5
    // after a load.
    d.MyLayers = {{"Dent", 1, true}, {"Treat", 4, false}, {"", 2, true}};
    d.CurrentLayerId = 4;
    int n = 0;
    for (const char *className : shapeClassNames) {
        auto s = d.CreateShapeByClassName(className);
        ++n;
        s->Name = QString("N%1_%2").arg(n).arg(className);
        // Ids near the top of the unsigned 32-bit range: n = 17 gives 0xFFFFFF11, which reads as
        // negative if taken signed.
        s->ShapeId = 0xFFFFFF00u + n;
        s->ShapeNo = 100 + n;
        // Odd positions go on layer 1, even ones on layer 4.
        s->LayerID = n % 2 ? 1 : 4;
        s->ParentShapeNo = n;
        s->ChildShapesNo = {n, -n};
        s->LinkShapesNo = {2 * n};
        // Extreme floats such as 1e30 and -1e-30 must come back bit for bit.
        s->ThePoints = {{1.5f * n, -2.25f}, {1e30f, -1e-30f}, {0.1f, 3}};
        s->LinkPoints = {{7, 8}};
        s->TextOutPoint = {-4.5f, 9.75f};
        s->Tag = 1000 + n;
        s->Angle = 12.5f;
        // n == 3 is the third class, TMyGroup.
        if (n == 3) {
            // A brush picture hides the stored colour and style; keep them at the defaults.
            s->Brush.Bitmap = picture(2, 2, qRgb(9, 9, 9));
        } else {
            s->Brush.Color = 0x00445566;
            s->Brush.Style = 7;
        }
        s->Caption = u"Cap\xe9"_s;
        s->ColorBegin = 1;
        s->ColorEnd = 2;
        s->Font = {"Courier New", 0, 0x00FF0000, -20, 15, 1, 144, 15};
        s->GradientStyle = 22;
        s->Info = "inf";
        s->Pen = {0x00123456, 15, 8, 5};
        s->UserData.Add("x", "y");
        s->IsFlipHorz = 1;
        s->IsFlipVert = 1;
        s->Visible = 0;
        s->MultiInfo = {"one", "", "three"};
        s->MultiInfoAlignment = 1;
        s->LogHeight = 31;
        s->LogUse = 1;
        s->LogWidth = 32;
        s->Locked = 1;
        s->PenStyleEndCapType = 3;
        s->PenStyleJoinType = 2;
        s->HotShow = 1;
        s->ResizeEnable = 0;
        s->RotateEnable = 0;
        // A shape can match several casts: TMyRuleLine is also a TMyLine, so it gets both the
        // arrow and the ruler fields.
        if (auto *line = dynamic_cast<TMyLine *>(s.get())) {
            line->ArrowAngle = -15;
            line->ArrowLength = 200;
            line->ArrowOffset = 7;
            line->ArrowStyle = 2;
        }
        if (auto *link = dynamic_cast<TMyLinkLine *>(s.get())) {
            link->StartSpNo = 3;
            link->StartSpPtId = 4;
            link->EndSpNo = 5;
            link->EndSpPtId = 6;
            link->LinkLineDrawStyle = 1;
        }
        if (auto *ruler = dynamic_cast<TMyRuleLine *>(s.get())) {
            ruler->ShowUserInfo = 1;
            ruler->TickStyle = 1;
            ruler->UserInfo = "mm";
        }
        if (auto *arc = dynamic_cast<TMyElliArc *>(s.get())) {
            arc->ArcMode = 1;
            arc->ArcStyle = 2;
        }
        if (auto *point = dynamic_cast<TMyLinkPoint *>(s.get()))
            point->Size = 17;
        if (auto *image = dynamic_cast<TMyImage *>(s.get())) {
            image->Bitmap = picture(5, 7, qRgb(10, 20, 30));
            image->Brightness = 200;
            image->Contrast = 50;
            image->Transparent = 1;
            image->Border = 1;
            image->GrayScale = 1;
            image->TransparentColor = 0x00FF00FF;
            image->TransparentMode = 1;
        }
        if (auto *text = dynamic_cast<TMyText *>(s.get())) {
            text->IsBorder = 1;
            text->IsSolid = 1;
            // A 255-character line, the longest a text line may be (256 is refused), and an empty
            // line.
            text->Lines = {u"first \xe9"_s, QString(255, 'w'), ""};
            text->VAlignment = 2;
            text->HAlignment = 2;
            text->WordWrap = 1;
        }
        // Pushed in class order: shape(0) is TMyRectangle, shape(2) is TMyGroup, shape(4) is
        // TMyText.
        d.MyShapes.push_back(std::move(s));
    }
    return d;
}

// Compares the fields shared by all shapes, then the fields of each class the shape belongs to.
// The round trip passes the loaded shape as a and the original as b.
void expectSameShape(const TMyShape &a, const TMyShape &b)
{
    SCOPED_TRACE(a.ClassName().toStdString());
    EXPECT_EQ(a.ClassName(), b.ClassName());
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.ShapeId, b.ShapeId);
    EXPECT_EQ(a.ShapeNo, b.ShapeNo);
    EXPECT_EQ(a.LayerID, b.LayerID);
    EXPECT_EQ(a.ParentShapeNo, b.ParentShapeNo);
    EXPECT_EQ(a.ChildShapesNo, b.ChildShapesNo);
    EXPECT_EQ(a.LinkShapesNo, b.LinkShapesNo);
    EXPECT_EQ(a.ThePoints, b.ThePoints);
    EXPECT_EQ(a.LinkPoints, b.LinkPoints);
    EXPECT_EQ(a.TextOutPoint, b.TextOutPoint);
    EXPECT_EQ(a.Tag, b.Tag);
    EXPECT_EQ(a.Angle, b.Angle);
    EXPECT_TRUE(samePicture(a.Brush.Bitmap, b.Brush.Bitmap));
    // Colour and style are compared only when there is no brush picture, because the loader
    // replaces them when a picture is present.
    if (a.Brush.Bitmap.isNull()) {
        EXPECT_EQ(a.Brush.Color, b.Brush.Color);
        EXPECT_EQ(a.Brush.Style, b.Brush.Style);
    }
    EXPECT_EQ(a.Caption, b.Caption);
    EXPECT_EQ(a.ColorBegin, b.ColorBegin);
    EXPECT_EQ(a.ColorEnd, b.ColorEnd);
    EXPECT_EQ(a.Font, b.Font);
    EXPECT_EQ(a.GradientStyle, b.GradientStyle);
    EXPECT_EQ(a.Info, b.Info);
    EXPECT_EQ(a.Pen, b.Pen);
    EXPECT_EQ(a.UserData, b.UserData);
    EXPECT_EQ(a.IsFlipHorz, b.IsFlipHorz);
    EXPECT_EQ(a.IsFlipVert, b.IsFlipVert);
    EXPECT_EQ(a.Visible, b.Visible);
    EXPECT_EQ(a.MultiInfo, b.MultiInfo);
    EXPECT_EQ(a.MultiInfoAlignment, b.MultiInfoAlignment);
    EXPECT_EQ(a.LogHeight, b.LogHeight);
    EXPECT_EQ(a.LogUse, b.LogUse);
    EXPECT_EQ(a.LogWidth, b.LogWidth);
    EXPECT_EQ(a.Locked, b.Locked);
    EXPECT_EQ(a.PenStyleEndCapType, b.PenStyleEndCapType);
    EXPECT_EQ(a.PenStyleJoinType, b.PenStyleJoinType);
    EXPECT_EQ(a.HotShow, b.HotShow);
    EXPECT_EQ(a.ResizeEnable, b.ResizeEnable);
    EXPECT_EQ(a.RotateEnable, b.RotateEnable);
    if (auto *la = dynamic_cast<const TMyLine *>(&a)) {
        // A reference cast throws std::bad_cast if b is of another class; the class names are
        // compared above.
        auto &lb = dynamic_cast<const TMyLine &>(b);
        EXPECT_EQ(la->ArrowAngle, lb.ArrowAngle);
        EXPECT_EQ(la->ArrowLength, lb.ArrowLength);
        EXPECT_EQ(la->ArrowOffset, lb.ArrowOffset);
        EXPECT_EQ(la->ArrowStyle, lb.ArrowStyle);
    }
    if (auto *la = dynamic_cast<const TMyLinkLine *>(&a)) {
        auto &lb = dynamic_cast<const TMyLinkLine &>(b);
        EXPECT_EQ(la->StartSpNo, lb.StartSpNo);
        EXPECT_EQ(la->StartSpPtId, lb.StartSpPtId);
        EXPECT_EQ(la->EndSpNo, lb.EndSpNo);
        EXPECT_EQ(la->EndSpPtId, lb.EndSpPtId);
        EXPECT_EQ(la->LinkLineDrawStyle, lb.LinkLineDrawStyle);
    }
    if (auto *ra = dynamic_cast<const TMyRuleLine *>(&a)) {
        auto &rb = dynamic_cast<const TMyRuleLine &>(b);
        EXPECT_EQ(ra->ShowUserInfo, rb.ShowUserInfo);
        EXPECT_EQ(ra->TickStyle, rb.TickStyle);
        EXPECT_EQ(ra->UserInfo, rb.UserInfo);
    }
    if (auto *aa = dynamic_cast<const TMyElliArc *>(&a)) {
        auto &ab = dynamic_cast<const TMyElliArc &>(b);
        EXPECT_EQ(aa->ArcMode, ab.ArcMode);
        EXPECT_EQ(aa->ArcStyle, ab.ArcStyle);
    }
    if (auto *pa = dynamic_cast<const TMyLinkPoint *>(&a))
        EXPECT_EQ(pa->Size, dynamic_cast<const TMyLinkPoint &>(b).Size);
    if (auto *ia = dynamic_cast<const TMyImage *>(&a)) {
        auto &ib = dynamic_cast<const TMyImage &>(b);
        EXPECT_TRUE(samePicture(ia->Bitmap, ib.Bitmap));
        EXPECT_EQ(ia->Brightness, ib.Brightness);
        EXPECT_EQ(ia->Contrast, ib.Contrast);
        EXPECT_EQ(ia->Transparent, ib.Transparent);
        EXPECT_EQ(ia->Border, ib.Border);
        EXPECT_EQ(ia->GrayScale, ib.GrayScale);
        EXPECT_EQ(ia->TransparentColor, ib.TransparentColor);
        EXPECT_EQ(ia->TransparentMode, ib.TransparentMode);
    }
    if (auto *ta = dynamic_cast<const TMyText *>(&a)) {
        auto &tb = dynamic_cast<const TMyText &>(b);
        EXPECT_EQ(ta->IsBorder, tb.IsBorder);
        EXPECT_EQ(ta->IsSolid, tb.IsSolid);
        EXPECT_EQ(ta->Lines, tb.Lines);
        EXPECT_EQ(ta->VAlignment, tb.VAlignment);
        EXPECT_EQ(ta->HAlignment, tb.HAlignment);
        EXPECT_EQ(ta->WordWrap, tb.WordWrap);
    }
}

TEST(ChartDrawingSave, RoundTripKeepsEveryField)
{
    ChartDrawing original = richDrawing();
    QByteArray bytes;
    ASSERT_TRUE(original.SaveToBytes(bytes)) << original.lastError().toStdString();

    ChartDrawing read;
    ASSERT_TRUE(read.LoadFromBytes(bytes)) << read.lastError().toStdString();
    // The writer always writes version XP.j, whatever the drawing's version was.
    EXPECT_EQ(read.FDiskFileVersion, "XP.j");
    EXPECT_EQ(read.ColorOfBackGround, original.ColorOfBackGround);
    EXPECT_EQ(read.Width, original.Width);
    EXPECT_EQ(read.Height, original.Height);
    EXPECT_EQ(read.TheUNIT, original.TheUNIT);
    EXPECT_TRUE(samePicture(read.BkBitmap, original.BkBitmap));
    EXPECT_EQ(read.BkBitmap.format(), QImage::Format_RGB888);
    EXPECT_EQ(read.BkBitmapMode, original.BkBitmapMode);
    EXPECT_EQ(read.Ratio, original.Ratio);
    EXPECT_EQ(read.Tag, original.Tag);
    EXPECT_EQ(read.UserData, original.UserData);
    EXPECT_EQ(read.MyLayers, original.MyLayers);
    EXPECT_EQ(read.CurrentLayerId, original.CurrentLayerId);
    ASSERT_EQ(read.shapeCount(), original.shapeCount());
    for (int i = 0; i < read.shapeCount(); ++i)
        expectSameShape(*read.shape(i), *original.shape(i));
    // Shape ids are compared unsigned: the highest is 0xFFFFFF00 + 17.
    EXPECT_EQ(quint32(read.NextShapeId), 0xFFFFFF00u + 18);
    // One more than the highest layer id, 4.
    EXPECT_EQ(read.NextLayerId, 5);
}

TEST(ChartDrawingSave, WriteReadWriteGivesTheSameBytes)
{
    ChartDrawing original = richDrawing();
    QByteArray first;
    ASSERT_TRUE(original.SaveToBytes(first));
    ChartDrawing read;
    ASSERT_TRUE(read.LoadFromBytes(first));
    QByteArray second;
    ASSERT_TRUE(read.SaveToBytes(second));
    // The second write of the loaded drawing must give the same bytes as the first.
    EXPECT_EQ(first, second);

    // A file of an old version comes back in the newest layout and stays stable from there.
    ChartDrawing old;
    B::Shape s;
    s.className = "TMyImage";
    s.imageBmp = B::bmp(4, 4, 0x334455);
    ASSERT_TRUE(old.LoadFromBytes(B::drawing("XP.4", {s})));
    QByteArray third;
    ASSERT_TRUE(old.SaveToBytes(third));
    ChartDrawing again;
    ASSERT_TRUE(again.LoadFromBytes(third));
    QByteArray fourth;
    ASSERT_TRUE(again.SaveToBytes(fourth));
    EXPECT_EQ(third, fourth);
}

TEST(ChartDrawingSave, WritesTheHeaderAndBooleansAsZeroOrOne)
{
    ChartDrawing d;
    d.MyLayers = {{"L", 1, true}};
    auto s = d.CreateShapeByClassName("TMyRectangle");
    s->Visible = 7;
    d.MyShapes.push_back(std::move(s));
    QByteArray bytes;
    ASSERT_TRUE(d.SaveToBytes(bytes));
    // A 64-byte signature padded with spaces, then a 16-byte version at offset 128, a 10-byte
    // field at 144 and 64 bytes at 154 ending in a NUL; bytes 64 to 127 are not checked.
    EXPECT_EQ(bytes.left(64), QByteArray("Crystal Component") + QByteArray(47, ' '));
    EXPECT_EQ(bytes.mid(128, 16), QByteArray("XP.j") + QByteArray(12, ' '));
    EXPECT_EQ(bytes.mid(144, 10), QByteArray("20091209  "));
    EXPECT_EQ(bytes.mid(154, 64), QByteArray(63, ' ') + QByteArray(1, '\0'));
    ChartDrawing read;
    ASSERT_TRUE(read.LoadFromBytes(bytes));
    // A stored 7 comes back as 1: the writer stores booleans as 0 or 1.
    EXPECT_EQ(read.shape(0)->Visible, 1);
}

TEST(ChartDrawingSave, SizeIsDividedByTheZoomRoundingHalvesToEven)
{
    const struct
    {
        qint32 width;
        double zoom;
        qint32 stored;
    } cases[] = {{801, 2.0, 400}, {803, 2.0, 402}, {800, 1.0, 800}, {301, 0.5, 602}};
    for (const auto &c : cases) {
        ChartDrawing d;
        d.Width = c.width;
        d.Zoom = c.zoom;
        QByteArray bytes;
        ASSERT_TRUE(d.SaveToBytes(bytes));
        ChartDrawing read;
        ASSERT_TRUE(read.LoadFromBytes(bytes));
        EXPECT_EQ(read.Width, c.stored) << c.width << " at " << c.zoom;
    }
}

TEST(ChartDrawingSave, RefusesWhatItsReaderWouldRejectOrCouldNotKeep)
{
    const struct
    {
        const char *what;
        std::function<void(ChartDrawing &)> damage;
    } cases[] = {
        {"name with a space", [](ChartDrawing &d) { d.shape(0)->Name = "D 11"; }},
        {"name starting with a digit", [](ChartDrawing &d) { d.shape(0)->Name = "1D"; }},
        {"repeated name, other case",
         [](ChartDrawing &d) { d.shape(1)->Name = d.shape(0)->Name.toUpper(); }},
        {"caption beyond Latin-1", [](ChartDrawing &d) { d.shape(0)->Caption = "\u0623"; }},
        {"user data beyond Latin-1", [](ChartDrawing &d) { d.UserData.Add("k", "\u20ac"); }},
        {"layer name of 256 characters",
         [](ChartDrawing &d) { d.MyLayers[0].LayerName = QString(256, 'x'); }},
        {"text line of 256 characters",
         [](ChartDrawing &d) {
             // shape(4) is the TMyText.
             dynamic_cast<TMyText &>(*d.shape(4)).Lines[0] = QString(256, 'x');
         }},
        {"256 layers", [](ChartDrawing &d) { d.MyLayers.resize(256); }},
        {"NaN point", [](ChartDrawing &d) { d.shape(0)->ThePoints[0].X = std::nanf(""); }},
        {"infinite angle", [](ChartDrawing &d) { d.shape(2)->Angle = INFINITY; }},
        {"zero zoom", [](ChartDrawing &d) { d.Zoom = 0; }},
        {"width out of range at zoom",
         [](ChartDrawing &d) {
             // 2147483647 / 0.5 does not fit in a signed 32-bit width.
             d.Width = 2147483647;
             d.Zoom = 0.5;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ChartDrawing d = richDrawing();
        c.damage(d);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_FALSE(d.SaveToStream(buffer));
        EXPECT_FALSE(d.lastError().isEmpty());
        // All checks must run before the first byte, so a refused drawing leaves the stream empty.
        EXPECT_TRUE(buffer.data().isEmpty()); // nothing half-written
    }
    // Empty names may repeat; 255 layers fit.
    ChartDrawing d = richDrawing();
    d.shape(0)->Name.clear();
    d.shape(1)->Name.clear();
    // 255 layers, the most a drawing may have.
    d.MyLayers.resize(255);
    QByteArray bytes;
    EXPECT_TRUE(d.SaveToBytes(bytes)) << d.lastError().toStdString();
}

TEST(ChartDrawingSave, BrushPictureWinsOverStoredColourAndStyle)
{
    ChartDrawing d;
    d.MyLayers = {{"L", 1, true}};
    auto s = d.CreateShapeByClassName("TMyEllipse");
    s->Brush.Bitmap = picture(3, 3, qRgb(0, 0, 255));
    // A stored colour and style that must not survive the load while a brush picture is set.
    s->Brush.Color = 0x00010101;
    s->Brush.Style = 5;
    d.MyShapes.push_back(std::move(s));
    QByteArray bytes;
    ASSERT_TRUE(d.SaveToBytes(bytes));
    ChartDrawing read;
    // The new-shape colour is set before loading, so it can be told apart from the stored
    // 0x00010101.
    read.CurrentSettings.Brush.Color = 0x00777777;
    ASSERT_TRUE(read.LoadFromBytes(bytes));
    const ShapeBrush &brush = read.shape(0)->Brush;
    EXPECT_TRUE(samePicture(brush.Bitmap, d.shape(0)->Brush.Bitmap));
    EXPECT_EQ(brush.Color, 0x00777777); // the new shape's colour, not the stored one
    EXPECT_EQ(brush.Style, 0);
}

TEST(ChartDrawingFile, SaveToFileClearsTheChangeFlagAndSaveToFileoldDoesNot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Data.idx");
    ChartDrawing d = richDrawing();
    d.Global_Changed = true;
    // SaveToFileold writes the file but leaves the change flag set.
    EXPECT_TRUE(d.SaveToFileold(path));
    EXPECT_TRUE(d.Global_Changed);
    EXPECT_TRUE(d.SaveToFile(path));
    EXPECT_FALSE(d.Global_Changed);

    // A drawing that cannot be written clears the flag too and leaves the old file alone.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    d.Global_Changed = true;
    // A character beyond Latin-1 makes this save fail before it writes anything.
    d.shape(0)->Caption = "\u0628";
    EXPECT_FALSE(d.SaveToFile(path));
    EXPECT_FALSE(d.Global_Changed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);

    ChartDrawing writable = richDrawing();
    // A path whose folder does not exist throws ChartFileError instead of returning false.
    EXPECT_THROW(writable.SaveToFile(dir.filePath("missing/Data.idx")), ChartFileError);
}

TEST(ChartDrawingFile, LoadFromFileChecksTheSignatureAndRaisesFileErrors)
{
    QTemporaryDir dir;
    ChartDrawing d;
    // A missing file throws ChartFileError rather than returning false.
    EXPECT_THROW(d.LoadFromFile(dir.filePath("none.idx")), ChartFileError);

    const QString shortFile = dir.filePath("short.idx");
    QFile f(shortFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 63 bytes, one short of the 64-byte signature field, so IsTCADFile throws.
    f.write(QByteArray(63, 'C'));
    f.close();
    EXPECT_THROW(ChartDrawing::IsTCADFile(shortFile), ChartFileError);

    // A wrong signature (case matters) leaves the drawing as it was.
    QByteArray file = B::drawing("XP.j", {B::Shape()});
    // Only the case of the signature changes; its length and position stay the same.
    file.replace(0, 17, "crystal component");
    const QString wrong = dir.filePath("wrong.idx");
    QFile w(wrong);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    w.write(file);
    w.close();
    d.Tag = 5;
    EXPECT_FALSE(ChartDrawing::IsTCADFile(wrong));
    EXPECT_FALSE(d.LoadFromFile(wrong));
    EXPECT_EQ(d.Tag, 5);

    const QString good = dir.filePath("good.idx");
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(B::drawing("XP.j", {B::Shape()}));
    g.close();
    EXPECT_TRUE(d.LoadFromFile(good));
    EXPECT_EQ(d.shapeCount(), 1);
}

TEST(ChartDrawingLoad, ReloadStartsFromAnEmptyDrawing)
{
    // The stored drawing holds "owner" = "clinic" and a repeated key whose first value wins.
    B b("XP.j");
    // The stored user data repeats the key "owner"; the first value is kept and the count is 1.
    b.userData = {{"owner", "clinic"}, {"owner", "second"}};
    b.header().layers({{"L", 1, 1}}, 1).shapeCount(0);
    ChartDrawing d;
    ASSERT_TRUE(d.LoadFromBytes(b.bytes()));
    EXPECT_EQ(d.UserData.value("owner"), "clinic");
    EXPECT_EQ(d.UserData.count(), 1);

    d.UserData = TUserData();
    d.UserData.Add("owner", "changed");
    d.UserData.Add("extra", "left over");
    d.Zoom = 3;
    // Reloading the same bytes drops the "extra" key and sets Zoom back to 1.0, so nothing from
    // before the load survives.
    ASSERT_TRUE(d.LoadFromBytes(b.bytes()));
    EXPECT_EQ(d.UserData.value("owner"), "clinic");
    EXPECT_FALSE(d.UserData.contains("extra"));
    EXPECT_EQ(d.Zoom, 1.0);

    // A version without a drawing tag leaves the tag at zero, not at the previous drawing's.
    d.Tag = 31;
    // An XP.e file with no shapes: the tag falls to 0 and the user data is empty.
    ASSERT_TRUE(d.LoadFromBytes(B::drawing("XP.e", {})));
    EXPECT_EQ(d.Tag, 0);
    EXPECT_EQ(d.UserData.count(), 0);
}

TEST(ChartDrawingLoad, CountedTextUsesTheLowByteOfItsLength)
{
    B b("XP.j");
    b.header();
    // Layer count 1, then a name length of 300: only its low byte, 300 & 0xFF = 44, is used, so
    // exactly 44 bytes are read. The next field, 6, is read as the layer id.
    b.i32(1).i32(300).fixed(QByteArray(44, 'n'), 44).i32(6).i32(1); // layer name L = 300
    // Current layer 6, and no shapes.
    b.i32(6).shapeCount(0);
    ChartDrawing d;
    ASSERT_TRUE(d.LoadFromBytes(b.bytes())) << d.lastError().toStdString();
    EXPECT_EQ(d.MyLayers.value(0).LayerName, QString(44, 'n'));
    EXPECT_EQ(d.MyLayers.value(0).LayerId, 6);
    EXPECT_EQ(d.CurrentLayerId, 6);
}

TEST(ChartDrawingLoad, ShapeNamesFollowTheIdentifierRule)
{
    const struct
    {
        QString first;
        QString second;
        bool loads;
    } cases[] = {{"D11", "D12", true},    {"_x9", "", true},    {"", "", true},
                 {"D11", "d11", false},   {"9D", "D1", false},  {"D-1", "D1", false},
                 {u"D\xe9"_s, "D1", false},  {"A", "a", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE((c.first + " / " + c.second).toStdString());
        B::Shape a, b;
        a.name = c.first;
        b.name = c.second;
        ChartDrawing d;
        d.Tag = 12;
        EXPECT_EQ(d.LoadFromBytes(B::drawing("XP.j", {a, b})), c.loads);
        // A successful load replaces the tag with the file's 77; a refused one leaves 12 in place.
        EXPECT_EQ(d.Tag, c.loads ? 77 : 12);
        EXPECT_EQ(d.lastError().isEmpty(), c.loads);
    }
}

TEST(ChartDrawingLoad, ClassNameMustMatchExactly)
{
    const struct
    {
        QByteArray stored;
        bool loads;
    } cases[] = {{"TMyRectangle", true}, {"  TMyRectangle", true}, {"tmyrectangle", false},
                 {"TMyShape", false},    {"TMyCircle", false},     {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        QByteArray file = B::drawing("XP.j", {B::Shape()});
        const qsizetype at = file.indexOf("TMyRectangle");
        QByteArray field = c.stored;
        // Padded with trailing spaces to the 16 bytes that the name field holds.
        field.append(16 - field.size(), ' ');
        file.replace(at, 16, field);
        ChartDrawing d;
        EXPECT_EQ(d.LoadFromBytes(file), c.loads);
        if (c.loads)
            EXPECT_NE(dynamic_cast<TMyRectangle *>(d.shape(0)), nullptr);
    }
}

TEST(ChartDrawingLoad, ShapesWithoutAnyLayerFailTheLoad)
{
    B b("XP.j");
    // No layers but one shape: refused with the exact message checked below.
    b.header().layers({}, 0).shapeCount(1).shape(B::Shape());
    ChartDrawing d;
    EXPECT_FALSE(d.LoadFromBytes(b.bytes()));
    EXPECT_EQ(d.lastError(), "Error!There is no Layer!");

    B empty("XP.j");
    empty.header().layers({}, 0).shapeCount(0);
    // No layers and no shapes loads, and both id counters start at 1.
    EXPECT_TRUE(d.LoadFromBytes(empty.bytes()));
    EXPECT_EQ(d.NextLayerId, 1);
    EXPECT_EQ(d.NextShapeId, 1);
}

TEST(ChartDrawingLoad, NonFiniteCoordinatesAreRefused)
{
    const struct
    {
        const char *version;
        float x;
    } cases[] = {{"XP.j", NAN}, {"XP.j", INFINITY}, {"XP.4", -INFINITY}, {"XP.4", NAN}};
    // Non-finite coordinates are refused in both the XP.j and XP.4 layouts.
    for (const auto &c : cases) {
        B::Shape s;
        s.points[1].setX(c.x);
        ChartDrawing d;
        EXPECT_FALSE(d.LoadFromBytes(B::drawing(c.version, {s}))) << c.version << " " << c.x;
    }
    // A ten-byte value beyond the float range rounds to infinity and is refused as well.
    B::Shape s;
    QByteArray file = B::drawing("XP.4", {s});
    B probe("XP.4");
    // probe builds the same layout as B::drawing, so its offsets match file. points.0 marks the
    // 32-bit point count, and 4 bytes on lies the first point's X.
    probe.header().layers({{"Dent", 1, 1}, {"Treat", 2, 1}}, 2).shapeCount(1).shape(s);
    const qint64 x = probe.offset("points.0") + 4;
    // The first point's X is a ten-byte extended value whose top two bytes hold the sign and
    // exponent.
    file[x + 9] = char(0x7F); // exponent 0x7FFE: about 1e4932
    file[x + 8] = char(0xFE);
    ChartDrawing d;
    EXPECT_FALSE(d.LoadFromBytes(file));
}

TEST(ChartDrawingLoad, CenterPointIsTheMiddleOfThePoints)
{
    B::Shape s;
    s.points = {{0, 10}, {100, 30}, {50, 20}};
    ChartDrawing d;
    ASSERT_TRUE(d.LoadFromBytes(B::drawing("XP.j", {s})));
    // x runs from 0 to 100 and y from 10 to 30, so the middle is (50, 20); the third point already
    // sits there.
    EXPECT_EQ(d.shape(0)->CenterPoint, (TMyPoint{50, 20}));
}

TEST(ShapeFactory, CreatesTheSeventeenClassesWithTheirParents)
{
    ChartDrawing d;
    // Pen width and HotShow are set in CurrentSettings, so each new shape must copy them.
    d.CurrentSettings.Pen.Width = 9;
    d.CurrentSettings.HotShow = 1;
    for (const char *name : shapeClassNames) {
        auto s = d.CreateShapeByClassName(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->ClassName(), name);
        EXPECT_EQ(s->Pen.Width, 9);
        EXPECT_EQ(s->HotShow, 1);
        EXPECT_EQ(s->ParentShapeNo, -1);
        // Fixed defaults that every class must share, whatever CurrentSettings holds.
        EXPECT_EQ(s->GradientStyle, 23);
        EXPECT_EQ(s->ColorBegin, 0x00FFFFFF);
        EXPECT_EQ(s->LogHeight, 10);
        EXPECT_TRUE(s->isVisible());
    }
    // Parent classes: TMyCombine is a TMyGroup, TMyImage a TMyRectangle, TMyLineLinkLine a
    // TMyLinkPoint, TMyPolygon and TMyFreeLine TMyPolyLines, TMyRuleLine a TMyLine; TMyPolyBezier
    // is not a TMyLine.
    EXPECT_NE(dynamic_cast<TMyGroup *>(d.CreateShapeByClassName("TMyCombine").get()), nullptr);
    EXPECT_NE(dynamic_cast<TMyRectangle *>(d.CreateShapeByClassName("TMyImage").get()), nullptr);
    EXPECT_NE(dynamic_cast<TMyLinkPoint *>(d.CreateShapeByClassName("TMyLineLinkLine").get()),
              nullptr);
    EXPECT_NE(dynamic_cast<TMyPolyLine *>(d.CreateShapeByClassName("TMyPolygon").get()), nullptr);
    EXPECT_NE(dynamic_cast<TMyPolyLine *>(d.CreateShapeByClassName("TMyFreeLine").get()), nullptr);
    EXPECT_NE(dynamic_cast<TMyLine *>(d.CreateShapeByClassName("TMyRuleLine").get()), nullptr);
    EXPECT_EQ(dynamic_cast<TMyLine *>(d.CreateShapeByClassName("TMyPolyBezier").get()), nullptr);
    // The factory wants the exact name: a trailing space or the base TMyShape gives nullptr.
    EXPECT_EQ(d.CreateShapeByClassName("TMyRectangle "), nullptr);
    EXPECT_EQ(d.CreateShapeByClassName("TMyShape"), nullptr);
}

} // namespace
