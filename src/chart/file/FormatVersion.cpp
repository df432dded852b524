/*
 * Maps the header's version text to the ordered Known values and back, by position in one table.
 */
#include "FormatVersion.h"

#include <array>

namespace {
// Position i holds the text of Known value i, so the order must match the enum.
const std::array<const char *, FormatVersion::Unknown> versionTexts = {
    "XP.2", "XP.3", "XP.4", "XP.5", "XP.6", "XP.7", "XP.8",
    "XP.9", "XP.a", "XP.e", "XP.h", "XP.i", "XP.j"};
}

FormatVersion FormatVersion::fromText(const QString &text)
{
    for (int i = 0; i < Unknown; ++i) {
        // An exact, case-sensitive comparison.
        if (text == QLatin1String(versionTexts[i]))
            return FormatVersion(Known(i));
    }
    return FormatVersion(Unknown);
}

QString FormatVersion::text(Known known)
{
    return known == Unknown ? QString() : QString::fromLatin1(versionTexts[known]);
}
