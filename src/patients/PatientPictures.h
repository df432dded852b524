#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace db {
class Dataset;
}

// The patient card's two picture commands, "صورة " and "اضافة صور". Both ask for files with
// the prompts' file chooser; a cancelled chooser writes and changes nothing, and nothing is
// written for a patient that is not saved yet.
class PatientPictures
{
public:
    // The card photograph of the current patient of patients: the chosen picture is copied
    // into that patient's folder under the next free name, Patients.PicFileName of the same
    // patient is set to the copy and patients is re-read in place. Returns the copy's full
    // name; empty when cancelled or failed (then *error says why; it stays empty on cancel). A
    // copy whose name cannot be stored is removed again.
    static QString addPhotograph(QWidget *parent, db::Dataset &patients, QString *error = nullptr);

    // More pictures for the patient patId: each chosen file, in the chooser's order, is named in
    // a message and then copied under the next free name. Returns the copies' full names. A
    // file that cannot be copied is skipped and named in *error; the others are still copied.
    static QStringList addPictures(QWidget *parent, qlonglong patId, QString *error = nullptr);

    // The file chooser's filter.
    static QString pictureFilter();
};
