/*
 * Builds and runs one UPDATE on one stored row that writes only the columns whose new value
 * differs, as the user sees it, from what was read. change and changeEach collect these columns
 * and drop equal values through sameValue, stamp adds columns that are written only alongside
 * them, and within adds owner conditions. run puts everything into a single UPDATE whose WHERE
 * needs the key, the conditions and, for each changed column, a guard that the stored value still
 * matches the read one. When no row is updated, it reads the row again and throws StaleRowError.
 * writeRow joins these steps: rows without a key are inserted, and any other row is diffed through
 * valuesOf against the row as read or as stored now.
 */
#include "GuardedUpdate.h"

#include "Connection.h"
#include "SqlValue.h"
#include "StaleRowError.h"
#include "Statement.h"

#include <QDate>
#include <QVariantMap>
#include <QStringList>
#include <cmath>
#include <memory>

namespace db {

namespace {

// Amounts are kept to the thousandth: a difference below half of one is no difference.
constexpr double kAmountTolerance = 0.0005;

// Wraps a table or column name in double quotes as an SQL identifier; quotes inside the name are
// not escaped.
QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    // A bool counts as a number, so a flag compares with 0 or 1 through the numeric branch of
    // sameValue.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isDate(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate;
}

// Null, an invalid date and an empty text all stand for an empty cell.
bool isEmptyCell(const QVariant &v)
{
    if (SqlValue::isNull(v))
        return true;
    if (isDate(v))
        return !v.toDate().isValid();
    if (v.typeId() == QMetaType::QDateTime)
        return !v.toDateTime().isValid();
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty();
    return false;
}

} // namespace

GuardedUpdate::GuardedUpdate(const QString &table, const QString &keyColumn, const QVariant &key)
    : m_table(table), m_keyColumn(keyColumn), m_key(key)
{
}

GuardedUpdate &GuardedUpdate::within(const QString &condition, const Params &params)
{
    // A blank condition is ignored. Successive conditions are joined as "(a) And (b)", and their
    // parameters are set into one collection.
    if (condition.trimmed().isEmpty())
        return *this;
    m_condition = m_condition.isEmpty()
                      ? QStringLiteral("(%1)").arg(condition)
                      : QStringLiteral("%1 And (%2)").arg(m_condition, condition);
    for (const auto &item : params.items())
        m_conditionParams.set(item.first, item.second);
    return *this;
}

GuardedUpdate &GuardedUpdate::change(const QString &column, const QVariant &asRead,
                                     const QVariant &value)
{
    // Example: asRead 10.0 and value 10.0004 differ by less than kAmountTolerance, so no change is
    // recorded.
    if (!sameValue(asRead, value))
        add(column, asRead, value);
    return *this;
}

GuardedUpdate &GuardedUpdate::changeEach(const Params &now, const Params &before,
                                         const std::function<QVariant(const QString &)> &asRead)
{
    for (const auto &[column, value] : now.items()) {
        // Equality is judged on the values as the writer stores them (before versus now), but the
        // guard uses the cell as it was read, taken from asRead.
        if (!sameValue(before.value(column), value))
            add(column, asRead(column), value);
    }
    return *this;
}

void GuardedUpdate::add(const QString &column, const QVariant &asRead, const QVariant &value)
{
    for (Change &change : m_changes) {
        // A column named twice keeps its first read value as the guard and takes the latest value
        // to write.
        if (change.column.compare(column, Qt::CaseInsensitive) == 0) {
            change.value = value;
            return;
        }
    }
    m_changes.push_back({column, asRead, value, true});
}

GuardedUpdate &GuardedUpdate::stamp(const QString &column, const QVariant &value)
{
    // Stamps are kept apart from changes, so isEmpty and run's early return ignore them; a stamp
    // alone writes nothing.
    m_stamps.push_back({column, {}, value, false});
    return *this;
}

QStringList GuardedUpdate::changedColumns() const
{
    QStringList columns;
    for (const Change &change : m_changes)
        columns << change.column;
    return columns;
}

bool GuardedUpdate::sameValue(const QVariant &a, const QVariant &b)
{
    // An empty value equals only another empty value; Null, "" and an invalid date all count as
    // empty.
    if (isEmptyCell(a) || isEmptyCell(b))
        return isEmptyCell(a) && isEmptyCell(b);
    // Two values are the same day only if the other side's text is at most ten characters; longer
    // text counts as different even on the same day.
    if (isDate(a) || isDate(b))
        return SqlValue::toDate(a) == SqlValue::toDate(b)
               && (isDate(a) ? b : a).toString().size() <= 10;
    if (isNumber(a) || isNumber(b)) {
        bool okA = false;
        bool okB = false;
        const double x = SqlValue::toDouble(a, &okA);
        const double y = SqlValue::toDouble(b, &okB);
        // If either side fails to convert to a number, the values are compared as text below.
        if (okA && okB)
            return std::abs(x - y) < kAmountTolerance;
    }
    return a.toString() == b.toString();
}

std::function<QVariant(const QString &)>
GuardedUpdate::storedRow(Connection &conn, const QString &table, const QString &keyColumn,
                         const QVariant &key)
{
    Statement query(conn, QStringLiteral("Select * From %1 Where %2 = :gu_key")
                              .arg(quoted(table), quoted(keyColumn)));
    query.bind(QStringLiteral("gu_key"), key);
    if (!query.next())
        throw StaleRowError(table, key, true, {});
    // The values are held in a shared map, so the returned function keeps them alive after the
    // statement is gone; the keys are lower-cased so lookups ignore case.
    auto values = std::make_shared<QVariantMap>();
    for (int col = 0; col < query.columnCount(); ++col)
        values->insert(query.columnName(col).toLower(), query.value(col));
    return [values](const QString &column) { return values->value(column.toLower()); };
}

