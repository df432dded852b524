/*
 * Shows a Dataset in an editable table. A GridRowsModel over a DatasetModel feeds a GridView with
 * its own header, row indicator, delegate, find bar, group panel and footer. The dataset's current
 * row and the view's current cell are kept in step both ways: syncFromDataset moves the view to
 * the dataset's row, onViewCurrentChanged posts the pending edit and then moves the dataset, and
 * m_syncing stops each from reacting to the other. Before the rows are laid out again, the rows
 * shown and the current row are remembered so that a current row that is now hidden can move to a
 * neighbour still shown. An edit is posted when the user leaves its row, tabs past its last cell
 * or moves focus out of the grid. Errors go through showError, which turns a stale-row error into
 * an offer to read the row again. Finding, filtering, grouping and column layout are handed on to
 * GridFindFilter and GridColumnLayout.
 */
#include "DbGrid.h"

#include "GridColumnLayout.h"
#include "GridDelegate.h"
#include "GridFindFilter.h"
#include "GridFooter.h"
#include "GridFormat.h"
#include "GridGroupPanel.h"
#include "GridHeader.h"
#include "GridRowIndicator.h"
#include "GridRowsModel.h"
#include "GridView.h"
#include "LookupCombo.h"
#include "Prompts.h"
#include "StaleRecordPrompt.h"

#include "db/Money.h"
#include "db/StaleRowError.h"
#include "db/SqlValue.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <set>

using db::Dataset;
using db::SqlValue::isNull;

namespace {

// An editor shows an empty cell as empty text and gives it back as such: that is no change.
bool isEmptyCell(const QVariant &value)
{
    // Only a null value or an empty string counts as empty; a zero or false value does not.
    return isNull(value)
           || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // An empty and a non-empty value always differ, and any two empties are equal whatever their
    // types, for example null and "".
    if (isEmptyCell(a) || isEmptyCell(b))
        return isEmptyCell(a) && isEmptyCell(b);
    // Comparing as text also matches a value an editor gives back as a string against the stored
    // number, as with 5 and "5".
    return a == b || a.toString() == b.toString();
}

} // namespace

DbGrid::DbGrid(QWidget *parent) : QWidget(parent)
{
    m_rows = new GridRowsModel(this);

    m_view = new GridView(this);
    m_header = new GridHeader(this);
    m_view->setHorizontalHeader(m_header);
    m_indicator = new GridRowIndicator(this);
    m_view->setVerticalHeader(m_indicator);
    m_view->setModel(m_rows);
    m_delegate = new GridDelegate(this);
    m_view->setItemDelegate(m_delegate);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed
                            | QAbstractItemView::SelectedClicked);
    m_view->setAlternatingRowColors(true);
    m_indicator->setSectionResizeMode(QHeaderView::Fixed);
    // Every row has the same fixed height, taken from the font.
    m_indicator->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_indicator->hide(); // the highlighted row marks the current one
    m_header->setSectionsMovable(true);
    m_header->setHighlightSections(false);
    // No column is marked as sorted, so enabling sorting on the next line does not sort the rows
    // by any column.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);

    m_find = new GridFindFilter(*this);
    m_layout = std::make_unique<GridColumnLayout>(*this);

    m_groupPanel = new GridGroupPanel(this);
    m_groupPanel->hide();

    m_footer = new GridFooter(this);
    m_footer->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Top to bottom: the find bar, the group panel, the table, then the footer.
    layout->addWidget(m_find->findBar());
    layout->addWidget(m_groupPanel);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    // Focus given to the grid goes to the table.
    setFocusProxy(m_view);

    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DbGrid::onViewCurrentChanged);
    const auto repaintFooter = [this] { m_footer->update(); };
    // The footer draws its totals under the header sections, so it is repainted when a section
    // changes width or position.
    connect(m_header, &QHeaderView::sectionResized, this, repaintFooter);
    connect(m_header, &QHeaderView::sectionMoved, this, repaintFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        m_footer->update();
        // The filter boxes sit over the header sections and have to follow horizontal scrolling.
        m_header->placeFilterBoxes();
    });
    connect(m_header, &GridHeader::filterEdited, this, [this](int column, const QString &text) {
        // The header reports a column; it is turned into the column's field, and columns outside
        // m_columns are ignored.
        if (const GridColumn *edited = this->column(column))
            setFilterText(edited->field, text);
    });
    // What is shown changed: the dataset's current row is shown again where it now is, or
    // another shown row takes its place.
    connect(m_rows, &QAbstractItemModel::modelAboutToBeReset, this, &DbGrid::rememberShownRows);
    connect(m_rows, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &DbGrid::rememberShownRows);
    connect(m_rows, &QAbstractItemModel::modelReset, this, &DbGrid::onRowsLaidOut);
    // Totals can change with the layout, so the footer is repainted as well.
    connect(m_rows, &QAbstractItemModel::layoutChanged, this, [this] {
        onRowsLaidOut();
        m_footer->update();
    });
    connect(m_rows, &GridRowsModel::criteriaChanged, this, &DbGrid::criteriaChanged);
    // The grid watches focus across the whole application so it can post when focus leaves the
    // table.
    connect(qApp, &QApplication::focusChanged, this, &DbGrid::onFocusChanged);
}

