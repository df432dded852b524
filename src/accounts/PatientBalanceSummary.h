#pragma once

#include "SqlWhere.h"

#include "db/Dataset.h"

#include <QStringList>

// Every patient's treatments, payments and balances of the open period, the closed period and
// in all, as the balance view PatSumBal gives them for one patient.
//
// The view works out each patient's sums in sub-selects of their own, which suits the card
// and the chart (one patient); for the whole list groupedQuery() reads each table once and
// gives the same figures.
class PatientBalanceSummary
{
public:
    // "SELECT * From PatSumBal": the view itself.
    static SqlQuery viewQuery();
    // The same rows and columns in one pass over the ledger and the treatment lines, ordered
    // by PatID.
    static SqlQuery groupedQuery();
    // Those rows read in parts of the patients side by side, each on a connection of its own:
    // the same rows in the same order as groupedQuery() read whole.
    static db::Dataset::ReadRows readSideBySide(db::Connection &conn, int parts);
    // The nine money columns, in the order the list shows them.
    static QStringList moneyColumns();
};
