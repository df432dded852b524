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
    // Over a range of years each table is read in one pass for both periods, instead of once
    // per period through the date index.
    const bool scan = SqlWhere::coversYears(range);
    const auto periodSum = [](const QString &column, const QString &condition) {
        return QStringLiteral("coalesce(sum(Case When %1 Then cast(round(coalesce(%2,0)*%3) "
                              "As Integer) End),0)")
            .arg(condition, column)
            .arg(Money::Scale);
    };
    StatementTotals totals;
    {
        // Against the patients' treatments, only what patients paid: clinic income and the
        // rows of laboratories and distributors are no patient's payments.
        LedgerFilter payments{std::nullopt, std::nullopt, range, doctor};
        payments.patientRowsOnly = true;
        SqlWhere where;
        payments.addTo(where);
        const QString open = QStringLiteral("coalesce(Posted,0)=0");
        const QString closed = QStringLiteral("coalesce(Posted,0)<>0");
        const SqlQuery query = where.query(
            QStringLiteral("Select %1, %2, %3, %4 From Accounts%5")
                .arg(periodSum(QStringLiteral("Dep"), open), periodSum(QStringLiteral("Del"), open),
                     periodSum(QStringLiteral("Dep"), closed),
                     periodSum(QStringLiteral("Del"), closed),
                     scan ? QStringLiteral(" Not Indexed") : QString()));
        db::Statement statement(m_conn, query.sql);
        statement.bind(query.params);
        if (statement.next()) {
            totals.payments = Money::fromMinor(statement.value(0).toLongLong());
            totals.discount = Money::fromMinor(statement.value(1).toLongLong());
            totals.oldPayments = Money::fromMinor(statement.value(2).toLongLong());
            totals.oldDiscount = Money::fromMinor(statement.value(3).toLongLong());
        }
    }
    SqlWhere lines;
    lines.add(QStringLiteral("ClrNDX In (%1,%2)")
                  .arg(lines.bind(int(TreatState::Owner)), lines.bind(int(TreatState::Old))));
    lines.addDateRange(QStringLiteral("Date"), range);
    lines.addContains(QStringLiteral("Plan"), doctor);
    const SqlQuery query = lines.query(
        QStringLiteral("Select %1, %2 From Edit%3")
            .arg(periodSum(QStringLiteral("TotalPrice"),
                           QStringLiteral("ClrNDX=%1").arg(int(TreatState::Owner))),
                 periodSum(QStringLiteral("TotalPrice"),
                           QStringLiteral("ClrNDX=%1").arg(int(TreatState::Old))),
                 scan ? QStringLiteral(" Not Indexed") : QString()));
    db::Statement statement(m_conn, query.sql);
    statement.bind(query.params);
    if (statement.next()) {
        totals.treatments = Money::fromMinor(statement.value(0).toLongLong());
        totals.oldTreatments = Money::fromMinor(statement.value(1).toLongLong());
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
