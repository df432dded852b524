/*
 * Turns a LedgerFilter into conditions on Accounts, all added to one SqlWhere. It adds one owner's
 * rows or, with no owner, optionally only patients' rows, then the period, the colour code, the
 * date range and the doctor.
 */
#include "LedgerFilter.h"

void LedgerFilter::addTo(SqlWhere &where) const
{
    // A set owner takes precedence, and patientRowsOnly is then ignored.
    if (owner) {
        addOwner(where, *owner);
    } else if (patientRowsOnly) {
        where.add(QStringLiteral("coalesce(PatID,0)<>0"));
        where.add(QStringLiteral("coalesce(MainID,0) Not In (%1,%2)")
                      .arg(where.bind(int(LedgerKind::Laboratory)),
                           where.bind(int(LedgerKind::Distributor))));
    }
    if (period)
        where.addFlag(QStringLiteral("Posted"), *period == PostState::Old);
    if (plainRowsOnly)
        where.add(QStringLiteral("coalesce(ClrIndx,0)=0"));
    where.addDateRange(QStringLiteral("Date"), range);
    where.addContains(QStringLiteral("DrNo"), doctor);
}

void LedgerFilter::addOwner(SqlWhere &where, const LedgerOwner &owner)
{
    // PatID by equality so the engine seeks the owner's rows in AccountsByOwner; the clinic's
    // own entries may carry a Null owner.
    if (owner.id == 0)
        where.add(QStringLiteral("coalesce(PatID,0)=0"));
    else
        where.addEquals(QStringLiteral("PatID"), owner.id);
    // Patient and clinic rows are chosen by excluding 10 and 20 rather than by MainID=0, as
    // ledgerKindOf reads them, so Null or other MainIDs still count.
    if (owner.kind == LedgerKind::PatientOrClinic) {
        where.add(QStringLiteral("coalesce(MainID,0) Not In (%1,%2)")
                      .arg(where.bind(int(LedgerKind::Laboratory)),
                           where.bind(int(LedgerKind::Distributor))));
    } else {
        where.addEquals(QStringLiteral("MainID"), int(owner.kind));
    }
}
