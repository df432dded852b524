#pragma once

#include <QString>

namespace db {

// How a list over a whole table is read in blocks as it is shown (Dataset::setWindow).
//
//  - totalsFrom: "From <table> Where ..." over the list's rows, with the query's parameters;
//    the engine gives the row count and the sums through it in one pass when the list is
//    opened.
//  - keyField: whole-number keys given by the engine, which end the list's order. The list
//    reads the keys in its order when opened and then each block by its keys, so a row edited
//    here or at another desk stays in its place until a reload, rows written meanwhile do not
//    join, and one deleted meanwhile shows empty: none is shown twice or left out.
struct ListWindow
{
    QString totalsFrom;
    QString keyField;

    bool isEmpty() const { return totalsFrom.isEmpty(); }
};

} // namespace db
