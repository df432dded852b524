#include "CopyGrid.h"

#include "core/ErrorReporter.h"
#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "db/Statement.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/Prompts.h"

#include <QLabel>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

using db::Dataset;

namespace {

const QString kDate = QStringLiteral("Date");

bool isEmptyValue(const QVariant &value)
{
    return db::SqlValue::isNull(value) || value.toString().trimmed().isEmpty();
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (isEmptyValue(a) || isEmptyValue(b))
        return isEmptyValue(a) && isEmptyValue(b);
    return a == b || a.toString() == b.toString();
}

} // namespace

CopyGrid::CopyGrid(db::Connection &conn, DbGrid *grid, const QString &keyField, QObject *parent)
    : QObject(parent), m_conn(conn), m_grid(grid), m_key(keyField)
{
    connect(grid, &DbGrid::rowPosted, this, &CopyGrid::onRowPosted);
    connect(grid, &DbGrid::rowAppended, this, &CopyGrid::onRowAppended);
}

CopyGrid::~CopyGrid()
{
    if (m_grid)
        m_grid->setDataset(nullptr);
}

DbGrid *CopyGrid::grid() const
{
    return m_grid;
}

void CopyGrid::setWriter(Writer writer)
{
    m_writer = [writer = std::move(writer)](const Row &row) { return Stored{writer(row), {}}; };
}

void CopyGrid::attachNavigator(DbNavigator *navigator)
{
    m_navigator = navigator;
    navigator->setGrid(m_grid);
    if (m_rows)
        navigator->setDataset(m_rows.get());
    // The navigator's own delete would only drop the row from the copy.
    QToolButton *remove = navigator->button(DbNavigator::Delete);
    disconnect(remove, &QToolButton::clicked, navigator, nullptr);
    connect(remove, &QToolButton::clicked, this, [this, navigator] { removeCurrent(navigator); });
}

bool CopyGrid::hasDate(const Dataset &rows)
{
    return rows.currentRow() >= 0 && rows.hasField(kDate) && !isEmptyValue(rows.value(kDate));
}

CopyGrid::Row CopyGrid::rowOf(int row) const
{
    const Dataset *rows = m_rows.get();
    return [rows, row](const QString &field) {
        return rows && rows->hasField(field) ? rows->value(row, field) : QVariant();
    };
}

// ---------------------------------------------------------------- loading

bool CopyGrid::load(const SqlQuery &query)
{
    if (!mayReload({this}, m_grid, QStringLiteral("reload the list")))
        return false;
    replace(query);
    return true;
}

bool CopyGrid::mayReload(std::initializer_list<CopyGrid *> grids, QWidget *asker,
                         const QString &action)
{
    QStringList unsaved;
    for (CopyGrid *grid : grids) {
        if (grid && !grid->commit())
            unsaved << grid->unsavedText();
    }
    if (unsaved.isEmpty())
        return true;
    const QString question = unsaved.join(QLatin1Char('\n'))
                             + QStringLiteral("\nDrop these rows and %1?").arg(action);
    if (!Prompts::instance().confirm(asker, question, {}, Prompts::Icon::Warning))
        return false;
    for (CopyGrid *grid : grids) {
        if (grid)
            grid->discardUnsaved();
    }
    return true;
}

void CopyGrid::notePrint(std::initializer_list<CopyGrid *> grids, QWidget *asker)
{
    QStringList unsaved;
    for (CopyGrid *grid : grids) {
        if (grid && !grid->commit())
            unsaved << grid->unsavedText();
    }
    if (unsaved.isEmpty())
        return;
    Prompts::instance().message(
        asker,
        QStringLiteral("%1\nThese rows are not saved and are left out of the print, and out of "
                       "its totals.")
            .arg(unsaved.join(QLatin1Char('\n'))),
        {}, Prompts::Icon::Warning);
}

db::Dataset *CopyGrid::printedRows(QObject *owner) const
{
    if (!m_rows || m_unsaved.isEmpty())
        return m_rows.get();
    std::unique_ptr<Dataset> stored = Dataset::makeMemoryTable(m_rows->fieldNames());
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        const qlonglong key = db::SqlValue::toInt(m_rows->value(row, m_key));
        const auto before = m_stored.find(key);
        const bool unsaved = m_unsaved.contains(key);
        if (unsaved && before == m_stored.end())
            continue;
        stored->append();
        for (int col = 0; col < m_rows->fieldCount(); ++col)
            stored->setValue(col, unsaved ? before->second[col] : m_rows->valueAt(row, col));
        stored->post();
    }
    stored->first();
    stored->setParent(owner);
    return stored.release();
}

