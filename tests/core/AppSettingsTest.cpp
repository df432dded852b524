/*
 * Tests that AppSettings::readAtStartup fills the shared LoginContext from the program folder's
 * Main.ini and FDConnectionDefs.ini, and that values written through one AppSettings instance are
 * read back by another. Each test gets its own QTemporaryDir. The fixture resets LoginContext
 * before and after each test, and loops reset it between cases because readAtStartup writes into
 * that single instance. Files are written and read as raw bytes, so the encoding, byte order mark
 * and line endings are exactly what the code under test gets, and a byte comparison afterwards
 * proves a connection file was left as it was.
 */
#include "core/AppSettings.h"
#include "core/LoginContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AppSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset first so that a value left by an earlier test in the same process cannot satisfy
        // an expectation here.
        LoginContext::reset();
        // The path has no trailing separator, so tests append u'/' wherever the code under test is
        // expected to have added one.
        m_folder = m_dir.path();
    }
    void TearDown() override { LoginContext::reset(); }

    // Joins with a single '/', which relies on m_folder having no trailing separator.
    QString file(const QString &name) const { return m_folder + u'/' + name; }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile out(file(name));
        // ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on
        // with the file unwritten.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    QByteArray readFile(const QString &name) const
    {
        QFile in(file(name));
        // A missing or unopenable file gives an empty QByteArray, so a byte comparison against
        // expected contents fails instead of throwing.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // The temporary folder is removed with the fixture, so every test starts from an empty program
    // folder.
    QTemporaryDir m_dir;
    QString m_folder;
};

// Both spellings of the folder must give an AppFolder ending in exactly one '/'. With no Main.ini,
// every other folder falls back to AppFolder, and the database defaults to Data.db there.
TEST_F(AppSettingsTest, FirstStart_WritesDefaultDatabaseAndNoMainIni)
{
    // The program folder as given with or without its separator.
    for (const QString &given : {m_folder, m_folder + u'/'}) {
        // Removing the generated connection file turns the second pass into a first start again,
        // rather than a read of the file the first pass created.
        QFile::remove(file(QStringLiteral("FDConnectionDefs.ini")));
        LoginContext::reset();

        const AppSettings::StartupResult result =
            AppSettings::readAtStartup(given, QStringLiteral("https://example.invalid/ws"));

        const LoginContext &context = LoginContext::instance();
        const QString folder = m_folder + u'/';
        EXPECT_EQ(context.SiteURL, QStringLiteral("https://example.invalid/ws"));
        EXPECT_EQ(context.AppFolder, folder);
        EXPECT_EQ(context.DatabasePath, folder + QStringLiteral("Data.db"));
        EXPECT_EQ(context.DataFolder, folder);
        EXPECT_EQ(context.ReportRoot, folder);
        EXPECT_EQ(context.PictureRoot, folder);
        EXPECT_TRUE(context.CurrentSkin.isEmpty());
        EXPECT_TRUE(context.ViewerProgram.isEmpty());
        EXPECT_TRUE(result.login.UserName.isEmpty());
        EXPECT_EQ(result.login.ClinicID, 0);
        EXPECT_FALSE(result.login.ChkSave);
        // The folder is writable, so creating the default connection file reports no error.
        EXPECT_TRUE(result.writeError.isEmpty());

        // Defaults are not saved to Main.ini. Only the connection file is created.
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("Main.ini"))));
        // The generated file is read back on its own, which shows that it names the SQLite driver
        // and the absolute database path.
        const IniFile defs(file(QStringLiteral("FDConnectionDefs.ini")));
        EXPECT_EQ(defs.readString(QStringLiteral("ConnectionDef1"), QStringLiteral("DriverID")),
                  QStringLiteral("SQLite"));
        EXPECT_EQ(defs.readString(QStringLiteral("ConnectionDef1"), QStringLiteral("Database")),
                  folder + QStringLiteral("Data.db"));
    }
}

