#pragma once

#include "SqlWhere.h"

#include "db/StaleRowError.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DbGrid;
class DbNavigator;
class QLabel;
class QWidget;

namespace db {
class Connection;
class Dataset;
}

// The one way the account windows edit rows in a grid (ledger rows add their owner rules in
// LedgerGrid):
//  - the rows are a copy of a query's result held in memory; the grid edits the copy;
//  - a new row carries a provisional key below 1 and the window's defaults; a new row nobody
//    typed in is dropped when the user leaves it, and never stored;
//  - a row is written when the user leaves it or posts it, not cell by cell; a new row takes
//    the key the engine gave it;
//  - the writer gets the row as typed and as it was read: it writes only what the user changed,
//    and only over what was read (db::GuardedUpdate);
//  - a write that fails is shown, and the row stays in the grid as typed, marked unsaved, until
//    a later write of it succeeds; when the row was changed or deleted elsewhere since it was
//    read, the user may read it again instead (or see it leave the list);
//  - followWrites(): rows of its table written by the program's other windows are read again,
//    except rows being typed or unsaved, which keep what the user typed;
//  - a reload, or closing the window, writes what is pending first and never drops unsaved
//    rows without asking; a print shows only the rows the table holds;
//  - a delete removes the row from its table, after asking, before it leaves the copy.
//
//     CopyGrid works(conn, grid, "ID");
//     works.setWriter([&](const CopyGrid::Row &row, const CopyGrid::Row &asRead) {
//         return LabAccount::writeWork(conn, row, asRead); });
//     works.setRemover([&](qlonglong id) { LabAccount::removeWork(conn, id); });
//     works.setDefaults([](db::Dataset &rows) { rows.setValue("Date", today); });
//     works.load(account.worksQuery(period, range));
class CopyGrid : public QObject
{
    Q_OBJECT
public:
    // The values of one row of the copy, by column name. As read: empty (no function) for a
    // row that was never stored.
    using Row = std::function<QVariant(const QString &column)>;
    // What a write stored: the row's key, and values the table filled in that the copy should
    // show too (an empty date written as today).
    struct Stored
    {
        qlonglong key = 0;
        QVariantMap filled;
    };
    using Writer = std::function<qlonglong(const Row &row, const Row &asRead)>;
    using RowWriter = std::function<Stored(const Row &row, const Row &asRead)>;
    using Remover = std::function<void(qlonglong key)>;
    using Defaults = std::function<void(db::Dataset &rows)>;
    // A row as the unsaved mark and the delete question name it.
    using Describer = std::function<QString(const Row &row)>;
    // Why a row may not be deleted; empty when it may.
    using RemoveCheck = std::function<QString(const Row &row)>;

    CopyGrid(db::Connection &conn, DbGrid *grid, const QString &keyField,
             QObject *parent = nullptr);
    ~CopyGrid() override;

    void setWriter(Writer writer);
    void setRowWriter(RowWriter writer) { m_writer = std::move(writer); }
    void setRemover(Remover remover) { m_remover = std::move(remover); }
    // Fills a row just appended (it is the current row), before the user types.
    void setDefaults(Defaults defaults) { m_defaults = std::move(defaults); }
    void setDescriber(Describer describer) { m_describe = std::move(describer); }
    void setRemoveCheck(RemoveCheck check) { m_removeCheck = std::move(check); }
    // The delete question; "Delete the record?" unless set.
    void setRemoveQuestion(Describer question) { m_removeQuestion = std::move(question); }
    // Binds a navigator: its Insert appends through the grid, its Delete runs removeCurrent().
    void attachNavigator(DbNavigator *navigator);
    // Reads rows of table again when another window of the program writes them: rows the list
    // shows, or rows its query now takes in. Rows being typed or unsaved keep the typing; the
    // reading waits while a row is being edited.
    void followWrites(const QString &table);
    // Reads the list's query again, keeping rows being typed and unsaved rows as they are.
    void reread();

    db::Dataset *rows() const { return m_rows.get(); }
    DbGrid *grid() const;
    const QString &keyField() const { return m_key; }

