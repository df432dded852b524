#pragma once

#include "db/ListWindow.h"
#include "db/Params.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {
class Connection;
class Dataset;
}

struct SqlQuery;

// A range of days, both ends included. An invalid end leaves that side open.
struct DateRange
{
    QDate from;
    QDate to;

    // Widened to take in the first and the last day the query gives in its two columns; a Null
    // or unreadable date leaves that end as it is.
    void widen(db::Connection &conn, const SqlQuery &firstAndLast);
};

// SQL text with its named parameters, ready for a Statement or a window's Dataset.
struct SqlQuery
{
    QString sql;
    db::Params params;
    // For a list over a whole table, read in blocks as it is shown (db::Dataset::setWindow).
    db::ListWindow window;

    // Gives the dataset this text and these parameters (the dataset is closed by setSql).
    void applyTo(db::Dataset &dataset) const;
    bool isWindowed() const { return !window.isEmpty(); }
};

// The conditions of a Where clause, each value bound under a parameter of its own (":w1",
// ":w2", ...), so that no typed text ever becomes SQL. The account windows build every list and
// sum filter here, so dates, doctors and flags are compared the same way everywhere.
class SqlWhere
{
public:
    // A condition written by the program; its values come from bind().
    void add(const QString &condition);
    // A new parameter holding value; returns its name with the colon, for add().
    QString bind(const QVariant &value);

    void addEquals(const QString &column, const QVariant &value);
    // A stored 0/1 flag; Null counts as 0 and any other number as set.
    void addFlag(const QString &column, bool set);
    // The rows dated within the range. Dates are ISO text, with or without a time part, so
    // "column >= from And column < the day after to" takes in a row stamped late on the last
    // day, leaves out empty dates, and lets the engine use an index on the column.
    void addDateRange(const QString &column, const DateRange &range);
    // The rows whose column contains text (without regard to ASCII case); typed '%' and '_'
    // are taken literally. Empty text adds nothing: an empty box filters nothing out.
    void addContains(const QString &column, const QString &text);

    bool isEmpty() const { return m_conditions.isEmpty(); }
    // " Where a And b", or an empty text when there is no condition.
    QString clause() const;
    const db::Params &params() const { return m_params; }

    // select + clause() + tail, with the parameters.
    SqlQuery query(const QString &select, const QString &tail = {}) const;
    // "Select * From table" + clause() + order, read in blocks as it is shown; the order ends
    // with key. With scan, the totals read the whole table rather than its indexes.
    SqlQuery windowQuery(const QString &table, const QString &order, const QString &key,
                         bool scan) const;
    // Whether rows of the range are most of a clinic's table: sums over them then read the
    // table in one pass, faster than through its date index.
    static bool coversYears(const DateRange &range);

private:
    QStringList m_conditions;
    db::Params m_params;
    int m_next = 0;
};
