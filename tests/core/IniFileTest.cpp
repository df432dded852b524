/*
 * Checks IniFile against real files in a temporary folder: most tests lay down raw bytes with
 * writeBytes, open an IniFile on the same path, read or write through it, then compare the bytes
 * on disk with readBytes. The expected results require reads to ignore the case of sections and
 * keys, and writes to change only the touched line or add a line at the end of its section or
 * file. They also require a file's encoding, byte order mark and line endings to be kept, and any
 * refused or failed write to throw IniFile::Error with the file left byte for byte as it was.
 */
#include "core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test gets a fresh QTemporaryDir, which is removed with the fixture, so no file carries over
// from one test to the next.
class IniFileTest : public ::testing::Test
{
protected:
    // Defaults to Main.ini so that writeBytes, readBytes and an IniFile built on path() all meet
    // on one file; another name serves the missing-file case.
    QString path(const QString &name = QStringLiteral("Main.ini")) const
    {
        return m_dir.filePath(name);
    }

    void writeBytes(const QByteArray &bytes) const
    {
        QFile file(path());
        // An ASSERT inside a helper only returns from the helper; the failure is recorded but the
        // calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Opening WriteOnly truncates, so the encoding loop can call this once per case and
        // replace the whole file each time.
        file.write(bytes);
    }