DbGrid::~DbGrid()
{
    // The application and dataset signals are cut first, so focus changes and dataset signals
    // during teardown no longer reach this grid's slots.
    disconnect(qApp, nullptr, this, nullptr);
    for (const auto &connection : m_datasetConnections)
        disconnect(connection);
    // Hiding the view, as QWidget's destructor does, lays out an open editor through the
    // delegate, which asks this grid for its columns: they must still be there.
    delete m_view;
}

QTableView *DbGrid::view() const
{
    return m_view;
}

// The proxy is detached before the old model is deleted, so it never refers to a deleted model. A
// null dataset leaves the grid with no model.
void DbGrid::setDataset(Dataset *dataset)
{
    for (const auto &connection : m_datasetConnections)
        disconnect(connection);
    m_datasetConnections.clear();
    m_rows->setSourceModel(nullptr);
    delete m_model;
    m_model = nullptr;
    m_dataset = dataset;
    if (!dataset)
        return;
    m_model = new db::DatasetModel(dataset, this);
    m_rows->setSourceModel(m_model);
    // Columns set before the dataset were only stored; they are applied now that a model exists.
    applyColumns();
    const auto repaint = [this] {
        m_footer->update();
        m_view->viewport()->update();
        repaintIndicator();
    };
    // Kept so that the next setDataset or the destructor can cut exactly these connections.
    m_datasetConnections = {
        connect(dataset, &Dataset::currentChanged, this, &DbGrid::syncFromDataset),
        connect(dataset, &Dataset::currentChanged, this, repaint),
        connect(dataset, &Dataset::rowsReset, this, repaint),
        connect(dataset, &Dataset::rowChanged, this, repaint),
        connect(dataset, &Dataset::stateChanged, this, &DbGrid::repaintIndicator),
    };
    // The view starts on the dataset's current row.
    syncFromDataset();
}

void DbGrid::setColumns(const std::vector<GridColumn> &columns)
{
    m_columns = columns;
    applyColumns();
}

void DbGrid::applyColumns()
{
    // The footer is shown when any column has a footer kind other than None, even before there is
    // a model.
    bool footer = false;
    for (const GridColumn &column : m_columns)
        footer = footer || column.footer != GridColumn::Footer::None;
    m_footer->setVisible(footer);
    if (!m_model)
        return;
    std::vector<db::DatasetModel::Column> modelColumns;
    for (const GridColumn &column : m_columns)
        modelColumns.push_back({column.field, column.caption, column.visible, column.readOnly});
    m_rows->setColumns(m_columns);
    m_model->setColumns(modelColumns);
    // New columns throw away the previous column layout.
    resetLayout();
}

const GridColumn *DbGrid::column(int modelColumn) const
{
    // Out-of-range numbers, including -1 from columnOf, give null.
    return modelColumn >= 0 && modelColumn < int(m_columns.size()) ? &m_columns[modelColumn]
                                                                   : nullptr;
}

