/*
 * Tests PictureFolder, which names and writes pictures under PictureRoot/Lib/<PatID>, loads
 * pictures by their content and starts the viewer program on a patient's folder. It also tests
 * PatientPictures, which takes files from a chooser and copies them into that folder; for a
 * photograph, it also stores the copy's path in Patients.PicFileName and re-reads the patient
 * list. The fixture points LoginContext at a temporary picture root and a fixed program folder and
 * viewer. ScriptedPrompts replaces dialogs and process starts: it hands out the queued chooser
 * answers and records the messages shown and the programs started.
 */
#include "patients/PatientPictures.h"
#include "patients/PictureFolder.h"

#include "core/LoginContext.h"
#include "db/Dataset.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns empty bytes when the file cannot be opened, so comparing against a missing file fails
// rather than crashing.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, because the patient folders do not exist before a test writes
// into them.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A small image of one colour, so reading the pixel at (0, 0) tells which source a loaded picture
// came from.
QImage sampleImage(QColor colour)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class PictureFolderTest : public ::testing::Test
{
protected:
    // LoginContext is global, so it is reset here and in TearDown; otherwise one test's picture
    // root would carry over into the next.
    void SetUp() override
    {
        LoginContext::reset();
        LoginContext::instance().PictureRoot = m_root.path() + u'/';
        // AppFolder and ViewerProgram are joined into the program path that the viewer test
        // expects.
        LoginContext::instance().AppFolder = QStringLiteral("/opt/clinic/");
        LoginContext::instance().ViewerProgram = QStringLiteral("viewer");
    }
    void TearDown() override { LoginContext::reset(); }

    QString folderOf(int patId) const
    {
        return m_root.path() + QStringLiteral("/Lib/%1").arg(patId);
    }
    // Lists only files, sorted by name; a folder that does not exist gives an empty list.
    QStringList filesOf(int patId) const
    {
        return QDir(folderOf(patId)).entryList(QDir::Files, QDir::Name);
    }
    // A picture file outside the picture root, as the user would choose it.
    QString sourcePicture(const QString &name, const char *format, QColor colour) const
    {
        // The format is given separately from the name, so a source can hold content that does not
        // match its extension.
        const QString path = m_sources.filePath(name);
        sampleImage(colour).save(path, format);
        return path;
    }

    // Two separate temporary folders, so the source pictures never count toward a patient folder's
    // file count.
    QTemporaryDir m_root;
    QTemporaryDir m_sources;
};

struct NamingCase
{
    const char *name;
    // Sub-folders are created rather than written, and the naming rule must skip them when
    // counting.
    QStringList existing;  // files already in Lib/27 (a name ending in '/' is a sub-folder)
    int pictures;          // written one after another
    QStringList expected;  // names of the new files
};

class PictureNamingTest : public PictureFolderTest, public ::testing::WithParamInterface<NamingCase>
{
};

// Every new name is the count of files already in the folder plus one, moving further up while
// that name is taken. The test also checks that each existing file keeps its "old:" content
// afterwards.
TEST_P(PictureNamingTest, NewPictureTakesCountPlusOneAndNeverOverwrites)
{
    const NamingCase &c = GetParam();
    for (const QString &name : c.existing) {
        if (name.endsWith(u'/'))
            QDir().mkpath(folderOf(27) + u'/' + name);
        else
            writeBytes(folderOf(27) + u'/' + name, "old:" + name.toUtf8());
    }
    const PictureFolder folder = PictureFolder::forPatient(27);
    QStringList written;
    for (int i = 0; i < c.pictures; ++i) {
        QString error;
        // The image is written as BMP even though the names end in .jpg, so the content, not the
        // extension, decides the format.
        const QString path = folder.writeImage(sampleImage(Qt::red), "BMP", &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        written.append(QFileInfo(path).fileName());
    }
    EXPECT_EQ(written, c.expected);
    for (const QString &name : c.existing) {
        if (name.endsWith(u'/'))
            continue;
        EXPECT_EQ(readBytes(folderOf(27) + u'/' + name), "old:" + name.toUtf8())
            << name.toStdString();
    }
}

// TakenNameSkipped traced: two files give count + 1 = 3, which is taken, so 27_4 is written; then
// three files give 4, which is now taken, so 27_5 follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureNamingTest,
    ::testing::Values(
        NamingCase{"MissingFolder", {}, 1, {"27_1.jpg"}},
        NamingCase{"ThreeInARow", {}, 3, {"27_1.jpg", "27_2.jpg", "27_3.jpg"}},
        NamingCase{"ForeignFilesCount", {"a.txt", "notes.doc"}, 1, {"27_3.jpg"}},
        NamingCase{"SubFoldersDoNotCount", {"old/", "27_1.jpg"}, 1, {"27_2.jpg"}},
        // 27_2 was deleted by hand: the count gives 3, which is taken.
        NamingCase{"TakenNameSkipped", {"27_1.jpg", "27_3.jpg"}, 2, {"27_4.jpg", "27_5.jpg"}}),
    [](const auto &info) { return std::string(info.param.name); });

