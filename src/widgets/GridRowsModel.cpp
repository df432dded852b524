#include "GridRowsModel.h"

#include "db/Dataset.h"
#include "db/DatasetModel.h"
#include "db/Money.h"
#include "db/SqlValue.h"

#include <QTimer>
#include <algorithm>

using db::SqlValue::isNull;
using Editor = GridColumn::Editor;

GridRowsModel::GridRowsModel(QObject *parent) : QAbstractProxyModel(parent), m_engine(*this) {}

GridRowsModel::~GridRowsModel()
{
    // The view calls this model's functions: the list, which may outlive the grid, reads plain.
    if (db::Dataset *rows = dataset(); rows && !rows->view().isEmpty())
        rows->setView({});
    m_engine.removeFunctions();
}

void GridRowsModel::setSourceModel(QAbstractItemModel *source)
{
    if (m_source) {
        disconnect(m_source, nullptr, this, nullptr);
        disconnect(m_stateConnection);
        // The view calls this model's functions: the list reads plain without it.
        if (db::Dataset *rows = dataset(); rows && !rows->view().isEmpty())
            rows->setView({});
    }
    m_engine.reset();
    beginResetModel();
    m_source = qobject_cast<db::DatasetModel *>(source);
    QAbstractProxyModel::setSourceModel(m_source);
    if (m_source) {
        connect(m_source, &QAbstractItemModel::modelReset, this, &GridRowsModel::onSourceReset);
        connect(m_source, &QAbstractItemModel::layoutChanged, this, &GridRowsModel::onSourceReset);
        connect(m_source, &QAbstractItemModel::rowsInserted, this, &GridRowsModel::onSourceReset);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, &GridRowsModel::onSourceReset);
        connect(m_source, &QAbstractItemModel::dataChanged, this,
                &GridRowsModel::onSourceDataChanged);
        connect(m_source, &QAbstractItemModel::headerDataChanged, this,
                &QAbstractItemModel::headerDataChanged);
        if (db::Dataset *rows = dataset())
            m_stateConnection = connect(rows, &db::Dataset::stateChanged, this,
                                        &GridRowsModel::onDatasetStateChanged);
    }
    askWindowSums();
    resetCaches();
    buildEntries();
    endResetModel();
}

void GridRowsModel::setColumns(const std::vector<GridColumn> &columns)
{
    beginResetModel();
    m_keys.setColumns(columns);
    m_sumColumns.clear();
    for (int column = 0; column < int(columns.size()); ++column) {
        if (columns[column].footer != GridColumn::Footer::None)
            m_sumColumns.push_back(column);
    }
    askWindowSums();
    resetCaches();
    buildEntries();
    endResetModel();
}

void GridRowsModel::setCriteria(const db::ViewCriteria &criteria)
{
    if (criteria == m_criteria)
        return;
    const db::ViewCriteria before = m_criteria;
    m_criteria = criteria;
    if (db::Dataset *rows = dataset(); rows && !rows->cachedUpdates() && rows->canShowView()) {
        // The row being edited stays where it is, as typed, until it is written; reading the
        // view now would drop the typing. The view follows once the row is written.
        if (editingRow() >= 0)
            m_engine.markStale();
        else
            m_engine.applyView();
        Q_EMIT criteriaChanged();
        return;
    }
    if (criteria.sort != before.sort || criteria.groupFields != before.groupFields)
        m_orderValid = false;
    // Typing on at the end of a find text or a filter only drops rows: test the ones shown.
    bool narrowing = criteria.findFields == before.findFields
                     && criteria.findText.startsWith(before.findText)
                     && criteria.filters.size() >= before.filters.size();
    for (size_t i = 0; narrowing && i < before.filters.size(); ++i) {
        const auto &was = before.filters[i];
        const auto &now = criteria.filters[i];
        narrowing = was.field == now.field && was.match == db::ViewCriteria::Match::Contains
                    && now.match == was.match && now.text.startsWith(was.text);
    }
    computePass(narrowing);
    relayout();
    Q_EMIT criteriaChanged();
}

