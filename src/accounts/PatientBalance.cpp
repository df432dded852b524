/*
 * Reads one patient's row of the balance view by PatID into a PatientBalance, turning the nine
 * money columns from stored values into Money; when no row matches, nothing is returned.
 */
#include "PatientBalance.h"

#include "db/Statement.h"

std::optional<PatientBalance> PatientBalance::read(db::Connection &conn, qlonglong patId)
{
    db::Statement statement(conn, QStringLiteral(
        "Select PatID, sumeditnew, sumnetnew, balnew, sumeditold, netold, balold, sumeditall, "
        "netall, balall From PatSumBal Where PatID=:PatID"));
    statement.bind(QStringLiteral("PatID"), patId);
    if (!statement.next())
        return std::nullopt;
    PatientBalance row;
    row.patId = statement.value(0).toLongLong();
    // Listed in the Select's column order after PatID, so column i+1 fills entry i.
    Money *columns[] = {&row.sumeditnew, &row.sumnetnew, &row.balnew,
                        &row.sumeditold, &row.netold,    &row.balold,
                        &row.sumeditall, &row.netall,    &row.balall};
    for (int i = 0; i < 9; ++i)
        *columns[i] = Money::fromStored(statement.value(i + 1));
    return row;
}
