#pragma once

#include "db/Money.h"

#include "db/Params.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace db {
class Connection;
class Dataset;
}

// The laboratory work orders (table Works): one piece of work sent to a laboratory for one
// treatment line of one patient. The chart adds an order when it applies a treatment whose
// catalogue item is marked for the laboratory; the work-order editor changes one or stores a
// copy; the laboratory account lists and totals them.
//
//     WorkOrders orders(conn);
//     const qlonglong id = orders.addForLine({lineId, patId, patName, main, sub1,
//                                             dentName, dentCount, chartDate});
//     TfrmAddLab::showOrder(this, id);
class WorkOrders
{
public:
    // The laboratory of an order that has none: an item no laboratory makes, or a price-list
    // row without its laboratory.
    static constexpr qlonglong DefaultLabID = 33;

    // One order as the editor shows and writes it.
    struct Order
    {
        qlonglong id = 0;
        qlonglong labId = DefaultLabID;
        QString labName;
        qlonglong patId = 0;
        QString patName;   // first name, a space, last name
        qlonglong editId = 0; // the treatment line, 0 for an order typed in by hand
        QString dentName;  // "Tooth No"
        QString workText;  // "Work"
        std::optional<int> dentCount; // "Count"; a stored Null reads as none
        // The laboratory's price of one unit: a number, or the empty text the chart stores for
        // an item without a price list.
        QVariant unitPrice;
        Money labPrice;    // "Cost"
        QDate date;        // due back
        QDate getDate;     // finished
        QString note;
        // The stored row as it was read, by column name in lower case: what a later update is
        // written over. Empty for an order that was not read from its table.
        QVariantMap asRead;
    };

    // A treatment line just applied in the chart.
    struct Line
    {
        qlonglong editId = 0;
        qlonglong patId = 0;
        QString patName;
        QString main;
        QString sub1;
        QString dentName;
        int dentCount = 0;
        QDate date; // the chart's date
    };

    explicit WorkOrders(db::Connection &conn) : m_conn(conn) {}

    // The order's view of the current row of a dataset of treatment lines, for the line's
    // patient, dated by the chart's date.
    static Line lineOf(const db::Dataset &lines, qlonglong patId, const QString &patName,
                       const QDate &date);

    // The chart's order for a line: the preferred laboratory's price, turnaround and name, or
    // DefaultLabID at cost 0 and three days when no laboratory makes the item. Returns the
    // order's ID. Throws db::DbError, also when the patient was deleted.
    qlonglong addForLine(const Line &line);
    // The first order of a treatment line (by ID); 0 when it has none.
    qlonglong orderOfLine(qlonglong editId);
    // The patient's order made from a treatment line; 0 when there is none, when it is another
    // patient's, and for an ID below 1, which names no line.
    qlonglong orderOfPatientLine(qlonglong patId, qlonglong editId);
    // Deletes the orders of a treatment line; returns how many.
    int deleteOfLine(qlonglong editId);
    // The orders of an edited treatment line take its teeth, count and work text. A cost that
    // is the laboratory's unit price for the old count follows the new count; a cost typed by
    // hand, or one without a unit price, is kept. Returns how many.
    int followLine(const Line &line);

    // The stored order; nothing when there is no such row. A Null date reads as invalid, a
    // Null laboratory as DefaultLabID, Null amounts as 0.
    std::optional<Order> read(qlonglong id);
    // Stores the order as a new row (not yet sent, new period, doctor text "0", patient
    // number 0); returns its ID. Throws db::DbError, also when the patient was deleted.
    qlonglong insert(const Order &order);
    // Writes the editor's columns that differ from the order as read (order.asRead; without it,
    // as stored now), and only while the stored order still holds them as read. The patient,
    // the patient number, the doctor text and the "Send", period and checked marks set
    // elsewhere are kept. Returns false when there is no such row. Throws db::StaleRowError
    // when another window or desk changed those columns since, db::DbError for any other
    // failure; nothing is written then.
    bool update(const Order &order);

private:
    // Refused when the order's patient is no longer stored.
    qlonglong insertFor(qlonglong patId, const QString &patName, const db::Params &values);

    db::Connection &m_conn;
};
