#pragma once

#include "SqlWhere.h"

#include <QStringList>

namespace db {
class Connection;
}

// The clinic's own account names (table Acc) that its income and expense entries name, and
// the look-ups of the cash book's account and note cells.
class ClinicAccountNames
{
public:
    explicit ClinicAccountNames(db::Connection &conn) : m_conn(conn) {}

    // "Select * From Acc Order By AccName": the names as the Accounts page lists them.
    static SqlQuery listQuery();
    // One line per account name over the whole ledger: Account_Name, Deposit, Withdraw and
    // Balance (deposits less withdrawals; discounts do not count).
    static SqlQuery balanceQuery();

    // The names that contain the typed text, by name.
    QStringList matching(const QString &typed) const;
    // Adds a name dated today.
    void add(const QString &name) const;
    // The ledger's notes that contain the typed text, each once.
    QStringList notesMatching(const QString &typed) const;

private:
    QStringList column(const SqlQuery &query) const;

    db::Connection &m_conn;
};