int DbGrid::columnOf(const QString &field) const
{
    for (int i = 0; i < int(m_columns.size()); ++i) {
        // Field names match without regard to case, and the first match wins.
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString DbGrid::captionOf(const QString &field) const
{
    const int col = columnOf(field);
    const GridColumn *shown = col >= 0 ? column(col) : nullptr;
    // A field with no column has an empty caption.
    return shown ? shown->caption : QString();
}

void DbGrid::setEmptyText(const QString &text)
{
    m_emptyText = text;
    m_view->viewport()->update();
}

void DbGrid::setAppendOnLastRow(bool on, std::function<bool()> condition)
{
    m_appendOnLastRow = on;
    // An empty condition means appending is always allowed; see advance.
    m_appendCondition = std::move(condition);
}

void DbGrid::setMultiSelect(bool on)
{
    m_view->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                                : QAbstractItemView::SingleSelection);
}

QList<int> DbGrid::selectedRows() const
{
    QList<int> rows;
    // Selected rows as dataset rows in ascending order; a selected row with no source row gives
    // -1.
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        rows.append(sourceRow(index));
    std::sort(rows.begin(), rows.end());
    return rows;
}

int DbGrid::sourceRow(const QModelIndex &viewIndex) const
{
    if (!viewIndex.isValid())
        return -1;
    const QModelIndex source = m_rows->mapToSource(viewIndex);
    return source.isValid() ? source.row() : -1;
}

QModelIndex DbGrid::viewIndex(int row, int modelColumn) const
{
    // Invalid when there is no model or the proxy does not show that dataset row.
    return m_model ? m_rows->mapFromSource(m_model->index(row, modelColumn)) : QModelIndex();
}

bool DbGrid::isDataRow(int viewRow) const
{
    // The view also holds group captions and footers, so only rows of kind Data are dataset rows.
    return viewRow >= 0 && viewRow < m_rows->rowCount()
           && m_rows->kind(viewRow) == GridRowsModel::Kind::Data;
}

int DbGrid::currentViewRow() const
{
    // -1 also when the dataset's current row is hidden by the criteria.
    if (!m_dataset || m_dataset->currentRow() < 0)
        return -1;
    const QModelIndex shown = viewIndex(m_dataset->currentRow(), 0);
    return shown.isValid() ? shown.row() : -1;
}

// Every dataset state other than Insert and Edit counts as browsing.
DbGrid::RowState DbGrid::rowState() const
{
    if (!m_dataset)
        return RowState::Browsing;
    switch (m_dataset->state()) {
    case Dataset::State::Insert:
        return RowState::Inserting;
    case Dataset::State::Edit:
        return RowState::Editing;
    default:
        return RowState::Browsing;
    }
}

void DbGrid::repaintIndicator()
{
    // The indicator is hidden unless setRowIndicatorVisible shows it.
    if (m_indicator && m_indicator->isVisible())
        m_indicator->viewport()->update();
}

// ---------------------------------------------------------------- current row, both ways

void DbGrid::syncFromDataset()
{
    // While m_syncing is set, the view is already being moved by this code or by
    // onViewCurrentChanged, and answering would loop.
    if (m_syncing || !m_dataset || !m_model)
        return;
    showDatasetRow();
    noteCurrentRow();
}

void DbGrid::showDatasetRow()
{
    const int row = m_dataset->currentRow();
    const QModelIndex current = m_view->currentIndex();
    // Nothing to do when the dataset has no current row or the view is already on it.
    if (row < 0 || sourceRow(current) == row)
        return;
    // An editor still open belongs to the row the dataset has just left.
    m_view->discardOpenEditor();
    int column = current.isValid() ? current.column() : -1;
    if (column < 0 || m_view->isColumnHidden(column)) {
        const QHeaderView *header = m_view->horizontalHeader();
        // With no current cell, the first column not hidden, in on-screen order, is taken.
        for (int visual = 0; visual < header->count() && column < 0; ++visual) {
            if (!header->isSectionHidden(header->logicalIndex(visual)))
                column = header->logicalIndex(visual);
        }
    }
    // Column 0 stands in when every column is hidden.
    const QModelIndex target = viewIndex(row, std::max(column, 0));
    if (!target.isValid() && !current.isValid())
        return; // not shown, and nothing else is current either
    const QScopedValueRollback guard(m_syncing, true);
    // With an invalid target this clears the current cell, so the view does not show another row
    // as current. The whole row is selected.
    m_view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect
                                                          | QItemSelectionModel::Rows);
    if (target.isValid())
        m_view->scrollTo(target);
    repaintIndicator();
}

