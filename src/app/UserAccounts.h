#pragma once

#include <QString>
#include <QVariant>

namespace db {
class Connection;
}

// The user accounts (TblUsers) and each user's rights rows per window (TblUser). A new user starts
// with a copy of the template rights (tblPer). Every change here is one transaction, so a failure
// never leaves a user without his rights or rights without their user.
class UserAccounts
{
public:
    // Name and password of a new account; the user changes both in the users window.
    static QString newUserName();
    static QString defaultPassword();

    // A name for a new account that no account has yet, compared as the login compares names
    // (without regard to letter case): "New User", then "New User 2", "New User 3", ...
    // Two accounts of the same name and password would leave the later one unusable.
    static QString freeUserName(db::Connection &conn);

    // Throws db::DbError when the name is empty (or only spaces): no login could name the
    // account. Also when an account other than userId (Null for one not stored yet) has the
    // name, compared as the login compares names: the login would only ever find one of them.
    static void checkName(db::Connection &conn, const QVariant &userId, const QString &name);

    // Adds an account with a free name and the default password, and gives it a copy of every
    // template rights row unless rights rows for its ID exist already. Returns the new ID.
    static qlonglong addUser(db::Connection &conn);
    // Copies every template rights row to the user; returns the number of rows added.
    static int copyTemplateRights(db::Connection &conn, qlonglong userId);
    // Deletes the account and its rights rows.
    static void removeUser(db::Connection &conn, qlonglong userId);
};
