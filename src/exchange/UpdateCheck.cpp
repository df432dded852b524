#include "UpdateCheck.h"

#include "UpdateArchive.h"

#include "app/IniFile.h"
#include "app/LoginContext.h"
#include "widgets/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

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

double toVersion(const QString &text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        throw ConversionError(
            QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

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

UpdateCheck::UpdateCheck(const QString &programFolder, const QString &dataFolder)
    : m_programFolder(withSlash(programFolder)),
      m_dataFolder(withSlash(dataFolder)),
      m_endpoint(QStringLiteral("https://www.googleapis.com")),
      m_quit([] { QCoreApplication::quit(); })
{
}

UpdateCheck::UpdateCheck()
    : UpdateCheck(LoginContext::instance().AppFolder, LoginContext::instance().DataFolder)
{
}

QUrl UpdateCheck::downloadUrl(const QString &fileId) const
{
    QUrl url(m_endpoint);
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
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    if (!reply->isFinished())
        wait.exec(QEventLoop::ExcludeUserInputEvents);

    const QByteArray body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    if (error != QNetworkReply::NoError) {
        Prompts::instance().message(parent, errorText, {}, Prompts::Icon::Critical);
        return {};
    }
    const QString text = QString::fromUtf8(body);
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
        const double installed = toVersion(installedText);
        const double remote = toVersion(remoteText);
        if (remote <= installed)
            return false;
    } catch (const ConversionError &error) {
        prompts.message(parent, error.text(), {}, Prompts::Icon::Critical);
        return false;
    }
    if (!prompts.confirm(parent, updateQuestion(), {}, Prompts::Icon::Question))
        return false;

    // The updater may read the new version, so it is written first; it is put back when the
    // updater cannot start, or the next check would no longer offer this version.
    try {
        ini.writeString(kSection, kKey, remoteText);
    } catch (const IniFile::Error &error) {
        prompts.message(parent, error.message(), {}, Prompts::Icon::Critical);
        return false;
    }
    QString why;
    if (!prompts.startProgram(updaterPath(), {}, &why)) {
        try {
            ini.writeString(kSection, kKey, installedText);
        } catch (const IniFile::Error &) {
            // The message below says the update did not start; the version is as far as it got.
        }
        prompts.message(parent, QStringLiteral("Cannot start the updater %1: %2")
                                    .arg(QDir::toNativeSeparators(updaterPath()), why),
                        {}, Prompts::Icon::Critical);
        return false;
    }
    LoginContext::instance().ToolsEnabled = false;
    if (m_quit)
        m_quit();
    return true;
}

void UpdateCheck::Unzipfile()
{
    UpdateArchive::extractAll(archivePath(), m_dataFolder);
}
