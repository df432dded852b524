#pragma once

#include <QString>

// The tooth list of an imported treatment line. The previous version kept the first and last
// teeth of a range ("14-11"); this program keeps every tooth, each followed by "-".
class ToothList
{
public:
    struct Line {
        QString dentName;
        QString firstDentName;
        QString lastDentName;
    };

    // The teeth from first to last along one jaw, each followed by "-"; empty when either is
    // empty or not on the jaw the first one chooses (up to 28 the upper, above it the lower).
    static QString GetDentRange(const QString &first, const QString &last);

    // The line's values as written: dentName holds every tooth of the range, at most 50
    // characters. Nulls are passed as empty texts.
    static Line convert(const QString &dentName, const QString &firstDentName,
                        const QString &lastDentName);
};
