/*
 * Keeps the entries a grid shows over a dataset model: the data rows that pass the criteria, in
 * their order, with group captions and footers between them. setSourceModel, setColumns and
 * onSourceReset rebuild everything inside a model reset. setCriteria and the data-change handlers
 * instead recompute the pass flags and relay out, carrying the view's persistent indexes across by
 * dataset row. m_pass holds one flag per dataset row, m_grouping holds the entries and finds a
 * dataset row's entry, and m_engine does the work instead whenever it reports pushedDown(). Rows
 * changed while being edited wait in m_pendingRows until the dataset's state changes and no row is
 * being edited.
 */
#include "GridRowsModel.h"

#include "db/Dataset.h"
#include "db/DatasetModel.h"

#include <QTimer>
#include <algorithm>

// m_grouping is built over m_keys and m_engine over this model; m_keys is declared before both, so
// it already exists when m_grouping takes it.
GridRowsModel::GridRowsModel(QObject *parent)
    : QAbstractProxyModel(parent), m_grouping(m_keys), m_engine(*this)
{
}

GridRowsModel::~GridRowsModel()
{
    // The view calls this model's functions: the list, which may outlive the grid, reads plain.
    if (db::Dataset *rows = dataset(); rows && !rows->view().isEmpty())
        rows->setView({});
    // Runs after the view is cleared, so the list is no longer read through the functions being
    // removed.
    m_engine.removeFunctions();
}

void GridRowsModel::setSourceModel(QAbstractItemModel *source)
{
    // The dataset's stateChanged comes from the dataset, not the model, so the first disconnect
    // misses it and it is dropped through its own handle.
    if (m_source) {
        disconnect(m_source, nullptr, this, nullptr);
        disconnect(m_stateConnection);
        // The view calls this model's functions: the list reads plain without it.
        if (db::Dataset *rows = dataset(); rows && !rows->view().isEmpty())
            rows->setView({});
    }
    m_engine.reset();
    beginResetModel();
    // A source that is not a DatasetModel leaves m_source null: no columns, and buildEntries sees
    // no dataset and lays out no rows.
    m_source = qobject_cast<db::DatasetModel *>(source);
    QAbstractProxyModel::setSourceModel(m_source);
    if (m_source) {
        // Insertions, removals and layout changes are all handled as a reset, since the order, the
        // groups and the pass flags depend on every row.
        connect(m_source, &QAbstractItemModel::modelReset, this, &GridRowsModel::onSourceReset);
        connect(m_source, &QAbstractItemModel::layoutChanged, this, &GridRowsModel::onSourceReset);
        connect(m_source, &QAbstractItemModel::rowsInserted, this, &GridRowsModel::onSourceReset);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, &GridRowsModel::onSourceReset);
        connect(m_source, &QAbstractItemModel::dataChanged, this,
                &GridRowsModel::onSourceDataChanged);
        connect(m_source, &QAbstractItemModel::headerDataChanged, this,
                &QAbstractItemModel::headerDataChanged);
        // Kept in m_stateConnection so the next source change can drop it.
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
    // m_grouping reads its columns through m_keys, so m_keys must take the new columns first.
    m_keys.setColumns(columns);
    m_grouping.setColumns();
    askWindowSums();
    resetCaches();
    buildEntries();
    endResetModel();
}

void GridRowsModel::setCriteria(const db::ViewCriteria &criteria)
{
    // Equal criteria recompute nothing and emit no criteriaChanged.
    if (criteria == m_criteria)
        return;
    const db::ViewCriteria before = m_criteria;
    m_criteria = criteria;
    // Here the engine handles the criteria as a view, and m_pass and the layout held here are left
    // untouched.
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
    // The cached order depends only on the sort and the grouping, so a change to the find text or
    // filters keeps it.
    if (criteria.sort != before.sort || criteria.groupFields != before.groupFields)
        m_grouping.invalidateOrder();
    // Typing on at the end of a find text or a filter only drops rows: test the ones shown.
    bool narrowing = criteria.findFields == before.findFields
                     && criteria.findText.startsWith(before.findText)
                     && criteria.filters.size() >= before.filters.size();
    // Each old filter must be a Contains on the same field whose text the new one extends, as
    // "ren" to "rent". Going from "rent" to "ren", or changing the match, rebuilds every flag.
    // Filters added after the old ones only narrow further and leave narrowing as it is.
    for (size_t i = 0; narrowing && i < before.filters.size(); ++i) {
        const auto &was = before.filters[i];
        const auto &now = criteria.filters[i];
        narrowing = was.field == now.field && was.match == db::ViewCriteria::Match::Contains
                    && now.match == was.match && now.text.startsWith(was.text);
    }
    // The flags are computed before relayout, which builds the entries from them.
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
    // In Insert state the edited row is the appended one, which may not be current yet, so
    // currentRow() cannot be used.
    if (rows->state() == db::Dataset::State::Insert)
        return insertingRow();
    return rows->state() == db::Dataset::State::Edit ? rows->currentRow() : -1;
}

