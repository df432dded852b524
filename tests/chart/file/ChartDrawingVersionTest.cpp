// Reading every file version: each field is read exactly in the versions that carry it, and a
// field a version lacks keeps the new shape's value.
#include "DrawingFileBuilder.h"

#include "chart/file/ChartDrawing.h"
#include "chart/file/TMyElliArc.h"
#include "chart/file/TMyImage.h"
#include "chart/file/TMyLinkLine.h"
#include "chart/file/TMyLinkPoint.h"
#include "chart/file/TMyRuleLine.h"
#include "chart/file/TMyText.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

using B = DrawingFileBuilder;

// Seventeen class names, one shape per name. They include every class that shape() gives a tail
// for, as well as classes that carry only the common record.
const QStringList allClasses{"TMyRectangle", "TMyEllipse", "TMyGroup", "TMyCombine", "TMyText",
                             "TMyImage", "TMyLinkPoint", "TMyLineLinkLine", "TMyPolyBezier",
                             "TMyBLine", "TMyElliArc", "TMyLine", "TMyPolyLine", "TMyFreeLine",
                             "TMyPolygon", "TMyRuleLine", "TMyLinkLine"};

// Builds the expected point list. When stored is false, the file held only the count, so each
// point should read back as a default TMyPoint. The list length still matches the count.
QList<TMyPoint> toPoints(const QList<QPointF> &list, bool stored)
{
    QList<TMyPoint> out;
    for (const QPointF &p : list)
        out.append(stored ? TMyPoint{float(p.x()), float(p.y())} : TMyPoint{});
    return out;
}

