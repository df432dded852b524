#pragma once

#include "LedgerFilter.h"
#include "db/Money.h"
#include "SqlWhere.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

namespace db {
class Connection;
}

// The eight boxes of the laboratory account: the shown period's works, payments and discount
// beside the closed period's, with a balance each.
struct LabAccountTotals
{
    Money works;
    Money payments;
    Money discount;
    Money oldWorks;
    Money oldPayments;
    Money oldDiscount;

    Money balance() const { return works - (discount + payments); }
    Money oldBalance() const { return oldWorks - (oldDiscount + oldPayments); }
};

// One laboratory's account without a window: its payments (ledger rows of the laboratory kind
// only, so a patient or distributor with the same number never shows), its work orders (table
// Works) and their totals, all within a range of days.
//
//     LabAccount account(conn, labId);
//     account.paymentsQuery(PostState::New, range).applyTo(dataset);
//     const LabAccountTotals totals = account.totals(PostState::New, range);
class LabAccount
{
public:
    LabAccount(db::Connection &conn, qlonglong labId);

    qlonglong labId() const { return m_labId; }

    // The laboratory's payments of the period within the range, oldest first.
    SqlQuery paymentsQuery(PostState period, const DateRange &range) const;
    // The laboratory's work orders of the period within the range, by "Get Date".
    SqlQuery worksQuery(PostState period, const DateRange &range) const;

    // The first three boxes follow the period shown; the other three are always the closed
    // period's. Both count only rows dated within the range.
    LabAccountTotals totals(PostState shown, const DateRange &range) const;

    // What "View All" widens to: today, and the first and last dates of the laboratory's
    // payments and work orders.
    DateRange fullRange(const QDate &today) const;

    // Adds a laboratory by name and returns the key the engine gave it.
    static qlonglong addLaboratory(db::Connection &conn, const QString &name);

    // The values of a work order, by column name (a grid row).
    using Row = std::function<QVariant(const QString &column)>;
    // Writes a work order: inserted when its ID is below 1 (returning the engine's key), else
    // updated by its ID. Empty numbers are written as 0, empty dates as today, empty texts as
    // empty texts, empty flags as 0. An update writes only what differs from asRead (the row
    // as the window read it), over what was read: throws db::StaleRowError, writing nothing,
    // when the row changed or went since.
    static qlonglong writeWork(db::Connection &conn, const Row &row, const Row &asRead = {});
    // Deletes work order id.
    static void removeWork(db::Connection &conn, qlonglong id);

private:
    LedgerFilter payments(PostState period, const DateRange &range) const;
    SqlWhere works(PostState period, const DateRange &range) const;
    Money worksTotal(PostState period, const DateRange &range) const;

    db::Connection &m_conn;
    qlonglong m_labId;
};
