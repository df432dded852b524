/*
 * Checks the chart drawing that ChartDrawingBuilder::build produces. After a save and load it must
 * pass ChartDrawingValidator, and two builds must give the same bytes as the copy in build/bin. It
 * must hold a template shape for every code and permanent tooth, place the tooth pictures in arch
 * order, and let TreatmentPlacement put pasted template copies onto their tooth. The last test
 * damages a built drawing on purpose and expects the validator to name each loss. bytesOf and
 * shapeNamed are the helpers that save a drawing and find a shape by name.
 */
#include "ChartFixture.h"

#include "chart/CanvasModel.h"
#include "chart/drawing/ChartDrawingValidator.h"
#include "chart/drawing/ChartTemplates.h"
#include "chart/drawing/ShapeGeometry.h"
#include "chart/drawing/ToothPositions.h"
#include "chart/TreatmentPlacement.h"

#include "chart/file/TMyImage.h"

#include <QFile>

namespace {

// Takes the drawing by value so callers can pass build()'s result directly. A failed save records
// a test failure with the drawing's last error, and the bytes written so far, possibly none, are
// still returned.
QByteArray bytesOf(ChartDrawing drawing)
{
    QByteArray bytes;
    EXPECT_TRUE(drawing.SaveToBytes(bytes)) << drawing.lastError().toStdString();
    return bytes;
}

// Linear search in shape order that returns the first shape with that Name, or nullptr when none
// has it.
const TMyShape *shapeNamed(const ChartDrawing &d, const QString &name)
{
    for (int i = 0; i < d.shapeCount(); ++i) {
        if (d.shape(i)->Name == name)
            return d.shape(i);
    }
    return nullptr;
}

} // namespace

TEST(ChartDrawingBuilderTest, GeneratedDrawing_PassesTheValidatorAfterWritingAndReading)
{
    // Reading the saved bytes back, rather than using the built object, tests what a reader of the
    // file actually gets.
    ChartDrawing read;
    ASSERT_TRUE(read.LoadFromBytes(bytesOf(ChartDrawingBuilder::build())));
    // An empty list means the validator found no problem.
    EXPECT_EQ(ChartDrawingValidator::check(read), QStringList());

    EXPECT_EQ(read.Height, 600);
    // CurrentLayerId must resolve to a layer, and that layer must be the one named "Treat".
    const LayerRec *treat = read.layerById(read.CurrentLayerId);
    ASSERT_NE(treat, nullptr);
    EXPECT_EQ(treat->LayerName, QStringLiteral("Treat"));
    // No shape of the drawing may sit on the Treat layer.
    for (int i = 0; i < read.shapeCount(); ++i)
        EXPECT_NE(read.shape(i)->LayerID, treat->LayerId) << "Treat must start empty";
    // Each layer is visible exactly when its name is not "Edit", so Edit alone starts hidden.
    for (const LayerRec &layer : read.MyLayers)
        EXPECT_EQ(layer.Visible, layer.LayerName != QLatin1String("Edit"));
}

TEST(ChartDrawingBuilderTest, TwoBuilds_AreByteForByteTheSame)
{
    const QByteArray first = bytesOf(ChartDrawingBuilder::build());
    const QByteArray second = bytesOf(ChartDrawingBuilder::build());
    // Guards against a hollow pass where both saves failed and two empty arrays compared equal.
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first == second);
    // The build writes the same drawing into the program folder.
    QFile built(QStringLiteral(CLINIC_SOURCE_DIR "/build/bin/Data.idx"));
    // The file is compared only when it can be opened, so a missing file is not a failure.
    if (built.open(QIODevice::ReadOnly))
        EXPECT_TRUE(built.readAll() == first) << "build/bin/Data.idx is stale";
}

