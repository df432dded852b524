/*
 * Tests how ReportRenderer places text: which side of its box a line's ink lands on for each
 * direction and alignment, the left-to-right order of words in an exported PDF for mixed Arabic,
 * Latin and digits, how wrapped right-to-left lines align, and how tall a text box must be. Raster
 * checks render a one-page PreparedReport built by onePage and look for dark columns with
 * inkColumns. Order checks export a PDF and read its words back with pdfGlyphs and printedLines.
 */
#include "PdfGlyphs.h"
#include "ReportTestSupport.h"

#include "reports/PreparedReport.h"
#include "reports/ReportRenderer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reports;
using namespace reportstest;

namespace {

// Where a rendered line's ink is expected: against the left or right page edge, or centred.
enum class Side { Left, Right, Middle };

struct DirectionCase {
    const char *name;
    const char *text;
    TextDirection direction;
    HAlign align;
    Side ink;
};

// Wraps one object in a single page, 120 by 20 by default, the same size as the direction test's
// object rect, so the box edge is the page edge.
PreparedReport onePage(const ReportObject &object, QSizeF page = {120, 20})
{
    PreparedReport report;
    PreparedPage p;
    p.size = page;
    p.objects.push_back(object);
    report.pages.push_back(p);
    return report;
}

TEST(ReportRendererTest, TextDirection_PutsTheGlyphRunOnTheRightSide)
{
    // With Auto alignment the side follows the resolved direction; with Auto direction, a text
    // starting with the digits "12" is expected to resolve left to right.
    const DirectionCase cases[] = {
        {"arabic rtl, auto alignment", "عيادة الأسنان", TextDirection::RightToLeft, HAlign::Auto,
         Side::Right},
        {"arabic rtl, right", "الدكتور سامي", TextDirection::RightToLeft, HAlign::Right,
         Side::Right},
        {"arabic rtl, left", "الدكتور سامي", TextDirection::RightToLeft, HAlign::Left, Side::Left},
        {"arabic rtl, center", "الدكتور سامي", TextDirection::RightToLeft, HAlign::Center,
         Side::Middle},
        {"latin ltr, auto alignment", "Dental clinic", TextDirection::LeftToRight, HAlign::Auto,
         Side::Left},
        {"latin ltr, right", "Dental clinic", TextDirection::LeftToRight, HAlign::Right,
         Side::Right},
        {"arabic, direction from the text, auto alignment", "12 عيادة الأسنان",
         TextDirection::Auto, HAlign::Auto, Side::Left},
        {"arabic, direction from the text, right", "12 عيادة الأسنان", TextDirection::Auto,
         HAlign::Right, Side::Right},
        {"arabic forced left to right", "عيادة الأسنان", TextDirection::LeftToRight,
         HAlign::Auto, Side::Left},
    };
    for (const DirectionCase &c : cases) {
        ReportObject o;
        o.text = QString::fromUtf8(c.text);
        o.rect = QRectF(0, 0, 120, 20);
        o.style.fontSize = 14;
        o.style.direction = c.direction;
        o.style.hAlign = c.align;
        const QImage image = onePage(o).renderPage(0, 100);
        const auto [first, last] = inkColumns(image);
        ASSERT_GE(first, 0) << c.name;
        const int width = image.width();
        // By this formula the 100 passed to renderPage is dots per inch: 2 * 100 / 25.4 = 7.87,
        // rounded to 8 pixels.
        const int edge = qRound(2.0 * 100 / 25.4); // 2 mm from the page edge
        switch (c.ink) {
        case Side::Right:
            // Besides reaching within 8 pixels of the right edge, the ink must start past the
            // middle, so a line spread across the page fails.
            EXPECT_GE(last, width - edge) << c.name;
            EXPECT_GT(first, width / 2) << c.name;
            break;
        case Side::Left:
            EXPECT_LE(first, edge) << c.name;
            EXPECT_LT(last, width / 2) << c.name;
            break;
        case Side::Middle:
            // The centre of the ink must lie within 3 % of the page width from the page centre.
            EXPECT_NEAR((first + last) / 2.0, width / 2.0, width * 0.03) << c.name;
            break;
        }
    }
}

TEST(ReportRendererTest, MixedText_PrintsInReadingOrder)
{
    // The words of each printed line from left to right, as the PDF holds them.
    struct Case {
        const char *text;
        TextDirection direction;
        QList<QStringList> printed;
        // ownDirection holds ranges of the text, given as start and length, that read in their own
        // direction.
        std::vector<TextRange> ownDirection = {};
    };
    // For the phone case, {12, 11} starts at the "+" after the two spaces and covers "+963 21
    // 222"; without it the plus sign moves after the digits and the groups reverse. {4, 16} covers
    // everything from "سامي" to the end.
    const Case cases[] = {
        {"12 شارع النيل, الدور 3", TextDirection::Auto, {{"3", "الدور", "النيل,", "شارع", "12"}}},
        {"12 شارع النيل, الدور 3", TextDirection::LeftToRight,
         {{"12", "3", "الدور", "النيل,", "شارع"}}},
        {"زيارة المريض.", TextDirection::Auto, {{"المريض.", "زيارة"}}},
        {"Dist O'Neil %_", TextDirection::Auto, {{"Dist", "O'Neil", "%_"}}},
        {"Dist O'Neil %_", TextDirection::RightToLeft, {{"_%", "Dist", "O'Neil"}}},
        {"Dr. سامي 2", TextDirection::Auto, {{"Dr.", "2", "سامي"}}},
        {"أحمد Smith 15", TextDirection::Auto, {{"Smith", "15", "أحمد"}}},
        {"2024 - 15", TextDirection::Auto, {{"2024", "-", "15"}}},
        {"Crown, upper left.\nملاحظة ثانية.", TextDirection::Auto,
         {{"Crown,", "upper", "left."}, {"ثانية.", "ملاحظة"}}},
        // An address and a phone number joined in one text: the number keeps its order only
        // when it reads in its own direction.
        {"شارع النيل  +963 21 222", TextDirection::Auto, {{"222", "21", "963+", "النيل", "شارع"}}},
        {"شارع النيل  +963 21 222", TextDirection::Auto, {{"+963", "21", "222", "النيل", "شارع"}},
         {{12, 11}}},
        // A value over two lines reads in its own direction on each.
        {"Dr. سامي\nعلي 2 Smith", TextDirection::Auto, {{"Dr.", "سامي"}, {"Smith", "2", "علي"}},
         {{4, 16}}},
    };
    PreparedReport report;
    PreparedPage page;
    // Each case gets its own row of 20: object i sits at y = 20 * i with a height of 16, so
    // printedLines can pick out its glyphs by rect.
    page.size = {200, 20.0 * std::size(cases)};
    for (const Case &c : cases) {
        ReportObject o;
        o.text = QString::fromUtf8(c.text);
        // page.objects.size() is the index of the case being added, taken before the push.
        o.rect = QRectF(10, 20.0 * page.objects.size(), 180, 16);
        o.style.direction = c.direction;
        o.ownDirection = c.ownDirection;
        page.objects.push_back(o);
    }
    report.pages.push_back(page);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("order.pdf");
    ASSERT_TRUE(report.exportPdf(pdf));
    QString error;
    const std::vector<PdfGlyph> glyphs = pdfGlyphs(pdf, &error);
    ASSERT_FALSE(glyphs.empty()) << error.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        // printedLines gathers the glyphs inside the object's rect on page 0 into lines of words;
        // comparing the joined text shows the whole order in one failure message.
        EXPECT_EQ(linesText(printedLines(glyphs, 0, page.objects[i].rect)),
                  linesText(cases[i].printed))
            << cases[i].text << " direction " << int(cases[i].direction);
    }
}

