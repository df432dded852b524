#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <map>
#include <set>

struct sqlite3;

namespace db {

class Connection;

// Tells the program's windows which rows of which tables were written through its connection,
// so that a window showing them can read them again: the statement follows a payment saved in
// the payment editor, the chart's new line, the day book's correction.
//
// The engine names every row inserted, changed or deleted; the names are gathered and told
// once the writing is over (no transaction open, no long statement running), from the event
// loop, never from inside another window's handler. A row told of may not have changed in the
// end (a write rolled back): reading it again is harmless. Writes of other desks are not told;
// they show at a window's next reading.
class WriteNotices : public QObject
{
    Q_OBJECT
public:
    explicit WriteNotices(Connection &conn);
    ~WriteNotices() override;

    void attach(sqlite3 *handle);
    void detach();

    // Past this many rows of one table in one spell of writing, the table is told of as a whole.
    static constexpr int kMostRowsNamed = 5000;

Q_SIGNALS:
    // Rows of table were written. rowIds empty: more rows than are named, take any row of the
    // table as written.
    void rowsWritten(const QString &table, const QList<qlonglong> &rowIds);

private:
    static void onUpdate(void *self, int operation, const char *database, const char *table,
                         long long rowId);
    void schedule(int delayMs);
    void flush();

    Connection &m_conn;
    sqlite3 *m_handle = nullptr;
    std::map<QString, std::set<qlonglong>> m_rows;
    std::set<QString> m_wholeTables;
    bool m_scheduled = false;
};

} // namespace db