void DbGrid::noteCurrentRow()
{
    // A hidden current row is noted as -1, so hiding or showing it also emits currentRowChanged.
    const int shown = m_dataset && m_model && hasCurrentRow() ? m_dataset->currentRow() : -1;
    // The signal fires only when the noted row differs from the last one noted.
    if (shown == m_noted)
        return;
    m_noted = shown;
    Q_EMIT currentRowChanged();
}

void DbGrid::onRowsLaidOut()
{
    syncFromDataset();
    // m_keepShownScheduled allows only one pending keepCurrentShown however many layouts arrive
    // before it runs.
    if (hasCurrentRow() || m_keepShownScheduled)
        return;
    // Once the dataset has settled: a refresh tells its rows anew before its current row, and
    // typing in the find box lays the rows out at each key.
    m_keepShownScheduled = true;
    QTimer::singleShot(0, this, &DbGrid::keepCurrentShown);
}

void DbGrid::keepCurrentShown()
{
    m_keepShownScheduled = false;
    // A row being edited is never moved away from here.
    if (m_syncing || !m_dataset || !m_model || !m_dataset->isActive() || isEditing()
        || hasCurrentRow())
        return;
    // The nearest row still shown of those shown around it before: the next one, else the one
    // before it.
    int target = -1;
    // If the old current row is not in the list, the forward loop finds nothing and the backward
    // loop scans the whole list from its end. Example: shown before [3, 7, 9] with 7 current, and
    // now 7 and 9 hidden: 7 and 9 fail going forward, then 3 is found going back.
    const auto at = std::find(m_shownBefore.begin(), m_shownBefore.end(), m_currentBefore);
    for (auto it = at; target < 0 && it != m_shownBefore.end(); ++it) {
        if (m_rows->shownPosition(*it) >= 0)
            target = *it;
    }
    for (auto it = at; target < 0 && it != m_shownBefore.begin();) {
        if (m_rows->shownPosition(*--it) >= 0)
            target = *it;
    }
    const std::vector<int> &shown = m_rows->shownRows();
    // With no neighbour left, the first row shown now is taken.
    if (target < 0 && !shown.empty())
        target = shown.front();
    if (target >= 0) {
        try {
            m_dataset->moveTo(target);
        } catch (const db::DbError &e) {
            showError(e.displayText());
        }
    }
    // Runs even when no row was moved, so the view and currentRowChanged reflect a hidden current
    // row.
    syncFromDataset();
}

void DbGrid::rememberShownRows()
{
    // Only while the current row is shown: once hidden, where it stood is what counts.
    if (!m_dataset || !m_model || !hasCurrentRow())
        return;
    m_shownBefore = m_rows->shownRows();
    m_currentBefore = m_dataset->currentRow();
}

void DbGrid::onViewCurrentChanged(const QModelIndex &current, const QModelIndex &)
{
    if (m_syncing || !m_dataset)
        return;
    const int row = sourceRow(current);
    // Group captions have no source row and give -1, and staying on the dataset's own row needs no
    // work.
    if (row < 0 || row == m_dataset->currentRow())
        return;
    // The guard stops syncFromDataset from answering the moves the dataset makes below.
    const QScopedValueRollback guard(m_syncing, true);
    // Dropping an untouched appended row resets the view under the click that left it.
    const bool dropping = m_dataset->isAppendedUntouched();
    QString error;
    // The pending edit must post first; if it fails the dataset is not moved.
    bool moved = tryPost(&error);
    if (moved) {
        try {
            moved = m_dataset->moveTo(row);
        } catch (const db::DbError &e) {
            error = e.displayText();
            moved = false;
        }
    }
    if (moved && dropping) {
        QTimer::singleShot(0, this, [this] { syncFromDataset(); });
    } else if (!moved) {
        // Back to the row being edited once the click or key that left it is done.
        QTimer::singleShot(0, this, [this, error] {
            syncFromDataset();
            if (!error.isEmpty())
                showError(error);
        });
    }
}

