/*
 * Stores and removes a patient's prescription headers and fills their medicine lines. create
 * numbers a header per patient, checks that the patient still exists, inserts the header and
 * stamps the patient's record, committing only after all of these. remove checks ownership before
 * it deletes the lines and then the header. addLine and headerName work only on the datasets they
 * are given and touch no connection.
 */
#include "Prescriptions.h"

#include "PatientRecord.h"

#include "core/StoredPatient.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

Prescriptions::Prescriptions(db::Connection &conn) : m_conn(conn) {}

int Prescriptions::nextNumber(const QVariant &patId)
{
    // Numbers count per patient, not across the table. For headers numbered 1, 2 and 5 the next is
    // 6, so gaps left by deletions are never reused.
    const QVariant largest = m_conn.scalar(
        QStringLiteral("Select Max(ListID) From MedHed Where PatID = :PatID"),
        {{QStringLiteral("PatID"), patId}});
    return int(db::SqlValue::toInt(largest)) + 1;
}

qlonglong Prescriptions::create(const QVariant &patId, const QString &patName,
                                const QString &notes, const QDateTime &now)
{
    const QDate day = now.date();
    // Nothing is kept unless commit is reached; a throw from require, exec or stamp leaves the
    // transaction uncommitted.
    db::Transaction tx(m_conn);
    // Checked before a number is taken, so a patient no longer stored gets no header.
    StoredPatient::require(m_conn, db::SqlValue::toInt(patId), patName);
    const int number = nextNumber(patId);
    // ListDate and Date both get only the day; the time of now goes only into the patient's stamp.
    m_conn.exec(QStringLiteral("INSERT INTO MedHed ( ListID,Notes,ListDate,Date,PatID,PatName) "
                               "values (:ListID,:Notes,:ListDate,:Date,:PatID,:PatName)"),
                {{QStringLiteral("ListID"), number},
                 {QStringLiteral("Notes"), notes},
                 {QStringLiteral("ListDate"), day},
                 {QStringLiteral("Date"), day},
                 {QStringLiteral("PatID"), patId},
                 {QStringLiteral("PatName"), patName}});
    // Taken right after the insert on the same connection. This is the header's ID, which lines
    // refer to, not its per-patient ListID number.
    const qlonglong id = m_conn.lastInsertId();
    PatientRecord::stamp(m_conn, db::SqlValue::toInt(patId), now);
    tx.commit();
    return id;
}

bool Prescriptions::belongsTo(const QVariant &headerId, const QVariant &patId)
{
    // A null on either side answers false without a query, so remove treats a missing header as
    // not the patient's.
    if (db::SqlValue::isNull(headerId) || db::SqlValue::isNull(patId))
        return false;
    const QVariant found = m_conn.scalar(
        QStringLiteral("Select Count(*) From MedHed Where ID = :ID And PatID = :PatID"),
        {{QStringLiteral("ID"), headerId}, {QStringLiteral("PatID"), patId}});
    return db::SqlValue::toInt(found) > 0;
}

bool Prescriptions::remove(const QVariant &headerId, const QVariant &patId)
{
    // The ownership check runs inside the transaction, so lines are deleted only together with a
    // header that is the patient's.
    db::Transaction tx(m_conn);
    if (!belongsTo(headerId, patId))
        return false;
    // A line's ListID holds its header's ID, not the header's per-patient number, so the ID
    // selects the lines; they go before their header.
    m_conn.exec(QStringLiteral("DELETE From Med Where ListID = :ID"),
                {{QStringLiteral("ID"), headerId}});
    m_conn.exec(QStringLiteral("DELETE From MedHed Where ID = :ID And PatID = :PatID"),
                {{QStringLiteral("ID"), headerId}, {QStringLiteral("PatID"), patId}});
    tx.commit();
    return true;
}

void Prescriptions::addLine(db::Dataset &lines, const db::Dataset &catalogue,
                            const db::Dataset &patients, const QVariant &headerId,
                            const QVariant &date, const QString &drNo)
{
    // append starts a pending row. Any failure before post cancels it and rethrows, so no
    // half-filled line is left in lines.
    lines.append();
    try {
        lines.setValue(QStringLiteral("MedName"), catalogue.value(QStringLiteral("MedName")));
        lines.setValue(QStringLiteral("MedDesc"), catalogue.value(QStringLiteral("MedDesc")));
        lines.setValue(QStringLiteral("Notes"), catalogue.value(QStringLiteral("MedNotes")));
        lines.setValue(QStringLiteral("DispKind"), catalogue.value(QStringLiteral("MedKind")));
        lines.setValue(QStringLiteral("PatID"), patients.value(QStringLiteral("PatID")));
        lines.setValue(QStringLiteral("PatNo"), patients.value(QStringLiteral("PatNo")));
        // PatName gets only the first name here, unlike headerName, which joins first and last.
        lines.setValue(QStringLiteral("PatName"), patients.value(QStringLiteral("FirstName")));
        lines.setValue(QStringLiteral("ListID"), headerId);
        lines.setValue(QStringLiteral("Date"), date);
        lines.setValue(QStringLiteral("DrNo"), drNo);
        lines.post();
    } catch (...) {
        lines.cancel();
        throw;
    }
}

QString Prescriptions::headerName(const db::Dataset &patients)
{
    return patients.value(QStringLiteral("FirstName")).toString() + QLatin1Char(' ')
           + patients.value(QStringLiteral("LastName")).toString();
}