    QByteArray readBytes() const
    {
        QFile file(path());
        // A missing or unopenable file reads as empty bytes, which differs from any expected
        // content that has bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(IniFileTest, RoundTrip_ReturnsValuesExactlyAsWritten)
{
    // Values a naive writer would quote, escape, trim or take for syntax: a trailing backslash,
    // commas, doubled and outer blanks, Arabic text, quotes, '=' and ';', brackets and a null
    // QString.
    const QString values[] = {
        QStringLiteral("D:\\Pics\\"),
        QStringLiteral("a,b, c"),
        QStringLiteral("two  inner  spaces"),
        QStringLiteral("عيادة الأسنان"),
        QStringLiteral(" leading and trailing "),
        QStringLiteral("\"quoted\""),
        QStringLiteral("x=y;z"),
        QStringLiteral("[not a section]"),
        QString(),
    };
    // Each write is checked through a second IniFile, so it must have reached the disk and not
    // only the writer's memory.
    IniFile writer(path());
    for (int i = 0; i < int(std::size(values)); ++i)
        writer.writeString(QStringLiteral("Values"), QStringLiteral("Key%1").arg(i), values[i]);

    const IniFile reader(path());
    // The default "absent" comes back only for a missing key, so the null QString case passing
    // means an empty value is stored as a present key.
    for (int i = 0; i < int(std::size(values)); ++i)
        EXPECT_EQ(reader.readString(QStringLiteral("Values"), QStringLiteral("Key%1").arg(i),
                                    QStringLiteral("absent")),
                  values[i]) << i;

    // Stored as plain text that other ini readers understand: nothing escaped.
    const QString text = QString::fromUtf8(readBytes());
    EXPECT_TRUE(text.contains(QStringLiteral("Key0=D:\\Pics\\\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Key1=a,b, c\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Key3=عيادة الأسنان\n")));
}

TEST_F(IniFileTest, Write_ChangesInPlaceAndKeepsTheRestOfTheFile)
{
    writeBytes("; kept comment\n"
               "[Login]\n"
               "UserName=old\n"
               "ClinicID=3\n"
               "\n"
               "; about viewer\n"
               "[Viewer]\n"
               "LibPath=D:\\Pics\\\n");
    IniFile ini(path());
    // A lower-case section and an upper-case key still find the existing Login/UserName line; the
    // expected bytes show the line keeps its stored spelling and only the value changes.
    ini.writeString(QStringLiteral("login"), QStringLiteral("USERNAME"), QStringLiteral("new"));
    // A new key lands at the end of its section, after ClinicID and before the blank line and
    // comment that come before the next section.
    ini.writeString(QStringLiteral("Login"), QStringLiteral("PassWord"), QStringLiteral("pw"));
    // A section that does not exist yet is appended at the end of the file, with no blank line
    // before it.
    ini.writeInteger(QStringLiteral("Srch"), QStringLiteral("Cmb1"), 2);

    EXPECT_EQ(readBytes(), QByteArray("; kept comment\n"
                                      "[Login]\n"
                                      "UserName=new\n"
                                      "ClinicID=3\n"
                                      "PassWord=pw\n"
                                      "\n"
                                      "; about viewer\n"
                                      "[Viewer]\n"
                                      "LibPath=D:\\Pics\\\n"
                                      "[Srch]\n"
                                      "Cmb1=2\n"));
}

TEST_F(IniFileTest, Read_IgnoresCaseOfSectionsAndKeys)
{
    // The same key in lower case under another section fails any lookup that ignores the section.
    writeBytes("[LookAndFeel]\nSkinName=Blue\n[Other]\nskinname=Wrong\n");
    const IniFile ini(path());
    const std::pair<const char *, const char *> lookups[] = {
        {"LookAndFeel", "SkinName"}, {"lookandfeel", "skinname"}, {"LOOKANDFEEL", "SKINNAME"}};
    for (const auto &[section, key] : lookups)
        EXPECT_EQ(ini.readString(QString::fromLatin1(section), QString::fromLatin1(key)),
                  QStringLiteral("Blue")) << section << " " << key;
}

TEST_F(IniFileTest, CrLfFile_ReadsWithoutCarriageReturnsAndStaysCrLf)
{
    // The last line, A=1, has no line ending, so appending after it has to end it with CR LF
    // first.
    writeBytes("[ConnectionDef1]\r\nDatabase=C:\\Clinic\\Data.db\r\n[Other]\r\nA=1");
    IniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("ConnectionDef1"), QStringLiteral("Database")),
              QStringLiteral("C:\\Clinic\\Data.db"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Other"), QStringLiteral("A")), 1);

    ini.writeString(QStringLiteral("ConnectionDef1"), QStringLiteral("DriverID"),
                    QStringLiteral("SQLite"));
    ini.writeString(QStringLiteral("New"), QStringLiteral("B"), QStringLiteral("2"));
    // The new key goes right after Database inside its section, and every added line, including
    // the ending given to A=1, uses CR LF like the rest of the file.
    EXPECT_EQ(readBytes(), QByteArray("[ConnectionDef1]\r\nDatabase=C:\\Clinic\\Data.db\r\n"
                                      "DriverID=SQLite\r\n[Other]\r\nA=1\r\n[New]\r\nB=2\r\n"));
}

TEST_F(IniFileTest, OldEncodings_ReadAndKeptByteForByte)
{
    // A UTF-8 BOM, then a line in a single-byte code page next to a UTF-8 line.
    const QByteArray original("\xEF\xBB\xBF[Login]\nClinicName=Caf\xE9\n"
                              "UserName=\xD8\xB9\xD9\x84\xD9\x8A\n");
    writeBytes(original);
    IniFile ini(path());
    // The expected values show that each line is read on its own terms: the single-byte line and
    // the UTF-8 line of the same file both come back correctly.
    EXPECT_EQ(ini.readString(QStringLiteral("Login"), QStringLiteral("ClinicName")),
              QStringLiteral("Café"));
    EXPECT_EQ(ini.readString(QStringLiteral("Login"), QStringLiteral("UserName")),
              QStringLiteral("علي"));

    ini.writeInteger(QStringLiteral("Login"), QStringLiteral("ChkSave"), 1);
    // The BOM and both untouched lines stay byte for byte; only ChkSave is added, with the file's
    // LF ending.
    EXPECT_EQ(readBytes(), original + "ChkSave=1\n");
}

QByteArray encoded(const QString &text, const char *encoding)
{
    QStringEncoder encoder(encoding);
    // QStringEncoder writes no byte order mark by default, so each case adds its own.
    return encoder(text);
}

TEST_F(IniFileTest, EachEncoding_ReadsArabicAndWritesBackInTheSameEncoding)
{
    struct Case
    {
        const char *name;
        QByteArray bom;
        const char *encoding;
        const char *eol;
    };
    // One case for each encoding and BOM the reader must recognise, with LF and CR LF spread over
    // them so that endings are kept in each.
    const Case cases[] = {
        {"UTF-8", {}, "UTF-8", "\n"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF", "UTF-8", "\r\n"},
        {"UTF-16LE", "\xFF\xFE", "UTF-16LE", "\r\n"},
        {"UTF-16BE", "\xFE\xFF", "UTF-16BE", "\n"},
        {"windows-1256", {}, "windows-1256", "\r\n"},
    };
    for (const Case &c : cases) {
        const auto file = [&c](const QString &text) {
            // Builds a whole file image by changing each LF to the case's ending, encoding it and
            // putting the BOM in front; the expected bytes come from the same builder, so the
            // write must keep all three.
            return c.bom + encoded(QString(text).replace(u'\n', QLatin1String(c.eol)), c.encoding);
        };
        writeBytes(file(QStringLiteral("; إعدادات العيادة\n[Login]\nUserName=مدير\n"
                                       "ClinicName=عيادة النور\n[Viewer]\nLibPath=D:\\صور\\\n")));
        IniFile ini(path());
        // An empty readError means the encoding was recognised; an unknown encoding is reported
        // here instead.
        EXPECT_TRUE(ini.readError().isEmpty()) << c.name;
        EXPECT_EQ(ini.readString(QStringLiteral("Login"), QStringLiteral("UserName")),
                  QStringLiteral("مدير")) << c.name;
        EXPECT_EQ(ini.readString(QStringLiteral("login"), QStringLiteral("clinicname")),
                  QStringLiteral("عيادة النور")) << c.name;

        // The three writes cover the three ways a file changes: a value replaced in place, a key
        // added at the end of Login before [Viewer], and a new section at the end.
        ini.writeString(QStringLiteral("Login"), QStringLiteral("UserName"),
                        QStringLiteral("سامي"));
        ini.writeInteger(QStringLiteral("Login"), QStringLiteral("ChkSave"), 1);
        ini.writeString(QStringLiteral("LookAndFeel"), QStringLiteral("SkinName"),
                        QStringLiteral("أزرق"));
        EXPECT_EQ(readBytes(),
                  file(QStringLiteral("; إعدادات العيادة\n[Login]\nUserName=سامي\n"
                                      "ClinicName=عيادة النور\nChkSave=1\n[Viewer]\n"
                                      "LibPath=D:\\صور\\\n[LookAndFeel]\nSkinName=أزرق\n")))
            << c.name;
        // A fresh IniFile reads the file again, so the value written in this encoding also decodes
        // back.
        EXPECT_EQ(IniFile(path()).readString(QStringLiteral("Login"), QStringLiteral("UserName")),
                  QStringLiteral("سامي")) << c.name;
    }
}

TEST_F(IniFileTest, WindowsArabicFile_ReadsItsBytesAndRefusesWhatItCannotHold)
{
    // "علي" in the Windows Arabic code page, as the previous version wrote it.
    const QByteArray original("[Login]\r\nUserName=\xDA\xE1\xED\r\n");
    writeBytes(original);
    IniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("Login"), QStringLiteral("UserName")),
              QStringLiteral("علي"));

    // Text the file's code page cannot hold must throw rather than be stored in a lossy form, and
    // the message has to name the key.
    try {
        ini.writeString(QStringLiteral("Login"), QStringLiteral("ClinicName"),
                        QStringLiteral("诊所"));
        ADD_FAILURE() << "a name the code page cannot hold was written";
    } catch (const IniFile::Error &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("ClinicName")))
            << error.message().toStdString();
    }
    EXPECT_EQ(readBytes(), original);

    // Keys written together: the ones it could hold were stored before the one it could not.
    try {
        // The byte comparison after the throw expects the file unchanged, so ClinicID, which the
        // code page can hold, is not on disk either.
        ini.writeStrings(QStringLiteral("Login"), {{QStringLiteral("ClinicID"), u"7"_s},
                                                   {QStringLiteral("ClinicName"), u"诊所"_s}});
        ADD_FAILURE() << "a name the code page cannot hold was written";
    } catch (const IniFile::Error &) {
    }
    EXPECT_EQ(readBytes(), original);
}

