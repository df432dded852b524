/*
 * Classifies two-digit tooth numbers, quadrant times ten plus place, by digit arithmetic and maps
 * milk teeth onto their permanent positions and jaws. The two ordered lists are built once on
 * first use and shared by reference.
 */
#include "ToothPositions.h"

const QList<int> &ToothPositions::permanent()
{
    static const QList<int> numbers = [] {
        QList<int> list;
        for (int quadrant = 1; quadrant <= 4; ++quadrant) {
            for (int tooth = 1; tooth <= 8; ++tooth)
                list.append(quadrant * 10 + tooth);
        }
        return list;
    }();
    return numbers;
}

const QList<int> &ToothPositions::deciduous()
{
    static const QList<int> numbers = [] {
        QList<int> list;
        for (int quadrant = 5; quadrant <= 8; ++quadrant) {
            for (int tooth = 1; tooth <= 5; ++tooth)
                list.append(quadrant * 10 + tooth);
        }
        return list;
    }();
    return numbers;
}

bool ToothPositions::isPermanent(int number)
{
    const int quadrant = number / 10;
    const int tooth = number % 10;
    return quadrant >= 1 && quadrant <= 4 && tooth >= 1 && tooth <= 8;
}

bool ToothPositions::isDeciduous(int number)
{
    const int quadrant = number / 10;
    const int tooth = number % 10;
    return quadrant >= 5 && quadrant <= 8 && tooth >= 1 && tooth <= 5;
}

bool ToothPositions::hasTwin(int position)
{
    // Only places 1 to 5 have milk twins: 15 has 55, 16 has none.
    return isPermanent(position) && position % 10 <= 5;
}

int ToothPositions::positionOf(int number)
{
    if (isPermanent(number))
        return number;
    if (isDeciduous(number))
        return number - 40;
    return 0;
}

QString ToothPositions::jaw(int number)
{
    const int position = positionOf(number);
    // A number that is neither permanent nor milk gives position 0 and so falls to "d".
    return position != 0 && position <= 28 ? QStringLiteral("u") : QStringLiteral("d");
}