// Only ClinicID and ChkSave vary. A value that is not a number must give 0 or false without
// stopping the later keys or the [LookAndFeel] section from being read.
TEST_F(AppSettingsTest, RememberedLogin_BadNumbersGiveNoClinicAndTheRestStillReads)
{
    struct Case
    {
        const char *clinicId;
        const char *chkSave;
        int expectedClinic;
        bool expectedChkSave;
    };
    // '12x' is rejected whole instead of being read as 12, and a missing key also gives 0. ChkSave
    // is true only for '1' here: '0', '2' and 'yes' all give false.
    const Case cases[] = {
        {"7", "1", 7, true},
        {"abc", "1", 0, true},
        {"", "0", 0, false},
        {"12x", "2", 0, false},
        {nullptr, "yes", 0, false},
    };
    for (const Case &c : cases) {
        // The password holds a comma and a backslash, and it must come back literally, with no
        // quoting or escape handling.
        QByteArray main("[Login]\nUserName=Dr Ali\nPassWord=p,w\\1\n");
        if (c.clinicId)
            main += QByteArray("ClinicID=") + c.clinicId + "\n";
        main += QByteArray("ChkSave=") + c.chkSave + "\n[LookAndFeel]\nSkinName=Lilian\n";
        writeFile(QStringLiteral("Main.ini"), main);
        // readAtStartup writes CurrentSkin into the shared context, so each case starts from a
        // clean one.
        LoginContext::reset();

        const AppSettings::RememberedLogin login =
            AppSettings::readAtStartup(m_folder, QString()).login;

        EXPECT_EQ(login.ClinicID, c.expectedClinic) << (c.clinicId ? c.clinicId : "absent");
        EXPECT_EQ(login.ChkSave, c.expectedChkSave) << c.chkSave;
        EXPECT_EQ(login.UserName, QStringLiteral("Dr Ali"));
        EXPECT_EQ(login.PassWord, QStringLiteral("p,w\\1"));
        EXPECT_EQ(LoginContext::instance().CurrentSkin, QStringLiteral("Lilian"));
    }
}

// LibPath becomes PictureRoot exactly as stored, with no separator added or normalised. For
// example, 'D:/Pics' plus 'Lib/' gives 'D:/PicsLib/'.
TEST_F(AppSettingsTest, LibPath_KeptExactlyAsStored)
{
    struct Case
    {
        const char *libPath;
        const char *pictureFolder; // PictureRoot + "Lib/"
    };
    const Case cases[] = {
        {"D:/Pics", "D:/PicsLib/"},
        {"D:/Pics/", "D:/Pics/Lib/"},
        {"D:\\Pics\\", "D:\\Pics\\Lib/"},
    };
    for (const Case &c : cases) {
        writeFile(QStringLiteral("Main.ini"),
                  QByteArray("[Viewer]\nViewer=Viewer/view.exe\nLibPath=") + c.libPath + "\n");
        LoginContext::reset();

        AppSettings::readAtStartup(m_folder, QString());

        const LoginContext &context = LoginContext::instance();
        EXPECT_EQ(context.PictureRoot, QString::fromUtf8(c.libPath));
        EXPECT_EQ(context.PictureRoot + QStringLiteral("Lib/"),
                  QString::fromUtf8(c.pictureFolder));
        // The viewer program is kept as the relative path that was stored.
        EXPECT_EQ(context.ViewerProgram, QStringLiteral("Viewer/view.exe"));
    }
}

