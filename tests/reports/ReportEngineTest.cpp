/*
 * Checks how ReportEngine lays bands out into pages and fills their text. The cases cover page
 * breaks in a long list with page header, footer and per-page sums; groups with linked detail
 * rows; framed cells that grow together; datasets or fields that are not found; and the format
 * codes of ReportExpression. Each test builds a template from XML and binds datasets by name. run
 * returns the PreparedReport whose page texts and object rectangles are checked. The fixture fixes
 * the default locale to US English for each test, so decimal and thousands separators are known,
 * and restores the system locale afterwards.
 */
#include "ReportTestSupport.h"

#include "reports/Report.h"
#include "reports/ReportEngine.h"
#include "reports/ReportExpression.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace reports;
using namespace reportstest;

namespace {

// Page 297 mm, margins 10, header 10 and footer 8 leave 259 mm: 43 rows of 6 mm a page, and
// 41 under the 12 mm title of the first page.
const char *const kListTemplate = R"(<?xml version="1.0"?>
<report version="1">
  <page width="210" height="297" leftMargin="10" topMargin="10" rightMargin="10" bottomMargin="10"/>
  <band type="ReportTitle" height="12">
    <text name="Clinic" left="0" top="0" width="100" height="8">Smile Clinic</text>
  </band>
  <band type="PageHeader" height="10">
    <text name="Title" left="0" top="0" width="100" height="8">Treatments</text>
  </band>
  <band type="MasterData" dataset="frxDBDatasetEdit" height="6">
    <text name="Line" left="0" top="0" width="20" height="6">[Line#]</text>
    <text name="Name" left="20" top="0" width="100" height="6">[frxDBDatasetEdit.Name]</text>
    <text name="Price" left="120" top="0" width="40"
          height="6">[frxDBDatasetEdit.TotalPrice|F2]</text>
  </band>
  <band type="Summary" height="10">
    <text name="Total" left="0" top="0" width="160" height="8">)"
    R"(Total: [SUM(&lt;frxDBDatasetEdit.TotalPrice&gt;)|F2] in )"
    R"([COUNT(frxDBDatasetEdit.Name)] lines</text>
  </band>
  <band type="PageFooter" height="8">
    <text name="Page" left="0" top="0" width="100" height="6">Page [Page#] of [TotalPages#]</text>
    <text name="PageSum" left="100" top="0" width="80"
          height="6">[SUM(frxDBDatasetEdit.TotalPrice)|F2]</text>
  </band>
</report>)";

class ReportEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Row i is named "Row i" and priced i * 1.5, so every sum follows from the row numbers.
    static std::unique_ptr<db::Dataset> treatments(int count)
    {
        std::vector<QVariantList> rows;
        for (int i = 1; i <= count; ++i)
            rows.push_back({QStringLiteral("Row %1").arg(i), i * 1.5});
        return table({QStringLiteral("Name"), QStringLiteral("TotalPrice")}, rows);
    }
};

