#pragma once

#include "GridColumn.h"

#include "db/Dataset.h"
#include "db/DatasetModel.h"
#include "db/ViewCriteria.h"

#include "db/StaleRowError.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QTableView;
class GridGroupPanel;
class GridHeader;
class GridRowIndicator;
class GridRowsModel;
class GridView;
class GridDelegate;
class GridFooter;
class GridFindFilter;
class GridColumnLayout;

// The program's data grid: a table over a dataset whose selected row is the dataset's current
// row (both ways), with typed editors, a footer of sums, client-side sorting, user-arranged
// columns and row-wise editing.
//
// What it shows of the rows is its own business, never the dataset's or its SQL's: a find box
// (the text of the visible columns shown as text, never a masked one), a filter row under the
// header (a text contained, a number or a date by value; all must hold), typing in a read-only
// column jumps to the first row that starts with it, and grouping by columns (dragged to the
// group panel or chosen in the header's menu), with each group's row count and sums.
// criteria() gives all of it as plain values.
// The current row is always one the grid shows: moving through the rows shown moves the
// dataset's current row, and when the find box or a filter hides it, the dataset moves to the
// nearest row still shown. With nothing shown the grid has no current row (hasCurrentRow()),
// and commands on the selected row wait for one.
//
// Editing:
//  - a row is posted when the user leaves it, when the focus leaves the grid, and by Enter or
//    Tab past its last editable cell; rowPosted() follows each successful post;
//  - a new row is shown and current, with the keyboard in its first editable cell;
//  - Esc in a cell editor drops that cell's typing, Esc outside one cancels the row's edit;
//  - a failed post shows its error and keeps the row in edit.
class DbGrid : public QWidget
{
    Q_OBJECT
public:
    // A column's place in the user's arrangement (visual order).
    struct ColumnState
    {
        QString field;
        int width = 0;
        bool visible = true;
        bool operator==(const ColumnState &) const = default;
    };

    explicit DbGrid(QWidget *parent = nullptr);
    ~DbGrid() override;

    void setDataset(db::Dataset *dataset);
    db::Dataset *dataset() const { return m_dataset; }
    // The defined columns, in their defined order; also the layout resetLayout() returns to.
    void setColumns(const std::vector<GridColumn> &columns);
    const std::vector<GridColumn> &columns() const { return m_columns; }
    const GridColumn *column(int modelColumn) const;
    int columnOf(const QString &field) const;
    // The caption of the field's column, empty when the grid has no such column.
    QString captionOf(const QString &field) const;

    QTableView *view() const;
    db::DatasetModel *model() const { return m_model; }

    // Text shown over an empty grid.
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }

    // Enter or Tab past the last cell of the last row appends a row (when condition, if given,
    // says yes), so rows can be typed one after another.
    void setAppendOnLastRow(bool on, std::function<bool()> condition = {});
    void setMultiSelect(bool on);
    // Dataset rows of the selected grid rows, ascending.
    QList<int> selectedRows() const;

    // --- finding and filtering ---
    // The find box ("search panel") above the grid: shown always, or on Ctrl+F only.
    void setFindBoxAlwaysShown(bool shown);
    QLineEdit *findBox() const;
    void setFindText(const QString &text);
    QString findText() const;
    void setFilterRowVisible(bool visible);
    bool isFilterRowVisible() const;
    // A column's box in the filter row; null without a filter row.
    QLineEdit *filterBox(const QString &field) const;
    void setFilterText(const QString &field, const QString &text);
    QString filterText(const QString &field) const;
    // Empties the find box and the filter row.
    void clearFilters();
    // The narrow column that marks the current row.
    void setRowIndicatorVisible(bool visible);

    // --- grouping ---
    // Shows the group panel and offers grouping in the header's menu.
    void setGroupingEnabled(bool enabled);
    bool isGroupingEnabled() const;
    QStringList groupFields() const;
    void setGroupFields(const QStringList &fields);
    // Adds a level of grouping by the field, below the others.
    void groupBy(const QString &field);
    void ungroup(const QString &field);

    // Everything above, as plain values.
    const db::ViewCriteria &criteria() const;
    GridRowsModel *rows() const { return m_rows; }

    // --- editing ---
    // Writes an open cell editor into the row and posts it. False (after showing the error)
    // when the post failed; the row then stays in edit.
    bool post();
    // Posts every grid inside the window that holds typing (an open cell editor or a row in
    // edit), as the window closes. False as soon as one refuses (its error or question shown):
    // the window then stays, and the typing with it.
    static bool postAll(QWidget *window);
    // Drops an open cell editor and cancels the row's edit.
    void cancel();
    // Posts the row being edited, then appends a new one; rowAppended() lets the window fill
    // its defaults. The new row is current and shown and, on a grid on screen, the keyboard is
    // in its first editable cell. False when the post failed.
    bool appendRow();
    bool isEditing() const;
    // What the question about a row refused because it changed or went elsewhere calls the row
    // (dataset row in, e.g. its item's name out); unnamed without it.
    void setRowName(std::function<QString(int row)> name) { m_rowName = std::move(name); }

    // --- what is shown ---
    QString displayText(int row, const QString &field) const; // dataset row
    // A footer's sum or count over the rows shown; money and whole numbers add exactly.
    QString footerText(const QString &field) const;
    // Dataset rows in the order the grid shows them.
    QList<int> shownRows() const;
    // The view's row of the dataset's current row, -1 when it is not shown.
    int currentViewRow() const;
    // Whether the grid shows a current row: what commands on "the selected row" act on.
    bool hasCurrentRow() const { return currentViewRow() >= 0; }
    enum class RowState { Browsing, Editing, Inserting };
    RowState rowState() const;

    // --- layout ---
    std::vector<ColumnState> columnStates() const;
    // Columns named here take this order, width and visibility; the others follow in their
    // defined order. Unknown fields are skipped.
    void applyColumnStates(const std::vector<ColumnState> &states);
    QString sortField() const; // empty when the rows are in the dataset's order
    Qt::SortOrder sortOrder() const;
    void sortBy(const QString &field, Qt::SortOrder order = Qt::AscendingOrder);
    void resetLayout();
    // The column chooser "اعداد شكل الجدول"; true when the user changed the columns.
    bool chooseColumns();

