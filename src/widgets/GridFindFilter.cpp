/*
 * Turns the find box text, the per-column filter texts and the grouping fields into a
 * db::ViewCriteria and hands it to the grid through applyCriteria. Each change starts from the
 * criteria the rows model holds now, so the parts it does not touch are kept. Filter texts are
 * kept by field in m_filterTexts and rebuilt into filters in column order on every change. The
 * model's find preparation is folded into one queued call and runs only while the find box is
 * offered. Incremental search keeps its typed prefix only while keys come within the keyboard
 * input interval.
 */
#include "GridFindFilter.h"

#include "DateEdit.h"
#include "DbGrid.h"
#include "GridGroupPanel.h"
#include "GridHeader.h"
#include "GridRowsModel.h"
#include "GridView.h"

#include "db/Money.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>

GridFindFilter::GridFindFilter(DbGrid &grid) : QObject(&grid), m_grid(grid)
{
    m_findBar = new QWidget(&grid);
    m_findBar->setObjectName(QStringLiteral("findPanel"));
    m_findBox = new QLineEdit(m_findBar);
    m_findBox->setObjectName(QStringLiteral("findBox"));
    m_findBox->setPlaceholderText(QStringLiteral("Enter text to search..."));
    m_findBox->setClearButtonEnabled(true);
    // Filtered so that Escape, Down and Enter are handled in eventFilter before the line edit acts
    // on them.
    m_findBox->installEventFilter(this);
    auto *findLayout = new QHBoxLayout(m_findBar);
    findLayout->setContentsMargins(2, 2, 2, 2);
    findLayout->addWidget(m_findBox);
    m_findBar->hide();
    // Every keystroke applies the criteria again; setFindText sets the box only when its text
    // differs, so this signal does not loop.
    connect(m_findBox, &QLineEdit::textChanged, this, &GridFindFilter::setFindText);
    auto *findShortcut = new QShortcut(QKeySequence::Find, &grid);
    findShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(findShortcut, &QShortcut::activated, this, [this] {
        m_findBar->show();
        m_findBox->setFocus();
        m_findBox->selectAll();
        // The bar is shown before prepareFind, because the queued call checks the bar's visibility
        // and would otherwise do nothing.
        prepareFind();
    });
    // A list read anew, or its columns changed: what the find box matches is made again.
    connect(m_grid.m_rows, &QAbstractItemModel::modelReset, this, &GridFindFilter::prepareFind);
}

void GridFindFilter::prepareFind()
{
    // Several resets or shortcut presses before the queued call runs give a single prepare.
    if (m_prepareScheduled)
        return;
    m_prepareScheduled = true;
    // Once the window has shown the list, and only where a find box is offered.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the model works, so a reset that comes during or after the prepare
        // schedules a new one.
        m_prepareScheduled = false;
        if (m_findBoxAlwaysShown || !m_findBar->isHidden())
            m_grid.m_rows->prepareFind(findFields());
    });
}

QStringList GridFindFilter::findFields() const
{
    // The columns shown as text: a masked one would tell its secret a letter at a time, and a
    // check box shows no text to find.
    QStringList fields;
    const std::vector<GridColumn> &columns = m_grid.m_columns;
    const QHeaderView *header = m_grid.m_view->horizontalHeader();
    // Walked in visual order, so the fields follow the on-screen order and the first one is the
    // leftmost column shown; incrementalSearch relies on this.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // Header sections past the end of m_columns are skipped.
        if (logical < int(columns.size()) && !header->isSectionHidden(logical)
            && !columns[logical].masked && columns[logical].editor != GridColumn::Editor::Check)
            fields.append(columns[logical].field);
    }
    return fields;
}

void GridFindFilter::setFindBoxAlwaysShown(bool shown)
{
    m_findBoxAlwaysShown = shown;
    // When it is not always shown, the bar stays visible while the box holds text.
    m_findBar->setVisible(shown || !m_findBox->text().isEmpty());
    if (shown)
        prepareFind();
}

void GridFindFilter::setFindText(const QString &text)
{
    // The blocker stops textChanged from calling this method again when the text comes from code.
    if (m_findBox->text() != text) {
        const QSignalBlocker quiet(m_findBox);
        m_findBox->setText(text);
    }
    if (!text.isEmpty())
        m_findBar->show();
    db::ViewCriteria criteria = m_grid.m_rows->criteria();
    // Trimmed, so text made only of spaces clears the find, and findFields is then emptied as
    // well.
    criteria.findText = text.trimmed();
    criteria.findFields = criteria.findText.isEmpty() ? QStringList() : findFields();
    m_grid.applyCriteria(criteria);
}

