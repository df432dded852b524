#include "PatientBalanceSummary.h"

#include "db/KeyParts.h"

namespace {

// The list, of the patients whose PatID the conditions keep: rows over the tables' PatID,
// patients over p.PatID (both empty for every patient).
SqlQuery listOf(const QString &rowsKept = {}, const QString &patientsKept = {})
{
    const QString rows = rowsKept.isEmpty() ? QString() : QStringLiteral(" AND ") + rowsKept;
    const QString patients = patientsKept.isEmpty() ? QString()
                                                    : QStringLiteral(" WHERE ") + patientsKept;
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
                "FROM Edit WHERE ClrNDX IN (0, 3)%1 GROUP BY PatID) e ON e.PatID = p.PatID "
                "LEFT JOIN (SELECT PatID, "
                "total(CASE WHEN Posted = 0 AND ClrIndx = 0 "
                "THEN coalesce(Dep, 0) + coalesce(Del, 0) END) AS netnew, "
                "total(CASE WHEN Posted = 1 THEN coalesce(Dep, 0) + coalesce(Del, 0) END) "
                "AS netold "
                "FROM Accounts WHERE coalesce(MainID, 0) NOT IN (10, 20)%1 GROUP BY PatID) a "
                "ON a.PatID = p.PatID%2) "
                "ORDER BY PatID")
                .arg(rows, patients),
            {}};
}

} // namespace

SqlQuery PatientBalanceSummary::viewQuery()
{
    return {QStringLiteral("SELECT * From PatSumBal"), {}};
}

SqlQuery PatientBalanceSummary::groupedQuery()
{
    return listOf();
}

db::Dataset::ReadRows PatientBalanceSummary::readSideBySide(db::Connection &conn, int parts)
{
    // Each part its own stretch of PatIDs, so that every patient falls in exactly one.
    const db::KeyParts stretches =
        db::KeyParts::over(conn, QStringLiteral("Patients"), QStringLiteral("PatID"), parts);
    std::vector<std::pair<QString, db::Params>> queries;
    for (int i = 0; i < stretches.count(); ++i) {
        const SqlQuery part = listOf(stretches.condition(i, QStringLiteral("PatID")),
                                     stretches.condition(i, QStringLiteral("p.PatID")));
        queries.emplace_back(part.sql, part.params);
    }
    std::vector<db::Dataset::ReadRows> read = db::Dataset::readRowsSideBySide(conn, queries);
    db::Dataset::ReadRows whole = std::move(read.front());
    for (size_t i = 1; i < read.size(); ++i) {
        for (QByteArray &row : read[i].rows)
            whole.rows.push_back(std::move(row));
    }
    return whole;
}

QStringList PatientBalanceSummary::moneyColumns()
{
    return {QStringLiteral("sumeditnew"), QStringLiteral("sumnetnew"), QStringLiteral("balnew"),
            QStringLiteral("sumeditold"), QStringLiteral("netold"),    QStringLiteral("balold"),
            QStringLiteral("sumeditall"), QStringLiteral("netall"),    QStringLiteral("balall")};
}
