/*
 * Holds the two permanent arches as fixed tooth sequences and cuts out the run between two clicked
 * teeth on the arch that archFor picks.
 */
#include "ArchRanges.h"

#include <algorithm>

const QList<int> &ArchRanges::UpperArch()
{
    static const QList<int> arch = {18, 17, 16, 15, 14, 13, 12, 11,
                                    21, 22, 23, 24, 25, 26, 27, 28};
    return arch;
}

const QList<int> &ArchRanges::LowerArch()
{
    static const QList<int> arch = {48, 47, 46, 45, 44, 43, 42, 41,
                                    31, 32, 33, 34, 35, 36, 37, 38};
    return arch;
}

const QList<int> &ArchRanges::archFor(int lastTooth)
{
    return lastTooth <= 28 ? UpperArch() : LowerArch();
}

QList<int> ArchRanges::range(int lastTooth, int prevTooth)
{
    const QList<int> &arch = archFor(lastTooth);
    const qsizetype last = arch.indexOf(lastTooth);
    const qsizetype prev = arch.indexOf(prevTooth);
    if (last < 0 || prev < 0)
        return {};
    const qsizetype from = std::min(last, prev);
    const qsizetype to = std::max(last, prev);
    // For 13 and 22 on the upper arch the indices are 5 and 9, so mid(5, 5) gives 13, 12, 11, 21,
    // 22.
    return arch.mid(from, to - from + 1);
}
