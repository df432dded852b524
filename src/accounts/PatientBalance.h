#pragma once

#include "db/Money.h"

#include <optional>

namespace db {
class Connection;
}

// One patient's row of the balance view PatSumBal: treatments, payments (with discounts) and
// balance of the open period, the closed period and in all, as the patient card, the chart and
// the balance summary show them.
struct PatientBalance
{
    qlonglong patId = 0;
    Money sumeditnew;
    Money sumnetnew;
    Money balnew;
    Money sumeditold;
    Money netold;
    Money balold;
    Money sumeditall;
    Money netall;
    Money balall;

    // The patient's row; none when there is no such patient.
    static std::optional<PatientBalance> read(db::Connection &conn, qlonglong patId);
};