// When the database lies outside the program folder, DataFolder, ReportRoot and PictureRoot all
// take its folder with a trailing '/'. AppFolder stays the program folder.
TEST_F(AppSettingsTest, DatabaseElsewhere_GivesThatFolderForReportsAndPictures)
{
    // The file has CRLF line endings and no DriverID key, and its Database value must still be
    // read.
    const QByteArray defs("[ConnectionDef1]\r\nDatabase=/srv/clinic/Clinic.db\r\n");
    writeFile(QStringLiteral("FDConnectionDefs.ini"), defs);

    AppSettings::readAtStartup(m_folder, QString());

    const LoginContext &context = LoginContext::instance();
    EXPECT_EQ(context.DatabasePath, QStringLiteral("/srv/clinic/Clinic.db"));
    EXPECT_EQ(context.DataFolder, QStringLiteral("/srv/clinic/"));
    EXPECT_EQ(context.ReportRoot, QStringLiteral("/srv/clinic/"));
    EXPECT_EQ(context.PictureRoot, QStringLiteral("/srv/clinic/"));
    EXPECT_EQ(context.AppFolder, m_folder + u'/');
    // The file is compared byte for byte afterwards, so reading it must not rewrite it.
    EXPECT_EQ(readFile(QStringLiteral("FDConnectionDefs.ini")), defs);
}

TEST_F(AppSettingsTest, ConnectionFileFromWindows_ReadsTheDatabaseAndStaysAsItWas)
{
    // A relative path is taken from the program folder; one written for Windows is kept.
    struct Case
    {
        const char *name;
        // These raw bytes are put before the encoded text. An empty value means no byte order
        // mark.
        QByteArray bom;
        const char *encoding;
        QString stored;
        QString databasePath;
    };
    const QString folder = m_folder + u'/';
    // Only the UTF-16 case has a byte order mark, so the other encodings must be read from the
    // bytes alone. Relative paths are joined to the program folder, and '../shared/./Data.db' is
    // cleaned.
    const Case cases[] = {
        {"UTF-16 with BOM", "\xFF\xFE", "UTF-16LE", QStringLiteral("/srv/عيادة/Data.db"),
         QStringLiteral("/srv/عيادة/Data.db")},
        {"Windows Arabic, relative", {}, "windows-1256", QStringLiteral("بيانات/Data.db"),
         folder + QStringLiteral("بيانات/Data.db")},
        {"UTF-8, relative upwards", {}, "UTF-8", QStringLiteral("../shared/./Data.db"),
         QDir::cleanPath(folder + QStringLiteral("../shared/Data.db"))},
        {"drive letter", {}, "UTF-8", QStringLiteral("C:\\Clinic\\Data.db"),
         QStringLiteral("C:\\Clinic\\Data.db")},
    };
    for (const Case &c : cases) {
        QStringEncoder encoder(c.encoding);
        const QByteArray defs = c.bom + QByteArray(encoder(QStringLiteral("[ConnectionDef1]\r\n"
                                                                          "DriverID=SQLite\r\n"
                                                                          "Database=")
                                                           + c.stored + QStringLiteral("\r\n")));
        writeFile(QStringLiteral("FDConnectionDefs.ini"), defs);
        LoginContext::reset();

        const AppSettings::StartupResult result = AppSettings::readAtStartup(m_folder, QString());

        const LoginContext &context = LoginContext::instance();
        EXPECT_TRUE(result.connectionError.isEmpty()) << c.name;
        EXPECT_EQ(context.DatabasePath, c.databasePath) << c.name;
        // DataFolder must be the part of DatabasePath before the file name, as QFileInfo splits
        // it.
        EXPECT_EQ(context.DataFolder + QFileInfo(c.databasePath).fileName(), c.databasePath)
            << c.name;
        EXPECT_EQ(readFile(QStringLiteral("FDConnectionDefs.ini")), defs) << c.name;
    }
}

TEST_F(AppSettingsTest, UnreadableConnectionFile_IsReportedByNameAndNotReplaced)
{
    // UTF-16 without its byte order mark: no encoding the program knows.
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    // Encoded without a byte order mark, so the bytes start with '[' followed by a zero byte.
    const QByteArray defs = encoder(QStringLiteral("[ConnectionDef1]\r\nDatabase=/srv/Data.db"));
    writeFile(QStringLiteral("FDConnectionDefs.ini"), defs);

    const AppSettings::StartupResult result = AppSettings::readAtStartup(m_folder, QString());

    // The error must contain the file's full path. DatabasePath stays empty instead of falling
    // back to Data.db, and the file is not replaced with defaults.
    EXPECT_TRUE(result.connectionError.contains(file(QStringLiteral("FDConnectionDefs.ini"))))
        << result.connectionError.toStdString();
    EXPECT_TRUE(LoginContext::instance().DatabasePath.isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("FDConnectionDefs.ini")), defs);
}