    // Replaces the rows by the query's result, after mayReload(). False, and nothing replaced,
    // when the user kept unsaved rows.
    bool load(const SqlQuery &query);
    // Writes what is pending in every grid; when rows stay unsaved, asks once whether to drop
    // them and do what follows ("show another patient"). False when the user keeps them.
    static bool mayReload(const std::vector<CopyGrid *> &grids, QWidget *asker,
                          const QString &action);
    // Before a print: writes what is pending in every grid and, when rows stay unsaved, says
    // that the print leaves them out.
    static void notePrint(std::initializer_list<CopyGrid *> grids, QWidget *asker);
    // The rows a print shows: what the table holds. rows() itself when none is unsaved,
    // otherwise a copy, owned by owner, with the stored values of a refused correction and
    // without the rows never written.
    db::Dataset *printedRows(QObject *owner) const;
    // Writes an open cell and the row being edited, then the unsaved rows again; a row changed
    // or deleted elsewhere meanwhile is offered to be read again. True when no row is left
    // unsaved.
    bool commit();

    bool hasUnsaved() const { return !m_unsaved.isEmpty(); }
    // A row appended here that still holds only the defaults it was given: posting it drops it.
    bool isUntyped(int row) const;
    // Keys of the unsaved rows (provisional keys below 1 for rows never written), ascending.
    QList<qlonglong> unsavedKeys() const;
    // "Not saved: ..." naming the unsaved rows; empty when none.
    QString unsavedText() const;
    // A label under the grid that shows unsavedText() while there is some.
    QLabel *makeUnsavedLabel(QWidget *parent);

    // Deletes the current row from its table and from the copy, after asking. False when
    // refused or failed (after the message); the row then stays.
    bool removeCurrent(QWidget *asker);

    // Enter or Tab past the last cell appends a row only when the current row has a date.
    static bool hasDate(const db::Dataset &rows);

Q_SIGNALS:
    // A row reached its table or left it: the window's totals are due.
    void written();
    // The rows were read again after writes elsewhere: the window's totals are due.
    void rowsReread();
    void unsavedChanged();

protected:
    // Replaces the rows by the query's result, dropping unsaved rows without asking. A windowed
    // query (SqlQuery::window) is read in blocks as the grid shows its rows.
    void replace(const SqlQuery &query);

private:
    void replaceByWindow(const SqlQuery &query);
    // The memory table of the copy, made with these fields the first time.
    void makeRows(const QStringList &fields);
    // Forgets what the copy kept of the rows replaced and tells the views of the new ones.
    void rowsReplaced();

private:
    void onRowAppended(int row);
    void onRowPosted(int row);
    void onStateChanged();
    Row rowOf(int row) const;
    // A row appended here whose values are still the defaults it was given.
    bool isUntouched(int row, qlonglong key) const;
    // Writes one row of the copy; false with *error when its table refused it. *stale holds
    // the refusal when the stored row changed or went since it was read.
    bool writeRow(int row, QString *error, std::optional<db::StaleRowError> *stale = nullptr);
    // The row of key as the list's query gives it now, by the copy's column names; empty when
    // the query no longer gives it.
    QVariantMap storedValues(qlonglong key) const;
    // The row of key as it was read, for the writer's guard; empty for a row never stored.
    Row asReadOf(qlonglong key, int row) const;
    // After a refused write of a row changed or deleted elsewhere: offers to read it again.
    void offerReread(int row, const db::StaleRowError &stale);
    // Replaces one row of the copy by what its table holds now; drops it when it is gone.
    void rereadRow(qlonglong key);
    void onRowsWritten(const QString &table, const QList<qlonglong> &ids);
    bool concerns(const QList<qlonglong> &ids) const;
    void setUnsaved(qlonglong key, bool unsaved);
    void discardUnsaved();

    db::Connection &m_conn;
    QPointer<DbGrid> m_grid;
    QPointer<DbNavigator> m_navigator;
    QString m_key;
    std::unique_ptr<db::Dataset> m_rows;
    RowWriter m_writer;
    Remover m_remover;
    Defaults m_defaults;
    Describer m_describe;
    RemoveCheck m_removeCheck;
    Describer m_removeQuestion;
    QSet<qlonglong> m_unsaved;
    // Rows appended and never written, with the values they were given: typing changes them.
    std::map<qlonglong, std::vector<QVariant>> m_pristine;
    // Stored rows as they were when an edit began, until the edit is written.
    std::map<qlonglong, std::vector<QVariant>> m_stored;
    qlonglong m_nextProvisional = -1;
    bool m_writing = false;
    // The query the rows came from, for reading them again.
    std::optional<SqlQuery> m_query;
    QString m_followedTable;
    // Keys this grid wrote since the last notice: its own writes need no reading again.
    QSet<qlonglong> m_ownWrites;
    bool m_rereadDue = false;
};