// 41 rows fit the first page and 43 fit each later page. 41 + 4 * 43 = 213, which leaves 37 rows
// for a sixth page. 37 * 6 mm plus the 10 mm summary is 232 mm, within the 259 mm, so the summary
// stays on page six.
TEST_F(ReportEngineTest, MasterDataOver250Rows_BreaksPagesWithSumsAndPageNumbers)
{
    ReportTemplate t;
    ASSERT_TRUE(t.loadFromXml(kListTemplate));
    auto edit = treatments(250);
    edit->moveTo(100); // the window's current row must neither matter nor move
    const PreparedReport prepared = ReportEngine(t, {{"frxDBDatasetEdit", edit.get()}}).run();

    ASSERT_EQ(prepared.pageCount(), 6);
    // Running the report must leave the dataset on the row the test chose.
    EXPECT_EQ(edit->currentRow(), 100);
    const QStringList first = prepared.pageTexts(0);
    EXPECT_EQ(first.mid(0, 2), (QStringList{"Smile Clinic", "Treatments"}));
    EXPECT_TRUE(first.contains("Row 1"));
    EXPECT_TRUE(first.contains("Row 41"));
    EXPECT_FALSE(first.contains("Row 42"));
    EXPECT_TRUE(first.contains("Page 1 of 6"));
    // The page footer sums the rows printed on its page: 1.5 * (1 + ... + 41).
    EXPECT_TRUE(first.contains("1291.50"));
    // Later pages start with the page header and carry on the line numbers.
    EXPECT_EQ(prepared.pageTexts(1).mid(0, 3), (QStringList{"Treatments", "42", "Row 42"}));

    // Row 250 prints line number 250 and price 375.00 (250 * 1.5). The total is 1.5 * (1 + ... +
    // 250) = 1.5 * 31375 = 47062.50.
    const QStringList last = prepared.pageTexts(5);
    EXPECT_EQ(last.first(), "Treatments");
    EXPECT_TRUE(last.contains("Row 250"));
    EXPECT_TRUE(last.contains("250"));
    EXPECT_TRUE(last.contains("375.00"));
    EXPECT_TRUE(last.contains("Total: 47062.50 in 250 lines"));
    EXPECT_TRUE(last.contains("Page 6 of 6"));
    // No object may pass 287 mm, the page height less its bottom margin; 1e-6 allows for rounding.
    for (const PreparedPage &page : prepared.pages) {
        for (const ReportObject &o : page.objects)
            EXPECT_LE(o.rect.bottom(), 297 - 10 + 1e-6) << qPrintable(o.text);
    }
}

