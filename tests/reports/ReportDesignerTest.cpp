/*
 * Drives the report designer through its editing calls and its window, then checks what it saves
 * and what a report prints from the saved file. The first test builds bands and objects on an
 * empty report, saves, and prints the file again through a fresh Report. The window test clicks
 * and deletes on the canvas. DesignerFileTest writes a small template into a temporary Rep folder
 * before each test. Its ScriptedPrompts member answers save, file and confirm questions from
 * queued answers and records every question asked.
 */
#include "ReportTestSupport.h"

#include "reports/DesignerCanvas.h"
#include "reports/Report.h"
#include "reports/ReportDesigner.h"

#include "support/ScriptedPrompts.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace reports;
using namespace reportstest;

namespace {

TEST(ReportDesignerTest, DesignSaveAndReload_NextPrintUsesTheSavedTemplate)
{
    QTemporaryDir dir;
    // The file does not exist yet and only its Rep folder is made, so save has to write a new file
    // there.
    const QString path = dir.filePath("Rep/1007.fr3");
    QDir().mkpath(dir.filePath("Rep"));
    auto notes = table({"NoteDate", "Note"}, {{"2024-01-02", "First visit"},
                                              {"2024-02-03", QString::fromUtf8("مراجعة")}});

    Report report;
    report.loadFromFile(path); // missing: the designer opens on an empty report
    report.setDataset("frxDBDatasetNotes", notes.get());
    ReportDesigner designer;
    // The designer gets the report's datasets so that its own prepare at the end can fill the
    // master data band.
    designer.setDatasets(report.datasets());
    designer.setReportTemplate(report.reportTemplate(), report.fileName());

    // Bands are ordered by type, not by call. Summary goes in at 0. MasterData then goes before
    // it, which moves Summary to 1. ReportTitle goes first, which moves MasterData to 1 and
    // Summary to 2. A returned index holds only when returned, hence data + 1 and summary + 2
    // below.
    const int summary = designer.addBand(BandType::Summary, 8);
    const int data = designer.addBand(BandType::MasterData, 6);
    const int title = designer.addBand(BandType::ReportTitle, 12);
    EXPECT_EQ(title, 0);
    EXPECT_EQ(designer.reportTemplate().bands.back().type, BandType::Summary);
    designer.setBandDataset(data + 1, "frxDBDatasetNotes");

    const auto date = designer.addObject(data + 1, ObjectKind::Text, {0, 0, 30, 6});
    designer.setObjectText(date, "[frxDBDatasetNotes.NoteDate|D:dd.MM.yyyy]");
    const auto note = designer.addObject(data + 1, ObjectKind::Text, {0, 0, 10, 6});
    designer.setObjectText(note, "[frxDBDatasetNotes.Note]");
    designer.moveObject(note, {40, 0});
    designer.resizeObject(note, {120, 6});
    // The whole style is read, changed and set back, so only direction and bold differ from what
    // the object had.
    TextStyle rtl = designer.object(note)->style;
    rtl.direction = TextDirection::RightToLeft;
    rtl.bold = true;
    designer.setObjectStyle(note, rtl);
    const auto heading = designer.addObject(title, ObjectKind::Text, {0, 0, 100, 10});
    designer.setObjectText(heading, "Notes");
    // The rectangle is added and removed again; the reloaded title band must hold only the
    // heading.
    const auto stray = designer.addObject(title, ObjectKind::Rectangle, {0, 0, 5, 5});
    designer.removeObject(stray);
    designer.removeBand(summary + 2);
    EXPECT_NE(designer.object(note)->name, designer.object(date)->name);
    ASSERT_TRUE(designer.save());
    EXPECT_FALSE(designer.isModified());

    Report next;
    ASSERT_TRUE(next.loadFromFile(path));
    next.setDataset("frxDBDatasetNotes", notes.get());
    // A separate Report loads the saved file, so the pages come from what was written.
    const PreparedReport prepared = next.prepare();
    ASSERT_EQ(prepared.pageCount(), 1);
    // The heading prints first. Each row then prints its date through D:dd.MM.yyyy, so 2024-01-02
    // becomes 02.01.2024, followed by its note.
    EXPECT_EQ(prepared.pageTexts(0),
              (QStringList{"Notes", "02.01.2024", "First visit", "03.02.2024",
                           QString::fromUtf8("مراجعة")}));
    // Objects come in print order (heading, first date, first note), so index 2 is the first row's
    // note cell.
    const ReportObject &moved = prepared.pages[0].objects[2];
    EXPECT_DOUBLE_EQ(moved.rect.left(), 10 + 40.0);
    EXPECT_DOUBLE_EQ(moved.rect.width(), 120.0);
    EXPECT_EQ(moved.style.direction, TextDirection::RightToLeft);
    EXPECT_TRUE(moved.style.bold);
    ASSERT_EQ(next.reportTemplate().bands.size(), 2u);
    EXPECT_EQ(next.reportTemplate().bands[0].objects.size(), 1u);
    EXPECT_EQ(designer.prepare().pageTexts(0), prepared.pageTexts(0));
}

TEST(ReportDesignerTest, Window_ShowsTheClinicTemplateAndSelectsByClick)
{
    ReportTemplate t;
    ASSERT_TRUE(t.loadFromFile(sourcePath("resources/rep/00.fr3")));
    ReportDesigner designer;
    designer.setReportTemplate(t, QString());
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
    auto *canvas = designer.findChild<DesignerCanvas *>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_FALSE(canvas->grab().isNull());

    // An ObjectRef is a band index and an object index within that band.
    const ReportDesigner::ObjectRef phone{1, 4};
    ASSERT_EQ(designer.object(phone)->name, "MemoPhone");
    // objectRect is in canvas coordinates, so a click at its centre lands on the object.
    const QPoint inside = canvas->objectRect(phone).center().toPoint();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, inside);
    EXPECT_EQ(designer.selected(), phone);
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_EQ(designer.reportTemplate().findObject("MemoPhone"), nullptr);
    EXPECT_TRUE(designer.isModified());
}

