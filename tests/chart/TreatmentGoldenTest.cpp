/*
 * Checks how treatments look and where they land on the chart. The apply helper adds a priced
 * item, clicks surface shapes, selects teeth and calls PopUpClick, asserting that a stored line
 * came back. The picture helper renders the "Dent" and "Treat" layers through PrintPreview, and
 * compareWithGolden scores that picture against a stored PNG with a per-channel tolerance. The
 * last test records the bounding box of each treat shape, grouped by shape name. It then rebuilds
 * the chart at another view height and expects the same boxes under the same names, copy by copy.
 */
#include "TreatmentFixture.h"

#include <QDir>
#include <QImage>

// Treatments drawn on the chart as the print preview draws it (layers "Dent" and "Treat"),
// against stored pictures; and a treatment lies where it was applied after the chart is built
// again, at another zoom. Set CLINIC_UPDATE_GOLDENS=1 to write the pictures anew;
// CLINIC_SCREENSHOT_DIR to keep a picture of a chart with many treatments.
namespace {

// The macro is pasted in front of the literal, so the path points into the source tree, not the
// build folder: the name "treat-crown" gives <source>/tests/chart/golden/treat-crown.png.
QString goldenPath(const QString &name)
{
    return QStringLiteral(CLINIC_SOURCE_DIR "/tests/chart/golden/%1.png").arg(name);
}

// The share of pixels whose colour differs by more than a small step in any channel.
double differingShare(const QImage &a, const QImage &b)
{
    // Both pictures are converted to 32-bit RGB so each pixel reads as one QRgb word whatever
    // format was stored. Only red, green and blue are compared. The loops walk x's size alone, so
    // compareWithGolden asserts equal sizes before it calls this.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // A pixel counts once if any channel differs by more than 24 of 255: (100,100,100)
            // against (120,100,100) is the same pixel, against (130,100,100) it differs.
            if (std::abs(qRed(p[col]) - qRed(q[col])) > 24
                || std::abs(qGreen(p[col]) - qGreen(q[col])) > 24
                || std::abs(qBlue(p[col]) - qBlue(q[col])) > 24)
                ++differing;
        }
    }
    // A fraction between 0 and 1, not a percentage, so the 0.003 threshold below means 0.3% of the
    // pixels.
    return double(differing) / (double(x.width()) * x.height());
}

} // namespace

class TreatmentPictures : public TreatmentFixture
{
protected:
    // The item is added at price 50 in the given colour. Each listed surface shape is clicked once
    // before the teeth are selected and once more after the treatment is applied, so the next call
    // starts from the same surface clicks. The state goes into the chart's inputs before
    // PopUpClick reads them, and a line id of 0 or less fails the helper.
    void apply(const QString &code, const QList<int> &teeth, qint32 clr, int state = 0,
               const QList<const char *> &surfaces = {})
    {
        const qlonglong id = addItem(code, 50, clr);
        for (const char *s : surfaces)
            chart->clickTooth(shape(QLatin1String(s)));
        chart->inputs().state = state;
        select(teeth);
        ASSERT_GT(chart->PopUpClick(code, id).lineId, 0) << code.toStdString();
        for (const char *s : surfaces)
            chart->clickTooth(shape(QLatin1String(s)));
    }

    // Only the two layer ids looked up by name are passed, so the picture holds just teeth and
    // treatments; scale 1.0 gives the size of the stored pictures.
    QImage picture(double scale = 1.0)
    {
        CanvasModel &canvas = chart->canvas();
        QImage image;
        canvas.PrintPreview({canvas.GetLayerIdByName(QStringLiteral("Dent")),
                             canvas.GetLayerIdByName(QStringLiteral("Treat"))},
                            scale, image);
        return image;
    }

    void compareWithGolden(const char *name)
    {
        const QImage image = picture();
        const QString path = goldenPath(QLatin1String(name));
        // Only the exact value 1 rewrites the picture. The test is then skipped, so a freshly
        // written picture is never compared with itself.
        if (qEnvironmentVariableIntValue("CLINIC_UPDATE_GOLDENS") == 1) {
            QDir().mkpath(QFileInfo(path).path());
            ASSERT_TRUE(image.save(path));
            GTEST_SKIP() << "wrote " << path.toStdString();
        }
        const QImage golden(path);
        ASSERT_FALSE(golden.isNull()) << "no golden picture " << path.toStdString();
        // A size change fails at once, before any pixel comparison.
        ASSERT_EQ(golden.size(), image.size());
        const double share = differingShare(golden, image);
        // Above the threshold the actual picture is written to the temp folder as
        // <name>-actual.png, to be looked at beside the golden one, and then the expectation
        // fails.
        if (share > 0.003)
            image.save(QDir::temp().filePath(QStringLiteral("%1-actual.png").arg(name)));
        EXPECT_LE(share, 0.003) << name << ": " << share * 100 << "% of the pixels differ";
    }
};

