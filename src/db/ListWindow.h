#pragma once

#include <QString>

namespace db {

// How a list over a whole table is read in blocks as it is shown (Dataset::setWindow).
//
//  - totalsFrom: "From <table> Where ..." over the list's rows, with the query's parameters;
//    the engine gives the row count and the sums through it in one pass when the list is
//    opened.
//  - keyField: whole-number keys given by the engine, which end the list's order. Blocks are
//    read by place while the database is as it was at open; once anything was written, the
//    rows not read yet are read by their keys, so a row edited here or at another desk stays
//    in its place until a reload and none is shown twice or left out. Rows written meanwhile
//    do not join, and one deleted meanwhile shows empty.
//  - table: the table totalsFrom reads, whose own row key keyField is: the count and sums of a
//    long list are then read in stretches of the key side by side (KeyParts).
//  - order: the list's "Order By ...", when its rows are those of totalsFrom: the keys are then
//    read as totalsFrom gives them (a scan of the table when it says so, which with a sort costs
//    far less than walking an index to rows the conditions mostly keep).
struct ListWindow
{
    QString totalsFrom;
    QString keyField;
    QString order;
    QString table;

    bool isEmpty() const { return totalsFrom.isEmpty(); }
    bool operator==(const ListWindow &) const = default;
};

} // namespace db