// One title band holding, in order, the picture {0, 0}, the memo with the [Total] expression {0,
// 1} and the heading {0, 2}.
const char *kLogoTemplate = R"(<report>
  <band type="ReportTitle" height="30">
    <picture name="Picture2" left="0" top="0" width="20" height="20"/>
    <text name="MemoTotal" left="30" top="0" width="40" height="6">[Total]</text>
    <text name="Heading" left="30" top="10" width="40" height="6">Statement</text>
  </band>
</report>)";

class DesignerFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ReportTemplate t;
        ASSERT_TRUE(t.loadFromXml(kLogoTemplate));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("Rep")));
        ASSERT_TRUE(t.saveToFile(path));
    }
    // Empty bytes when the file cannot be opened, which never equal a written template.
    QByteArray fileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // dir is declared before path, so it is built first; path's initialiser needs it.
    QTemporaryDir dir;
    const QString path = dir.filePath("Rep/1002.fr3");
    ScriptedPrompts prompts;
};

TEST_F(DesignerFileTest, EscOrClosingWithUnsavedChanges_AsksToSaveDiscardOrStay)
{
    ReportTemplate t;
    ASSERT_TRUE(t.loadFromFile(path));
    const QByteArray original = fileBytes();
    // Shows the template with its file path and moves the heading, so there are unsaved changes.
    // An ASSERT here only leaves the lambda.
    const auto open = [&](ReportDesigner &designer) {
        designer.setReportTemplate(t, path);
        designer.show();
        designer.moveObject({0, 2}, {50, 20});
        ASSERT_TRUE(designer.isModified());
    };

    ReportDesigner designer;
    open(designer);
    QTest::keyClick(&designer, Qt::Key_Escape); // no answer: Cancel
    EXPECT_TRUE(designer.isVisible());
    EXPECT_TRUE(designer.isModified());
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].contains("1002.fr3"));

    // Discard closes the window and leaves the file as SetUp wrote it.
    prompts.saveAnswers = {Prompts::SaveChoice::Discard};
    designer.close();
    EXPECT_FALSE(designer.isVisible());
    EXPECT_EQ(fileBytes(), original);

    ReportDesigner saving;
    open(saving);
    // Save writes the moved heading before Escape closes the window.
    prompts.saveAnswers = {Prompts::SaveChoice::Save};
    QTest::keyClick(&saving, Qt::Key_Escape);
    EXPECT_FALSE(saving.isVisible());
    ReportTemplate saved;
    ASSERT_TRUE(saved.loadFromFile(path));
    EXPECT_DOUBLE_EQ(saved.findObject("Heading")->rect.left(), 50.0);

    // Nothing changed: nothing to ask.
    ReportDesigner untouched;
    untouched.setReportTemplate(saved, path);
    untouched.show();
    QTest::keyClick(&untouched, Qt::Key_Escape);
    EXPECT_FALSE(untouched.isVisible());
    // Three questions were asked: the first Escape, the close with Discard and the Escape with
    // Save. The unchanged designer asked none.
    EXPECT_EQ(prompts.questions.size(), 3);
}

