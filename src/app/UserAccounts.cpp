/*
 * Manages the user accounts in TblUsers and their per-window rights rows in TblUser. addUser and
 * removeUser each run inside one db::Transaction, committing only after every statement has run. A
 * new account takes its name from freeUserName, and checkName refuses empty or duplicate names.
 */
#include "UserAccounts.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

#include <QSet>

QString UserAccounts::newUserName()
{
    return QStringLiteral("New User");
}

QString UserAccounts::defaultPassword()
{
    return QStringLiteral("123");
}

// Names are trimmed and lower-cased before they go into the set, so " new user " blocks "New
// User".
QString UserAccounts::freeUserName(db::Connection &conn)
{
    QSet<QString> taken;
    for (const QVariant &name : conn.column(QStringLiteral("Select UserName From TblUsers")))
        taken.insert(name.toString().trimmed().toLower());
    const QString base = newUserName();
    if (!taken.contains(base.toLower()))
        return base;
    // The first number not taken wins: with "New User" and "New User 2" taken this returns "New
    // User 3". The set is finite, so the loop always ends.
    for (int number = 2;; ++number) {
        const QString candidate = QStringLiteral("%1 %2").arg(base).arg(number);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

// Only the emptiness test trims; the duplicate test compares the name as given.
void UserAccounts::checkName(db::Connection &conn, const QVariant &userId, const QString &name)
{
    if (name.trimmed().isEmpty())
        throw db::DbError(QStringLiteral("The user name is empty. Type a name for the user."));
    // "Is Not" is also true against a Null :ID, so an unstored account counts every account of
    // that name.
    const qlonglong others = db::SqlValue::toInt(conn.scalar(
        QStringLiteral("Select Count(*) From TblUsers Where UserName = :UserName Collate NoCase "
                       "And ID Is Not :ID"),
        {{QStringLiteral("UserName"), name}, {QStringLiteral("ID"), userId}}));
    if (others > 0)
        throw db::DbError(QStringLiteral("There is already a user named \"%1\". Choose another "
                                         "name.")
                              .arg(name));
}

// The new account and its rights rows are committed together, and commit is the last step.
qlonglong UserAccounts::addUser(db::Connection &conn)
{
    db::Transaction tx(conn);
    conn.exec(
        QStringLiteral("Insert Into TblUsers (UserName, PassWord) Values (:UserName, :PassWord)"),
        {{QStringLiteral("UserName"), freeUserName(conn)},
         {QStringLiteral("PassWord"), defaultPassword()}});
    // The new row's ID gives the rights rows their UserID.
    const qlonglong id = conn.lastInsertId();
    const qlonglong existing = db::SqlValue::toInt(
        conn.scalar(QStringLiteral("Select Count(*) From TblUser Where UserID = :UserID"),
                    {{QStringLiteral("UserID"), id}}));
    // Template rows are copied only when no rights rows carry the new ID already, so rights are
    // never doubled for one user.
    if (existing == 0)
        copyTemplateRights(conn, id);
    tx.commit();
    return id;
}

// Copies tblPer in ID order, one TblUser row per template row, and returns exec's row count.
int UserAccounts::copyTemplateRights(db::Connection &conn, qlonglong userId)
{
    // The new rows carry the user's ID from the start: rights rows left with UserID 0 by
    // anything else stay as they are.
    return conn.exec(
        QStringLiteral("Insert Into TblUser (UserID, FormID, FormName, CanView, CanAdd, CanEdit, "
                       "CanDelete, CanPrint, CanNotShare) "
                       "Select :UserID, FormID, FormName, CanView, CanAdd, CanEdit, CanDelete, "
                       "CanPrint, CanNotShare From tblPer Order By ID"),
        {{QStringLiteral("UserID"), userId}});
}

// Rights rows are deleted before the account, and both deletes commit together.
void UserAccounts::removeUser(db::Connection &conn, qlonglong userId)
{
    db::Transaction tx(conn);
    const db::Params params{{QStringLiteral("UserID"), userId}};
    conn.exec(QStringLiteral("Delete From TblUser Where UserID = :UserID"), params);
    conn.exec(QStringLiteral("Delete From TblUsers Where ID = :UserID"), params);
    tx.commit();
}
