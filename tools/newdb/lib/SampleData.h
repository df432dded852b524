#pragma once

#include <QDate>
#include <QtGlobal>

namespace db {
class Connection;
}

// Fills a clinic database with realistic, made-up patients: Arabic and English names, phones,
// treatment lines from the catalogue on real teeth, payments, appointments and notes. The same
// options and seed give the same rows. Meant for trying the program and for benchmarks.
class SampleData
{
public:
    struct Options
    {
        int patients = 100;
        int linesPerPatient = 5;
        int ledgerPerPatient = 3;
        int tasks = 0;            // appointments, spread over the patients
        int notesPerPatient = 1;
        quint64 seed = 1;
        QDate endDate;            // the newest date written; invalid = today
    };

    struct Counts
    {
        qint64 patients = 0;
        qint64 lines = 0;
        qint64 ledger = 0;
        qint64 tasks = 0;
        qint64 notes = 0;
    };

    // Adds the rows in one transaction; nothing is added when it fails (DbError). Needs the
    // catalogue of a new database (the base price list).
    static Counts fill(db::Connection &conn, const Options &options);
};
