#pragma once

#include "db/Money.h"

#include <QString>

namespace db {
class Dataset;
}

namespace reports {
class Report;
}

// The four totals printed under an account: those of the rows the printout lists, whichever
// view is printed, so that the sums on paper always add up the rows above them. The boxes on
// screen may show another view's figures (the open period beside the closed one); the paper
// does not.
//
//     const PrintedTotals totals = PrintedTotals::of(*printedLines, "TotalPrice",
//                                                    *printedPayments, "Dep");
//     totals.fillMemos(report);
struct PrintedTotals
{
    Money charges;  // treatments, works or materials
    Money payments;
    Money discount; // given off on the payments
    Money balance() const { return charges - (discount + payments); }

    // charges: chargeColumn summed over lines; payments: paidColumn summed over the payment
    // rows (a patient's deposits, or what the clinic paid a laboratory or distributor), with
    // their discounts.
    static PrintedTotals of(const db::Dataset &lines, const QString &chargeColumn,
                            const db::Dataset &payments, const QString &paidColumn);

    // Puts the totals into the template's memos "MemoTotEdit", "MemoTotDep", "MemoTotDel" and
    // "MemoBalance".
    void fillMemos(reports::Report &report) const;

    // The sum of a money column over every row of a dataset.
    static Money sum(const db::Dataset &rows, const QString &column);
};
