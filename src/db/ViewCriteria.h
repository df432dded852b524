#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace db {

// What a grid shows of a dataset's rows, as plain values: a text to find in any of some fields,
// filters on single fields that must all hold, the sort and the grouping. The grid applies it
// to the rows it holds; a query over the same table can apply the same in SQL (Contains:
// Like '%text%' with '%', '_' and '\' escaped; Number: = number; Day: date(field) = day;
// grouping: Order By the group fields first).
struct ViewCriteria
{
    enum class Match {
        Contains, // the field as shown contains text, whatever the case
        Number,   // the field's value is number; without a number nothing matches
        Day       // the field's date is day; without a valid day nothing matches
    };
    struct Filter
    {
        QString field;
        Match match = Match::Contains;
        QString text; // as the user typed it
        std::optional<double> number;
        QDate day;
        bool operator==(const Filter &) const = default;
    };
    struct SortKey
    {
        QString field;
        bool descending = false;
        bool operator==(const SortKey &) const = default;
    };

    QString findText;
    QStringList findFields;
    std::vector<Filter> filters;
    std::vector<SortKey> sort;
    QStringList groupFields;

    bool narrows() const { return !findText.isEmpty() || !filters.empty(); }
    bool operator==(const ViewCriteria &) const = default;
};

} // namespace db
