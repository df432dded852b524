/*
 * Creates a new clinic database file and fills it from two SQL scripts built into the program's
 * resources. create checks the path and user name, claims the file name with an exclusive create,
 * then opens a connection and hands it to populate. Any failure removes the file and its side
 * files before the error is passed on. populate runs the schema and then the seed in one
 * transaction, adds the first user and gives that user a copy of the rights rows stored under user
 * 0.
 */
#include "DatabaseCreator.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Statement.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Names starting with ":/" are read from the resources built into the program; a missing one
// throws DbError, and inside create's try that also removes the new file.
QString readResource(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw db::DbError(QStringLiteral("The built-in script %1 is missing.").arg(name));
    return QString::fromUtf8(file.readAll());
}

void removeDatabaseFiles(const QString &path)
{
    // Removes the database file and any side files with these suffixes; QFile::remove just returns
    // false for a file that does not exist.
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"),
                                  QStringLiteral("-shm")}) {
        QFile::remove(path + suffix);
    }
}

} // namespace

QString DatabaseCreator::schemaScript()
{
    return readResource(QStringLiteral(":/schema.sql"));
}

QString DatabaseCreator::seedScript()
{
    return readResource(QStringLiteral(":/seed.sql"));
}

void DatabaseCreator::create(const QString &path, const QString &userName, const QString &password)
{
    if (path.isEmpty())
        throw db::DbError(QStringLiteral("No file name was given for the new database."));
    // The checks run in order: path, existence, then user name; the password may be empty.
    if (QFileInfo::exists(path)) {
        throw db::DbError(QStringLiteral("The file %1 already exists. A new database is never "
                                         "written over an existing file.").arg(path));
    }
    if (userName.trimmed().isEmpty())
        throw db::DbError(QStringLiteral("The user name of the new database is empty."));

    // NewOnly: a file that appeared since the check above is refused, not overwritten.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw db::DbError(QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()));
    }
    // Closed at once, which leaves an empty file for the connection to open.
    file.close();

    try {
        db::Connection conn;
        conn.open(path);
        populate(conn, userName, password);
        conn.close();
    } catch (const db::DbError &e) {
        removeDatabaseFiles(path);
        // The wrapped error keeps the code and SQL of the original one.
        throw db::DbError(QStringLiteral("The new database %1 was not created: %2")
                              .arg(path, e.message()),
                          e.code(), e.sql());
    } catch (...) {
        // Exceptions other than DbError get the same cleanup and are passed on unchanged.
        removeDatabaseFiles(path);
        throw;
    }
}

void DatabaseCreator::populate(db::Connection &conn, const QString &userName,
                               const QString &password)
{
    // Both scripts are read before the transaction starts, so a missing script fails before
    // anything is written.
    const QString schema = schemaScript();
    const QString seed = seedScript();

    db::Transaction tx(conn);
    conn.execScript(schema);
    conn.execScript(seed);

    conn.exec(QStringLiteral("Insert Into TblUsers (UserName, PassWord, GroupName, GroupID, "
                             "State) Values (:UserName, :PassWord, '', 0, 0)"),
              {{"UserName", userName}, {"PassWord", password}});
    // The ID of the new user, read before the next insert changes it.
    const qlonglong userId = conn.lastInsertId();

    // The first user gets his own copy of the template rights, as every new user does.
    conn.exec(QStringLiteral("Insert Into TblUser (UserID, FormID, FormName, CanView, CanAdd, "
                             "CanEdit, CanDelete, CanPrint, CanNotShare) "
                             "Select :UserID, FormID, FormName, CanView, CanAdd, CanEdit, "
                             "CanDelete, CanPrint, CanNotShare From tblPer Where UserID = 0 "
                             "Order By FormID"),
              {{"UserID", userId}});
    tx.commit();
}
