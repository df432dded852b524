/*
 * Builds the day book's two windowed queries from a DayBookView and works out the date range the
 * day book opens on.
 */
#include "DayBook.h"

#include "Ledger.h"

SqlQuery DayBookView::paymentsQuery() const
{
    // No owner is given, so every owner's ledger rows are listed; only the Old state maps to the
    // posted period, and every other state, Owner included, maps to New.
    return Ledger::windowQuery(
        {std::nullopt, state == TreatState::Old ? PostState::Old : PostState::New, range, doctor});
}

SqlQuery DayBookView::linesQuery() const
{
    // By state alone: closing a period marks a line Old without posting it.
    SqlWhere where;
    where.addEquals(QStringLiteral("ClrNDX"), int(state));
    where.addDateRange(QStringLiteral("Date"), range);
    where.addContains(QStringLiteral("Plan"), doctor);
    return where.windowQuery(QStringLiteral("Edit"), QStringLiteral("Order By Date, ID"),
                             QStringLiteral("ID"), SqlWhere::coversYears(range));
}

DateRange DayBookView::openingRange(const QDate &from, const QDate &firstStored,
                                    const QDate &today)
{
    DateRange range{from, today.addDays(1)};
    // The earlier date wins. An invalid firstStored keeps from, and an invalid from is replaced by
    // any valid firstStored. When both are invalid, the range keeps an invalid start.
    if (firstStored.isValid() && (!from.isValid() || firstStored < from))
        range.from = firstStored;
    return range;
}
