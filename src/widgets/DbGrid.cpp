#include "DbGrid.h"

#include "ColumnChooser.h"
#include "DateEdit.h"
#include "GridDelegate.h"
#include "GridFooter.h"
#include "GridView.h"
#include "LookupCombo.h"
#include "Prompts.h"

#include "db/Money.h"
#include "db/SqlValue.h"

#include <QApplication>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <set>

using db::Dataset;
using db::SqlValue::isNull;

namespace {

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    return a == b || a.toString() == b.toString();
}

} // namespace

DbGrid::DbGrid(QWidget *parent) : QWidget(parent)
{
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSortRole(Qt::EditRole);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);

    m_view = new GridView(this);
    m_view->setModel(m_proxy);
    m_delegate = new GridDelegate(this);
    m_view->setItemDelegate(m_delegate);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_view->setAlternatingRowColors(true);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_view->verticalHeader()->hide(); // the highlighted row marks the current one
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);

    m_footer = new GridFooter(this);
    m_footer->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    setFocusProxy(m_view);

    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DbGrid::onViewCurrentChanged);
    const auto repaintFooter = [this] { m_footer->update(); };
    connect(header, &QHeaderView::sectionResized, this, repaintFooter);
    connect(header, &QHeaderView::sectionMoved, this, repaintFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintFooter);
    connect(qApp, &QApplication::focusChanged, this, &DbGrid::onFocusChanged);
}

DbGrid::~DbGrid()
{
    disconnect(qApp, nullptr, this, nullptr);
    for (const auto &connection : m_datasetConnections)
        disconnect(connection);
}

QTableView *DbGrid::view() const
{
    return m_view;
}

void DbGrid::setDataset(Dataset *dataset)
{
    for (const auto &connection : m_datasetConnections)
        disconnect(connection);
    m_datasetConnections.clear();
    m_proxy->setSourceModel(nullptr);
    delete m_model;
    m_model = nullptr;
    m_dataset = dataset;
    if (!dataset)
        return;
    m_model = new db::DatasetModel(dataset, this);
    m_proxy->setSourceModel(m_model);
    applyColumns();
    const auto repaint = [this] {
        m_footer->update();
        m_view->viewport()->update();
    };
    m_datasetConnections = {
        connect(dataset, &Dataset::currentChanged, this, &DbGrid::syncFromDataset),
        connect(dataset, &Dataset::currentChanged, this, repaint),
        connect(dataset, &Dataset::rowsReset, this, repaint),
        connect(dataset, &Dataset::rowChanged, this, repaint),
    };
    syncFromDataset();
}

void DbGrid::setColumns(const std::vector<GridColumn> &columns)
{
    m_columns = columns;
    applyColumns();
}

void DbGrid::applyColumns()
{
    bool footer = false;
    for (const GridColumn &column : m_columns)
        footer = footer || column.footer != GridColumn::Footer::None;
    m_footer->setVisible(footer);
    if (!m_model)
        return;
    std::vector<db::DatasetModel::Column> modelColumns;
    for (const GridColumn &column : m_columns)
        modelColumns.push_back({column.field, column.caption, column.visible, column.readOnly});
    m_model->setColumns(modelColumns);
    resetLayout();
}

const GridColumn *DbGrid::column(int modelColumn) const
{
    return modelColumn >= 0 && modelColumn < int(m_columns.size()) ? &m_columns[modelColumn] : nullptr;
}