void DbGrid::onFocusChanged(QWidget *old, QWidget *now)
{
    // Focus moving to or from nothing, or any change while no row is being edited, posts nothing.
    if (!old || !now || !isEditing())
        return;
    // Only focus leaving the table or one of its editors counts.
    if (old != m_view && !m_view->isAncestorOf(old))
        return;
    if (now == m_view || m_view->isAncestorOf(now) || now->window() != window())
        return; // inside the grid, or a popup or message of its own
    post();
}

// ---------------------------------------------------------------- editing

bool DbGrid::isEditing() const
{
    return m_dataset
           && (m_dataset->state() == Dataset::State::Edit
               || m_dataset->state() == Dataset::State::Insert);
}

bool DbGrid::tryPost(QString *error)
{
    // The open editor's text reaches the dataset before its state is checked.
    m_view->commitOpenEditor();
    if (!isEditing())
        return true;
    if (m_dataset->isAppendedUntouched()) {
        // Nobody typed in it: it leaves the grid instead of becoming an empty record.
        m_dataset->cancel();
        return true;
    }
    // The row is read before posting, so rowPosted and the stale row's name refer to the row that
    // was posted.
    const int row = m_dataset->currentRow();
    try {
        m_dataset->post();
    } catch (const db::StaleRowError &e) {
        *error = e.displayText();
        // Kept for the next showError, which offers to read the row again instead of showing the
        // plain text. Without m_rowName the name is empty.
        m_staleRow = StaleRow{e, m_rowName ? m_rowName(row).simplified() : QString()};
        return false;
    } catch (const db::DbError &e) {
        *error = e.displayText();
        return false;
    }
    try {
        // The row is already posted, so an error from a rowPosted handler is shown but the post
        // still counts as done.
        Q_EMIT rowPosted(row);
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
    return true;
}

bool DbGrid::post()
{
    QString error;
    if (tryPost(&error))
        return true;
    // On failure m_refusedThisStep stays set until control returns to the event loop, which
    // postAll reads.
    showError(error);
    if (isEditing()) {
        m_refusedThisStep = true;
        QTimer::singleShot(0, this, [this] { m_refusedThisStep = false; });
    }
    return false;
}

bool DbGrid::postAll(QWidget *window)
{
    // Without a window there is nothing to post.
    if (!window)
        return true;
    for (DbGrid *grid : window->findChildren<DbGrid *>()) {
        // Refused and said a moment ago, in the same step of the user's (the keyboard left the
        // grid as its window was being closed): the row still waits, without a second question.
        if (grid->m_refusedThisStep && grid->isEditing())
            return false;
        // The first grid that refuses stops the rest from being posted.
        if (!grid->post())
            return false;
    }
    return true;
}

void DbGrid::cancel()
{
    m_view->discardOpenEditor();
    if (isEditing())
        m_dataset->cancel();
    // The view returns to the row the dataset is on after cancelling.
    syncFromDataset();
}

bool DbGrid::appendRow()
{
    // A failed post of the current row blocks the append.
    if (!m_dataset || !m_dataset->isActive() || m_dataset->isReadOnly() || !post())
        return false;
    try {
        m_dataset->append();
        Q_EMIT rowAppended(m_dataset->currentRow());
        // The mark is set after the rowAppended handlers have run. While it holds, tryPost cancels
        // the row instead of posting it, so a row left as it is disappears.
        m_dataset->markAppendedUntouched();
    } catch (const db::DbError &e) {
        showError(e.displayText());
        return false;
    }
    syncFromDataset();
    // What is typed next belongs to the new row, wherever the keyboard was (unless the window
    // refused the row while filling it).
    const int viewRow = currentViewRow();
    if (viewRow >= 0 && m_view->isVisible() && m_dataset->state() == Dataset::State::Insert) {
        const QList<int> columns = editableColumns();
        m_view->setFocus(Qt::OtherFocusReason);
        // Check columns are made current but not opened for editing; see focusCell.
        if (!columns.isEmpty())
            focusCell(viewRow, columns.first(), true);
    }
    return true;
}

bool DbGrid::setCellValue(const QModelIndex &index, const QVariant &value)
{
    // An unchanged value, including null against an empty string, writes nothing and counts as
    // success.
    if (sameValue(index.data(Qt::EditRole), value))
        return true;
    try {
        // Only a DbError thrown by the write gives false.
        m_rows->setData(index, value, Qt::EditRole);
    } catch (const db::DbError &e) {
        showError(e.displayText());
        return false;
    }
    return true;
}

void DbGrid::showError(const QString &text)
{
    // std::exchange clears the pending stale row, so it is offered only once, and the text passed
    // in is then not shown.
    if (const std::optional<StaleRow> stale = std::exchange(m_staleRow, std::nullopt)) {
        offerReread(*stale);
        return;
    }
    Prompts::instance().message(this, text, {}, Prompts::Icon::Critical);
}

void DbGrid::offerReread(const StaleRow &stale)
{
    // The row is read again only if the user agrees and a dataset is still set; the field callback
    // turns field names into column captions.
    if (!StaleRecordPrompt::readAgainInList(this, stale.name, stale.error,
                                            [this](const QString &field) {
                                                return captionOf(field);
                                            })
        || !m_dataset)
        return;
    // The open editor holds the old value and is dropped before the row is read again.
    m_view->discardOpenEditor();
    try {
        m_dataset->rereadCurrent();
    } catch (const db::DbError &e) {
        Prompts::instance().message(this, e.displayText(), {}, Prompts::Icon::Critical);
    }
    syncFromDataset();
}

QList<int> DbGrid::editableColumns() const
{
    QList<int> result;
    if (!m_dataset || m_dataset->isReadOnly())
        return result;
    const QHeaderView *header = m_view->horizontalHeader();
    // Columns are listed in on-screen order, skipping hidden and read-only ones and any header
    // section with no grid column. A read-only or missing dataset gives an empty list.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical) && logical < int(m_columns.size())
            && !m_columns[logical].readOnly)
            result.append(logical);
    }
    return result;
}

