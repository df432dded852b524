/*
 * Reads and writes one distributor's account. Payments go through a LedgerFilter for the
 * distributor owner. Material lines are a SqlWhere on table Mat by OrdID, the Posted flag and
 * date. totals() pairs Ledger::totals with a minor-unit sum of TotPrice for each period. The
 * static helpers add and delete distributors in Orders.
 */
#include "DistributorAccount.h"

#include "Ledger.h"

#include "db/Connection.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

DistributorAccount::DistributorAccount(db::Connection &conn, qlonglong ordId)
    : m_conn(conn), m_ordId(ordId)
{
}

LedgerFilter DistributorAccount::payments(std::optional<PostState> period,
                                          const DateRange &range) const
{
    return LedgerFilter(LedgerOwner::distributor(m_ordId), period, range);
}

SqlWhere DistributorAccount::lines(std::optional<PostState> period, const DateRange &range) const
{
    SqlWhere where;
    where.addEquals(QStringLiteral("OrdID"), m_ordId);
    // With no period there is no Posted condition, so posted and unposted lines are both taken.
    if (period)
        where.addFlag(QStringLiteral("Posted"), *period == PostState::Old);
    where.addDateRange(QStringLiteral("Date"), range);
    return where;
}

SqlQuery DistributorAccount::paymentsQuery(std::optional<PostState> period,
                                           const DateRange &range) const
{
    return Ledger::listQuery(payments(period, range));
}

SqlQuery DistributorAccount::linesQuery(std::optional<PostState> period,
                                        const DateRange &range) const
{
    return lines(period, range).query(QStringLiteral("Select * From Mat"),
                                      QStringLiteral("Order By Date, id"));
}

Money DistributorAccount::linesTotal(PostState period, const DateRange &range) const
{
    // Sums TotPrice in minor units through MoneySum and turns the sum back with Money::fromMinor.
    // When no row comes back, the result is a zero Money().
    const SqlQuery query = lines(period, range).query(
        QStringLiteral("Select %1 From Mat").arg(Ledger::minorSum(QStringLiteral("TotPrice"))));
    db::Statement statement(m_conn, query.sql);
    statement.bind(query.params);
    return statement.next() ? Money::fromMinor(statement.value(0).toLongLong()) : Money();
}

DistributorTotals DistributorAccount::totals(const DateRange &range) const
{
    const Ledger ledger(m_conn);
    // The open and closed figures are always read for New and Old, whatever period the window
    // lists.
    const LedgerTotals open = ledger.totals(payments(PostState::New, range));
    const LedgerTotals closed = ledger.totals(payments(PostState::Old, range));
    DistributorTotals totals;
    totals.materials = linesTotal(PostState::New, range);
    totals.payments = open.paid(LedgerKind::Distributor);
    totals.discount = open.discount;
    totals.oldMaterials = linesTotal(PostState::Old, range);
    totals.oldPayments = closed.paid(LedgerKind::Distributor);
    totals.oldDiscount = closed.discount;
    return totals;
}

QDate DistributorAccount::firstLineDate(db::Connection &conn)
{
    // Lines with an empty date text are left out, so an empty text is never taken as the earliest
    // date.
    return db::SqlValue::toDate(
        conn.scalar(QStringLiteral("Select min(Date) From Mat Where Date<>''")));
}

qlonglong DistributorAccount::addDistributor(db::Connection &conn, const QString &name)
{
    conn.exec(QStringLiteral("Insert Into Orders (OrderName) Values (:OrderName)"),
              {{QStringLiteral("OrderName"), name}});
    // The key is read on the same connection right after the insert.
    return conn.lastInsertId();
}

void DistributorAccount::removeDistributor(db::Connection &conn, qlonglong id)
{
    // The material lines are deleted before the Orders row. The commit runs only after both
    // deletes have executed.
    db::Transaction tx(conn);
    conn.exec(QStringLiteral("Delete From Mat Where OrdID=:ID"), {{QStringLiteral("ID"), id}});
    conn.exec(QStringLiteral("Delete From Orders Where ID=:ID"), {{QStringLiteral("ID"), id}});
    tx.commit();
}
