#include "exchange/UpdateArchive.h"
#include "exchange/UpdateCheck.h"

#include "core/IniFile.h"
#include "core/LoginContext.h"
#include "support/TestDatabase.h"
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zip.h>

namespace {

// A one-file web server on 127.0.0.1: every request gets the same status and body.
class VersionServer
{
public:
    // Listening without a port lets the system pick a free one, which url() later reads. The
    // constructor cannot return from the test, so it uses EXPECT_TRUE rather than ASSERT_TRUE.
    VersionServer(QByteArray body, int status = 200) : m_body(std::move(body)), m_status(status)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }

    // Only scheme, host and port are given; the check adds its own path, such as
    // "/drive/v2/files/abc?alt=media".
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
    }
    // Holds the first line of each request, for example "GET /drive/v2/files/abc?alt=media
    // HTTP/1.1", so tests can check the path the check asked for.
    QStringList requests; // the request lines

private:
    void accept()
    {
        // Loops until no connection is pending, because one newConnection signal can stand for
        // several connections.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // The buffer is shared by pointer so that every readyRead call for this socket appends
            // to the same bytes when the headers arrive in pieces.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // Answers only once the blank line that ends the headers has arrived; any request
                // body is ignored.
                if (!buffer->contains("\r\n\r\n"))
                    return;
                requests.append(QString::fromLatin1(buffer->left(buffer->indexOf("\r\n"))));
                // Any status other than 200, such as the 404 in the quiet cases, is sent with the
                // reason "Not Found".
                const QByteArray reason = m_status == 200 ? "OK" : "Not Found";
                // Content-Length and "Connection: close" let the client know where the body ends,
                // so a reply of "1.6\r\n" reaches the check with its line ending intact.
                socket->write("HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reason
                              + "\r\nContent-Type: text/plain\r\nContent-Length: "
                              + QByteArray::number(m_body.size())
                              + "\r\nConnection: close\r\n\r\n" + m_body);
                // disconnectFromHost closes the connection only after the pending reply has been
                // written.
                socket->disconnectFromHost();
            });
            // Because the socket is the context object of both connections, the lambdas go away
            // when deleteLater destroys it.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
    QByteArray m_body;
    int m_status;
};

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed locale keeps the message texts that the tests compare, such as "Cannot start the
        // updater", in English. TearDown restores the system locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Resetting the shared login state stops one test's ToolsEnabled from reaching the next.
        // Setting it true lets a test see an accepted update turn it off.
        LoginContext::reset();
        LoginContext::instance().ToolsEnabled = true;
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        LoginContext::reset();
    }

    UpdateCheck makeCheck(const VersionServer &server)
    {
        // Both folders are the temporary folder, so Main.ini and update.exe are looked for in the
        // same place.
        UpdateCheck check(m_folder.path(), m_folder.path());
        check.setEndpoint(server.url());
        check.setTimeout(5000);
        // Counting the quit calls stands in for ending the program, so the test process keeps
        // running.
        check.setQuit([this] { ++m_quits; });
        return check;
    }
    void writeVersion(const QString &version)
    {
        IniFile(m_folder.filePath(QStringLiteral("Main.ini")))
            .writeString(QStringLiteral("Update"), QStringLiteral("version"), version);
    }
    QString installedVersion() const
    {
        return IniFile(m_folder.filePath(QStringLiteral("Main.ini")))
            .readString(QStringLiteral("Update"), QStringLiteral("version"));
    }

    // QTemporaryDir deletes the folder when the fixture is destroyed, so no test sees another
    // test's files.
    QTemporaryDir m_folder;
    ScriptedPrompts m_prompts;
    int m_quits = 0;
};

TEST_F(UpdateCheckTest, DownloadsTheVersionFileFromTheDriveEndpoint)
{
    VersionServer server("1.6\r\n");
    UpdateCheck check = makeCheck(server);
    // The body is returned exactly as served, CRLF included, and is also shown once as a message.
    EXPECT_EQ(check.DownloadfromDriveDoRizive2File(QStringLiteral("abc")),
              QStringLiteral("1.6\r\n"));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests.first(),
              QStringLiteral("GET /drive/v2/files/abc?alt=media HTTP/1.1"));
    EXPECT_EQ(m_prompts.messages, QStringList{QStringLiteral("1.6\r\n")});
}