TEST_F(DesignerFileTest, SaveIntoADataFolderWithoutRep_MakesTheFolder)
{
    ReportTemplate t;
    ASSERT_TRUE(t.loadFromFile(path));
    // Neither "other data" nor its Rep folder exists; save must make both.
    const QString elsewhere = dir.filePath("other data/Rep/1002.fr3");
    ReportDesigner designer;
    designer.setReportTemplate(t, elsewhere);
    designer.moveObject({0, 2}, {5, 5});
    QString error;
    ASSERT_TRUE(designer.save(&error)) << error.toStdString();
    ReportTemplate saved;
    EXPECT_TRUE(saved.loadFromFile(elsewhere));
}

TEST_F(DesignerFileTest, Save_KeepsTheFilledLogoAndTotalsOutOfTheTemplate)
{
    const QString logo = dir.filePath("logo.png");
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(logo));
    Report report;
    ASSERT_TRUE(report.loadFromFile(path));
    ASSERT_TRUE(report.setPicture("Picture2", logo));
    ASSERT_TRUE(report.setMemoText("MemoTotal", "1,250.00"));

    // The designer shows the picture and memo that Report filled. Save must still write the
    // template's own content: no image and the [Total] expression.
    ReportDesigner designer;
    report.prepareDesigner(designer);
    EXPECT_FALSE(designer.reportTemplate().findObject("Picture2")->image.isNull()); // shown
    designer.moveObject({0, 2}, {60, 10});
    ASSERT_TRUE(designer.save());
    ReportTemplate saved;
    ASSERT_TRUE(saved.loadFromFile(path));
    EXPECT_TRUE(saved.findObject("Picture2")->image.isNull());
    EXPECT_EQ(saved.findObject("MemoTotal")->text, "[Total]");
    EXPECT_DOUBLE_EQ(saved.findObject("Heading")->rect.left(), 60.0);

    // What the user puts in the designer is saved.
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString chosen = dir.filePath("stamp.png");
    ASSERT_TRUE(blue.save(chosen));
    // Changes made in the designer itself are template content, so they are saved.
    ASSERT_TRUE(designer.setObjectPicture({0, 0}, chosen));
    designer.setObjectText({0, 1}, "[Balance]");
    ASSERT_TRUE(designer.save());
    ASSERT_TRUE(saved.loadFromFile(path));
    EXPECT_EQ(saved.findObject("Picture2")->image.size(), QSize(8, 8));
    EXPECT_EQ(saved.findObject("MemoTotal")->text, "[Balance]");
}

} // namespace