// For each field added in a later version, expects the written value when v is at or after that
// version. Otherwise it expects the value of a freshly created shape of the same class (d).
// Unknown version texts such as "XP.z" fail every from() check, so they expect defaults
// throughout.
void expectShape(const TMyShape &got, const B::Shape &s, const QString &v)
{
    SCOPED_TRACE(s.className.toStdString());
    const auto fresh = ChartDrawing().CreateShapeByClassName(s.className);
    const TMyShape &d = *fresh;
    // The builder writes the caption point only for listed versions, so "XP.z" and "xp.j" must
    // fall back to the default.
    const bool known = B::versions().contains(v);

    EXPECT_EQ(got.ClassName(), s.className);
    EXPECT_EQ(got.Name, s.name);
    EXPECT_EQ(got.ShapeId, s.shapeId);
    EXPECT_EQ(got.ShapeNo, s.shapeNo);
    EXPECT_EQ(got.LayerID, s.layerId);
    EXPECT_EQ(got.ParentShapeNo, s.parentShapeNo);
    EXPECT_EQ(got.ChildShapesNo, s.children);
    EXPECT_EQ(got.LinkShapesNo, s.links);
    EXPECT_EQ(got.ThePoints, toPoints(s.points, B::from(v, "XP.3")));
    EXPECT_EQ(got.LinkPoints, toPoints(s.linkPoints, B::from(v, "XP.3")));
    const TMyPoint textOut{float(s.textOut.x()), float(s.textOut.y())};
    EXPECT_EQ(got.TextOutPoint, known ? textOut : d.TextOutPoint);
    EXPECT_EQ(got.Tag, B::from(v, "XP.3") ? s.tag : d.Tag);
    EXPECT_EQ(got.Angle, B::from(v, "XP.3") ? s.angle : d.Angle);
    // Shape::brushBmp is empty, so the brush blob has length zero and no picture should be loaded.
    EXPECT_TRUE(got.Brush.Bitmap.isNull());
    EXPECT_EQ(got.Brush.Color, s.brushColor);
    EXPECT_EQ(got.Brush.Style, s.brushStyle);
    EXPECT_EQ(got.Caption, s.caption);
    EXPECT_EQ(got.ColorBegin, s.colorBegin);
    EXPECT_EQ(got.ColorEnd, s.colorEnd);
    EXPECT_EQ(got.Font.Name, s.fontName);
    EXPECT_EQ(got.Font.Charset, s.fontCharset);
    EXPECT_EQ(got.Font.Color, s.fontColor);
    EXPECT_EQ(got.Font.Height, s.fontHeight);
    EXPECT_EQ(got.Font.Size, s.fontSize);
    EXPECT_EQ(got.Font.Pitch, s.fontPitch);
    EXPECT_EQ(got.Font.PixelsPerInch, s.fontPixelsPerInch);
    EXPECT_EQ(got.Font.Style, s.fontStyle);
    EXPECT_EQ(got.GradientStyle, s.gradientStyle);
    EXPECT_EQ(got.Info, s.info);
    EXPECT_EQ(got.Pen.Color, s.penColor);
    EXPECT_EQ(got.Pen.Mode, s.penMode);
    EXPECT_EQ(got.Pen.Style, s.penStyle);
    EXPECT_EQ(got.Pen.Width, s.penWidth);

    // Before XP.8 no user data is stored, so the expected value is an empty TUserData.
    TUserData userData;
    if (B::from(v, "XP.8")) {
        for (const auto &[key, value] : s.userData)
            userData.Add(key, value);
    }
    EXPECT_EQ(got.UserData, userData);
    const bool xp9 = B::from(v, "XP.9");
    EXPECT_EQ(got.IsFlipHorz, xp9 ? s.flipHorz : d.IsFlipHorz);
    EXPECT_EQ(got.IsFlipVert, xp9 ? s.flipVert : d.IsFlipVert);
    EXPECT_EQ(got.Visible, xp9 ? s.visible : d.Visible);
    const bool xpe = B::from(v, "XP.e");
    EXPECT_EQ(got.MultiInfo, xpe ? s.multiInfo : d.MultiInfo);
    EXPECT_EQ(got.MultiInfoAlignment, xpe ? s.multiInfoAlignment : d.MultiInfoAlignment);
    const bool xph = B::from(v, "XP.h");
    EXPECT_EQ(got.LogHeight, xph ? s.logHeight : d.LogHeight);
    EXPECT_EQ(got.LogUse, xph ? s.logUse : d.LogUse);
    EXPECT_EQ(got.LogWidth, xph ? s.logWidth : d.LogWidth);
    EXPECT_EQ(got.Locked, xph ? s.locked : d.Locked);
    // XP.j is the last listed version, so equality here gives the same answer as from(v, "XP.j").
    const bool xpj = v == "XP.j";
    EXPECT_EQ(got.PenStyleEndCapType, xpj ? s.endCap : d.PenStyleEndCapType);
    EXPECT_EQ(got.PenStyleJoinType, xpj ? s.joinType : d.PenStyleJoinType);
    EXPECT_EQ(got.HotShow, xpj ? s.hotShow : d.HotShow);
    EXPECT_EQ(got.ResizeEnable, xpj ? s.resizeEnable : d.ResizeEnable);
    EXPECT_EQ(got.RotateEnable, xpj ? s.rotateEnable : d.RotateEnable);
    // No version writes a field for CaptionShow, so it is expected to be true in every case.
    EXPECT_TRUE(got.CaptionShow);

    // Each cast succeeds only for shapes whose loaded type is or derives from the named class. It
    // checks the tail values that shape() wrote for that class.
    if (auto *line = dynamic_cast<const TMyLine *>(&got)) {
        EXPECT_EQ(line->ArrowAngle, s.arrowAngle);
        EXPECT_EQ(line->ArrowLength, s.arrowLength);
        EXPECT_EQ(line->ArrowOffset, s.arrowOffset);
        EXPECT_EQ(line->ArrowStyle, s.arrowStyle);
    }
    if (auto *link = dynamic_cast<const TMyLinkLine *>(&got)) {
        EXPECT_EQ(link->StartSpNo, s.startSpNo);
        EXPECT_EQ(link->StartSpPtId, s.startSpPtId);
        EXPECT_EQ(link->EndSpNo, s.endSpNo);
        EXPECT_EQ(link->EndSpPtId, s.endSpPtId);
        // Before XP.5 the draw style is absent, and the expected value is the literal 0, not the
        // fresh shape's value.
        EXPECT_EQ(link->LinkLineDrawStyle, B::from(v, "XP.5") ? s.linkLineDrawStyle : 0);
    }
    if (auto *ruler = dynamic_cast<const TMyRuleLine *>(&got)) {
        EXPECT_EQ(ruler->ShowUserInfo, s.showUserInfo);
        EXPECT_EQ(ruler->TickStyle, s.tickStyle);
        EXPECT_EQ(ruler->UserInfo, s.userInfo);
    }
    if (auto *arc = dynamic_cast<const TMyElliArc *>(&got)) {
        EXPECT_EQ(arc->ArcMode, s.arcMode);
        EXPECT_EQ(arc->ArcStyle, s.arcStyle);
    }
    if (auto *point = dynamic_cast<const TMyLinkPoint *>(&got))
        EXPECT_EQ(point->Size, s.linkPointSize);
    if (auto *image = dynamic_cast<const TMyImage *>(&got)) {
        // Holds the image defaults, used for fields the version lacks.
        const auto &di = dynamic_cast<const TMyImage &>(d);
        // The picture is read in every version. bmp(3, 2, 0x102030) fills it, so the bottom-right
        // pixel (2, 1) reads as 0x102030 with full alpha.
        EXPECT_EQ(image->Bitmap.size(), QSize(3, 2));
        EXPECT_EQ(image->Bitmap.pixel(2, 1), 0xFF102030u);
        EXPECT_EQ(image->Brightness, xp9 ? s.brightness : di.Brightness);
        EXPECT_EQ(image->Contrast, xp9 ? s.contrast : di.Contrast);
        EXPECT_EQ(image->Transparent, xp9 ? s.transparent : di.Transparent);
        EXPECT_EQ(image->Border, xp9 ? s.border : di.Border);
        EXPECT_EQ(image->GrayScale, xp9 ? s.grayScale : di.GrayScale);
        const bool xpi = B::from(v, "XP.i");
        EXPECT_EQ(image->TransparentColor, xpi ? s.transparentColor : di.TransparentColor);
        EXPECT_EQ(image->TransparentMode, xpi ? s.transparentMode : di.TransparentMode);
    }
    if (auto *text = dynamic_cast<const TMyText *>(&got)) {
        const auto &dt = dynamic_cast<const TMyText &>(d);
        const bool xpa = B::from(v, "XP.a");
        EXPECT_EQ(text->IsBorder, s.isBorder);
        EXPECT_EQ(text->IsSolid, s.isSolid);
        // Text lines and alignment exist from XP.a. Border and solid flags are checked in every
        // version.
        EXPECT_EQ(text->Lines, xpa ? s.lines : dt.Lines);
        EXPECT_EQ(text->VAlignment, xpa ? s.vAlignment : dt.VAlignment);
        EXPECT_EQ(text->HAlignment, xpa ? s.hAlignment : dt.HAlignment);
        EXPECT_EQ(text->WordWrap, xpa ? s.wordWrap : dt.WordWrap);
    }
}

