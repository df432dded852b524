/*
 * Gathers the rows the engine reports written through SQLite's update hook and tells them through
 * the rowsWritten signal from a single-shot timer. onUpdate collects row ids per table and turns a
 * table into a whole-table notice once it passes kMostRowsNamed ids. schedule keeps at most one
 * timer pending. flush waits while a transaction is open or a statement is busy, then empties both
 * collections and emits whole tables first, each with an empty id list.
 */
#include "WriteNotices.h"

#include "Connection.h"

#include <sqlite3.h>

#include <QTimer>

namespace db {

namespace {

// While a transaction or a long statement is still running, look again a little later.
constexpr int kRetryMs = 20;

} // namespace

WriteNotices::WriteNotices(Connection &conn) : QObject(&conn), m_conn(conn) {}

WriteNotices::~WriteNotices()
{
    detach();
}

void WriteNotices::attach(sqlite3 *handle)
{
    // An engine handle carries one update hook, so the hook on any earlier handle is cleared
    // first.
    detach();
    m_handle = handle;
    if (m_handle)
        sqlite3_update_hook(m_handle, &WriteNotices::onUpdate, this);
}

void WriteNotices::detach()
{
    if (m_handle)
        sqlite3_update_hook(m_handle, nullptr, nullptr);
    m_handle = nullptr;
}

void WriteNotices::onUpdate(void *self, int, const char *database, const char *table,
                            long long rowId)
{
    auto *notices = static_cast<WriteNotices *>(self);
    if (qstrcmp(database, "main") != 0)
        return; // a temporary table of the program's own work
    const QString name = QString::fromUtf8(table);
    if (!notices->m_wholeTables.count(name)) {
        std::set<qlonglong> &rows = notices->m_rows[name];
        rows.insert(rowId);
        // The 5001st distinct id of a table drops its ids and marks the whole table. Later writes
        // to that table add nothing until the flush.
        if (int(rows.size()) > kMostRowsNamed) {
            notices->m_rows.erase(name);
            notices->m_wholeTables.insert(name);
        }
    }
    notices->schedule(0);
}

void WriteNotices::schedule(int delayMs)
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(delayMs, this, &WriteNotices::flush);
}

void WriteNotices::flush()
{
    m_scheduled = false;
    if (m_rows.empty() && m_wholeTables.empty())
        return;
    if (m_conn.isOpen() && (m_conn.inTransaction() || m_conn.isBusy())) {
        schedule(kRetryMs);
        return;
    }
    std::map<QString, std::set<qlonglong>> rows;
    std::set<QString> whole;
    // The collections are swapped out before any signal goes out, so rows written by a slot gather
    // into the next batch.
    rows.swap(m_rows);
    whole.swap(m_wholeTables);
    for (const QString &table : whole)
        Q_EMIT rowsWritten(table, {});
    for (const auto &[table, ids] : rows)
        Q_EMIT rowsWritten(table, QList<qlonglong>(ids.begin(), ids.end()));
}

} // namespace db
