#pragma once

#include <QVariant>
#include <QtGlobal>

// Owner kinds of the cash ledger, stored in Accounts.MainID. Patients, laboratories and
// distributors number their owners independently, so a ledger row belongs to an owner only by
// its kind and its PatID together.
enum class LedgerKind : int {
    PatientOrClinic = 0, // a patient's payment, or a clinic entry (PatID 0)
    Laboratory = 10,     // PatID is Labs.ID
    Distributor = 20,    // PatID is Orders.ID
};

// The kind of a stored MainID. Anything but 10 and 20, Null included, is a patient or clinic
// row, which is how every query of the patient kind selects it.
inline LedgerKind ledgerKindOf(const QVariant &storedMainId)
{
    bool ok = false;
    const qlonglong value = storedMainId.toLongLong(&ok);
    if (ok && value == qlonglong(LedgerKind::Laboratory))
        return LedgerKind::Laboratory;
    if (ok && value == qlonglong(LedgerKind::Distributor))
        return LedgerKind::Distributor;
    return LedgerKind::PatientOrClinic;
}

// One owner of ledger rows: a patient (or the clinic, id 0), a laboratory or a distributor.
struct LedgerOwner
{
    LedgerKind kind = LedgerKind::PatientOrClinic;
    qlonglong id = 0;

    static LedgerOwner patient(qlonglong patId) { return {LedgerKind::PatientOrClinic, patId}; }
    static LedgerOwner laboratory(qlonglong labId) { return {LedgerKind::Laboratory, labId}; }
    static LedgerOwner distributor(qlonglong ordId) { return {LedgerKind::Distributor, ordId}; }
    static LedgerOwner clinic() { return {LedgerKind::PatientOrClinic, 0}; }

    friend bool operator==(const LedgerOwner &, const LedgerOwner &) = default;
};
