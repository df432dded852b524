/*
 * Encodes text in Code 128 code set B. symbols turns each character into its value and adds the
 * start, check and stop symbols. moduleWidths expands those values through the pattern table into
 * the alternating bar and space widths.
 */
#include "Code128.h"

namespace reports {

namespace {

// Bar and space widths of each symbol value 0..105, and the stop pattern.
const char *const kPatterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

} // namespace

const char *Code128::pattern(int value)
{
    // Values outside 0..106 give an empty pattern, which moduleWidths expands to no widths.
    return value >= 0 && value < 107 ? kPatterns[value] : "";
}

std::vector<int> Code128::symbols(const QString &text)
{
    std::vector<int> out;
    out.reserve(text.size() + 3);
    out.push_back(kStartB);
    int check = kStartB;
    int position = 1;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // A single character outside 32..127 empties the whole result; it is not skipped.
        if (u < 32 || u > 127)
            return {};
        const int value = u - 32;
        out.push_back(value);
        // Example: for "A" the value is 65 - 32 = 33, so check becomes 104 + 33 × 1 = 137 and the
        // check symbol is 137 % 103 = 34, giving 104, 33, 34, 106.
        check += value * position++;
    }
    out.push_back(check % 103);
    out.push_back(kStop);
    return out;
}

std::vector<int> Code128::moduleWidths(const QString &text)
{
    std::vector<int> widths;
    for (const int value : symbols(text)) {
        for (const char *p = pattern(value); *p; ++p)
            widths.push_back(*p - '0');
    }
    return widths;
}

} // namespace reports
