#pragma once

#include <QString>
#include <QVariant>

namespace db {
class Dataset;
}

// The patient's name as the account windows write it into ledger rows and treatment lines and
// show it: the first name, a space and the last name.
//
//     row.ownerName = PatientName::ofParts(patient.value("FirstName"), patient.value("LastName"));
class PatientName
{
public:
    // Empty when either part is Null: the statement and the payment editor name their rows so.
    static QString ofParts(const QVariant &first, const QVariant &last);
    // The parts of the patients list's current row as they read, a Null part as empty text;
    // empty when the list is on no row (the day book's typed rows, the summary's print).
    static QString ofCurrent(const db::Dataset &patients);
};
