#pragma once

#include "PatientStatement.h"
#include "SqlWhere.h"

#include <QDate>

// What the day book lists: the ledger rows of every owner and the treatment lines of every
// patient within a range, of one treatment state and doctor.
struct DayBookView
{
    TreatState state = TreatState::Owner; // "View All" lists as "Owner"
    QString doctor;                        // the "Treat Dr." text; empty filters nothing out
    DateRange range;

    // Both lists are read in blocks as the grids show them.
    // The ledger rows of the posted period for "Old", of the open one for the others.
    SqlQuery paymentsQuery() const;
    // The treatment lines of the state.
    SqlQuery linesQuery() const;

    // The range the day book opens on: from the earlier of from and the oldest ledger row or
    // line, to the day after today.
    static DateRange openingRange(const QDate &from, const QDate &firstStored, const QDate &today);
};