TEST_F(IniFileTest, UnknownEncoding_IsReportedAndNeverOverwritten)
{
    // UTF-16 without its byte order mark: every other byte is zero.
    const QByteArray original = encoded(QStringLiteral("[ConnectionDef1]\r\nDatabase=D:\\Data.db"),
                                        "UTF-16LE");
    writeBytes(original);
    IniFile ini(path());
    // UTF-16 without a BOM is neither taken for UTF-8 nor guessed, so the read reports an error
    // and no key is seen.
    EXPECT_FALSE(ini.readError().isEmpty());
    EXPECT_FALSE(ini.hasKey(QStringLiteral("ConnectionDef1"), QStringLiteral("Database")));
    // A file that could not be read is never rewritten, because rewriting it would destroy the
    // content that was not understood.
    EXPECT_THROW(ini.writeString(QStringLiteral("ConnectionDef1"), QStringLiteral("Database"),
                                 QStringLiteral("/tmp/Data.db")),
                 IniFile::Error);
    EXPECT_EQ(readBytes(), original);
    // A missing file is not an error: readError stays empty, unlike a file that exists in an
    // unknown encoding.
    EXPECT_TRUE(IniFile(path(QStringLiteral("Missing.ini"))).readError().isEmpty());
}

// A UTF-16 file with a stray byte took the new line after it a byte out of step: the write
// said nothing and the value could not be read back.
TEST_F(IniFileTest, Utf16FileCutInsideACharacter_IsReportedAndNeverOverwritten)
{
    // The single byte after the UTF-16LE text makes the length odd, so the last character is cut
    // off.
    const QByteArray original = QByteArray("\xFF\xFE")
                                + encoded(QStringLiteral("[Login]\r\nUserName=سمير"), "UTF-16LE")
                                + '\x06';
    writeBytes(original);
    IniFile ini(path());
    EXPECT_FALSE(ini.readError().isEmpty());
    EXPECT_THROW(ini.writeString(QStringLiteral("Login"), QStringLiteral("ClinicID"),
                                 QStringLiteral("3")),
                 IniFile::Error);
    EXPECT_EQ(readBytes(), original);
}

