/*
 * Builds parameterised Where clauses. Each add call appends one condition text, and bind() stores
 * its value under a fresh numbered name, so clause(), query() and windowQuery() all join the same
 * conditions with the same parameter map. SqlQuery carries the result to a Dataset through
 * applyTo(). DateRange::widen moves a range's ends outward to the dates a first-and-last query
 * returns.
 */
#include "SqlWhere.h"

#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

#include <algorithm>

void DateRange::widen(db::Connection &conn, const SqlQuery &firstAndLast)
{
    db::Statement statement(conn, firstAndLast.sql);
    statement.bind(firstAndLast.params);
    if (!statement.next())
        return;
    const QDate first = db::SqlValue::toDate(statement.value(0));
    const QDate last = db::SqlValue::toDate(statement.value(1));
    if (first.isValid())
        from = std::min(from, first);
    if (last.isValid())
        to = std::max(to, last);
}

void SqlQuery::applyTo(db::Dataset &dataset) const
{
    dataset.setSql(sql);
    for (const auto &item : params.items())
        dataset.setParam(item.first, item.second);
    if (isWindowed())
        dataset.setWindow(window);
}

void SqlWhere::add(const QString &condition)
{
    m_conditions.append(condition);
}

QString SqlWhere::bind(const QVariant &value)
{
    // The counter is pre-incremented, so the first value is :w1 and the second :w2, and a name is
    // never reused within one SqlWhere.
    const QString name = QStringLiteral("w%1").arg(++m_next);
    m_params.set(name, value);
    return QLatin1Char(':') + name;
}

void SqlWhere::addEquals(const QString &column, const QVariant &value)
{
    add(column + QLatin1Char('=') + bind(value));
}

void SqlWhere::addFlag(const QString &column, bool set)
{
    // coalesce turns Null into 0 before the comparison, so a Null flag matches set=false and never
    // set=true.
    add(QStringLiteral("coalesce(%1,0)%2").arg(column, set ? QStringLiteral("<>0")
                                                           : QStringLiteral("=0")));
}

void SqlWhere::addDateRange(const QString &column, const DateRange &range)
{
    if (range.from.isValid())
        add(column + QStringLiteral(">=") + bind(db::SqlValue::dateText(range.from)));
    if (range.to.isValid())
        add(column + QLatin1Char('<') + bind(db::SqlValue::dateText(range.to.addDays(1))));
}

void SqlWhere::addContains(const QString &column, const QString &text)
{
    if (text.isEmpty())
        return;
    QString pattern;
    pattern.reserve(text.size() + 2);
    pattern.append(QLatin1Char('%'));
    for (const QChar c : text) {
        // Wildcards and the backslash itself get a backslash before them, matching the Escape
        // clause, so typed "50%" becomes the pattern %50\%%.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern.append(QLatin1Char('\\'));
        pattern.append(c);
    }
    pattern.append(QLatin1Char('%'));
    add(column + QStringLiteral(" Like ") + bind(pattern) + QStringLiteral(" Escape '\\'"));
}

QString SqlWhere::clause() const
{
    if (m_conditions.isEmpty())
        return {};
    return QStringLiteral(" Where ") + m_conditions.join(QStringLiteral(" And "));
}

SqlQuery SqlWhere::query(const QString &select, const QString &tail) const
{
    QString sql = select + clause();
    if (!tail.isEmpty())
        sql += QLatin1Char(' ') + tail;
    return {sql, m_params};
}

SqlQuery SqlWhere::windowQuery(const QString &table, const QString &order, const QString &key,
                               bool scan) const
{
    SqlQuery result = query(QStringLiteral("Select * From ") + table, order);
    // The totals text repeats the same clause without select or order, so sums over the window use
    // exactly the list's conditions and parameter names.
    result.window.totalsFrom = QStringLiteral("From ") + table
                               + (scan ? QStringLiteral(" Not Indexed") : QString()) + clause();
    result.window.keyField = key;
    result.window.order = order;
    result.window.table = table;
    return result;
}

bool SqlWhere::coversYears(const DateRange &range)
{
    // An open end on either side always counts. Otherwise the ends must be more than 366 days
    // apart: 367 qualifies, 366 does not.
    return !range.from.isValid() || !range.to.isValid() || range.from.daysTo(range.to) > 366;
}
