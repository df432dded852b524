/*
 * Tests the document directory, a tree of tblDoc rows whose codes extend the parent's code by two
 * digits, together with the per-entry folders under the application directory that follow those
 * codes. The fixture pairs a temporary application folder with a test database and builds a
 * DocDirectory over both. Its helpers insert rows either by raw SQL or through the directory, read
 * single columns back by row ID, compute folder paths with DocFolder and drop small files into
 * them. Code arithmetic, text parsing and DocFolder's attach rules are tested without the fixture.
 */
#include "patients/DocDirectory.h"
#include "patients/DocFolder.h"

#include "support/TestDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DocDirectoryTest : public ::testing::Test
{
protected:
    // Writes the row by SQL and bypasses the directory's code choice, so a test can place exact
    // codes such as gaps or deep levels. The return is the row ID, not the code.
    qlonglong add(int code, int parentCode, const QString &name)
    {
        m_db.conn().exec(QStringLiteral("Insert Into tblDoc (pr_id, pr_parent, pr_name) "
                                        "Values (:C, :P, :N)"),
                         {{QStringLiteral("C"), code}, {QStringLiteral("P"), parentCode},
                          {QStringLiteral("N"), name}});
        return m_db.conn().lastInsertId();
    }
    // The directory picks the code and reports it through the optional pointer. The return value
    // is the new row's ID, which column() and entry() take.
    qlonglong newEntry(qlonglong parentCode, const QString &name, qlonglong *code = nullptr)
    {
        DocDirectory::Entry entry;
        entry.parentCode = parentCode;
        entry.name = name;
        return m_dir.insert(entry, code);
    }
    // The column name is spliced into the SQL text and only the ID is bound, so only fixed column
    // names are passed here.
    QVariant column(qlonglong id, const QString &name)
    {
        return m_db.conn().scalar(QStringLiteral("Select %1 From tblDoc Where ID=:ID").arg(name),
                                  {{QStringLiteral("ID"), id}});
    }

    // For parent 101 and code 10101 this gives the application path followed by
    // Archive/Doc/101/10101, as the DocFolder test checks.
    QString folder(qlonglong parentCode, qlonglong code) const
    {
        return DocFolder(m_app.path(), parentCode, code).path();
    }
    // An ASSERT inside a void helper ends only this helper, not the calling test. Writing the
    // file's own name as its content keeps each file non-empty and distinct.
    void putFile(const QString &folder, const QString &name)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }

    QTemporaryDir m_app;
    TestDatabase m_db;
    // This must be declared after m_app and m_db, since its initializer reads both and members are
    // built in declaration order.
    DocDirectory m_dir{m_db.conn(), m_app.path()};
};

// The first child code is the parent's absolute value times 100 plus 1: -5 gives 501 and 101 gives
// 10101. 1010101010101010 gives 101010101010101001, which is still below the int64 maximum of
// about 9.22e18. The next level, 101010101010101010 times 100, is about 1.01e19 and does not fit.
TEST(DocCodeTest, FirstCodeIsTheParentsCodeFollowedBy01WithoutSign)
{
    const std::pair<qlonglong, qlonglong> cases[] = {
        {-1, 101}, {101, 10101}, {10, 1001}, {-5, 501}, {1010101, 101010101},
        {101010101, 10101010101LL}, {1010101010101010LL, 101010101010101001LL}};
    for (const auto &[parent, code] : cases)
        EXPECT_EQ(DocDirectory::firstCodeUnder(parent), code) << parent;
    // Past 64 bits a code no longer fits.
    EXPECT_THROW(DocDirectory::firstCodeUnder(101010101010101010LL),
                 DocDirectory::ConversionError);
}

