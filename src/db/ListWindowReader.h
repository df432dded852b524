#pragma once

#include "Dataset.h"
#include "KeyParts.h"
#include "ListWindow.h"
#include "ViewQuery.h"

#include <QByteArray>
#include <QMetaObject>
#include <QVariant>
#include <unordered_map>
#include <utility>
#include <vector>

namespace db {

class Connection;

// Reads a dataset's rows in blocks as they are asked for (see ListWindow): at open one pass
// gives the row count, the sums asked for, and, for a grid's view, the keys in the view's order
// and each group's count and sums; each block is then read by place, or by its keys once the
// database was written to since. A part of Dataset, reading into its rows.
class ListWindowReader
{
public:
    explicit ListWindowReader(Dataset &ds) : m_ds(ds) {}
    ListWindowReader(const ListWindowReader &) = delete;
    ListWindowReader &operator=(const ListWindowReader &) = delete;
    ~ListWindowReader();

    const ListWindow &setup() const { return m_w.setup; }
    bool isWindowed() const { return !m_w.setup.isEmpty(); }
    Connection *connection() const { return m_w.conn; }
    const std::vector<Dataset::WindowSum> &sums() const { return m_w.sums; }
    qint64 rowsRead() const { return m_w.rowsRead; }
    bool viewShown() const { return m_w.viewShown; }

    void setWindow(const ListWindow &window) { m_w.setup = window; }
    void setSums(const std::vector<Dataset::WindowSum> &sums) { m_w.wantedSums = sums; }
    // The list is read whole again, or as a plain query's rows: no view shown.
    void showNoView() { m_w.viewShown = false; }
    // Forgets what was read, keeping the sums asked for: a memory table emptied.
    void reset();

    // Opens the window over the dataset's query on conn: counts, sums, keys; no row read yet.
    void fetch(Connection &conn);
    void load(Connection *conn, const QString &sql, const Params &params,
              const ListWindow &window);
    bool canShowView() const;
    void rereadWindow();
    int rowOfKey(const QVariant &key) const;
    std::vector<std::vector<QVariant>>
    viewGroups(const QStringList &terms, const std::vector<Dataset::WindowSum> &sums) const;
    // Reads the block holding the place windowIndex.
    void fetchBlock(int windowIndex);
    void fetchAll();
    // Notes a row read at a place that was removed from the list here.
    void noteRemoved(int windowIndex, const QByteArray &asRead);
    std::vector<Dataset::WindowChange> windowChanges() const;
    bool isWindowAsRead() const;

private:
    using Row = Dataset::Row;
    using WindowSum = Dataset::WindowSum;

    // The query whose rows the list reads: the view's when it is shown.
    QString windowSql() const;
    // Makes the view's query when the dataset has a view and the query allows one.
    void composeView();
    // In one pass over the view's keys in its order: the keys, count, sums and each group's
    // count and sums. False when a sum is not the engine's exactly (a text read as a number):
    // then the sums are left for countAndSum().
    bool readKeysOfView(Connection &conn, std::vector<WindowSum> &sums);
    // The stretches of the table's key a long view's keys are read in side by side; one (the
    // view read whole) where the merge could not give the engine's order, or for a short list.
    KeyParts partsOfView(Connection &conn) const;
    // The count, the largest key and the sums, as the engine's aggregates give them.
    qint64 countAndSum(Connection &conn, const QStringList &select, bool keyed,
                       std::vector<WindowSum> &sums);
    // Reads the window's rows from place first on into the rows still pending; all when
    // count < 0.
    void readRows(int first, int count);
    void readKeyedRows(int first, int count);
    // Gives each place not read yet the key of a row not read yet, in the order they have now.
    void keyUnreadPlaces();
    // The store index of the row read at a place in the window, -1 when it was removed here.
    int storeIndexOfPlace(int windowIndex) const;
    // A row just read takes the values the copy kept for its key, if any.
    void takeKeptValues(Row &row);
    // Shows the rows that were asked for while the connection refused reads.
    void showMissedRows();

    struct Window
    {
        ListWindow setup;
        Connection *conn = nullptr;
        QVariant maxKey;
        // Blocks are read by place while the database is as it was at open. Once anything was
        // written, the rows not read yet get their keys in the order they have then, and each
        // block is read by its keys, so rows moved or gone since do not shift the others.
        std::vector<qint64> keys; // by place; kNoKey for a place left without a row
        bool keyed = false;
        std::pair<qint64, qint64> openedAt; // the database's change marks at open
        std::unordered_map<qint64, int> placeOfKey; // made when a pass finds a row moved
        std::vector<WindowSum> sums;
        std::vector<WindowSum> wantedSums;
        std::vector<int> removed;             // window indices removed here, ascending
        std::vector<QByteArray> removedAsRead; // their values as read
        int lastBlock = -2;
        int sequentialBlocks = 0;
        std::vector<int> missed; // rows asked for while reads were refused
        QMetaObject::Connection missedConnection;
        bool viewShown = false;
        // Values a copy keeps for rows of these keys, put in place when their block is read.
        std::unordered_map<qint64, std::vector<QVariant>> kept;
        ViewQuery view; // when shown
        std::vector<std::vector<QVariant>> groupRows; // as viewGroups() gives them
        bool groupsRead = false;
        qint64 rowsRead = 0;
    };

    Dataset &m_ds;
    Window m_w;
};

} // namespace db
