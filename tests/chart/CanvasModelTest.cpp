/*
 * Exercises CanvasModel's editing of a ChartDrawing: selection order, copy and paste, delete,
 * moving and resizing by handle under zoom, mouse clicks, drags and hover, and which layers are
 * painted or previewed. The fixture builds a 400 by 300 drawing of four rectangles on two layers
 * and hides one layer, so hit tests can be checked against hidden and invisible shapes.
 * ChartRenderer fills and loading drawing files are tested separately, without the fixture.
 */
#include "chart/CanvasModel.h"
#include "chart/drawing/ChartDrawingBuilder.h"
#include "chart/drawing/ChartRenderer.h"
#include "chart/drawing/ShapeGeometry.h"

#include "chart/file/TMyEllipse.h"
#include "chart/file/TMyImage.h"
#include "chart/file/TMyRectangle.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Two corner points, top-left and bottom-right: box(10, 10, 40, 40) gives (10, 10) and (50, 50),
// which boundingRect reads back as QRectF(10, 10, 40, 40).
QList<TMyPoint> box(double x, double y, double w, double h)
{
    return {{float(x), float(y)}, {float(x + w), float(y + h)}};
}

// Layer 1 "Shown" (current), layer 2 "Hidden"; a and b on the shown layer, c on the hidden one
// lying over a, d invisible over b.
class CanvasModelTest : public ::testing::Test
{
protected:
    // Shapes get increasing ShapeIds from NextShapeId. The Hidden layer is hidden after
    // setDrawing, so the lookup by name happens on the drawing just loaded.
    void SetUp() override
    {
        ChartDrawing d;
        d.Width = 400;
        d.Height = 300;
        d.MyLayers = {{QStringLiteral("Shown"), 1, true}, {QStringLiteral("Hidden"), 2, true}};
        d.CurrentLayerId = 1;
        add(d, "a", 1, box(10, 10, 40, 40));
        add(d, "b", 1, box(100, 10, 40, 40));
        add(d, "c", 2, box(0, 0, 60, 60));
        add(d, "d", 1, box(90, 0, 60, 60)).Visible = 0;
        canvas.setDrawing(std::move(d));
        canvas.InVisibleLayerByName(QStringLiteral("Hidden"));
    }

    // HotShow is 1 for every shape so the hover test can find them. The returned reference stays
    // valid after push_back because the shape is owned through unique_ptr and does not move when
    // the list grows.
    TMyShape &add(ChartDrawing &d, const char *name, qint32 layer, QList<TMyPoint> points)
    {
        auto shape = std::make_unique<TMyRectangle>();
        shape->Name = QLatin1String(name);
        shape->ShapeId = quint32(d.NextShapeId++);
        shape->LayerID = layer;
        shape->ThePoints = std::move(points);
        shape->HotShow = 1;
        TMyShape &ref = *shape;
        d.MyShapes.push_back(std::move(shape));
        return ref;
    }

    // GetShapeByName returns the first match in drawing order, so after a paste the original still
    // answers to its name.
    TMyShape *named(const char *name) { return canvas.GetShapeByName(QLatin1String(name)); }
    QRectF rectOf(const char *name) { return ShapeGeometry::boundingRect(*named(name)); }

    CanvasModel canvas;
};

} // namespace

