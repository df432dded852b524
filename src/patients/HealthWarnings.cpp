#include "HealthWarnings.h"

#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

const std::array<HealthWarnings::Flag, HealthWarnings::count> &HealthWarnings::flags()
{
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

HealthWarnings HealthWarnings::forPatient(db::Connection &conn, qlonglong patId)
{
    HealthWarnings warnings;
    // Null dates sort first, so a dated row always beats an undated one.
    db::Statement newest(conn, QStringLiteral("Select * From Helth Where PatID=:PatID "
                                              "Order By Date Desc, ID Desc Limit 1"));
    newest.bind({{QStringLiteral("PatID"), patId}});
    if (!newest.next())
        return warnings;
    for (int i = 0; i < count; ++i)
        warnings.m_shown[i] = db::SqlValue::toFlag(newest.value(flags()[i].field));
    return warnings;
}

HealthWarnings HealthWarnings::fromRows(const db::Dataset &helthRows)
{
    HealthWarnings warnings;
    if (!helthRows.isActive() || helthRows.isEmpty())
        return warnings;
    const int last = helthRows.rowCount() - 1;
    for (int i = 0; i < count; ++i)
        warnings.m_shown[i] = db::SqlValue::toFlag(helthRows.value(last, flags()[i].field));
    return warnings;
}

bool HealthWarnings::any() const
{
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