void CopyGrid::makeRows(const QStringList &fields)
{
    if (m_rows)
        return;
    m_rows = Dataset::makeMemoryTable(fields);
    connect(m_rows.get(), &Dataset::stateChanged, this, &CopyGrid::onStateChanged);
    m_grid->setDataset(m_rows.get());
    if (m_navigator)
        m_navigator->setDataset(m_rows.get());
}

void CopyGrid::rowsReplaced()
{
    // The views hear of the new rows once this grid's own record of them is reset.
    m_nextProvisional = -1;
    m_pristine.clear();
    m_stored.clear();
    discardUnsaved();
    Q_EMIT m_rows->rowsReset();
    Q_EMIT m_rows->stateChanged();
    Q_EMIT m_rows->currentChanged();
}

void CopyGrid::replace(const SqlQuery &query)
{
    if (query.isWindowed()) {
        replaceByWindow(query);
        return;
    }
    Dataset source(&m_conn);
    query.applyTo(source);
    source.open();
    makeRows(source.fieldNames());
    {
        // The views hear of the new rows below, once this grid's own record of them is reset.
        const QSignalBlocker block(m_rows.get());
        m_rows->copyRowsFrom(source);
    }
    rowsReplaced();
}

void CopyGrid::replaceByWindow(const SqlQuery &query)
{
    // The same list again while nothing changed since it was read, here or at another desk:
    // the rows shown are what the query gives, and they stay, with the row the user is on.
    if (m_rows && m_unsaved.isEmpty() && m_pristine.empty() && m_rows->sql() == query.sql
        && m_rows->params().items() == query.params.items()
        && m_rows->window() == query.window && m_rows->isWindowAsRead())
        return;
    if (!m_rows) {
        QStringList fields;
        {
            db::Statement statement(m_conn, query.sql);
            for (int i = 0; i < statement.columnCount(); ++i)
                fields.append(statement.columnName(i));
        }
        makeRows(fields);
    }
    {
        const QSignalBlocker block(m_rows.get());
        m_rows->close();
        m_rows->loadWindow(&m_conn, query.sql, query.params, query.window);
    }
    rowsReplaced();
}

// ---------------------------------------------------------------- writing

bool CopyGrid::commit()
{
    if (!m_rows)
        return true;
    if (m_grid)
        m_grid->post();
    for (const qlonglong key : unsavedKeys()) {
        const int row = m_rows->find(m_key, key);
        QString error;
        if (row < 0)
            setUnsaved(key, false);
        else
            writeRow(row, &error);
    }
    return m_unsaved.isEmpty();
}

void CopyGrid::onRowAppended(int row)
{
    if (!m_rows || row < 0 || m_writing || !isEmptyValue(m_rows->value(row, m_key)))
        return;
    const QScopedValueRollback guard(m_writing, true);
    const qlonglong key = m_nextProvisional--;
    m_rows->setValue(m_key, key);
    if (m_defaults)
        m_defaults(*m_rows);
    std::vector<QVariant> values;
    for (int col = 0; col < m_rows->fieldCount(); ++col)
        values.push_back(m_rows->valueAt(row, col));
    m_pristine[key] = std::move(values);
}

void CopyGrid::onStateChanged()
{
    if (m_rows->state() != Dataset::State::Edit)
        return;
    bool numeric = false;
    const qlonglong key = db::SqlValue::toInt(m_rows->value(m_key), &numeric);
    // A row not marked unsaved shows what its table holds.
    if (!numeric || key < 1 || m_unsaved.contains(key) || m_stored.count(key))
        return;
    std::vector<QVariant> values;
    const int row = m_rows->currentRow();
    for (int col = 0; col < m_rows->fieldCount(); ++col)
        values.push_back(m_rows->valueAt(row, col));
    m_stored[key] = std::move(values);
}

bool CopyGrid::isUntouched(int row, qlonglong key) const
{
    const auto found = m_pristine.find(key);
    if (found == m_pristine.end())
        return false;
    for (int col = 0; col < m_rows->fieldCount(); ++col) {
        if (!sameValue(found->second[col], m_rows->valueAt(row, col)))
            return false;
    }
    return true;
}

void CopyGrid::onRowPosted(int row)
{
    if (m_writing || !m_rows || !m_writer)
        return;
    const qlonglong key = db::SqlValue::toInt(m_rows->value(row, m_key));
    if (isUntouched(row, key)) {
        // Nobody typed in it: it leaves the list instead of becoming an empty row.
        const QScopedValueRollback guard(m_writing, true);
        if (m_rows->currentRow() != row)
            m_rows->moveTo(row);
        m_rows->remove();
        m_pristine.erase(key);
        setUnsaved(key, false);
        return;
    }
    QString error;
    if (!writeRow(row, &error)) {
        Prompts::instance().message(
            m_grid, QStringLiteral("The row was not saved:\n%1\n\nIt stays in the list, marked as "
                                   "not saved, and is written again when you post it.")
                        .arg(error),
            {}, Prompts::Icon::Critical);
    }
}