TEST_F(CanvasModelTest, Paste_AddsOffsetClonesOnTheCurrentLayer_AndSelectsExactlyThem)
{
    // Passing true selects b alone; passing false adds a after it, so the selection order is b, a.
    canvas.SelectShapeByCode(named("b")->ShapeId, true);
    canvas.SelectShapeByCode(named("a")->ShapeId, false);
    canvas.Copy();
    canvas.SetZoom(2.0); // the offset is in drawing units whatever the zoom
    // Clones follow the selection order and sit 4 drawing units down and right: a at (10, 10) is
    // pasted at (14, 14), even at zoom 2.
    canvas.Paste();
    const QList<TMyShape *> pasted = canvas.GetSelectedShapes();
    ASSERT_EQ(pasted.size(), 2);
    EXPECT_EQ(pasted[0]->Name, QStringLiteral("b"));
    EXPECT_EQ(pasted[1]->Name, QStringLiteral("a"));
    EXPECT_EQ(ShapeGeometry::boundingRect(*pasted[1]), QRectF(14, 14, 40, 40));
    EXPECT_EQ(rectOf("a"), QRectF(10, 10, 40, 40)) << "the original stays";
    EXPECT_NE(pasted[0]->ShapeId, named("b")->ShapeId);
    EXPECT_NE(pasted[0]->ShapeId, pasted[1]->ShapeId);
    EXPECT_EQ(pasted[0]->LayerID, 1);
    // The four shapes from the fixture plus two clones.
    EXPECT_EQ(canvas.drawing().shapeCount(), 6);
    EXPECT_EQ(canvas.GetShapeByName(QStringLiteral("a")), named("a")) << "first by drawing order";

    // Pasting again makes new clones from the buffer, not from the pasted ones.
    canvas.Paste();
    EXPECT_EQ(ShapeGeometry::boundingRect(*canvas.GetSelectedShapes()[1]), QRectF(14, 14, 40, 40));
}

TEST_F(CanvasModelTest, Delete_RefusesTheWholeSelectionWhenOneShapeIsLocked)
{
    named("b")->Locked = 1;
    // Layer 1 holds a, b and the invisible d, so three shapes are selected.
    canvas.SelectAllShapesByLayerId(1);
    EXPECT_FALSE(canvas.DeleteSelectedShapes());
    EXPECT_EQ(canvas.drawing().shapeCount(), 4);
    EXPECT_EQ(canvas.GetSelectedShapesCount(), 3);

    named("b")->Locked = 0;
    EXPECT_TRUE(canvas.DeleteSelectedShapes());
    // Only c, on the other layer, remains.
    EXPECT_EQ(canvas.drawing().shapeCount(), 1);
    EXPECT_EQ(canvas.GetSelectedShapesCount(), 0);
    EXPECT_NE(named("c"), nullptr);
}

TEST_F(CanvasModelTest, Move_IsInDisplayedUnits_AndLeavesLockedShapes)
{
    canvas.SetZoom(2.0);
    // Offsets are divided by the zoom: (20, -10) at zoom 2 moves a by (10, -5), from (10, 10) to
    // (20, 5).
    canvas.Move(named("a"), 20, -10);
    EXPECT_EQ(rectOf("a"), QRectF(20, 5, 40, 40));
    named("b")->Locked = 1;
    canvas.Move(named("b"), 20, 20);
    EXPECT_EQ(rectOf("b"), QRectF(100, 10, 40, 40));
}

TEST_F(CanvasModelTest, SizeShape_PutsTheHandleThere_ReadBackInDisplayedUnits)
{
    canvas.SetZoom(1.5);
    TMyShape *a = named("a");
    // Handle points are drawing points times the zoom. Handle 0 is the top-left (10, 10), so (15,
    // 15); handle 5 is the right middle (50, 30), so (75, 45).
    EXPECT_EQ(canvas.GetPointInZoom(a, 0), QPointF(15, 15));
    EXPECT_EQ(canvas.GetPointInZoom(a, 5), QPointF(75, 45));
    // (150, 120) divided by 1.5 is (100, 80), which becomes the new bottom-right, giving a 90 by
    // 70 rectangle.
    canvas.SizeShape(a, 2, QPointF(150, 120)); // RightBottom
    EXPECT_EQ(rectOf("a"), QRectF(10, 10, 90, 70));
    canvas.SizeShape(a, 4, QPointF(999, 0)); // MedTop moves only the top
    EXPECT_EQ(rectOf("a"), QRectF(10, 0, 90, 80));
    canvas.SizeShape(a, 7, QPointF(30, 999)); // LeftMed moves only the left side
    EXPECT_EQ(rectOf("a"), QRectF(20, 0, 80, 80));
    // Handle 6 is the bottom middle, drawing (60, 80), which reads as (90, 120) at 1.5.
    EXPECT_EQ(canvas.GetPointInZoom(a, 6), QPointF(90, 120));
}

