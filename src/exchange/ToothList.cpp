/*
 * Turns the tooth field of an imported treatment line into the full list of teeth. convert appends
 * a dash and, when the first and last teeth differ, reads two whole numbers from the field.
 * GetDentRange expands them by walking a jaw table between their positions. Results are cut to 50
 * characters.
 */
#include "ToothList.h"

#include <QStringList>
#include <array>

namespace {

constexpr int maxLength = 50;

// Teeth in the order they stand along the arch, 18 down to 11 then 21 up to 28, with a 0 at each
// end. positionOf searches from the end, so 0 maps to the last position.
constexpr std::array<int, 18> upperJaw = {0, 18, 17, 16, 15, 14, 13, 12, 11,
                                          21, 22, 23, 24, 25, 26, 27, 28, 0};
constexpr std::array<int, 18> lowerJaw = {0, 48, 47, 46, 45, 44, 43, 42, 41,
                                          31, 32, 33, 34, 35, 36, 37, 38, 0};

// The last position holding value, or -1.
int positionOf(const std::array<int, 18> &jaw, int value)
{
    for (int i = int(jaw.size()) - 1; i >= 0; --i) {
        if (jaw[i] == value)
            return i;
    }
    return -1;
}

QString withoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

int wholeNumber(const QString &text, bool *ok)
{
    return text.trimmed().toInt(ok);
}

} // namespace

QString ToothList::GetDentRange(const QString &first, const QString &last)
{
    if (first.isEmpty() || last.isEmpty())
        return {};
    bool okFirst = false;
    bool okLast = false;
    const int a = wholeNumber(first, &okFirst);
    const int b = wholeNumber(last, &okLast);
    if (!okFirst || !okLast)
        return {};
    // The jaw is chosen by the first tooth alone. A last tooth from the other jaw is not found,
    // which gives an empty result.
    const bool upper = a <= 28;
    const auto &jaw = upper ? upperJaw : lowerJaw;
    const int from = positionOf(jaw, a);
    const int to = positionOf(jaw, b);
    if (from < 0 || to < 0)
        return {};
    QString result;
    // Example: "14" and "11" are at positions 5 and 8 of the upper jaw, giving "14-13-12-11-".
    // Because the walk follows the table, "11" and "14" give the same list.
    for (int i = std::min(from, to); i <= std::max(from, to); ++i) {
        const int tooth = jaw[i];
        const bool kept = upper ? tooth >= 8 && tooth <= 28 : tooth <= 48;
        if (kept)
            result += QString::number(tooth) + QLatin1Char('-');
    }
    return result;
}

ToothList::Line ToothList::convert(const QString &dentName, const QString &firstDentName,
                                   const QString &lastDentName)
{
    // "14" becomes "14-". When the first and last teeth are equal, this text is only cut to
    // length.
    Line line{dentName + QLatin1Char('-'), firstDentName, lastDentName};
    if (firstDentName != lastDentName) {
        line.dentName = withoutSpaces(line.dentName);
        // "14 - 11" becomes "14-11-" after spaces are removed, and splits into "14" and "11". Any
        // parts after the second are ignored.
        const QStringList parts = line.dentName.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        bool okFirst = false;
        bool okLast = false;
        if (parts.size() >= 2) {
            wholeNumber(parts.at(0), &okFirst);
            wholeNumber(parts.at(1), &okLast);
        }
        if (okFirst && okLast) {
            line.firstDentName = withoutSpaces(parts.at(0));
            line.lastDentName = withoutSpaces(parts.at(1));
            const QString range = withoutSpaces(GetDentRange(line.firstDentName,
                                                             line.lastDentName))
                                      .left(maxLength);
            // When the teeth are not on one jaw, the range is empty and the dash-ended text stays,
            // for example "14-41-".
            if (!range.isEmpty())
                line.dentName = range;
        } else {
            // A list that is not two whole teeth is kept as it was, marked by one more "-".
            line.dentName += QLatin1Char('-');
        }
    }
    line.dentName = line.dentName.left(maxLength);
    return line;
}
