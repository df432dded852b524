// Damaged and hostile files fail the load with a reason, in bounded time and memory, and leave
// the drawing that was loaded before untouched.
#include "DrawingFileBuilder.h"

#include "chart/file/ChartDrawing.h"
#include "chart/file/TMyImage.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

using B = DrawingFileBuilder;

// A drawing with pictures, texts and every kind of list, in the given version.
B richFixture(const QString &version)
{
    // The header claims three shapes, matching the three shape() calls, with layer 2 current. The
    // image shape carries both a picture and a brush picture, so both picture readers are reached.
    B b(version);
    b.backgroundBmp = B::bmp(6, 4, 0x808080);
    b.header().layers({{"Dent", 1, 1}, {"Treat", 2, 1}}, 2).shapeCount(3);
    B::Shape text;
    text.className = "TMyText";
    text.name = "T";
    B::Shape image;
    image.className = "TMyImage";
    image.name = "D11";
    image.imageBmp = B::bmp(5, 5, 0x123456);
    image.brushBmp = B::bmp(2, 2, 0x654321);
    B::Shape link;
    link.className = "TMyLinkLine";
    link.name = "L";
    b.shape(text).shape(image).shape(link);
    return b;
}

// A small successful load, then a Tag value the file does not carry. A failed load that reset or
// overwrote the drawing would change what expectUntouched checks.
ChartDrawing loadedMarker()
{
    ChartDrawing d;
    EXPECT_TRUE(d.LoadFromBytes(B::drawing("XP.j", {B::Shape()})));
    d.Tag = 4242;
    return d;
}

// One shape and two layers are what the marker's file holds; IsLoading must be back to false after
// a failed load.
void expectUntouched(const ChartDrawing &d)
{
    EXPECT_EQ(d.Tag, 4242);
    EXPECT_EQ(d.shapeCount(), 1);
    EXPECT_EQ(d.MyLayers.size(), 2);
    EXPECT_FALSE(d.IsLoading);
}

TEST(ChartDrawingRobustness, EveryPrefixOfAValidFileFailsCleanly)
{
    // Each version is tried because the versions store fields differently, so the cuts fall inside
    // different fields.
    for (const QString version : {"XP.2", "XP.4", "XP.9", "XP.j"}) {
        SCOPED_TRACE(version.toStdString());
        const QByteArray file = richFixture(version).bytes();
        ChartDrawing d = loadedMarker();
        // The whole file must load on a fresh drawing first, so each failure below comes from the
        // cut alone.
        ASSERT_TRUE(ChartDrawing().LoadFromBytes(file));
        // Sizes run from 0 to one byte short of the file; a 500-byte file gives 500 truncated
        // loads, each of which must fail with a non-empty error.
        for (qsizetype size = 0; size < file.size(); ++size) {
            ASSERT_FALSE(d.LoadFromBytes(file.left(size))) << size;
            ASSERT_FALSE(d.lastError().isEmpty());
        }
        expectUntouched(d);
    }
}

TEST(ChartDrawingRobustness, DamagedFile_MessageNamesTheFileAndTheFault)
{
    const QByteArray good = richFixture("XP.j").bytes();
    QByteArray unknownClass = good;
    // The replacement has the same length, so no offset after it shifts and the class name is the
    // only fault.
    unknownClass.replace(unknownClass.indexOf("TMyText"), 7, "TMyTaxt");
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *fault;
    } cases[] = {{"cut.idx", good.left(good.size() - 9), "ends inside"},
                 {"class.idx", unknownClass, "TMyTaxt"}};
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(dir.filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        ChartDrawing d = loadedMarker();
        EXPECT_FALSE(d.LoadFromFile(file.fileName()));
        // The error must hold the full path as QFile reports it, besides the fault.
        EXPECT_TRUE(d.lastError().contains(file.fileName())) << d.lastError().toStdString();
        EXPECT_TRUE(d.lastError().contains(c.fault)) << d.lastError().toStdString();
        expectUntouched(d);
    }
}

