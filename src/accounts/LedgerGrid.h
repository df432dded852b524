#pragma once

#include "LedgerEntry.h"
#include "SqlWhere.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class DbGrid;
class DbNavigator;
class QWidget;

namespace db {
class Connection;
class Dataset;
}

// How the account windows edit ledger rows in a grid:
//  - the rows are a copy of a query's result held in memory; the grid edits the copy;
//  - a row the user finishes (leaves it, or posts it) is written to the ledger at once, for the
//    owner whose rows were loaded, whoever is current by then; a new row takes the key the
//    engine gave it;
//  - a write that fails is shown, and the row stays in the grid as typed and is marked unsaved
//    until a later write of it succeeds;
//  - a reload writes what is pending first and never drops unsaved rows without asking;
//  - a delete removes the owner's row from the ledger before it leaves the grid.
//
//     LedgerGrid payments(conn, grid);
//     payments.attachNavigator(navigator);
//     connect(&payments, &LedgerGrid::written, this, &Window::DoSum);
//     payments.load(Ledger::listQuery(filter), LedgerOwner::patient(id),
//                   [name](LedgerEntry &row) { row.accountName = row.ownerName = name; });
class LedgerGrid : public QObject
{
    Q_OBJECT
public:
    // Completes a typed row into the row written, with what the window knew of the owner when
    // the rows were loaded (names, doctor, period). The owner itself is set by the grid.
    using Completer = std::function<void(LedgerEntry &row)>;

    LedgerGrid(db::Connection &conn, DbGrid *grid, QObject *parent = nullptr);
    ~LedgerGrid() override;

    // The memory copy the grid edits; empty until the first load.
    db::Dataset *rows() const { return m_rows.get(); }
    DbGrid *grid() const;
    const LedgerOwner &owner() const { return m_owner; }

    // Binds a navigator: its Insert appends through the grid and its Delete deletes through
    // removeCurrent().
    void attachNavigator(DbNavigator *navigator);

    // Replaces the rows by the query's result, as rows of owner. Pending edits of the rows on
    // show are written first, for their own owner; when some still cannot be written the user
    // is asked whether to drop them. False, and nothing replaced, when the answer is No.
    bool load(const SqlQuery &query, const LedgerOwner &owner, Completer complete);
    // Writes an open cell and the row being edited, then the unsaved rows again. True when no
    // row is left unsaved.
    bool commit();

    bool hasUnsaved() const { return !m_unsaved.isEmpty(); }
    // Grid keys of the unsaved rows (provisional keys below 1 for rows never written).
    QList<qlonglong> unsavedKeys() const;
    // "Not saved: ..." naming the unsaved rows by date and amount; empty when none.
    QString unsavedText() const;

    // Deletes the current row from the ledger and from the grid, after asking. False when
    // refused or failed (after the message); the row then stays.
    bool removeCurrent(QWidget *asker);

    // Enter or Tab past the last cell appends a row only when the current row has a date.
    static bool hasDate(const db::Dataset &rows);

Q_SIGNALS:
    // A row reached the ledger or left it: the window's totals are due.
    void written();
    void unsavedChanged();

private:
    void onRowPosted(int row);
    void onRowAppended(int row);
    // Writes one row of the copy; false with *error when the ledger refused it.
    bool writeRow(int row, QString *error);
    void setUnsaved(qlonglong key, bool unsaved);
    void copyRows(db::Dataset &source);
    void ensureRows(const QStringList &fields);

    db::Connection &m_conn;
    QPointer<DbGrid> m_grid;
    QPointer<DbNavigator> m_navigator;
    std::unique_ptr<db::Dataset> m_rows;
    LedgerOwner m_owner;
    Completer m_complete;
    QSet<qlonglong> m_unsaved;
    qlonglong m_nextProvisional = -1;
    bool m_writing = false;
};