TEST_F(TreatmentPictures, Crown_MatchesTheStoredPicture)
{
    apply(QStringLiteral("c0"), {11}, 33023);
    // A second crown in state 1 and another colour, so the picture covers two states.
    apply(QStringLiteral("c0"), {36}, 16777215, 1);
    compareWithGolden("treat-crown");
}

TEST_F(TreatmentPictures, Bridge_MatchesTheStoredPicture)
{
    chart->clickTooth(tooth(44));
    chart->clickTooth(tooth(46));
    select({46});
    apply(QStringLiteral("b0"), {46}, 33023);
    // One bridge over the three teeth listed 13, 12, 11, in state 2.
    apply(QStringLiteral("b0"), {13, 12, 11}, 16777215, 2);
    compareWithGolden("treat-bridge");
}

TEST_F(TreatmentPictures, SurfaceFillings_MatchTheStoredPicture)
{
    apply(QStringLiteral("a0"), {16}, 16752640, 0, {"am"});
    apply(QStringLiteral("a0"), {24}, 16752640, 0, {"am", "ad", "al"});
    apply(QStringLiteral("a0"), {36}, 8421504, 3, {"au", "ar"});
    // Fillings range from one surface on one tooth to all five listed surfaces on two teeth, in
    // different colours and states.
    apply(QStringLiteral("a0"), {45, 44}, 51455, 1, {"am", "au", "ad", "ar", "al"});
    compareWithGolden("treat-surfaces");
}

// A mouth as a dentist would chart it, to look at; and every copy must lie where it lay when
// it was applied after the chart is built again from the stored lines, at another zoom.
TEST_F(TreatmentPictures, ManyTreatments_LieWhereTheyWereAppliedAfterARebuild)
{
    apply(QStringLiteral("c0"), {11, 21}, 33023);
    apply(QStringLiteral("b0"), {24, 25, 26}, 16777215, 1);
    apply(QStringLiteral("a0"), {16, 17}, 16752640, 0, {"am", "ad"});
    // Tooth 36 gets two treatments from separate lines, so copies of different lines share a
    // tooth.
    apply(QStringLiteral("f0"), {36}, 255, 3);
    apply(QStringLiteral("c0"), {36}, 10526880, 3);
    apply(QStringLiteral("x0"), {38, 48}, 0, 2);
    apply(QStringLiteral("h1"), {14}, 6579300);
    apply(QStringLiteral("y0"), {46}, 4210752);
    apply(QStringLiteral("r0"), {43}, 16711935, 5);
    apply(QStringLiteral("v0"), {46}, 8421504, 4);
    apply(QStringLiteral("s0"), {31, 32, 41, 42}, 40960);
    apply(QStringLiteral("a0"), {23, 44}, 51455, 1, {"au", "ar", "al"});

    // Screenshots are written only when the folder variable is set and not empty.
    const QString folder = qEnvironmentVariable("CLINIC_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        picture(1.5).save(QDir(folder).filePath(QStringLiteral("treatments-applied.png")));

    QMap<QString, QList<QRectF>> applied;
    // Copies are grouped by shape name, in the order treatShapes returns them. Twelve apply calls
    // must give twelve names, so each applied line contributes exactly one name.
    for (TMyShape *copy : treatShapes())
        applied[copy->Name].append(ShapeGeometry::boundingRect(*copy));
    ASSERT_EQ(applied.size(), 12);

    // The new view height makes DentalCharts rebuild the chart from the stored lines at another
    // scale. The boxes are still expected to agree within 0.01, so boundingRect has to report
    // positions that do not move with the view height.
    chart->setViewHeight(700);
    ASSERT_TRUE(chart->DentalCharts());
    // The rebuild must raise no prompt; any messages are printed with the failure.
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    QMap<QString, QList<QRectF>> redrawn;
    for (TMyShape *copy : treatShapes())
        redrawn[copy->Name].append(ShapeGeometry::boundingRect(*copy));
    // The same set of names must come back; QMap keys are sorted, so the order of creation does
    // not matter here.
    ASSERT_EQ(redrawn.keys(), applied.keys());
    for (auto it = applied.cbegin(); it != applied.cend(); ++it) {
        const QList<QRectF> &after = redrawn[it.key()];
        ASSERT_EQ(after.size(), it->size()) << it.key().toStdString();
        // Copies are matched by index, which needs treatShapes to return the copies of one name in
        // the same order after the rebuild.
        for (int i = 0; i < after.size(); ++i) {
            const QRectF a = it->at(i);
            const QRectF b = after[i];
            const std::string what = it.key().toStdString() + " copy " + std::to_string(i);
            EXPECT_NEAR(a.left(), b.left(), 0.01) << what;
            EXPECT_NEAR(a.top(), b.top(), 0.01) << what;
            EXPECT_NEAR(a.right(), b.right(), 0.01) << what;
            EXPECT_NEAR(a.bottom(), b.bottom(), 0.01) << what;
        }
    }
    // A second screenshot after the rebuild, to set beside the first.
    if (!folder.isEmpty())
        picture(1.5).save(QDir(folder).filePath(QStringLiteral("treatments-redrawn.png")));
}
