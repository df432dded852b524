#include "DayBook.h"

#include "ClinicSummary.h"
#include "Ledger.h"

SqlQuery DayBookView::paymentsQuery() const
{
    // The pass that counts the listed rows also adds up the clinic's payments of the range.
    SqlWhere where;
    where.addDateRange(QStringLiteral("Date"), range);
    where.addContains(QStringLiteral("DrNo"), doctor);
    return where.windowQuery(QStringLiteral("Accounts"), QStringLiteral("Order By Date, ID"),
                             QStringLiteral("ID"), SqlWhere::coversYears(range),
                             state == TreatState::Old ? QStringLiteral("coalesce(Posted,0)<>0")
                                                      : QStringLiteral("coalesce(Posted,0)=0"),
                             ClinicSummary::paymentTotals());
}

SqlQuery DayBookView::linesQuery() const
{
    // By state alone: closing a period marks a line Old without posting it. The pass that
    // counts the listed lines also adds up the clinic's treatments of the range.
    SqlWhere where;
    where.addDateRange(QStringLiteral("Date"), range);
    where.addContains(QStringLiteral("Plan"), doctor);
    return where.windowQuery(QStringLiteral("Edit"), QStringLiteral("Order By Date, ID"),
                             QStringLiteral("ID"), SqlWhere::coversYears(range),
                             QStringLiteral("ClrNDX=%1").arg(int(state)),
                             ClinicSummary::treatmentTotals());
}

DateRange DayBookView::openingRange(const QDate &from, const QDate &firstStored,
                                    const QDate &today)
{
    DateRange range{from, today.addDays(1)};
    if (firstStored.isValid() && (!from.isValid() || firstStored < from))
        range.from = firstStored;
    return range;
}
