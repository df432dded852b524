/*
 * Lays out a grid's rows as caption, data and footer entries, and works out the sums the footers
 * and grand totals show. computeOrder caches each row's group keys by level and its first sort
 * key, then stable-sorts row indices by them. layOut walks that order, closing and opening groups
 * wherever the keys change. The order is recomputed only after invalidateOrder() or after
 * rowKeysChanged() finds an edited row that moved. clear() must come first, because it sizes the
 * row-to-entry maps and layOut takes its row count from them. Sums are filled lazily on the first
 * footerText or totalText after clear or invalidateSums: from the engine's window sums when they
 * fit, in parallel stretches for a long ungrouped whole-number list, or otherwise in one pass over
 * the entries.
 */
#include "GridGroups.h"

#include "db/DatasetModel.h"
#include "db/Money.h"
#include "db/SideBySide.h"
#include "db/SqlValue.h"
#include "db/ViewCriteria.h"

#include <algorithm>

using db::SqlValue::isNull;
using Editor = GridColumn::Editor;
using Key = RowKeys::Key;

GridGroups::GridGroups(const RowKeys &keys) : m_keys(keys) {}

// Group and total sums are indexed by position in this list, not by grid column, so every Sum
// vector follows its order.
void GridGroups::setColumns()
{
    const std::vector<GridColumn> &columns = m_keys.columns();
    m_sumColumns.clear();
    for (int column = 0; column < int(columns.size()); ++column) {
        if (columns[column].footer != GridColumn::Footer::None)
            m_sumColumns.push_back(column);
    }
}

// One request per footer column, in m_sumColumns order; the last flag marks Count footers, and
// windowTotals matches the engine's answers on field, kind and this flag.
std::vector<db::Dataset::WindowSum> GridGroups::windowSums() const
{
    std::vector<db::Dataset::WindowSum> sums;
    for (size_t i = 0; i < m_sumColumns.size(); ++i) {
        const GridColumn &column = m_keys.columns()[m_sumColumns[i]];
        sums.push_back({column.field, sumKind(i), 0, 0, 0,
                        column.footer == GridColumn::Footer::Count});
    }
    return sums;
}

int GridGroups::fieldOf(const db::Dataset *rows, int column) const
{
    return m_keys.fieldOf(rows, column);
}

// An empty Key comes back when the column maps to no field in rows.
Key GridGroups::sortKey(const db::Dataset &rows, int column, int row) const
{
    const int field = fieldOf(&rows, column);
    if (field < 0)
        return {};
    return m_keys.sortKeyOf(column, RowKeys::cellAt(rows, row, field));
}

Key GridGroups::groupKey(const db::Dataset &rows, int column, int row) const
{
    const int field = fieldOf(&rows, column);
    if (field < 0)
        return {};
    return m_keys.groupKeyOf(column, RowKeys::cellAt(rows, row, field));
}

// ---------------------------------------------------------------- order

void GridGroups::computeOrder(const db::Dataset &rows, const db::ViewCriteria &criteria)
{
    // Set before any early return, so a criteria with neither grouping nor sort still counts as
    // worked out.
    m_orderValid = true;
    m_groupColumns.clear();
    for (const QString &field : criteria.groupFields) {
        // Group fields that match no grid column are dropped, so the number of levels is the
        // number of matched fields.
        const int column = m_keys.columnOfField(field);
        if (column >= 0)
            m_groupColumns.push_back(column);
    }
    m_sortColumn = -1;
    bool descending = false;
    if (!criteria.sort.empty()) {
        // Only the first sort entry is used; a field no column holds gives -1, which counts as
        // unsorted.
        m_sortColumn = m_keys.columnOfField(criteria.sort.front().field);
        descending = criteria.sort.front().descending;
    }
    m_order.clear();
    m_groupKeys.clear();
    m_sortKeys.clear();
    const int count = rows.rowCount();
    // With nothing to group or sort, m_order and the key caches stay empty: layOut then uses
    // dataset order, and rowKeysChanged finds no key to compare.
    if (m_groupColumns.empty() && m_sortColumn < 0)
        return;
    m_groupKeys.resize(m_groupColumns.size());
    // Keys are read once per row and level, so the comparator never reads cells, and
    // rowKeysChanged has a baseline to compare against.
    for (size_t level = 0; level < m_groupColumns.size(); ++level) {
        m_groupKeys[level].resize(count);
        for (int row = 0; row < count; ++row)
            m_groupKeys[level][row] = groupKey(rows, m_groupColumns[level], row);
    }
    if (m_sortColumn >= 0) {
        m_sortKeys.resize(count);
        for (int row = 0; row < count; ++row)
            m_sortKeys[row] = sortKey(rows, m_sortColumn, row);
    }
    m_order.resize(count);
    for (int row = 0; row < count; ++row)
        m_order[row] = row;
    // Groups always ascend, and descending flips only the sort key. Rows equal on every key keep
    // dataset order because the sort is stable. For example, level-0 keys [B, A, B] with no sort
    // give the order [1, 0, 2].
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        for (const std::vector<Key> &keys : m_groupKeys) {
            if (keys[a] < keys[b])
                return true;
            if (keys[b] < keys[a])
                return false;
        }
        // Without a sort key, rows in the same groups compare equal and stay in dataset order.
        if (m_sortKeys.empty())
            return false;
        return descending ? m_sortKeys[b] < m_sortKeys[a] : m_sortKeys[a] < m_sortKeys[b];
    });
}

