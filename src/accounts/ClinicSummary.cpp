#include "ClinicSummary.h"

#include "Ledger.h"

#include "db/Connection.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

namespace {

struct ResultText
{
    const char *table;
    const char *condition; // written by the program, no values
    std::vector<std::pair<const char *, const char *>> sums; // column summed, result name
};

ResultText textOf(SummaryResult result)
{
    switch (result) {
    case SummaryResult::Ledger:
        return {"Accounts", "coalesce(Flg,0)=0",
                {{"Dep", "Deposit"}, {"Wit", "Withdraw"}, {"Del", "Descount"}}};
    case SummaryResult::Treatments:
        return {"Edit", "ClrNDX In (0,3)", {{"TotalPrice", "Treatments"}}};
    case SummaryResult::LaboratoryWorks:
        return {"Works", nullptr, {{"LabPrice", "Labrotary_Works"}}};
    // A laboratory's or distributor's rows are those of its kind: a patient who shares the
    // number is not a laboratory.
    case SummaryResult::LaboratoryPayments:
        return {"Accounts", "MainID=10 And PatID In (Select ID From Labs)",
                {{"Dep", "Labrotary_Deposit"}, {"Wit", "Labrotary_Withdraw"}}};
    case SummaryResult::MaterialPurchases:
        return {"Mat", nullptr, {{"TotPrice", "Mat_Sales"}}};
    case SummaryResult::DistributorPayments:
        return {"Accounts", "MainID=20 And PatID In (Select ID From Orders)",
                {{"Dep", "Detributor_Deposit"}, {"Wit", "Detributor_Withdraw"}}};
    }
    return {};
}

} // namespace

std::array<SummaryResult, 6> ClinicSummary::results()
{
    return {SummaryResult::Ledger, SummaryResult::Treatments, SummaryResult::LaboratoryWorks,
            SummaryResult::LaboratoryPayments, SummaryResult::MaterialPurchases,
            SummaryResult::DistributorPayments};
}

QStringList ClinicSummary::moneyColumns(SummaryResult result)
{
    QStringList columns;
    for (const auto &[column, name] : textOf(result).sums)
        columns << QString::fromLatin1(name);
    return columns;
}

SqlQuery ClinicSummary::resultQuery(SummaryResult result, SummaryGrouping grouping)
{
    const ResultText text = textOf(result);
    QStringList select;
    for (const auto &[column, name] : text.sums) {
        // Summed in thousandths, so that many amounts add up without drifting.
        select << QStringLiteral("%1 * 1.0 / %2 As %3")
                      .arg(Ledger::minorSum(QString::fromLatin1(column)))
                      .arg(Money::Scale)
                      .arg(QString::fromLatin1(name));
    }
    QString group;
    switch (grouping) {
    case SummaryGrouping::All:
        select << QStringLiteral("Null As Year") << QStringLiteral("Null As Month");
        break;
    case SummaryGrouping::Yearly:
        select << QStringLiteral("Year(Date) As Year") << QStringLiteral("Null As Month");
        group = QStringLiteral("Group By Year(Date) Order By Year(Date)");
        break;
    case SummaryGrouping::Monthly:
        select << QStringLiteral("Year(Date) As Year") << QStringLiteral("Month(Date) As Month");
        group = QStringLiteral("Group By Year(Date), Month(Date) "
                               "Order By Year(Date), Month(Date)");
        break;
    }
    SqlWhere where;
    if (text.condition)
        where.add(QString::fromLatin1(text.condition));
    return where.query(QStringLiteral("Select ") + select.join(QStringLiteral(", "))
                           + QStringLiteral(" From ") + QString::fromLatin1(text.table),
                       group);
}

StatementTotals ClinicSummary::totals(const QString &doctor, const DateRange &range) const
{
    const Ledger ledger(m_conn);
    StatementTotals totals;
    // Against the patients' treatments, only what patients paid: clinic income and the rows
    // of laboratories and distributors are no patient's payments.
    LedgerFilter payments{std::nullopt, PostState::New, range, doctor};
    payments.patientRowsOnly = true;
    const LedgerTotals open = ledger.totals(payments);
    totals.payments = open.deposit;
    totals.discount = open.discount;
    payments.period = PostState::Old;
    const LedgerTotals closed = ledger.totals(payments);
    totals.oldPayments = closed.deposit;
    totals.oldDiscount = closed.discount;
    for (const TreatState state : {TreatState::Owner, TreatState::Old}) {
        SqlWhere lines;
        lines.addEquals(QStringLiteral("ClrNDX"), int(state));
        lines.addDateRange(QStringLiteral("Date"), range);
        lines.addContains(QStringLiteral("Plan"), doctor);
        const QString total = Ledger::minorSum(QStringLiteral("TotalPrice"));
        const SqlQuery query = lines.query(QStringLiteral("Select %1 From Edit").arg(total));
        db::Statement statement(m_conn, query.sql);
        statement.bind(query.params);
        const Money sum =
            statement.next() ? Money::fromMinor(statement.value(0).toLongLong()) : Money();
        (state == TreatState::Owner ? totals.treatments : totals.oldTreatments) = sum;
    }
    return totals;
}

QDate ClinicSummary::firstDate() const
{
    const QVariant first = m_conn.scalar(QStringLiteral(
        "Select min(d) From (Select min(Date) As d From Accounts Where Date<>'' "
        "Union All Select min(Date) From Edit Where Date<>'')"));
    return db::SqlValue::toDate(first);
}

QStringList ClinicSummary::doctors() const
{
    db::Statement statement(m_conn, QStringLiteral(
        "Select Plan From Edit Where coalesce(Plan,'')<>'' Group By Plan"));
    QStringList result;
    while (statement.next())
        result.append(statement.value(0).toString());
    return result;
}
