#pragma once

#include "SqlWhere.h"

#include "db/Dataset.h"

#include <QStringList>

// Every patient's treatments, payments and balances of the open period, the closed period and
// in all, as the balance view PatSumBal gives them: the list shows the figures the card and the
// chart read from the same view for one patient.
class PatientBalanceSummary
{
public:
    // "SELECT * From PatSumBal", ordered by PatID.
    static SqlQuery viewQuery();
    // Those rows read in parts of the patients side by side, each on a connection of its own:
    // the same rows in the same order as viewQuery() read whole, each figure to the last bit,
    // the sums of a patient's lines and payments worked out in one pass over each.
    static db::Dataset::ReadRows readSideBySide(db::Connection &conn, int parts);
    // The nine money columns, in the order the list shows them.
    static QStringList moneyColumns();
};