bool GridGroups::rowKeysChanged(const db::Dataset &rows, int row)
{
    // Once the order is stale, the next layOut rereads every key anyway, so nothing is compared
    // here.
    if (!m_orderValid)
        return false;
    bool moves = false;
    for (size_t level = 0; level < m_groupKeys.size(); ++level) {
        Key key = groupKey(rows, m_groupColumns[level], row);
        // The cache takes the new key, so later comparisons use it; any change marks the order
        // stale for the next layOut.
        if (!(key == m_groupKeys[level][row])) {
            m_groupKeys[level][row] = std::move(key);
            moves = true;
        }
    }
    if (!m_sortKeys.empty()) {
        Key key = sortKey(rows, m_sortColumn, row);
        if (!(key == m_sortKeys[row])) {
            m_sortKeys[row] = std::move(key);
            moves = true;
        }
    }
    if (moves)
        m_orderValid = false;
    return moves;
}

// ---------------------------------------------------------------- layout

void GridGroups::clear(int count)
{
    // The caches hold entries from the previous layout and must be emptied before building a new
    // one; sums are marked stale because the groups they belong to are gone.
    m_entries.clear();
    m_shown.clear();
    m_groups.clear();
    m_open.clear();
    m_sumsValid = false;
    // -1 marks every row as not shown until addRow places it; both maps must cover every dataset
    // row that addRow may be given.
    m_entryOf.assign(count, -1);
    m_positionOf.assign(count, -1);
}

void GridGroups::reserve(size_t entries, size_t rows)
{
    m_entries.reserve(entries);
    m_shown.reserve(rows);
}

void GridGroups::addRow(int row, int level)
{
    // row must be below the count given to clear(), because both maps are indexed by it directly.
    m_entryOf[row] = int(m_entries.size());
    m_entries.push_back({Kind::Data, level, row});
    m_positionOf[row] = int(m_shown.size());
    m_shown.push_back(row);
}

void GridGroups::openGroup(int level, Key key, int firstRow)
{
    Group group;
    group.level = level;
    group.key = std::move(key);
    group.firstRow = firstRow;
    // The sums start at zero, one per footer column, so addToOpenGroups and ensureSums can add
    // into them in place.
    group.sums.assign(m_sumColumns.size(), Sum());
    m_groups.push_back(std::move(group));
    m_open.push_back(int(m_groups.size()) - 1);
    // A caption entry's index is the group's position in m_groups, not a dataset row.
    m_entries.push_back({Kind::GroupCaption, level, m_open.back()});
}

void GridGroups::addToOpenGroups(int rows, const std::vector<Sum> &sums)
{
    // A row counts in every open group, so an outer group's count includes its subgroups' counts.
    // Sums are added only up to the shorter of the two lengths, so the empty vector layOut passes
    // grows counts alone.
    for (const int open : m_open) {
        Group &group = m_groups[open];
        group.rows += rows;
        for (size_t i = 0; i < sums.size() && i < group.sums.size(); ++i) {
            group.sums[i].exact += sums[i].exact;
            group.sums[i].approx += sums[i].approx;
            group.sums[i].count += sums[i].count;
        }
    }
}

