#include "LedgerGrid.h"

#include "Ledger.h"

#include "app/ErrorReporter.h"
#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/Prompts.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolButton>

using db::Dataset;

namespace {

const QString kId = QStringLiteral("ID");
const QString kDate = QStringLiteral("Date");

bool isEmptyValue(const QVariant &value)
{
    return db::SqlValue::isNull(value) || value.toString().trimmed().isEmpty();
}

} // namespace

LedgerGrid::LedgerGrid(db::Connection &conn, DbGrid *grid, QObject *parent)
    : QObject(parent), m_conn(conn), m_grid(grid)
{
    grid->setAppendOnLastRow(true, [this] { return m_rows && hasDate(*m_rows); });
    connect(grid, &DbGrid::rowPosted, this, &LedgerGrid::onRowPosted);
    connect(grid, &DbGrid::rowAppended, this, &LedgerGrid::onRowAppended);
    // Leaving a cell for another of the same row posts the row, so each finished cell
    // reaches the ledger at once.
    connect(grid->view()->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                if (m_grid && m_grid->isEditing() && !m_writing && previous.isValid()
                    && current.row() == previous.row())
                    m_grid->post();
            });
}

LedgerGrid::~LedgerGrid()
{
    if (m_grid)
        m_grid->setDataset(nullptr);
}

DbGrid *LedgerGrid::grid() const
{
    return m_grid;
}

void LedgerGrid::attachNavigator(DbNavigator *navigator)
{
    m_navigator = navigator;
    navigator->setGrid(m_grid);
    if (m_rows)
        navigator->setDataset(m_rows.get());
    connect(navigator, &DbNavigator::rowAppended, this, &LedgerGrid::onRowAppended);
    // The navigator's own delete would only drop the row from the copy.
    QToolButton *remove = navigator->button(DbNavigator::Delete);
    disconnect(remove, &QToolButton::clicked, navigator, nullptr);
    connect(remove, &QToolButton::clicked, this, [this, navigator] { removeCurrent(navigator); });
}

bool LedgerGrid::hasDate(const Dataset &rows)
{
    return rows.currentRow() >= 0 && rows.hasField(kDate) && !isEmptyValue(rows.value(kDate));
}

void LedgerGrid::ensureRows(const QStringList &fields)
{
    if (m_rows)
        return;
    m_rows = Dataset::makeMemoryTable(fields);
    m_grid->setDataset(m_rows.get());
    if (m_navigator)
        m_navigator->setDataset(m_rows.get());
}

void LedgerGrid::copyRows(Dataset &source)
{
    std::vector<int> target;
    for (const QString &field : source.fieldNames())
        target.push_back(m_rows->fieldIndex(field));
    {
        // One reset for the whole copy instead of a signal per value.
        const QSignalBlocker block(m_rows.get());
        m_rows->close();
        for (int row = 0; row < source.rowCount(); ++row) {
            m_rows->append();
            for (int col = 0; col < int(target.size()); ++col) {
                if (target[col] >= 0)
                    m_rows->setValue(target[col], source.valueAt(row, col));
            }
            m_rows->post();
        }
        m_rows->first();
    }
    Q_EMIT m_rows->rowsReset();
    Q_EMIT m_rows->stateChanged();
    Q_EMIT m_rows->currentChanged();
}

bool LedgerGrid::load(const SqlQuery &query, const LedgerOwner &owner, Completer complete)
{
    if (m_rows && !commit()) {
        const QString question =
            unsavedText() + QStringLiteral("\nDrop these rows and show the other account?");
        if (!Prompts::instance().confirm(m_grid, question, {}, Prompts::Icon::Warning))
            return false;
    }
    Dataset source(&m_conn);
    query.applyTo(source);
    source.open();
    ensureRows(source.fieldNames());
    copyRows(source);
    m_owner = owner;
    m_complete = std::move(complete);
    m_nextProvisional = -1;
    if (!m_unsaved.isEmpty()) {
        m_unsaved.clear();
        Q_EMIT unsavedChanged();
    }
    return true;
}

bool LedgerGrid::commit()
{
    if (!m_rows)
        return true;
    if (m_grid)
        m_grid->post();
    for (const qlonglong key : unsavedKeys()) {
        const int row = m_rows->find(kId, key);
        QString error;
        if (row < 0)
            setUnsaved(key, false);
        else
            writeRow(row, &error);
    }
    return m_unsaved.isEmpty();
}

