#include "ClinicSummary.h"

#include "Ledger.h"
#include "LedgerKind.h"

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
    SqlWhere where;
    if (text.condition)
        where.add(QString::fromLatin1(text.condition));
    const QString from = QStringLiteral(" From ") + QString::fromLatin1(text.table);
    // Summed in thousandths, so that many amounts add up without drifting.
    const auto inUnits = [](const QString &minor) {
        return QStringLiteral("%1 * 1.0 / %2").arg(minor).arg(Money::Scale);
    };
    QStringList select;
    if (grouping == SummaryGrouping::All) {
        for (const auto &[column, name] : text.sums) {
            select << QStringLiteral("%1 As %2").arg(
                inUnits(Ledger::minorSum(QString::fromLatin1(column))), QString::fromLatin1(name));
        }
        select << QStringLiteral("Null As Year") << QStringLiteral("Null As Month");
        return where.query(QStringLiteral("Select ") + select.join(QStringLiteral(", ")) + from,
                           {});
    }
    // Per year or month the groups are added up as the rows are read, in one pass: grouping
    // through the engine sorts the whole table first, which costs several times the scan.
    QStringList keys{QStringLiteral("Year(Date)")};
    if (grouping == SummaryGrouping::Monthly)
        keys << QStringLiteral("Month(Date)");
    QStringList amounts;
    int place = int(keys.size());
    for (const auto &[column, name] : text.sums) {
        amounts << QString::fromLatin1(column);
        select << QStringLiteral("%1 As %2").arg(inUnits(QStringLiteral("(value ->> %1)")
                                                             .arg(place++)),
                                                 QString::fromLatin1(name));
    }
    select << QStringLiteral("value ->> 0 As Year")
           << (grouping == SummaryGrouping::Monthly ? QStringLiteral("value ->> 1 As Month")
                                                    : QStringLiteral("Null As Month"));
    const SqlQuery groups = where.query(QStringLiteral("Select MoneySumsBy(%1, %2, %3)")
                                                .arg(keys.size())
                                                .arg(keys.join(QStringLiteral(", ")),
                                                     amounts.join(QStringLiteral(", ")))
                                            + from,
                                        {});
    return {QStringLiteral("Select ") + select.join(QStringLiteral(", "))
                + QStringLiteral(" From json_each((") + groups.sql
                + QStringLiteral(")) Order By key"),
            groups.params, {}};
}

namespace {

QString periodSum(const QString &column, const QString &condition)
{
    return QStringLiteral("MoneySum(Case When %2 Then %1 End)").arg(column, condition);
}

// Open and posted payments and discounts.
QStringList paymentTotals()
{
    const QString open = QStringLiteral("coalesce(Posted,0)=0");
    const QString closed = QStringLiteral("coalesce(Posted,0)<>0");
    return {periodSum(QStringLiteral("Dep"), open), periodSum(QStringLiteral("Del"), open),
            periodSum(QStringLiteral("Dep"), closed), periodSum(QStringLiteral("Del"), closed)};
}

// Treatments of the owner's state and of the closed period.
QStringList treatmentTotals()
{
    return {periodSum(QStringLiteral("TotalPrice"),
                      QStringLiteral("ClrNDX=%1").arg(int(TreatState::Owner))),
            periodSum(QStringLiteral("TotalPrice"),
                      QStringLiteral("ClrNDX=%1").arg(int(TreatState::Old)))};
}

// Over a range of years a table is read in one pass for both periods, instead of through the
// date index.
QString scanOf(const DateRange &range)
{
    return SqlWhere::coversYears(range) ? QStringLiteral(" Not Indexed") : QString();
}

// The sums, one pass over the table's rows that the conditions keep.
QVariantList sumsOf(db::Connection &conn, const QString &table, const QStringList &sums,
                    const SqlWhere &where, const DateRange &range)
{
    const SqlQuery query = where.query(QStringLiteral("Select ") + sums.join(QStringLiteral(", "))
                                       + QStringLiteral(" From ") + table + scanOf(range));
    db::Statement statement(conn, query.sql);
    statement.bind(query.params);
    QVariantList result;
    if (statement.next()) {
        for (int i = 0; i < sums.size(); ++i)
            result.append(statement.value(i));
    }
    return result;
}

Money moneyOf(const QVariantList &sums, int i)
{
    return Money::fromMinor(sums.value(i).toLongLong());
}

} // namespace

StatementTotals ClinicSummary::totals(const QString &doctor, const DateRange &range) const
{
    return joined(paidTotals(doctor, range), chargedTotals(doctor, range));
}

StatementTotals ClinicSummary::joined(StatementTotals paid, const StatementTotals &charged)
{
    paid.treatments = charged.treatments;
    paid.oldTreatments = charged.oldTreatments;
    return paid;
}

StatementTotals ClinicSummary::paidTotals(const QString &doctor, const DateRange &range) const
{
    // Against the patients' treatments, only what patients paid: clinic income and the rows
    // of laboratories and distributors are no patient's payments.
    SqlWhere payments;
    payments.add(QStringLiteral("coalesce(PatID,0)<>0"));
    payments.add(QStringLiteral("coalesce(MainID,0) Not In (%1,%2)")
                     .arg(payments.bind(int(LedgerKind::Laboratory)),
                          payments.bind(int(LedgerKind::Distributor))));
    payments.addDateRange(QStringLiteral("Date"), range);
    payments.addContains(QStringLiteral("DrNo"), doctor);
    const QVariantList sums =
        sumsOf(m_conn, QStringLiteral("Accounts"), paymentTotals(), payments, range);
    StatementTotals totals;
    totals.payments = moneyOf(sums, 0);
    totals.discount = moneyOf(sums, 1);
    totals.oldPayments = moneyOf(sums, 2);
    totals.oldDiscount = moneyOf(sums, 3);
    return totals;
}

StatementTotals ClinicSummary::chargedTotals(const QString &doctor, const DateRange &range) const
{
    SqlWhere lines;
    lines.add(QStringLiteral("ClrNDX In (%1,%2)")
                  .arg(lines.bind(int(TreatState::Owner)), lines.bind(int(TreatState::Old))));
    lines.addDateRange(QStringLiteral("Date"), range);
    lines.addContains(QStringLiteral("Plan"), doctor);
    const QVariantList sums =
        sumsOf(m_conn, QStringLiteral("Edit"), treatmentTotals(), lines, range);
    StatementTotals totals;
    totals.treatments = moneyOf(sums, 0);
    totals.oldTreatments = moneyOf(sums, 1);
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
    // The few names are set apart as the lines are read and then ordered: grouping the lines
    // would sort every line first.
    db::Statement statement(m_conn, QStringLiteral(
        "Select Plan From (Select Distinct Plan From Edit Where coalesce(Plan,'')<>'') "
        "Order By Plan"));
    QStringList result;
    while (statement.next())
        result.append(statement.value(0).toString());
    return result;
}
