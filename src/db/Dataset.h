#pragma once

#include "Connection.h"
#include "ListWindow.h"
#include "PackedRow.h"
#include "Params.h"
#include "RowCells.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace db {

class CachedUpdates;
class ListWindowReader;
class MasterLink;
class PartedRead;
class TableWriter;

// The rows of one query, fetched whole when opened (or in blocks as they are asked for, see
// setWindow), with a current row that windows follow.
//
//  - SQL text with :params, changed and re-opened at will (setSql, setParam, open, refresh).
//  - A current row (first/prior/next/last/locate/moveTo); currentChanged() is emitted whenever
//    the current row moves or its values change: that is how windows follow the current patient.
//  - Master-detail: setMaster(master, {{"PatID", "PatID"}}) re-queries this dataset with the
//    master's current values whenever they change.
//  - A client-side filter (predicate over a row); rowCount() and the current row follow it.
//  - Editing (edit/append/setValue/post/cancel/remove) written back by key to the update table
//    (inferred from "From <table>" and the table's primary key, or set with setUpdateTable).
//    With cached updates, posts are held until applyUpdates().
//  - An in-memory table (makeMemoryTable) with the same interface and no database.
//
// Rows are addressed by their visible index (after the filter), 0..rowCount()-1.
class Dataset : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class RowStatus { Unchanged, Modified, Inserted, Deleted };

    // A row's values as the filter predicate sees them.
    class RowView
    {
    public:
        RowView(const Dataset &ds, int storeIndex) : m_ds(ds), m_index(storeIndex) {}
        QVariant value(const QString &field) const;
        QVariant value(int col) const;

    private:
        const Dataset &m_ds;
        int m_index;
    };
    using Filter = std::function<bool(const RowView &)>;

    explicit Dataset(Connection *conn, QObject *parent = nullptr);
    Dataset(Connection *conn, const QString &sql, QObject *parent = nullptr);
    ~Dataset() override;

    // An in-memory table with the given fields and no database behind it.
    static std::unique_ptr<Dataset> makeMemoryTable(const QStringList &fields,
                                                    QObject *parent = nullptr);
    bool isMemoryTable() const { return m_memory; }
    // A memory table holding a copy of rows stored in table (keyed by keyField) on conn: its
    // current row can be read again from there (rereadCurrent). Its changes still reach the table
    // only through a row writer (setRowWriter).
    void setCopyOf(Connection *conn, const QString &table, const QString &keyField);
    // A memory table's rows replaced by copies of source's rows, column by column name (a column
    // source lacks stays Null), read-only or not; a row being edited is dropped. The rows are
    // taken as they are, never handed to a row writer. The first row becomes current; views hear
    // of it once, as a reset.
    void copyRowsFrom(const Dataset &source);

    Connection *connection() const { return m_conn; }

    // --- query ---
    void setSql(const QString &sql); // closes the dataset
    QString sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return m_params.value(name); }
    const Params &params() const { return m_params; }

    void open();    // runs the query; the first row becomes current

    // A query's rows as a list reads them whole: its columns' names and each row packed.
    struct ReadRows
    {
        QStringList fields;
        std::vector<QByteArray> rows;
    };
    // Reads them on any connection, on the thread that owns it; no dataset is needed.
    static ReadRows readRows(Connection &conn, const QString &sql, const Params &params = {});
    // Reads several queries side by side, each on a connection of its own (ReadAside), and
    // gives their rows in the order of the queries.
    static std::vector<ReadRows>
    readRowsSideBySide(Connection &conn, const std::vector<std::pair<QString, Params>> &queries);
    // Shows rows read by readRows(), in the order given, as open() shows its own: for a list
    // read in parts side by side. The query set stays this dataset's, for a refresh().
    void showRows(ReadRows read);
    void close();   // drops the rows; pending cached updates are lost
    bool isActive() const { return m_state != State::Inactive; }
    // Re-runs the query and keeps the current row by its key (or position when there is none).
    void refresh();
    // Runs sql in place of the query, keeping the update table, and makes the first row whose
    // field equals value current (else the first row). Rows held, an unsaved new row and
    // pending cached updates go as with close(). Followers hear once, with that row already
    // current, never of the closed list or a row passed on the way. On failure nothing changes.
    void reopenAt(const QString &sql, const QString &field, const QVariant &value);

    // --- fields ---
    int fieldCount() const { return int(m_fields.size()); }
    QStringList fieldNames() const { return m_fields; }
    QString fieldName(int col) const { return m_fields.value(col); }
    int fieldIndex(const QString &name) const; // without regard to case; -1 when absent
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }

    // --- rows and navigation ---
    int rowCount() const { return int(m_visible.size()); }
    bool isEmpty() const { return m_visible.empty(); }
    int currentRow() const { return m_current; } // -1 when there is no row
    bool moveTo(int row);
    bool first();
    bool prior();
    bool next();
    bool last();
    bool isBof() const { return m_bof; }
    bool isEof() const { return m_eof; }
    // Makes the first row whose field equals value current (numbers compare by value,
    // texts without regard to case when caseInsensitive). False and no move when none.
    bool locate(const QString &field, const QVariant &value, bool caseInsensitive = false);
    int find(const QString &field, const QVariant &value, bool caseInsensitive = false) const;

    // --- values ---
    QVariant value(const QString &field) const; // of the current row; null when none
    QVariant value(int col) const;
    QVariant value(int row, const QString &field) const;
    QVariant valueAt(int row, int col) const;
    // A row as it was read, for scanning many rows without making a QVariant of each cell
    // (PackedRow::cell); valid until the dataset changes. Null for a row changed since it was
    // read, whose values come from valueAt().
    const QByteArray *packedRow(int row) const;
    QVariant operator[](const QString &field) const { return value(field); }
    QVariant keyValue() const; // key of the current row
    RowStatus rowStatus(int row) const;

    // --- filter ---
    void setFilter(Filter filter);
    void clearFilter();
    bool isFiltered() const { return static_cast<bool>(m_filter); }

    // --- master-detail ---
    // links: pairs of (parameter of this dataset, field of the master).
    void setMaster(Dataset *master, const std::vector<std::pair<QString, QString>> &links);
    Dataset *master() const;

    // --- editing ---
    void setUpdateTable(const QString &table, const QString &keyField = {});
    QString updateTable() const;
    QString keyField() const;
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }
    void setCachedUpdates(bool cached) { m_cached = cached; }
    bool cachedUpdates() const { return m_cached; }
    // Runs when a changed or new row is about to be posted, with that row current, in the
    // write's own transaction. Throwing DbError refuses the post: the error reaches post()'s
    // caller and the row stays in edit.
    void setPostCheck(std::function<void()> check) { m_postCheck = std::move(check); }
    // A table with rules of its own writes its rows itself: post() calls the writer, with the
    // row current, in place of its own write (a memory table holding a copy of stored rows
    // writes them through it too). asRead gives the row's values as read, by field
    // name; it is empty for a new row. The writer may set values of the row (its new key, what
    // its rules filled in); once it returns, those values are what the row was read as, for the
    // next change. Throwing refuses the post: the error reaches post()'s caller and the row
    // stays in edit.
    using AsRead = std::function<QVariant(const QString &field)>;
    void setRowWriter(std::function<void(const AsRead &asRead)> writer)
    {
        m_rowWriter = std::move(writer);
    }

    State state() const { return m_state; }
    void edit();   // current row into Edit state
    void append(); // a new empty row at the end, current, in Insert state
    // Sets a field of the current row (starts Edit when browsing).
    void setValue(const QString &field, const QVariant &value);
    void setValue(int col, const QVariant &value);
    // Writes the edited or inserted row (to the database unless cached); the new key is read
    // back from the engine. On failure the row stays in its edit state and the error is thrown.
    void post();
    void cancel();
    // Deletes the current row (from the database unless cached).
    void remove();
    // The current row as its table holds it now: its edit is dropped and its values are read
    // again by its key; a row deleted meanwhile leaves the list (nothing is deleted). False when
    // the row was gone or the list has no table to read it from.
    bool rereadCurrent();
    bool isModified() const; // the current row has edits not yet posted
    // A row appended by the user, once the window has filled its defaults: while no value has
    // changed since, it is no record, and grids drop it rather than store an empty row.
    void markAppendedUntouched();
    bool isAppendedUntouched() const;

    // Cached updates: write every held change in one transaction; on failure nothing is written
    // and the changes stay held.
    void applyUpdates();
    void cancelUpdates();
    bool hasPendingUpdates() const;

    // --- sums for grid footers ---
    double sum(const QString &field) const; // over visible rows, Nulls skipped
    int count(const QString &field) const;  // non-Null values over visible rows

    // --- windowed reading ---
    // A list over a whole table reads its rows in blocks as they are asked for, instead of all
    // at open (see ListWindow). The query must order its rows completely (the key last).
    void setWindow(const ListWindow &window);
    bool isWindowed() const;
    // How the rows are read in blocks; empty when read whole.
    const ListWindow &window() const;
    QString windowKeyField() const { return window().keyField; }
    // The connection a windowed list reads from: a copy in memory's too.
    Connection *windowConnection() const;
    // A memory table holding the rows of a query read in blocks, as setWindow() reads them;
    // its edits stay in memory as for any memory table.
    void loadWindow(Connection *conn, const QString &sql, const Params &params,
                    const ListWindow &window);

    enum class SumKind {
        Minor, // Money: exact thousandths
        Whole, // whole numbers
        Real   // other numbers
    };
    struct WindowSum
    {
        QString field;
        SumKind kind = SumKind::Real;
        qint64 exact = 0;
        double approx = 0;
        qint64 count = 0;     // values that are not Null, when counted
        bool counted = false; // a count is shown rather than a sum
    };
    // The fields whose sums the engine works out when the list opens, with its row count.
    void setWindowSums(const std::vector<WindowSum> &sums);
    // Those sums over the rows as read at open; empty until a windowed open asked for them.
    const std::vector<WindowSum> &windowSums() const;
    // The rows changed since the list was read: each with its visible row now (-1 when it was
    // removed) and its values as read (empty for a row added here), for sums kept exact.
    struct WindowChange
    {
        int row = -1;
        QByteArray asRead;
    };
    std::vector<WindowChange> windowChanges() const;
    // A windowed row's values as read, once it was changed here; null otherwise.
    const QByteArray *rowAsRead(int row) const;
    // A block-read list whose rows are still those its query gave: nothing changed, added or
    // removed here, and nothing written to the file since it was read, here or at another desk.
    bool isWindowAsRead() const;
    // Reads every block not read yet, in one pass: for work over all the rows.
    void fetchAll() const;
    // Rows read from the database into a windowed list since it was made.
    qint64 windowRowsRead() const;

    // --- the rows a grid shows of a windowed list, worked out by the engine ---
    // Only the rows where the condition holds, ordered by the terms first and then by the
    // list's own order. Both are over the list's columns, and may call functions the program
    // added to the connection. Kept when the SQL or the window changes; used from the next open
    // or refresh, by a windowed list read from the database whose query ends in its Order By.
    struct View
    {
        QString where;
        QStringList order;
        int groups = 0; // the leading terms of order that group the rows
        bool isEmpty() const { return where.isEmpty() && order.isEmpty(); }
        bool operator==(const View &) const = default;
    };
    void setView(const View &view) { m_view = view; }
    const View &view() const { return m_view; }
    // Whether the rows held are those of the view, as read at the last open or refresh.
    bool showsView() const;
    // Whether a view would be used with this query and window.
    bool canShowView() const;
    // Reads a windowed list again, as its view now says. A list read from the database is
    // refreshed. A copy in memory (loadWindow) keeps what was changed in it and not stored as
    // it is: such a row keeps its values where the view still holds it, and stays at the end
    // where the view no longer does, as rows added to the copy do; a row stored as the copy
    // shows it follows the view.
    void rereadWindow();
    // The row of the list whose key field is key, asking the engine rather than reading the
    // rows before it; -1 when none.
    int rowOfKey(const QVariant &key) const;
    // The rows of the view in groups, the engine's count and sums for each: per group, the
    // values of the terms, then its row count, then each sum as setWindowSums() works it out
    // (a count as qint64, a money or whole sum as qint64, any other as double). In the order of
    // the terms, which lead the view's order.
    std::vector<std::vector<QVariant>> viewGroups(const QStringList &terms,
                                                  const std::vector<WindowSum> &sums) const;