// PatIDs 0 and -1 are unsaved patients. No folder is made, no picture is written, an error is set
// and no viewer is started; even Lib stays missing.
TEST_F(PictureFolderTest, UnsavedPatient_CreatesWritesAndStartsNothing)
{
    ScriptedPrompts prompts;
    for (qlonglong patId : {0LL, -1LL}) {
        const PictureFolder folder = PictureFolder::forPatient(patId);
        EXPECT_FALSE(folder.isValid());
        QString error;
        EXPECT_TRUE(folder.writeImage(sampleImage(Qt::blue), "BMP", &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(folder.openInViewer());
    }
    EXPECT_FALSE(QFileInfo::exists(m_root.path() + QStringLiteral("/Lib")));
    EXPECT_TRUE(prompts.launches.empty());
}

TEST_F(PictureFolderTest, BitmapUnderJpgName_LoadsByContent)
{
    const QString path = m_sources.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(sampleImage(Qt::green).save(path, "BMP"));
    // Confirms that the file really holds a bitmap, so a successful load cannot come from trusting
    // the .jpg extension.
    ASSERT_TRUE(readBytes(path).startsWith("BM"));

    const QImage loaded = PictureFolder::loadPicture(path);
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.pixelColor(0, 0), QColor(Qt::green));
    // formatOf reports the format read from the content, in lower case.
    EXPECT_EQ(PictureFolder::formatOf(path), QByteArray("bmp"));

    writeBytes(m_sources.filePath(QStringLiteral("broken.jpg")), "not a picture");
    QString error;
    EXPECT_TRUE(
        PictureFolder::loadPicture(m_sources.filePath(QStringLiteral("broken.jpg")), &error)
            .isNull());
    EXPECT_FALSE(error.isEmpty());
}

// The viewer gets the folder path with native separators as its only argument. Lib is made
// beforehand, so the final check shows that openInViewer creates the patient's own folder.
TEST_F(PictureFolderTest, Viewer_StartsOnFolderAndCreatesItAlone)
{
    ScriptedPrompts prompts;
    QDir().mkpath(m_root.path() + QStringLiteral("/Lib"));
    EXPECT_TRUE(PictureFolder::forPatient(27).openInViewer());
    ASSERT_EQ(prompts.launches.size(), 1u);
    EXPECT_EQ(prompts.launches[0].program, QStringLiteral("/opt/clinic/viewer"));
    EXPECT_EQ(prompts.launches[0].arguments, QStringList{QDir::toNativeSeparators(folderOf(27))});
    EXPECT_TRUE(QFileInfo(folderOf(27)).isDir());
}

// Adds patients 27 and 28; tests that do not move m_patients expect the action to fall on 27, the
// first row.
class PatientPicturesTest : public PictureFolderTest
{
protected:
    void SetUp() override
    {
        PictureFolderTest::SetUp();
        for (int id : {27, 28})
            m_db.conn().exec(
                QStringLiteral("Insert Into Patients (PatID, FirstName) Values (:ID, 'P')"),
                {{QStringLiteral("ID"), id}});
        m_patients.open();
    }
    // Returns the raw QVariant, so a NULL column can be told apart from an empty one.
    QVariant picFileName(int patId)
    {
        return m_db.conn().scalar(
            QStringLiteral("Select PicFileName From Patients Where PatID=:ID"),
            {{QStringLiteral("ID"), patId}});
    }

    // Declared before m_patients, because members are built in declaration order and the dataset
    // needs the connection at construction.
    TestDatabase m_db;
    db::Dataset m_patients{&m_db.conn(), QStringLiteral("Select * From Patients Order By PatID")};
    ScriptedPrompts m_prompts;
};

TEST_F(PatientPicturesTest, Photograph_BitmapKeptAsBitmapAndNamedOnThatPatient)
{
    ASSERT_TRUE(m_patients.locate(QStringLiteral("PatID"), 28));
    const QString source = sourcePicture(QStringLiteral("face.bmp"), "BMP", Qt::yellow);
    // Queues the answer that the file chooser will give on its next call.
    m_prompts.filesAnswers.push_back({source});

    QString error;
    const QString target = PatientPictures::addPhotograph(nullptr, m_patients, &error);
    // The copy goes to patient 28's folder, the patient the list is on, under the next free
    // number.
    ASSERT_EQ(target, folderOf(28) + QStringLiteral("/28_1.jpg")) << error.toStdString();
    // The bytes are copied unchanged, so the bitmap stays a bitmap under its .jpg name.
    EXPECT_EQ(readBytes(target), readBytes(source));
    EXPECT_EQ(PictureFolder::formatOf(target), QByteArray("bmp"));
    EXPECT_EQ(picFileName(28).toString(), target);
    EXPECT_TRUE(picFileName(27).isNull());
    // Re-read in place: still on the same patient, now with the new file name.
    EXPECT_EQ(m_patients.value(QStringLiteral("PatID")).toLongLong(), 28);
    EXPECT_EQ(m_patients.value(QStringLiteral("PicFileName")).toString(), target);
}

TEST_F(PatientPicturesTest, Photograph_NotAPictureWritesNothing)
{
    writeBytes(m_sources.filePath(QStringLiteral("letter.jpg")), "Dear patient");
    m_prompts.filesAnswers.push_back({m_sources.filePath(QStringLiteral("letter.jpg"))});
    QString error;
    EXPECT_TRUE(PatientPictures::addPhotograph(nullptr, m_patients, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(filesOf(27).isEmpty());
    EXPECT_TRUE(picFileName(27).isNull());
}

// A trigger aborts any update of PicFileName. The test checks that the failure message reaches the
// caller and that the copy already written is not left in the folder.
TEST_F(PatientPicturesTest, Photograph_WhoseNameCannotBeStored_LeavesNoCopyBehind)
{
    m_db.conn().exec(QStringLiteral("Create Trigger NoPictures Before Update Of PicFileName On "
                                    "Patients Begin Select Raise(Abort, 'locked'); End"));
    m_prompts.filesAnswers.push_back({sourcePicture(QStringLiteral("x.bmp"), "BMP", Qt::red)});
    QString error;
    EXPECT_TRUE(PatientPictures::addPhotograph(nullptr, m_patients, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("locked"))) << error.toStdString();
    EXPECT_TRUE(filesOf(27).isEmpty());
    EXPECT_TRUE(picFileName(27).isNull());
}

// Two existing files put the new names at 27_3, 27_4 and 27_5. The sources are JPEG, BMP and PNG,
// and each is copied byte for byte.
TEST_F(PatientPicturesTest, MorePictures_NumberedFromCountAndAnnouncedOneByOne)
{
    writeBytes(folderOf(27) + QStringLiteral("/27_1.jpg"), "one");
    writeBytes(folderOf(27) + QStringLiteral("/27_2.jpg"), "two");
    const QStringList sources = {sourcePicture(QStringLiteral("a.jpg"), "JPEG", Qt::red),
                                 sourcePicture(QStringLiteral("b.bmp"), "BMP", Qt::green),
                                 sourcePicture(QStringLiteral("c.png"), "PNG", Qt::blue)};
    m_prompts.filesAnswers.push_back(sources);

    QString error;
    const QStringList written = PatientPictures::addPictures(nullptr, 27, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(written.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QFileInfo(written[i]).fileName(), QStringLiteral("27_%1.jpg").arg(i + 3));
        EXPECT_EQ(readBytes(written[i]), readBytes(sources[i]));
    }
    // One message per copied file, in the order chosen, each holding the source path with native
    // separators.
    EXPECT_EQ(m_prompts.messages.size(), 3);
    EXPECT_EQ(m_prompts.messages.value(2), QDir::toNativeSeparators(sources[2]));
    // Unlike the photograph, these pictures leave PicFileName untouched.
    EXPECT_TRUE(picFileName(27).isNull());
}

// With no queued answer, the chooser behaves as cancelled and both calls return nothing.
TEST_F(PatientPicturesTest, CancelOrUnsavedPatient_WritesAndChangesNothing)
{
    // Cancelled choosers.
    EXPECT_TRUE(PatientPictures::addPhotograph(nullptr, m_patients).isEmpty());
    EXPECT_TRUE(PatientPictures::addPictures(nullptr, 27).isEmpty());

    // A started but unsaved patient: the chooser is not even offered.
    const QString source = sourcePicture(QStringLiteral("x.bmp"), "BMP", Qt::red);
    m_prompts.filesAnswers.push_back({source});
    // append starts a new, unsaved row, so there is no PatID to name a folder after.
    m_patients.append();
    QString error;
    EXPECT_TRUE(PatientPictures::addPhotograph(nullptr, m_patients, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(PatientPictures::addPictures(nullptr, -1, &error).isEmpty());
    // The queued answer is still there, which shows the chooser was never called for the unsaved
    // patient.
    EXPECT_EQ(m_prompts.filesAnswers.size(), 1u);

    EXPECT_FALSE(QFileInfo::exists(m_root.path() + QStringLiteral("/Lib")));
    EXPECT_TRUE(m_prompts.messages.isEmpty());
    EXPECT_EQ(m_db.conn()
                  .scalar(QStringLiteral(
                      "Select count(*) From Patients Where PicFileName Is Not Null"))
                  .toInt(),
              0);
}

} // namespace
