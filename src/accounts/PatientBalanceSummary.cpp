#include "PatientBalanceSummary.h"

#include "db/Connection.h"
#include "db/KeyParts.h"
#include "db/ReadAside.h"
#include "db/Statement.h"

#include <map>

namespace {

SqlQuery viewOf(const QString &patientsKept = {})
{
    const QString where = patientsKept.isEmpty() ? QString()
                                                 : QStringLiteral(" Where ") + patientsKept;
    return {QStringLiteral("SELECT * From PatSumBal%1 Order By PatID").arg(where), {}};
}

// The balance view's rows worked out from one pass over each patient's lines and one over
// their payments, instead of two of each (one a period): each pass walks the rows through the
// same index the view's sub-selects seek in, so that each period's total adds the same values
// in the same order, and gives the same figures to the last bit. sumsKept narrows the passes
// over the lines and payments, patientsKept the patients, to one stretch of PatIDs.
QString summedOnce(const QString &patientsKept, const QString &sumsKept)
{
    const QString andKept = sumsKept.isEmpty() ? QString() : QStringLiteral(" And ") + sumsKept;
    const QString whereKept = sumsKept.isEmpty() ? QString() : QStringLiteral(" Where ") + sumsKept;
    const QString patients = patientsKept.isEmpty() ? QString()
                                                    : QStringLiteral(" Where ") + patientsKept;
    return QStringLiteral(
               "SELECT PatID, PatNo, FirstName, LastName, FatherName, Fax, Phone, MainID, "
               "sumeditnew, sumnetnew, sumeditnew - sumnetnew AS balnew, "
               "sumeditold, netold, sumeditold - netold AS balold, "
               "sumeditnew + sumeditold AS sumeditall, sumnetnew + netold AS netall, "
               "(sumeditnew + sumeditold) - (sumnetnew + netold) AS balall "
               "From (SELECT p.PatID, p.PatNo, p.FirstName, p.LastName, p.FatherName, p.Fax, "
               "p.Phone, p.MainID, coalesce(e.newSum, 0.0) AS sumeditnew, "
               "coalesce(e.oldSum, 0.0) AS sumeditold, coalesce(a.newSum, 0.0) AS sumnetnew, "
               "coalesce(a.oldSum, 0.0) AS netold "
               "From Patients p "
               "Left Join (SELECT PatID, "
               "total(CASE WHEN ClrNDX = 0 THEN TotalPrice END) AS newSum, "
               "total(CASE WHEN ClrNDX = 3 THEN TotalPrice END) AS oldSum "
               "From Edit Indexed By EditByPatient%1 Group By PatID) e On e.PatID = p.PatID "
               "Left Join (SELECT PatID, "
               "total(CASE WHEN Posted = 0 AND ClrIndx = 0 "
               "THEN coalesce(Dep, 0) + coalesce(Del, 0) END) AS newSum, "
               "total(CASE WHEN Posted = 1 THEN coalesce(Dep, 0) + coalesce(Del, 0) END) AS oldSum "
               "From Accounts Indexed By AccountsByOwner "
               "Where coalesce(MainID, 0) NOT IN (10, 20)%2 Group By PatID) a "
               "On a.PatID = p.PatID%3) Order By PatID")
        .arg(whereKept, andKept, patients);
}

// Whether the file holds the balance view as shipped, and on the lines and payments only the
// indexes shipped with it, so that the view's sub-selects seek through the owner indexes the
// passes above walk. A clinic's own view, or another index the engine could seek in instead,
// is read as the view itself.
bool shippedView(db::Connection &conn)
{
    const std::map<QString, QString> shipped{
        {QStringLiteral("PatSumBal"),
         QStringLiteral(
             "CREATE VIEW PatSumBal AS SELECT PatID, PatNo, FirstName, LastName, FatherName, "
             "Fax, Phone, MainID, sumeditnew, sumnetnew, sumeditnew - sumnetnew AS balnew, "
             "sumeditold, netold, sumeditold - netold AS balold, sumeditnew + sumeditold AS "
             "sumeditall, sumnetnew + netold AS netall, (sumeditnew + sumeditold) - (sumnetnew "
             "+ netold) AS balall FROM ( SELECT p.PatID, p.PatNo, p.FirstName, p.LastName, "
             "p.FatherName, p.Fax, p.Phone, p.MainID, (SELECT total(e.TotalPrice) FROM Edit e "
             "WHERE e.PatID = p.PatID AND e.ClrNDX = 0) AS sumeditnew, (SELECT "
             "total(e.TotalPrice) FROM Edit e WHERE e.PatID = p.PatID AND e.ClrNDX = 3) AS "
             "sumeditold, (SELECT total(coalesce(a.Dep, 0) + coalesce(a.Del, 0)) FROM Accounts "
             "a WHERE a.PatID = p.PatID AND coalesce(a.MainID, 0) NOT IN (10, 20) AND a.Posted "
             "= 0 AND a.ClrIndx = 0) AS sumnetnew, (SELECT total(coalesce(a.Dep, 0) + "
             "coalesce(a.Del, 0)) FROM Accounts a WHERE a.PatID = p.PatID AND coalesce(a.MainID, "
             "0) NOT IN (10, 20) AND a.Posted = 1) AS netold FROM Patients p )")},
        {QStringLiteral("EditByPatient"),
         QStringLiteral("CREATE INDEX EditByPatient ON Edit (PatID, ClrNDX)")},
        {QStringLiteral("EditByDate"), QStringLiteral("CREATE INDEX EditByDate ON Edit (Date)")},
        {QStringLiteral("AccountsByOwner"),
         QStringLiteral("CREATE INDEX AccountsByOwner ON Accounts (PatID, MainID)")},
        {QStringLiteral("AccountsByDate"),
         QStringLiteral("CREATE INDEX AccountsByDate ON Accounts (Date)")},
    };
    std::map<QString, QString> held;
    db::Statement statement(
        conn, QStringLiteral("Select name, sql From sqlite_master Where (type = 'view' And name = "
                             "'PatSumBal') Or (type = 'index' And tbl_name In ('Edit', "
                             "'Accounts'))"));
    while (statement.next())
        held[statement.value(0).toString()] = statement.value(1).toString().simplified();
    return held == shipped;
}

} // namespace

SqlQuery PatientBalanceSummary::viewQuery()
{
    return viewOf();
}

db::Dataset::ReadRows PatientBalanceSummary::readSideBySide(db::Connection &conn, int parts)
{
    // Each part its own stretch of PatIDs, so that every patient falls in exactly one.
    const db::KeyParts stretches =
        db::KeyParts::over(conn, QStringLiteral("Patients"), QStringLiteral("PatID"), parts);
    const bool summedHere = shippedView(conn);
    std::vector<db::Dataset::ReadRows> read(size_t(stretches.count()));
    std::vector<std::function<void(db::Connection &)>> reads;
    for (int i = 0; i < stretches.count(); ++i) {
        const QString sql =
            summedHere ? summedOnce(stretches.condition(i, QStringLiteral("p.PatID")),
                                    stretches.condition(i, QStringLiteral("PatID")))
                       : viewOf(stretches.condition(i, QStringLiteral("PatID"))).sql;
        reads.push_back([&read, i, sql](db::Connection &on) {
            // The view works out each patient's sums in sub-selects and its balances from
            // them; merged into one select each sub-select would run again for every column
            // that uses it (four times for most). The figures are the same either way.
            const db::Connection::SubSelectsOnce once(on);
            read[size_t(i)] = db::Dataset::readRows(on, sql);
        });
    }
    db::ReadAside::sideBySide(conn, reads);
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
