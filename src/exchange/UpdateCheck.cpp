/*
 * Decides whether a newer version of the program exists and hands over to the updater.
 * CheckForUpdate reads the installed version from Main.ini and downloads the newest version text
 * through DownloadfromDriveDoRizive2File. It compares the two as numbers through readVersion. Only
 * when the remote version is greater and the user says Yes does it start update.exe, record the
 * new version and call the quit callback. Both folders are kept with a trailing separator so file
 * names can simply be appended. Unzipfile separately unpacks the data folder's update.zip, keeping
 * the database in use and its side files out of it.
 */
#include "UpdateCheck.h"

#include "UpdateArchive.h"

#include "core/IniFile.h"
#include "core/LoginContext.h"
#include "widgets/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Section and key of the installed version in Main.ini; the key is read before the check and
// written only after the updater has started.
const QString kSection = QStringLiteral("Update");
const QString kKey = QStringLiteral("version");

class ConversionError : public std::runtime_error
{
public:
    explicit ConversionError(const QString &text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Wraps readVersion so CheckForUpdate can handle both parse failures in one catch; an empty text,
// such as the one a failed download returns, throws too.
double toVersion(const QString &text)
{
    double value = 0;
    if (!UpdateCheck::readVersion(text, &value))
        throw ConversionError(
            QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

// An empty folder stays empty, so paths built from it are relative to the working directory;
// otherwise a '/' is added unless a '/' or '\' already ends it.
QString withSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder;
    return folder + u'/';
}

} // namespace

QString UpdateCheck::updateQuestion()
{
    return QStringLiteral("يوجد تحديث للبرنامج هل تريد تحميل التحديثات ");
}

// The database path is copied from the login context once, here; later changes there are not seen
// unless setDatabasePath is called.
UpdateCheck::UpdateCheck(const QString &programFolder, const QString &dataFolder)
    : m_programFolder(withSlash(programFolder)),
      m_dataFolder(withSlash(dataFolder)),
      m_databasePath(LoginContext::instance().DatabasePath),
      m_endpoint(QStringLiteral("https://www.googleapis.com")),
      m_quit([] { QCoreApplication::quit(); })
{
}

UpdateCheck::UpdateCheck()
    : UpdateCheck(LoginContext::instance().AppFolder, LoginContext::instance().DataFolder)
{
}

bool UpdateCheck::readVersion(const QString &text, double *version)
{
    // The server writes "1.5"; a Main.ini written under a comma locale may hold "1,5".
    QString number = text.trimmed();
    // Only a lone comma with no dot is taken as the decimal sign: "1,5" becomes "1.5", while
    // "1,000.5" or "1,2,3" keep their commas and are refused below.
    if (number.count(u',') == 1 && !number.contains(u'.'))
        number.replace(u',', u'.');
    QLocale c = QLocale::c();
    // The C locale with group separators rejected makes the result independent of the
    // workstation's number format and refuses any text still holding a comma.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(number, &ok);
    // version may be null to test a text without keeping its value.
    if (ok && version)
        *version = value;
    return ok;
}

QUrl UpdateCheck::downloadUrl(const QString &fileId) const
{
    QUrl url(m_endpoint);
    // The id is percent-encoded so a '/', '?' or '#' in it stays inside the last path step; the
    // new path replaces any path the endpoint had.
    url.setPath(QStringLiteral("/drive/v2/files/")
                    + QString::fromLatin1(QUrl::toPercentEncoding(fileId)),
                QUrl::StrictMode);
    url.setQuery(QStringLiteral("alt=media"));
    return url;
}

QString UpdateCheck::mainIniPath() const
{
    return m_programFolder + QStringLiteral("Main.ini");
}

QString UpdateCheck::updaterPath() const
{
    return m_programFolder + QStringLiteral("update.exe");
}

QString UpdateCheck::archivePath() const
{
    return m_dataFolder + QStringLiteral("update.zip");
}

QString UpdateCheck::DownloadfromDriveDoRizive2File(const QString &FileId, QWidget *parent)
{
    QNetworkAccessManager network;
    QNetworkRequest request(downloadUrl(FileId));
    request.setTransferTimeout(m_timeoutMs);
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    // A reply that has already finished will not send finished again, so the loop is entered only
    // while it is still running; user input is held back meanwhile.
    if (!reply->isFinished())
        wait.exec(QEventLoop::ExcludeUserInputEvents);

    const QByteArray body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    // The body, error and error text are copied out first, because the reply is released here.
    reply->deleteLater();
    if (error != QNetworkReply::NoError) {
        // A transfer that timed out is reported by the network layer as "Operation canceled".
        const bool silent = error == QNetworkReply::OperationCanceledError
                            || error == QNetworkReply::TimeoutError;
        // With the default 30000 ms a timeout reads "within 30 seconds"; the address shown is
        // rebuilt from the same id.
        const QString address = downloadUrl(FileId).toString();
        Prompts::instance().message(
            parent,
            silent ? QStringLiteral("The update server did not answer within %1 seconds (%2).")
                         .arg(m_timeoutMs / 1000.0)
                         .arg(address)
                   : QStringLiteral("%1 (%2)").arg(errorText, address),
            {}, Prompts::Icon::Critical);
        return {};
    }
    const QString text = QString::fromUtf8(body);
    // A successful download is also shown to the user before it is returned.
    Prompts::instance().message(parent, text);
    return text;
}

bool UpdateCheck::CheckForUpdate(QWidget *parent)
{
    Prompts &prompts = Prompts::instance();
    IniFile ini(mainIniPath());
    const QString installedText = ini.readString(kSection, kKey);
    const QString remoteText = DownloadfromDriveDoRizive2File(versionFileId(), parent).trimmed();
    try {
        // The installed text is parsed first, so when both are unreadable the Main.ini value is
        // the one reported.
        const double installed = toVersion(installedText);
        const double remote = toVersion(remoteText);
        // Equal versions count as up to date.
        if (remote <= installed)
            return false;
    } catch (const ConversionError &error) {
        prompts.message(parent, error.text(), {}, Prompts::Icon::Critical);
        return false;
    }
    if (!prompts.confirm(parent, updateQuestion(), {}, Prompts::Icon::Question))
        return false;

    QString why;
    if (!prompts.startProgram(updaterPath(), {}, &why)) {
        prompts.message(parent, QStringLiteral("Cannot start the updater %1: %2")
                                    .arg(QDir::toNativeSeparators(updaterPath()), why),
                        {}, Prompts::Icon::Critical);
        return false;
    }
    // Only now: an updater that never ran must leave this version on offer at the next check.
    try {
        // The remote text is written as downloaded and trimmed, so a comma form such as "1,5" is
        // stored as it is.
        ini.writeString(kSection, kKey, remoteText);
    } catch (const IniFile::Error &error) {
        prompts.message(parent, QStringLiteral("The updater was started, but the new version "
                                               "could not be written: %1").arg(error.message()),
                        {}, Prompts::Icon::Warning);
    }
    // Tools are switched off before the quit callback runs; if setQuit was given an empty
    // callback, the program keeps running but this still returns true.
    LoginContext::instance().ToolsEnabled = false;
    if (m_quit)
        m_quit();
    return true;
}

UpdateArchive::Result UpdateCheck::Unzipfile(QWidget *parent)
{
    // Error from extractAll is not caught here and reaches the caller; refused names only produce
    // a warning, and the rest of the archive is already in place.
    const UpdateArchive::Result result = UpdateArchive::extractAll(
        archivePath(), m_dataFolder, UpdateArchive::databaseFiles(m_databasePath));
    if (!result.refused.isEmpty())
        Prompts::instance().message(
            parent,
            QStringLiteral("These files of the update were not unpacked, because they would "
                           "replace the database in use:\n%1")
                .arg(result.refused.join(u'\n')),
            {}, Prompts::Icon::Warning);
    return result;
}