TEST(ReportRendererTest, ArabicWordsWrap_FirstWordAtTheRightOfTheFirstLine)
{
    // Two words on two lines: in right-to-left text the first line holds the first word,
    // which then must start at the right edge; both lines end up right-aligned.
    ReportObject o;
    o.text = QString::fromUtf8("سامي\nعلي");
    o.rect = QRectF(0, 0, 80, 20);
    o.style.fontSize = 16;
    o.style.direction = TextDirection::RightToLeft;
    const QImage image = onePage(o, {80, 20}).renderPage(0, 100);
    // Splits the image at half height, one line per half, to measure each line's ink separately.
    const QImage top = image.copy(0, 0, image.width(), image.height() / 2);
    const QImage bottom = image.copy(0, image.height() / 2, image.width(), image.height() / 2);
    const auto topInk = inkColumns(top);
    const auto bottomInk = inkColumns(bottom);
    ASSERT_GE(topInk.first, 0);
    ASSERT_GE(bottomInk.first, 0);
    // The right ends of both lines must lie within 4 pixels of each other, and the first line must
    // start past the middle.
    EXPECT_NEAR(topInk.second, bottomInk.second, 4);
    EXPECT_GT(topInk.first, image.width() / 2);
}

TEST(ReportRendererTest, AutoHeight_GrowsWithTheText)
{
    ReportObject o;
    o.rect = QRectF(0, 0, 40, 5);
    o.text = QStringLiteral("short");
    const double one = ReportRenderer::textHeight(o);
    o.text = QString("a long remark that wraps over several lines of this narrow box ").repeated(3);
    const double many = ReportRenderer::textHeight(o);
    // One line of "short" in a box 40 wide must be between 3 and 6 high.
    EXPECT_GT(one, 3.0);
    EXPECT_LT(one, 6.0);
    // The long text repeated three times wraps to more than four lines in the narrow box.
    EXPECT_GT(many, 4 * one);
    o.style.wordWrap = false;
    // Without word wrap the long text stays on one line, exactly as tall as the short one.
    EXPECT_DOUBLE_EQ(ReportRenderer::textHeight(o), one);
}

} // namespace
