#pragma once

#include <QString>
#include <QStringList>

namespace db {

// How a list over a whole table is read in blocks as it is shown (Dataset::setWindow).
//
//  - totalsFrom: "From <table> Where ..." over at least the list's rows, with the query's
//    parameters; the engine gives the row count, the sums and the extras through it in one pass
//    when the list is opened.
//  - rowsWhere: when totalsFrom reads more rows than the list shows (for the extras), the
//    condition that picks the list's own rows among them.
//  - keyField: ascending keys given by the engine, which end the list's order; the list keeps
//    to the keys there were at open, so rows written meanwhile do not shift blocks still to be
//    read.
//  - extras: further aggregates over every row of totalsFrom, worked out in the same pass (a
//    window's totals), read back with Dataset::windowExtras().
struct ListWindow
{
    QString totalsFrom;
    QString keyField;
    QString rowsWhere;
    QStringList extras;

    bool isEmpty() const { return totalsFrom.isEmpty(); }
};

} // namespace db
