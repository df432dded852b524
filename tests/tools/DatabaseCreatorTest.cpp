// The creator of new databases and what it writes before the first login.
#include "DatabaseCreator.h"
#include "support/TestDatabase.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Statement.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Form IDs that each rights table must hold, one row per ID. The test compares sets, so neither
// order nor an extra or missing ID can slip through.
const int kWindowIds[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 2001, 2002, 2003,
                          2004, 2005, 3001, 4001, 4002, 4003, 5001, 6001, 6002, 20016};

// Menu codes under which the catalogue must offer at least one base-list item.
const char *const kMenuCodes[] = {"a0", "b0", "c0", "d0", "e0", "f0", "h0", "i0", "j0",
                                  "s0", "p0", "m0", "x0", "v0", "r0", "n0", "y0", "l0"};

} // namespace

TEST(DatabaseCreator, RefusesAnExistingFileAndLeavesItAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Data.db");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Plain text rather than a database, so the file can be compared byte for byte after the
        // refused create.
        file.write("not a database, but someone's file");
    }
    EXPECT_THROW(DatabaseCreator::create(path), db::DbError);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not a database, but someone's file"));

    // A database made before is not written over either.
    const QString made = dir.filePath("Made.db");
    // The first create makes the admin user. The second, with another user, must throw, and
    // TblUsers must still hold only admin.
    DatabaseCreator::create(made);
    try {
        DatabaseCreator::create(made, "other", "other");
        FAIL() << "an existing database was accepted";
    } catch (const db::DbError &e) {
        // Any DbError would pass EXPECT_THROW, so the message is checked to tell "already exists"
        // apart from other failures.
        EXPECT_TRUE(e.message().contains("already exists")) << e.message().toStdString();
    }
    db::Connection conn;
    conn.open(made);
    EXPECT_EQ(conn.column("Select UserName From TblUsers"), QVariantList{"admin"});
}

