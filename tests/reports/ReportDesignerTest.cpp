#include "ReportTestSupport.h"

#include "reports/DesignerCanvas.h"
#include "reports/Report.h"
#include "reports/ReportDesigner.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace reports;
using namespace reportstest;

namespace {

TEST(ReportDesignerTest, DesignSaveAndReload_NextPrintUsesTheSavedTemplate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Rep/1007.fr3");
    QDir().mkpath(dir.filePath("Rep"));
    auto notes = table({"NoteDate", "Note"}, {{"2024-01-02", "First visit"},
                                              {"2024-02-03", QString::fromUtf8("مراجعة")}});

    Report report;
    report.loadFromFile(path); // missing: the designer opens on an empty report
    report.setDataset("frxDBDatasetNotes", notes.get());
    ReportDesigner designer;
    designer.setDatasets(report.datasets());
    designer.setReportTemplate(report.reportTemplate(), report.fileName());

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
    TextStyle rtl = designer.object(note)->style;
    rtl.direction = TextDirection::RightToLeft;
    rtl.bold = true;
    designer.setObjectStyle(note, rtl);
    const auto heading = designer.addObject(title, ObjectKind::Text, {0, 0, 100, 10});
    designer.setObjectText(heading, "Notes");
    const auto stray = designer.addObject(title, ObjectKind::Rectangle, {0, 0, 5, 5});
    designer.removeObject(stray);
    designer.removeBand(summary + 2);
    EXPECT_NE(designer.object(note)->name, designer.object(date)->name);
    ASSERT_TRUE(designer.save());
    EXPECT_FALSE(designer.isModified());

    Report next;
    ASSERT_TRUE(next.loadFromFile(path));
    next.setDataset("frxDBDatasetNotes", notes.get());
    const PreparedReport prepared = next.prepare();
    ASSERT_EQ(prepared.pageCount(), 1);
    EXPECT_EQ(prepared.pageTexts(0),
              (QStringList{"Notes", "02.01.2024", "First visit", "03.02.2024",
                           QString::fromUtf8("مراجعة")}));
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

    const ReportDesigner::ObjectRef phone{1, 4};
    ASSERT_EQ(designer.object(phone)->name, "MemoPhone");
    const QPoint inside = canvas->objectRect(phone).center().toPoint();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, inside);
    EXPECT_EQ(designer.selected(), phone);
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_EQ(designer.reportTemplate().findObject("MemoPhone"), nullptr);
    EXPECT_TRUE(designer.isModified());
}

} // namespace
