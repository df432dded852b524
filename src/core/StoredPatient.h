#pragma once

#include <QString>

namespace db {
class Connection;
}

// A window keeps its patient while the card (or another desk) may delete that patient: every
// write for a bound patient calls require() in the write's own transaction, so no row is stored
// for a PatID that no patient has, and that a later patient given the same PatID would inherit.
//
//     Transaction tx(conn);
//     StoredPatient::require(conn, patient.patId, patient.name);
//     ...insert...;
//     tx.commit();
class StoredPatient
{
public:
    static bool exists(db::Connection &conn, qlonglong patId);
    // Throws db::DbError naming the patient when patId is no stored patient.
    static void require(db::Connection &conn, qlonglong patId, const QString &name = {});
};