class VersionMatrix : public testing::TestWithParam<QString>
{
};

TEST_P(VersionMatrix, ReadsExactlyTheFieldsTheVersionCarries)
{
    const QString v = GetParam();
    QList<B::Shape> shapes;
    for (const QString &className : allClasses) {
        B::Shape s;
        s.className = className;
        s.name = "S" + className;
        // Ids run 10 to 26, so the loaded NextShapeId should be one past the highest: 10 + 17 =
        // 27.
        s.shapeId = quint32(shapes.size() + 10);
        // Every shape carries the picture, but only the TMyImage tail writes it.
        s.imageBmp = B::bmp(3, 2, 0x102030);
        shapes.append(s);
    }
    B builder(v);
    // Visibilities 1, 2 and 0 give visible, hidden and hidden. The highest id is 5, so NextLayerId
    // should be 6.
    builder.header().layers({{"Dent", 1, 1}, {"Treat", 5, 2}, {"Edit", 3, 0}}, 5);
    builder.shapeCount(qint32(shapes.size()));
    for (const B::Shape &s : shapes)
        builder.shape(s);

    ChartDrawing drawing;
    // The stale tag and user entry must not survive the load. For versions before XP.h, the tag
    // must come back as 0 and the user data must be empty.
    drawing.Tag = 999; // a reload starts from an empty drawing
    drawing.UserData.Add("stale", "x");
    ASSERT_TRUE(drawing.LoadFromBytes(builder.bytes())) << drawing.lastError().toStdString();

    EXPECT_EQ(drawing.FDiskFileVersion, v);
    EXPECT_EQ(drawing.ColorOfBackGround, builder.backgroundColor);
    EXPECT_EQ(drawing.Width, 800);
    EXPECT_EQ(drawing.Height, 600);
    EXPECT_EQ(drawing.TheUNIT, 1);
    EXPECT_TRUE(drawing.BkBitmap.isNull());
    EXPECT_EQ(drawing.BkBitmapMode, 2);
    EXPECT_EQ(drawing.Ratio, 2.5);
    const bool xph = B::from(v, "XP.h");
    // 77 and the "owner" entry are the builder's header defaults, stored only from XP.h.
    EXPECT_EQ(drawing.Tag, xph ? 77 : 0);
    EXPECT_EQ(drawing.UserData.count(), xph ? 1 : 0);
    EXPECT_EQ(drawing.UserData.value("owner"), xph ? "clinic" : "");
    EXPECT_FALSE(drawing.UserData.contains("stale"));
    // A stored visibility other than 1 (here 2) is hidden.
    const QList<LayerRec> layers{{"Dent", 1, true}, {"Treat", 5, false}, {"Edit", 3, false}};
    EXPECT_EQ(drawing.MyLayers, layers);
    EXPECT_EQ(drawing.CurrentLayerId, 5);
    EXPECT_EQ(drawing.NextLayerId, 6);
    EXPECT_EQ(drawing.NextShapeId, 10 + allClasses.size());
    EXPECT_FALSE(drawing.IsLoading);
    ASSERT_EQ(drawing.shapeCount(), shapes.size());
    for (int i = 0; i < shapes.size(); ++i)
        expectShape(*drawing.shape(i), shapes[i], v);
}

