#pragma once

#include "Params.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace db {

class Connection;

// The one way a window's change reaches a stored row: only the columns that changed are
// written, and only while the row still holds, in those columns, the values the window read.
// When it no longer does (another window or another desk changed it since), nothing is written
// and StaleRowError says what the row holds now, or that it is gone.
//
//     GuardedUpdate update("Accounts", "ID", id);
//     update.within("PatID=:PatID", {{"PatID", patId}});      // the row's owner
//     update.change("Note", noteAsRead, noteTyped);            // skipped when the two are equal
//     update.stamp("DrID", userId);                            // written with any change
//     update.run(conn);
//
// A value read compares with the stored one as the window saw it: an empty text as Null, an
// amount to the thousandth (Null as 0), a date by its day, a flag as set or not.
class GuardedUpdate
{
public:
    GuardedUpdate(const QString &table, const QString &keyColumn, const QVariant &key);

    // A condition the row must meet besides its key (its owner), with its own parameters; the
    // names of the parameters must not begin with "gu_".
    GuardedUpdate &within(const QString &condition, const Params &params = {});
    // Writes value into column while the stored row holds asRead there. Nothing is changed when
    // value equals asRead as the window sees them.
    GuardedUpdate &change(const QString &column, const QVariant &asRead, const QVariant &value);
    // For a writer that turns a row's cells into the values it stores (empty texts as '', money
    // to the thousandth): each column of now whose value differs from before's, both as the
    // writer would store them, changes, guarded by the cell as it was read.
    GuardedUpdate &changeEach(const Params &now, const Params &before,
                              const std::function<QVariant(const QString &column)> &asRead);
    // Writes value into column whatever it holds, along with any change; never alone.
    GuardedUpdate &stamp(const QString &column, const QVariant &value);

    // Whether a column is to change.
    bool isEmpty() const { return m_changes.empty(); }
    QStringList changedColumns() const;

    // Writes the changes. Throws StaleRowError when the row is gone or no longer holds what was
    // read, DbError for any other failure; nothing is written then.
    void run(Connection &conn) const;

    // A row as stored now, by column name without regard to case: what a change is made over
    // when the writer has no copy of what the user saw. Throws StaleRowError when it is gone.
    static std::function<QVariant(const QString &column)>
    storedRow(Connection &conn, const QString &table, const QString &keyColumn,
              const QVariant &key);

    // Writes a row a window holds, whose cells valuesOf turns into the values it stores: a row
    // without a key yet (none, or below 1) is inserted with all of them; any other is changed
    // over the row as the window read it (asRead), or over the row as stored now when the window
    // kept no copy. Returns the row's key.
    using Row = std::function<QVariant(const QString &column)>;
    static qlonglong writeRow(Connection &conn, const QString &table, const QString &keyColumn,
                              const Row &row, const Row &asRead,
                              const std::function<Params(const Row &)> &valuesOf);

    // Whether two values are the same to the user (the rule change() skips equal values by).
    static bool sameValue(const QVariant &a, const QVariant &b);

private:
    void add(const QString &column, const QVariant &asRead, const QVariant &value);

    struct Change
    {
        QString column;
        QVariant asRead;
        QVariant value;
        bool guarded = true;
    };
    // The SQL condition that holds while the stored column is what was read.
    static QString guard(const QString &column, const QVariant &asRead, const QString &param);

    QString m_table;
    QString m_keyColumn;
    QVariant m_key;
    QString m_condition;
    Params m_conditionParams;
    std::vector<Change> m_changes;
    std::vector<Change> m_stamps;
};

} // namespace db
