#pragma once

#include <QVariant>

// Who writes: every insert and update of the account windows stamps the logged-in user
// (TblUsers.ID, into DrID) and the clinic chosen at login (Clinic.ID, into ClinicID).
struct LedgerWriter
{
    QVariant userId;
    QVariant clinicId;

    // The current rows of the shared users and clinic datasets; Nulls before start-up.
    static LedgerWriter current();
};
