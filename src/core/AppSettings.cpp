/*
 * Maps named keys of Main.ini and FDConnectionDefs.ini to typed getters and setters, each one a
 * single IniFile read or write. It also sets the login context's folders at start-up.
 * readAtStartup fills the context in order: program folder, Main.ini values, the database path
 * from the connection file (creating a default entry when none is stored), then the data, report
 * and picture folders through setDataFolders. Helper functions normalise trailing separators and
 * resolve a stored database path against the program folder. The default constructor relies on
 * AppFolder already being set in the login context.
 */
#include "AppSettings.h"

#include "LoginContext.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// Section names of the two files, shared by the getters and setters below.
const QString login = QStringLiteral("Login");
const QString app = QStringLiteral("App");
const QString srch = QStringLiteral("Srch");
const QString connectionDef = QStringLiteral("ConnectionDef1");

QString withoutSeparator(const QString &folder)
{
    QString result = folder;
    // The size check keeps at least one character, so "/" stays "/" while "/opt/app//" becomes
    // "/opt/app". A backslash counts as a separator only where fromNativeSeparators converts it.
    while (result.size() > 1 && QDir::fromNativeSeparators(result).endsWith(u'/'))
        result.chop(1);
    return result;
}

QString withSeparator(const QString &folder)
{
    // An empty folder stays empty, so a file name appended to it stays a bare name.
    if (folder.isEmpty() || QDir::fromNativeSeparators(folder).endsWith(u'/'))
        return folder;
    return folder + u'/';
}

// Everything up to and including the last separator; empty for a bare file name.
QString folderOf(const QString &filePath)
{
    // lastIndexOf gives -1 when there is no separator, so left(0) returns empty; "/data/Data.db"
    // gives "/data/".
    return filePath.left(QDir::fromNativeSeparators(filePath).lastIndexOf(u'/') + 1);
}

// A path written for Windows: a drive letter or a share. It is kept as it stands so that the
// message for a missing file shows what the file says.
bool isWindowsAbsolute(const QString &path)
{
    // Checked separately because QDir::isRelativePath may treat "C:\db" as relative on other
    // platforms, and it would then be joined to the program folder.
    return (path.size() >= 3 && path[0].isLetter() && path[1] == u':'
            && (path[2] == u'\\' || path[2] == u'/'))
           || path.startsWith(QLatin1String("\\\\"));
}

QString resolvedDatabasePath(const QString &programFolder, const QString &stored)
{
    // An empty stored path is returned empty so the caller falls back to the default database.
    if (stored.isEmpty() || !QDir::isRelativePath(stored) || isWindowsAbsolute(stored))
        return stored;
    // Example: folder "/opt/app" with stored "../db/Data.db" resolves to "/opt/db/Data.db".
    return QDir::cleanPath(QDir(programFolder).absoluteFilePath(stored));
}

} // namespace

AppSettings::StartupResult AppSettings::readAtStartup(const QString &programFolder,
                                                      const QString &siteUrl)
{
    LoginContext &context = LoginContext::instance();
    StartupResult result;

    // AppFolder and DataFolder first hold the program folder without a trailing separator;
    // DataFolder is replaced once the database path is known.
    context.SiteURL = siteUrl;
    const QString folder = withoutSeparator(programFolder);
    context.AppFolder = folder;
    context.DataFolder = folder;

    AppSettings settings(folder);
    context.CurrentSkin = settings.skinName();
    context.ViewerProgram = settings.viewer();
    context.PictureRoot = settings.libPath();

    result.login = settings.rememberedLogin();

    // A connection file that exists but cannot be read stops start-up here. No database path is
    // set, so a default database is never put in place of the one the file names.
    const QString unreadable = settings.connectionDefs().readError();
    if (!unreadable.isEmpty()) {
        result.connectionError =
            QStringLiteral("The connection file %1 cannot be read: %2.\n\nIt names the database "
                           "the program works on, so the program does not open another one.")
                .arg(QDir::toNativeSeparators(settings.connectionDefs().path()), unreadable);
        // AppFolder still gets its trailing separator on this early return, and PictureRoot falls
        // back to the program folder.
        context.AppFolder = withSeparator(folder);
        if (context.PictureRoot.isEmpty())
            context.PictureRoot = context.DataFolder;
        return result;
    }

    context.DatabasePath = resolvedDatabasePath(folder, settings.database());
    // No stored path: the default database in the program folder is both used and written to the
    // connection file.
    if (context.DatabasePath.isEmpty()) {
        context.DatabasePath = folder + QStringLiteral("/Data.db");
        try {
            settings.writeDefaultConnection(context.DatabasePath);
        } catch (const IniFile::Error &error) {
            // A failed write is only reported; DatabasePath keeps the default and start-up
            // continues.
            result.writeError = error.message();
        }
    }

    settings.setDataFolders(context.DatabasePath);
    // The separator is added last, so every context folder set above uses the form without it.
    context.AppFolder = withSeparator(folder);
    return result;
}

void AppSettings::setDataFolders(const QString &databasePath) const
{
    LoginContext &context = LoginContext::instance();
    // DataFolder keeps its trailing separator from folderOf, and ReportRoot copies it.
    context.DataFolder = folderOf(databasePath);
    context.ReportRoot = context.DataFolder;
    context.PictureRoot = libPath();
    // An empty LibPath in Main.ini falls back to the database's folder.
    if (context.PictureRoot.isEmpty())
        context.PictureRoot = context.DataFolder;
}

