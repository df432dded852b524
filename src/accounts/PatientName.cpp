/*
 * Joins a patient's first and last names with one space, either from two given values or from the
 * current row of a patients dataset.
 */
#include "PatientName.h"

#include "db/Dataset.h"
#include "db/SqlValue.h"

QString PatientName::ofParts(const QVariant &first, const QVariant &last)
{
    if (db::SqlValue::isNull(first) || db::SqlValue::isNull(last))
        return {};
    return first.toString() + QLatin1Char(' ') + last.toString();
}

QString PatientName::ofCurrent(const db::Dataset &patients)
{
    if (patients.currentRow() < 0)
        return {};
    return patients.value(QStringLiteral("FirstName")).toString() + QLatin1Char(' ')
           + patients.value(QStringLiteral("LastName")).toString();
}
