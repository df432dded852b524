#include "PatientBalanceSummary.h"

#include "db/Connection.h"
#include "db/KeyParts.h"
#include "db/ReadAside.h"

namespace {

SqlQuery viewOf(const QString &patientsKept = {})
{
    const QString where = patientsKept.isEmpty() ? QString()
                                                 : QStringLiteral(" Where ") + patientsKept;
    return {QStringLiteral("SELECT * From PatSumBal%1 Order By PatID").arg(where), {}};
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
    std::vector<db::Dataset::ReadRows> read(size_t(stretches.count()));
    std::vector<std::function<void(db::Connection &)>> reads;
    for (int i = 0; i < stretches.count(); ++i) {
        const QString sql = viewOf(stretches.condition(i, QStringLiteral("PatID"))).sql;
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