void DbGrid::focusCell(int viewRow, int modelColumn, bool edit)
{
    const QModelIndex index = m_rows->index(viewRow, modelColumn);
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
    const GridColumn *column = this->column(modelColumn);
    // The editor opens only if the view really made this cell current, and never for a check
    // column.
    if (edit && m_view->currentIndex() == index && column
        && column->editor != GridColumn::Editor::Check)
        m_view->edit(index);
}

void DbGrid::advance(bool forward, bool fromEditor)
{
    // A persistent index, so it becomes invalid if posting removes its row.
    const QPersistentModelIndex current = m_view->currentIndex();
    const QList<int> columns = editableColumns();
    if (!current.isValid() || columns.isEmpty())
        return;
    const QHeaderView *header = m_view->horizontalHeader();
    // Positions are compared on screen, so moved columns are stepped in the order the user sees.
    // With A, B, C shown, only A and C editable and B current, forward goes to C.
    const int here = header->visualIndex(current.column());
    int next = -1;
    if (forward) {
        for (int i = 0; i < columns.size() && next < 0; ++i) {
            if (header->visualIndex(columns[i]) > here)
                next = columns[i];
        }
    } else {
        for (int i = columns.size() - 1; i >= 0 && next < 0; --i) {
            if (header->visualIndex(columns[i]) < here)
                next = columns[i];
        }
    }
    if (next >= 0) {
        focusCell(current.row(), next, fromEditor);
        return;
    }
    // Past the row's last (or first) cell: the row is done.
    if (!post())
        return;
    if (!current.isValid()) {
        // It was a new row nobody typed in and is gone: rest on the row the dataset is on now,
        // instead of moving on from a row that no longer exists.
        syncFromDataset();
        return;
    }
    // The next row in the chosen direction, skipping non-data rows. Going forward it lands on the
    // first editable column, going back on the last.
    int row = current.row() + (forward ? 1 : -1);
    while (row >= 0 && row < m_rows->rowCount() && !isDataRow(row))
        row += forward ? 1 : -1; // over group captions and footers
    if (row >= 0 && row < m_rows->rowCount()) {
        focusCell(row, forward ? columns.first() : columns.last(), fromEditor);
        return;
    }
    // Past the last row, a new row is appended only going forward, when appending is on and the
    // condition, if any, allows it.
    if (forward && m_appendOnLastRow && (!m_appendCondition || m_appendCondition()))
        appendRow();
}

// ---------------------------------------------------------------- what is shown

