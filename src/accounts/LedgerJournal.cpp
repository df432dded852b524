/*
 * Wraps a LedgerGrid so rows of every owner can be edited in one list. On writing and deleting,
 * each row's owner is read from its own PatID and MainID. Only rows not yet stored fall back to
 * the owner given at loading. The grid's written signal is passed on.
 */
#include "LedgerJournal.h"

#include "Ledger.h"

#include "db/Dataset.h"
#include "db/SqlValue.h"

namespace {

const QString kId = QStringLiteral("ID");

} // namespace

LedgerJournal::LedgerJournal(db::Connection &conn, DbGrid *grid, QObject *parent)
    : QObject(parent), m_conn(conn), m_rows(new LedgerGrid(conn, grid, this))
{
    connect(m_rows, &LedgerGrid::written, this, &LedgerJournal::written);
    // A listed row is deleted as a row of its own owner.
    m_rows->setRemover([this](qlonglong key) {
        const db::Dataset *shown = rows();
        // If find gives a negative row, ownerOf returns the default owner, kind 0 and id 0.
        Ledger(m_conn).remove(key, ownerOf(*shown, shown->find(kId, key), {}));
    });
}

void LedgerJournal::attachNavigator(DbNavigator *navigator)
{
    m_rows->attachNavigator(navigator);
}

LedgerOwner LedgerJournal::ownerOf(const db::Dataset &rows, int row, const LedgerOwner &fallback)
{
    // With no valid row or no PatID column there is nothing to read, so the caller's owner stands.
    if (row < 0 || !rows.hasField(QStringLiteral("PatID")))
        return fallback;
    bool stored = false;
    const qlonglong key = db::SqlValue::toInt(rows.value(row, kId), &stored);
    // An ID that is not a number, or is below 1, marks a row typed here and not yet inserted.
    if (!stored || key < 1)
        return fallback;
    // A stored row: the owner it was written for, Null owner as the clinic's.
    const QVariant patId = rows.value(row, QStringLiteral("PatID"));
    return {ledgerKindOf(rows.value(row, QStringLiteral("MainID"))),
            db::SqlValue::isNull(patId) ? 0 : db::SqlValue::toInt(patId)};
}

bool LedgerJournal::load(const SqlQuery &query, const LedgerOwner &newRows,
                         LedgerGrid::Completer complete, const QString &action)
{
    return m_rows->load(
        query, newRows,
        [this, newRows, complete](LedgerEntry &entry) {
            const db::Dataset *shown = rows();
            // This replaces the single owner LedgerGrid::writeEntry set just before calling the
            // completer, so a listed laboratory row is updated as the laboratory's.
            entry.owner = ownerOf(*shown, shown->find(kId, entry.id), newRows);
            if (complete)
                complete(entry);
        },
        action);
}

bool LedgerJournal::removeCurrent(QWidget *asker)
{
    return m_rows->removeCurrent(asker);
}
