#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {
class Connection;
class Dataset;
}

// A patient's prescriptions as stored: numbered headers in MedHed and their medicine lines in
// Med, each line pointing at its header's ID. Every change that touches more than one row runs
// in one transaction.
class Prescriptions
{
public:
    explicit Prescriptions(db::Connection &conn);

    // The number the patient's next prescription gets: the largest number in use plus one, so a
    // deletion never makes two of the patient's prescriptions share a number.
    int nextNumber(const QVariant &patId);

    // Writes a new header for the patient, dated now's day, and stamps the patient's Date with
    // now, date and time, which moves the patient up the recency order as a selection on the
    // card does. Returns the header's ID. Throws db::DbError, also when the patient is no
    // longer stored.
    qlonglong create(const QVariant &patId, const QString &patName, const QString &notes,
                     const QDateTime &now = QDateTime::currentDateTime());

    // True when the header exists and is the patient's.
    bool belongsTo(const QVariant &headerId, const QVariant &patId);

    // Deletes the patient's header and all its lines together. False, and nothing deleted, when
    // no header is given or it is not the patient's.
    bool remove(const QVariant &headerId, const QVariant &patId);

    // Appends a line to lines (a dataset over Med) for the catalogue's current medicine and
    // posts it: name, instructions, precautions (as the line's Notes) and kind, the patient's
    // number and first name, the header's ID, the date and the doctor.
    static void addLine(db::Dataset &lines, const db::Dataset &catalogue,
                        const db::Dataset &patients, const QVariant &headerId,
                        const QVariant &date, const QString &drNo);

    // The name written into a header: first name, a space, last name.
    static QString headerName(const db::Dataset &patients);

private:
    db::Connection &m_conn;
};