// "XP.z" and "xp.j" are not in versions(), because indexOf is case-sensitive. The load must still
// succeed, store the version text as given, and read fields as the builder wrote them for an
// unknown version.
INSTANTIATE_TEST_SUITE_P(AllVersions, VersionMatrix,
                         testing::Values("XP.2", "XP.3", "XP.4", "XP.5", "XP.6", "XP.7", "XP.8",
                                         "XP.9", "XP.a", "XP.e", "XP.h", "XP.i", "XP.j", "XP.z",
                                         "xp.j"),
                         [](const testing::TestParamInfo<QString> &info) {
                             // Removes the dot so that "XP.2" becomes the test name "XP2".
                             QString name = info.param;
                             return name.remove('.').toStdString();
                         });

// The layouts that differ by a few bytes, pinned by the offset at which the next field starts.
TEST(VersionLayout, OldestVersionStoresPointCountsOnlyAndExtendedCaptionPoint)
{
    // Two points, but XP.2 stores only their count, so ThePoints should come back as two zero
    // points.
    B::Shape s;
    s.points = {{5, 6}, {7, 8}};
    s.textOut = {0.1, 1e-40}; // both round in the conversion; the second to a subnormal float
    B b("XP.2");
    b.header().layers({{"L", 1, 1}}, 1).shapeCount(1).shape(s);
    // Count, then straight to the link points: no coordinates between.
    EXPECT_EQ(b.offset("linkPoints.0") - b.offset("points.0"), 4);
    // Caption point: two ten-byte values, then the brush blob.
    EXPECT_EQ(b.offset("brush.0") - b.offset("linkPoints.0"), 4 + 20);

    // In XP.2 the tag is absent, so it reads back as the default 0.
    ChartDrawing drawing;
    ASSERT_TRUE(drawing.LoadFromBytes(b.bytes())) << drawing.lastError().toStdString();
    const TMyShape &got = *drawing.shape(0);
    EXPECT_EQ(got.ThePoints, (QList<TMyPoint>{{0, 0}, {0, 0}}));
    EXPECT_EQ(got.TextOutPoint.X, 0.1f);
    EXPECT_EQ(got.TextOutPoint.Y, 1e-40f);
    EXPECT_EQ(got.Tag, 0);
}

TEST(VersionLayout, ReservedPairIsAbsentOnlyInXP7AndTwoBytesFollowGradientUpToXP5)
{
    struct Case
    {
        const char *version;
        qint64 fontStyleToInfo; // bytes from the font style to the info text
    };
    // font style 1, reserved pair 8?, gradient 1, reserved bytes 2?
    const Case cases[] = {{"XP.4", 1 + 8 + 1 + 2}, {"XP.5", 1 + 8 + 1 + 2},
                          {"XP.6", 1 + 8 + 1}, {"XP.7", 1 + 1}, {"XP.8", 1 + 8 + 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        B::Shape s;
        s.fontName = "";
        s.caption = "";
        s.info = "i";
        const QByteArray file = B::drawing(c.version, {s});
        // The fields before info are kept free of text. The first match of the count 1 followed by
        // 'i' should then be the info field.
        const int infoAt = int(file.indexOf(QByteArray("\x01\0\0\0i", 5)));
        ASSERT_GT(infoAt, 0);
        // Walks back from info to the font style byte. For example, XP.7 has only style and
        // gradient between them, so the style sits 2 bytes back. XP.4 adds the reserved pair and
        // two trailing bytes, giving 12.
        EXPECT_EQ(quint8(file[infoAt - c.fontStyleToInfo]), s.fontStyle);
        ChartDrawing drawing;
        ASSERT_TRUE(drawing.LoadFromBytes(file)) << drawing.lastError().toStdString();
        EXPECT_EQ(drawing.shape(0)->GradientStyle, s.gradientStyle);
        EXPECT_EQ(drawing.shape(0)->Info, "i");
    }
}

TEST(VersionLayout, SignaturePaddedWithZeroBytesIsAccepted)
{
    B b("XP.j");
    // A signature padded with NUL bytes instead of spaces, and a drawing with no shapes.
    b.header('\0').layers({{"L", 1, 1}}, 1).shapeCount(0);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(b.bytes());
    // Closing flushes the bytes before the file is reopened by name.
    file.close();
    EXPECT_TRUE(ChartDrawing::IsTCADFile(file.fileName()));
    ChartDrawing drawing;
    EXPECT_TRUE(drawing.LoadFromFile(file.fileName())) << drawing.lastError().toStdString();
}

} // namespace