QString GridFindFilter::findText() const
{
    return m_findBox->text();
}

void GridFindFilter::setFilterRowVisible(bool visible)
{
    m_grid.m_header->setFilterRowVisible(visible);
    // Hiding the row drops every filter text and filter; showing it leaves the criteria as they
    // are.
    if (!visible) {
        m_filterTexts.clear();
        db::ViewCriteria criteria = m_grid.m_rows->criteria();
        criteria.filters.clear();
        m_grid.applyCriteria(criteria);
    }
}

bool GridFindFilter::isFilterRowVisible() const
{
    return m_grid.m_header->isFilterRowVisible();
}

QLineEdit *GridFindFilter::filterBox(const QString &field) const
{
    return m_grid.m_header->filterBox(m_grid.columnOf(field));
}

db::ViewCriteria::Filter GridFindFilter::filterOf(const QString &field, const QString &text) const
{
    using Match = db::ViewCriteria::Match;
    db::ViewCriteria::Filter filter;
    filter.field = field;
    filter.text = text;
    const GridColumn *definition = m_grid.column(m_grid.columnOf(field));
    // A field that is not a column is matched as text.
    switch (definition ? definition->editor : GridColumn::Editor::Text) {
    case GridColumn::Editor::Integer:
    case GridColumn::Editor::Money:
    case GridColumn::Editor::Check:
        filter.match = Match::Number;
        // Text that does not parse leaves number unset, and setFilterText then puts a tooltip on
        // the box. Check columns compare as numbers, so "1" and "0" match ticks.
        if (const auto number = Money::parse(text))
            filter.number = number->toDouble();
        break;
    case GridColumn::Editor::Date: {
        filter.match = Match::Day;
        const QString typed = text.trimmed();
        // Tried in turn: the grid's own short date form, then the locale's short form, then ISO.
        // The first valid date wins.
        filter.day = QLocale().toDate(typed, DateEdit::shortFormat());
        if (!filter.day.isValid())
            filter.day = QLocale().toDate(typed, QLocale::ShortFormat);
        if (!filter.day.isValid())
            filter.day = QDate::fromString(typed, Qt::ISODate);
        break;
    }
    default:
        filter.match = Match::Contains;
        break;
    }
    return filter;
}

void GridFindFilter::setFilterText(const QString &field, const QString &text)
{
    const int logical = m_grid.columnOf(field);
    if (logical < 0)
        return;
    const std::vector<GridColumn> &columns = m_grid.m_columns;
    // Keyed by the column's own field, because the loop below looks texts up by each.field,
    // whatever form of the name the caller passed.
    const QString key = columns[logical].field;
    if (text.isEmpty())
        m_filterTexts.remove(key);
    else
        m_filterTexts.insert(key, text);
    // Blocked so that setting the box's text does not raise its change signals.
    if (QLineEdit *box = m_grid.m_header->filterBox(logical); box && box->text() != text) {
        const QSignalBlocker quiet(box);
        box->setText(text);
    }
    // In column order, so a filter typed on keeps its place and narrows what is shown.
    db::ViewCriteria criteria = m_grid.m_rows->criteria();
    criteria.filters.clear();
    for (const GridColumn &each : columns) {
        const auto typed = m_filterTexts.constFind(each.field);
        if (typed != m_filterTexts.constEnd())
            criteria.filters.push_back(filterOf(each.field, *typed));
    }
    // A number or date filter that could not be read gets a tooltip saying no row matches. The
    // others get an empty tooltip, which clears one left from before.
    for (const db::ViewCriteria::Filter &filter : criteria.filters) {
        const bool unreadable = (filter.match == db::ViewCriteria::Match::Number && !filter.number)
                                || (filter.match == db::ViewCriteria::Match::Day
                                    && !filter.day.isValid());
        if (QLineEdit *box = filterBox(filter.field))
            box->setToolTip(unreadable ? QStringLiteral("Not a number or a date: no row matches.")
                                       : QString());
    }
    m_grid.applyCriteria(criteria);
}

QString GridFindFilter::filterText(const QString &field) const
{
    const int logical = m_grid.columnOf(field);
    // The same keying as setFilterText: the text is looked up by the column's defined field.
    return logical < 0 ? QString() : m_filterTexts.value(m_grid.m_columns[logical].field);
}

