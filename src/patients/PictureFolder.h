#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// The picture folder of one saved patient: <picture root>Lib/<PatID>, holding <PatID>_<n>.jpg.
//
// A new picture takes the number (files in the folder) + 1, or the first free number above it:
// a picture is never written over an existing file. The ".jpg" name is kept whatever the
// content; pictures are therefore always read by their content, never by their name.
//
// A folder of a patient that is not saved yet (PatID below 1) is invalid: nothing is created,
// written or started for it.
class PictureFolder
{
public:
    PictureFolder(const QString &pictureRoot, qlonglong patId);
    // The folder under the login context's picture root.
    static PictureFolder forPatient(qlonglong patId);

    bool isValid() const { return m_patId >= 1; }
    qlonglong patId() const { return m_patId; }
    QString path() const { return m_path; }

    // Files directly in the folder, any name; sub-folders are not counted. 0 when missing.
    int fileCount() const;
    // The full name of picture number n: <folder>/<PatID>_<n>.jpg.
    QString fileName(int number) const;
    // The first number at or above fileCount() + 1 whose file does not exist.
    int nextFreeNumber(int from = 0) const;

    // Creates the folder with its missing parents.
    bool create(QString *error = nullptr) const;

    // Writes image as format ("BMP", "JPEG", ...) under the next free name, which is claimed
    // atomically so a file that appears meanwhile is not overwritten either. Returns the full
    // name, or an empty text with *error.
    QString writeImage(const QImage &image, const QByteArray &format,
                       QString *error = nullptr) const;
    // Copies a file byte for byte under the next free name; the full name or empty with *error.
    QString copyFile(const QString &source, QString *error = nullptr) const;

    // Starts the picture viewer (<AppFolder><ViewerProgram>) on the folder, creating the folder
    // itself (one level) when it is missing. False with *error when nothing was started.
    bool openInViewer(QString *error = nullptr) const;

    // Reads a picture by its content (a bitmap under a ".jpg" name loads). Null on failure.
    static QImage loadPicture(const QString &fileName, QString *error = nullptr);
    // The format name of a picture file judged by its content ("jpeg", "bmp", ...), or empty.
    static QByteArray formatOf(const QString &fileName);

private:
    QString claimNextName(int *number, QString *error) const;

    qlonglong m_patId;
    QString m_path;
};