bool CopyGrid::writeRow(int row, QString *error)
{
    Dataset &rows = *m_rows;
    bool numeric = false;
    const qlonglong key = db::SqlValue::toInt(rows.value(row, m_key), &numeric);
    try {
        Stored stored = m_writer(rowOf(row));
        if (stored.key != key)
            stored.filled.insert(m_key, stored.key);
        for (auto it = stored.filled.begin(); it != stored.filled.end();) {
            if (sameValue(rows.value(row, it.key()), it.value()))
                it = stored.filled.erase(it);
            else
                ++it;
        }
        if (!stored.filled.isEmpty()) {
            // The copy shows what was stored, and its key, so that the next post updates it.
            const QScopedValueRollback guard(m_writing, true);
            if (rows.currentRow() != row)
                rows.moveTo(row);
            for (auto it = stored.filled.cbegin(); it != stored.filled.cend(); ++it)
                rows.setValue(it.key(), it.value());
            rows.post();
        }
        m_pristine.erase(key);
        m_stored.erase(key);
        setUnsaved(key, false);
    } catch (const std::exception &e) {
        *error = ErrorReporter::textOf(e);
        setUnsaved(key, true);
        return false;
    }
    Q_EMIT written();
    return true;
}

// ---------------------------------------------------------------- unsaved rows

void CopyGrid::setUnsaved(qlonglong key, bool unsaved)
{
    const bool changed = unsaved ? !m_unsaved.contains(key) : m_unsaved.contains(key);
    if (!changed)
        return;
    if (unsaved)
        m_unsaved.insert(key);
    else
        m_unsaved.remove(key);
    Q_EMIT unsavedChanged();
}

void CopyGrid::discardUnsaved()
{
    if (m_unsaved.isEmpty())
        return;
    m_unsaved.clear();
    Q_EMIT unsavedChanged();
}

QList<qlonglong> CopyGrid::unsavedKeys() const
{
    QList<qlonglong> keys(m_unsaved.begin(), m_unsaved.end());
    std::sort(keys.begin(), keys.end());
    return keys;
}

QString CopyGrid::unsavedText() const
{
    if (m_unsaved.isEmpty() || !m_rows)
        return {};
    QStringList rows;
    for (const qlonglong key : unsavedKeys()) {
        const int row = m_rows->find(m_key, key);
        if (row < 0)
            continue;
        if (m_describe) {
            rows << m_describe(rowOf(row));
            continue;
        }
        const QDate date = db::SqlValue::toDate(m_rows->value(row, kDate));
        rows << (date.isValid() ? DateEdit::toText(date) : QStringLiteral("-"));
    }
    return QStringLiteral("Not saved: ") + rows.join(QStringLiteral("; "));
}

QLabel *CopyGrid::makeUnsavedLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("lblUnsaved"));
    label->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold"));
    label->setWordWrap(true);
    label->hide();
    connect(this, &CopyGrid::unsavedChanged, label, [this, label] {
        label->setText(unsavedText());
        label->setVisible(hasUnsaved());
    });
    return label;
}

// ---------------------------------------------------------------- deleting

bool CopyGrid::removeCurrent(QWidget *asker)
{
    if (!m_rows || m_rows->currentRow() < 0)
        return false;
    const int current = m_rows->currentRow();
    if (m_removeCheck) {
        const QString refusal = m_removeCheck(rowOf(current));
        if (!refusal.isEmpty()) {
            Prompts::instance().message(asker, refusal, {}, Prompts::Icon::Warning);
            return false;
        }
    }
    const QString question = m_removeQuestion ? m_removeQuestion(rowOf(current))
                                               : QStringLiteral("Delete the record?");
    if (!Prompts::instance().confirm(asker, question))
        return false;
    bool numeric = false;
    const qlonglong key = db::SqlValue::toInt(m_rows->value(m_key), &numeric);
    if (m_rows->state() == Dataset::State::Insert) {
        // A row never posted has nothing in its table: dropping the edit drops the row.
        m_grid ? m_grid->cancel() : m_rows->cancel();
        m_pristine.erase(key);
        setUnsaved(key, false);
        return true;
    }
    if (m_grid)
        m_grid->cancel();
    if (numeric && key >= 1 && m_remover) {
        try {
            m_remover(key);
        } catch (const std::exception &e) {
            Prompts::instance().message(asker, ErrorReporter::textOf(e), {},
                                        Prompts::Icon::Critical);
            return false;
        }
    }
    m_rows->remove();
    m_pristine.erase(key);
    m_stored.erase(key);
    setUnsaved(key, false);
    Q_EMIT written();
    return true;
}