void GridGroups::closeGroups(int level)
{
    // Closes innermost first, each footer taking its group's depth as level. For example, with
    // three groups open, closeGroups(1) adds footers at levels 2 and then 1. No footers are added
    // when no column sums.
    while (int(m_open.size()) > level) {
        if (!m_sumColumns.empty())
            m_entries.push_back({Kind::GroupFooter, int(m_open.size()) - 1, m_open.back()});
        m_open.pop_back();
    }
}

void GridGroups::layOut(const db::Dataset &rows, const db::ViewCriteria &criteria,
                        const std::function<bool(int row)> &passes, int inserting)
{
    if (!m_orderValid)
        computeOrder(rows, criteria);
    const int count = int(m_entryOf.size()); // the rows clear() was given
    const int levels = int(m_groupKeys.size());
    m_entries.reserve(count + 16);
    m_shown.reserve(count);
    for (int i = 0; i < count; ++i) {
        // An empty m_order stands for dataset order.
        const int row = m_order.empty() ? i : m_order[i];
        // The row being typed is skipped here and added after every group has closed.
        if (row == inserting || !passes(row))
            continue;
        // same counts the leading levels whose open key equals this row's. For example, open keys
        // [A, X] and row keys [A, Y] give same = 1: the X group closes with its footer and a Y
        // group opens at level 1.
        int same = 0;
        while (same < openLevels() && openKey(same) == m_groupKeys[same][row])
            ++same;
        closeGroups(same);
        for (int level = same; level < levels; ++level)
            openGroup(level, m_groupKeys[level][row], row);
        // Only the row count is added here; the footer sums are left to ensureSums.
        addToOpenGroups(1, {});
        // A data row's level is one past the innermost group level; ensureSums reads level 0 as
        // outside every group.
        addRow(row, levels);
    }
    closeGroups(0);
    // The new row comes after the last footer at level 0, so it counts toward the totals but
    // toward no group.
    if (inserting >= 0 && inserting < count)
        addRow(inserting, 0);
}

int GridGroups::entryOf(int sourceRow) const
{
    return sourceRow >= 0 && sourceRow < int(m_entryOf.size()) ? m_entryOf[sourceRow] : -1;
}

int GridGroups::shownPosition(int sourceRow) const
{
    return sourceRow >= 0 && sourceRow < int(m_positionOf.size()) ? m_positionOf[sourceRow] : -1;
}

// ---------------------------------------------------------------- sums

void GridGroups::ensureSums(const db::Dataset *rows, bool narrowedHere) const
{
    // The method is const, but it fills the mutable caches. The flag is set first, so every early
    // return below still marks the sums as worked out.
    if (m_sumsValid)
        return;
    m_sumsValid = true;
    const size_t columns = m_sumColumns.size();
    m_totals.assign(columns, Sum());
    // The engine gave each group's sums with the groups.
    const bool pushed = rows && rows->showsView();
    // Group sums given by the engine's view are kept; any other group sums are zeroed because they
    // are added again below.
    if (!pushed) {
        for (Group &group : m_groups)
            group.sums.assign(columns, Sum());
    }
    // With no dataset or no footer columns, the totals stay zero.
    if (!rows || columns == 0)
        return;
    // Either source ends the work: engine totals that cover every footer, or a view that carried
    // its own sums.
    if (windowTotals(*rows, narrowedHere) || pushed)
        return;
    std::vector<int> fields(columns);
    for (size_t i = 0; i < columns; ++i)
        fields[i] = fieldOf(rows, m_sumColumns[i]);
    if (sumStretchesSideBySide(*rows, fields))
        return;
    // open is the chain of groups that encloses the current data row, by level. A caption at level
    // L cuts the chain to L and then adds its group, so footers need no handling.
    std::vector<int> open;
    for (const Entry &entry : m_entries) {
        if (entry.kind == Kind::GroupCaption) {
            open.resize(entry.level);
            open.push_back(entry.index);
            continue;
        }
        if (entry.kind == Kind::GroupFooter)
            continue;
        for (size_t i = 0; i < columns; ++i) {
            if (fields[i] < 0)
                continue;
            // Data entries hold their dataset row in index.
            const Sum add = sumOf(i, rows->valueAt(entry.index, fields[i]));
            const auto accumulate = [&add](Sum &sum) {
                sum.exact += add.exact;
                sum.approx += add.approx;
                sum.count += add.count;
            };
            accumulate(m_totals[i]);
            // The new row typed last stands outside the groups until it is posted.
            if (entry.level > 0) {
                for (int group : open)
                    accumulate(m_groups[group].sums[i]);
            }
        }
    }
}