// A No leaves Main.ini at 1.5 and launches nothing. A Yes writes 1.6, starts update.exe with no
// arguments, calls quit once and turns ToolsEnabled off. The first request uses the file id from
// UpdateCheck::versionFileId().
TEST_F(UpdateCheckTest, NewerVersionAskedAndOnYesWrittenUpdaterStartedAndProgramEnded)
{
    VersionServer server("1.6\n");
    writeVersion(QStringLiteral("1.5"));
    UpdateCheck check = makeCheck(server);

    m_prompts.confirmAnswers = {false};
    EXPECT_FALSE(check.CheckForUpdate());
    EXPECT_EQ(m_prompts.questions, QStringList{UpdateCheck::updateQuestion()});
    EXPECT_EQ(installedVersion(), QStringLiteral("1.5"));
    EXPECT_TRUE(m_prompts.launches.empty());

    m_prompts.confirmAnswers = {true};
    EXPECT_TRUE(check.CheckForUpdate());
    EXPECT_EQ(installedVersion(), QStringLiteral("1.6"));
    ASSERT_EQ(m_prompts.launches.size(), 1u);
    EXPECT_EQ(m_prompts.launches[0].program, m_folder.filePath(QStringLiteral("update.exe")));
    EXPECT_TRUE(m_prompts.launches[0].arguments.isEmpty());
    EXPECT_EQ(m_quits, 1);
    EXPECT_FALSE(LoginContext::instance().ToolsEnabled);
    EXPECT_EQ(server.requests.first(),
              QStringLiteral("GET /drive/v2/files/%1?alt=media HTTP/1.1")
                  .arg(UpdateCheck::versionFileId()));
}

// When the launch fails, the check returns false, Main.ini stays at 1.5, quit is never called and
// the last message reports the failure.
TEST_F(UpdateCheckTest, UpdaterThatCannotStartKeepsTheInstalledVersionAndTheProgram)
{
    VersionServer server("2.0");
    writeVersion(QStringLiteral("1.5"));
    UpdateCheck check = makeCheck(server);
    m_prompts.confirmAnswers = {true};
    m_prompts.launchSucceeds = false;
    EXPECT_FALSE(check.CheckForUpdate());
    EXPECT_EQ(installedVersion(), QStringLiteral("1.5"));
    EXPECT_EQ(m_quits, 0);
    EXPECT_TRUE(m_prompts.messages.last().startsWith(QStringLiteral("Cannot start the updater")));
}

struct QuietCase
{
    const char *installed; // nullptr: no version key
    QByteArray remote;
    int status;
    // A count of 1 means only the downloaded text was shown. A count of 2 adds one error message.
    int messages; // the downloaded text shown, then the errors
};

class UpdateCheckQuietTest : public UpdateCheckTest,
                             public ::testing::WithParamInterface<QuietCase>
{
};

TEST_P(UpdateCheckQuietTest, AsksNothingAndWritesNothing)
{
    const QuietCase c = GetParam();
    VersionServer server(c.remote, c.status);
    if (c.installed)
        writeVersion(QString::fromLatin1(c.installed));
    UpdateCheck check = makeCheck(server);
    m_prompts.confirmAnswers = {true};
    EXPECT_FALSE(check.CheckForUpdate());
    EXPECT_TRUE(m_prompts.questions.isEmpty());
    EXPECT_TRUE(m_prompts.launches.empty());
    // A missing key reads back as an empty string, so the case without an installed version
    // expects "".
    EXPECT_EQ(installedVersion(), QString::fromLatin1(c.installed ? c.installed : ""));
    // Joining the messages with '|' shows all of them when the count is wrong.
    EXPECT_EQ(m_prompts.messages.size(), c.messages)
        << m_prompts.messages.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCheckQuietTest,
                         ::testing::Values(QuietCase{"1.6", "1.6", 200, 1},   // same version
                                           QuietCase{"1.6", "1.5", 200, 1},   // older on the drive
                                           QuietCase{nullptr, "1.6", 200, 2}, // no version key
                                           QuietCase{"1.5", "abc", 200, 2},   // not a number
                                           QuietCase{"1.5", "gone", 404, 2})); // download failed

// Shows the order of the steps: the updater is launched while Main.ini still says 1.5, and 1.6 is
// written only afterwards. This is why a failed launch leaves the old version in place.
TEST_F(UpdateCheckTest, UpdaterStartsBeforeTheNewVersionIsWritten)
{
    // What Main.ini says at the moment the updater is launched.
    struct LaunchWatch : ScriptedPrompts
    {
        std::function<QString()> installed;
        QStringList seenAtLaunch;
        bool startProgram(const QString &program, const QStringList &arguments,
                          QString *error) override
        {
            // Reads Main.ini at the moment of the launch, then lets the base class record the
            // launch and decide whether it succeeds.
            seenAtLaunch.append(installed());
            return ScriptedPrompts::startProgram(program, arguments, error);
        }
    } watch;
    // Captures the fixture so the override reads the same Main.ini that the check writes.
    watch.installed = [this] { return installedVersion(); };
    VersionServer server("1.6");
    writeVersion(QStringLiteral("1.5"));
    UpdateCheck check = makeCheck(server);
    watch.confirmAnswers = {true};
    EXPECT_TRUE(check.CheckForUpdate());
    EXPECT_EQ(watch.seenAtLaunch, QStringList{QStringLiteral("1.5")});
    EXPECT_EQ(installedVersion(), QStringLiteral("1.6"));
}

