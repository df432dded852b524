#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

namespace db {
class Connection;
class Dataset;
}

// The clinic record: the first row of TableSchool, which heads every printed report and holds
// the logo and the past-lines lock option.
struct ClinicRecord
{
    QString SchoolName;    // "Clinic Name"
    QString SchoolManager; // "Dr Name"
    QString City;
    QString Address;
    QString Phone;
    QString Mobile;
    QString Email;
    QString Facebook;
    QString RaidName;      // the six currency words, "-" between them
    QString SchoolLogo;    // full path of the logo picture
    bool ISCustSerial = false; // "Do not change data after 24 hours"

    // The record from the dataset's first row; an empty record when it has none. Null gives "".
    static ClinicRecord fromDataset(const db::Dataset &rows);
    // The stored record; an empty record when TableSchool has no row.
    static ClinicRecord read(db::Connection &conn);

    // Writes the record over the stored row whose ID is id, changing only the columns in which
    // it differs from asRead (the record as the window read it from that row), and only while
    // the row still holds asRead in them. With no id the window read no row: the record is
    // inserted, or, when another desk has stored one since, written over that row as over an
    // empty one. Throws db::StaleRowError, writing nothing, when the row changed in those
    // columns or is gone; a row deleted elsewhere is never made again here.
    void write(db::Connection &conn, const QVariant &id, const ClinicRecord &asRead) const;

    // Writes the record (as write() does) and the held changes of the clinic list (cached
    // updates) in one transaction: both are stored or neither. When the transaction fails after
    // the list's changes were handed over, the list is read again so it never shows rows as
    // stored that are not. clinics may be null.
    static void save(db::Connection &conn, const ClinicRecord &record, const QVariant &id,
                     const ClinicRecord &asRead, db::Dataset *clinics);

    // Where logo copies go: <reportRoot>Archive.
    static QString archiveFolder(const QString &reportRoot);
    // Copies a picture into the archive folder under its own file name and returns the copy's
    // full path. An archived file of that name with other content is replaced only when
    // mayReplace(its path) says yes, else nothing changes and the result is empty; the
    // replacement is atomic, so the old file stays whole until the new one is complete. Throws
    // std::runtime_error, leaving the archive as it was, when the file is not a readable picture
    // or cannot be copied.
    static QString copyLogo(const QString &picturePath, const QString &reportRoot,
                            const std::function<bool(const QString &)> &mayReplace = {});

    // The stored columns and their values, in the table's order.
    std::vector<std::pair<QString, QVariant>> columns() const;

    bool operator==(const ClinicRecord &) const = default;
};
