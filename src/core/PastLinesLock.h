#pragma once

#include <QDate>
#include <QVariant>

// The clinic's option "Do not change data after 24 hours": while it is on, a treatment line may
// be saved or deleted only on the day it is dated. A date stored with a time part counts by its
// day, so a line entered today with a time stamp stays changeable today.
class PastLinesLock
{
public:
    static bool mayChange(bool lockOn, const QVariant &storedDate,
                          const QDate &today = QDate::currentDate());
};