TEST(ChartDrawingRobustness, CorruptedCountsFailCleanly)
{
    // Negative values, the 32-bit extremes, 2^30 and 2^24: all far beyond what the small fixture
    // file can hold.
    const qint64 counts[] = {-1, std::numeric_limits<qint32>::min(), 0x7FFFFFFF, 0x40000000,
                             1 << 24};
    struct Target
    {
        const char *version;
        const char *mark;
    };
    const Target targets[] = {{"XP.j", "drawingUserData"}, {"XP.j", "layerCount"},
                              {"XP.j", "shapeCount"},      {"XP.j", "children.0"},
                              {"XP.j", "points.1"},        {"XP.j", "linkPoints.2"},
                              {"XP.j", "userData.1"},      {"XP.j", "multiInfo.0"},
                              {"XP.j", "lines.0"},         {"XP.4", "points.0"},
                              {"XP.2", "points.0"},        {"XP.2", "linkPoints.1"}};
    for (const Target &t : targets) {
        const B b = richFixture(t.version);
        // offset() gives the byte position of the named count in the built file; a missing mark
        // gives a negative value.
        const qint64 at = b.offset(t.mark);
        ASSERT_GE(at, 0) << t.mark;
        for (const qint64 count : counts) {
            SCOPED_TRACE(std::string(t.version) + " " + t.mark + " " + std::to_string(count));
            QByteArray file = b.bytes();
            for (int i = 0; i < 4; ++i)
                file[at + i] = char(quint64(count) >> (8 * i));
            ChartDrawing d = loadedMarker();
            EXPECT_FALSE(d.LoadFromBytes(file));
            EXPECT_FALSE(d.lastError().isEmpty());
            expectUntouched(d);
        }
    }
}

TEST(ChartDrawingRobustness, CorruptedPictureSizesFailCleanly)
{
    // Picture sizes are 64-bit fields, so all eight bytes are overwritten below.
    const qint64 sizes[] = {qint64(1) << 62, std::numeric_limits<qint64>::max(),
                            std::numeric_limits<qint64>::min() + 0, 0x7FFFFFFF, 100000};
    // "brush.1" is the brush picture of the second shape, the image.
    for (const char *mark : {"background", "brush.1"}) {
        const B b = richFixture("XP.j");
        for (const qint64 size : sizes) {
            SCOPED_TRACE(std::string(mark) + " " + std::to_string(size));
            QByteArray file = b.bytes();
            for (int i = 0; i < 8; ++i)
                file[b.offset(mark) + i] = char(quint64(size) >> (8 * i));
            ChartDrawing d = loadedMarker();
            EXPECT_FALSE(d.LoadFromBytes(file));
            expectUntouched(d);
        }
    }
}

TEST(ChartDrawingRobustness, MoreThan255LayersFailCleanly)
{
    B b("XP.j");
    QList<B::Layer> layers;
    // 256 layers with ids 0 to 255, one more than a layer count may be.
    for (int i = 0; i < 256; ++i)
        layers.append({"L", i, 1});
    // No shapes, so the layer count is the only thing that can fail the load.
    b.header().layers(layers, 0).shapeCount(0);
    ChartDrawing d = loadedMarker();
    EXPECT_FALSE(d.LoadFromBytes(b.bytes()));
    expectUntouched(d);
}

TEST(ChartDrawingRobustness, PictureThatDoesNotDecodeIsEmptyAndTheLoadGoesOn)
{
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"not a BMP", QByteArray(40, 'x')},
        // A valid header claiming 30000 x 30000 pixels in a few bytes.
        {"huge header", [] {
             QByteArray bmp = B::bmp(2, 2, 0);
             const qint32 side = 30000;
             // Offsets 18 and 22 are the width and height fields of the BMP info header; the pixel
             // data stays 2 x 2.
             std::memcpy(bmp.data() + 18, &side, 4);
             std::memcpy(bmp.data() + 22, &side, 4);
             return bmp;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        B::Shape image;
        image.className = "TMyImage";
        image.imageBmp = c.bytes;
        ChartDrawing d;
        // The load still succeeds; the image stays null, and Brightness, stored after the picture,
        // reads back as written. So the reader went past exactly the stored picture bytes.
        ASSERT_TRUE(d.LoadFromBytes(B::drawing("XP.j", {image}))) << d.lastError().toStdString();
        EXPECT_TRUE(dynamic_cast<TMyImage &>(*d.shape(0)).Bitmap.isNull());
        EXPECT_EQ(dynamic_cast<TMyImage &>(*d.shape(0)).Brightness, image.brightness);
    }
}

} // namespace