int GridRowsModel::insertingRow() const
{
    // A dataset appends its new row last, and tells so before that row becomes current.
    const db::Dataset *rows = dataset();
    // With 10 rows, the new one being last, this gives 9.
    return rows && rows->state() == db::Dataset::State::Insert ? rows->rowCount() - 1 : -1;
}

// ---------------------------------------------------------------- cells and keys

QString GridRowsModel::cellText(int sourceRow, int column) const
{
    const db::Dataset *rows = dataset();
    const int field = fieldOf(column);
    // A column that fieldOf() places on no field shows as empty text.
    if (!rows || field < 0)
        return {};
    return m_keys.shownText(column, rows->valueAt(sourceRow, field));
}

// ---------------------------------------------------------------- narrowing

void GridRowsModel::prepareFind(const QStringList &fields)
{
    const db::Dataset *rows = dataset();
    // Nothing is prepared for an inactive list, one the engine narrows itself, or an empty field
    // list.
    if (!rows || !rows->isActive() || m_engine.pushedDown() || fields.isEmpty())
        return;
    // Criteria holding only the find fields are built just to learn, through matchingOf, which
    // columns those fields are.
    db::ViewCriteria criteria;
    criteria.findFields = fields;
    m_keys.prepareFindTexts(rows, m_keys.matchingOf(criteria, rows).findColumns);
}

bool GridRowsModel::passes(int row, int editing) const
{
    // An empty m_pass means nothing narrows, so every row passes; the row being edited passes
    // whatever it holds. A row outside m_pass, such as one added after it was sized, does not
    // pass.
    if (m_pass.empty() || row == editing)
        return true;
    return row >= 0 && row < int(m_pass.size()) && m_pass[row];
}

void GridRowsModel::computePass(bool onlyNarrowing)
{
    const db::Dataset *rows = dataset();
    const int count = rows ? rows->rowCount() : 0;
    // When the engine narrows the list, every row held here is shown, so no flags are kept.
    if (!m_criteria.narrows() || m_engine.pushedDown()) {
        m_pass.clear();
        return;
    }
    m_matching = m_keys.matchingOf(m_criteria, rows);
    if (!m_matching.find.utf8.isEmpty() && !m_matching.find.hasZero)
        m_keys.ensureFindTexts(rows, m_matching);
    // When only narrowing and m_pass still has one flag per row, it is not reset, so narrow starts
    // from the current flags; otherwise every row starts at 1.
    const bool fromShown = onlyNarrowing && int(m_pass.size()) == count;
    if (!fromShown)
        m_pass.assign(count, 1);
    if (rows)
        m_keys.narrow(*rows, m_matching, m_pass);
}

// ---------------------------------------------------------------- layout

void GridRowsModel::buildEntries()
{
    const db::Dataset *rows = dataset();
    const int count = rows ? rows->rowCount() : 0;
    // The grouping is cleared for the current row count before any branch, so an empty dataset
    // leaves no entries.
    m_grouping.clear(count);
    if (count == 0)
        return;
    if (m_engine.pushedDown()) {
        m_engine.buildPushedEntries();
        m_shownInserting = insertingRow();
        return;
    }
    if (m_engine.isStale()) {
        // The engine is about to give the rows of the criteria: until then they show as read.
        for (int row = 0; row < count; ++row)
            m_grouping.addRow(row, 0);
        // Remembered even while stale, so posting the new row later still brings a relayout.
        m_shownInserting = insertingRow();
        return;
    }
    // A list read whole, or one whose criteria the engine cannot work out (a copy in memory,
    // or edits held for a later write): sorted, narrowed and grouped over all its rows.
    if (!m_criteria.sort.empty() || !m_criteria.groupFields.isEmpty() || m_criteria.narrows())
        rows->fetchAll();
    // fetchAll may have read more rows, so flags sized before no longer cover them and are rebuilt
    // for every row.
    if (int(m_pass.size()) != count && m_criteria.narrows())
        computePass(false);
    const int inserting = insertingRow();
    const int editing = editingRow();
    // The row being edited passes whatever it holds; the inserting row is handed to layOut
    // separately.
    m_grouping.layOut(*rows, m_criteria, [this, editing](int row) { return passes(row, editing); },
                      inserting);
    m_shownInserting = inserting;
}