db::Dataset *GridRowsModel::dataset() const
{
    return m_source ? m_source->dataset() : nullptr;
}

int GridRowsModel::fieldOf(int column) const
{
    return m_keys.fieldOf(dataset(), column);
}

int GridRowsModel::columnOfField(const QString &field) const
{
    return m_keys.columnOfField(field);
}

int GridRowsModel::editingRow() const
{
    const db::Dataset *rows = dataset();
    if (!rows)
        return -1;
    if (rows->state() == db::Dataset::State::Insert)
        return insertingRow();
    return rows->state() == db::Dataset::State::Edit ? rows->currentRow() : -1;
}

int GridRowsModel::insertingRow() const
{
    // A dataset appends its new row last, and tells so before that row becomes current.
    const db::Dataset *rows = dataset();
    return rows && rows->state() == db::Dataset::State::Insert ? rows->rowCount() - 1 : -1;
}

// ---------------------------------------------------------------- cells and keys

QString GridRowsModel::cellText(int sourceRow, int column) const
{
    const db::Dataset *rows = dataset();
    const int field = fieldOf(column);
    if (!rows || field < 0)
        return {};
    return m_keys.shownText(column, rows->valueAt(sourceRow, field));
}

GridRowsModel::Key GridRowsModel::sortKey(int column, int row) const
{
    const int field = fieldOf(column);
    if (!dataset() || field < 0)
        return {};
    return m_keys.sortKeyOf(column, cellAt(row, field));
}

GridRowsModel::Key GridRowsModel::groupKey(int column, int row) const
{
    const int field = fieldOf(column);
    if (!dataset() || field < 0)
        return {};
    return m_keys.groupKeyOf(column, cellAt(row, field));
}

// ---------------------------------------------------------------- narrowing

void GridRowsModel::prepareFind(const QStringList &fields)
{
    const db::Dataset *rows = dataset();
    if (!rows || !rows->isActive() || m_engine.pushedDown() || fields.isEmpty())
        return;
    db::ViewCriteria criteria;
    criteria.findFields = fields;
    m_keys.prepareFindTexts(rows, m_keys.matchingOf(criteria, rows).findColumns);
}

bool GridRowsModel::passes(int row, int editing) const
{
    if (m_pass.empty() || row == editing)
        return true;
    return row >= 0 && row < int(m_pass.size()) && m_pass[row];
}

void GridRowsModel::computePass(bool onlyNarrowing)
{
    const db::Dataset *rows = dataset();
    const int count = rows ? rows->rowCount() : 0;
    if (!m_criteria.narrows() || m_engine.pushedDown()) {
        m_pass.clear();
        return;
    }
    m_matching = m_keys.matchingOf(m_criteria, rows);
    if (!m_matching.find.utf8.isEmpty() && !m_matching.find.hasZero)
        m_keys.ensureFindTexts(rows, m_matching);
    const bool fromShown = onlyNarrowing && int(m_pass.size()) == count;
    if (!fromShown)
        m_pass.assign(count, 1);
    if (rows)
        m_keys.narrow(*rows, m_matching, m_pass);
}

// ---------------------------------------------------------------- order and groups

void GridRowsModel::computeOrder()
{
    m_orderValid = true;
    m_groupColumns.clear();
    for (const QString &field : m_criteria.groupFields) {
        const int column = columnOfField(field);
        if (column >= 0)
            m_groupColumns.push_back(column);
    }
    m_sortColumn = -1;
    bool descending = false;
    if (!m_criteria.sort.empty()) {
        m_sortColumn = columnOfField(m_criteria.sort.front().field);
        descending = m_criteria.sort.front().descending;
    }
    m_order.clear();
    m_groupKeys.clear();
    m_sortKeys.clear();
    const db::Dataset *rows = dataset();
    const int count = rows ? rows->rowCount() : 0;
    if (m_groupColumns.empty() && m_sortColumn < 0)
        return;
    m_groupKeys.resize(m_groupColumns.size());
    for (size_t level = 0; level < m_groupColumns.size(); ++level) {
        m_groupKeys[level].resize(count);
        for (int row = 0; row < count; ++row)
            m_groupKeys[level][row] = groupKey(m_groupColumns[level], row);
    }
    if (m_sortColumn >= 0) {
        m_sortKeys.resize(count);
        for (int row = 0; row < count; ++row)
            m_sortKeys[row] = sortKey(m_sortColumn, row);
    }
    m_order.resize(count);
    for (int row = 0; row < count; ++row)
        m_order[row] = row;
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        for (const std::vector<Key> &keys : m_groupKeys) {
            if (keys[a] < keys[b])
                return true;
            if (keys[b] < keys[a])
                return false;
        }
        if (m_sortKeys.empty())
            return false;
        return descending ? m_sortKeys[b] < m_sortKeys[a] : m_sortKeys[a] < m_sortKeys[b];
    });
}

