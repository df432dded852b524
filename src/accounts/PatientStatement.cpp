/*
 * Builds one patient's statement: the payment and treatment-line queries for a view, the totals of
 * both periods, the rows a period close would take, and the close itself. Payment filters all come
 * from paymentsFilter through Ledger, so the listed query, the entries and closing() pick the same
 * payments. Line filters share addLineConditions in the same way. closing() reads the rows to
 * close from the database, while closingOf() picks them from datasets a window already holds.
 * Either result feeds closePeriod(), which checks owner and state again as it updates.
 */
#include "PatientStatement.h"

#include "Ledger.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

#include <algorithm>

PatientStatement::PatientStatement(db::Connection &conn, qlonglong patId)
    : m_conn(conn), m_patId(patId)
{
}

// View All sets only the owner, so every ledger row of the patient is listed in either period.
// Otherwise Old maps to posted payments and every other state to open ones.
LedgerFilter PatientStatement::paymentsFilter(const StatementView &view) const
{
    LedgerFilter filter;
    filter.owner = LedgerOwner::patient(m_patId);
    if (!view.isAll()) {
        filter.period = *view.state == TreatState::Old ? PostState::Old : PostState::New;
        filter.range = view.range;
        filter.doctor = view.doctor;
    }
    return filter;
}

SqlQuery PatientStatement::paymentsQuery(const StatementView &view) const
{
    return Ledger::listQuery(paymentsFilter(view));
}

std::vector<LedgerEntry> PatientStatement::payments(const StatementView &view) const
{
    return Ledger(m_conn).entries(paymentsFilter(view));
}

// Used by the listed lines, the totals and closing(), so all three narrow the lines by the same
// Date range and Plan text.
void PatientStatement::addLineConditions(SqlWhere &where, const QString &doctor,
                                         const DateRange &range) const
{
    where.addDateRange(QStringLiteral("Date"), range);
    where.addContains(QStringLiteral("Plan"), doctor);
}

// With a state, ClrNDX is compared with the enum's integer; for example TreatState::Old gives
// ClrNDX=3. View All adds no range, doctor or state.
SqlQuery PatientStatement::linesQuery(const StatementView &view) const
{
    SqlWhere where;
    where.addEquals(QStringLiteral("PatID"), m_patId);
    if (!view.isAll()) {
        addLineConditions(where, view.doctor, view.range);
        where.addEquals(QStringLiteral("ClrNDX"), int(*view.state));
    }
    return where.query(QStringLiteral("Select * From Edit"), QStringLiteral("Order By Date, ID"));
}

// Group By yields each Plan text once. coalesce turns Null into '', so both Null and empty Plans
// are dropped.
QStringList PatientStatement::doctors() const
{
    db::Statement statement(m_conn, QStringLiteral(
        "Select Plan From Edit Where PatID=:PatID And coalesce(Plan,'')<>'' Group By Plan"));
    statement.bind(QStringLiteral("PatID"), m_patId);
    QStringList result;
    while (statement.next())
        result.append(statement.value(0).toString());
    return result;
}

// Sums TotalPrice in minor units through Ledger::minorSum and turns the result back into Money.
// When no row comes back, the total is an empty Money.
Money PatientStatement::linesTotal(const SqlWhere &where) const
{
    const SqlQuery query = where.query(
        QStringLiteral("Select %1 From Edit").arg(Ledger::minorSum(QStringLiteral("TotalPrice"))));
    db::Statement statement(m_conn, query.sql);
    statement.bind(query.params);
    return statement.next() ? Money::fromMinor(statement.value(0).toLongLong()) : Money();
}

