/*
 * Renders the chart of a patient aged 30, 8 and 3 through the print preview and compares each
 * picture with a stored PNG. differingShare gives the fraction of pixels that differ by more than
 * 24 in any channel. A test fails above 0.3 percent and then leaves the actual picture in the temp
 * folder. With CLINIC_UPDATE_GOLDENS set to 1 the picture is written as the new golden and the
 * comparison is skipped.
 */
#include "ChartFixture.h"

#include <QDir>
#include <QImage>

// The chart as the print preview draws it (layers "Dent" and "Treat"), for three tooth plans,
// against stored pictures. Set CLINIC_UPDATE_GOLDENS=1 to write the pictures anew.
namespace {

QString goldenPath(const QString &name)
{
    return QStringLiteral(CLINIC_SOURCE_DIR "/tests/chart/golden/%1.png").arg(name);
}

// The share of pixels whose colour differs by more than a small step in any channel.
double differingShare(const QImage &a, const QImage &b)
{
    // Both pictures are converted to RGB32 so each scan line can be read as QRgb whatever the
    // stored format. Only the first picture's size is walked, which is why the test checks that
    // the sizes match first.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // The threshold is strict: a red difference of 25 counts, one of 24 does not.
            if (std::abs(qRed(p[col]) - qRed(q[col])) > 24
                || std::abs(qGreen(p[col]) - qGreen(q[col])) > 24
                || std::abs(qBlue(p[col]) - qBlue(q[col])) > 24)
                ++differing;
        }
    }
    // Gives a fraction from 0 to 1. For example, 300 differing pixels in a 1000 by 100 picture
    // gives 0.003, exactly the limit.
    return double(differing) / (double(x.width()) * x.height());
}

} // namespace

class ChartGolden : public ChartFixture,
                    public ::testing::WithParamInterface<std::pair<const char *, int>>
{
};

TEST_P(ChartGolden, RenderedChart_MatchesTheStoredPicture)
{
    const auto [name, age] = GetParam();
    // The birthday is 1 March of the fixed year minus the age, which falls before the fixed 1
    // June, so age 30 gives 1994-03-01 and a patient already aged 30.
    auto chart = controllerFor(addPatient(QDate(today().year() - age, 3, 1)));
    // A fixed view height keeps the picture size the same on every screen.
    chart->setViewHeight(600);
    ASSERT_TRUE(chart->DentalCharts());
    CanvasModel &canvas = chart->canvas();
    QImage picture;
    canvas.PrintPreview({canvas.GetLayerIdByName(QStringLiteral("Dent")),
                         canvas.GetLayerIdByName(QStringLiteral("Treat"))},
                        1.0, picture);

    const QString path = goldenPath(QLatin1String(name));
    if (qEnvironmentVariableIntValue("CLINIC_UPDATE_GOLDENS") == 1) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(picture.save(path));
        GTEST_SKIP() << "wrote " << path.toStdString();
    }
    const QImage golden(path);
    ASSERT_FALSE(golden.isNull()) << "no golden picture " << path.toStdString();
    // Sizes must match before the pixel walk, because differingShare indexes both pictures by the
    // golden's size.
    ASSERT_EQ(golden.size(), picture.size());
    const double share = differingShare(golden, picture);
    // Only a failing picture is saved, as name-actual.png in the temp folder, for side-by-side
    // inspection.
    if (share > 0.003)
        picture.save(QDir::temp().filePath(QStringLiteral("%1-actual.png").arg(name)));
    EXPECT_LE(share, 0.003) << name << ": " << share * 100 << "% of the pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Plans, ChartGolden,
                         ::testing::Values(std::make_pair("permanent", 30),
                                           std::make_pair("mixed", 8),
                                           std::make_pair("deciduous", 3)),
                         [](const auto &info) { return std::string(info.param.first); });
