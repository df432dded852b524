/*
 * Reads and adds the clinic's account names in table Acc, and builds the queries for the names
 * list and the per-name balances. matching() and notesMatching() build a SqlWhere filter, and
 * column() runs the query they produce.
 */
#include "ClinicAccountNames.h"

#include "Ledger.h"

#include "db/Connection.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

#include <QDate>

SqlQuery ClinicAccountNames::listQuery()
{
    return {QStringLiteral("Select * From Acc Order By AccName"), {}};
}

SqlQuery ClinicAccountNames::balanceQuery()
{
    // place is the index within each group's JSON array. With one key, 0 is the name, 1 the
    // deposits and 2 the withdrawals. Multiplying by 1.0 keeps the division by Money::Scale from
    // being integer division.
    const auto sum = [](int place) {
        return QStringLiteral("(value ->> %1) * 1.0 / %2").arg(place).arg(Money::Scale);
    };
    // The names are added up as the ledger is read, in one pass: grouping through the engine
    // sorts every row of the ledger first.
    return {QStringLiteral("Select value ->> 0 As Account_Name, %1 As Deposit, %2 As Withdraw, "
                           "(%1) - (%2) As Balance From json_each(("
                           "Select MoneySumsBy(1, AccName, Dep, Wit) From Accounts)) "
                           "Order By key")
                .arg(sum(1), sum(2)),
            {}};
}

QStringList ClinicAccountNames::column(const SqlQuery &query) const
{
    // Only the first column of each row is kept, and a query without rows gives an empty list.
    db::Statement statement(m_conn, query.sql);
    statement.bind(query.params);
    QStringList result;
    while (statement.next())
        result.append(statement.value(0).toString());
    return result;
}

QStringList ClinicAccountNames::matching(const QString &typed) const
{
    SqlWhere where;
    where.addContains(QStringLiteral("AccName"), typed);
    return column(where.query(QStringLiteral("Select AccName From Acc"),
                              QStringLiteral("Order By AccName")));
}

void ClinicAccountNames::add(const QString &name) const
{
    db::Statement statement(
        m_conn, QStringLiteral("Insert Into Acc (Date, AccName) Values (:Date, :AccName)"));
    statement.bind(QStringLiteral("Date"), db::SqlValue::dateText(QDate::currentDate()));
    statement.bind(QStringLiteral("AccName"), name);
    statement.execute();
}

QStringList ClinicAccountNames::notesMatching(const QString &typed) const
{
    SqlWhere where;
    where.addContains(QStringLiteral("Note"), typed);
    where.add(QStringLiteral("coalesce(Note,'')<>''"));
    return column(where.query(QStringLiteral("Select Note From Accounts"),
                              QStringLiteral("Group By Note Order By Note")));
}
