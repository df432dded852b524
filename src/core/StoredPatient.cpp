/*
 * Checks by query whether a PatID names a stored patient, and turns its absence into a DbError
 * with a message meant for the user.
 */
#include "StoredPatient.h"

#include "db/Connection.h"
#include "db/DbError.h"

bool StoredPatient::exists(db::Connection &conn, qlonglong patId)
{
    // Ids below 1 are never queried; a null scalar means no row matched.
    return patId > 0
           && !conn.scalar(QStringLiteral("Select 1 From Patients Where PatID=:P"),
                           {{QStringLiteral("P"), patId}})
                   .isNull();
}

void StoredPatient::require(db::Connection &conn, qlonglong patId, const QString &name)
{
    if (exists(conn, patId))
        return;
    // An unsaved patient (id below 1) gets its own message. Otherwise the trimmed name is quoted,
    // or 'This patient' is used when the name is blank.
    if (patId < 1)
        throw db::DbError(QStringLiteral("Save the patient on the patient card first; nothing "
                                         "was saved."));
    const QString who = name.trimmed().isEmpty() ? QStringLiteral("This patient")
                                                 : QStringLiteral("The patient %1")
                                                       .arg(name.trimmed());
    throw db::DbError(QStringLiteral("%1 no longer exists: the patient was deleted after this "
                                     "window was opened. Nothing was saved.")
                          .arg(who));
}