bool GridGroups::sumStretchesSideBySide(const db::Dataset &rows,
                                        const std::vector<int> &fields) const
{
    // A long list held whole and not grouped, whose footers add whole numbers only (Money's
    // thousandths, integers): its rows are added in stretches side by side, which gives the
    // very sums one pass gives. A list read in blocks reads its rows on this thread only.
    constexpr size_t kLongList = 4096;
    const size_t columns = fields.size();
    if (!m_groups.empty() || rows.isWindowed() || m_entries.size() < kLongList)
        return false;
    for (size_t i = 0; i < columns; ++i) {
        if (sumKind(i) == db::Dataset::SumKind::Real)
            return false;
    }
    const size_t stretches = size_t(db::SideBySide::threads());
    // Each stretch writes only to its own vector of partial sums, so the threads share nothing
    // they write.
    std::vector<std::vector<Sum>> partial(stretches, std::vector<Sum>(columns));
    const size_t entries = m_entries.size();
    const auto addStretch = [&](int part) {
        const size_t stretch = size_t(part);
        std::vector<Sum> &sums = partial[stretch];
        // Stretch s covers entries entries*s/n up to entries*(s+1)/n. For example, 10000 entries
        // in 4 stretches give [0,2500), [2500,5000), [5000,7500) and [7500,10000), which covers
        // every entry exactly once. Only exact and count are added, because no Real footer gets
        // this far.
        for (size_t e = entries * stretch / stretches; e < entries * (stretch + 1) / stretches;
             ++e) {
            const Entry &entry = m_entries[e];
            if (entry.kind != Kind::Data)
                continue;
            for (size_t i = 0; i < columns; ++i) {
                if (fields[i] < 0)
                    continue;
                const Sum add = sumOf(i, rows.valueAt(entry.index, fields[i]));
                sums[i].exact += add.exact;
                sums[i].count += add.count;
            }
        }
    };
    db::SideBySide::run(int(stretches), addStretch);
    // The partial sums merge in stretch order; integer sums are the same in any order.
    for (const std::vector<Sum> &sums : partial) {
        for (size_t i = 0; i < columns; ++i) {
            m_totals[i].exact += sums[i].exact;
            m_totals[i].count += sums[i].count;
        }
    }
    return true;
}

GridGroups::Sum GridGroups::sumOf(size_t sumIndex, const QVariant &value) const
{
    Sum add;
    // A Null value adds nothing to the count. The editor decides whether the value adds to exact
    // (Money as minor units, Integer as an integer) or to approx.
    add.count = isNull(value) ? 0 : 1;
    switch (m_keys.columns()[m_sumColumns[sumIndex]].editor) {
    case Editor::Money:
        add.exact = Money::fromStored(value).minor();
        break;
    case Editor::Integer:
        add.exact = db::SqlValue::toInt(value);
        break;
    default:
        add.approx = db::SqlValue::toDouble(value);
        break;
    }
    return add;
}

// Must agree with sumOf's editor mapping, because windowTotals matches engine sums by this kind.
db::Dataset::SumKind GridGroups::sumKind(size_t sumIndex) const
{
    switch (m_keys.columns()[m_sumColumns[sumIndex]].editor) {
    case Editor::Money:
        return db::Dataset::SumKind::Minor;
    case Editor::Integer:
        return db::Dataset::SumKind::Whole;
    default:
        return db::Dataset::SumKind::Real;
    }
}