TEST(DatabaseCreator, LeavesNoFileWhenItCannotWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing folder/Data.db");
    EXPECT_THROW(DatabaseCreator::create(path), db::DbError);
    EXPECT_FALSE(QFile::exists(path));

    // A user name of only spaces must be refused before any file is written.
    EXPECT_THROW(DatabaseCreator::create(dir.filePath("NoUser.db"), "  ", "pw"), db::DbError);
    // Lists files only: anything left behind by either failed call would show up here.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// Schema and seed go in one transaction: a failure part way leaves the database as it was.
TEST(DatabaseCreator, PopulateIsAllOrNothing)
{
    TestDatabase db;
    // A row written before the attempt, which the failed populate must leave in place.
    db.conn().exec("Insert Into Patients (FirstName) Values ('Ann')");
    const int tablesBefore = db.conn().scalar("Select count(*) From sqlite_master").toInt();
    // TestDatabase has already populated this file, so a second populate is expected to throw. The
    // counts taken before show that none of its work stayed.
    EXPECT_THROW(DatabaseCreator::populate(db.conn(), "admin", "admin"), db::DbError);
    // After the throw, no transaction may be left open on the connection.
    EXPECT_FALSE(db.conn().inTransaction());
    EXPECT_EQ(db.conn().scalar("Select count(*) From sqlite_master").toInt(), tablesBefore);
    EXPECT_EQ(db.conn().scalar("Select count(*) From TblUsers").toInt(), 1);
    EXPECT_EQ(db.conn().scalar("Select count(*) From Patients").toInt(), 1);
}

TEST(DatabaseCreator, WritesTheUserWithEveryRightOnEveryWindow)
{
    // Quotes and pattern characters are stored as typed.
    TestDatabase db("Dr O'Neil", "50%_off'");
    db::Connection &conn = db.conn();

    db::Statement users(conn, "Select ID, UserName, PassWord From TblUsers");
    ASSERT_TRUE(users.next());
    const qlonglong userId = users.value("ID").toLongLong();
    EXPECT_EQ(users.value("UserName").toString(), "Dr O'Neil");
    EXPECT_EQ(users.value("PassWord").toString(), "50%_off'");
    EXPECT_FALSE(users.next());

    QSet<int> expected;
    for (int id : kWindowIds)
        expected.insert(id);

    struct Rights { const char *table; qlonglong userId; };
    // tblPer holds rows with UserID 0; TblUser holds rows for the created user. Each must list
    // every form once, with all five rights set to 1.
    for (const Rights &rights : {Rights{"tblPer", 0}, Rights{"TblUser", userId}}) {
        SCOPED_TRACE(rights.table);
        db::Statement q(conn, QStringLiteral("Select * From %1").arg(rights.table));
        QSet<int> seen;
        while (q.next()) {
            const int formId = q.value("FormID").toInt();
            EXPECT_FALSE(seen.contains(formId)) << "two rows for " << formId;
            seen.insert(formId);
            EXPECT_EQ(q.value("UserID").toLongLong(), rights.userId);
            EXPECT_FALSE(q.value("FormName").toString().isEmpty());
            for (const char *flag : {"CanView", "CanAdd", "CanEdit", "CanDelete", "CanPrint"})
                EXPECT_EQ(q.value(QString::fromLatin1(flag)).toInt(), 1) << formId << flag;
        }
        // Set equality catches both a missing form and an unexpected one.
        EXPECT_EQ(seen, expected);
    }
}

TEST(DatabaseCreator, WritesOneClinicAndTheClinicRecord)
{
    TestDatabase db;
    db::Connection &conn = db.conn();
    EXPECT_EQ(conn.scalar("Select count(*) From Clinic").toInt(), 1);
    EXPECT_EQ(conn.scalar("Select count(*) From Clinic Where ISDefoalt = 1 And ClinicName <> ''")
                  .toInt(), 1);

    db::Statement school(conn, "Select * From TableSchool");
    ASSERT_TRUE(school.next());
    EXPECT_FALSE(school.value("SchoolName").toString().isEmpty());
    EXPECT_EQ(school.value("ISCustSerial").toInt(), 0);
    // Splitting on '-' must give six parts, so the value has exactly five dashes.
    EXPECT_EQ(school.value("RaidName").toString().split('-').size(), 6);
    EXPECT_FALSE(school.next());
}

TEST(DatabaseCreator, CatalogueOffersAnItemInEveryMenuOfTheBaseList)
{
    TestDatabase db;
    db::Connection &conn = db.conn();
    for (const char *code : kMenuCodes) {
        SCOPED_TRACE(code);
        // The chart compares sub2 with the patient's list by equality: the base list is ''.
        EXPECT_GE(conn.scalar("Select count(*) From MainEdit Where MnuCode = :c And sub2 = '' "
                              "And sub1 <> '' And Code <> ''",
                              {{"c", QString::fromLatin1(code)}})
                      .toInt(),
                  1);
    }
    // No catalogue row may break the fields the chart relies on: a Null sub2, a Hach outside 0 to
    // 7, a negative Price or a Null Clr.
    EXPECT_EQ(conn.scalar("Select count(*) From MainEdit Where sub2 Is Null Or Hach Not Between 0 "
                          "And 7 Or Price < 0 Or Clr Is Null").toInt(), 0);
    EXPECT_GT(conn.scalar("Select count(*) From MainEdit Where Posted = 1").toInt(), 0);
    EXPECT_GT(conn.scalar("Select count(*) From SubEdit").toInt(), 0);
    EXPECT_GT(conn.scalar("Select count(*) From MatClr").toInt(), 0);
    EXPECT_GT(conn.scalar("Select count(*) From MainMed").toInt(), 0);
}

// Every age from 0 to 200 falls in exactly one band, and each band's values are teeth that
// can stand at their position: none, the permanent tooth, or its milk twin (positions 1 to 5).
TEST(DatabaseCreator, ToothSetBandsCoverEveryAgeWithValidTeeth)
{
    TestDatabase db;
    db::Connection &conn = db.conn();
    // Each age from 0 to 200, inclusive, must match exactly one band: a gap gives a count of 0 and
    // an overlap gives 2.
    for (int age = 0; age <= 200; ++age) {
        EXPECT_EQ(conn.scalar("Select count(*) From Plans Where FromAge <= :a And ToAge >= :a",
                              {{"a", age}})
                      .toInt(),
                  1)
            << "age " << age;
    }
    db::Statement plans(conn, "Select * From Plans");
    int bands = 0;
    while (plans.next()) {
        ++bands;
        // Columns 1 to 32 are the tooth columns, right after ID, in the order the schema test
        // checks.
        for (int col = 1; col <= 32; ++col) {
            const QString name = plans.columnName(col);
            // For example, Dent15 gives mid(4) = "15", so position 15. Since 15 % 10 = 5, the
            // column allows 0, 15 or the milk 55. Dent16 allows only 0 or 16.
            const int position = name.mid(4).toInt();
            const int value = plans.value(col).toInt();
            const bool valid = value == 0 || value == position
                               || (position % 10 <= 5 && value == position + 40);
            EXPECT_TRUE(valid) << name.toStdString() << " = " << value;
        }
    }
    // There must be exactly three age bands, no more.
    EXPECT_EQ(bands, 3);
    const char *toothAtAge = "Select Dent15 From Plans Where :a Between FromAge And ToAge";
    EXPECT_EQ(conn.scalar(toothAtAge, {{"a", 4}}).toInt(), 55);  // a milk molar at four
    EXPECT_EQ(conn.scalar(toothAtAge, {{"a", 30}}).toInt(), 15); // its successor at thirty
}
