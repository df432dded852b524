#pragma once

#include "DbError.h"
#include "PackedRow.h"
#include "Params.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <vector>
#include <memory>
#include <span>

struct sqlite3;

namespace db {

class Statement;
class WriteNotices;

// What MoneySum adds for one amount stored as a whole number or a real: Money's thousandths,
// rounded as Money rounds a stored amount.
qint64 moneySumPart(bool whole, qint64 integer, double real);

// The program's one connection to its SQLite file.
//
// Statements run on the calling (main) thread. Once the connection has been busy for the pump's
// interval (one statement, or work that holds a Busy scope), it calls the pump callback now and
// then so the windows keep painting and answering; a statement started from inside that pump is
// refused with busyMessage(), so handlers keep their steps in order.
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens an existing database file; never creates one. Throws DbError with the reason.
    void open(const QString &path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

    // Runs one statement and returns the number of rows it changed.
    int exec(const QString &sql, const Params &params = {});
    // Runs several statements without parameters (schema scripts).
    void execScript(const QString &sql);
    // First column of the first row, or a null QVariant when there is no row.
    QVariant scalar(const QString &sql, const Params &params = {});
    // All values of the first column.
    QVariantList column(const QString &sql, const Params &params = {});

    qlonglong lastInsertId() const;
    int changes() const;
    bool inTransaction() const;
    // A statement is running, or work that holds a Busy scope: a statement started now from the
    // event loop would be refused.
    bool isBusy() const { return m_busyDepth > 0 || m_pumpDepth > 0; }
    // The rows written through this connection, told to the windows once the writing is over.
    WriteNotices &writeNotices() const { return *m_notices; }
    // A number that differs from the one given before whenever another connection, here or at
    // another desk, committed to the file in between (the engine's data version).
    qint64 commitsByOthers();

    bool hasTable(const QString &name);
    QStringList columnsOf(const QString &table);
    // The INTEGER PRIMARY KEY column of a table, or an empty text.
    QString primaryKeyOf(const QString &table);

    // Copies the open database into destPath with the engine's online backup. The copy is a
    // consistent snapshot even while other connections write. pagesPerStep < 0 copies in one
    // step. Between steps the lock is let go for a moment, so that other desks' saves get
    // through; once one has (the engine then starts the copy again), the file is held for
    // reading until the copy is done, so that it ends. onProgress(remaining, total) is called
    // after each step; when it returns false the copy stops there and false is returned, with
    // destPath left part-written for the caller to remove.
    bool backupTo(const QString &destPath, int pagesPerStep = -1,
                  const std::function<bool(int, int)> &onProgress = {});

    // Called from time to time while the connection is busy (to keep painting); may be empty.
    void setPump(std::function<void()> pump, int intervalMs = 100);
    // Work that keeps the connection busy across many statements, or between them (an import
    // reading its source, a backup's steps): the pump's clock runs from the scope's start
    // instead of from each statement's, and serve() may be called in between.
    class Busy
    {
    public:
        explicit Busy(Connection &conn) : m_conn(conn) { m_conn.enterBusy(); }
        ~Busy() { m_conn.leaveBusy(); }
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;

    private:
        Connection &m_conn;
    };
    // While the connection is busy, calls the pump when it is due, with statements refused
    // meanwhile.
    void serve();
    // Runs fn (a message shown in the middle of long work, whose dialog runs events) with
    // statements refused as from the pump, so no handler's statement lands inside that work.
    void refuseStatementsDuring(const std::function<void()> &fn);

    // Used by Statement: throws the busy error when a statement is started from the pump.
    void checkNotBusy() const;
    void checkPumping() const;
    [[noreturn]] void raise(int rc, const QString &sql = {}) const;

    static QString busyText() { return QString::fromLatin1(busyMessage()); }
    // What a statement fails with when another desk held the file longer than the wait.
    static QString lockedText();
    // How long a statement waits for another desk's lock before it fails; the pump runs
    // meanwhile, so the windows keep painting.
    void setLockWait(int ms) { m_lockWaitMs = ms; }

    // A function the program's own SQL calls, over the arguments' cells as the engine gives
    // them (a text's bytes are valid for the call only). A QByteArray result is UTF-8 text.
    // Kept while the connection is reopened, until removed.
    using Function = std::function<QVariant(std::span<const PackedRow::Cell>)>;
    void addFunction(const QString &name, Function function);
    // The same, with a maker of a copy for a connection read aside (ReadAside): a function
    // that shares nothing the caller's thread changes, made on the caller's thread.
    void addFunction(const QString &name, Function function, std::function<Function()> aside);
    void removeFunction(const QString &name);
    // Copies of the functions added with a maker, for a connection read aside.
    std::vector<std::pair<QString, Function>> functionsForAside() const;
    // Whether sql calls none of the functions added without a maker: it then runs aside too.
    bool runsAside(const QString &sql) const;
    // Makes these the functions added, removing the others: those of a read aside.
    void replaceFunctions(std::vector<std::pair<QString, Function>> functions);

    // A connection to the same file for a read aside (ReadAside), on the thread this one
    // serves: one kept from an earlier read when there is one, so that a read does not open the
    // file and read its layout again; else a new one, not open yet.
    std::unique_ptr<Connection> takeAside();
    // Keeps a connection a read aside is done with, when it is open and does not hold the file.
    // Closed with this one.
    void keepAside(std::unique_ptr<Connection> aside);
    // Whether a transaction or a statement under way holds the file, for reading at least:
    // another desk cannot write meanwhile.
    bool holdsFile() const;

    // Whether the engine merges a sub-select of a FROM into the select around it (query
    // flattening), as it does by default. Off, each sub-select runs once as a table of its own:
    // a view whose columns use one sub-select several times reads it once instead of once per
    // column. The rows are the same either way. Statements kept compiled are dropped when the
    // setting changes, so none runs with the plan of the other.
    void setMergesSubSelects(bool merge);
    bool mergesSubSelects() const { return m_mergesSubSelects; }
    // Sub-selects run once while the scope lasts; the setting is as it was after.
    class SubSelectsOnce
    {
    public:
        explicit SubSelectsOnce(Connection &conn)
            : m_conn(conn), m_before(conn.mergesSubSelects())
        {
            m_conn.setMergesSubSelects(false);
        }
        ~SubSelectsOnce() { m_conn.setMergesSubSelects(m_before); }
        SubSelectsOnce(const SubSelectsOnce &) = delete;
        SubSelectsOnce &operator=(const SubSelectsOnce &) = delete;

    private:
        Connection &m_conn;
        bool m_before;
    };

Q_SIGNALS:
    void aboutToClose();
    void opened();
    // A busy spell long enough for the pump to have run is over.
    void longWorkFinished();

private:
    static int progressHandler(void *self);
    static int busyHandler(void *self, int count);
    void registerFunctions();
    void registerFunction(const QString &name, const std::shared_ptr<Function> &function);
    void enterBusy();
    void leaveBusy();
    // Prepared statements kept after use, by their text: a statement run again (a detail list
    // following its master, a scalar asked at every move) is not compiled again. Used by
    // Statement; each is reset, with nothing bound, while kept.
    sqlite3_stmt *takePrepared(const QString &sql);
    void keepPrepared(const QString &sql, sqlite3_stmt *stmt);
    void dropPrepared();

    sqlite3 *m_db = nullptr;
    QString m_path;
    WriteNotices *m_notices = nullptr; // a child of this connection
    std::function<void()> m_pump;
    int m_pumpIntervalMs = 100;
    qint64 m_lastPumpMs = 0;
    int m_pumpDepth = 0;
    int m_busyDepth = 0;
    bool m_pumped = false;
    int m_lockWaitMs = 5000;
    bool m_mergesSubSelects = true;
    qint64 m_lockWaitStartMs = 0;
    std::map<QString, std::shared_ptr<Function>> m_functions;
    std::map<QString, std::function<Function()>> m_asideMakers;
    std::vector<std::pair<QString, sqlite3_stmt *>> m_prepared; // most recently kept last
    std::vector<std::unique_ptr<Connection>> m_keptAside;
    friend class Statement;

// What MoneySum adds for one amount stored as a whole number or a real: Money's thousandths,
// rounded as Money rounds a stored amount.
qint64 moneySumPart(bool whole, qint64 integer, double real);
};

} // namespace db
