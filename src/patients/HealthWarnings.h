#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace db {
class Connection;
class Dataset;
}

// The fifteen health warnings of a patient, as the patient card shows them: the flags h1 to
// h15 of the patient's newest Helth row (by Date, compared as dates; the higher ID wins on
// equal dates). A patient without Helth rows has no warning; a Null or unreadable flag counts
// as not set.
class HealthWarnings
{
public:
    static constexpr int count = 15;

    struct Flag
    {
        QString field;   // "h1" .. "h15"
        QString hint;    // the card label's hint
        QString caption; // the column caption in the health window
    };
    static const std::array<Flag, count> &flags();
    // The sign every warning label shows.
    static QString sign();

    HealthWarnings() = default;

    // Reads the patient's Helth rows. Throws db::DbError when they cannot be read.
    static HealthWarnings forPatient(db::Connection &conn, qlonglong patId);
    // From an open dataset of one patient's Helth rows (the card's FDQueryHelth), in any order.
    // No rows, or a closed dataset, gives no warning.
    static HealthWarnings fromRows(const db::Dataset &helthRows);

    bool isShown(int index) const { return index >= 0 && index < count && m_shown[index]; }
    bool any() const;
    // Hints of the shown warnings, in flag order.
    QStringList hints() const;

private:
    std::array<bool, count> m_shown{};
};