// Two ledger passes and two line passes share the same range and doctor; only the period, the
// state and the plain-row setting change between them.
StatementTotals PatientStatement::totals(const QString &doctor, const DateRange &range) const
{
    const Ledger ledger(m_conn);
    StatementTotals totals;

    LedgerFilter payments;
    payments.owner = LedgerOwner::patient(m_patId);
    payments.range = range;
    payments.doctor = doctor;

    payments.period = PostState::New;
    // The open period counts only plain rows, while the posted pass below counts all of its rows.
    // The two ledger passes therefore differ in more than their period.
    payments.plainRowsOnly = true;
    const LedgerTotals open = ledger.totals(payments);
    totals.payments = open.deposit;
    totals.discount = open.discount;

    payments.period = PostState::Old;
    payments.plainRowsOnly = false;
    const LedgerTotals closed = ledger.totals(payments);
    totals.oldPayments = closed.deposit;
    totals.oldDiscount = closed.discount;

    // ClrNDX 0 (Owner) fills treatments and ClrNDX 3 (Old) fills oldTreatments; lines of any other
    // state are never summed.
    for (const TreatState state : {TreatState::Owner, TreatState::Old}) {
        SqlWhere lines;
        lines.addEquals(QStringLiteral("PatID"), m_patId);
        lines.addEquals(QStringLiteral("ClrNDX"), int(state));
        addLineConditions(lines, doctor, range);
        Money &box = state == TreatState::Owner ? totals.treatments : totals.oldTreatments;
        box = linesTotal(lines);
    }
    return totals;
}

StatementTotals PatientStatement::fullTotals() const
{
    // The card's balance row has no range and no doctor: neither has this view.
    return totals(QString(), DateRange{});
}

PeriodClosing PatientStatement::closing(const StatementView &view) const
{
    PeriodClosing closing;
    LedgerFilter payments = paymentsFilter(view);
    // An Old view lists posted payments, which are already closed, so it takes none. Any other
    // view, View All included, is forced to the open period.
    if (payments.period != PostState::Old) {
        payments.period = PostState::New;
        for (const LedgerEntry &entry : Ledger(m_conn).entries(payments)) {
            closing.paymentIds.push_back(entry.id);
            closing.payments += entry.deposit;
            closing.discount += entry.discount;
        }
    }
    // Lines are taken only for View All or the Owner state. As in linesQuery, View All ignores the
    // range and the doctor.
    if (view.isAll() || *view.state == TreatState::Owner) {
        SqlWhere where;
        where.addEquals(QStringLiteral("PatID"), m_patId);
        where.addEquals(QStringLiteral("ClrNDX"), int(TreatState::Owner));
        if (!view.isAll())
            addLineConditions(where, view.doctor, view.range);
        const SqlQuery query = where.query(QStringLiteral("Select ID, TotalPrice From Edit"),
                                           QStringLiteral("Order By ID"));
        db::Statement statement(m_conn, query.sql);
        statement.bind(query.params);
        while (statement.next()) {
            closing.lineIds.push_back(statement.value(0).toLongLong());
            closing.treatments += Money::fromStored(statement.value(1));
        }
    }
    return closing;
}

// Follows closing() over rows a window already holds: payments are skipped for an Old view, and
// lines are taken only for View All or Owner.
PeriodClosing PatientStatement::closingOf(const StatementView &view,
                                          const db::Dataset &payments, const db::Dataset &lines)
{
    // Each column is found once: a long statement has thousands of rows to look through.
    const auto keyOf = [](const db::Dataset &rows, int row, int col) {
        return db::SqlValue::toInt(rows.valueAt(row, col));
    };
    PeriodClosing closing;
    if (view.isAll() || *view.state != TreatState::Old) {
        const int id = payments.fieldIndex(QStringLiteral("ID"));
        const int posted = payments.fieldIndex(QStringLiteral("Posted"));
        const int dep = payments.fieldIndex(QStringLiteral("Dep"));
        const int del = payments.fieldIndex(QStringLiteral("Del"));
        for (int row = 0; row < payments.rowCount(); ++row) {
            const qlonglong key = keyOf(payments, row, id);
            // A key below 1 marks a row never stored, and a posted row is already closed; both are
            // left out.
            if (key < 1 || db::SqlValue::toFlag(payments.valueAt(row, posted)))
                continue;
            closing.paymentIds.push_back(key);
            closing.payments += Money::fromStored(payments.valueAt(row, dep));
            closing.discount += Money::fromStored(payments.valueAt(row, del));
        }
    }
    if (view.isAll() || *view.state == TreatState::Owner) {
        const int id = lines.fieldIndex(QStringLiteral("ID"));
        const int clr = lines.fieldIndex(QStringLiteral("ClrNDX"));
        const int total = lines.fieldIndex(QStringLiteral("TotalPrice"));
        for (int row = 0; row < lines.rowCount(); ++row) {
            const QVariant state = lines.valueAt(row, clr);
            const qlonglong key = keyOf(lines, row, id);
            // A Null ClrNDX is skipped explicitly, so only a stored value equal to Owner's integer
            // is taken.
            if (key < 1 || db::SqlValue::isNull(state)
                || db::SqlValue::toInt(state) != int(TreatState::Owner))
                continue;
            closing.lineIds.push_back(key);
            closing.treatments += Money::fromStored(lines.valueAt(row, total));
        }
    }
    return closing;
}

