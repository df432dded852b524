#include "ClinicSummary.h"

#include "Ledger.h"
#include "LedgerKind.h"

#include "db/Connection.h"
#include "db/KeyParts.h"
#include "db/ReadAside.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

namespace {

struct ResultText
{
    const char *table;
    const char *condition; // written by the program, no values
    std::vector<std::pair<const char *, const char *>> sums; // column summed, result name
    // The condition keeps most of a table that may be long: the engine reads all of it.
    bool scanned = false;
};

ResultText textOf(SummaryResult result)
{
    switch (result) {
    case SummaryResult::Ledger:
        return {"Accounts", "coalesce(Flg,0)=0",
                {{"Dep", "Deposit"}, {"Wit", "Withdraw"}, {"Del", "Descount"}}, true};
    case SummaryResult::Treatments:
        return {"Edit", "ClrNDX In (0,3)", {{"TotalPrice", "Treatments"}}, true};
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

namespace {

// Summed in thousandths, so that many amounts add up without drifting.
QString inUnits(const QString &minor)
{
    return QStringLiteral("%1 * 1.0 / %2").arg(minor).arg(Money::Scale);
}

QStringList groupKeys(SummaryGrouping grouping)
{
    QStringList keys{QStringLiteral("Year(Date)")};
    if (grouping == SummaryGrouping::Monthly)
        keys << QStringLiteral("Month(Date)");
    return keys;
}

// The result's rows from source, a statement giving the JSON of its groups (MoneySumsBy).
QString groupedRows(const ResultText &text, SummaryGrouping grouping, const QString &source)
{
    QStringList select;
    int place = int(groupKeys(grouping).size());
    for (const auto &[column, name] : text.sums) {
        select << QStringLiteral("%1 As %2").arg(inUnits(QStringLiteral("(value ->> %1)")
                                                             .arg(place++)),
                                                 QString::fromLatin1(name));
    }
    select << QStringLiteral("value ->> 0 As Year")
           << (grouping == SummaryGrouping::Monthly ? QStringLiteral("value ->> 1 As Month")
                                                    : QStringLiteral("Null As Month"));
    return QStringLiteral("Select ") + select.join(QStringLiteral(", "))
           + QStringLiteral(" From json_each((") + source + QStringLiteral(")) Order By key");
}

QString fromOf(const ResultText &text)
{
    return QStringLiteral(" From ") + QString::fromLatin1(text.table);
}

// The result's rows kept by its condition and by narrowing.
SqlWhere whereOf(const ResultText &text, const QString &narrowing)
{
    SqlWhere where;
    if (text.condition)
        where.add(QString::fromLatin1(text.condition));
    if (!narrowing.isEmpty())
        where.add(narrowing);
    return where;
}

QStringList minorSums(const ResultText &text)
{
    QStringList sums;
    for (const auto &[column, name] : text.sums)
        sums << Ledger::minorSum(QString::fromLatin1(column));
    return sums;
}

// The result's one row, from its sums in thousandths in the order of its money columns.
QString wholeRow(const ResultText &text, const QStringList &minors)
{
    QStringList select;
    for (size_t i = 0; i < text.sums.size(); ++i) {
        select << QStringLiteral("%1 As %2").arg(inUnits(minors.value(int(i))),
                                                 QString::fromLatin1(text.sums[i].second));
    }
    select << QStringLiteral("Null As Year") << QStringLiteral("Null As Month");
    return QStringLiteral("Select ") + select.join(QStringLiteral(", "));
}

// Per year or month the groups are added up as the rows are read, in one pass: grouping
// through the engine sorts the whole table first, which costs several times the scan. The
// JSON of the groups of the rows kept (MoneySumsBy).
SqlQuery groupsQuery(const ResultText &text, SummaryGrouping grouping, const QString &narrowing)
{
    QStringList amounts;
    for (const auto &[column, name] : text.sums)
        amounts << QString::fromLatin1(column);
    const QStringList keys = groupKeys(grouping);
    return whereOf(text, narrowing)
        .query(QStringLiteral("Select MoneySumsBy(%1, %2, %3)")
                   .arg(keys.size())
                   .arg(keys.join(QStringLiteral(", ")), amounts.join(QStringLiteral(", ")))
               + fromOf(text));
}

} // namespace

SqlQuery ClinicSummary::resultQuery(SummaryResult result, SummaryGrouping grouping)
{
    const ResultText text = textOf(result);
    if (grouping == SummaryGrouping::All)
        return whereOf(text, {}).query(wholeRow(text, minorSums(text)) + fromOf(text));
    const SqlQuery groups = groupsQuery(text, grouping, {});
    return {groupedRows(text, grouping, groups.sql), groups.params, {}};
}

std::vector<db::Dataset::ReadRows> ClinicSummary::readResults(db::Connection &conn,
                                                              SummaryGrouping grouping)
{
    const auto all = results();
    std::vector<db::Dataset::ReadRows> read(all.size());
    // The results over a few rows are read side by side whole, meanwhile those that pass over
    // a whole long table in stretches of its key side by side, their parts then joined.
    std::vector<std::pair<QString, db::Params>> whole;
    std::vector<size_t> wholeAt;
    std::vector<std::pair<size_t, db::KeyParts>> parted;
    for (size_t i = 0; i < all.size(); ++i) {
        const ResultText text = textOf(all[i]);
        db::KeyParts parts = text.scanned
                                 ? db::KeyParts::of(conn, QString::fromLatin1(text.table),
                                                    QStringLiteral("ID"))
                                 : db::KeyParts::evenly(0, 0, 1);
        if (parts.count() > 1) {
            parted.emplace_back(i, std::move(parts));
        } else {
            const SqlQuery query = resultQuery(all[i], grouping);
            whole.emplace_back(query.sql, query.params);
            wholeAt.push_back(i);
        }
    }
    std::vector<db::Dataset::ReadRows> wholeRead;
    db::ReadAside readWhole(conn, [&](db::Connection &aside) {
        wholeRead = db::Dataset::readRowsSideBySide(aside, whole);
    });
    for (const auto &[i, parts] : parted) {
        const ResultText text = textOf(all[i]);
        const std::vector<QVariantList> sums = parts.readEach(conn, [&](const QString &narrowing) {
            return grouping == SummaryGrouping::All
                       ? whereOf(text, narrowing).query(
                             QStringLiteral("Select ") + minorSums(text).join(QStringLiteral(", "))
                             + fromOf(text)).sql
                       : groupsQuery(text, grouping, narrowing).sql;
        });
        db::Params params;
        QString joined;
        if (grouping == SummaryGrouping::All) {
            // Each money column's parts added up, then shown as the whole read shows it.
            QStringList minors;
            for (size_t c = 0; c < text.sums.size(); ++c) {
                qint64 minor = 0;
                for (const QVariantList &part : sums)
                    minor += part.value(int(c)).toLongLong();
                const QString name = QStringLiteral(":sum%1").arg(c);
                params.set(name, minor);
                minors << name;
            }
            joined = wholeRow(text, minors);
        } else {
            // The parts' groups joined into one list of groups, as one pass gives it.
            const int keys = int(groupKeys(grouping).size());
            QStringList columns;
            for (int c = 0; c < keys + int(text.sums.size()); ++c)
                columns << QStringLiteral("value ->> %1").arg(c);
            QStringList partRows;
            for (size_t p = 0; p < sums.size(); ++p) {
                const QString name = QStringLiteral(":part%1").arg(p);
                params.set(name, sums[p].value(0).toString());
                partRows << QStringLiteral("Select value From json_each(%1)").arg(name);
            }
            joined = groupedRows(text, grouping,
                                 QStringLiteral("Select MinorSumsBy(%1, %2) From (%3)")
                                     .arg(keys)
                                     .arg(columns.join(QStringLiteral(", ")),
                                          partRows.join(QStringLiteral(" Union All "))));
        }
        read[i] = db::Dataset::readRows(conn, joined, params);
    }
    readWhole.wait();
    for (size_t w = 0; w < wholeAt.size(); ++w)
        read[wholeAt[w]] = std::move(wholeRead[w]);
    return read;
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

// The sums over the table's rows that the conditions keep. A pass over the whole table is
// read in stretches of its key side by side, the parts' sums added up.
QVariantList sumsOf(db::Connection &conn, const QString &table, const QStringList &sums,
                    const SqlWhere &where, const DateRange &range)
{
    const bool scan = SqlWhere::coversYears(range);
    const db::KeyParts parts = scan ? db::KeyParts::of(conn, table, QStringLiteral("ID"))
                                    : db::KeyParts::evenly(0, 0, 1);
    const QString head = QStringLiteral("Select ") + sums.join(QStringLiteral(", "))
                         + QStringLiteral(" From ") + table + scanOf(range);
    const std::vector<QVariantList> read = parts.readEach(
        conn,
        [&](const QString &condition) {
            SqlWhere narrowed = where;
            if (!condition.isEmpty())
                narrowed.add(condition);
            return narrowed.query(head).sql;
        },
        where.query(head).params);
    QVariantList result;
    for (int i = 0; i < sums.size(); ++i) {
        qint64 minor = 0;
        for (const QVariantList &row : read)
            minor += row.value(i).toLongLong();
        result.append(minor);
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
