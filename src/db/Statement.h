#pragma once

#include "PackedRow.h"
#include "Params.h"

#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3_stmt;

namespace db {

class Connection;

// One prepared statement (RAII). Parameters are bound by name without regard to case:
//     Statement q(conn, "Select * From Notes Where PatID=:PatID");
//     q.bind({{"patid", id}});
//     while (q.next()) use(q.value("Notes"));
class Statement
{
public:
    Statement(Connection &conn, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Binds every parameter of the statement; a parameter missing from params is bound Null.
    void bind(const Params &params);
    void bind(const QString &name, const QVariant &value);
    QStringList parameterNames() const;

    // Steps to the next row; false when done. Throws DbError on failure.
    bool next();
    // Runs to completion; returns the rows changed.
    int execute();
    void reset();

    int columnCount() const;
    QString columnName(int col) const;
    int columnIndex(const QString &name) const; // without regard to case, -1 when absent
    QVariant value(int col) const;
    QVariant value(const QString &name) const;
    // A cell of the current row read in place, without making a QVariant: a text's or blob's
    // bytes are valid until the statement steps again.
    PackedRow::Cell cell(int col) const;

    sqlite3_stmt *handle() const { return m_stmt; }
    const QString &sql() const { return m_sql; }

private:
    void setActive(bool active);

    Connection &m_conn;
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_started = false;
    bool m_done = false;
    bool m_active = false; // started and not yet done: the connection counts it as busy
};

// RAII transaction: rolled back unless committed. Nested transactions become savepoints.
class Transaction
{
public:
    explicit Transaction(Connection &conn);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_conn;
    QString m_savepoint;
    bool m_active = true;
};

} // namespace db
