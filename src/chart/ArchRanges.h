#pragma once

#include <QList>

// The permanent teeth of each arch from the patient's right molar to the left one, and the run
// of teeth between the last two clicked teeth along an arch.
class ArchRanges
{
public:
    // 18, 17, ..., 11, 21, ..., 28.
    static const QList<int> &UpperArch();
    // 48, 47, ..., 41, 31, ..., 38.
    static const QList<int> &LowerArch();

    // The arch that holds lastTooth's range: the upper one for 28 or less, else the lower one.
    static const QList<int> &archFor(int lastTooth);
    // The teeth from one clicked tooth to the other along archFor(lastTooth), both included,
    // in arch order; empty when either tooth is not on that arch (another jaw, a milk tooth,
    // nothing clicked yet).
    static QList<int> range(int lastTooth, int prevTooth);
};
