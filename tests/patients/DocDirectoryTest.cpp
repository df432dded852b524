#include "patients/DocDirectory.h"
#include "patients/DocFolder.h"

#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DocDirectoryTest : public ::testing::Test
{
protected:
    qlonglong add(int code, int parentCode, const QString &name)
    {
        m_db.conn().exec(QStringLiteral("Insert Into tblDoc (pr_id, pr_parent, pr_name) "
                                        "Values (:C, :P, :N)"),
                         {{QStringLiteral("C"), code}, {QStringLiteral("P"), parentCode},
                          {QStringLiteral("N"), name}});
        return m_db.conn().lastInsertId();
    }
    qlonglong newEntry(int parentCode, const QString &name, int *code = nullptr)
    {
        DocDirectory::Entry entry;
        entry.parentCode = parentCode;
        entry.name = name;
        return m_dir.insert(entry, code);
    }
    QVariant column(qlonglong id, const QString &name)
    {
        return m_db.conn().scalar(QStringLiteral("Select %1 From tblDoc Where ID=:ID").arg(name),
                                  {{QStringLiteral("ID"), id}});
    }

    TestDatabase m_db;
    DocDirectory m_dir{m_db.conn()};
};

TEST(DocCodeTest, FirstCodeIsTheParentsCodeFollowedBy01WithoutSign)
{
    const std::pair<int, int> cases[] = {{-1, 101}, {101, 10101}, {10, 1001}, {-5, 501},
                                         {1010101, 101010101}};
    for (const auto &[parent, code] : cases)
        EXPECT_EQ(DocDirectory::firstCodeUnder(parent), code) << parent;
    // A fifth level no longer fits in a code.
    EXPECT_THROW(DocDirectory::firstCodeUnder(101010101), DocDirectory::ConversionError);
}