void GridRowsModel::askWindowSums()
{
    if (db::Dataset *rows = dataset())
        rows->setWindowSums(m_grouping.windowSums());
}

QString GridRowsModel::totalText(int column) const
{
    // Whether m_pass is in use tells the grouping that narrowing applies to the totals.
    return m_grouping.totalText(dataset(), column, !m_pass.empty());
}

QString GridRowsModel::footerText(int row, int column) const
{
    return m_grouping.footerText(dataset(), row, column, !m_pass.empty());
}

QString GridRowsModel::captionText(int row) const
{
    return m_grouping.captionText(dataset(), row);
}

// ---------------------------------------------------------------- relayout

void GridRowsModel::resetCaches()
{
    m_pass.clear();
    m_grouping.invalidateOrder();
    // Rows waiting to be rechecked are dropped too, since the next layout takes every row as it
    // is.
    m_pendingRows.clear();
    m_keys.clear();
}

void GridRowsModel::relayout()
{
    // Cleared first, so a timer already pending does nothing after a direct relayout.
    m_relayoutScheduled = false;
    Q_EMIT layoutAboutToBeChanged();
    // Persistent indexes are remembered by dataset row and column, as entry positions shift.
    // Caption and footer entries are remembered as -1. If entry 5 showed dataset row 12, the index
    // moves to wherever row 12 now stands, and becomes invalid if entryOf cannot place that row.
    const QModelIndexList before = persistentIndexList();
    const std::vector<GridGroups::Entry> &entries = m_grouping.entries();
    std::vector<std::pair<int, int>> rowsBefore; // dataset row, column
    rowsBefore.reserve(before.size());
    for (const QModelIndex &index : before) {
        const bool data = index.isValid() && index.row() < int(entries.size())
                          && entries[index.row()].kind == Kind::Data;
        rowsBefore.emplace_back(data ? entries[index.row()].index : -1, index.column());
    }
    buildEntries();
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto &[row, column] : rowsBefore) {
        const int shownAt = m_grouping.entryOf(row);
        after.append(shownAt >= 0 ? index(shownAt, column) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void GridRowsModel::scheduleRelayout()
{
    // Several changes in one handler lead to a single relayout.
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
    // Reads the view only for an active list with fields that the engine does not already handle,
    // with no view set yet, no cached updates, and criteria that yield a view.
    if (rows && rows->isActive() && !m_engine.pushedDown() && rows->view().isEmpty()
        && !rows->cachedUpdates() && rows->canShowView()
        && rows->fieldCount() > 0 && !m_engine.viewOf(m_criteria).isEmpty()) {
        m_engine.markStale();
        m_engine.scheduleViewRead();
    }
    // The model is reset whether or not a view read was scheduled.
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
    // The engine decides whether the written row changes the view, and re-reads it only then.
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
    // A row past the end of m_pass, such as one just added, has its pass flag left alone; only its
    // group keys are checked.
    if (!m_pass.empty() && row < int(m_pass.size())) {
        const char now = m_keys.matches(*rows, row, m_matching);
        moves = now != m_pass[row];
        m_pass[row] = now;
    }
    if (m_grouping.rowKeysChanged(*rows, row))
        moves = true;
    // The row laid out as new is relaid out even when nothing moved, since once written it no
    // longer has to stay last.
    if (moves || row == m_shownInserting)
        scheduleRelayout();
}

void GridRowsModel::onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                        const QList<int> &roles)
{
    // Any change may alter a group's sums.
    m_grouping.invalidateSums();
    const int editing = editingRow();
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        m_keys.rowChanged(row);
        // The row being edited is rechecked once it is written, so it stays where it is while
        // typed in.
        if (row == editing) {
            if (std::find(m_pendingRows.begin(), m_pendingRows.end(), row) == m_pendingRows.end())
                m_pendingRows.push_back(row);
        } else {
            recheckRow(row);
        }
        // Only shown rows forward the change, mapped to their entry; a hidden row gives no signal.
        const int shownAt = m_grouping.entryOf(row);
        if (shownAt >= 0)
            Q_EMIT dataChanged(index(shownAt, topLeft.column()),
                               index(shownAt, bottomRight.column()), roles);
    }
    const int entries = rowCount();
    // Captions and footers may show sums or counts of the changed rows, so with groups every cell
    // is told its text may have changed.
    if (m_grouping.hasGroups() && entries > 0)
        Q_EMIT dataChanged(index(0, 0), index(entries - 1, columnCount() - 1), {Qt::DisplayRole});
}

