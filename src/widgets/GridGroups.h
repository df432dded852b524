#pragma once

#include "RowKeys.h"

#include "db/Dataset.h"

#include <functional>
#include <vector>

namespace db {
struct ViewCriteria;
}

// The rows a grid shows, laid out: the dataset rows in sort and group order, a caption row
// before each group and a footer row after it, and the sums the footers and the grand totals
// show. Money adds as Money, whole numbers as integers.
//
// Over rows held whole the order and groups are worked out here; over a list whose engine
// works out the criteria, the engine's view gives the order and the groups with their sizes and
// sums, and is laid out through openGroup(), addToOpenGroups(), addRow() and closeGroups().
class GridGroups
{
public:
    enum class Kind { Data, GroupCaption, GroupFooter };

    struct Entry
    {
        Kind kind;
        int level;
        int index; // dataset row, or group
    };
    struct Sum
    {
        qint64 exact = 0;       // Money's thousandths, or whole numbers
        long double approx = 0; // other numbers
        int count = 0;          // values that are not Null
    };

    // keys holds the grid's columns and keys their cells.
    explicit GridGroups(const RowKeys &keys);

    // The columns with a footer, from the columns keys holds now.
    void setColumns();
    const std::vector<int> &sumColumns() const { return m_sumColumns; }
    // What the footers ask a windowed list's engine to sum.
    std::vector<db::Dataset::WindowSum> windowSums() const;

    // The order is worked out again at the next layOut().
    void invalidateOrder() { m_orderValid = false; }
    void invalidateSums() { m_sumsValid = false; }
    // Keys a row changed in place again; true when it now stands elsewhere in the order or in
    // another group.
    bool rowKeysChanged(const db::Dataset &rows, int row);

    // Starts a layout of count dataset rows, none of them shown yet.
    void clear(int count);
    // Lays out the rows clear() was given, in sort and group order: those passes accepts,
    // except the new row typed, which comes last outside the groups.
    void layOut(const db::Dataset &rows, const db::ViewCriteria &criteria,
                const std::function<bool(int row)> &passes, int inserting);

    // Building blocks of a layout given by the engine.
    void setGroupColumns(std::vector<int> columns) { m_groupColumns = std::move(columns); }
    void reserve(size_t entries, size_t rows);
    void addRow(int row, int level);
    // The groups open, outermost first.
    int openLevels() const { return int(m_open.size()); }
    const RowKeys::Key &openKey(int level) const { return m_groups[m_open[level]].key; }
    // Opens a group at level, with its caption row; firstRow is a dataset row of the group.
    void openGroup(int level, RowKeys::Key key, int firstRow);
    // Counts rows, with their sums by sumColumns(), in every group open.
    void addToOpenGroups(int rows, const std::vector<Sum> &sums);
    // Ends the groups open past level, each with its footer row when the grid sums columns.
    void closeGroups(int level);

    // The layout.
    const std::vector<Entry> &entries() const { return m_entries; }
    // Dataset rows in the order they are shown.
    const std::vector<int> &shownRows() const { return m_shown; }
    bool hasGroups() const { return !m_groups.empty(); }
    // Where a dataset row is laid out; -1 when it is not shown.
    int entryOf(int sourceRow) const;
    // Where a dataset row stands in shownRows(); -1 when it is not shown.
    int shownPosition(int sourceRow) const;

    // "Account Name: Rent (12)" for a group's caption entry.
    QString captionText(const db::Dataset *rows, int entry) const;
    // The sums are worked out on the first of these asked for after a change. narrowedHere:
    // the rows held are narrowed here rather than by the engine, whose sums are then not those
    // of the rows shown.
    //
    // A group footer's sum or count under a column; empty for other entries and columns.
    QString footerText(const db::Dataset *rows, int entry, int column, bool narrowedHere) const;
    // The sum or count of a column over all rows shown.
    QString totalText(const db::Dataset *rows, int column, bool narrowedHere) const;

private:
    struct Group
    {
        int level = 0;
        RowKeys::Key key;
        int firstRow = -1;
        int rows = 0;
        std::vector<Sum> sums; // by m_sumColumns
    };

    int fieldOf(const db::Dataset *rows, int column) const;
    RowKeys::Key sortKey(const db::Dataset &rows, int column, int row) const;
    RowKeys::Key groupKey(const db::Dataset &rows, int column, int row) const;
    void computeOrder(const db::Dataset &rows, const db::ViewCriteria &criteria);
    void ensureSums(const db::Dataset *rows, bool narrowedHere) const;
    // The totals of a long list held whole and not grouped, added in stretches side by side;
    // false when the list is not such a one.
    bool sumStretchesSideBySide(const db::Dataset &rows, const std::vector<int> &fields) const;
    Sum sumOf(size_t sumIndex, const QVariant &value) const;
    db::Dataset::SumKind sumKind(size_t sumIndex) const;
    // The footer of a windowed list shown whole: the engine's sums plus the rows changed here.
    bool windowTotals(const db::Dataset &rows, bool narrowedHere) const;
    QString sumText(int sumIndex, const Sum &sum) const;

    const RowKeys &m_keys;
    std::vector<int> m_sumColumns; // columns with a footer

    // By dataset row.
    std::vector<std::vector<RowKeys::Key>> m_groupKeys; // by grouping level
    std::vector<RowKeys::Key> m_sortKeys;
    std::vector<int> m_order; // every row in sort and group order; empty: the dataset's order
    bool m_orderValid = false;
    std::vector<int> m_entryOf;
    std::vector<int> m_positionOf; // dataset row -> index in m_shown
    std::vector<int> m_groupColumns;
    int m_sortColumn = -1;

    std::vector<Entry> m_entries;
    std::vector<int> m_shown;
    std::vector<int> m_open; // groups open while laying out, outermost first
    mutable std::vector<Group> m_groups;
    mutable std::vector<Sum> m_totals;
    mutable bool m_sumsValid = false;
};
