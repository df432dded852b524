#pragma once

#include <QString>
#include <QUrl>
#include <functional>

#include "UpdateArchive.h"

class QWidget;

// Whether a newer version of the program exists, and the hand-over to the updater.
//
// The installed version is Main.ini [Update] version in the program folder; the newest version
// is the text of a file kept on a cloud drive. When the newest is greater the user is asked, and
// on Yes the updater (update.exe in the program folder) is started, the new version is written
// and the program ends. Versions are decimal numbers written with a '.' (a ',' is read as the
// decimal sign too), whatever the workstation's number format.
class UpdateCheck
{
public:
    // The identifier of the cloud-stored file that holds the newest version.
    static QString versionFileId() { return QStringLiteral("0Q7Z3wPLm5RtYvXe2NcHjKa8UfDs"); }
    static QString updateQuestion();

    // programFolder: where Main.ini and update.exe are; dataFolder: where update.zip is unpacked.
    // The database in use is the login context's until setDatabasePath() says otherwise.
    UpdateCheck(const QString &programFolder, const QString &dataFolder);
    // The folders of the login context.
    UpdateCheck();

    // Scheme and host of the cloud drive's download endpoint.
    void setEndpoint(const QUrl &endpoint) { m_endpoint = endpoint; }
    QUrl endpoint() const { return m_endpoint; }
    // The address a file is downloaded from.
    QUrl downloadUrl(const QString &fileId) const;
    // How the program ends after the updater has started; by default the application quits.
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
    // Longest wait for the download, in milliseconds.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    // The database the archive must never write over, nor its journal.
    void setDatabasePath(const QString &path) { m_databasePath = path; }

    // A version text as a number; false when it is none.
    static bool readVersion(const QString &text, double *version);

    // Downloads the file's text, shows it and returns it; on failure says why and returns an
    // empty text.
    QString DownloadfromDriveDoRizive2File(const QString &FileId, QWidget *parent = nullptr);
    // The whole check; every failure is said in a message and changes nothing. True when the
    // updater was started and the program is ending.
    bool CheckForUpdate(QWidget *parent = nullptr);
    // Unpacks <data folder>/update.zip into the data folder, replacing files of the same names.
    // Entries named like the database in use or its side files are left out and named in a
    // message. Throws UpdateArchive::Error when the archive is missing, damaged or unsafe, or
    // cannot be put in place; the folder is then as it was.
    UpdateArchive::Result Unzipfile(QWidget *parent = nullptr);

    QString mainIniPath() const;
    QString updaterPath() const;
    QString archivePath() const;

private:
    QString m_programFolder;
    QString m_dataFolder;
    QString m_databasePath;
    QUrl m_endpoint;
    std::function<void()> m_quit;
    int m_timeoutMs = 30000;
};
