/*
 * Sums a money column over each row of the listed datasets into the four totals and writes them,
 * with the balance, into the report template's memos. of() fills the fields; fillMemos() only
 * reads them, so it must come after.
 */
#include "PrintedTotals.h"

#include "db/Dataset.h"
#include "reports/Report.h"

Money PrintedTotals::sum(const db::Dataset &rows, const QString &column)
{
    Money total;
    // A dataset without the column gives the total as first constructed, instead of reading a
    // missing field on every row.
    if (!rows.hasField(column))
        return total;
    for (int row = 0; row < rows.rowCount(); ++row)
        total += Money::fromStored(rows.value(row, column));
    return total;
}

PrintedTotals PrintedTotals::of(const db::Dataset &lines, const QString &chargeColumn,
                                const db::Dataset &payments, const QString &paidColumn)
{
    PrintedTotals totals;
    totals.charges = sum(lines, chargeColumn);
    totals.payments = sum(payments, paidColumn);
    totals.discount = sum(payments, QStringLiteral("Del"));
    return totals;
}

void PrintedTotals::fillMemos(reports::Report &report) const
{
    report.setMemoText(QStringLiteral("MemoTotEdit"), charges.displayText());
    report.setMemoText(QStringLiteral("MemoTotDep"), payments.displayText());
    report.setMemoText(QStringLiteral("MemoTotDel"), discount.displayText());
    report.setMemoText(QStringLiteral("MemoBalance"), balance().displayText());
}