void GridRowsModel::closeGroups(std::vector<int> &open, int level)
{
    while (int(open.size()) > level) {
        if (!m_sumColumns.empty())
            m_entries.push_back({Kind::GroupFooter, int(open.size()) - 1, open.back()});
        open.pop_back();
    }
}

void GridRowsModel::buildEntries()
{
    m_entries.clear();
    m_shown.clear();
    m_groups.clear();
    m_sumsValid = false;
    const db::Dataset *rows = dataset();
    const int count = rows ? rows->rowCount() : 0;
    m_proxyOf.assign(count, -1);
    m_positionOf.assign(count, -1);
    if (count == 0)
        return;
    if (m_engine.pushedDown()) {
        m_engine.buildPushedEntries();
        return;
    }
    if (m_engine.isStale()) {
        // The engine is about to give the rows of the criteria: until then they show as read.
        for (int row = 0; row < count; ++row) {
            m_proxyOf[row] = int(m_entries.size());
            m_entries.push_back({Kind::Data, 0, row});
            m_positionOf[row] = int(m_shown.size());
            m_shown.push_back(row);
        }
        m_shownInserting = insertingRow();
        return;
    }
    // A list read whole, or one whose criteria the engine cannot work out (a copy in memory,
    // or edits held for a later write): sorted, narrowed and grouped over all its rows.
    if (!m_criteria.sort.empty() || !m_criteria.groupFields.isEmpty() || m_criteria.narrows())
        rows->fetchAll();
    if (!m_orderValid)
        computeOrder();
    if (int(m_pass.size()) != count && m_criteria.narrows())
        computePass(false);

    const int inserting = insertingRow();
    const int editing = editingRow();
    const int levels = int(m_groupKeys.size());
    std::vector<int> open;
    const auto closeTo = [&](int level) { closeGroups(open, level); };
    m_entries.reserve(count + 16);
    m_shown.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int row = m_order.empty() ? i : m_order[i];
        if (row == inserting || !passes(row, editing))
            continue;
        int same = 0;
        while (same < int(open.size()) && m_groups[open[same]].key == m_groupKeys[same][row])
            ++same;
        closeTo(same);
        for (int level = same; level < levels; ++level) {
            Group group;
            group.level = level;
            group.key = m_groupKeys[level][row];
            group.firstRow = row;
            m_groups.push_back(std::move(group));
            open.push_back(int(m_groups.size()) - 1);
            m_entries.push_back({Kind::GroupCaption, level, open.back()});
        }
        for (int group : open)
            ++m_groups[group].rows;
        m_proxyOf[row] = int(m_entries.size());
        m_entries.push_back({Kind::Data, levels, row});
        m_positionOf[row] = int(m_shown.size());
        m_shown.push_back(row);
    }
    closeTo(0);
    if (inserting >= 0 && inserting < count) {
        m_proxyOf[inserting] = int(m_entries.size());
        m_entries.push_back({Kind::Data, 0, inserting});
        m_positionOf[inserting] = int(m_shown.size());
        m_shown.push_back(inserting);
    }
    m_shownInserting = inserting;
}