TEST(DocCodeTest, BoxTextsAreWholeNumbersOrRefused)
{
    EXPECT_EQ(DocDirectory::toCode(QString()), 0);
    EXPECT_EQ(DocDirectory::toCode(QStringLiteral(" 150 ")), 150);
    EXPECT_EQ(DocDirectory::toCode(QStringLiteral("-1")), -1);
    for (const char *bad : {"1.5", "abc", "10101010101"}) {
        try {
            DocDirectory::toCode(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const DocDirectory::ConversionError &error) {
            EXPECT_EQ(error.text(),
                      QStringLiteral("'%1' is not a valid integer value").arg(QLatin1String(bad)));
        }
    }
}

TEST_F(DocDirectoryTest, NewEntriesTakeTheFirstFreeCodeUnderTheirParent)
{
    int code = 0;
    newEntry(-1, QStringLiteral("Suppliers"), &code);
    EXPECT_EQ(code, 101);
    newEntry(-1, QStringLiteral("Doctors"), &code);
    EXPECT_EQ(code, 102);
    newEntry(101, QStringLiteral("Dental depot"), &code);
    EXPECT_EQ(code, 10101);

    // A gap is filled even when a higher code exists.
    add(10102, 101, QStringLiteral("b"));
    add(10104, 101, QStringLiteral("d"));
    const qlonglong id = newEntry(101, QStringLiteral("c"), &code);
    EXPECT_EQ(code, 10103);
    EXPECT_EQ(column(id, QStringLiteral("pr_parent")).toInt(), 101);
    EXPECT_EQ(column(id, QStringLiteral("FinalAccID")).toInt(), 0);
    EXPECT_EQ(column(id, QStringLiteral("FinalAcc")).toString(), QString());
    EXPECT_FALSE(column(id, QStringLiteral("FinalAcc")).isNull());
}

TEST_F(DocDirectoryTest, FifthLevelIsRefusedAndNothingIsWritten)
{
    const int before = m_db.conn().scalar(QStringLiteral("Select Count(*) From tblDoc")).toInt();
    EXPECT_THROW(newEntry(101010101, QStringLiteral("too deep")), DocDirectory::ConversionError);
    EXPECT_EQ(m_db.conn().scalar(QStringLiteral("Select Count(*) From tblDoc")).toInt(), before);
}

TEST_F(DocDirectoryTest, ChangedCodeMovesTheChildrenAndGivesThemTheName)
{
    const qlonglong parent = add(101, -1, QStringLiteral("Old name"));
    const qlonglong child = add(10101, 101, QStringLiteral("Child"));
    const qlonglong other = add(102, -1, QStringLiteral("Other"));
    auto entry = m_dir.entry(parent);
    ASSERT_TRUE(entry);
    entry->code = 150;
    entry->name = QStringLiteral("New name");
    entry->phone = QStringLiteral("0770");
    ASSERT_TRUE(m_dir.update(*entry, 101));
    EXPECT_EQ(column(parent, QStringLiteral("pr_id")).toInt(), 150);
    EXPECT_EQ(column(parent, QStringLiteral("Phone")).toString(), QStringLiteral("0770"));
    EXPECT_EQ(column(child, QStringLiteral("pr_parent")).toInt(), 150);
    EXPECT_EQ(column(child, QStringLiteral("parent_name")).toString(), QStringLiteral("New name"));
    EXPECT_EQ(column(other, QStringLiteral("pr_parent")).toInt(), -1);
    EXPECT_TRUE(column(other, QStringLiteral("parent_name")).isNull());

    const auto childEntry = m_dir.entry(child);
    ASSERT_TRUE(childEntry);
    EXPECT_EQ(m_dir.parentNameOf(*childEntry), QStringLiteral("New name"));
    EXPECT_EQ(m_dir.parentNameOf(*m_dir.entry(parent)), QStringLiteral("New name"));
}

TEST_F(DocDirectoryTest, UpdateOfAnEntryThatIsNotThereWritesNothing)
{
    const qlonglong orphanParent = add(10101, 0, QStringLiteral("under code 0"));
    DocDirectory::Entry none; // ID 0: no entry shown
    none.code = 7;
    none.name = QStringLiteral("x");
    EXPECT_FALSE(m_dir.update(none, 0));
    EXPECT_EQ(column(orphanParent, QStringLiteral("pr_parent")).toInt(), 0);
    EXPECT_TRUE(column(orphanParent, QStringLiteral("parent_name")).isNull());
}

TEST_F(DocDirectoryTest, DeleteLeavesTheChildrenWithTheirParentCode)
{
    const qlonglong parent = add(101, -1, QStringLiteral("Parent"));
    const qlonglong child = add(10101, 101, QStringLiteral("Child"));
    EXPECT_TRUE(m_dir.remove(parent));
    EXPECT_FALSE(m_dir.entry(parent));
    EXPECT_EQ(column(child, QStringLiteral("pr_parent")).toInt(), 101);
    EXPECT_EQ(m_dir.parentNameOf(*m_dir.entry(child)), QString());
    EXPECT_FALSE(m_dir.remove(parent));
}

TEST_F(DocDirectoryTest, TopLevelMaxCodeIsNullOnAnEmptyDirectory)
{
    EXPECT_TRUE(m_dir.topLevelMaxCode().isNull());
    add(101, -1, QStringLiteral("a"));
    add(105, -1, QStringLiteral("b"));
    add(10599, 105, QStringLiteral("child"));
    EXPECT_EQ(m_dir.topLevelMaxCode().toInt(), 105);
}

TEST(DocFolderTest, AttachCopiesUnderTheFilesOwnNameReplacingAndSaysWhatFailed)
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
    EXPECT_TRUE(folder.attach({sources.filePath(QStringLiteral("scan.pdf")),
                               sources.filePath(QStringLiteral("عقد.txt"))}).isEmpty());
    write(sources.filePath(QStringLiteral("scan.pdf")), "second");
    const QStringList failed = folder.attach({sources.filePath(QStringLiteral("missing.doc")),
                                              sources.filePath(QStringLiteral("scan.pdf"))});
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().contains(QStringLiteral("missing.doc")));
    EXPECT_EQ(folder.fileNames(),
              (QStringList{QStringLiteral("scan.pdf"), QStringLiteral("عقد.txt")}));
    QFile copy(folder.filePath(QStringLiteral("scan.pdf")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("second"));
}

} // namespace
