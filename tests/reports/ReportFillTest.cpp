/*
 * Tests how a Report loads a template file and fills its named picture and text objects before
 * preparing pages. SetUp installs a RecordingPrompts as the Prompts instance and TearDown removes
 * it, so any message the report or preview would show lands in prompts.messages and is checked
 * instead of opening a dialog. A QTemporaryDir gives each test a folder for missing, damaged or
 * moved files.
 */
#include "ReportTestSupport.h"

#include "reports/Report.h"
#include "reports/ReportPreview.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reports;
using namespace reportstest;

namespace {

class ReportFillTest : public ::testing::Test
{
protected:
    void SetUp() override { Prompts::setInstance(&prompts); }
    // Resetting to nullptr after each test stops the global instance from pointing at this
    // fixture's member once the fixture is destroyed.
    void TearDown() override { Prompts::setInstance(nullptr); }

    RecordingPrompts prompts;
    // A fresh empty folder per test: nothing exists under it until a test writes there, so
    // Rep/1007.fr3 is missing.
    QTemporaryDir dir;
};

TEST_F(ReportFillTest, MissingTemplate_EmptyReportAndNoMessage)
{
    Report report;
    // A shipped template is loaded first so the failed load below has something to clear.
    ASSERT_TRUE(report.loadFromFile(sourcePath("resources/rep/00.fr3")));
    ASSERT_FALSE(report.reportTemplate().isEmpty());

    // Loading clears what was there, also when the data folder has no "Rep" folder.
    QString error;
    EXPECT_FALSE(report.loadFromFile(dir.filePath("Rep/1007.fr3"), &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(report.reportTemplate().isEmpty());
    // With the template cleared, neither setter finds its object, so both return false.
    EXPECT_FALSE(report.setPicture("Picture2", QImage(4, 4, QImage::Format_RGB32)));
    EXPECT_FALSE(report.setMemoText("Memo1", "x"));
    EXPECT_TRUE(report.prepare().isEmpty());

    ReportPreview preview(report.prepare());
    preview.show();
    EXPECT_FALSE(preview.findText("x"));
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_TRUE(prompts.messages.isEmpty()) << qPrintable(prompts.messages.join('\n'));
}

TEST_F(ReportFillTest, DamagedTemplate_SaysWhyAndStaysEmpty)
{
    const QString path = dir.filePath("bad.fr3");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The band type is one the reader does not know, so the load must fail with a non-empty reason
    // and leave the template empty.
    file.write("<report><band type=\"Nonsense\"/></report>");
    file.close();
    Report report;
    QString error;
    EXPECT_FALSE(report.loadFromFile(path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(report.reportTemplate().isEmpty());
}

// One row of the logo table: the object name passed to setPicture, whether the image file exists,
// and whether the picture should end up filled.
struct LogoCase {
    const char *name;
    const char *object;
    bool fileExists;
    bool filled;
};

TEST_F(ReportFillTest, Logo_FilledOnlyWhenObjectAndFileExist)
{
    const QString logo = dir.filePath("logo.png");
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(logo));

    // Only the first case fills Picture2; a missing file, an unknown name and a text object named
    // MemoCity each make setPicture return false.
    const LogoCase cases[] = {
        {"object and file", "Picture2", true, true},
        {"file moved away", "Picture2", false, false},
        {"no such object", "Picture1", true, false},
        {"a text object of that name", "MemoCity", true, false},
    };
    for (const LogoCase &c : cases) {
        // A fresh Report per case, so a picture set in one case cannot carry into the next.
        Report report;
        ASSERT_TRUE(report.loadFromFile(sourcePath("resources/rep/00.fr3")));
        auto clinic = table({"SchoolName", "City"}, {{"Smile", "Homs"}});
        report.setDataset("frxDBDatasetClinic", clinic.get());
        // moved.png is never written, standing for a logo that is no longer there.
        const QString file = c.fileExists ? logo : dir.filePath("moved.png");
        EXPECT_EQ(report.setPicture(c.object, file), c.filled) << c.name;

        const PreparedReport prepared = report.prepare();
        ASSERT_EQ(prepared.pageCount(), 1) << c.name;
        const auto &objects = prepared.pages[0].objects;
        const auto picture =
            std::find_if(objects.begin(), objects.end(),
                         [](const ReportObject &o) { return o.name == "Picture2"; });
        ASSERT_NE(picture, objects.end());
        // Picture2 is on the page in every case; its image is non-null exactly when setPicture
        // succeeded.
        EXPECT_EQ(!picture->image.isNull(), c.filled) << c.name;
        EXPECT_TRUE(prepared.pageTexts(0).contains("Smile")) << c.name;
    }
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(ReportFillTest, MemoText_ReplacesTheNamedTextOnly)
{
    Report report;
    ASSERT_TRUE(report.loadFromFile(sourcePath("resources/rep/00.fr3")));
    // Lower-case "memocity" is expected to match the template's MemoCity object, while a picture
    // object is refused as a target for text.
    EXPECT_TRUE(report.setMemoText("memocity", "Total 1,250.00"));
    EXPECT_FALSE(report.setMemoText("Picture2", "not a text"));
    EXPECT_TRUE(report.prepare().pageTexts(0).contains("Total 1,250.00"));
}

} // namespace
