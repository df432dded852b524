/*
 * Reads and writes the clinic record, the first row of TableSchool by ID, and copies logo pictures
 * into the report archive folder. write inserts the record when the table is empty. Otherwise it
 * updates the row through db::GuardedUpdate, so only changed columns are written and only while
 * the row still holds what was read. save puts write and the clinic list's cached changes in one
 * transaction. copyLogo copies a picture under its own name, asking before it replaces a different
 * file.
 */
#include "ClinicRecord.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/GuardedUpdate.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStringList>
#include <stdexcept>

namespace {

// Reads a field of the first row; a SQL null becomes an empty string, so the record's strings are
// never null.
QString text(const db::Dataset &rows, const char *field)
{
    const QVariant value = rows.value(0, QLatin1String(field));
    return db::SqlValue::isNull(value) ? QString() : value.toString();
}

// Copy failures are reported as std::runtime_error with a message ready to show.
[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

} // namespace

ClinicRecord ClinicRecord::fromDataset(const db::Dataset &rows)
{
    ClinicRecord record;
    if (rows.isEmpty())
        return record;
    record.SchoolName = text(rows, "SchoolName");
    record.SchoolManager = text(rows, "SchoolManager");
    record.City = text(rows, "City");
    record.Address = text(rows, "Address");
    record.Phone = text(rows, "Phone");
    record.Mobile = text(rows, "Mobile");
    record.Email = text(rows, "Email");
    record.Facebook = text(rows, "Facebook");
    record.RaidName = text(rows, "RaidName");
    record.SchoolLogo = text(rows, "SchoolLogo");
    // The flag is read through toFlag, not as a string like the other fields.
    record.ISCustSerial = db::SqlValue::toFlag(rows.value(0, QStringLiteral("ISCustSerial")));
    return record;
}

ClinicRecord ClinicRecord::read(db::Connection &conn)
{
    db::Dataset rows(&conn, QStringLiteral("Select * From TableSchool Order By ID Limit 1"));
    rows.open();
    return fromDataset(rows);
}

void ClinicRecord::write(db::Connection &conn, const QVariant &id,
                         const ClinicRecord &asRead) const
{
    const std::vector<std::pair<QString, QVariant>> now = columns();
    db::Transaction tx(conn);
    QVariant target = id;
    if (db::SqlValue::isNull(target)) {
        // With no id, the first row by ID is looked up again inside the transaction. Another desk
        // may have stored one since the window read the table.
        target = conn.scalar(QStringLiteral("Select ID From TableSchool Order By ID Limit 1"));
        if (db::SqlValue::isNull(target)) {
            QStringList names;
            QStringList marks;
            db::Params params;
            // Every column of the record is inserted, named the same as its parameter: SchoolName
            // gets the placeholder :SchoolName.
            for (const auto &[column, value] : now) {
                names << column;
                marks << u':' + column;
                params.set(column, value);
            }
            conn.exec(QStringLiteral("Insert Into TableSchool (%1) Values (%2)")
                          .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                      params);
            tx.commit();
            return;
        }
    }
    // now and read both come from columns(), so index i names the same column in both. That is
    // what lets the loop below pair the old and new value by position.
    const std::vector<std::pair<QString, QVariant>> read = asRead.columns();
    db::GuardedUpdate update(QStringLiteral("TableSchool"), QStringLiteral("ID"), target);
    for (size_t i = 0; i < now.size(); ++i)
        update.change(now[i].first, read[i].second, now[i].second);
    update.run(conn);
    tx.commit();
}

std::vector<std::pair<QString, QVariant>> ClinicRecord::columns() const
{
    return {{QStringLiteral("SchoolName"), SchoolName},
            {QStringLiteral("SchoolManager"), SchoolManager},
            {QStringLiteral("City"), City},
            {QStringLiteral("Address"), Address},
            {QStringLiteral("Phone"), Phone},
            {QStringLiteral("Mobile"), Mobile},
            {QStringLiteral("Email"), Email},
            {QStringLiteral("Facebook"), Facebook},
            {QStringLiteral("RaidName"), RaidName},
            {QStringLiteral("SchoolLogo"), SchoolLogo},
            // Stored as 0 or 1; read as set or not, whatever number another program left.
            {QStringLiteral("ISCustSerial"), ISCustSerial}};
}

void ClinicRecord::save(db::Connection &conn, const ClinicRecord &record, const QVariant &id,
                        const ClinicRecord &asRead, db::Dataset *clinics)
{
    // Set only after the clinic list has been handed to applyUpdates. Only then can the list show
    // changes that the failed transaction did not store.
    bool clinicsHandedOver = false;
    try {
        db::Transaction tx(conn);
        record.write(conn, id, asRead);
        if (clinics) {
            // Runs inside the same transaction as write, so a failure in either leaves both
            // unstored.
            clinics->applyUpdates();
            clinicsHandedOver = true;
        }
        tx.commit();
    } catch (...) {
        if (clinicsHandedOver) {
            try {
                // Reading the list again makes it match the database after the rollback.
                clinics->refresh();
            } catch (...) {
                // The first error is the one the user needs to see.
            }
        }
        // The original exception always goes on to the caller, whether or not the refresh worked.
        throw;
    }
}

QString ClinicRecord::archiveFolder(const QString &reportRoot)
{
    return QDir(reportRoot).filePath(QStringLiteral("Archive"));
}

QString ClinicRecord::copyLogo(const QString &picturePath, const QString &reportRoot,
                              const std::function<bool(const QString &)> &mayReplace)
{
    const QFileInfo source(picturePath);
    QImageReader reader(picturePath);
    // Both the file check and QImageReader::canRead run before anything is made or copied, so a
    // non-picture changes nothing on disk.
    if (!source.isFile() || !reader.canRead())
        fail(QStringLiteral("%1 is not a picture that can be read.")
                 .arg(QDir::toNativeSeparators(picturePath)));

    const QString folder = archiveFolder(reportRoot);
    if (!QDir().mkpath(folder))
        fail(
            QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder)));
    const QString target = QDir(folder).filePath(source.fileName());
    const QString shown = QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath());
    const QFileInfo targetInfo(target);
    // A picture already in the archive under that name, picked from the archive itself, is the
    // same file. It is returned as is and never copied onto itself.
    if (targetInfo.exists() && targetInfo.canonicalFilePath() == source.canonicalFilePath())
        return shown;

    QFile in(picturePath);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1 cannot be read: %2")
                 .arg(QDir::toNativeSeparators(picturePath), in.errorString()));
    const QByteArray bytes = in.readAll();
    // The whole source is already in memory, so an archived file of the same name can be compared
    // byte for byte. Identical content counts as already copied.
    if (targetInfo.exists()) {
        QFile archived(target);
        const bool same = archived.open(QIODevice::ReadOnly) && archived.readAll() == bytes;
        if (same)
            return shown;
        // Another logo of that name, perhaps the one the stored record shows.
        if (!mayReplace || !mayReplace(shown))
            return {};
    }
    QSaveFile out(target);
    // With the fallback off, QSaveFile writes to a temporary file and renames it on commit. It
    // fails rather than writing in place, so a failed copy leaves any archived file whole.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        fail(QStringLiteral("%1 cannot be written: %2").arg(shown, out.errorString()));
    return shown;
}
