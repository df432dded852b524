#pragma once

namespace db {

class Dataset;

// A dataset's changes held under cached updates: written together in one transaction, or
// dropped. A part of Dataset, working on its rows.
class CachedUpdates
{
public:
    explicit CachedUpdates(Dataset &ds) : m_ds(ds) {}

    static bool pending(const Dataset &ds);
    // Writes every held change in one transaction; on failure nothing is written and the
    // changes stay held.
    void apply();
    // Drops every held change: the rows are again as they were read.
    void cancel();

private:
    Dataset &m_ds;
};

} // namespace db
