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

namespace {

QString periodSum(const QString &column, const QString &condition)
{
    return QStringLiteral("MoneySum(%1) Filter (Where %2)").arg(column, condition);
}

} // namespace

QStringList ClinicSummary::paymentTotals()
{
    // Against the patients' treatments, only what patients paid: clinic income and the rows of
    // laboratories and distributors are no patient's payments.
    const QString patients = QStringLiteral("coalesce(PatID,0)<>0 And coalesce(MainID,0) Not In "
                                            "(%1,%2)")
                                 .arg(int(LedgerKind::Laboratory))
                                 .arg(int(LedgerKind::Distributor));
    const QString open = patients + QStringLiteral(" And coalesce(Posted,0)=0");
    const QString closed = patients + QStringLiteral(" And coalesce(Posted,0)<>0");
    return {periodSum(QStringLiteral("Dep"), open), periodSum(QStringLiteral("Del"), open),
            periodSum(QStringLiteral("Dep"), closed), periodSum(QStringLiteral("Del"), closed)};
}

QStringList ClinicSummary::treatmentTotals()
{
    return {periodSum(QStringLiteral("TotalPrice"),
                      QStringLiteral("ClrNDX=%1").arg(int(TreatState::Owner))),
            periodSum(QStringLiteral("TotalPrice"),
                      QStringLiteral("ClrNDX=%1").arg(int(TreatState::Old)))};
}

void ClinicSummary::readPayments(const QVariantList &values, StatementTotals &totals)
{
    const auto at = [&values](int i) { return Money::fromMinor(values.value(i).toLongLong()); };
    totals.payments = at(0);
    totals.discount = at(1);
    totals.oldPayments = at(2);
    totals.oldDiscount = at(3);
}

void ClinicSummary::readTreatments(const QVariantList &values, StatementTotals &totals)
{
    totals.treatments = Money::fromMinor(values.value(0).toLongLong());
    totals.oldTreatments = Money::fromMinor(values.value(1).toLongLong());
}

StatementTotals ClinicSummary::totals(const QString &doctor, const DateRange &range) const
{
    // Over a range of years each table is read in one pass for both periods, instead of
    // through the date index.
    const QString scan = SqlWhere::coversYears(range) ? QStringLiteral(" Not Indexed") : QString();
    const auto values = [this](const SqlQuery &query, int count) {
        db::Statement statement(m_conn, query.sql);
        statement.bind(query.params);
        QVariantList result;
        if (statement.next()) {
            for (int i = 0; i < count; ++i)
                result.append(statement.value(i));
        }
        return result;
    };
    StatementTotals totals;
    SqlWhere payments;
    payments.addDateRange(QStringLiteral("Date"), range);
    payments.addContains(QStringLiteral("DrNo"), doctor);
    const QStringList paid = paymentTotals();
    readPayments(values(payments.query(QStringLiteral("Select ") + paid.join(QStringLiteral(", "))
                                           + QStringLiteral(" From Accounts") + scan),
                        int(paid.size())),
                 totals);
    SqlWhere lines;
    lines.add(QStringLiteral("ClrNDX In (%1,%2)")
                  .arg(lines.bind(int(TreatState::Owner)), lines.bind(int(TreatState::Old))));
    lines.addDateRange(QStringLiteral("Date"), range);
    lines.addContains(QStringLiteral("Plan"), doctor);
    const QStringList charged = treatmentTotals();
    readTreatments(values(lines.query(QStringLiteral("Select ")
                                          + charged.join(QStringLiteral(", "))
                                          + QStringLiteral(" From Edit") + scan),
                          int(charged.size())),
                   totals);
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