void GridRowsModel::onDatasetStateChanged()
{
    // Nothing happens while a row is still being edited; the rows held back wait for the next
    // state change.
    if (editingRow() >= 0)
        return;
    // The list is emptied before rechecking, so each held row is rechecked once.
    for (const int row : std::exchange(m_pendingRows, {}))
        recheckRow(row);
    // A stale view is read now that no row is being edited; otherwise a row that was shown as new
    // is laid out again.
    if (m_engine.isStale())
        m_engine.scheduleViewRead();
    else if (m_shownInserting >= 0)
        scheduleRelayout();
}

// ---------------------------------------------------------------- sorting

int GridRowsModel::sortColumn() const
{
    // Only the first sort key has a column to report.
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
    // A click on a column replaces the whole sort with one key; a column out of range leaves the
    // rows unsorted.
    criteria.sort.clear();
    if (column >= 0 && column < int(columns().size()))
        criteria.sort.push_back({columns()[column].field, order == Qt::DescendingOrder});
    setCriteria(criteria);
}

// ---------------------------------------------------------------- the model

int GridRowsModel::shownPosition(int sourceRow) const
{
    return m_grouping.shownPosition(sourceRow);
}

GridRowsModel::Kind GridRowsModel::kind(int row) const
{
    const std::vector<GridGroups::Entry> &entries = m_grouping.entries();
    // A row outside the entries is reported as Data at level 0.
    return row >= 0 && row < int(entries.size()) ? entries[row].kind : Kind::Data;
}

int GridRowsModel::level(int row) const
{
    const std::vector<GridGroups::Entry> &entries = m_grouping.entries();
    return row >= 0 && row < int(entries.size()) ? entries[row].level : 0;
}

QModelIndex GridRowsModel::mapToSource(const QModelIndex &proxyIndex) const
{
    const std::vector<GridGroups::Entry> &entries = m_grouping.entries();
    if (!m_source || !proxyIndex.isValid() || proxyIndex.row() >= int(entries.size()))
        return {};
    const GridGroups::Entry &entry = entries[proxyIndex.row()];
    // Captions and footers have no source row, so they map to an invalid index.
    return entry.kind == Kind::Data ? m_source->index(entry.index, proxyIndex.column())
                                    : QModelIndex();
}

QModelIndex GridRowsModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    // A dataset row that is not shown maps to an invalid index.
    const int row = m_grouping.entryOf(sourceIndex.row());
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QModelIndex GridRowsModel::index(int row, int column, const QModelIndex &parent) const
{
    // The list is flat: any valid parent has no children.
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0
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
    return parent.isValid() ? 0 : int(m_grouping.entries().size());
}

int GridRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->columnCount();
}

QVariant GridRowsModel::data(const QModelIndex &index, int role) const
{
    const std::vector<GridGroups::Entry> &entries = m_grouping.entries();
    if (!index.isValid() || index.row() >= int(entries.size()))
        return {};
    const GridGroups::Entry &entry = entries[index.row()];
    // The kind and level roles are answered for every kind of entry, before the switch.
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
    // Captions and footers can be neither selected nor edited.
    if (!index.isValid() || kind(index.row()) != Kind::Data)
        return Qt::NoItemFlags;
    return m_source->flags(mapToSource(index));
}
