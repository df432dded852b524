#include "LedgerGrid.h"

#include "Ledger.h"

#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"

LedgerGrid::LedgerGrid(db::Connection &conn, DbGrid *grid, QObject *parent)
    : CopyGrid(conn, grid, QStringLiteral("ID"), parent), m_conn(conn)
{
    grid->setAppendOnLastRow(true, [this] { return rows() && hasDate(*rows()); });
    setRowWriter([this](const Row &row, const Row &asRead) { return writeEntry(row, asRead); });
    setRemover([this](qlonglong key) { Ledger(m_conn).remove(key, m_owner); });
    setDescriber([](const Row &row) {
        const QDate date = db::SqlValue::toDate(row(QStringLiteral("Date")));
        const Money amount = Money::fromStored(row(QStringLiteral("Dep")))
                             + Money::fromStored(row(QStringLiteral("Wit")));
        return QStringLiteral("%1 %2").arg(date.isValid() ? DateEdit::toText(date)
                                                          : QStringLiteral("-"),
                                           amount.toString());
    });
}

bool LedgerGrid::load(const SqlQuery &query, const LedgerOwner &owner, Completer complete,
                      const QString &action)
{
    // Pending rows are written for the owner they were typed for, before it changes.
    if (!mayReload({this}, grid(), action))
        return false;
    replace(query);
    m_owner = owner;
    m_complete = std::move(complete);
    return true;
}

CopyGrid::Stored LedgerGrid::writeEntry(const Row &row, const Row &asRead) const
{
    bool numeric = false;
    const qlonglong key = db::SqlValue::toInt(row(QStringLiteral("ID")), &numeric);
    LedgerEntry entry = LedgerEntry::read(row);
    entry.owner = m_owner;
    if (m_complete)
        m_complete(entry);
    const Ledger ledger(m_conn, LedgerWriter::current());
    Stored stored{key, {}};
    if (!numeric || key < 1) {
        stored.key = ledger.insert(entry);
    } else {
        LedgerEntry before = LedgerEntry::read(asRead ? asRead : row);
        before.owner = entry.owner; // the same row, written for the owner the window gave it
        // What the window fills in is written along with a change of the user's, never alone.
        LedgerEntry completed = before;
        if (m_complete)
            m_complete(completed);
        ledger.update(entry, ledger.changedColumns(entry, completed).isEmpty() ? entry : before);
    }
    // The copy shows the date the ledger gave an undated row.
    if (!entry.date.isValid())
        stored.filled.insert(QStringLiteral("Date"),
                             db::SqlValue::dateText(QDate::currentDate()));
    return stored;
}