// An empty text reads as 0, surrounding spaces are ignored and a leading minus is kept. Fractions,
// letters and a 20-digit value beyond int64 throw, with a message that quotes the text.
TEST(DocCodeTest, BoxTextsAreWholeNumbersOrRefused)
{
    EXPECT_EQ(DocDirectory::toCode(QString()), 0);
    EXPECT_EQ(DocDirectory::toCode(QStringLiteral(" 150 ")), 150);
    EXPECT_EQ(DocDirectory::toCode(QStringLiteral("-1")), -1);
    EXPECT_EQ(DocDirectory::toCode(QStringLiteral("10101010101")), 10101010101LL);
    // try with ADD_FAILURE is used instead of EXPECT_THROW so that the error text can be checked
    // as well.
    for (const char *bad : {"1.5", "abc", "99999999999999999999"}) {
        try {
            DocDirectory::toCode(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const DocDirectory::ConversionError &error) {
            EXPECT_EQ(error.text(),
                      QStringLiteral("'%1' is not a valid integer value").arg(QLatin1String(bad)));
        }
    }
}

// Top-level entries start at 101, and each further code under the same parent is the lowest unused
// one.
TEST_F(DocDirectoryTest, NewEntriesTakeTheFirstFreeCodeUnderTheirParent)
{
    qlonglong code = 0;
    newEntry(-1, QStringLiteral("Suppliers"), &code);
    EXPECT_EQ(code, 101);
    newEntry(-1, QStringLiteral("Doctors"), &code);
    EXPECT_EQ(code, 102);
    newEntry(101, QStringLiteral("Dental depot"), &code);
    EXPECT_EQ(code, 10101);

    // A gap is filled even when a higher code exists.
    add(10102, 101, QStringLiteral("b"));
    add(10104, 101, QStringLiteral("d"));
    // Codes 10101, 10102 and 10104 are taken under 101, so the lowest free code is 10103, not
    // 10105 after the highest.
    const qlonglong id = newEntry(101, QStringLiteral("c"), &code);
    EXPECT_EQ(code, 10103);
    EXPECT_EQ(column(id, QStringLiteral("pr_parent")).toInt(), 101);
    // An entry inserted through the directory gets FinalAccID 0 and an empty, non-null FinalAcc.
    EXPECT_EQ(column(id, QStringLiteral("FinalAccID")).toInt(), 0);
    EXPECT_EQ(column(id, QStringLiteral("FinalAcc")).toString(), QString());
    EXPECT_FALSE(column(id, QStringLiteral("FinalAcc")).isNull());
}

// A fifth-level code such as 10101010101 still fits. For the parent 101010101010101010 the child
// code overflows. The parent row need not exist, because the code is computed first, and the
// unchanged row count shows nothing was inserted.
TEST_F(DocDirectoryTest, FifthLevelFitsAndOnlyALevelPast64BitsIsRefused)
{
    add(101010101, 1010101, QStringLiteral("fourth level"));
    qlonglong code = 0;
    newEntry(101010101, QStringLiteral("fifth level"), &code);
    EXPECT_EQ(code, 10101010101LL);
    const int before = m_db.conn().scalar(QStringLiteral("Select Count(*) From tblDoc")).toInt();
    EXPECT_THROW(newEntry(101010101010101010LL, QStringLiteral("too deep")),
                 DocDirectory::ConversionError);
    EXPECT_EQ(m_db.conn().scalar(QStringLiteral("Select Count(*) From tblDoc")).toInt(), before);
}

// Changing an entry's code renames its own folder. It also moves the folder holding its children's
// folders, re-parents the child rows and writes the new name into their parent_name. Rows outside
// the subtree keep their parent and a null parent_name.
TEST_F(DocDirectoryTest, ChangedCodeOrParentMovesTheFilesOfTheEntryAndItsChildren)
{
    const qlonglong parent = add(101, -1, QStringLiteral("Old name"));
    const qlonglong child = add(10101, 101, QStringLiteral("Child"));
    const qlonglong other = add(102, -1, QStringLiteral("Other"));
    putFile(folder(-1, 101), QStringLiteral("contract.pdf"));
    putFile(folder(101, 10101), QStringLiteral("scan.jpg"));
    putFile(folder(-1, 102), QStringLiteral("card.png"));

    // entry() gives an empty result for an unknown ID, so it is checked before being dereferenced.
    auto entry = m_dir.entry(parent);
    ASSERT_TRUE(entry);
    entry->code = 150;
    entry->name = QStringLiteral("New name");
    entry->phone = QStringLiteral("0770");
    ASSERT_TRUE(m_dir.update(*entry));
    EXPECT_EQ(column(parent, QStringLiteral("pr_id")).toInt(), 150);
    EXPECT_EQ(column(parent, QStringLiteral("Phone")).toString(), QStringLiteral("0770"));
    EXPECT_EQ(column(child, QStringLiteral("pr_parent")).toInt(), 150);
    EXPECT_EQ(column(child, QStringLiteral("parent_name")).toString(), QStringLiteral("New name"));
    EXPECT_EQ(column(other, QStringLiteral("pr_parent")).toInt(), -1);
    EXPECT_TRUE(column(other, QStringLiteral("parent_name")).isNull());
    EXPECT_EQ(m_dir.parentNameOf(*m_dir.entry(child)), QStringLiteral("New name"));
    // The files went along; nothing is left in the old folders.
    EXPECT_EQ(DocFolder(m_app.path(), -1, 150).fileNames(),
              QStringList{QStringLiteral("contract.pdf")});
    EXPECT_EQ(DocFolder(m_app.path(), 150, 10101).fileNames(),
              QStringList{QStringLiteral("scan.jpg")});
    EXPECT_FALSE(QFileInfo::exists(folder(-1, 101)));
    // The folder that held the children's folders under code 101 must be gone, not just emptied.
    EXPECT_FALSE(QFileInfo::exists(DocFolder::childrenRoot(m_app.path(), 101)));

    // A new parent alone moves the entry's own folder.
    auto moved = m_dir.entry(other);
    // Only the parent changes here, so only the entry's own folder moves, from under the top level
    // to under 150. Code 102 has no children to follow.
    moved->parentCode = 150;
    ASSERT_TRUE(m_dir.update(*moved));
    EXPECT_EQ(DocFolder(m_app.path(), 150, 102).fileNames(),
              QStringList{QStringLiteral("card.png")});
    EXPECT_FALSE(QFileInfo::exists(folder(-1, 102)));
}

// Every case below must throw a Refusal and leave the file tree and tblDoc exactly as they were
// before.
TEST_F(DocDirectoryTest, RefusedChangesLeaveRowsAndFilesAsTheyWere)
{
    const qlonglong parent = add(101, -1, QStringLiteral("Parent"));
    const qlonglong child = add(10101, 101, QStringLiteral("Child"));
    add(1010101, 10101, QStringLiteral("Grandchild"));
    add(102, -1, QStringLiteral("Taken"));
    putFile(folder(-1, 101), QStringLiteral("contract.pdf"));
    putFile(folder(101, 10101), QStringLiteral("scan.jpg"));
    // Files without any row: code 160 has none, yet its folder is not empty, which makes 160
    // unusable.
    putFile(folder(-1, 160), QStringLiteral("left by a deleted entry.pdf"));
    // A file where the folder of the children's folders would go: the second move fails.
    putFile(m_app.filePath(QStringLiteral("Archive/Doc")), QStringLiteral("170"));

    // The snapshot is the sorted list of every path under the application folder, followed by
    // code/parent/parent_name for each row in ID order. Equal snapshots mean no file or row
    // changed.
    const auto snapshot = [this] {
        QStringList state;
        QDirIterator it(m_app.path(), QDir::AllEntries | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            state << it.next();
        state.sort();
        for (const QVariant &row : m_db.conn().column(
                 QStringLiteral("Select pr_id || '/' || pr_parent || '/' || "
                                "Coalesce(parent_name, '') From tblDoc Order By ID")))
            state << row.toString();
        return state;
    };
    const QStringList before = snapshot();
    // The cases are: code 102 already in use, 160 with leftover files, 170 where a file blocks the
    // second folder move (so the first move must be undone), the entry as its own parent, and the
    // entry under its own child or grandchild. why holds a fragment that the refusal text must
    // contain.
    const struct {
        qlonglong code;
        qlonglong parentCode;
        const char *why;
    } cases[] = {{102, -1, "مستخدم"}, {160, -1, "ملفات"}, {170, -1, "تعذر نقل"},
                 {101, 101, "لنفسه"},
                 // Under its own child or grandchild, the entry and its subtree would leave
                 // the tree; also with a new code, which the child would follow.
                 {101, 10101, "فروعه"}, {101, 1010101, "فروعه"}, {105, 10101, "فروعه"}};
    for (const auto &c : cases) {
        // The entry is re-read for each case, so a case never starts from values changed by the
        // one before.
        auto entry = m_dir.entry(parent);
        entry->code = c.code;
        entry->parentCode = c.parentCode;
        try {
            m_dir.update(*entry);
            ADD_FAILURE() << c.code;
        } catch (const DocDirectory::Refusal &refusal) {
            EXPECT_TRUE(refusal.text().contains(QString::fromUtf8(c.why)))
                << refusal.text().toStdString();
        }
        EXPECT_EQ(snapshot(), before) << c.code;
    }
    // After all refusals, the child row still hangs under the original code 101.
    EXPECT_EQ(column(child, QStringLiteral("pr_parent")).toInt(), 101);
}

TEST_F(DocDirectoryTest, UpdateOfAnEntryThatIsNotThereWritesNothing)
{
    // A row under parent code 0 would be caught if the refused update rewrote children, so its
    // pr_parent and null parent_name must survive.
    const qlonglong orphanParent = add(10101, 0, QStringLiteral("under code 0"));
    DocDirectory::Entry none; // ID 0: no entry shown
    none.code = 7;
    none.name = QStringLiteral("x");
    EXPECT_FALSE(m_dir.update(none));
    EXPECT_EQ(column(orphanParent, QStringLiteral("pr_parent")).toInt(), 0);
    EXPECT_TRUE(column(orphanParent, QStringLiteral("parent_name")).isNull());
}

// Removing an entry that has children throws a Refusal whose text includes the child count, here
// 2. A leaf removes with true, and removing it again gives false.
TEST_F(DocDirectoryTest, DeleteIsRefusedWhileEntriesLieUnderIt)
{
    const qlonglong parent = add(101, -1, QStringLiteral("Parent"));
    const qlonglong child = add(10101, 101, QStringLiteral("Child"));
    add(10102, 101, QStringLiteral("Second child"));
    EXPECT_EQ(m_dir.childCount(parent), 2);
    try {
        m_dir.remove(parent);
        ADD_FAILURE() << "deleted with its children";
    } catch (const DocDirectory::Refusal &refusal) {
        EXPECT_TRUE(refusal.text().contains(u'2'));
    }
    EXPECT_TRUE(m_dir.entry(parent));
    EXPECT_TRUE(m_dir.remove(child));
    EXPECT_FALSE(m_dir.entry(child));
    EXPECT_FALSE(m_dir.remove(child));
}

// After the removal the table is empty, yet the new top-level entry gets 102 rather than 101, and
// its folder holds none of the deleted entry's files.
TEST_F(DocDirectoryTest, FilesOfADeletedEntryDoNotPassToANewEntry)
{
    const qlonglong gone = add(101, -1, QStringLiteral("Deleted"));
    putFile(folder(-1, 101), QStringLiteral("old contract.pdf"));
    ASSERT_TRUE(m_dir.remove(gone));
    qlonglong code = 0;
    newEntry(-1, QStringLiteral("New supplier"), &code);
    EXPECT_EQ(code, 102);
    EXPECT_TRUE(DocFolder(m_app.path(), -1, 102).fileNames().isEmpty());
}

// Only top-level codes count: 10599 under 105 is larger but ignored, so the maximum is 105. On an
// empty table the result is a null QVariant, not 0.
TEST_F(DocDirectoryTest, TopLevelMaxCodeIsNullOnAnEmptyDirectory)
{
    EXPECT_TRUE(m_dir.topLevelMaxCode().isNull());
    add(101, -1, QStringLiteral("a"));
    add(105, -1, QStringLiteral("b"));
    add(10599, 105, QStringLiteral("child"));
    EXPECT_EQ(m_dir.topLevelMaxCode().toInt(), 105);
}

// attach copies each source under its own file name. It calls the question only when that name
// already exists, replaces only when the question returns true, and returns one failure text per
// file that could not be copied.
TEST(DocFolderTest, AttachCopiesUnderTheFilesOwnNameReplacingOnlyWhenToldAndSaysWhatFailed)
{
    QTemporaryDir app;
    QTemporaryDir sources;
    const DocFolder folder(app.path(), 101, 10101);
    EXPECT_EQ(folder.path(), app.path() + QStringLiteral("/Archive/Doc/101/10101"));
    EXPECT_TRUE(folder.fileNames().isEmpty());

    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(sources.filePath(QStringLiteral("scan.pdf")), "first");
    write(sources.filePath(QStringLiteral("عقد.txt")), "contract");
    QStringList asked;
    bool replace = false;
    // Captures replace by reference, so setting replace later changes what the question answers.
    // Every name asked is recorded.
    const auto question = [&](const QString &name) {
        asked << name;
        return replace;
    };
    EXPECT_TRUE(folder.attach({sources.filePath(QStringLiteral("scan.pdf")),
                               sources.filePath(QStringLiteral("عقد.txt"))},
                              question)
                    .isEmpty());
    EXPECT_TRUE(asked.isEmpty());
    write(sources.filePath(QStringLiteral("scan.pdf")), "second");
    // scan.pdf now exists, so the question is asked once. It answers false, so the stored copy
    // keeps the first content.
    EXPECT_TRUE(folder.attach({sources.filePath(QStringLiteral("scan.pdf"))}, question).isEmpty());
    EXPECT_EQ(asked, QStringList{QStringLiteral("scan.pdf")});
    QFile kept(folder.filePath(QStringLiteral("scan.pdf")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("first"));

    replace = true;
    // The missing source yields the single failure, which names the file. The existing scan.pdf is
    // then replaced, because replace is true.
    const QStringList failed = folder.attach({sources.filePath(QStringLiteral("missing.doc")),
                                              sources.filePath(QStringLiteral("scan.pdf"))},
                                             question);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().contains(QStringLiteral("missing.doc")));
    EXPECT_EQ(folder.fileNames(),
              (QStringList{QStringLiteral("scan.pdf"), QStringLiteral("عقد.txt")}));
    QFile copy(folder.filePath(QStringLiteral("scan.pdf")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("second"));
}

} // namespace