// The program folder does not exist. The defaults still go into LoginContext, and the failure to
// create the connection file comes back in writeError rather than stopping startup.
TEST_F(AppSettingsTest, UnwritableProgramFolder_ReportsTheFailedWrite)
{
    const QString missing = m_folder + QStringLiteral("/missing");

    const AppSettings::StartupResult result = AppSettings::readAtStartup(missing, QString());

    EXPECT_FALSE(result.writeError.isEmpty());
    EXPECT_EQ(LoginContext::instance().DatabasePath, missing + QStringLiteral("/Data.db"));
    EXPECT_EQ(LoginContext::instance().DataFolder, missing + u'/');
}

// Each writer changes only its own keys. The sections written by hand beforehand ([Viewer],
// [Color], [Update]) must keep their values after all the writes.
TEST_F(AppSettingsTest, LaterWrites_ReadBackAndKeepOtherSettings)
{
    writeFile(QStringLiteral("Main.ini"),
              "[Viewer]\nLibPath=D:\\Pics\\\n[Color]\nColor0=A1\nColor75=D4\n"
              "[Update]\nversion=1.5\n");
    AppSettings settings(m_folder);

    AppSettings::RememberedLogin login;
    login.UserName = QStringLiteral("مدير");
    // Leading and trailing spaces must survive, so stored values are not trimmed.
    login.PassWord = QStringLiteral(" secret ");
    login.ClinicID = 4;
    login.ChkSave = true;
    settings.writeRememberedLogin(login, QStringLiteral("عيادة النور"));
    settings.writeSkinName(QStringLiteral("Dark"));
    settings.writeTimeScal(1);
    settings.writeAppLingth(15);
    settings.writeOpenHour(QTime(8, 30));
    settings.writeCloseHour(QTime(21, 0));
    settings.writeWorkTime(true);
    // Sets only slot 4. Slot 1 is never written and reads back as 0.
    settings.writeSrchCmb(4, 3);
    settings.writeDatabase(QStringLiteral("/data/Data.db"));

    // Opened with a trailing separator, so both spellings of the folder must reach the same
    // Main.ini.
    const AppSettings reread(m_folder + u'/');
    const AppSettings::RememberedLogin back = reread.rememberedLogin();
    EXPECT_EQ(back.UserName, login.UserName);
    EXPECT_EQ(back.PassWord, login.PassWord);
    EXPECT_EQ(back.ClinicID, 4);
    EXPECT_TRUE(back.ChkSave);
    EXPECT_EQ(reread.skinName(), QStringLiteral("Dark"));
    EXPECT_EQ(reread.timeScal(), 1);
    EXPECT_EQ(reread.appLingth(), 15);
    EXPECT_EQ(reread.openHour(), QTime(8, 30));
    EXPECT_EQ(reread.closeHour(), QTime(21, 0));
    EXPECT_TRUE(reread.workTime());
    EXPECT_EQ(reread.srchCmb(4), 3);
    EXPECT_EQ(reread.srchCmb(1), 0);
    EXPECT_EQ(reread.database(), QStringLiteral("/data/Data.db"));

    EXPECT_EQ(reread.libPath(), QStringLiteral("D:\\Pics\\"));
    EXPECT_EQ(reread.color(0), QStringLiteral("A1"));
    EXPECT_EQ(reread.color(75), QStringLiteral("D4"));
    // An unwritten colour slot gives a null QString, not a default.
    EXPECT_EQ(reread.color(1), QString());
    EXPECT_EQ(reread.updateVersion(), QStringLiteral("1.5"));
}

} // namespace