void GridFindFilter::clearFilters()
{
    m_filterTexts.clear();
    // The boxes are cleared quietly, so a single set of criteria is applied at the end instead of
    // one per box.
    for (int logical = 0; logical < int(m_grid.m_columns.size()); ++logical) {
        if (QLineEdit *box = m_grid.m_header->filterBox(logical)) {
            const QSignalBlocker quiet(box);
            box->clear();
        }
    }
    {
        const QSignalBlocker quiet(m_findBox);
        m_findBox->clear();
    }
    // The bar stays only when it is always shown.
    m_findBar->setVisible(m_findBoxAlwaysShown);
    db::ViewCriteria criteria = m_grid.m_rows->criteria();
    criteria.findText.clear();
    criteria.findFields.clear();
    criteria.filters.clear();
    m_grid.applyCriteria(criteria);
}

void GridFindFilter::setGroupingEnabled(bool enabled)
{
    m_groupingEnabled = enabled;
    m_grid.m_groupPanel->setVisible(enabled);
    m_grid.m_groupPanel->refresh();
}

QStringList GridFindFilter::groupFields() const
{
    return m_grid.m_rows->criteria().groupFields;
}

void GridFindFilter::setGroupFields(const QStringList &fields)
{
    // Unknown fields are dropped and repeats keep their first place. For example {"B","A","B"}
    // becomes {"B","A"} when both are columns.
    QStringList known;
    for (const QString &field : fields) {
        const int logical = m_grid.columnOf(field);
        if (logical >= 0 && !known.contains(m_grid.m_columns[logical].field))
            known.append(m_grid.m_columns[logical].field);
    }
    db::ViewCriteria criteria = m_grid.m_rows->criteria();
    criteria.groupFields = known;
    m_grid.applyCriteria(criteria);
    // Refreshed after the criteria are applied, because refresh reads the group fields back from
    // the grid.
    m_grid.m_groupPanel->refresh();
}

void GridFindFilter::groupBy(const QString &field)
{
    // Grouping by a field already grouped leaves the list as it was, since setGroupFields drops
    // repeats.
    setGroupFields(groupFields() << field);
}

void GridFindFilter::ungroup(const QString &field)
{
    QStringList fields = groupFields();
    // Compared without case, so the field is removed whatever form of its name the caller passed.
    fields.removeIf(
        [&](const QString &each) { return each.compare(field, Qt::CaseInsensitive) == 0; });
    setGroupFields(fields);
}

void GridFindFilter::incrementalSearch(const QString &typed)
{
    // A pause longer than the platform's keyboard input interval starts a new search from empty.
    if (!m_typedAt.isValid() || m_typedAt.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_typedAt.start();
    QString wanted = m_typed;
    // A backspace shortens the prefix by one character instead of adding to it.
    if (typed == QLatin1String("\b"))
        wanted.chop(1);
    else
        wanted += typed;
    if (wanted.isEmpty()) {
        m_typed.clear();
        return;
    }
    GridRowsModel *rows = m_grid.m_rows;
    QModelIndex current = m_grid.m_view->currentIndex();
    // Searches the current column, or else the leftmost find field when no cell is current.
    int column = current.isValid() ? current.column() : -1;
    if (column < 0 && !findFields().isEmpty())
        column = m_grid.columnOf(findFields().first());
    if (column < 0)
        return;
    const int count = rows->rowCount();
    // Scans from the top and stops at the first data row that matches; group rows are skipped.
    for (int row = 0; row < count; ++row) {
        if (!m_grid.isDataRow(row))
            continue;
        // Maps the grid row to its dataset row, since cellText reads the dataset.
        const int datasetRow = m_grid.sourceRow(rows->index(row, column));
        if (rows->cellText(datasetRow, column).startsWith(wanted, Qt::CaseInsensitive)) {
            // The prefix is kept only on a match. If "ab" matched and "x" does not, the next key
            // extends "ab".
            m_typed = wanted;
            m_grid.focusCell(row, column, false);
            return;
        }
    }
    // No row starts so: the text found so far stays.
}

bool GridFindFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_findBox && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Clearing the box raises textChanged, which removes the find; the bar hides unless it is
        // always shown.
        if (key->key() == Qt::Key_Escape) {
            m_findBox->clear();
            if (!m_findBoxAlwaysShown) {
                m_findBar->hide();
                m_grid.m_view->setFocus();
            }
            return true;
        }
        // Down and Enter keep the find and move focus to the grid.
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return
            || key->key() == Qt::Key_Enter) {
            m_grid.m_view->setFocus();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
