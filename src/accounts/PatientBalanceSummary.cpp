#include "PatientBalanceSummary.h"

SqlQuery PatientBalanceSummary::viewQuery()
{
    return {QStringLiteral("SELECT * From PatSumBal"), {}};
}

SqlQuery PatientBalanceSummary::groupedQuery()
{
    // The rules of the view: treatments are lines of state 0 (open) and 3 (closed); payments
    // are deposits plus discounts of the patient's own rows (not laboratories' or
    // distributors'), open when neither posted nor coloured, closed when posted.
    return {QStringLiteral(
                "SELECT PatID, PatNo, FirstName, LastName, FatherName, Fax, Phone, MainID, "
                "sumeditnew, sumnetnew, sumeditnew - sumnetnew AS balnew, "
                "sumeditold, netold, sumeditold - netold AS balold, "
                "sumeditnew + sumeditold AS sumeditall, sumnetnew + netold AS netall, "
                "(sumeditnew + sumeditold) - (sumnetnew + netold) AS balall "
                "FROM (SELECT p.PatID, p.PatNo, p.FirstName, p.LastName, p.FatherName, p.Fax, "
                "p.Phone, p.MainID, "
                "coalesce(e.editnew, 0.0) AS sumeditnew, coalesce(e.editold, 0.0) AS sumeditold, "
                "coalesce(a.netnew, 0.0) AS sumnetnew, coalesce(a.netold, 0.0) AS netold "
                "FROM Patients p "
                "LEFT JOIN (SELECT PatID, "
                "total(CASE WHEN ClrNDX = 0 THEN TotalPrice END) AS editnew, "
                "total(CASE WHEN ClrNDX = 3 THEN TotalPrice END) AS editold "
                "FROM Edit WHERE ClrNDX IN (0, 3) GROUP BY PatID) e ON e.PatID = p.PatID "
                "LEFT JOIN (SELECT PatID, "
                "total(CASE WHEN Posted = 0 AND ClrIndx = 0 "
                "THEN coalesce(Dep, 0) + coalesce(Del, 0) END) AS netnew, "
                "total(CASE WHEN Posted = 1 THEN coalesce(Dep, 0) + coalesce(Del, 0) END) "
                "AS netold "
                "FROM Accounts WHERE coalesce(MainID, 0) NOT IN (10, 20) GROUP BY PatID) a "
                "ON a.PatID = p.PatID) "
                "ORDER BY PatID"),
            {}};
}

QStringList PatientBalanceSummary::moneyColumns()
{
    return {QStringLiteral("sumeditnew"), QStringLiteral("sumnetnew"), QStringLiteral("balnew"),
            QStringLiteral("sumeditold"), QStringLiteral("netold"),    QStringLiteral("balold"),
            QStringLiteral("sumeditall"), QStringLiteral("netall"),    QStringLiteral("balall")};
}