int DbGrid::columnOf(const QString &field) const
{
    for (int i = 0; i < int(m_columns.size()); ++i) {
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void DbGrid::setEmptyText(const QString &text)
{
    m_emptyText = text;
    m_view->viewport()->update();
}

void DbGrid::setAppendOnLastRow(bool on, std::function<bool()> condition)
{
    m_appendOnLastRow = on;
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
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        rows.append(sourceRow(index));
    std::sort(rows.begin(), rows.end());
    return rows;
}

int DbGrid::sourceRow(const QModelIndex &viewIndex) const
{
    return viewIndex.isValid() ? m_proxy->mapToSource(viewIndex).row() : -1;
}

QModelIndex DbGrid::viewIndex(int row, int modelColumn) const
{
    return m_model ? m_proxy->mapFromSource(m_model->index(row, modelColumn)) : QModelIndex();
}

// ---------------------------------------------------------------- current row, both ways

void DbGrid::syncFromDataset()
{
    if (m_syncing || !m_dataset || !m_model)
        return;
    const int row = m_dataset->currentRow();
    const QModelIndex current = m_view->currentIndex();
    if (row < 0 || sourceRow(current) == row)
        return;
    // An editor still open belongs to the row the dataset has just left.
    m_view->discardOpenEditor();
    int column = current.isValid() ? current.column() : -1;
    if (column < 0 || m_view->isColumnHidden(column)) {
        const QHeaderView *header = m_view->horizontalHeader();
        for (int visual = 0; visual < header->count() && column < 0; ++visual) {
            if (!header->isSectionHidden(header->logicalIndex(visual)))
                column = header->logicalIndex(visual);
        }
    }
    const QModelIndex target = viewIndex(row, std::max(column, 0));
    const QScopedValueRollback guard(m_syncing, true);
    m_view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect
                                                          | QItemSelectionModel::Rows);
    m_view->scrollTo(target);
}

void DbGrid::onViewCurrentChanged(const QModelIndex &current, const QModelIndex &)
{
    if (m_syncing || !m_dataset)
        return;
    const int row = sourceRow(current);
    if (row < 0 || row == m_dataset->currentRow())
        return;
    const QScopedValueRollback guard(m_syncing, true);
    QString error;
    bool moved = tryPost(&error);
    if (moved) {
        try {
            moved = m_dataset->moveTo(row);
        } catch (const db::DbError &e) {
            error = e.displayText();
            moved = false;
        }
    }
    if (!moved) {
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
    if (!old || !now || !isEditing())
        return;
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
           && (m_dataset->state() == Dataset::State::Edit || m_dataset->state() == Dataset::State::Insert);
}

bool DbGrid::tryPost(QString *error)
{
    m_view->commitOpenEditor();
    if (!isEditing())
        return true;
    const int row = m_dataset->currentRow();
    try {
        m_dataset->post();
    } catch (const db::DbError &e) {
        *error = e.displayText();
        return false;
    }
    try {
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
    showError(error);
    return false;
}

void DbGrid::cancel()
{
    m_view->discardOpenEditor();
    if (isEditing())
        m_dataset->cancel();
    syncFromDataset();
}

bool DbGrid::appendRow()
{
    if (!m_dataset || !m_dataset->isActive() || m_dataset->isReadOnly() || !post())
        return false;
    try {
        m_dataset->append();
        Q_EMIT rowAppended(m_dataset->currentRow());
    } catch (const db::DbError &e) {
        showError(e.displayText());
        return false;
    }
    return true;
}

bool DbGrid::setCellValue(const QModelIndex &index, const QVariant &value)
{
    if (sameValue(index.data(Qt::EditRole), value))
        return true;
    try {
        m_proxy->setData(index, value, Qt::EditRole);
    } catch (const db::DbError &e) {
        showError(e.displayText());
        return false;
    }
    return true;
}

void DbGrid::showError(const QString &text)
{
    Prompts::instance().message(this, text, {}, Prompts::Icon::Critical);
}

QList<int> DbGrid::editableColumns() const
{
    QList<int> result;
    if (!m_dataset || m_dataset->isReadOnly())
        return result;
    const QHeaderView *header = m_view->horizontalHeader();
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
    const QModelIndex index = m_proxy->index(viewRow, modelColumn);
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
    const GridColumn *column = this->column(modelColumn);
    if (edit && m_view->currentIndex() == index && column && column->editor != GridColumn::Editor::Check)
        m_view->edit(index);
}

void DbGrid::advance(bool forward, bool fromEditor)
{
    const QPersistentModelIndex current = m_view->currentIndex();
    const QList<int> columns = editableColumns();
    if (!current.isValid() || columns.isEmpty())
        return;
    const QHeaderView *header = m_view->horizontalHeader();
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
    const int row = current.row() + (forward ? 1 : -1);
    if (row >= 0 && row < m_proxy->rowCount()) {
        focusCell(row, forward ? columns.first() : columns.last(), fromEditor);
        return;
    }
    if (forward && m_appendOnLastRow && (!m_appendCondition || m_appendCondition()) && appendRow())
        focusCell(m_view->currentIndex().row(), columns.first(), true);
}

// ---------------------------------------------------------------- what is shown

QString DbGrid::formatValue(const GridColumn &column, const QVariant &value)
{
    if (isNull(value))
        return {};
    switch (column.editor) {
    case GridColumn::Editor::Date: {
        const QDate date = db::SqlValue::toDate(value);
        return date.isValid() ? DateEdit::toText(date) : value.toString();
    }
    case GridColumn::Editor::Money: {
        bool ok = false;
        const Money money = Money::fromStored(value, &ok);
        return ok ? money.displayText() : db::DatasetModel::displayText(value);
    }
    case GridColumn::Editor::Check:
        return db::SqlValue::toFlag(value) ? QStringLiteral("1") : QStringLiteral("0");
    case GridColumn::Editor::Lookup: {
        const QString text = LookupCombo::textOf(column.lookup, column.lookupKey, column.lookupList, value);
        return text.isEmpty() ? db::DatasetModel::displayText(value) : text;
    }
    default:
        return db::DatasetModel::displayText(value);
    }
}

QString DbGrid::displayText(int row, const QString &field) const
{
    if (!m_dataset)
        return {};
    const QVariant value = m_dataset->value(row, field);
    const GridColumn *column = this->column(columnOf(field));
    return column ? formatValue(*column, value) : db::DatasetModel::displayText(value);
}

QString DbGrid::footerText(const QString &field) const
{
    const GridColumn *column = this->column(columnOf(field));
    if (!m_dataset || !column)
        return {};
    switch (column->footer) {
    case GridColumn::Footer::Count:
        return QString::number(m_dataset->count(field));
    case GridColumn::Footer::Sum:
        return sumText(*column, shownRows());
    default:
        return {};
    }
}

QString DbGrid::sumText(const GridColumn &column, const QList<int> &rows) const
{
    const int col = m_dataset ? m_dataset->fieldIndex(column.field) : -1;
    if (col < 0)
        return {};
    // Money adds exactly; a sum of doubles would show its binary noise.
    if (column.editor == GridColumn::Editor::Money) {
        Money total;
        for (int row : rows)
            total += Money::fromStored(m_dataset->valueAt(row, col));
        return total.displayText();
    }
    if (column.editor == GridColumn::Editor::Integer) {
        qint64 total = 0;
        for (int row : rows)
            total += db::SqlValue::toInt(m_dataset->valueAt(row, col));
        return QString::number(total);
    }
    long double total = 0;
    for (int row : rows)
        total += db::SqlValue::toDouble(m_dataset->valueAt(row, col));
    return db::DatasetModel::displayText(QVariant(double(total)));
}

QList<int> DbGrid::shownRows() const
{
    QList<int> rows;
    if (!m_model)
        return rows;
    const int count = m_proxy->rowCount();
    rows.reserve(count);
    for (int viewRow = 0; viewRow < count; ++viewRow) {
        const int row = sourceRow(m_proxy->index(viewRow, 0));
        if (row >= 0)
            rows.append(row);
    }
    return rows;
}

// ---------------------------------------------------------------- layout

std::vector<DbGrid::ColumnState> DbGrid::columnStates() const
{
    std::vector<ColumnState> states;
    const QHeaderView *header = m_view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= int(m_columns.size()))
            continue;
        const bool hidden = header->isSectionHidden(logical);
        int width = hidden ? m_hiddenWidths.value(logical, m_columns[logical].width)
                           : header->sectionSize(logical);
        states.push_back({m_columns[logical].field, width, !hidden});
    }
    return states;
}

void DbGrid::applyColumnStates(const std::vector<ColumnState> &states)
{
    QHeaderView *header = m_view->horizontalHeader();
    if (header->count() != int(m_columns.size()))
        return;
    for (int logical = 0; logical < header->count(); ++logical)
        header->moveSection(header->visualIndex(logical), logical);
    std::set<int> placed;
    int target = 0;
    for (const ColumnState &state : states) {
        const int logical = columnOf(state.field);
        if (logical < 0 || !placed.insert(logical).second)
            continue;
        header->moveSection(header->visualIndex(logical), target++);
        const int width = state.width > 0 ? state.width : m_columns[logical].width;
        m_view->setColumnHidden(logical, false);
        header->resizeSection(logical, width);
        m_view->setColumnHidden(logical, !state.visible);
        if (!state.visible)
            m_hiddenWidths.insert(logical, width);
    }
    m_footer->update();
}

QString DbGrid::sortField() const
{
    const int column = m_proxy->sortColumn();
    return column >= 0 && column < int(m_columns.size()) ? m_columns[column].field : QString();
}

Qt::SortOrder DbGrid::sortOrder() const
{
    return m_proxy->sortOrder();
}

void DbGrid::sortBy(const QString &field, Qt::SortOrder order)
{
    const int column = columnOf(field);
    m_view->horizontalHeader()->setSortIndicator(column, order);
    m_proxy->sort(column, order);
}

int DbGrid::moneyColumnWidth() const
{
    const QString widest = Money::fromMinor(-999'999'999'990).displayText();
    return m_view->fontMetrics().horizontalAdvance(widest) + 16;
}

void DbGrid::resetLayout()
{
    m_hiddenWidths.clear();
    std::vector<ColumnState> defined;
    for (const GridColumn &column : m_columns) {
        int width = column.width;
        if (column.editor == GridColumn::Editor::Money)
            width = std::max(width, moneyColumnWidth());
        defined.push_back({column.field, width, column.visible});
    }
    applyColumnStates(defined);
    sortBy({});
}

bool DbGrid::chooseColumns()
{
    std::vector<ColumnState> states = columnStates();
    std::vector<ColumnChooser::Item> items;
    for (const ColumnState &state : states)
        items.push_back({state.field, m_columns[columnOf(state.field)].caption, state.visible});
    ColumnChooser chooser(this);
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