Q_SIGNALS:
    void currentChanged();         // moved to another row, or the current row's values changed
    void aboutToMove();            // the current row is about to change (editors write back now)
    void rowsReset();              // opened, closed, refreshed, filter changed: all rows anew
    void rowChanged(int row);      // values of one row changed
    void rowInserted(int row);
    void rowRemoved(int row);
    void stateChanged();
    void beforeClose();

private:
    friend class CachedUpdates;
    friend class ListWindowReader;
    friend class MasterLink;
    friend class TableWriter;

    struct Row {
        QByteArray packed;  // the values as fetched, until the row is first changed
        RowCells values;    // the values once changed, or of a row made here
        RowCells original;  // values as read from the database, kept until written
        RowCells snapshot;  // values before the current edit, for cancel()
        RowStatus status = RowStatus::Unchanged;
        int windowIndex = -1; // place in a windowed list as read, -1 for a row made here
        QByteArray asRead;    // a windowed row's values as read, once it was changed

        bool pending() const { return windowIndex >= 0 && packed.isEmpty() && values.empty(); }
        QVariant get(int col) const;
        void unpack(int columns);
    };

    void fetch();
    void takeRows(ReadRows read);
    // Browses the rows just fetched, from the first, and tells the views.
    void showFetched();
    // The rows were replaced under the views: none is held for deletion any more, the visible
    // list is made again and the views are told.
    void rowsReplaced();
    // The same, then the first row (or none) is current, announced even when at the same place.
    void rowsReplacedFromFirst();
    // The row at a store index, read from its block first when it was not yet.
    const Row &rowAt(int storeIndex) const;
    // Takes the current row (at store index) out of the list, nothing deleted, and moves on.
    void dropCurrent(int index);
    void rebuildVisible();
    void setCurrent(int row, bool force = false);
    void ensureUpdateTarget();
    TableWriter tableWriter() const;
    void writeRow(Row &row);
    void deleteRow(const Row &row);
    int storeIndex(int row) const
    {
        return row >= 0 && row < int(m_visible.size()) ? m_visible[row] : -1;
    }
    bool passes(int storeIndex) const;
    static bool valuesEqual(const QVariant &a, const QVariant &b, bool caseInsensitive);
    static bool sameValues(const std::vector<QVariant> &a, const std::vector<QVariant> &b);

    Connection *m_conn = nullptr;
    bool m_memory = false;
    QString m_sql;
    Params m_params;
    QStringList m_fields;
    std::vector<Row> m_rows;
    std::vector<int> m_visible;
    std::vector<Row> m_deleted; // held deletions under cached updates
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    State m_state = State::Inactive;
    Filter m_filter;

    std::unique_ptr<MasterLink> m_masterLink;

    QString m_updateTable;
    QString m_keyField;
    QStringList m_tableColumns;
    bool m_readOnly = false;
    bool m_cached = false;
    std::function<void()> m_postCheck;
    std::function<void(const AsRead &)> m_rowWriter;
    int m_editRow = -1; // store index of the row in Edit/Insert
    // Set whenever a row is marked changed or added; cleared once no row is found so.
    mutable bool m_changesHeld = false;

    std::unique_ptr<ListWindowReader> m_reader;
    // How the query is read in parts when its table is long; made at its first read.
    std::unique_ptr<PartedRead> m_parted;
    View m_view;
};

} // namespace db
