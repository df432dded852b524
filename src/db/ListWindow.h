#pragma once

#include <QString>

namespace db {

// How a list over a whole table is read in blocks as it is shown (Dataset::setWindow).
//
//  - totalsFrom: "From <table> Where ..." over the list's rows, with the query's parameters;
//    the engine gives the row count and the sums through it in one pass when the list is
//    opened.
//  - keyField: ascending keys given by the engine, which end the list's order; the list keeps
//    to the keys there were at open, so rows written meanwhile do not shift blocks still to be
//    read.
struct ListWindow
{
    QString totalsFrom;
    QString keyField;

    bool isEmpty() const { return totalsFrom.isEmpty(); }
};

} // namespace db
