/*
 * Finds the patient card's health warnings in the Helth table. flags() pairs each column h1 to h15
 * with its hint and caption, and its order is the order of m_shown. forPatient reads one patient's
 * rows and passes them to fromRows, which picks the newest row and reads each flag from that row
 * alone. any() and hints() then read only m_shown.
 */
#include "HealthWarnings.h"

#include "db/Dataset.h"
#include "db/SqlValue.h"

#include <QDateTime>

const std::array<HealthWarnings::Flag, HealthWarnings::count> &HealthWarnings::flags()
{
    // Built on the first call and shared by all later calls; entry i here is the flag that
    // isShown(i) reports.
    static const std::array<Flag, count> table = {{
        {QStringLiteral("h1"), QStringLiteral("ضغط مرتفع"), QStringLiteral("ضغط مرتفع")},
        {QStringLiteral("h2"), QStringLiteral("ضغط منخفض"), QStringLiteral("ضغط منخفض")},
        {QStringLiteral("h3"), QStringLiteral("سكري"), QStringLiteral("سكري")},
        {QStringLiteral("h4"), QStringLiteral("أمراض القلب"), QStringLiteral("قلب")},
        {QStringLiteral("h5"), QStringLiteral("تحسس للمخدر"), QStringLiteral("تحسس للمخدر")},
        {QStringLiteral("h6"), QStringLiteral("تحسس للأدوية"), QStringLiteral("تحسس للأدوية")},
        {QStringLiteral("h7"), QStringLiteral("أمراض الدم"), QStringLiteral("أمراض الدم")},
        {QStringLiteral("h8"), QStringLiteral("أمراض الغدة"), QStringLiteral("أمراض الغدة")},
        {QStringLiteral("h9"), QStringLiteral("أمراض عصبية"), QStringLiteral("أمراض عصبية")},
        {QStringLiteral("h10"), QStringLiteral("أمراض التنفس"), QStringLiteral("أمراض التنفس")},
        {QStringLiteral("h11"), QStringLiteral("أمراض الكلى"), QStringLiteral("أمراض الكلى")},
        {QStringLiteral("h12"), QStringLiteral("Other diseases"), QStringLiteral("أمراض أخرى")},
        {QStringLiteral("h13"), QStringLiteral("حامل"), QStringLiteral("حامل")},
        {QStringLiteral("h14"), QStringLiteral("مرضع"), QStringLiteral("مرضع")},
        {QStringLiteral("h15"), QStringLiteral("أمراض الكبد"), QStringLiteral("أمراض الكبد")},
    }};
    return table;
}

QString HealthWarnings::sign()
{
    return QStringLiteral("♥");
}

namespace {

// The row that decides: the latest date, then the highest ID. Dates are compared as dates, so
// "2023-01-01" and "2023-01-01 00:00:00.000" are the same day; an undated row loses to a dated
// one.
int newestRow(const db::Dataset &rows)
{
    // -1 means no row has been chosen yet, so the first row always becomes best.
    int best = -1;
    QDateTime bestDate;
    qlonglong bestId = 0;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QDateTime date = db::SqlValue::toDateTime(rows.value(row, QStringLiteral("Date")));
        const qlonglong id = db::SqlValue::toInt(rows.value(row, QStringLiteral("ID")));
        // Example: the rows (2023-01-01, ID 5), (undated, ID 9) and (2023-01-01 00:00, ID 7) pick
        // ID 7. The undated row never beats the dated ID 5, and ID 7 ties it on date but has the
        // higher ID. Two undated rows compare as equal dates, so the higher ID decides between
        // them.
        const bool later = best < 0 || (date.isValid() && !bestDate.isValid())
                           || (date.isValid() == bestDate.isValid()
                               && (date > bestDate || (date == bestDate && id > bestId)));
        if (later) {
            best = row;
            bestDate = date;
            bestId = id;
        }
    }
    return best;
}

} // namespace

HealthWarnings HealthWarnings::forPatient(db::Connection &conn, qlonglong patId)
{
    // The patient ID is bound as a parameter, not pasted into the text.
    db::Dataset rows(&conn, QStringLiteral("Select * From Helth Where PatID=:PatID"));
    rows.setParam(QStringLiteral("PatID"), patId);
    rows.open();
    return fromRows(rows);
}

HealthWarnings HealthWarnings::fromRows(const db::Dataset &helthRows)
{
    HealthWarnings warnings;
    // A closed dataset and a dataset with no rows both leave every flag false.
    if (!helthRows.isActive())
        return warnings;
    const int newest = newestRow(helthRows);
    if (newest < 0)
        return warnings;
    // Only the newest row counts; a flag set on an older row is not shown.
    for (int i = 0; i < count; ++i)
        warnings.m_shown[i] = db::SqlValue::toFlag(helthRows.value(newest, flags()[i].field));
    return warnings;
}

bool HealthWarnings::any() const
{
    // One set flag is enough.
    for (bool shown : m_shown) {
        if (shown)
            return true;
    }
    return false;
}

QStringList HealthWarnings::hints() const
{
    QStringList result;
    for (int i = 0; i < count; ++i) {
        if (m_shown[i])
            result.append(flags()[i].hint);
    }
    return result;
}
