#pragma once

#include "LedgerKind.h"
#include "SqlWhere.h"

#include <QString>
#include <optional>

// The period of a ledger row, stored in Accounts.Posted: new rows belong to the open period,
// posted ones to a closed (old) period.
enum class PostState { New, Old };

// Which ledger rows a list or a total takes in. Every member left empty takes in everything.
struct LedgerFilter
{
    LedgerFilter() = default;
    LedgerFilter(std::optional<LedgerOwner> owner, std::optional<PostState> period = {},
                 DateRange range = {}, QString doctor = {})
        : owner(owner), period(period), range(range), doctor(std::move(doctor)) {}

    std::optional<LedgerOwner> owner;   // none: every owner (day book, cash book)
    std::optional<PostState> period;    // none: both periods
    DateRange range;                    // open ends take in every date
    QString doctor;                     // DrNo contains it; empty: every row, Null doctor too
    // Only rows whose grid colour code is 0, as the statement's new-period total counts them;
    // a Null code counts as 0.
    bool plainRowsOnly = false;
    // With no owner: only patients' rows, not those of laboratories, distributors or the
    // clinic's own entries (owner 0).
    bool patientRowsOnly = false;

    // The conditions on the Accounts table (unqualified column names).
    void addTo(SqlWhere &where) const;

    // The rows of one owner: its identifier and its kind. Patient and clinic rows are those of
    // kind 0 or of no known kind, so a laboratory or distributor with the same number never
    // shows in a patient's list, nor the other way round.
    static void addOwner(SqlWhere &where, const LedgerOwner &owner);
};