qlonglong GuardedUpdate::writeRow(Connection &conn, const QString &table,
                                  const QString &keyColumn, const Row &row, const Row &asRead,
                                  const std::function<Params(const Row &)> &valuesOf)
{
    const Params values = valuesOf(row);
    bool numeric = false;
    const qlonglong key = SqlValue::toInt(row(keyColumn), &numeric);
    // A key that is not a whole number, or is below 1, marks a row not stored yet: it is inserted
    // with every value, using the column names as parameter names.
    if (!numeric || key < 1) {
        QStringList columns;
        QStringList names;
        for (const auto &item : values.items()) {
            columns << item.first;
            names << QLatin1Char(':') + item.first;
        }
        conn.exec(QStringLiteral("Insert Into %1 (%2) Values (%3)")
                      .arg(table, columns.join(QLatin1Char(',')), names.join(QLatin1Char(','))),
                  values);
        return conn.lastInsertId();
    }
    // Without a copy of what the window read, the row is read from the database now; this throws
    // StaleRowError if the row no longer exists.
    const Row before = asRead ? asRead : storedRow(conn, table, keyColumn, key);
    GuardedUpdate(table, keyColumn, key).changeEach(values, valuesOf(before), before).run(conn);
    return key;
}

QString GuardedUpdate::guard(const QString &column, const QVariant &asRead, const QString &param)
{
    const QString c = quoted(column);
    // An empty read value matches a stored Null or '', because both looked empty to the user.
    if (isEmptyCell(asRead))
        return QStringLiteral("(%1 Is Null Or %1 = '')").arg(c);
    switch (asRead.typeId()) {
    case QMetaType::Bool:
        // A stored flag counts as set when it is non-zero, with Null as 0; run binds the read bool
        // as 1 or 0 to match.
        return QStringLiteral("((IfNull(%1, 0) <> 0) = %2)").arg(c, param);
    case QMetaType::Double:
    case QMetaType::Float:
        // Stored text never matches an amount; Null counts as 0, so a read 0.0 still matches a
        // Null cell.
        return QStringLiteral("(TypeOf(%1) In ('integer', 'real', 'null') And "
                              "Abs(IfNull(%1, 0) - %2) < %3)")
            .arg(c, param)
            .arg(kAmountTolerance);
    case QMetaType::QDate:
        // Date() drops any time part of the stored value, so only the day is compared.
        return QStringLiteral("(Date(%1) = %2)").arg(c, param);
    default:
        return QStringLiteral("(%1 = %2)").arg(c, param);
    }
}

void GuardedUpdate::run(Connection &conn) const
{
    if (m_changes.empty())
        return;
    QStringList sets;
    QStringList guards;
    Params params = m_conditionParams;
    // All internal parameters begin with "gu_", which keeps them apart from the names passed to
    // within.
    params.set(QStringLiteral("gu_key"), m_key);
    for (int i = 0; i < int(m_changes.size()); ++i) {
        const Change &change = m_changes[size_t(i)];
        const QString set = QStringLiteral("gu_set%1").arg(i);
        const QString was = QStringLiteral("gu_was%1").arg(i);
        sets << QStringLiteral("%1 = :%2").arg(quoted(change.column), set);
        params.set(set, change.value);
        guards << guard(change.column, change.asRead, QLatin1Char(':') + was);
        QVariant bound = change.asRead;
        if (change.asRead.typeId() == QMetaType::Bool)
            bound = change.asRead.toBool() ? 1 : 0;
        params.set(was, bound);
    }
    for (int i = 0; i < int(m_stamps.size()); ++i) {
        const QString set = QStringLiteral("gu_stamp%1").arg(i);
        sets << QStringLiteral("%1 = :%2").arg(quoted(m_stamps[size_t(i)].column), set);
        params.set(set, m_stamps[size_t(i)].value);
    }
    QString where = QStringLiteral("%1 = :gu_key").arg(quoted(m_keyColumn));
    if (!m_condition.isEmpty())
        where += QStringLiteral(" And ") + m_condition;

    // The guard and the look at what the row holds instead see one state of the file.
    Transaction tx(conn);
    Statement update(conn, QStringLiteral("Update %1 Set %2 Where %3 And %4")
                               .arg(quoted(m_table), sets.join(QStringLiteral(", ")), where,
                                    guards.join(QStringLiteral(" And "))));
    update.bind(params);
    // A row count of zero means that the key, a condition or a guard failed; only then is the row
    // read again.
    const int changedRows = update.execute();
    if (changedRows > 0) {
        tx.commit();
        return;
    }
    QStringList columns;
    for (const Change &change : m_changes)
        columns << quoted(change.column);
    // The same WHERE, without the guards, shows whether the row is gone or was changed; the
    // transaction is committed only after a successful update.
    Statement now(conn, QStringLiteral("Select %1 From %2 Where %3")
                            .arg(columns.join(QStringLiteral(", ")), quoted(m_table), where));
    now.bind(params);
    if (!now.next())
        throw StaleRowError(m_table, m_key, true, {});
    StaleRowError::Values values;
    for (int i = 0; i < int(m_changes.size()); ++i)
        values.emplace_back(m_changes[size_t(i)].column, now.value(i));
    // Reports, for each changed column in order, the value the row holds now.
    throw StaleRowError(m_table, m_key, false, std::move(values));
}

} // namespace db
