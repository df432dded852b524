#pragma once

#include "CopyGrid.h"
#include "LedgerEntry.h"

#include <functional>

// The account windows' grid of ledger rows: the write-through grid (CopyGrid) whose rows are
// written to and deleted from the ledger for the owner whose rows were loaded, whoever is
// current by then.
//
//     LedgerGrid payments(conn, grid);
//     payments.attachNavigator(navigator);
//     connect(&payments, &LedgerGrid::written, this, &Window::DoSum);
//     payments.load(Ledger::listQuery(filter), LedgerOwner::patient(id),
//                   [name](LedgerEntry &row) { row.accountName = row.ownerName = name; });
class LedgerGrid : public CopyGrid
{
    Q_OBJECT
public:
    // Completes a typed row into the row written, with what the window knew of the owner when
    // the rows were loaded (names, doctor, period). The owner itself is set by the grid.
    using Completer = std::function<void(LedgerEntry &row)>;

    LedgerGrid(db::Connection &conn, DbGrid *grid, QObject *parent = nullptr);

    const LedgerOwner &owner() const { return m_owner; }

    // Replaces the rows by the query's result, as rows of owner, after CopyGrid::mayReload()
    // with action as the question's end. False, and nothing replaced, when the user kept
    // unsaved rows.
    bool load(const SqlQuery &query, const LedgerOwner &owner, Completer complete,
              const QString &action = QStringLiteral("reload the list"));

private:
    Stored writeEntry(const Row &row, const Row &asRead) const;

    db::Connection &m_conn;
    LedgerOwner m_owner;
    Completer m_complete;
};
