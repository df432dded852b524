#pragma once

#include "LedgerEntry.h"
#include "LedgerFilter.h"
#include "db/Money.h"
#include "SqlWhere.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace db {
class Connection;
class Dataset;
}

// The state of a treatment line (Edit.ClrNDX), as the statement's state buttons choose it.
enum class TreatState : int {
    Owner = 0,
    Other = 1,
    FuturePlan1 = 2,
    Old = 3,
    FuturePlan2 = 4,
    FuturePlan3 = 5,
};

// What the statement lists: one treatment state with its period's payments, or everything.
struct StatementView
{
    std::optional<TreatState> state; // none: "View All", every line and payment, unfiltered
    QString doctor;                  // the "Treat Dr." text; empty filters nothing out
    DateRange range;                 // "From Date" and "To", both included

    static StatementView all() { return {}; }
    bool isAll() const { return !state.has_value(); }
};

// The eight boxes of the statement: new-period totals and balance beside the old-period ones.
struct StatementTotals
{
    Money treatments;
    Money payments;
    Money discount;
    Money oldTreatments;
    Money oldPayments;
    Money oldDiscount;

    Money balance() const { return treatments - (discount + payments); }
    Money oldBalance() const { return oldTreatments - (oldDiscount + oldPayments); }
};

// What "Post " closes in a view: of the rows the view's queries return now, the open payments
// and the lines of state Owner, with their sums for the question.
struct PeriodClosing
{
    std::vector<qlonglong> paymentIds;
    std::vector<qlonglong> lineIds;
    Money payments;
    Money discount;
    Money treatments;

    bool isEmpty() const { return paymentIds.empty() && lineIds.empty(); }
};

// The patient statement's lists and totals for one patient, without a window. Payments are the
// patient's own ledger rows only: laboratories, distributors and clinic entries that share the
// patient's number never enter them.
//
//     PatientStatement statement(conn, patId);
//     const DateRange range = statement.fullRange(QDate::currentDate());
//     StatementView view{TreatState::Owner, doctorBox->currentText(), range};
//     statement.paymentsQuery(view).applyTo(FDQueryDep);
//     statement.linesQuery(view).applyTo(FDQueryEdit);
//     const StatementTotals totals = statement.totals(view.doctor, view.range);
//     TotalBoxes::showAmount(txtBalance, totals.balance());
class PatientStatement
{
public:
    PatientStatement(db::Connection &conn, qlonglong patId);

    qlonglong patientId() const { return m_patId; }

    // The payments listed: with a state, those of its period (posted for "Old", open for the
    // others) within the range and of the doctor; for View All, all of the patient's rows.
    SqlQuery paymentsQuery(const StatementView &view) const;
    // The treatment lines listed: with a state, the lines of that state within the range and
    // of the doctor; for View All, all of the patient's lines.
    SqlQuery linesQuery(const StatementView &view) const;
    std::vector<LedgerEntry> payments(const StatementView &view) const;

    // The doctor texts of the patient's treatment lines, for the "Treat Dr." list (no empty).
    QStringList doctors() const;

    // The totals of the filtered views, whatever state is chosen: open-period payments against
    // the lines of state Owner, posted payments against the lines of state Old, all within the
    // range and of the doctor. Lines of the other states never count.
    StatementTotals totals(const QString &doctor, const DateRange &range) const;
    // The totals of View All, as the patient card's balance row counts them: lines of state
    // Owner against the open payments counted in the filtered view, lines of state Old against
    // the posted payments; no range and no doctor.
    StatementTotals fullTotals() const;

    // The rows "Post " would close in the view, read from the database now.
    PeriodClosing closing(const StatementView &view) const;
    // The rows "Post " closes of those a window lists for the view: the open payments and the
    // lines of state Owner among them, as listed. Rows never stored are left out.
    static PeriodClosing closingOf(const StatementView &view, const db::Dataset &payments,
                                   const db::Dataset &lines);
    // Closes the period: the given payments become posted and the given treatment lines become
    // Old, all in one transaction. Only the patient's own open payments and lines of state
    // Owner among them are touched (a laboratory's or distributor's row with the same number,
    // or a future-plan line, never is); on any failure nothing changes and the error is thrown.
    void closePeriod(const std::vector<qlonglong> &paymentIds,
                     const std::vector<qlonglong> &lineIds);
    void closePeriod(const PeriodClosing &closing)
    {
        closePeriod(closing.paymentIds, closing.lineIds);
    }

    // The range View All shows: today, widened to the first and the last dated payment or line.
    DateRange fullRange(const QDate &today) const;

private:
    void addLineConditions(SqlWhere &where, const QString &doctor, const DateRange &range) const;
    Money linesTotal(const SqlWhere &where) const;
    LedgerFilter paymentsFilter(const StatementView &view) const;

    db::Connection &m_conn;
    qlonglong m_patId;
};
