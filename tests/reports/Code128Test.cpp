/*
 * Checks Code 128 output by reading it back on its own terms. A barcode object is rendered on a
 * prepared page, one scan line is turned into bar and space widths in modules, and decode matches
 * them against the test's own table. Both the rendered bars and the widths from
 * Code128::moduleWidths must decode to the original text with a correct check value. A second test
 * covers text outside code set B and the symbols of empty text.
 */
#include "ReportTestSupport.h"

#include "reports/Code128.h"
#include "reports/PreparedReport.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

// The test's own copy of the Code 128 table, so that a slip in the program's table shows.
const char *const kTable =
    "212222 222122 222221 121223 121322 131222 122213 122312 132212 221213 221312 231212 "
    "112232 122132 122231 113222 123122 123221 223211 221132 221231 213212 223112 312131 "
    "311222 321122 321221 312212 322112 322211 212123 212321 232121 111323 131123 131321 "
    "112313 132113 132311 211313 231113 231311 112133 112331 132131 113123 113321 133121 "
    "313121 211331 231131 213113 213311 213131 311123 311321 331121 312113 312311 332111 "
    "314111 221411 431111 111224 111422 121124 121421 141122 141221 112214 112412 122114 "
    "122411 142112 142211 241211 221114 413111 241112 134111 111242 121142 121241 114212 "
    "124112 124211 411212 421112 421211 212141 214121 412121 111143 111341 131141 114113 "
    "114311 411113 411311 113141 114131 311141 411131 211412 211214 211232";

// Decodes code set B from bar and space widths; empty on any fault (start, check, stop).
QString decode(const std::vector<int> &runs, bool *ok)
{
    *ok = false;
    // A six-width pattern's index in this table is its symbol value.
    const QStringList table = QString::fromLatin1(kTable).split(QLatin1Char(' '));
    // Each symbol is six runs and the stop is seven, so the length must be 7 plus a multiple of 6.
    // Two symbols, start and check, are required further down.
    if (runs.size() < 13 || (runs.size() - 7) % 6 != 0)
        return {};
    std::vector<int> values;
    // Reads six runs at a time and stops before the last seven. For example, 19 runs give symbols
    // at 0 and 6 and the stop at 12.
    for (size_t i = 0; i + 7 < runs.size(); i += 6) {
        QString pattern;
        for (size_t k = 0; k < 6; ++k)
            pattern += QString::number(runs[i + k]);
        const int value = int(table.indexOf(pattern));
        if (value < 0)
            return {};
        values.push_back(value);
    }
    QString stop;
    for (size_t k = runs.size() - 7; k < runs.size(); ++k)
        stop += QString::number(runs[k]);
    // The first symbol must be 104, the Code 128 start value for code set B.
    if (stop != "2331112" || values.size() < 2 || values.front() != 104)
        return {};
    // The check is the start value plus each data value times its position, taken mod 103, and it
    // must equal the last symbol. For " " the values are 104, 0, 1: 104 + 0·1 = 104, and 104 mod
    // 103 = 1.
    int check = values.front();
    QString text;
    for (size_t i = 1; i + 1 < values.size(); ++i) {
        check += values[i] * int(i);
        // In code set B a value is the character code minus 32, so 0 is a space.
        text += QChar(values[i] + 32);
    }
    *ok = check % 103 == values.back();
    return text;
}

// Bar and space runs of one scan line across the rendered barcode, in modules.
std::vector<int> scan(const QImage &image, int y)
{
    // Pixel widths of alternating runs, counted from the first dark pixel so the left margin is
    // skipped.
    std::vector<int> pixels;
    bool dark = false;
    int run = 0;
    bool started = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool d = qGray(image.pixel(x, y)) < 128;
        if (!started) {
            if (!d)
                continue;
            started = true;
            dark = true;
        }
        if (d == dark) {
            ++run;
        } else {
            pixels.push_back(run);
            dark = d;
            run = 1;
        }
    }
    // A trailing light run is never pushed, so the right margin drops out. A final dark run is
    // added here.
    if (started && dark)
        pixels.push_back(run);
    if (pixels.size() < 7 || (pixels.size() - 7) % 6 != 0)
        return {};
    const int symbols = int(pixels.size() - 7) / 6;
    int total = 0;
    for (int p : pixels)
        total += p;
    // Each symbol spans 11 modules and the stop 13, so the module width is the total pixel width
    // over that sum. For example, 12345 has start, five characters and check, so 7 symbols and 90
    // modules.
    const double module = double(total) / (11 * symbols + 13);
    std::vector<int> modules;
    // Turns pixel widths into whole module counts so they can be compared with the table.
    for (int p : pixels)
        modules.push_back(qRound(p / module));
    return modules;
}

TEST(Code128Test, RenderedBars_DecodeBackToTheText)
{
    // Punctuation, braces and a lone space all lie in code set B.
    const QString texts[] = {QStringLiteral("12345"), QStringLiteral("Hello, World!"),
                             QStringLiteral("PAT-0042/2024 ~{|}"), QStringLiteral(" ")};
    for (const QString &text : texts) {
        ReportObject o;
        o.kind = ObjectKind::Barcode;
        o.text = text;
        o.rect = QRectF(0, 0, 100, 20);
        PreparedReport report;
        report.pages.push_back({QSizeF(100, 20), {o}});
        const QImage image = report.renderPage(0, 600);

        bool ok = false;
        // The scan line runs a quarter of the way down the image, across the bars.
        const QString decoded = decode(scan(image, image.height() / 4), &ok);
        EXPECT_TRUE(ok) << qPrintable(text);
        EXPECT_EQ(decoded, text);

        // The width list must also decode, independently of the rendered picture.
        EXPECT_EQ(decode(Code128::moduleWidths(text), &ok), text);
        EXPECT_TRUE(ok);
    }
}

TEST(Code128Test, TextOutsideCodeSetB_GivesNoBars)
{
    // Arabic letters and a tab lie outside code set B, so no widths come back.
    EXPECT_TRUE(Code128::moduleWidths(QString::fromUtf8("عيادة")).empty());
    EXPECT_TRUE(Code128::moduleWidths(QStringLiteral("tab\there")).empty());
    // Empty text still gives start 104, check 104 mod 103 = 1, and the stop symbol 106.
    EXPECT_EQ(Code128::symbols(QString()), (std::vector<int>{104, 104 % 103, 106}));
}

} // namespace
