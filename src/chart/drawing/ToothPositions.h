#pragma once

#include <QList>
#include <QString>

// The 32 tooth positions of a plan row and the numbers of the chart's tooth shapes.
//
// A position is a permanent tooth number (11-18, 21-28, 31-38, 41-48). Positions ending in 1
// to 5 have a deciduous twin numbered 40 higher (15 and 55).
class ToothPositions
{
public:
    // The plan columns' order: 11..18, 21..28, 31..38, 41..48.
    static const QList<int> &permanent();
    // 51..55, 61..65, 71..75, 81..85.
    static const QList<int> &deciduous();

    static bool isPermanent(int number);
    static bool isDeciduous(int number);
    static bool hasTwin(int position);
    // The position of a tooth number: itself for a permanent tooth, number - 40 for a milk one;
    // 0 for anything else.
    static int positionOf(int number);
    // "u" for the upper jaw (11-28 and their milk twins), "d" for the lower one.
    static QString jaw(int number);

    static QString shapeName(int number) { return QStringLiteral("D%1").arg(number); }
    static QString columnName(int position) { return QStringLiteral("Dent%1").arg(position); }
    static QString markerName(int position) { return QStringLiteral("i%1").arg(position); }
};
