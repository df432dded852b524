/*
 * Reads and rewrites a DbGrid's column arrangement through the view's horizontal header, keyed by
 * each column's field. columnStates walks the header in visual order and reports field, width and
 * visibility. applyColumnStates first returns every section to its logical place, then moves the
 * listed columns to the front in list order. Hidden columns keep their last width in
 * m_hiddenWidths, because Qt's header reports a size of zero for a hidden section. resetLayout and
 * chooseColumns both build a state list and pass it to applyColumnStates, while sorting goes
 * through the rows model's criteria.
 */
#include "GridColumnLayout.h"

#include "ColumnChooser.h"
#include "GridFindFilter.h"
#include "GridFooter.h"
#include "GridHeader.h"
#include "GridRowsModel.h"
#include "GridView.h"

#include "db/Money.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <algorithm>
#include <set>

// Visual order, so the list runs left to right as the user sees it. Header sections beyond the
// defined columns are skipped.
std::vector<GridColumnLayout::ColumnState> GridColumnLayout::columnStates() const
{
    std::vector<ColumnState> states;
    const std::vector<GridColumn> &columns = m_grid.m_columns;
    const QHeaderView *header = m_grid.m_view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= int(columns.size()))
            continue;
        const bool hidden = header->isSectionHidden(logical);
        // A hidden column reports its remembered width, or its defined width when
        // applyColumnStates never hid it.
        int width = hidden ? m_hiddenWidths.value(logical, columns[logical].width)
                           : header->sectionSize(logical);
        states.push_back({columns[logical].field, width, !hidden});
    }
    return states;
}

void GridColumnLayout::applyColumnStates(const std::vector<ColumnState> &states)
{
    const std::vector<GridColumn> &columns = m_grid.m_columns;
    GridView *view = m_grid.m_view;
    QHeaderView *header = view->horizontalHeader();
    // When the header's section count differs from the defined columns, logical indexes would not
    // match columns, so nothing is changed.
    if (header->count() != int(columns.size()))
        return;
    // Undoes any earlier reordering so logical order is the baseline. Columns absent from states
    // then follow the listed ones in their defined order.
    for (int logical = 0; logical < header->count(); ++logical)
        header->moveSection(header->visualIndex(logical), logical);
    std::set<int> placed;
    int target = 0;
    for (const ColumnState &state : states) {
        const int logical = m_grid.columnOf(state.field);
        // Unknown fields and repeated fields are skipped, so target counts only distinct placed
        // columns. For example, states [b, a, b] put b at 0 and a at 1.
        if (logical < 0 || !placed.insert(logical).second)
            continue;
        header->moveSection(header->visualIndex(logical), target++);
        // A width of zero or less falls back to the defined width. chooseColumns passes 0 for a
        // field it found no width for.
        const int width = state.width > 0 ? state.width : columns[logical].width;
        // The section is shown while it is resized, so the width lands on a visible section. It is
        // hidden again afterwards when the state says so.
        view->setColumnHidden(logical, false);
        header->resizeSection(logical, width);
        view->setColumnHidden(logical, !state.visible);
        // Kept so that columnStates can report this width while the column stays hidden.
        if (!state.visible)
            m_hiddenWidths.insert(logical, width);
    }
    // The footer and the filter boxes follow column positions and widths, so they are redone after
    // the move.
    m_grid.m_footer->update();
    m_grid.m_header->placeFilterBoxes();
    // The find box searches the columns now shown.
    if (!m_grid.m_rows->criteria().findText.isEmpty()) {
        // Find fields are rebuilt from the find filter, and the criteria reapplied, only while a
        // find text is set. Without one, nothing depends on which columns are shown.
        db::ViewCriteria criteria = m_grid.m_rows->criteria();
        criteria.findFields = m_grid.m_find->findFields();
        m_grid.applyCriteria(criteria);
    }
}

// Maps the rows model's sort column back to its field. A negative or out-of-range column gives an
// empty string.
QString GridColumnLayout::sortField() const
{
    const int column = m_grid.m_rows->sortColumn();
    const std::vector<GridColumn> &columns = m_grid.m_columns;
    return column >= 0 && column < int(columns.size()) ? columns[column].field : QString();
}

Qt::SortOrder GridColumnLayout::sortOrder() const
{
    return m_grid.m_rows->sortOrder();
}

// An unknown or empty field gives column -1. That sets the header indicator to -1 and leaves
// criteria.sort empty, so no sort is applied.
void GridColumnLayout::sortBy(const QString &field, Qt::SortOrder order)
{
    const int column = m_grid.columnOf(field);
    {
        // The header's signals are blocked for this indicator change only. The sort itself is
        // applied through the criteria below.
        const QSignalBlocker quiet(m_grid.m_header);
        m_grid.m_header->setSortIndicator(column, order);
    }
    db::ViewCriteria criteria = m_grid.m_rows->criteria();
    criteria.sort.clear();
    if (column >= 0)
        criteria.sort.push_back({m_grid.m_columns[column].field, order == Qt::DescendingOrder});
    m_grid.applyCriteria(criteria);
}

int GridColumnLayout::moneyColumnWidth() const
{
    // Measured in the view's font from the display text of a fixed large negative amount, plus a
    // margin.
    const QString widest = Money::fromMinor(-999'999'999'990).displayText();
    return m_grid.m_view->fontMetrics().horizontalAdvance(widest) + 16;
}

// Forgets remembered hidden widths and builds the defined layout, with money columns widened to at
// least moneyColumnWidth. It then applies that layout and clears the sort.
void GridColumnLayout::resetLayout()
{
    m_hiddenWidths.clear();
    std::vector<ColumnState> defined;
    for (const GridColumn &column : m_grid.m_columns) {
        int width = column.width;
        if (column.editor == GridColumn::Editor::Money)
            width = std::max(width, moneyColumnWidth());
        defined.push_back({column.field, width, column.visible});
    }
    applyColumnStates(defined);
    sortBy({}, Qt::AscendingOrder);
}

// Returns false when the dialog is cancelled, leaving the layout untouched. Items are offered in
// the current visual order. Each chosen item takes its column's current width by field; a key not
// found gets 0, which applyColumnStates turns into the defined width.
bool GridColumnLayout::chooseColumns()
{
    std::vector<ColumnState> states = columnStates();
    std::vector<ColumnChooser::Item> items;
    for (const ColumnState &state : states) {
        const GridColumn &column = m_grid.m_columns[m_grid.columnOf(state.field)];
        items.push_back({state.field, column.caption, state.visible});
    }
    ColumnChooser chooser(&m_grid);
    chooser.setItems(items);
    if (chooser.exec() != QDialog::Accepted)
        return false;
    std::vector<ColumnState> chosen;
    for (const ColumnChooser::Item &item : chooser.items()) {
        const auto found = std::find_if(states.begin(), states.end(),
                                        [&](const ColumnState &s) { return s.field == item.key; });
        chosen.push_back({item.key, found != states.end() ? found->width : 0, item.visible});
    }
    applyColumnStates(chosen);
    return true;
}