// A last line ending in a carriage return alone was taken as ended: the new line was written
// onto it, so the value written could not be read back.
TEST_F(IniFileTest, LastLineEndingInACarriageReturn_WrittenKeyReadsBack)
{
    // Both originals end in a lone CR, one on a comment line and one on a section header; the new
    // key has to start on a line of its own.
    for (const QByteArray &original : {QByteArray("; settings\r"), QByteArray("[Login]\r")}) {
        SCOPED_TRACE(original.toStdString());
        writeBytes(original);
        IniFile ini(path());
        ini.writeString(QStringLiteral("Login"), QStringLiteral("UserName"), QStringLiteral("x"));
        // Reading the key back proves the new line was not glued onto the last one.
        EXPECT_EQ(ini.readString(QStringLiteral("Login"), QStringLiteral("UserName")), "x");
        EXPECT_TRUE(readBytes().startsWith(original));
    }
}

TEST_F(IniFileTest, TypedReaders_FallBackToDefaultOnBadText)
{
    struct Case
    {
        const char *text;
        int integer;  // default -1
        bool boolean; // default true
        QTime time;   // default 07:00
    };
    // Integers accept outer blanks but not trailing letters; booleans read 0 as false, other
    // integers as true and anything else as the default; times accept HH:mm, HH:mm:ss and 12-hour
    // AM/PM forms, and 25:00 or 08:61 fall back.
    const Case cases[] = {
        {"42", 42, true, QTime(7, 0)},
        {" 0 ", 0, false, QTime(7, 0)},
        {"-3", -3, true, QTime(7, 0)},
        {"", -1, true, QTime(7, 0)},
        {"12abc", -1, true, QTime(7, 0)},
        {"abc", -1, true, QTime(7, 0)},
        {"08:30", -1, true, QTime(8, 30)},
        {"17:45:10", -1, true, QTime(17, 45, 10)},
        {"8:05:00 PM", -1, true, QTime(20, 5)},
        {"12:00:00 AM", -1, true, QTime(0, 0)},
        {"25:00", -1, true, QTime(7, 0)},
        {"08:61", -1, true, QTime(7, 0)},
    };
    QByteArray content("[T]\n");
    // Writes K0 through K11 under [T], one line per case, so the index of a case is also its key.
    for (int i = 0; i < int(std::size(cases)); ++i)
        content += "K" + QByteArray::number(i) + "=" + cases[i].text + "\n";
    writeBytes(content);

    const IniFile ini(path());
    const QString section = QStringLiteral("T");
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString key = QStringLiteral("K%1").arg(i);
        EXPECT_EQ(ini.readInteger(section, key, -1), cases[i].integer) << cases[i].text;
        EXPECT_EQ(ini.readBool(section, key, true), cases[i].boolean) << cases[i].text;
        EXPECT_EQ(ini.readTime(section, key, QTime(7, 0)), cases[i].time) << cases[i].text;
    }
    EXPECT_EQ(ini.readInteger(section, QStringLiteral("Absent"), 5), 5);
    // Without an explicit default, readTime returns midnight for a missing key.
    EXPECT_EQ(ini.readTime(section, QStringLiteral("Absent")), QTime(0, 0));
}

