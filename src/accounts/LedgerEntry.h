#pragma once

#include "LedgerKind.h"
#include "db/Money.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

// One row of the cash ledger (table Accounts) as the account windows read and write it.
struct LedgerEntry
{
    qlonglong id = 0;       // ID; below 1 until the row is written
    LedgerOwner owner;      // MainID and PatID
    QDate date;             // Date; today when written empty
    QDate entryDate;        // Date1, kept for laboratory and distributor rows; today when empty
    Money deposit;          // Dep: received
    Money withdrawal;       // Wit: paid out
    Money discount;         // Del
    QString receiptNo;      // No
    QString note;           // Note
    QString accountName;    // AccName
    QString ownerName;      // PatName
    QString doctor;         // DrNo; the laboratory's or distributor's name on their rows
    bool posted = false;    // Posted: the row belongs to a closed period

    // The values of a row, by column name: a dataset's current row or a statement's row.
    //     LedgerEntry::read([&](const QString &f) { return dataset.value(f); });
    using Row = std::function<QVariant(const QString &column)>;
    static LedgerEntry read(const Row &row);
};