// Starts at today and widens to the earliest and latest Date of the patient's payments, then of
// the lines. Rows with an empty Date are excluded, so '' can never become the minimum.
DateRange PatientStatement::fullRange(const QDate &today) const
{
    DateRange range{today, today};
    SqlWhere payments;
    LedgerFilter::addOwner(payments, LedgerOwner::patient(m_patId));
    payments.add(QStringLiteral("Date<>''"));
    range.widen(m_conn,
                payments.query(QStringLiteral("Select min(Date), max(Date) From Accounts")));
    SqlWhere lines;
    lines.addEquals(QStringLiteral("PatID"), m_patId);
    lines.add(QStringLiteral("Date<>''"));
    range.widen(m_conn, lines.query(QStringLiteral("Select min(Date), max(Date) From Edit")));
    return range;
}

// Ids are written into the statement as numbers, 500 to a statement. For example, 1,234 payment
// ids make three updates of 500, 500 and 234 ids.
void PatientStatement::closePeriod(const std::vector<qlonglong> &paymentIds,
                                   const std::vector<qlonglong> &lineIds)
{
    // The rows go by their numbers in batches, one statement each, under the same conditions
    // as one by one.
    constexpr size_t kBatch = 500;
    const auto inList = [](const std::vector<qlonglong> &ids, size_t first) {
        QStringList numbers;
        for (size_t i = first; i < std::min(ids.size(), first + kBatch); ++i)
            numbers << QString::number(ids[i]);
        return QStringLiteral("ID In (") + numbers.join(QLatin1Char(',')) + QLatin1Char(')');
    };
    // Every batch of both tables runs inside this one transaction, which is committed only after
    // the last update.
    db::Transaction tx(m_conn);
    for (size_t first = 0; first < paymentIds.size(); first += kBatch) {
        SqlWhere where;
        where.add(inList(paymentIds, first));
        // The owner and Posted=0 conditions stop an id that belongs to another owner's row, or to
        // an already posted one, from being changed.
        LedgerFilter::addOwner(where, LedgerOwner::patient(m_patId));
        where.addFlag(QStringLiteral("Posted"), false);
        const SqlQuery update = where.query(QStringLiteral("Update Accounts Set Posted=1"));
        m_conn.exec(update.sql, update.params);
    }
    for (size_t first = 0; first < lineIds.size(); first += kBatch) {
        // PatID and ClrNDX=Owner guard the lines in the same way, so a line id of another patient,
        // of an Old line or of a future-plan line stays as it is.
        m_conn.exec(QStringLiteral("Update Edit Set ClrNDX=:Old Where %1 And PatID=:PatID "
                                   "And ClrNDX=:Owner")
                        .arg(inList(lineIds, first)),
                    {{QStringLiteral("Old"), int(TreatState::Old)},
                     {QStringLiteral("PatID"), m_patId},
                     {QStringLiteral("Owner"), int(TreatState::Owner)}});
    }
    tx.commit();
}
