#include "PatientBalanceSummary.h"

#include "db/KeyParts.h"
#include "db/ReadAside.h"

#include <sqlite3.h>

namespace {

SqlQuery viewOf(const QString &patientsKept = {})
{
    const QString where = patientsKept.isEmpty() ? QString()
                                                 : QStringLiteral(" Where ") + patientsKept;
    return {QStringLiteral("SELECT * From PatSumBal%1 Order By PatID").arg(where), {}};
}

// The view works out each patient's sums in sub-selects and its balances from them. Merged
// into one select, as the engine does by default, each sub-select runs again for every column
// that uses it (four times for most); read with that step off, each runs once per patient.
// The rows and figures are the same either way.
class SubSelectsOnce
{
public:
    explicit SubSelectsOnce(db::Connection &conn) : m_handle(conn.handle())
    {
        sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, m_handle, kMergeSubqueries);
    }
    ~SubSelectsOnce() { sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, m_handle, 0); }
    SubSelectsOnce(const SubSelectsOnce &) = delete;
    SubSelectsOnce &operator=(const SubSelectsOnce &) = delete;

private:
    static constexpr int kMergeSubqueries = 0x0001;
    sqlite3 *m_handle;
};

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
            const SubSelectsOnce once(on);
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
