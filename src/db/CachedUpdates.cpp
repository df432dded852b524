/*
 * Writes or drops a Dataset's held row changes. pending() reports held deletions or any row not
 * Unchanged, and clears a flag once the rows are found all unchanged. apply() posts an open edit,
 * writes deletions and then modified and inserted rows inside one Transaction, working on a copy
 * of the rows that replaces them only after commit. cancel() drops inserted rows, restores
 * originals and puts deleted rows back.
 */
#include "CachedUpdates.h"
#include "Connection.h"
#include "Dataset.h"
#include "Statement.h"

namespace db {

bool CachedUpdates::pending(const Dataset &ds)
{
    if (!ds.m_deleted.empty())
        return true;
    // Asked at every move of a long list: the rows are looked through only once a row was
    // changed or added since they were last found all unchanged.
    if (!ds.m_changesHeld)
        return false;
    for (const Dataset::Row &row : ds.m_rows) {
        if (row.status != Dataset::RowStatus::Unchanged)
            return true;
    }
    // Cleared only here, so later calls return false at once until a change sets the flag again.
    ds.m_changesHeld = false;
    return false;
}

void CachedUpdates::apply()
{
    Dataset &ds = m_ds;
    if (ds.m_state == Dataset::State::Edit || ds.m_state == Dataset::State::Insert)
        ds.post();
    // A dataset with m_memory set is never written to the connection.
    if (ds.m_memory || !pending(ds))
        return;
    ds.fetchAll();
    std::vector<Dataset::Row> rows = ds.m_rows; // written copies; kept only when all succeed
    {
        // An exception from here on leaves m_rows and m_deleted as they were, since only the copy
        // was written.
        Transaction tx(*ds.m_conn);
        for (const Dataset::Row &row : ds.m_deleted)
            ds.deleteRow(row);
        for (Dataset::Row &row : rows) {
            if (row.status == Dataset::RowStatus::Modified
                || row.status == Dataset::RowStatus::Inserted)
                ds.writeRow(row);
        }
        tx.commit();
    }
    for (Dataset::Row &row : rows) {
        row.status = Dataset::RowStatus::Unchanged;
        row.original.clear();
    }
    ds.m_rows = std::move(rows);
    ds.rowsReplaced();
    ds.setCurrent(ds.m_current, true);
}

void CachedUpdates::cancel()
{
    Dataset &ds = m_ds;
    if (ds.m_state == Dataset::State::Edit || ds.m_state == Dataset::State::Insert)
        ds.cancel();
    ds.fetchAll();
    std::vector<Dataset::Row> kept;
    for (Dataset::Row &row : ds.m_rows) {
        if (row.status == Dataset::RowStatus::Inserted)
            continue;
        // A Modified row with no saved original keeps its current values.
        if (row.status == Dataset::RowStatus::Modified && !row.original.empty())
            row.values = row.original;
        row.status = Dataset::RowStatus::Unchanged;
        row.original.clear();
        kept.push_back(std::move(row));
    }
    // Deleted rows come back after the kept ones: rows A, B, C with B deleted end up as A, C, B.
    for (Dataset::Row &row : ds.m_deleted) {
        if (!row.original.empty())
            row.values = row.original;
        row.status = Dataset::RowStatus::Unchanged;
        row.original.clear();
        kept.push_back(std::move(row));
    }
    ds.m_rows = std::move(kept);
    ds.rowsReplacedFromFirst();
}

} // namespace db
