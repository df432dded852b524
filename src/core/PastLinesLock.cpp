/*
 * When the lock is off, any line may change; when it is on, only a line with a valid stored date
 * equal to today may.
 */
#include "PastLinesLock.h"

#include "db/SqlValue.h"

bool PastLinesLock::mayChange(bool lockOn, const QVariant &storedDate, const QDate &today)
{
    if (!lockOn)
        return true;
    const QDate date = db::SqlValue::toDate(storedDate);
    return date.isValid() && date == today;
}