QString DbGrid::displayText(int row, const QString &field) const
{
    if (!m_dataset)
        return {};
    const QVariant value = m_dataset->value(row, field);
    const GridColumn *column = this->column(columnOf(field));
    // Fields with a column are formatted as that column says; other fields get the model's plain
    // text.
    return column ? GridFormat::text(*column, value) : db::DatasetModel::displayText(value);
}

QString DbGrid::footerText(const QString &field) const
{
    const GridColumn *column = this->column(columnOf(field));
    if (!m_dataset || !column)
        return {};
    // A column whose footer is None shows no total.
    return column->footer == GridColumn::Footer::None ? QString()
                                                      : m_rows->totalText(columnOf(field));
}

QList<int> DbGrid::shownRows() const
{
    const std::vector<int> &shown = m_rows->shownRows();
    // A copy of the proxy's dataset rows, in the order they are shown.
    return QList<int>(shown.begin(), shown.end());
}

// ---------------------------------------------------------------- finding, filtering, grouping

const db::ViewCriteria &DbGrid::criteria() const
{
    return m_rows->criteria();
}

void DbGrid::applyCriteria(db::ViewCriteria criteria)
{
    // The same criteria lay out nothing.
    if (criteria == m_rows->criteria())
        return;
    // The rows are laid out anew: a cell being typed goes into its row first.
    m_view->commitOpenEditor();
    m_rows->setCriteria(criteria);
    // Narrowed by the user, not by the dataset: it has settled, so the row moves at once.
    keepCurrentShown();
}

QLineEdit *DbGrid::findBox() const
{
    // This accessor and the find, filter and grouping methods below hand the call on to
    // GridFindFilter.
    return m_find->findBox();
}

void DbGrid::setFindBoxAlwaysShown(bool shown)
{
    m_find->setFindBoxAlwaysShown(shown);
}

void DbGrid::setFindText(const QString &text)
{
    m_find->setFindText(text);
}

QString DbGrid::findText() const
{
    return m_find->findText();
}

void DbGrid::setFilterRowVisible(bool visible)
{
    m_find->setFilterRowVisible(visible);
}

bool DbGrid::isFilterRowVisible() const
{
    return m_find->isFilterRowVisible();
}

QLineEdit *DbGrid::filterBox(const QString &field) const
{
    return m_find->filterBox(field);
}

void DbGrid::setFilterText(const QString &field, const QString &text)
{
    m_find->setFilterText(field, text);
}

QString DbGrid::filterText(const QString &field) const
{
    return m_find->filterText(field);
}

void DbGrid::clearFilters()
{
    m_find->clearFilters();
}

void DbGrid::setRowIndicatorVisible(bool visible)
{
    // The indicator starts hidden; see the constructor.
    if (m_indicator)
        m_indicator->setVisible(visible);
}

void DbGrid::setGroupingEnabled(bool enabled)
{
    m_find->setGroupingEnabled(enabled);
}

bool DbGrid::isGroupingEnabled() const
{
    return m_find->isGroupingEnabled();
}

QStringList DbGrid::groupFields() const
{
    return m_find->groupFields();
}

void DbGrid::setGroupFields(const QStringList &fields)
{
    m_find->setGroupFields(fields);
}

void DbGrid::groupBy(const QString &field)
{
    m_find->groupBy(field);
}

void DbGrid::ungroup(const QString &field)
{
    m_find->ungroup(field);
}

void DbGrid::incrementalSearch(const QString &typed)
{
    m_find->incrementalSearch(typed);
}

// ---------------------------------------------------------------- layout

std::vector<DbGrid::ColumnState> DbGrid::columnStates() const
{
    // Column states, sorting, resetting and choosing columns are handed on to GridColumnLayout.
    return m_layout->columnStates();
}

void DbGrid::applyColumnStates(const std::vector<ColumnState> &states)
{
    m_layout->applyColumnStates(states);
}

QString DbGrid::sortField() const
{
    return m_layout->sortField();
}

Qt::SortOrder DbGrid::sortOrder() const
{
    return m_layout->sortOrder();
}

void DbGrid::sortBy(const QString &field, Qt::SortOrder order)
{
    m_layout->sortBy(field, order);
}

void DbGrid::resetLayout()
{
    m_layout->resetLayout();
}

bool DbGrid::chooseColumns()
{
    return m_layout->chooseColumns();
}
