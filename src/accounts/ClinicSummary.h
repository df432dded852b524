#pragma once

#include "PatientStatement.h"
#include "SqlWhere.h"

#include "db/Dataset.h"

#include <QStringList>
#include <array>
#include <vector>

namespace db {
class Connection;
}

// How the summary window adds up its results: one total, one per year, or one per month.
enum class SummaryGrouping { All = 0, Yearly = 1, Monthly = 2 };

// The six results of the summary window.
enum class SummaryResult {
    Ledger,              // Deposit, Withdraw, Descount of the ledger rows not left out (Flg)
    Treatments,          // Treatments: lines of the owner and the closed period
    LaboratoryWorks,     // Labrotary_Works: the work orders' laboratory prices
    LaboratoryPayments,  // Labrotary_Deposit, Labrotary_Withdraw: laboratories' ledger rows
    MaterialPurchases,   // Mat_Sales: the material purchases
    DistributorPayments, // Detributor_Deposit, Detributor_Withdraw: distributors' ledger rows
};

// The clinic's money over the whole database, without a window: the summary window's result
// lists and the totals of all patients for a period and a doctor, which the day book shows as
// well.
//
//     ClinicSummary::resultQuery(SummaryResult::Ledger, SummaryGrouping::Yearly)
//         .applyTo(FDQueryDep);
//     const StatementTotals totals = ClinicSummary(conn).totals(doctor, {from, to});
class ClinicSummary
{
public:
    explicit ClinicSummary(db::Connection &conn) : m_conn(conn) {}

    static std::array<SummaryResult, 6> results();
    // The money columns of a result; every result also has Year and Month, empty unless the
    // grouping makes them.
    static QStringList moneyColumns(SummaryResult result);
    // The result's rows: sums in the money unit, ordered by year and month.
    static SqlQuery resultQuery(SummaryResult result, SummaryGrouping grouping);
    // The rows of every result, in the order of results(), as their queries give them: those
    // over a long table read in parts side by side, the others side by side whole.
    static std::vector<db::Dataset::ReadRows> readResults(db::Connection &conn,
                                                          SummaryGrouping grouping);

    // Every patient's ledger rows and treatment lines within the range and of the doctor
    // (empty: every doctor): open payments against lines of state Owner, posted payments
    // against lines of state Old, as the patient statement counts one patient.
    StatementTotals totals(const QString &doctor, const DateRange &range) const;
    // Its two halves, one pass over one table each, for reading them side by side: the
    // payments and discounts, and the treatments.
    StatementTotals paidTotals(const QString &doctor, const DateRange &range) const;
    StatementTotals chargedTotals(const QString &doctor, const DateRange &range) const;
    // The totals of the two halves together.
    static StatementTotals joined(StatementTotals paid, const StatementTotals &charged);

    // The oldest date of a ledger row or a treatment line; invalid when there is none.
    QDate firstDate() const;
    // The doctor texts of the treatment lines, for the "Treat Dr." lists (no empty text).
    QStringList doctors() const;

private:
    db::Connection &m_conn;
};