TEST_F(ReportEngineTest, GroupsAndLinkedDetails_PrintInOrderWithGroupSums)
{
    ReportTemplate t;
    ASSERT_TRUE(t.loadFromXml(R"(<report>
      <band type="GroupHeader" height="5" condition="[Pat.Doctor]">
        <text left="0" top="0" width="80" height="5">Doctor [Pat.Doctor]</text></band>
      <band type="MasterData" dataset="Pat" height="5">
        <text left="0" top="0" width="80" height="5">Patient [Pat.Name]</text></band>
      <band type="DetailData" dataset="Lines" masterField="PatID" detailField="PatID" height="5">
        <text left="0" top="0" width="80" height="5">- [Lines.Work] [Lines.Price]</text></band>
      <band type="GroupFooter" height="5">
        <text left="0" top="0" width="80"
              height="5">[Pat.Doctor] total [SUM(Pat.Paid)]</text></band>
    </report>)"));
    auto patients = table({"PatID", "Name", "Doctor", "Paid"}, {{1, "Ann", "Hani", 10},
                                                                 {2, "Bob", "Hani", 5},
                                                                 {3, "Cai", "Rami", 7}});
    auto lines = table({"PatID", "Work", "Price"}, {{2, "Crown", 300}, {1, "Filling", 40},
                                                     {"1", "Scaling", 25}, {9, "Orphan", 1}});
    // The datasets are bound as "pat" and "LINES" while the template says Pat and Lines; the
    // expected text shows they still match.
    const PreparedReport prepared =
        ReportEngine(t, {{"pat", patients.get()}, {"LINES", lines.get()}}).run();

    ASSERT_EQ(prepared.pageCount(), 1);
    // Detail rows join on PatID, so the string "1" still matches Ann, and her rows keep the detail
    // dataset's order. PatID 9 matches no patient and never prints. A header prints when Doctor
    // changes, and each footer sums Paid over its group: 10 + 5 = 15 for Hani, 7 for Rami.
    const QStringList expected = {"Doctor Hani",      "Patient Ann",   "- Filling 40",
                                  "- Scaling 25",     "Patient Bob",   "- Crown 300",
                                  "Hani total 15",    "Doctor Rami",   "Patient Cai",
                                  "Rami total 7"};
    EXPECT_EQ(prepared.pageTexts(0), expected);
}

// A cell that grows to fit its text took its own border down alone: the statement's table rows
// came out ragged. The framed cells of the row now end together; other objects keep their size.
TEST_F(ReportEngineTest, GrowingCell_TakesTheFramedCellsOfItsRowAlong)
{
    ReportTemplate t;
    ASSERT_TRUE(t.loadFromXml(R"(<report>
      <band type="MasterData" dataset="Edit" height="6">
        <text name="Date" left="0" top="0" width="20" height="6" frame="all">[Edit.Date]</text>
        <text name="Kind" left="20" top="0" width="20" height="6" frame="all"
              autoHeight="true">[Edit.Kind]</text>
        <text name="Half" left="40" top="0" width="20" height="3" frame="all">x</text>
        <text name="Plain" left="60" top="0" width="20" height="6">[Edit.Date]</text>
      </band></report>)"));
    // The first Kind text is far longer than a 20 mm cell holds, so that cell grows; the second
    // row's "X" fits.
    auto edit = table({"Date", "Kind"},
                      {{"1/1", "Fissure sealant on a milk tooth, upper and lower"}, {"2/1", "X"}});
    const PreparedReport prepared = ReportEngine(t, {{"Edit", edit.get()}}).run();
    ASSERT_EQ(prepared.pageCount(), 1);
    // Finds the occurrence-th object called name on the first page, counting from 0, or an empty
    // rectangle.
    const auto rect = [&](const QString &name, int occurrence) {
        int seen = 0;
        for (const ReportObject &o : prepared.pages[0].objects) {
            if (o.name == name && seen++ == occurrence)
                return o.rect;
        }
        return QRectF();
    };
    const QRectF kind = rect("Kind", 0);
    ASSERT_GT(kind.height(), 6.5);
    // Date is framed and as tall as the band, so it ends with the grown Kind.
    EXPECT_DOUBLE_EQ(rect("Date", 0).bottom(), kind.bottom());
    EXPECT_DOUBLE_EQ(rect("Half", 0).height(), 3.0); // did not reach the band's foot
    EXPECT_DOUBLE_EQ(rect("Plain", 0).height(), 6.0); // no frame to line up
    // The next row starts under the grown one and keeps the plain height.
    EXPECT_DOUBLE_EQ(rect("Date", 1).top(), kind.bottom());
    EXPECT_DOUBLE_EQ(rect("Date", 1).height(), 6.0);
}

TEST_F(ReportEngineTest, UnboundDatasetOrUnknownField_PrintsNothingForIt)
{
    ReportTemplate t;
    ASSERT_TRUE(t.loadFromXml(R"(<report>
      <band type="ReportTitle" height="5">
        <text left="0" top="0" width="80"
              height="5">[Clinic.SchoolName]|[Clinic.Nope]|[no bracket</text>
      </band>
      <band type="MasterData" dataset="Missing" height="5">
        <text left="0" top="0" width="80" height="5">row</text></band>
    </report>)"));
    // Only SchoolName exists, so [Clinic.Nope] prints empty, "[no bracket" has no closing bracket
    // and stays as written, and the band on the unbound dataset Missing prints no row.
    auto clinic = table({"SchoolName"}, {{"Smile"}});
    const PreparedReport prepared = ReportEngine(t, {{"Clinic", clinic.get()}}).run();
    EXPECT_EQ(prepared.pageTexts(0), QStringList{"Smile||[no bracket"});
}

struct FormatCase {
    QVariant value;
    const char *format;
    const char *expected;
};

TEST_F(ReportEngineTest, Formats_ShowNumbersAndDatesAsAsked)
{
    // N2 groups thousands and keeps two decimals, and F0 turns 1234.5 into 1235. A numeric string
    // is formatted as a number, and D: and T: take a date or date-time pattern. A null value gives
    // empty text, a string that is not a number passes through, and an empty format gives the
    // plain shortest form.
    const FormatCase cases[] = {
        {1234.5, "N2", "1,234.50"},
        {1234.5, "F0", "1235"},
        {QString("17.26"), "F1", "17.3"},
        {QString("2024-05-31"), "D:dd/MM/yyyy", "31/05/2024"},
        {QString("2024-05-31 14:05:09.120"), "T:yyyy-MM-dd hh:mm", "2024-05-31 14:05"},
        {QVariant(), "N2", ""},
        {QString("n/a"), "N2", "n/a"},
        {2.50, "", "2.5"},
        {qlonglong(12000), "", "12000"},
    };
    for (const FormatCase &c : cases) {
        EXPECT_EQ(ReportExpression::format(c.value, c.format), c.expected)
            << c.format << " " << qPrintable(c.value.toString());
    }
}

} // namespace
