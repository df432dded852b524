#pragma once

#include "LedgerEntry.h"
#include "LedgerFilter.h"
#include "LedgerWriter.h"
#include "db/Money.h"

#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

// The sums of Dep, Wit and Del over the rows of a filter.
struct LedgerTotals
{
    Money deposit;
    Money withdrawal;
    Money discount;

    // What an owner has paid: a patient's deposits; for laboratories and distributors what the
    // clinic paid out to them.
    Money paid(LedgerKind kind) const
    {
        return kind == LedgerKind::PatientOrClinic ? deposit : withdrawal;
    }
};

// The cash ledger: writes, lists and sums of table Accounts, shared by every account window.
//
//     Ledger ledger(conn, LedgerWriter::current());
//     entry.id = ledger.insert(entry);          // the key the engine gave
//     ledger.update(entry, asRead);              // what changed, over what was read
//     const LedgerTotals t =
//         ledger.totals({LedgerOwner::laboratory(labId), PostState::New, range});
//
// Writes name the row by its key and its owner: a row of another owner is never changed, and a
// write that finds no such row throws db::DbError instead of passing for done. A new row of a
// patient is refused once the patient is deleted.
class Ledger
{
public:
    explicit Ledger(db::Connection &conn, LedgerWriter writer = {});

    // Writes a new row and returns the key the engine gave it. Laboratory and distributor rows
    // carry Date1 as well. An empty date is written as today, Checked as 0; ClrIndx and Flg keep
    // the table's defaults.
    qlonglong insert(const LedgerEntry &entry) const;
    // Writes what changed between asRead (the row as the window read it) and entry into row
    // entry.id of entry.owner, stamped with the writer; nothing when nothing changed. Throws
    // db::StaleRowError, writing nothing, when the stored row no longer holds what was read in
    // a column to change or is gone; db::DbError when the key is another owner's row.
    void update(const LedgerEntry &entry, const LedgerEntry &asRead) const;
    // The columns update() would find changed between the two.
    QStringList changedColumns(const LedgerEntry &entry, const LedgerEntry &asRead) const;
    // Deletes row id of this owner.
    void remove(qlonglong id, const LedgerOwner &owner) const;
    // Moves row id of this owner into the closed (true) or open (false) period.
    void setPosted(qlonglong id, const LedgerOwner &owner, bool posted) const;
    // Row id as stored, when it is this owner's.
    std::optional<LedgerEntry> find(qlonglong id, const LedgerOwner &owner) const;

    // "Select * From Accounts" with the filter, oldest first.
    static SqlQuery listQuery(const LedgerFilter &filter);
    // The same rows, read in blocks as a grid shows them (SqlQuery::window).
    static SqlQuery windowQuery(const LedgerFilter &filter);
    std::vector<LedgerEntry> entries(const LedgerFilter &filter) const;
    LedgerTotals totals(const LedgerFilter &filter) const;

    // What is still owed: what was charged less the discount and the payments.
    static Money balance(Money owed, Money paid, Money discount)
    {
        return owed - (discount + paid);
    }

    // The SQL sum of a money column in thousandths, exact and 0 over no rows; read the result
    // with Money::fromMinor. Null and non-numeric values count as 0.
    static QString minorSum(const QString &column);

private:
    // A patient's new row is written only while the patient is stored.
    void requireOwner(const LedgerEntry &entry) const;
    void changeOne(const QString &sql, const db::Params &params, qlonglong id,
                   const LedgerOwner &owner) const;

    db::Connection &m_conn;
    LedgerWriter m_writer;
};