void GridRowsModel::ensureSums() const
{
    if (m_sumsValid)
        return;
    m_sumsValid = true;
    const db::Dataset *rows = dataset();
    const size_t columns = m_sumColumns.size();
    m_totals.assign(columns, Sum());
    // The engine gave each group's sums with the groups.
    const bool pushed = m_engine.pushedDown();
    if (!pushed) {
        for (Group &group : m_groups)
            group.sums.assign(columns, Sum());
    }
    if (!rows || columns == 0)
        return;
    if (windowTotals() || pushed)
        return;
    std::vector<int> fields(columns);
    for (size_t i = 0; i < columns; ++i)
        fields[i] = fieldOf(m_sumColumns[i]);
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

GridRowsModel::Sum GridRowsModel::sumOf(size_t sumIndex, const QVariant &value) const
{
    Sum add;
    add.count = isNull(value) ? 0 : 1;
    switch (columns()[m_sumColumns[sumIndex]].editor) {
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

db::Dataset::SumKind GridRowsModel::sumKind(size_t sumIndex) const
{
    switch (columns()[m_sumColumns[sumIndex]].editor) {
    case Editor::Money:
        return db::Dataset::SumKind::Minor;
    case Editor::Integer:
        return db::Dataset::SumKind::Whole;
    default:
        return db::Dataset::SumKind::Real;
    }
}

void GridRowsModel::askWindowSums()
{
    db::Dataset *rows = dataset();
    if (!rows)
        return;
    std::vector<db::Dataset::WindowSum> sums;
    for (size_t i = 0; i < m_sumColumns.size(); ++i) {
        const GridColumn &column = columns()[m_sumColumns[i]];
        sums.push_back({column.field, sumKind(i), 0, 0, 0,
                        column.footer == GridColumn::Footer::Count});
    }
    rows->setWindowSums(sums);
}

bool GridRowsModel::windowTotals() const
{
    const db::Dataset *rows = dataset();
    if (!rows->isWindowed() || (!m_engine.pushedDown() && (!m_groups.empty() || !m_pass.empty())))
        return false;
    // The engine's sums over the rows as read, then the rows changed here since: exact as the
    // rows themselves would add.
    const std::vector<db::Dataset::WindowSum> &read = rows->windowSums();
    std::vector<int> fields(m_sumColumns.size());
    for (size_t i = 0; i < m_sumColumns.size(); ++i) {
        const QString &field = columns()[m_sumColumns[i]].field;
        const auto found = std::find_if(read.begin(), read.end(), [&](const auto &sum) {
            return sum.field.compare(field, Qt::CaseInsensitive) == 0 && sum.kind == sumKind(i)
                   && sum.counted
                          == (columns()[m_sumColumns[i]].footer == GridColumn::Footer::Count);
        });
        if (found == read.end())
            return false;
        m_totals[i].exact = found->exact;
        m_totals[i].approx = found->approx;
        m_totals[i].count = int(found->count);
        fields[i] = rows->fieldIndex(field);
    }
    for (const db::Dataset::WindowChange &change : rows->windowChanges()) {
        for (size_t i = 0; i < m_sumColumns.size(); ++i) {
            Sum &total = m_totals[i];
            if (change.row >= 0) {
                const Sum now = sumOf(i, rows->valueAt(change.row, fields[i]));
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

QString GridRowsModel::sumText(int sumIndex, const Sum &sum) const
{
    const GridColumn &column = columns()[m_sumColumns[sumIndex]];
    if (column.footer == GridColumn::Footer::Count)
        return QString::number(sum.count);
    switch (column.editor) {
    case Editor::Money:
        return Money::fromMinor(sum.exact).displayText();
    case Editor::Integer:
        return QString::number(sum.exact);
    default:
        return db::DatasetModel::displayText(QVariant(double(sum.approx)));
    }
}

QString GridRowsModel::totalText(int column) const
{
    const auto found = std::find(m_sumColumns.begin(), m_sumColumns.end(), column);
    if (found == m_sumColumns.end())
        return {};
    ensureSums();
    const int index = int(found - m_sumColumns.begin());
    return index < int(m_totals.size()) ? sumText(index, m_totals[index]) : QString();
}

QString GridRowsModel::footerText(int row, int column) const
{
    if (kind(row) != Kind::GroupFooter)
        return {};
    const auto found = std::find(m_sumColumns.begin(), m_sumColumns.end(), column);
    if (found == m_sumColumns.end())
        return {};
    ensureSums();
    const Group &group = m_groups[m_entries[row].index];
    return sumText(int(found - m_sumColumns.begin()), group.sums[found - m_sumColumns.begin()]);
}

QString GridRowsModel::captionText(int row) const
{
    if (kind(row) != Kind::GroupCaption)
        return {};
    const Group &group = m_groups[m_entries[row].index];
    const int column = m_groupColumns[group.level];
    QString value = cellText(group.firstRow, column);
    if (value.isEmpty())
        value = QStringLiteral("(blank)");
    return QStringLiteral("%1: %2 (%3)").arg(columns()[column].caption, value).arg(group.rows);
}

// ---------------------------------------------------------------- relayout

void GridRowsModel::resetCaches()
{
    m_pass.clear();
    m_orderValid = false;
    m_pendingRows.clear();
    m_keys.clear();
}

void GridRowsModel::relayout()
{
    m_relayoutScheduled = false;
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<int, int>> rowsBefore; // dataset row, column
    rowsBefore.reserve(before.size());
    for (const QModelIndex &index : before) {
        const bool data = index.isValid() && index.row() < int(m_entries.size())
                          && m_entries[index.row()].kind == Kind::Data;
        rowsBefore.emplace_back(data ? m_entries[index.row()].index : -1, index.column());
    }
    buildEntries();
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto &[row, column] : rowsBefore) {
        const int shownAt = row >= 0 && row < int(m_proxyOf.size()) ? m_proxyOf[row] : -1;
        after.append(shownAt >= 0 ? index(shownAt, column) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void GridRowsModel::scheduleRelayout()
{
    if (m_relayoutScheduled)
        return;
    m_relayoutScheduled = true;
    // After the handler that changed the row: a post often runs inside a click on another row.
    QTimer::singleShot(0, this, [this] {
        if (m_relayoutScheduled)
            relayout();
    });
}

void GridRowsModel::onSourceReset()
{
    // A list opened after the criteria were set reads their view once it knows its fields.
    const db::Dataset *rows = dataset();
    if (rows && rows->isActive() && !m_engine.pushedDown() && rows->view().isEmpty()
        && !rows->cachedUpdates() && rows->canShowView()
        && rows->fieldCount() > 0 && !m_engine.viewOf(m_criteria).isEmpty()) {
        m_engine.markStale();
        m_engine.scheduleViewRead();
    }
    beginResetModel();
    resetCaches();
    buildEntries();
    endResetModel();
}

void GridRowsModel::recheckRow(int row)
{
    const db::Dataset *rows = dataset();
    if (!rows || row < 0 || row >= rows->rowCount())
        return;
    if (m_engine.pushedDown()) {
        // A row written that moves, joins or leaves a group, or changes a group's sums: the
        // engine says where it goes.
        if (m_engine.viewMoves(row)) {
            m_engine.markStale();
            m_engine.scheduleViewRead();
        }
        return;
    }
    bool moves = false;
    if (!m_pass.empty() && row < int(m_pass.size())) {
        const char now = m_keys.matches(*rows, row, m_matching);
        moves = now != m_pass[row];
        m_pass[row] = now;
    }
    if (m_orderValid) {
        for (size_t level = 0; level < m_groupKeys.size(); ++level) {
            Key key = groupKey(m_groupColumns[level], row);
            if (!(key == m_groupKeys[level][row])) {
                m_groupKeys[level][row] = std::move(key);
                moves = true;
            }
        }
        if (!m_sortKeys.empty()) {
            Key key = sortKey(m_sortColumn, row);
            if (!(key == m_sortKeys[row])) {
                m_sortKeys[row] = std::move(key);
                moves = true;
            }
        }
        if (moves)
            m_orderValid = false;
    }
    if (moves || row == m_shownInserting)
        scheduleRelayout();
}

void GridRowsModel::onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                        const QList<int> &roles)
{
    m_sumsValid = false;
    const int editing = editingRow();
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        m_keys.rowChanged(row);
        if (row == editing) {
            if (std::find(m_pendingRows.begin(), m_pendingRows.end(), row) == m_pendingRows.end())
                m_pendingRows.push_back(row);
        } else {
            recheckRow(row);
        }
        const int shownAt = row < int(m_proxyOf.size()) ? m_proxyOf[row] : -1;
        if (shownAt >= 0)
            Q_EMIT dataChanged(index(shownAt, topLeft.column()),
                               index(shownAt, bottomRight.column()), roles);
    }
    if (!m_groups.empty() && !m_entries.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_entries.size()) - 1, columnCount() - 1),
                           {Qt::DisplayRole});
}

void GridRowsModel::onDatasetStateChanged()
{
    if (editingRow() >= 0)
        return;
    for (const int row : std::exchange(m_pendingRows, {}))
        recheckRow(row);
    if (m_engine.isStale())
        m_engine.scheduleViewRead();
    else if (m_shownInserting >= 0)
        scheduleRelayout();
}

// ---------------------------------------------------------------- sorting

int GridRowsModel::sortColumn() const
{
    return m_criteria.sort.empty() ? -1 : columnOfField(m_criteria.sort.front().field);
}

Qt::SortOrder GridRowsModel::sortOrder() const
{
    return !m_criteria.sort.empty() && m_criteria.sort.front().descending ? Qt::DescendingOrder
                                                                          : Qt::AscendingOrder;
}

void GridRowsModel::sort(int column, Qt::SortOrder order)
{
    db::ViewCriteria criteria = m_criteria;
    criteria.sort.clear();
    if (column >= 0 && column < int(columns().size()))
        criteria.sort.push_back({columns()[column].field, order == Qt::DescendingOrder});
    setCriteria(criteria);
}

// ---------------------------------------------------------------- the model

int GridRowsModel::shownPosition(int sourceRow) const
{
    return sourceRow >= 0 && sourceRow < int(m_positionOf.size()) ? m_positionOf[sourceRow] : -1;
}

GridRowsModel::Kind GridRowsModel::kind(int row) const
{
    return row >= 0 && row < int(m_entries.size()) ? m_entries[row].kind : Kind::Data;
}

int GridRowsModel::level(int row) const
{
    return row >= 0 && row < int(m_entries.size()) ? m_entries[row].level : 0;
}

QModelIndex GridRowsModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!m_source || !proxyIndex.isValid() || proxyIndex.row() >= int(m_entries.size()))
        return {};
    const Entry &entry = m_entries[proxyIndex.row()];
    return entry.kind == Kind::Data ? m_source->index(entry.index, proxyIndex.column())
                                    : QModelIndex();
}

QModelIndex GridRowsModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.row() >= int(m_proxyOf.size()))
        return {};
    const int row = m_proxyOf[sourceIndex.row()];
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QModelIndex GridRowsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= int(m_entries.size()) || column < 0
        || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex GridRowsModel::parent(const QModelIndex &) const
{
    return {};
}

int GridRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int GridRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->columnCount();
}

QVariant GridRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_entries.size()))
        return {};
    const Entry &entry = m_entries[index.row()];
    if (role == KindRole)
        return int(entry.kind);
    if (role == LevelRole)
        return entry.level;
    switch (entry.kind) {
    case Kind::Data:
        return m_source->data(mapToSource(index), role);
    case Kind::GroupCaption:
        return role == Qt::DisplayRole && index.column() == 0 ? captionText(index.row())
                                                              : QVariant();
    case Kind::GroupFooter:
        return role == Qt::DisplayRole ? footerText(index.row(), index.column()) : QVariant();
    }
    return {};
}

QVariant GridRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return {}; // the row indicator draws its own marks
    return m_source ? m_source->headerData(section, orientation, role) : QVariant();
}

Qt::ItemFlags GridRowsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || kind(index.row()) != Kind::Data)
        return Qt::NoItemFlags;
    return m_source->flags(mapToSource(index));
}
