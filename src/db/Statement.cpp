/*
 * Wraps one SQLite prepared statement and one transaction or savepoint over a shared Connection. A
 * Statement takes a cached handle from the connection or prepares the SQL itself, binds parameters
 * by normalised name, and steps rows. Every run of steps is bracketed by setActive, which keeps
 * the connection's busy count. The destructor gives the handle back to the connection under its
 * SQL text. A Transaction opens with BEGIN IMMEDIATE, or with a numbered savepoint when one is
 * already open, and rolls back in its destructor unless commit ran.
 */
#include "Statement.h"
#include "Connection.h"
#include "SqlValue.h"

#include <sqlite3.h>

namespace db {

Statement::Statement(Connection &conn, const QString &sql) : m_conn(conn), m_sql(sql)
{
    // The busy check runs before a cached handle is taken, so a refusal here leaves the
    // connection's cache as it was.
    conn.checkNotBusy();
    // A handle kept for the same SQL text is reused; only when none is kept is the SQL prepared
    // below.
    m_stmt = conn.takePrepared(sql);
    if (m_stmt)
        return;
    const QByteArray utf8 = sql.toUtf8();
    // The byte count includes the trailing nul that QByteArray keeps after its data.
    const int rc = sqlite3_prepare_v2(conn.handle(), utf8.constData(), int(utf8.size()) + 1,
                                      &m_stmt, nullptr);
    // A failed prepare may still leave a handle, so it is finalised and cleared before raise
    // reports rc with the SQL.
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        conn.raise(rc, sql);
    }
    // SQL holding only whitespace or comments prepares with SQLITE_OK but gives no handle.
    if (!m_stmt)
        throw DbError(QStringLiteral("Empty statement"), SQLITE_MISUSE, sql);
}

Statement::~Statement()
{
    // The busy count is released before the handle goes back to the connection, so a statement
    // dropped in the middle of its rows does not leave the connection busy.
    setActive(false);
    m_conn.keepPrepared(m_sql, m_stmt);
}

void Statement::setActive(bool active)
{
    // Only a real change of state enters or leaves busy, so repeated calls keep the count
    // balanced.
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        m_conn.enterBusy();
    else
        m_conn.leaveBusy();
}

QStringList Statement::parameterNames() const
{
    QStringList names;
    const int count = sqlite3_bind_parameter_count(m_stmt);
    // Parameters are numbered from 1. An unnamed one gives an empty entry, which keeps each name
    // at its index minus one.
    for (int i = 1; i <= count; ++i) {
        const char *name = sqlite3_bind_parameter_name(m_stmt, i);
        names.append(name ? Params::normalise(QString::fromUtf8(name)) : QString());
    }
    return names;
}

void Statement::bind(const Params &params)
{
    const int count = sqlite3_bind_parameter_count(m_stmt);
    // Every parameter is bound on each call. A name missing from params, or a parameter with no
    // name, gets a Null QVariant, so no value from an earlier run is kept.
    for (int i = 1; i <= count; ++i) {
        const char *name = sqlite3_bind_parameter_name(m_stmt, i);
        QVariant value;
        if (name)
            params.find(QString::fromUtf8(name), &value);
        SqlValue::bind(m_stmt, i, value);
    }
}

void Statement::bind(const QString &name, const QVariant &value)
{
    const QString wanted = Params::normalise(name);
    const int count = sqlite3_bind_parameter_count(m_stmt);
    // A name the statement lacks binds nothing and raises no error.
    for (int i = 1; i <= count; ++i) {
        const char *raw = sqlite3_bind_parameter_name(m_stmt, i);
        if (raw && Params::normalise(QString::fromUtf8(raw)) == wanted)
            SqlValue::bind(m_stmt, i, value);
    }
}

