/*
 * Carries out the card's two picture commands. Each first asks PictureFolder for the patient's
 * folder and stops with kNotSaved when it is not valid, then asks for files through the shared
 * Prompts chooser and copies them with PictureFolder::copyFile. addPhotograph also records its one
 * copy in Patients.PicFileName and re-reads the patient list, removing the copy again when that
 * update fails; addPictures only copies.
 */
#include "PatientPictures.h"

#include "PictureFolder.h"

#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "widgets/Prompts.h"

#include <QDir>
#include <QFile>

namespace {

const QString kNotSaved = QStringLiteral("Save the patient before adding pictures.");

} // namespace

QString PatientPictures::pictureFilter()
{
    return QStringLiteral("Pictures (*.jpg *.jpeg *.bmp *.png *.gif *.tif *.tiff);;All files (*)");
}

QString PatientPictures::addPhotograph(QWidget *parent, db::Dataset &patients, QString *error)
{
    // One patient for the folder and for the update: the current row, read once.
    bool ok = false;
    // A PatID that cannot be read as a whole number becomes 0 here, and folder.isValid() then
    // decides whether there is a patient to add the picture to.
    const qlonglong patId = db::SqlValue::toInt(patients.value(QStringLiteral("PatID")), &ok);
    const PictureFolder folder = PictureFolder::forPatient(ok ? patId : 0);
    if (!folder.isValid()) {
        if (error)
            *error = kNotSaved;
        return {};
    }
    const QStringList chosen =
        Prompts::instance().openFileNames(parent, QStringLiteral("صورة "), {}, pictureFilter());
    // An empty list is a cancel and leaves *error untouched; when several files come back, only
    // the first is used.
    if (chosen.isEmpty())
        return {};
    const QString source = chosen.first();
    // The picture is loaded only to reject files that are not pictures, before anything is copied
    // into the folder.
    if (PictureFolder::loadPicture(source).isNull()) {
        if (error)
            *error = QStringLiteral("%1 is not a picture.").arg(QDir::toNativeSeparators(source));
        return {};
    }
    // A copy keeps the picture's own format, whatever the ".jpg" name says.
    const QString target = folder.copyFile(source, error);
    if (target.isEmpty())
        return {};
    try {
        db::Connection *conn = patients.connection();
        const int changed = conn->exec(
            QStringLiteral("update Patients Set PicFileName=:PicFileName Where PatID=:PatID"),
            {{QStringLiteral("PicFileName"), target}, {QStringLiteral("PatID"), patId}});
        // Zero rows changed means no row with that PatID exists any more; throwing sends this case
        // through the same removal of the copy as a database failure.
        if (changed == 0)
            throw db::DbError(QStringLiteral("The patient was not found (ID %1): another "
                                             "workstation may have deleted it.")
                                  .arg(patId));
    } catch (const db::DbError &e) {
        // A copy that no patient names would only take the next picture's number.
        QFile::remove(target);
        if (error)
            *error = e.displayText();
        return {};
    }
    try {
        patients.refresh();
    } catch (const db::DbError &) {
        // Stored; the list shows it at its next reading.
    }
    return target;
}

QStringList PatientPictures::addPictures(QWidget *parent, qlonglong patId, QString *error)
{
    const PictureFolder folder = PictureFolder::forPatient(patId);
    if (!folder.isValid()) {
        if (error)
            *error = kNotSaved;
        return {};
    }
    const QStringList chosen = Prompts::instance().openFileNames(
        parent, QStringLiteral("اضافة صور"), {}, pictureFilter());
    if (chosen.isEmpty())
        return {};
    QStringList written;
    QStringList failures;
    // Every chosen file is tried; one failure does not stop the rest, and *error ends up as the
    // failures joined by newlines, empty when all of them were copied.
    for (const QString &source : chosen) {
        Prompts::instance().message(parent, QDir::toNativeSeparators(source));
        QString why;
        const QString target = folder.copyFile(source, &why);
        if (target.isEmpty())
            failures.append(why);
        else
            written.append(target);
    }
    if (error)
        *error = failures.join(u'\n');
    return written;
}