TEST_F(UpdateCheckTest, VersionsAreReadTheSameWayInEveryLocale)
{
    // German and French use a comma as the decimal separator and Arabic uses its own number
    // format. The question must be asked in every locale, so the locale cannot change how 1.5 and
    // 1.6 are read.
    const QLocale locales[] = {QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::French, QLocale::France),
                               QLocale(QLocale::Arabic, QLocale::Egypt),
                               QLocale(QLocale::English, QLocale::UnitedStates)};
    for (const QLocale &locale : locales) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        // m_prompts lives as long as the fixture, so the questions are cleared to count only this
        // round's question.
        m_prompts.questions.clear();
        VersionServer server("1.6");
        writeVersion(QStringLiteral("1.5"));
        UpdateCheck check = makeCheck(server);
        // With no Yes scripted in confirmAnswers, the question is asked and the check returns
        // false.
        EXPECT_FALSE(check.CheckForUpdate()); // answered No
        EXPECT_EQ(m_prompts.questions, QStringList{UpdateCheck::updateQuestion()});
    }
    // A version a comma locale wrote into Main.ini reads as the same number; 1.10 is below 1.9.
    const std::pair<const char *, double> texts[] = {{"1,5", 1.5}, {" 2.25 ", 2.25},
                                                     {"1.10", 1.1}};
    for (const auto &[text, expected] : texts) {
        double version = 0;
        // "1,5" gives 1.5, the spaces around " 2.25 " are ignored, and "1.10" is read as a plain
        // number.
        EXPECT_TRUE(UpdateCheck::readVersion(QString::fromLatin1(text), &version)) << text;
        EXPECT_DOUBLE_EQ(version, expected) << text;
    }
    // Rejected texts are an empty string, two dots, a thousands separator and a letter prefix. A
    // null output pointer is passed because nothing is stored on rejection.
    for (const char *bad : {"", "1.2.3", "1,000.5", "v2"})
        EXPECT_FALSE(UpdateCheck::readVersion(QString::fromLatin1(bad), nullptr)) << bad;
}

// --- the update archive ---

