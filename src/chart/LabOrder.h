#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace db {
class Connection;
class Dataset;
class Params;
}

// A laboratory work order (table Works) made from a treatment line: the item goes to the
// laboratory that the price lists (LabEdit) prefer for it, at that laboratory's price per tooth
// and turnaround; an item that no price list holds goes to DefaultLabID at cost 0, due in three
// days. Window-free; the chart controller calls it when a laboratory item is applied and when
// the user asks for an order of a drawn line.
class LabOrder
{
public:
    static constexpr qlonglong DefaultLabID = 33;
    static constexpr int defaultDays = 3;

    // What an order takes from its treatment line.
    struct Line
    {
        qlonglong ID = 0;
        QString Main;
        QString Sub1;
        QString DentName;
        qlonglong DentCount = 0;

        // The current row of a dataset of Edit rows.
        static Line fromDataset(const db::Dataset &lines);
    };

    // The preferred laboratory's price-list row of an item; found is false when there is none.
    struct PriceRow
    {
        bool found = false;
        QVariant LabID;
        QVariant labName;
        QVariant Price;
        QVariant Days;
    };

    struct Patient
    {
        qlonglong PatID = 0;
        QString name;
    };

    static QString priceListSql();
    static QString insertSql();

    // The first row of the item's price lists, the default laboratory's first. Throws db::DbError.
    static PriceRow preferredLab(db::Connection &conn, const QString &main, const QString &sub1);
    // The values of the order's columns.
    static db::Params values(const Line &line, const PriceRow &price, const QDate &chartDate,
                             const Patient &patient);
    // Writes the order and returns its ID. Throws db::DbError.
    static qlonglong AddToLab(db::Connection &conn, const Line &line, const QDate &chartDate,
                              const Patient &patient);
    // The patient's order made from a line; 0 when there is none (or no line).
    static qlonglong orderOf(db::Connection &conn, qlonglong lineId, qlonglong patId);
    // Removes every order made from the line. Throws db::DbError.
    static void removeOrdersOf(db::Connection &conn, qlonglong lineId);
};
