#pragma once

#include "LedgerGrid.h"

#include <QObject>

class DbGrid;
class DbNavigator;
class QWidget;

namespace db {
class Connection;
class Dataset;
}

// A grid of ledger rows of every owner (the cash book, the day book): the write-through grid of
// the account windows, where each listed row is written and deleted as a row of its own owner,
// so that editing a laboratory's payment here leaves it the laboratory's. Rows typed here
// belong to the owner given at loading.
class LedgerJournal : public QObject
{
    Q_OBJECT
public:
    LedgerJournal(db::Connection &conn, DbGrid *grid, QObject *parent = nullptr);

    LedgerGrid *ledgerGrid() const { return m_rows; }
    db::Dataset *rows() const { return m_rows->rows(); }

    // Its Insert appends through the grid, its Delete deletes through removeCurrent().
    void attachNavigator(DbNavigator *navigator);

    // Replaces the rows by the query's result (see LedgerGrid::load). complete runs after the
    // row's owner is known.
    bool load(const SqlQuery &query, const LedgerOwner &newRows,
              LedgerGrid::Completer complete = {},
              const QString &action = QStringLiteral("reload the list"));
    bool commit() { return m_rows->commit(); }

    // Deletes the current row from the ledger, as a row of its own owner, after asking.
    bool removeCurrent(QWidget *asker);

    // The owner a row of the grid was read with: its PatID and MainID; fallback for a row
    // typed here.
    static LedgerOwner ownerOf(const db::Dataset &rows, int row, const LedgerOwner &fallback);

Q_SIGNALS:
    void written();

private:
    db::Connection &m_conn;
    LedgerGrid *m_rows = nullptr;
};
