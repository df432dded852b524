#pragma once

#include "SqlWhere.h"

#include <QObject>
#include <QPointer>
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

// A grid that edits a memory copy of a query's rows and writes each finished row through to
// its table, as the account windows' line grids do (ledger rows have LedgerGrid):
//  - a new row carries a provisional key below 1 until the write gives it the engine's key;
//  - a row is written when it is posted; a write that fails is shown and the row stays as typed;
//  - the navigator's Delete removes the row from the table before it leaves the copy.
//
//     CopyGrid works(conn, grid, "ID");
//     works.setWriter([&](const CopyGrid::Row &row) { return LabAccount::writeWork(conn, row); });
//     works.setRemover([&](qlonglong id) { LabAccount::removeWork(conn, id); });
//     works.setDefaults([](db::Dataset &rows) { rows.setValue("Date", today); });
//     works.load(account.worksQuery(period, range));
class CopyGrid : public QObject
{
    Q_OBJECT
public:
    using Row = std::function<QVariant(const QString &column)>;
    using Writer = std::function<qlonglong(const Row &row)>;
    using Remover = std::function<void(qlonglong key)>;
    using Defaults = std::function<void(db::Dataset &rows)>;

    CopyGrid(db::Connection &conn, DbGrid *grid, const QString &keyField,
             QObject *parent = nullptr);
    ~CopyGrid() override;

    void setWriter(Writer writer) { m_writer = std::move(writer); }
    void setRemover(Remover remover) { m_remover = std::move(remover); }
    // Fills a row just appended (it is the current row).
    void setDefaults(Defaults defaults) { m_defaults = std::move(defaults); }
    void attachNavigator(DbNavigator *navigator);

    db::Dataset *rows() const { return m_rows.get(); }
    DbGrid *grid() const;

    // Writes the row being edited, then replaces the rows by the query's result.
    void load(const SqlQuery &query);
    // Writes an open cell and the row being edited. False when the write failed.
    bool commit();
    // Deletes the current row from its table and from the copy, after asking.
    bool removeCurrent(QWidget *asker);

Q_SIGNALS:
    // A row reached its table or left it: the window's totals are due.
    void written();

private:
    void onRowAppended(int row);
    void onRowPosted(int row);

    db::Connection &m_conn;
    QPointer<DbGrid> m_grid;
    QPointer<DbNavigator> m_navigator;
    QString m_key;
    std::unique_ptr<db::Dataset> m_rows;
    Writer m_writer;
    Remover m_remover;
    Defaults m_defaults;
    qlonglong m_nextProvisional = -1;
    bool m_writing = false;
};