// withSeparator accepts appFolder with or without a trailing separator.
AppSettings::AppSettings(const QString &appFolder)
    : m_main(withSeparator(appFolder) + QStringLiteral("Main.ini")),
      m_connectionDefs(withSeparator(appFolder) + QStringLiteral("FDConnectionDefs.ini"))
{
}

AppSettings::AppSettings()
    : AppSettings(LoginContext::instance().AppFolder)
{
}

AppSettings::RememberedLogin AppSettings::rememberedLogin() const
{
    RememberedLogin remembered;
    remembered.UserName = m_main.readString(login, QStringLiteral("UserName"));
    remembered.PassWord = m_main.readString(login, QStringLiteral("PassWord"));
    remembered.ClinicID = m_main.readInteger(login, QStringLiteral("ClinicID"), 0);
    // Only a stored 1 counts as checked; any other number, or a missing key, reads as false.
    remembered.ChkSave = m_main.readInteger(login, QStringLiteral("ChkSave"), 0) == 1;
    return remembered;
}

void AppSettings::writeRememberedLogin(const RememberedLogin &remembered,
                                       const QString &clinicName)
{
    // One write: a value the file cannot hold (a clinic name outside its code page) must not
    // leave the new ClinicID beside the old ClinicName.
    m_main.writeStrings(login, {{QStringLiteral("UserName"), remembered.UserName},
                                {QStringLiteral("PassWord"), remembered.PassWord},
                                {QStringLiteral("ChkSave"), remembered.ChkSave ? u"1"_s : u"0"_s},
                                {QStringLiteral("ClinicID"), QString::number(remembered.ClinicID)},
                                {QStringLiteral("ClinicName"), clinicName}});
}

int AppSettings::showDent() const
{
    return m_main.readInteger(login, QStringLiteral("ShowDent"), 0);
}

void AppSettings::writeLoginTimeScal(int value)
{
    // The [Login] TimeScal key, separate from the [App] TimeScal that timeScal() reads.
    m_main.writeInteger(login, QStringLiteral("TimeScal"), value);
}

QString AppSettings::skinName() const
{
    return m_main.readString(QStringLiteral("LookAndFeel"), QStringLiteral("SkinName"));
}

void AppSettings::writeSkinName(const QString &name)
{
    m_main.writeString(QStringLiteral("LookAndFeel"), QStringLiteral("SkinName"), name);
}

QString AppSettings::viewer() const
{
    return m_main.readString(QStringLiteral("Viewer"), QStringLiteral("Viewer"));
}

QString AppSettings::libPath() const
{
    return m_main.readString(QStringLiteral("Viewer"), QStringLiteral("LibPath"));
}

int AppSettings::timeScal() const
{
    return m_main.readInteger(app, QStringLiteral("TimeScal"), 0);
}

void AppSettings::writeTimeScal(int value)
{
    m_main.writeInteger(app, QStringLiteral("TimeScal"), value);
}

int AppSettings::appLingth() const
{
    return m_main.readInteger(app, QStringLiteral("AppLingth"), 0);
}

void AppSettings::writeAppLingth(int minutes)
{
    m_main.writeInteger(app, QStringLiteral("AppLingth"), minutes);
}

QTime AppSettings::openHour() const
{
    return m_main.readTime(app, QStringLiteral("OpenHour"), QTime(0, 0));
}

void AppSettings::writeOpenHour(const QTime &time)
{
    m_main.writeTime(app, QStringLiteral("OpenHour"), time);
}

QTime AppSettings::closeHour() const
{
    return m_main.readTime(app, QStringLiteral("CloseHour"), QTime(0, 0));
}

void AppSettings::writeCloseHour(const QTime &time)
{
    m_main.writeTime(app, QStringLiteral("CloseHour"), time);
}

bool AppSettings::workTime() const
{
    return m_main.readBool(app, QStringLiteral("WorkTime"), false);
}

void AppSettings::writeWorkTime(bool workingHoursOnly)
{
    m_main.writeBool(app, QStringLiteral("WorkTime"), workingHoursOnly);
}

int AppSettings::srchCmb(int number) const
{
    // Example: number 2 reads key Cmb2 of [Srch].
    return m_main.readInteger(srch, QStringLiteral("Cmb%1").arg(number), 0);
}

void AppSettings::writeSrchCmb(int number, int itemIndex)
{
    m_main.writeInteger(srch, QStringLiteral("Cmb%1").arg(number), itemIndex);
}

QString AppSettings::color(int index) const
{
    // Example: index 5 reads key Color5 of [Color].
    return m_main.readString(QStringLiteral("Color"), QStringLiteral("Color%1").arg(index));
}

QString AppSettings::updateVersion() const
{
    return m_main.readString(QStringLiteral("Update"), QStringLiteral("version"));
}

void AppSettings::writeUpdateVersion(const QString &version)
{
    m_main.writeString(QStringLiteral("Update"), QStringLiteral("version"), version);
}

QString AppSettings::database() const
{
    return m_connectionDefs.readString(connectionDef, QStringLiteral("Database"));
}

void AppSettings::writeDatabase(const QString &path)
{
    m_connectionDefs.writeString(connectionDef, QStringLiteral("Database"), path);
}

void AppSettings::writeDefaultConnection(const QString &path)
{
    // Two separate writes, DriverID before Database.
    m_connectionDefs.writeString(connectionDef, QStringLiteral("DriverID"),
                                 QStringLiteral("SQLite"));
    m_connectionDefs.writeString(connectionDef, QStringLiteral("Database"), path);
}
