/*
 * Tests that ReportTemplate refuses a template file whose values cannot be laid out or decoded,
 * naming the file and the fault in the error, and still accepts ordinary sizes and a real embedded
 * picture. Each damaged case is written to its own file and loaded into a template that already
 * holds a band, so a failed load must also leave the template empty.
 */
#include "reports/ReportTemplate.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

using namespace reports;

namespace {

// Saves a real 2 by 2 red BMP, then overwrites the header's width and height fields at byte
// offsets 18 and 22 with the claimed size, so the header promises far more pixels than the bytes
// hold; returned as base64, as a picture element holds it.
QByteArray bmpBase64(qint32 width, qint32 height)
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    std::memcpy(bmp.data() + 18, &width, 4);
    std::memcpy(bmp.data() + 22, &height, 4);
    return bmp.toBase64();
}

QByteArray withBand(const QByteArray &object)
{
    // Puts one object element inside a MasterData band of an otherwise empty report.
    return "<report><band type=\"MasterData\" height=\"10\">" + object + "</band></report>";
}

// A template that cannot be printed as it stands was read as far as it went: a page a
// kilometre wide overflowed the preview's page size, and a picture header claiming
// 4000 x 4000 pixels in a few bytes made the reader allocate them. Both are refused now,
// with the file and the fault in the message, and the template is left empty.
TEST(ReportTemplateTest, DamagedFile_IsRefusedNamingTheFileAndTheFault)
{
    // Each case pairs file content with a phrase the error message must contain.
    const struct
    {
        const char *name;
        QByteArray xml;
        const char *fault;
    } cases[] = {
        {"not-xml", "PK\x03\x04 binary", "is not a report template"},
        {"cut", "<report><band type=\"MasterData\" height=\"5\"><text>", "line 1"},
        {"page", "<report><page width=\"1e6\"/></report>", "page width"},
        {"margins", "<report><page width=\"100\" leftMargin=\"60\" rightMargin=\"60\"/></report>",
         "margins"},
        {"band", "<report><band type=\"Summary\" name=\"S\" height=\"-4\"/></report>",
         "height of the band \"S\""},
        {"nan", withBand("<text name=\"M\" left=\"nan\">x</text>"), "\"M\" left"},
        {"font", withBand("<text name=\"M\" size=\"0\">x</text>"), "font size"},
        {"frame", withBand("<rect frameWidth=\"1e9\"/>"), "frame width"},
        {"bomb", withBand("<picture name=\"P\">" + bmpBase64(4000, 4000) + "</picture>"),
         "4000 x 4000"},
        {"garbage", withBand("<picture name=\"P\">" + QByteArray("junk").toBase64()
                             + "</picture>"),
         "picture cannot be read"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".fr3");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.xml);
        file.close();
        ReportTemplate report;
        // A band is added first so that isEmpty() afterwards shows the failed load cleared it.
        report.bands.emplace_back();
        QString error;
        EXPECT_FALSE(report.loadFromFile(path, &error));
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.fault))) << error.toStdString();
        EXPECT_TRUE(report.isEmpty());
    }
}

TEST(ReportTemplateTest, ReasonableSizesAndPicturesStillLoad)
{
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    ReportTemplate report;
    QString error;
    // A zero band height, a negative line width and a 72-point font are accepted, unlike the
    // damaged cases above.
    ASSERT_TRUE(report.loadFromXml(
        "<report><page width=\"62\" height=\"38\" leftMargin=\"3\" rightMargin=\"3\"/>"
        "<band type=\"MasterData\" height=\"0\"><line left=\"10\" top=\"0\" width=\"-5\" "
        "height=\"3\"/><text size=\"72\">x</text><picture name=\"Picture2\">"
            + png.toBase64() + "</picture></band></report>",
        &error))
        << error.toStdString();
    // The embedded 40 by 20 PNG must decode to its own size.
    EXPECT_EQ(report.findObject("Picture2")->image.size(), QSize(40, 20));
}

} // namespace