QList<qlonglong> LedgerGrid::unsavedKeys() const
{
    QList<qlonglong> keys(m_unsaved.begin(), m_unsaved.end());
    std::sort(keys.begin(), keys.end());
    return keys;
}

QString LedgerGrid::unsavedText() const
{
    if (m_unsaved.isEmpty() || !m_rows)
        return {};
    QStringList rows;
    for (const qlonglong key : unsavedKeys()) {
        const int row = m_rows->find(kId, key);
        if (row < 0)
            continue;
        const QDate date = db::SqlValue::toDate(m_rows->value(row, kDate));
        const Money amount = Money::fromStored(m_rows->value(row, QStringLiteral("Dep")))
                             + Money::fromStored(m_rows->value(row, QStringLiteral("Wit")));
        rows << QStringLiteral("%1 %2").arg(date.isValid() ? DateEdit::toText(date)
                                                           : QStringLiteral("-"),
                                            amount.toString());
    }
    return QStringLiteral("Not saved: ") + rows.join(QStringLiteral("; "));
}

void LedgerGrid::onRowAppended(int row)
{
    if (!m_rows || row < 0 || !isEmptyValue(m_rows->value(row, kId)))
        return;
    // A provisional key until the ledger gives the row its own.
    const QScopedValueRollback guard(m_writing, true);
    m_rows->setValue(kId, m_nextProvisional--);
}

void LedgerGrid::onRowPosted(int row)
{
    if (m_writing || !m_rows)
        return;
    QString error;
    if (!writeRow(row, &error)) {
        Prompts::instance().message(
            m_grid, QStringLiteral("The row was not saved:\n%1\n\nIt stays in the list, marked as "
                                   "not saved, and is written again when you post it.")
                        .arg(error),
            {}, Prompts::Icon::Critical);
    }
}

bool LedgerGrid::writeRow(int row, QString *error)
{
    Dataset &rows = *m_rows;
    bool numeric = false;
    const qlonglong key = db::SqlValue::toInt(rows.value(row, kId), &numeric);
    LedgerEntry entry = LedgerEntry::read([&](const QString &field) {
        return rows.hasField(field) ? rows.value(row, field) : QVariant();
    });
    entry.owner = m_owner;
    if (m_complete)
        m_complete(entry);
    try {
        const Ledger ledger(m_conn, LedgerWriter::current());
        qlonglong written = key;
        if (!numeric || key < 1)
            written = ledger.insert(entry);
        else
            ledger.update(entry);
        // The copy takes the engine's key, so that the next post of the row updates it, and
        // the date the ledger gave an undated row.
        const bool newKey = written != key;
        const bool newDate = isEmptyValue(rows.value(row, kDate));
        if (newKey || newDate) {
            const QScopedValueRollback guard(m_writing, true);
            if (rows.currentRow() != row)
                rows.moveTo(row);
            if (newKey)
                rows.setValue(kId, written);
            if (newDate)
                rows.setValue(kDate, db::SqlValue::dateText(QDate::currentDate()));
            rows.post();
        }
        setUnsaved(key, false);
    } catch (const std::exception &e) {
        *error = ErrorReporter::textOf(e);
        setUnsaved(key, true);
        return false;
    }
    Q_EMIT written();
    return true;
}

void LedgerGrid::setUnsaved(qlonglong key, bool unsaved)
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

bool LedgerGrid::removeCurrent(QWidget *asker)
{
    if (!m_rows || m_rows->currentRow() < 0)
        return false;
    if (!Prompts::instance().confirm(asker, QStringLiteral("Delete the record?")))
        return false;
    bool numeric = false;
    const qlonglong key = db::SqlValue::toInt(m_rows->value(kId), &numeric);
    if (m_rows->state() == Dataset::State::Insert) {
        // A row never posted has nothing in the ledger: dropping the edit drops the row.
        if (m_grid)
            m_grid->cancel();
        else
            m_rows->cancel();
        setUnsaved(key, false);
        return true;
    }
    if (m_grid)
        m_grid->cancel();
    if (numeric && key >= 1) {
        try {
            Ledger(m_conn).remove(key, m_owner);
        } catch (const std::exception &e) {
            Prompts::instance().message(asker, ErrorReporter::textOf(e), {},
                                        Prompts::Icon::Critical);
            return false;
        }
    }
    m_rows->remove();
    setUnsaved(key, false);
    Q_EMIT written();
    return true;
}
