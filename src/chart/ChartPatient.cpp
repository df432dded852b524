/*
 * Builds a ChartPatient from the current row of a patients dataset. The two IDs go through
 * SqlValue::toInt, and the names and price list go through textOf, so a null column reads as an
 * empty string. BirthDay is kept as the raw QVariant.
 */
#include "ChartPatient.h"

#include "db/Dataset.h"
#include "db/SqlValue.h"

namespace {

QString textOf(const QVariant &v)
{
    return db::SqlValue::isNull(v) ? QString() : v.toString();
}

} // namespace

ChartPatient ChartPatient::fromDataset(const db::Dataset &patients)
{
    ChartPatient p;
    p.PatID = db::SqlValue::toInt(patients.value(QStringLiteral("PatID")));
    p.PatNo = db::SqlValue::toInt(patients.value(QStringLiteral("PatNo")));
    p.FirstName = textOf(patients.value(QStringLiteral("FirstName")));
    p.LastName = textOf(patients.value(QStringLiteral("LastName")));
    p.BirthDay = patients.value(QStringLiteral("BirthDay"));
    p.Sub2 = textOf(patients.value(QStringLiteral("Sub2")));
    return p;
}