TEST(ChartDrawingBuilderTest, EveryTemplateTheChartCanAskFor_Exists)
{
    const ChartDrawing d = ChartDrawingBuilder::build();
    QStringList codes = ChartTemplates::codes();
    // The catalogue's own codes as shipped, whatever their case.
    TestDatabase database;
    // The codes read from MainEdit are appended after the builder's own list, so a code found in
    // both is simply checked twice.
    for (const QVariant &code :
         database.conn().column(QStringLiteral("Select Distinct Code From MainEdit")))
        codes.append(code.toString());
    for (const QString &code : codes) {
        // Formula codes need no template here and are skipped.
        if (ChartTemplates::isFormula(code))
            continue;
        for (int tooth : ToothPositions::permanent()) {
            // Every surface mask needs its own template only for the code that normalises to "a0".
            // For any other code the inner loop breaks after mask 0, so one template per tooth is
            // required.
            for (int mask = 0; mask < ChartTemplates::surfaceMaskCount; ++mask) {
                const QString name = ChartTemplates::templateName(code, tooth, mask);
                EXPECT_NE(shapeNamed(d, name), nullptr) << name.toStdString();
                if (ChartTemplates::normalisedCode(code) != QLatin1String("a0"))
                    break;
            }
        }
    }
    // Fixed points of the naming: F1 on 36 gives "f0361d" and c0 on 28 gives "c0u", both through
    // the two-argument form, while a0 on 11 with mask 5 gives "a5".
    EXPECT_EQ(ChartTemplates::templateName(QStringLiteral("F1"), 36), QStringLiteral("f0361d"));
    EXPECT_EQ(ChartTemplates::templateName(QStringLiteral("a0"), 11, 5), QStringLiteral("a5"));
    EXPECT_EQ(ChartTemplates::templateName(QStringLiteral("c0"), 28), QStringLiteral("c0u"));
}

TEST(ChartDrawingBuilderTest, TeethAreTaggedPicturesInArchOrder_MolarsWider)
{
    const ChartDrawing d = ChartDrawingBuilder::build();
    // Both dentitions are checked. Each tooth shape must be a TMyImage whose Tag is the tooth
    // number and whose bitmap is set, and only permanent teeth start visible.
    for (int tooth : ToothPositions::permanent() + ToothPositions::deciduous()) {
        auto image =
            dynamic_cast<const TMyImage *>(shapeNamed(d, ToothPositions::shapeName(tooth)));
        ASSERT_NE(image, nullptr) << tooth;
        EXPECT_EQ(image->Tag, tooth);
        EXPECT_FALSE(image->Bitmap.isNull());
        EXPECT_EQ(image->Visible != 0, ToothPositions::isPermanent(tooth));
    }
    // From the patient's right molar (18) to the left one (28), left to right on the screen.
    double x = -1;
    // Each box must begin to the right of where the previous one ended, so the upper teeth run
    // left to right without overlap. Each upper box ends above y 300 and its lower counterpart,
    // the number plus 20 (18 gives 38), starts below it.
    for (int tooth : {18, 17, 16, 15, 14, 13, 12, 11, 21, 22, 23, 24, 25, 26, 27, 28}) {
        const QRectF box = ChartDrawingBuilder::toothBox(tooth);
        EXPECT_GT(box.left(), x) << tooth;
        x = box.right();
        EXPECT_LT(box.bottom(), 300) << tooth;
        EXPECT_GT(ChartDrawingBuilder::toothBox(tooth + 20).top(), 300) << tooth + 20;
    }
    // In each arch a molar box is wider than an incisor box: 16 against 11 above, 46 against 41
    // below, and the deciduous 55 against 52.
    EXPECT_GT(ChartDrawingBuilder::toothBox(16).width(), ChartDrawingBuilder::toothBox(11).width());
    EXPECT_GT(ChartDrawingBuilder::toothBox(46).width(), ChartDrawingBuilder::toothBox(41).width());
    EXPECT_GT(ChartDrawingBuilder::toothBox(55).width(), ChartDrawingBuilder::toothBox(52).width());
}

