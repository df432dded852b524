#pragma once

#include "Dataset.h"
#include "ListWindow.h"

#include <QString>
#include <QStringList>
#include <utility>

namespace db {

// The text of the query a grid's view makes of a windowed list's own: the list's rows narrowed
// by the view's condition and ordered by its terms, then the list's order, then the key.
struct ViewQuery
{
    QString from;  // "From (...) Where ..." over the view's rows
    QString order; // " Order By ..." of the view
    QString sql;   // the whole query
    bool narrows = false;   // from has a Where
    QStringList groupTerms; // the view's leading order terms that group its rows
    QStringList terms;      // every term of order, as written
    QString base;           // the list's rows the view narrows and orders
    QString where;          // the view's condition, empty when it has none

    // from, further narrowed by condition over base's rows; from itself when condition is
    // empty.
    QString fromWithin(const QString &condition) const;
    // An order term's expression and whether it is descending; an empty expression when the
    // term is not a plain one (a collation, a place in the result, where the Nulls go).
    static std::pair<QString, bool> termOrder(const QString &term);
    // The terms of an Order By, split at the commas outside brackets and quotes.
    static QStringList splitTerms(const QString &order);

    // The view over the list's query sql, read in blocks as setup says; empty (no sql) when the
    // query does not end in its Order By.
    static ViewQuery of(const QString &sql, const Dataset::View &view, const ListWindow &setup);
    // A query without its closing Order By, and that order's terms; empty when it does not end
    // in one.
    static std::pair<QString, QString> splitOrder(const QString &sql);
};

} // namespace db