void writeZip(const QString &path, const std::vector<std::pair<const char *, QByteArray>> &entries)
{
    // ZIP_TRUNCATE replaces any archive already at the path, so the same name can be rebuilt in a
    // loop.
    int error = 0;
    zip_t *archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto &entry : entries) {
        // With freep set to 0, libzip neither copies nor frees the bytes. It reads them at
        // zip_close, while the caller's entries are still alive.
        zip_source_t *source = zip_source_buffer(archive, entry.second.constData(),
                                                 zip_uint64_t(entry.second.size()), 0);
        // ZIP_FL_OVERWRITE lets a later entry with the same name replace an earlier one. A name
        // ending in "/" with no bytes becomes the folder entry that test 379 expects.
        ASSERT_GE(zip_file_add(archive, entry.first, source, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// A file that cannot be read gives "<missing>" instead of empty bytes, so it never equals an
// expected empty content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST_F(UpdateCheckTest, UnzipfileUnpacksEveryEntryIntoTheDataFolderReplacingOldFiles)
{
    QDir(m_folder.path()).mkpath(QStringLiteral("data"));
    const QString data = m_folder.filePath(QStringLiteral("data"));
    QFile old(data + QStringLiteral("/Clinic.exe"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old file is longer than the new one, so a comparison of the whole file also catches
    // leftover bytes at the end.
    old.write("old program, longer than the new one");
    old.close();
    const QByteArray big(200000, 'z');
    writeZip(data + QStringLiteral("/update.zip"),
             {{"Clinic.exe", "new program"}, {"Rep/1002.fr3", big}, {"Rep/empty/", {}}});

    UpdateCheck check(m_folder.path(), data);
    check.Unzipfile();
    EXPECT_EQ(readFile(data + QStringLiteral("/Clinic.exe")), QByteArray("new program"));
    EXPECT_EQ(readFile(data + QStringLiteral("/Rep/1002.fr3")), big);
    EXPECT_TRUE(QDir(data + QStringLiteral("/Rep/empty")).exists());
}

TEST_F(UpdateCheckTest, UnzipfileRefusesAnArchiveWithAnEntryOutsideTheFolderAndWritesNothing)
{
    QDir(m_folder.path()).mkpath(QStringLiteral("data"));
    const QString data = m_folder.filePath(QStringLiteral("data"));
    // Each archive puts a valid first.txt before the escaping name. Finding first.txt absent shows
    // the names are all checked before anything is written.
    const char *escapes[] = {"../evil.txt", "Rep/../../evil.txt", "/tmp/evil.txt",
                             "..\\evil.txt", "C:/evil.txt"};
    for (const char *name : escapes) {
        SCOPED_TRACE(name);
        writeZip(data + QStringLiteral("/update.zip"), {{"first.txt", "a"}, {name, "evil"}});
        UpdateCheck check(m_folder.path(), data);
        EXPECT_THROW(check.Unzipfile(), UpdateArchive::Error);
        EXPECT_FALSE(QFile::exists(m_folder.filePath(QStringLiteral("evil.txt"))));
        EXPECT_FALSE(QFile::exists(data + QStringLiteral("/first.txt")));
    }
    // Besides refusing names that escape, the path check drops "./" and turns backslashes into
    // slashes.
    EXPECT_EQ(UpdateArchive::safeRelativePath(QStringLiteral("./Rep\\a.fr3")),
              QStringLiteral("Rep/a.fr3"));
}

TEST_F(UpdateCheckTest, UnzipfileReportsAMissingOrDamagedArchive)
{
    UpdateCheck check(m_folder.path(), m_folder.path());
    // There is no update.zip yet, so this call reports the missing archive.
    EXPECT_THROW(check.Unzipfile(), UpdateArchive::Error);
    QFile damaged(m_folder.filePath(QStringLiteral("update.zip")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The zip signature at the start is not enough; the error message must name update.zip.
    damaged.write("PK\x03\x04 this is not really an archive");
    damaged.close();
    try {
        check.Unzipfile();
        FAIL() << "a damaged archive was unpacked";
    } catch (const UpdateArchive::Error &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("update.zip")));
    }
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first, so paths such as "Rep/keep.fr3" can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST_F(UpdateCheckTest, UnzipfileNeverWritesOverTheDatabaseInUseAndUnpacksTheRest)
{
    TestDatabase inUse;
    const QString data = inUse.dir().path();
    const QString database = inUse.path();
    // The spared names below only match if the database file is really called Data.db.
    ASSERT_EQ(QFileInfo(database).fileName(), QStringLiteral("Data.db"));
    db::Connection &open = inUse.conn();
    open.exec(QStringLiteral("Insert Into Patients (PatID) Values (7)"));
    // The copy is taken after the insert, so an overwrite of the database or a lost row would both
    // show up.
    const QByteArray before = readFile(database);
    // On the clinics' Windows shares a name that differs only by case or by trailing dots and
    // spaces is the same file.
    const char *const names[] = {"Data.db",  "data.DB-journal",  "Data.db.",       "Data.db ",
                                 "DATA.DB",  "Data.db-journal ", "Data.db-wal. .", "./DATA.db"};
    std::vector<std::pair<const char *, QByteArray>> entries;
    QStringList spared;
    for (const char *name : names) {
        entries.push_back({name, "archive table"});
        spared << QString::fromLatin1(name);
    }
    entries.push_back({"Clinic.exe", "new program"});
    entries.push_back({"Rep/1002.fr3", "template"});
    writeZip(data + QStringLiteral("/update.zip"), entries);

    UpdateCheck check(m_folder.path(), data);
    check.setDatabasePath(database);
    const UpdateArchive::Result result = check.Unzipfile();
    // Only Clinic.exe and the template count as written. The eight database names come back
    // refused in archive order, and one message lists them separated by newlines.
    EXPECT_EQ(result.written, 2);
    EXPECT_EQ(result.refused, spared);
    ASSERT_EQ(m_prompts.messages.size(), 1);
    EXPECT_TRUE(m_prompts.messages[0].contains(spared.join(u'\n')));
    EXPECT_EQ(readFile(database), before);
    // Data.db exists only because it is the real database. Every other refused name must not have
    // been created.
    for (const QString &name : spared)
        EXPECT_TRUE(name == QLatin1String("Data.db") || !QFile::exists(data + u'/' + name))
            << name.toStdString();
    EXPECT_EQ(open.scalar(QStringLiteral("Select PatID From Patients")).toInt(), 7);
    EXPECT_EQ(readFile(data + QStringLiteral("/Clinic.exe")), QByteArray("new program"));
    EXPECT_EQ(readFile(data + QStringLiteral("/Rep/1002.fr3")), QByteArray("template"));
    // No ".update-*" file or folder may remain in the data folder after unpacking.
    EXPECT_TRUE(QDir(data).entryList({QStringLiteral(".update-*")},
                                     QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(UpdateCheckTest, UnzipfileThatFailsMidwayLeavesEveryFileAsItWas)
{
    const QString data = m_folder.filePath(QStringLiteral("data"));
    writeFile(data + QStringLiteral("/a.txt"), "old a");
    writeFile(data + QStringLiteral("/Rep/keep.fr3"), "kept");
    // Lists every file and folder with its first 20 bytes, sorted, so any change in name or
    // content makes two snapshots differ. update.zip is included in the listing.
    const auto snapshot = [&data] {
        QStringList files;
        QDirIterator it(data, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files << path + u'=' + QString::fromLatin1(readFile(path).left(20));
        }
        files.sort();
        return files;
    };

    // The last entry cannot go in place: a folder has its name.
    writeZip(data + QStringLiteral("/update.zip"),
             {{"a.txt", "new a"}, {"New/b.txt", "b"}, {"Rep", "a file named like a folder"}});
    // a.txt comes before the failing entry. The unchanged snapshot shows it was not replaced and
    // New/ was not created.
    QStringList before = snapshot();
    UpdateCheck check(m_folder.path(), data);
    EXPECT_THROW(check.Unzipfile(), UpdateArchive::Error);
    EXPECT_EQ(snapshot(), before);

    // The second entry is damaged: its stored bytes no longer match their checksum.
    const QString zip = data + QStringLiteral("/update.zip");
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE,
                              &error);
    ASSERT_NE(archive, nullptr);
    const QByteArray first("new a"), second("second entry, damaged on disk");
    for (const auto &[name, bytes] : {std::pair{"a.txt", &first}, std::pair{"c.txt", &second}}) {
        const zip_int64_t index = zip_file_add(
            archive, name, zip_source_buffer(archive, bytes->constData(), bytes->size(), 0), 0);
        ASSERT_GE(index, 0);
        // Stored without compression, the entry bytes appear verbatim in the archive, so the
        // search below finds the word "damaged".
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
    QByteArray bytes = readFile(zip);
    const qsizetype at = bytes.indexOf("damaged");
    ASSERT_GT(at, 0);
    // Changing one byte of the stored data makes c.txt fail its checksum, which is detected after
    // a.txt was read without error.
    bytes[at] = 'D';
    writeFile(zip, bytes);
    before = snapshot();
    EXPECT_THROW(check.Unzipfile(), UpdateArchive::Error);
    EXPECT_EQ(snapshot(), before);
}

// Planning works on the archive bytes in memory, and UpdateArchive::databaseFiles supplies the
// names to spare. "Data.db-wal" is refused rather than thrown, "./ok.txt" becomes "ok.txt", and
// "Rep/" keeps its slash. The entries stay in archive order.
TEST(UpdateArchivePlanTest, ChecksTheNamesOfAnArchiveInMemory)
{
    QTemporaryDir folder;
    const QString zip = folder.filePath(QStringLiteral("u.zip"));
    writeZip(zip, {{"Data.db-wal", "x"}, {"./ok.txt", "x"}, {"Rep/", {}}});
    const QString database = folder.filePath(QStringLiteral("Data.db"));
    const UpdateArchive::Plan plan = UpdateArchive::plan(readFile(zip), folder.path(),
                                                         UpdateArchive::databaseFiles(database));
    EXPECT_EQ(plan.refused, QStringList{QStringLiteral("Data.db-wal")});
    ASSERT_EQ(plan.entries.size(), 2u);
    EXPECT_EQ(plan.entries[0].relative, QStringLiteral("ok.txt"));
    EXPECT_EQ(plan.entries[1].relative, QStringLiteral("Rep/"));
    writeZip(zip, {{"../evil", "x"}});
    // Without a database list an escaping name still throws, and so do bytes that only begin like
    // a zip file.
    EXPECT_THROW(UpdateArchive::plan(readFile(zip), folder.path()), UpdateArchive::Error);
    EXPECT_THROW(UpdateArchive::plan(QByteArray("PK\x03\x04 nonsense"), folder.path()),
                 UpdateArchive::Error);
}

} // namespace