TEST_F(CanvasModelTest, Selection_KeepsTheOrderOfSelecting)
{
    canvas.SelectShapeByCode(named("b")->ShapeId, false);
    canvas.SelectShapeByCode(named("a")->ShapeId, false);
    // Selecting b again with false neither duplicates it nor moves it to the end.
    canvas.SelectShapeByCode(named("b")->ShapeId, false);
    EXPECT_EQ(canvas.GetSelectedShapes(), (QList<TMyShape *>{named("b"), named("a")}));
    // With more than one shape selected there is no single selected shape.
    EXPECT_EQ(canvas.GetSelectedShape(), nullptr);
    canvas.SelectShapeByCode(named("a")->ShapeId, true);
    EXPECT_EQ(canvas.GetSelectedShape(), named("a"));

    // Shift-clicks add in click order and take off what was selected.
    canvas.SetZoom(2.0);
    // (240, 40) at zoom 2 is drawing (120, 20), inside b, so b is added after a.
    canvas.mousePress(QPointF(240, 40), Qt::LeftButton, Qt::ShiftModifier);
    canvas.mouseRelease(QPointF(240, 40), Qt::LeftButton);
    EXPECT_EQ(canvas.GetSelectedShapes(), (QList<TMyShape *>{named("a"), named("b")}));
    // (40, 40) at zoom 2 is drawing (20, 20), inside a. A control-click on a selected shape takes
    // it off.
    canvas.mousePress(QPointF(40, 40), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(canvas.GetSelectedShapes(), (QList<TMyShape *>{named("b")}));
    canvas.DeSelectedAllShapesByCode();
    EXPECT_EQ(canvas.GetSelectedShapesCount(), 0);
}

TEST_F(CanvasModelTest, Clicks_IgnoreHiddenLayersAndInvisibleShapes)
{
    // At zoom 1 mouse points equal drawing points. (5, 5) lies only inside c, on the hidden layer.
    EXPECT_EQ(canvas.shapeAt(QPointF(5, 5)), nullptr) << "c lies there on the hidden layer";
    EXPECT_EQ(canvas.shapeAt(QPointF(20, 20)), named("a"));
    EXPECT_EQ(canvas.shapeAt(QPointF(95, 5)), nullptr) << "d is invisible";
    QSignalSpy ups(&canvas, &CanvasModel::mouseUp);
    canvas.mousePress(QPointF(5, 5), Qt::LeftButton, {});
    canvas.mouseRelease(QPointF(5, 5), Qt::LeftButton);
    EXPECT_EQ(canvas.GetSelectedShapesCount(), 0);
    canvas.mousePress(QPointF(110, 20), Qt::RightButton, {});
    canvas.mouseRelease(QPointF(110, 20), Qt::RightButton);
    EXPECT_EQ(canvas.GetSelectedShape(), named("b")) << "a right click selects too";
    // One mouseUp for each release, carrying the button that was released.
    ASSERT_EQ(ups.size(), 2);
    EXPECT_EQ(ups[1][0].value<Qt::MouseButton>(), Qt::RightButton);
}

TEST_F(CanvasModelTest, Dragging_MovesTheSelection_AndAHandleResizes)
{
    canvas.SetZoom(2.0);
    canvas.mousePress(QPointF(40, 40), Qt::LeftButton, {});
    // At zoom 2 this is half a drawing unit, too little to start a drag.
    canvas.mouseMove(QPointF(41, 41), Qt::LeftButton); // under the drag threshold
    EXPECT_EQ(rectOf("a"), QRectF(10, 10, 40, 40));
    // The displayed offset (20, 10) is (10, 5) in drawing units, which moves a to (20, 15).
    canvas.mouseMove(QPointF(60, 50), Qt::LeftButton);
    canvas.mouseRelease(QPointF(60, 50), Qt::LeftButton);
    EXPECT_EQ(rectOf("a"), QRectF(20, 15, 40, 40));

    QSignalSpy resized(&canvas, &CanvasModel::shapeMouseResizeFinished);
    // a's bottom-right handle at drawing (60, 55) is shown at (120, 110). Dragging it to (160,
    // 130), i.e. drawing (80, 65), gives a 60 by 50 rectangle.
    canvas.mousePress(QPointF(120, 110), Qt::LeftButton, {}); // handle 2 of a, at (60, 55)
    canvas.mouseMove(QPointF(160, 130), Qt::LeftButton);
    canvas.mouseRelease(QPointF(160, 130), Qt::LeftButton);
    EXPECT_EQ(rectOf("a"), QRectF(20, 15, 60, 50));
    ASSERT_EQ(resized.size(), 1);
    EXPECT_EQ(resized[0][0].value<TMyShape *>(), named("a"));

    named("a")->Locked = 1; // locked shapes neither move nor resize by mouse
    // (160, 130) is the same handle again, now on the locked shape.
    canvas.mousePress(QPointF(160, 130), Qt::LeftButton, {});
    canvas.mouseMove(QPointF(180, 150), Qt::LeftButton);
    canvas.mouseRelease(QPointF(180, 150), Qt::LeftButton);
    EXPECT_EQ(rectOf("a"), QRectF(20, 15, 60, 50));
    EXPECT_EQ(resized.size(), 1);
}

TEST_F(CanvasModelTest, HotShape_IsTheOneUnderTheMouseWithHotShow)
{
    // A move with no button pressed only updates the hot shape.
    canvas.mouseMove(QPointF(20, 20), Qt::NoButton);
    EXPECT_EQ(canvas.hotShape(), named("a"));
    named("b")->HotShow = 0;
    // b is under the mouse here, but with HotShow 0 it does not become the hot shape.
    canvas.mouseMove(QPointF(110, 20), Qt::NoButton);
    EXPECT_EQ(canvas.hotShape(), nullptr);
}

TEST_F(CanvasModelTest, HiddenLayer_IsNotPainted_ButPrintPreviewDrawsTheLayersAskedFor)
{
    // Stored colours keep red in the low byte, so 0x0000FF is red.
    named("c")->Brush.Color = 0x0000FF; // red
    QImage screen = ChartRenderer::renderImage(canvas.drawing(), canvas.renderOptions());
    // (5, 5) lies only inside c, so white means the hidden layer was not painted.
    EXPECT_EQ(screen.pixelColor(5, 5), QColor(Qt::white));
    QImage preview;
    // Only layer 2, at half scale: 400 by 300 becomes 200 by 150, and preview point (10, 10) is
    // drawing (20, 20), inside c.
    canvas.PrintPreview({2}, 0.5, preview);
    EXPECT_EQ(preview.size(), QSize(200, 150));
    EXPECT_EQ(preview.pixelColor(10, 10), QColor(Qt::red));
}

TEST(ChartRendererTest, Fills_BrushesGradientsAndPictures)
{
    ChartDrawing d;
    d.Width = 100;
    d.Height = 40;
    d.MyLayers = {{QStringLiteral("L"), 1, true}};
    // Builds 20 by 20 rectangles side by side that differ only in brush style, each with a
    // white-to-red gradient behind it.
    auto rect = [&](double x, quint8 brushStyle) -> TMyShape & {
        auto s = std::make_unique<TMyRectangle>();
        s->LayerID = 1;
        s->ThePoints = box(x, 0, 20, 20);
        s->Brush.Style = brushStyle;
        s->Brush.Color = 0x00FF00; // green
        s->ColorBegin = 0xFFFFFF;
        s->ColorEnd = 0x0000FF; // red
        s->GradientStyle = 0;   // radial from the centre
        s->Pen.Style = 5;
        TMyShape &ref = *s;
        d.MyShapes.push_back(std::move(s));
        return ref;
    };
    rect(0, 0);   // solid: the brush colour
    rect(20, 1);  // clear: the gradient, white in the middle and red at the rim
    rect(40, 99); // a style byte out of range paints as clear
    auto image = std::make_unique<TMyImage>();
    image->LayerID = 1;
    image->ThePoints = box(60, 0, 20, 20);
    image->Bitmap = QImage(20, 20, QImage::Format_RGB32);
    image->Bitmap.fill(QColor(0, 0, 100));
    // The bottom-left pixel at (0, 19) sets the see-through colour, and making (10, 10) the same
    // white makes that pixel see-through too.
    image->Bitmap.setPixelColor(0, 19, Qt::white);
    image->Bitmap.setPixelColor(10, 10, Qt::white);
    image->Transparent = 1; // the bottom-left pixel's colour is see-through
    image->Brightness = 200;
    d.MyShapes.push_back(std::move(image));

    const QImage out = ChartRenderer::renderImage(d, RenderOptions());
    // (10, 10) is the centre of the solid rectangle, painted in the brush's green.
    EXPECT_EQ(out.pixelColor(10, 10), QColor(0, 255, 0));
    const QColor middle = out.pixelColor(30, 10);
    const QColor rim = out.pixelColor(21, 1);
    EXPECT_GT(middle.green(), 200);
    EXPECT_GT(rim.red(), 200);
    EXPECT_LT(rim.green(), 120);
    // (50, 10) is the centre of the style-99 rectangle and matches the clear one pixel for pixel.
    EXPECT_EQ(out.pixelColor(50, 10), middle);
    // Image pixel (5, 5) is the dark blue (0, 0, 100) lifted by brightness 200.
    const QColor faded = out.pixelColor(65, 5);
    EXPECT_GT(faded.blue(), 200) << "brightness 200 lightens";
    EXPECT_GT(faded.red(), 180);
    // Image pixel (10, 10) is white like the see-through pixel, so the white background shows
    // there.
    EXPECT_EQ(out.pixelColor(70, 10), QColor(Qt::white));
}

// The chart reads its drawing file for every patient. Each load must give the drawing the file
// holds now, in full, and what one chart did to its drawing must not reach the next.
TEST(CanvasModelLoadTest, EveryLoadGivesTheDrawingTheFileHoldsNow)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Data.idx"));
    // The builder's drawing is written with SaveToFileold. storedForm serialises any drawing to
    // bytes for comparison, and readAlone loads the file into a fresh ChartDrawing to give the
    // reference.
    ChartDrawing built = ChartDrawingBuilder::build();
    ASSERT_TRUE(built.SaveToFileold(file));
    const auto storedForm = [](ChartDrawing &drawing) {
        QByteArray bytes;
        EXPECT_TRUE(drawing.SaveToBytes(bytes)) << drawing.lastError().toStdString();
        return bytes;
    };
    const auto readAlone = [&] {
        ChartDrawing alone;
        EXPECT_TRUE(alone.LoadFromFile(file));
        return storedForm(alone);
    };
    const QByteArray asStored = readAlone();

    CanvasModel first;
    ASSERT_TRUE(first.LoadFromFile(file));
    ASSERT_GT(first.drawing().shapeCount(), 1);
    // The name change and the removed shape on the first model must not appear in any later load.
    first.drawing().shape(0)->Name = QStringLiteral("changedHere");
    first.drawing().MyShapes.pop_back();
    for (int load = 0; load < 2; ++load) {
        CanvasModel next;
        ASSERT_TRUE(next.LoadFromFile(file));
        EXPECT_EQ(storedForm(next.drawing()), asStored) << "load " << load;
    }

    // Another drawing written over the file is read as it now is.
    built.MyShapes.resize(built.MyShapes.size() / 2);
    ASSERT_TRUE(built.SaveToFileold(file));
    const QByteArray rewritten = readAlone();
    ASSERT_NE(rewritten, asStored);
    // The first model, already loaded and changed, must take the new file as it is now.
    ASSERT_TRUE(first.LoadFromFile(file));
    EXPECT_EQ(storedForm(first.drawing()), rewritten);

    // A file gone leaves the drawing as it was and says so.
    ASSERT_TRUE(QFile::remove(file));
    QString why;
    // Loading fails and the reason is written into why.
    EXPECT_FALSE(first.LoadFromFile(file, &why));
    EXPECT_FALSE(why.isEmpty());
}
