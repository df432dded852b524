// The preview of a window's report: the outline of its pages and groups, the quick export beside
// the template, editing the design from the preview, and a template that is missing or damaged.
#include "NextModal.h"
#include "ReportTestSupport.h"

#include "reports/Report.h"
#include "reports/ReportDesigner.h"
#include "reports/ReportPreview.h"
#include "support/ScriptedPrompts.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

using namespace reports;
using namespace reportstest;

namespace {

QByteArray readAll(const QString &path)
{
    // Returns an empty array when the file cannot be opened, so a missing file differs from any
    // expected content.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first, since the tests write into a Rep folder that the temporary
    // directory lacks; success requires every byte to be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The tree as text: each item with its children in braces.
QString treeText(const QTreeWidgetItem *item)
{
    QString text = item->text(0);
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << treeText(item->child(i));
    // Example: "Page 1" with children "Hani" and "Rami" gives "Page 1{Hani,Rami}", and a leaf
    // gives just its text.
    return children.isEmpty() ? text : text + u'{' + children.join(u',') + u'}';
}

QString treeText(const QTreeWidget &tree)
{
    // Top-level items are joined with commas into one string that a test compares whole.
    QStringList top;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        top << treeText(tree.topLevelItem(i));
    return top.join(u',');
}

QTreeWidgetItem *findItem(const QTreeWidget &tree, const QString &text)
{
    // Searches every level by exact text and takes the first match; texts such as "2024" occur
    // under several parents, so the tests look up unique ones.
    const QList<QTreeWidgetItem *> found =
        tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Texts the preview shows in labels, such as the page count.
QStringList shownLabels(const ReportPreview &preview)
{
    QStringList texts;
    for (const QLabel *label : preview.findChildren<QLabel *>()) {
        // isVisibleTo(&preview) drops labels hidden inside the preview, leaving only what a user
        // would see.
        if (label->isVisibleTo(&preview))
            texts << label->text();
    }
    return texts;
}

// A minimal valid template: one title band with one text, enough to prepare a single page.
const char *const kOneLine = R"(<report><band type="ReportTitle" height="10">
    <text name="T" left="0" top="0" width="50" height="6">Daily Account</text></band></report>)";

TEST(ReportPreviewTest, Outline_ListsPagesWithTheirGroupsAndGoesToThem)
{
    // Small pages: each doctor's patients by year, over three pages.
    ReportTemplate t;
    // Pages are 100 by 60 with 5 on each margin, leaving 50 of height for group headers of 5 and
    // records of 12, so six patients need three pages.
    ASSERT_TRUE(t.loadFromXml(R"(<report>
      <page width="100" height="60" leftMargin="5" rightMargin="5" topMargin="5" bottomMargin="5"/>
      <band type="GroupHeader" height="5" condition="[Pat.Doctor]">
        <text left="0" top="0" width="80" height="5">Doctor [Pat.Doctor]</text></band>
      <band type="GroupHeader" height="5" condition="[Pat.Year]">
        <text left="0" top="0" width="80" height="5">[Pat.Year]</text></band>
      <band type="MasterData" dataset="Pat" height="12">
        <text left="0" top="0" width="80" height="5">[Pat.Name]</text></band>
    </report>)"));
    // Rows are sorted by doctor, then year, so each change of Doctor or Year starts a new group.
    auto patients = table({"Doctor", "Year", "Name"}, {{"Hani", 2023, "Ann"},
                                                        {"Hani", 2024, "Bob"},
                                                        {"Rami", 2024, "Cai"},
                                                        {"Rami", 2024, "Dan"},
                                                        {"Rami", 2024, "Eve"},
                                                        {"Sami", 2024, "Fay"}});
    Report report;
    report.setReportTemplate(t);
    report.setDataset("Pat", patients.get());
    ReportPreview preview(report);
    preview.show();
    ASSERT_EQ(preview.preparedReport().pageCount(), 3);
    // Each page lists the group headers printed on it, nested by level; Page 3 has nothing beneath
    // it.
    const QString expected =
        "Page 1{Hani{2023,2024},Rami{2024}},Page 2{Sami{2024}},Page 3";
    EXPECT_EQ(treeText(*preview.outline()), expected);

    QTreeWidgetItem *sami = findItem(*preview.outline(), "Sami");
    ASSERT_NE(sami, nullptr);
    // Emitting itemActivated directly drives the same navigation as activating the item; Sami's
    // group is on the second page, index 1.
    emit preview.outline()->itemActivated(sami, 0);
    EXPECT_EQ(preview.currentPage(), 1);
    emit preview.outline()->itemActivated(findItem(*preview.outline(), "Page 3"), 0);
    EXPECT_EQ(preview.currentPage(), 2);

    // A prepared report saved and opened again keeps its outline.
    QTemporaryDir dir;
    const QString saved = dir.filePath("groups.rpp");
    ASSERT_TRUE(preview.savePrepared(saved));
    // Starts from an empty prepared report, so any outline it shows can only come from the saved
    // file.
    ReportPreview other(PreparedReport{});
    ASSERT_TRUE(other.loadPrepared(saved));
    EXPECT_EQ(treeText(*other.outline()), expected);
}

TEST(ReportPreviewTest, QuickExport_WritesThePdfBesideTheTemplateAndAsksBeforeReplacing)
{
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    const QString templateFile = dir.filePath("Rep/6001.fr3");
    ASSERT_TRUE(write(templateFile, kOneLine));
    Report report;
    ASSERT_TRUE(report.loadFromFile(templateFile));
    ReportPreview preview(report);
    const QString pdf = dir.filePath("Rep/6001.pdf");
    // The export path is the template's name with a .pdf suffix, in the same Rep folder.
    EXPECT_EQ(preview.quickExportPath(), pdf);

    ASSERT_TRUE(preview.quickExport());
    EXPECT_TRUE(readAll(pdf).startsWith("%PDF"));
    EXPECT_TRUE(prompts.questions.isEmpty()) << "nothing asked before the first export";

    // Overwrites the PDF with a marker so each later export shows whether the file was replaced.
    ASSERT_TRUE(write(pdf, "kept"));
    // First the answer is no: export returns false and the marker stays. Then yes: export returns
    // true and the file is rewritten, giving two questions in all.
    for (const bool replace : {false, true}) {
        prompts.confirmAnswers = {replace};
        EXPECT_EQ(preview.quickExport(), replace);
        EXPECT_EQ(readAll(pdf) == "kept", !replace);
    }
    EXPECT_EQ(prompts.questions.size(), 2);

    // Pages without a template have no place beside it.
    ReportPreview loose(report.prepare());
    EXPECT_TRUE(loose.quickExportPath().isEmpty());
    EXPECT_FALSE(loose.quickExport());
}

TEST(ReportPreviewTest, MissingTemplate_PreviewSaysSoAndEditMakesIt)
{
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    const QString templateFile = dir.filePath("Rep/6001.fr3");
    Report report;
    // The file was never written, so the load fails and the preview opens with an empty report and
    // a notice naming the path.
    EXPECT_FALSE(report.loadFromFile(templateFile));
    ReportPreview preview(report);
    preview.show();
    EXPECT_TRUE(preview.preparedReport().isEmpty());
    EXPECT_TRUE(preview.notice().contains(QDir::toNativeSeparators(templateFile)))
        << preview.notice().toStdString();
    EXPECT_TRUE(preview.notice().contains("does not exist"));
    // No page counter such as "1 of 3" may be shown when there are no pages.
    for (const QString &label : shownLabels(preview))
        EXPECT_FALSE(label.contains(" of ")) << label.toStdString();

    // Edit opens the report's design; what it saves there is previewed at once.
    NextModal<ReportDesigner> designer([&templateFile](ReportDesigner &d) {
        EXPECT_EQ(d.fileName(), templateFile);
        const int band = d.addBand(BandType::ReportTitle, 10);
        d.setObjectText(d.addObject(band, ObjectKind::Text, QRectF(0, 0, 60, 6)), "Made here");
        EXPECT_TRUE(d.save());
    });
    // When the designer closes, the preview is expected to load the saved file, so the new text is
    // on its page and the notice is gone.
    preview.editReport();
    EXPECT_EQ(designer.seen(), 1);
    EXPECT_TRUE(QFileInfo::exists(templateFile));
    ASSERT_EQ(preview.preparedReport().pageCount(), 1);
    EXPECT_TRUE(preview.preparedReport().pageTexts(0).contains("Made here"));
    EXPECT_TRUE(preview.notice().isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

// A template that cannot be read is neither previewed, printed nor opened in the designer (whose
// save would replace it): each says why, and the file stays as it was.
TEST(ReportPreviewTest, DamagedTemplate_EachCommandSaysWhyAndLeavesTheFile)
{
    QTemporaryDir dir;
    const QString templateFile = dir.filePath("Rep/1007.fr3");
    // XML cut off inside a tag, which the reader must refuse.
    const QByteArray damaged("<report><band type=\"MasterData\" height=\"5\"><text");
    ASSERT_TRUE(write(templateFile, damaged));
    // Each command runs on a Report whose load failed; each must show the load error once and open
    // no dialog.
    const std::pair<const char *, std::function<void(Report &)>> commands[] = {
        {"preview", [](Report &r) { r.preview(); }},
        {"print", [](Report &r) { EXPECT_FALSE(r.print()); }},
        {"design", [](Report &r) { EXPECT_FALSE(r.design()); }},
    };
    for (const auto &[name, run] : commands) {
        ScriptedPrompts prompts;
        Report report;
        QString error;
        EXPECT_FALSE(report.loadFromFile(templateFile, &error));
        EXPECT_EQ(report.loadError(), error);
        // Counts every QDialog shown modally while the command runs; the count must stay at zero.
        NextModal<QDialog> window;
        run(report);
        EXPECT_EQ(window.seen(), 0) << name;
        ASSERT_EQ(prompts.messages.size(), 1) << name;
        EXPECT_EQ(prompts.messages.first(), error) << name;
        EXPECT_TRUE(error.contains(templateFile)) << error.toStdString();
        // The damaged file must be byte-for-byte unchanged after each command.
        EXPECT_EQ(readAll(templateFile), damaged) << name;
    }
}

} // namespace
