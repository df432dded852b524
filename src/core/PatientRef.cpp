/*
 * Builds a PatientRef from a dataset's current row; it stays invalid (patId 0) unless a saved row
 * is current.
 */
#include "PatientRef.h"

#include "db/Dataset.h"

PatientRef PatientRef::fromCurrent(const db::Dataset &patients)
{
    PatientRef ref;
    if (!patients.isActive() || patients.currentRow() < 0)
        return ref;
    bool ok = false;
    const qlonglong id = patients.value(QStringLiteral("PatID")).toLongLong(&ok);
    // A non-numeric, zero or negative PatID, as on an unsaved row, returns the empty reference.
    if (!ok || id < 1)
        return ref;
    ref.patId = id;
    ref.patNo = patients.value(QStringLiteral("PatNo")).toLongLong();
    const QString first = patients.value(QStringLiteral("FirstName")).toString();
    const QString last = patients.value(QStringLiteral("LastName")).toString();
    // With both names empty the name is still a single space.
    ref.name = first + QLatin1Char(' ') + last;
    return ref;
}