bool GridGroups::windowTotals(const db::Dataset &rows, bool narrowedHere) const
{
    // Engine totals fit only a windowed list. When the engine has not applied the criteria, they
    // fit only if the rows are neither grouped nor narrowed here.
    if (!rows.isWindowed() || (!rows.showsView() && (!m_groups.empty() || narrowedHere)))
        return false;
    // The engine's sums over the rows as read, then the rows changed here since: exact as the
    // rows themselves would add.
    const std::vector<GridColumn> &columns = m_keys.columns();
    const std::vector<db::Dataset::WindowSum> &read = rows.windowSums();
    std::vector<int> fields(m_sumColumns.size());
    for (size_t i = 0; i < m_sumColumns.size(); ++i) {
        const QString &field = columns[m_sumColumns[i]].field;
        // Matches the request windowSums made for this column, with the field compared
        // case-insensitively.
        const auto found = std::find_if(read.begin(), read.end(), [&](const auto &sum) {
            return sum.field.compare(field, Qt::CaseInsensitive) == 0 && sum.kind == sumKind(i)
                   && sum.counted == (columns[m_sumColumns[i]].footer == GridColumn::Footer::Count);
        });
        // One footer the engine did not sum is enough to fall back to adding the rows.
        if (found == read.end())
            return false;
        m_totals[i].exact = found->exact;
        m_totals[i].approx = found->approx;
        m_totals[i].count = int(found->count);
        fields[i] = rows.fieldIndex(field);
    }
    // Each change adds the row's value now and subtracts its value as read. For example, a row
    // read as 100 and now 150 nets +50. A row with no read values only adds, and a change with no
    // current row (row < 0) only subtracts.
    for (const db::Dataset::WindowChange &change : rows.windowChanges()) {
        for (size_t i = 0; i < m_sumColumns.size(); ++i) {
            Sum &total = m_totals[i];
            if (change.row >= 0) {
                const Sum now = sumOf(i, rows.valueAt(change.row, fields[i]));
                total.exact += now.exact;
                total.approx += now.approx;
                total.count += now.count;
            }
            if (!change.asRead.isEmpty()) {
                const Sum before = sumOf(i, db::PackedRow::value(change.asRead, fields[i]));
                total.exact -= before.exact;
                total.approx -= before.approx;
                total.count -= before.count;
            }
        }
    }
    return true;
}

QString GridGroups::sumText(int sumIndex, const Sum &sum) const
{
    const GridColumn &column = m_keys.columns()[m_sumColumns[sumIndex]];
    // A Count footer shows the count whatever the column's editor.
    if (column.footer == GridColumn::Footer::Count)
        return QString::number(sum.count);
    switch (column.editor) {
    case Editor::Money:
        // exact holds Money's minor units here, so it is turned back into Money to show.
        return Money::fromMinor(sum.exact).displayText();
    case Editor::Integer:
        return QString::number(sum.exact);
    default:
        return db::DatasetModel::displayText(QVariant(double(sum.approx)));
    }
}

QString GridGroups::totalText(const db::Dataset *rows, int column, bool narrowedHere) const
{
    const auto found = std::find(m_sumColumns.begin(), m_sumColumns.end(), column);
    // A column without a footer returns before any sums are worked out.
    if (found == m_sumColumns.end())
        return {};
    ensureSums(rows, narrowedHere);
    const int index = int(found - m_sumColumns.begin());
    // The bound check guards against m_totals being shorter than m_sumColumns.
    return index < int(m_totals.size()) ? sumText(index, m_totals[index]) : QString();
}

QString GridGroups::footerText(const db::Dataset *rows, int entry, int column,
                               bool narrowedHere) const
{
    // Only footer entries carry group sums; caption and data entries give an empty string.
    if (entry < 0 || entry >= int(m_entries.size()) || m_entries[entry].kind != Kind::GroupFooter)
        return {};
    const auto found = std::find(m_sumColumns.begin(), m_sumColumns.end(), column);
    if (found == m_sumColumns.end())
        return {};
    ensureSums(rows, narrowedHere);
    const Group &group = m_groups[m_entries[entry].index];
    // The position in m_sumColumns indexes the group's sums.
    return sumText(int(found - m_sumColumns.begin()), group.sums[found - m_sumColumns.begin()]);
}

QString GridGroups::captionText(const db::Dataset *rows, int entry) const
{
    if (entry < 0 || entry >= int(m_entries.size())
        || m_entries[entry].kind != Kind::GroupCaption)
        return {};
    const Group &group = m_groups[m_entries[entry].index];
    // group.level indexes m_groupColumns, so a layout built by the engine needs setGroupColumns()
    // first.
    const int column = m_groupColumns[group.level];
    const int field = fieldOf(rows, column);
    // The value shown is the group column's text for the group's first row, as the column displays
    // it; group.rows includes the rows of its subgroups.
    QString value = rows && field >= 0
                        ? m_keys.shownText(column, rows->valueAt(group.firstRow, field))
                        : QString();
    if (value.isEmpty())
        value = QStringLiteral("(blank)");
    return QStringLiteral("%1: %2 (%3)")
        .arg(m_keys.columns()[column].caption, value)
        .arg(group.rows);
}