Q_SIGNALS:
    // Enter or Tab has written a cell editor's text into the dataset row and closed the
    // editor: the place for look-ups, which may open dialogs.
    void cellCommitted(int row, const QString &field);
    void rowPosted(int row);
    void rowAppended(int row);
    // The current row shown is another one, or there is none now.
    void currentRowChanged();
    // The find text, a filter, the sort or the grouping changed.
    void criteriaChanged();

private:
    friend class GridColumnLayout;
    friend class GridFindFilter;
    friend class GridView;
    friend class GridDelegate;
    friend class GridFooter;
    friend class GridHeader;

    int sourceRow(const QModelIndex &viewIndex) const;
    QModelIndex viewIndex(int row, int modelColumn) const;
    QList<int> editableColumns() const; // model columns in visual order
    void syncFromDataset();
    void showDatasetRow();
    // What is shown was laid out anew: the current row stays on a row shown.
    void onRowsLaidOut();
    void keepCurrentShown();
    void rememberShownRows();
    void noteCurrentRow();
    void onViewCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void onFocusChanged(QWidget *old, QWidget *now);
    void advance(bool forward, bool fromEditor);
    void focusCell(int viewRow, int modelColumn, bool edit);
    bool tryPost(QString *error);
    // Shows a refused post; a row changed or deleted elsewhere since it was read is offered to
    // be read again instead.
    void showError(const QString &text);
    struct StaleRow
    {
        db::StaleRowError error;
        QString name; // the row's name, empty when the grid gives none
    };
    void offerReread(const StaleRow &stale);
    // Writes a cell's new value into the row; false after showing the error.
    bool setCellValue(const QModelIndex &viewIndex, const QVariant &value);
    void applyColumns();
    void applyCriteria(db::ViewCriteria criteria);
    // Typing in a column that cannot be edited: the first row starting with the typed text.
    void incrementalSearch(const QString &typed);
    bool isDataRow(int viewRow) const;
    void repaintIndicator();

    QPointer<db::Dataset> m_dataset;
    db::DatasetModel *m_model = nullptr;
    GridRowsModel *m_rows = nullptr;
    GridHeader *m_header = nullptr;
    QPointer<GridRowIndicator> m_indicator; // a window may put its own header there
    GridGroupPanel *m_groupPanel = nullptr;
    GridFindFilter *m_find = nullptr;
    std::unique_ptr<GridColumnLayout> m_layout;
    GridView *m_view = nullptr;
    GridDelegate *m_delegate = nullptr;
    GridFooter *m_footer = nullptr;
    std::vector<GridColumn> m_columns;
    std::vector<QMetaObject::Connection> m_datasetConnections;
    QString m_emptyText;
    bool m_appendOnLastRow = false;
    std::function<bool()> m_appendCondition;
    bool m_syncing = false;
    std::vector<int> m_shownBefore; // the rows shown when the current row last was among them
    int m_currentBefore = -1;
    int m_noted = -1; // the dataset row last told as current, -1 for none
    bool m_keepShownScheduled = false;
    // The last post refused because the row changed or went elsewhere, until it is shown.
    std::optional<StaleRow> m_staleRow;
    // A post was refused and said during the event being handled now; closing the window in
    // that same step does not ask again.
    bool m_refusedThisStep = false;
    std::function<QString(int row)> m_rowName;
};
