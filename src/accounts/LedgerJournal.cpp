#include "LedgerJournal.h"

#include "Ledger.h"

#include "app/ErrorReporter.h"
#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/Prompts.h"

#include <QToolButton>

namespace {

const QString kId = QStringLiteral("ID");

} // namespace

LedgerJournal::LedgerJournal(db::Connection &conn, DbGrid *grid, QObject *parent)
    : QObject(parent), m_conn(conn), m_rows(new LedgerGrid(conn, grid, this))
{
    connect(m_rows, &LedgerGrid::written, this, &LedgerJournal::written);
}

void LedgerJournal::attachNavigator(DbNavigator *navigator)
{
    m_rows->attachNavigator(navigator);
    QToolButton *remove = navigator->button(DbNavigator::Delete);
    disconnect(remove, &QToolButton::clicked, m_rows, nullptr);
    connect(remove, &QToolButton::clicked, this, [this, navigator] { removeCurrent(navigator); });
}

LedgerOwner LedgerJournal::ownerOf(const db::Dataset &rows, int row, const LedgerOwner &fallback)
{
    if (row < 0 || !rows.hasField(QStringLiteral("PatID")))
        return fallback;
    bool stored = false;
    const qlonglong key = db::SqlValue::toInt(rows.value(row, kId), &stored);
    if (!stored || key < 1)
        return fallback;
    // A stored row: the owner it was written for, Null owner as the clinic's.
    const QVariant patId = rows.value(row, QStringLiteral("PatID"));
    return {ledgerKindOf(rows.value(row, QStringLiteral("MainID"))),
            db::SqlValue::isNull(patId) ? 0 : db::SqlValue::toInt(patId)};
}

bool LedgerJournal::load(const SqlQuery &query, const LedgerOwner &newRows,
                         LedgerGrid::Completer complete)
{
    return m_rows->load(query, newRows, [this, newRows, complete](LedgerEntry &entry) {
        const db::Dataset *shown = rows();
        entry.owner = ownerOf(*shown, shown->find(kId, entry.id), newRows);
        if (complete)
            complete(entry);
    });
}

bool LedgerJournal::removeCurrent(QWidget *asker)
{
    db::Dataset *shown = rows();
    if (!shown || shown->currentRow() < 0)
        return false;
    if (shown->state() == db::Dataset::State::Insert)
        return m_rows->removeCurrent(asker);
    bool stored = false;
    const qlonglong key = db::SqlValue::toInt(shown->value(kId), &stored);
    if (!stored || key < 1)
        return m_rows->removeCurrent(asker);
    if (!Prompts::instance().confirm(asker, QStringLiteral("Delete the record?")))
        return false;
    if (m_rows->grid())
        m_rows->grid()->cancel();
    try {
        Ledger(m_conn).remove(key, ownerOf(*shown, shown->currentRow(), {}));
    } catch (const std::exception &e) {
        Prompts::instance().message(asker, ErrorReporter::textOf(e), {}, Prompts::Icon::Critical);
        return false;
    }
    shown->remove();
    Q_EMIT written();
    return true;
}