bool Statement::next()
{
    // Once done, next keeps returning false without stepping, until reset.
    if (m_done)
        return false;
    // Only the first step checks the connection. Later steps belong to this statement's own run,
    // which is already counted busy.
    if (!m_started)
        m_conn.checkNotBusy();
    m_started = true;
    setActive(true);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // A finished run and a failed run both end here. The statement is marked done and leaves busy
    // before raise, so an error still leaves the busy count balanced.
    m_done = true;
    setActive(false);
    if (rc == SQLITE_DONE)
        return false;
    m_conn.raise(rc, m_sql);
}

int Statement::execute()
{
    // Any rows are read and dropped. sqlite3_changes then gives the rows changed by the
    // connection's most recent finished write.
    while (next()) {
    }
    return sqlite3_changes(m_conn.handle());
}

void Statement::reset()
{
    // The statement leaves busy and is rewound, but its bindings are kept. The next call to next
    // checks the connection again.
    setActive(false);
    sqlite3_reset(m_stmt);
    m_started = false;
    m_done = false;
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int col) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, col));
}

int Statement::columnIndex(const QString &name) const
{
    const int count = columnCount();
    // The first column whose name matches without regard to case wins when a result repeats a
    // name.
    for (int i = 0; i < count; ++i) {
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Statement::value(int col) const
{
    return SqlValue::column(m_stmt, col);
}

PackedRow::Cell Statement::cell(int col) const
{
    PackedRow::Cell made;
    // The case follows the storage class of the current row's value. A Null falls to default and
    // returns a default-made Cell.
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_INTEGER:
        made.type = PackedRow::Cell::Type::Integer;
        made.integer = sqlite3_column_int64(m_stmt, col);
        break;
    case SQLITE_FLOAT:
        made.type = PackedRow::Cell::Type::Real;
        made.real = sqlite3_column_double(m_stmt, col);
        break;
    case SQLITE_TEXT: {
        made.type = PackedRow::Cell::Type::Text;
        // The text is fetched before its byte count, so the count measures the UTF-8 form
        // returned.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
        made.bytes = QByteArrayView(text, sqlite3_column_bytes(m_stmt, col));
        break;
    }
    case SQLITE_BLOB: {
        made.type = PackedRow::Cell::Type::Blob;
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, col));
        made.bytes = QByteArrayView(data, sqlite3_column_bytes(m_stmt, col));
        break;
    }
    default:
        break;
    }
    return made;
}

QVariant Statement::value(const QString &name) const
{
    const int col = columnIndex(name);
    // An unknown column name gives an invalid QVariant rather than an error.
    return col < 0 ? QVariant() : value(col);
}

Transaction::Transaction(Connection &conn) : m_conn(conn)
{
    // One counter serves every Transaction, so nested savepoints get distinct names: sp1, sp2, and
    // so on.
    static int counter = 0;
    if (conn.inTransaction()) {
        m_savepoint = QStringLiteral("sp%1").arg(++counter);
        conn.exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else {
        // Take the write lock at once: two workstations upgrading read locks would deadlock.
        conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
}

Transaction::~Transaction()
{
    // Nothing is rolled back after a commit, or when the connection is closed.
    if (!m_active || !m_conn.isOpen())
        return;
    try {
        if (m_savepoint.isEmpty()) {
            m_conn.exec(QStringLiteral("ROLLBACK"));
        } else {
            // ROLLBACK TO undoes the work but leaves the savepoint open. RELEASE then removes it,
            // so the outer transaction goes on without it.
            m_conn.exec(QStringLiteral("ROLLBACK TO ") + m_savepoint);
            m_conn.exec(QStringLiteral("RELEASE ") + m_savepoint);
        }
    } catch (...) {
        // A failed rollback leaves nothing to undo: the engine has already rolled back.
    }
}

void Transaction::commit()
{
    if (!m_active)
        return;
    // The outermost transaction commits. A savepoint is released, which folds its work into the
    // transaction around it.
    if (m_savepoint.isEmpty())
        m_conn.exec(QStringLiteral("COMMIT"));
    else
        m_conn.exec(QStringLiteral("RELEASE ") + m_savepoint);
    // The flag is cleared only after the statement succeeds, so a failed commit is still rolled
    // back by the destructor.
    m_active = false;
}

} // namespace db