TEST_F(IniFileTest, TypedWriters_ReadBack)
{
    IniFile ini(path());
    // A negative integer and a time with seconds, 20:15:05, both have to read back unchanged.
    ini.writeInteger(QStringLiteral("App"), QStringLiteral("AppLingth"), -15);
    ini.writeBool(QStringLiteral("App"), QStringLiteral("WorkTime"), true);
    ini.writeTime(QStringLiteral("App"), QStringLiteral("OpenHour"), QTime(8, 30));
    ini.writeTime(QStringLiteral("App"), QStringLiteral("CloseHour"), QTime(20, 15, 5));

    EXPECT_EQ(ini.readInteger(QStringLiteral("App"), QStringLiteral("AppLingth")), -15);
    EXPECT_TRUE(ini.readBool(QStringLiteral("App"), QStringLiteral("WorkTime")));
    EXPECT_EQ(ini.readTime(QStringLiteral("App"), QStringLiteral("OpenHour")), QTime(8, 30));
    EXPECT_EQ(ini.readTime(QStringLiteral("App"), QStringLiteral("CloseHour")),
              QTime(20, 15, 5));
}

TEST_F(IniFileTest, MissingFile_ReadsEmptyAndFirstWriteCreatesIt)
{
    IniFile ini(path());
    EXPECT_FALSE(ini.hasKey(QStringLiteral("Login"), QStringLiteral("UserName")));
    EXPECT_EQ(ini.readString(QStringLiteral("Login"), QStringLiteral("UserName"),
                             QStringLiteral("d")), QStringLiteral("d"));
    // Reading leaves the disk alone; the file first appears when something is written.
    EXPECT_FALSE(QFile::exists(path()));

    ini.writeString(QStringLiteral("Login"), QStringLiteral("UserName"), QStringLiteral("u"));
    EXPECT_EQ(readBytes(), QByteArray("[Login]\nUserName=u\n"));
}

TEST_F(IniFileTest, FailedWrite_ThrowsAndLeavesTheFileAsItWas)
{
    // The folder does not exist, so the write must throw rather than fail silently.
    IniFile inMissingFolder(m_dir.filePath(QStringLiteral("no such folder/Main.ini")));
    EXPECT_THROW(inMissingFolder.writeString(QStringLiteral("A"), QStringLiteral("B"),
                                             QStringLiteral("c")),
                 IniFile::Error);

    const QByteArray original("[A]\nB=1\n");
    writeBytes(original);
    IniFile ini(path());
    // A value with a line break, a key containing '=' and an invalid QTime would each break the
    // file's line format; each must throw, and the file keeps its original bytes.
    EXPECT_THROW(ini.writeString(QStringLiteral("A"), QStringLiteral("B"),
                                 QStringLiteral("two\nlines")),
                 IniFile::Error);
    EXPECT_THROW(ini.writeString(QStringLiteral("A"), QStringLiteral("K=V"), QStringLiteral("x")),
                 IniFile::Error);
    EXPECT_THROW(ini.writeTime(QStringLiteral("A"), QStringLiteral("T"), QTime()),
                 IniFile::Error);
    EXPECT_EQ(readBytes(), original);
}

} // namespace
