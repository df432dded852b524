#pragma once

#include "LedgerFilter.h"
#include "db/Money.h"
#include "SqlWhere.h"

#include <QDate>
#include <QString>
#include <optional>

namespace db {
class Connection;
}

// The eight boxes of the distributor account: materials, payments and discount of the open
// period beside those of the closed one, with a balance each.
struct DistributorTotals
{
    Money materials;
    Money payments;
    Money discount;
    Money oldMaterials;
    Money oldPayments;
    Money oldDiscount;

    Money balance() const { return materials - (discount + payments); }
    Money oldBalance() const { return oldMaterials - (oldDiscount + oldPayments); }
};

// One distributor's account without a window: its payments (ledger rows of the distributor
// kind only: a patient or laboratory with the same number never shows), its material lines
// (table Mat) and their totals within a range of days; and the list of distributors (Orders).
//
//     DistributorAccount account(conn, ordId);
//     account.paymentsQuery(PostState::New, range).applyTo(dataset);  // std::nullopt: both
//     const DistributorTotals totals = account.totals(range);
class DistributorAccount
{
public:
    DistributorAccount(db::Connection &conn, qlonglong ordId);

    qlonglong distributorId() const { return m_ordId; }

    // The payments and material lines of one period (none: both) within the range.
    SqlQuery paymentsQuery(std::optional<PostState> period, const DateRange &range) const;
    SqlQuery linesQuery(std::optional<PostState> period, const DateRange &range) const;

    // The open period's totals beside the closed period's, whatever is listed, counting only
    // rows dated within the range.
    DistributorTotals totals(const DateRange &range) const;

    // The date of the earliest material line of any distributor; invalid when there is none.
    static QDate firstLineDate(db::Connection &conn);

    // Adds a distributor by name and returns the key the engine gave it.
    static qlonglong addDistributor(db::Connection &conn, const QString &name);
    // Deletes distributor id and its material lines in one transaction. Its payments stay in
    // the ledger.
    static void removeDistributor(db::Connection &conn, qlonglong id);

private:
    LedgerFilter payments(std::optional<PostState> period, const DateRange &range) const;
    SqlWhere lines(std::optional<PostState> period, const DateRange &range) const;
    Money linesTotal(PostState period, const DateRange &range) const;

    db::Connection &m_conn;
    qlonglong m_ordId;
};