// Applying every code to every tooth through the canvas, as the chart does: the copy must land
// in the tooth's column and in its own jaw.
TEST(ChartDrawingBuilderTest, TemplateCopies_LandOnTheirTooth)
{
    // The canvas is used the way the chart uses it, at a zoom other than 1.
    CanvasModel canvas;
    canvas.setDrawing(ChartDrawingBuilder::build());
    canvas.SetZoom(1.35);
    // The jaw codes plus "a0" and "f0" are each applied in both placement passes.
    QStringList codes = ChartTemplates::jawCodes();
    codes << QStringLiteral("a0") << QStringLiteral("f0");
    for (const ChartTemplates::Pass pass :
         {ChartTemplates::Pass::Application, ChartTemplates::Pass::Redraw}) {
        for (const QString &code : codes) {
            for (int tooth : ToothPositions::permanent()) {
                // The mask 7 template of each code is the source that gets copied.
                const QString name = ChartTemplates::templateName(code, tooth, 7);
                TMyShape *source = canvas.GetShapeByName(name);
                TMyShape *toothShape = canvas.GetShapeByName(ToothPositions::shapeName(tooth));
                ASSERT_TRUE(source && toothShape) << name.toStdString();
                canvas.SelectShapeByCode(source->ShapeId, true);
                // Copy then Paste leaves the pasted copy as the selected shape, which is what gets
                // placed and later deleted.
                canvas.Copy();
                canvas.Paste();
                TMyShape *copy = canvas.GetSelectedShape();
                ASSERT_NE(copy, nullptr);
                copy->Locked = 0;
                TreatmentPlacement::place(canvas, toothShape, copy, code, pass);
                const QRectF t = ShapeGeometry::boundingRect(*toothShape);
                const QRectF c = ShapeGeometry::boundingRect(*copy);
                const std::string what = name.toStdString() + " on " + std::to_string(tooth);
                // Copies wider than 400 units span the arch and are excused from the column check.
                // Any other copy must lie within the tooth's bounding box widened by 5.5 on each
                // side.
                const bool archWide = c.width() > 400;
                if (!archWide) {
                    EXPECT_GE(c.left(), t.left() - 5.5) << what;
                    EXPECT_LE(c.right(), t.right() + 5.5) << what;
                }
                // Teeth numbered up to 28 are in the upper jaw, so their copy must end above y
                // 300, and copies for the higher numbers must start below it.
                if (tooth <= 28)
                    EXPECT_LT(c.bottom(), 300) << what;
                else
                    EXPECT_GT(c.top(), 300) << what;
                // Removes the placed copy so the next code and tooth start from the untouched
                // drawing.
                canvas.DeleteSelectedShapes();
            }
        }
    }
}

TEST(ChartDrawingBuilderTest, Validator_SaysWhatADrawingLacks)
{
    // A tooth picture, a template and a marker are removed, Dent is made the current layer and the
    // Edit layer is dropped, and each change must come back as a named problem.
    ChartDrawing d = ChartDrawingBuilder::build();
    auto &shapes = d.MyShapes;
    shapes.erase(std::remove_if(shapes.begin(), shapes.end(),
                                [](const auto &s) {
                                    return s->Name == QLatin1String("D17")
                                           || s->Name == QLatin1String("c0u")
                                           || s->Name == QLatin1String("i48");
                                }),
                 shapes.end());
    d.CurrentLayerId = ChartDrawingBuilder::dentLayerId;
    // Once Edit is gone, template c0d has no Edit layer to be on, which gives the last expected
    // message.
    d.MyLayers.removeIf([](const LayerRec &l) { return l.LayerName == QLatin1String("Edit"); });
    const QStringList problems = ChartDrawingValidator::check(d);
    for (const char *expected : {"no tooth picture D17", "no template c0u",
                                 "no tooth-record marker i48", "no layer \"Edit\"",
                                 "layer \"Treat\" is not the current layer",
                                 "template c0d is not on layer \"Edit\""})
        EXPECT_TRUE(problems.contains(QLatin1String(expected))) << expected;
    // With a limit of 2 the summary ends by counting the rest, so seven problems would end with
    // "and 5 more".
    EXPECT_TRUE(ChartDrawingValidator::summary(problems, 2).endsWith(
        QStringLiteral("and %1 more").arg(problems.size() - 2)));
}
