/*
 * Builds a LedgerEntry from any source that gives column values by name, so a grid's dataset row
 * and a statement's row are read the same way into typed fields.
 */
#include "LedgerEntry.h"

#include "db/SqlValue.h"

LedgerEntry LedgerEntry::read(const Row &row)
{
    using namespace db;
    LedgerEntry entry;
    entry.id = SqlValue::toInt(row(QStringLiteral("ID")));
    // The kind comes from MainID through ledgerKindOf, so a Null or unknown MainID reads as a
    // patient or clinic row.
    entry.owner.kind = ledgerKindOf(row(QStringLiteral("MainID")));
    entry.owner.id = SqlValue::toInt(row(QStringLiteral("PatID")));
    entry.date = SqlValue::toDate(row(QStringLiteral("Date")));
    entry.entryDate = SqlValue::toDate(row(QStringLiteral("Date1")));
    entry.deposit = Money::fromStored(row(QStringLiteral("Dep")));
    entry.withdrawal = Money::fromStored(row(QStringLiteral("Wit")));
    entry.discount = Money::fromStored(row(QStringLiteral("Del")));
    entry.receiptNo = row(QStringLiteral("No")).toString();
    entry.note = row(QStringLiteral("Note")).toString();
    entry.accountName = row(QStringLiteral("AccName")).toString();
    entry.ownerName = row(QStringLiteral("PatName")).toString();
    entry.doctor = row(QStringLiteral("DrNo")).toString();
    entry.posted = SqlValue::toFlag(row(QStringLiteral("Posted")));
    return entry;
}
