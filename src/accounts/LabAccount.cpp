/*
 * Reads and writes one laboratory's account. Payments are ledger rows filtered by laboratory
 * owner. Work orders come from Works, filtered by LabID, the Posted flag and date. totals()
 * combines Ledger::totals with a minor-unit sum of LabPrice. writeWork sends each row through
 * workValues, which converts every group of columns its own way, and then hands it to
 * db::GuardedUpdate::writeRow.
 */
#include "LabAccount.h"

#include "Ledger.h"

#include "db/GuardedUpdate.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

#include <algorithm>

namespace {

// These lists group the Works columns by how workValues converts them; a column in none of them is
// not among the values workValues produces.
const QStringList kWorkNumbers = {QStringLiteral("LabID"), QStringLiteral("PatID"),
                                  QStringLiteral("PatNo"), QStringLiteral("DentCount"),
                                  QStringLiteral("DayLater"), QStringLiteral("EditID"),
                                  QStringLiteral("verflg"), QStringLiteral("verno")};
const QStringList kWorkMoney = {QStringLiteral("LabPrice"), QStringLiteral("PatPrice")};
// A price per unit keeps every decimal typed; it is not an amount of money.
const QString kWorkUnitPrice = QStringLiteral("UnitPrice");
const QStringList kWorkDates = {QStringLiteral("Date"), QStringLiteral("GetDate")};
const QStringList kWorkTexts = {QStringLiteral("LabName"), QStringLiteral("WrkText"),
                                QStringLiteral("Name"), QStringLiteral("DentName"),
                                QStringLiteral("Note"), QStringLiteral("DrNo")};
const QStringList kWorkFlags = {QStringLiteral("Posted"), QStringLiteral("Checked"),
                                QStringLiteral("Don")};

// Null, or text that is only whitespace, counts as empty; "  " is empty, while "0" is not.
bool isEmpty(const QVariant &value)
{
    return db::SqlValue::isNull(value) || value.toString().trimmed().isEmpty();
}

} // namespace

LabAccount::LabAccount(db::Connection &conn, qlonglong labId) : m_conn(conn), m_labId(labId)
{
}

LedgerFilter LabAccount::payments(PostState period, const DateRange &range) const
{
    return LedgerFilter(LedgerOwner::laboratory(m_labId), period, range);
}

SqlWhere LabAccount::works(PostState period, const DateRange &range) const
{
    SqlWhere where;
    where.addEquals(QStringLiteral("LabID"), m_labId);
    where.addFlag(QStringLiteral("Posted"), period == PostState::Old);
    where.addDateRange(QStringLiteral("Date"), range);
    return where;
}

SqlQuery LabAccount::paymentsQuery(PostState period, const DateRange &range) const
{
    return Ledger::listQuery(payments(period, range));
}

SqlQuery LabAccount::worksQuery(PostState period, const DateRange &range) const
{
    return works(period, range).query(QStringLiteral("Select * From Works"),
                                      QStringLiteral("Order By Date, ID"));
}

Money LabAccount::worksTotal(PostState period, const DateRange &range) const
{
    const SqlQuery query = works(period, range).query(
        QStringLiteral("Select %1 From Works").arg(Ledger::minorSum(QStringLiteral("LabPrice"))));
    db::Statement statement(m_conn, query.sql);
    statement.bind(query.params);
    return statement.next() ? Money::fromMinor(statement.value(0).toLongLong()) : Money();
}

LabAccountTotals LabAccount::totals(PostState shown, const DateRange &range) const
{
    const Ledger ledger(m_conn);
    // paid follows the shown period, while paidOld is always the closed one; when shown is Old,
    // both sets of boxes hold the same figures.
    const LedgerTotals paid = ledger.totals(payments(shown, range));
    const LedgerTotals paidOld = ledger.totals(payments(PostState::Old, range));
    LabAccountTotals totals;
    totals.works = worksTotal(shown, range);
    totals.payments = paid.paid(LedgerKind::Laboratory);
    totals.discount = paid.discount;
    totals.oldWorks = worksTotal(PostState::Old, range);
    totals.oldPayments = paidOld.paid(LedgerKind::Laboratory);
    totals.oldDiscount = paidOld.discount;
    return totals;
}

DateRange LabAccount::fullRange(const QDate &today) const
{
    // Starting at today keeps today inside the range even when the laboratory has no rows. Each
    // widen then takes in the min and max dates a query returns.
    DateRange range{today, today};
    SqlWhere ledgerRows;
    // Limiting to the laboratory owner keeps out a patient or distributor that has the same
    // number.
    LedgerFilter::addOwner(ledgerRows, LedgerOwner::laboratory(m_labId));
    ledgerRows.add(QStringLiteral("Date<>''"));
    range.widen(m_conn,
                ledgerRows.query(QStringLiteral("Select min(Date), max(Date) From Accounts")));
    SqlWhere workRows;
    workRows.addEquals(QStringLiteral("LabID"), m_labId);
    workRows.add(QStringLiteral("Date<>''"));
    range.widen(m_conn, workRows.query(QStringLiteral("Select min(Date), max(Date) From Works")));
    return range;
}

qlonglong LabAccount::addLaboratory(db::Connection &conn, const QString &name)
{
    conn.exec(QStringLiteral("Insert Into Labs (LabName) Values (:LabName)"),
              {{QStringLiteral("LabName"), name}});
    return conn.lastInsertId();
}

namespace {

// The values a work order's row is stored with.
db::Params workValues(const LabAccount::Row &row)
{
    db::Params params;
    for (const QString &column : kWorkNumbers)
        params.set(column, db::SqlValue::toInt(row(column)));
    for (const QString &column : kWorkMoney)
        params.set(column, Money::fromStored(row(column)).toStored());
    // The unit price is written as a double rather than as Money, so every typed decimal is kept.
    params.set(kWorkUnitPrice, db::SqlValue::toDouble(row(kWorkUnitPrice)));
    for (const QString &column : kWorkDates) {
        const QDate date = db::SqlValue::toDate(row(column));
        // An empty or unreadable date is stored as today's date text.
        params.set(column, db::SqlValue::dateText(date.isValid() ? date : QDate::currentDate()));
    }
    for (const QString &column : kWorkTexts)
        params.set(column, isEmpty(row(column)) ? QStringLiteral("") : row(column).toString());
    for (const QString &column : kWorkFlags)
        params.set(column, db::SqlValue::toFlag(row(column)) ? 1 : 0);
    return params;
}

} // namespace

qlonglong LabAccount::writeWork(db::Connection &conn, const Row &row, const Row &asRead)
{
    // The work order is written to table Works by key column ID, with workValues as the function
    // that turns a row into the values to store.
    return db::GuardedUpdate::writeRow(conn, QStringLiteral("Works"), QStringLiteral("ID"), row,
                                       asRead, workValues);
}

void LabAccount::removeWork(db::Connection &conn, qlonglong id)
{
    // The number of rows affected is not checked here, so an id that is not present passes
    // silently.
    conn.exec(QStringLiteral("Delete From Works Where ID=:ID"), {{QStringLiteral("ID"), id}});
}
