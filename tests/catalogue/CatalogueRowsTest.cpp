/*
 * Tests that CatalogueRows saves and deletes item and note rows in a test database. Each row is
 * given as a map of field names to values. After each save, storedRow reads the row back and its
 * columns are compared by their text. An insert must store blanks (empty, 0 or 255) wherever a
 * column was Null. An update must change only the row whose ID was given. The second argument to
 * saveItem and saveNote is empty for a new row; in the update test it is the row as stored before
 * the change.
 */
#include "catalogue/CatalogueRows.h"

#include "db/Connection.h"
#include "db/Statement.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Returns an empty map when no row has this ID, so callers can spot a missing row with isEmpty.
QVariantMap storedRow(db::Connection &conn, const QString &table, qlonglong id)
{
    // Only the ID is bound; the table name is written into the statement text, so it must be a
    // known table.
    db::Statement q(conn, QStringLiteral("Select * From %1 Where ID = :ID").arg(table));
    q.bind(QStringLiteral("ID"), id);
    QVariantMap row;
    if (q.next()) {
        for (int i = 0; i < q.columnCount(); ++i)
            row.insert(q.columnName(i), q.value(i));
    }
    return row;
}

// A column and the text expected in place of Null. Comparing by toString lets a stored 0 match
// whatever numeric type the database returns.
struct Blank
{
    const char *column;
    QVariant value;
};

class CatalogueRowsTest : public ::testing::Test
{
protected:
    TestDatabase tdb;
    // tdb is declared first, so its connection exists before rows is built from it.
    CatalogueRows rows{tdb.conn()};
};

TEST_F(CatalogueRowsTest, SaveItem_StoresBlanksForNullsOnInsert)
{
    // A new grid row with only its name typed: the temporary ID may be Null or below 1.
    for (const QVariant &newId : {QVariant(), QVariant(0), QVariant(-3)}) {
        // Null, 0 and -3 all count as new IDs, so each pass inserts a fresh row and returns its
        // ID.
        const qlonglong id = rows.saveItem({{QStringLiteral("ID"), newId},
                                            {QStringLiteral("sub1"), QStringLiteral("Inlay")}},
                                           {});
        const QVariantMap stored = storedRow(tdb.conn(), QStringLiteral("MainEdit"), id);
        ASSERT_FALSE(stored.isEmpty());
        const Blank blanks[] = {
            {"MnuCode", QString()}, {"No", QString()},   {"Code", QString()}, {"Price", 0},
            {"Units", 0},           {"Main", QString()}, {"sub2", QString()}, {"VerNo", 0},
            {"VerFlg", 0},          {"Color", 255},      {"Clr", 255},        {"TFclr", 255},
            {"THclr", 255},         {"Hach", 255},       {"DrNo", QString()}, {"Posted", 0},
            {"Checked", 0},
        };
        for (const Blank &blank : blanks) {
            SCOPED_TRACE(blank.column);
            const QVariant value = stored.value(QString::fromLatin1(blank.column));
            // An empty QString and a Null value give the same text, so Null is ruled out here
            // first.
            EXPECT_FALSE(value.isNull());
            EXPECT_EQ(value.toString(), blank.value.toString());
        }
        EXPECT_EQ(stored.value(QStringLiteral("sub1")).toString(), QStringLiteral("Inlay"));
    }
}

TEST_F(CatalogueRowsTest, SaveNote_StoresBlanksForNullsOnInsert)
{
    // SubEditName is given a value, yet the blanks below expect it to be stored empty on insert.
    const qlonglong id = rows.saveNote({{QStringLiteral("ID"), QVariant()},
                                        {QStringLiteral("Notes"), QStringLiteral("Shade A2")},
                                        {QStringLiteral("SubEditName"), QStringLiteral("kept?")}},
                                       {});
    const QVariantMap stored = storedRow(tdb.conn(), QStringLiteral("SubEdit"), id);
    const Blank blanks[] = {
        {"Code", QString()}, {"MainEditName", QString()}, {"SubEditName", QString()},
        {"VerNo", 0},        {"VerFlg", 0},               {"Clr", 255},
        {"Hach", 255},       {"DrNo", QString()},         {"Posted", 0},
        {"Checked", 0},
    };
    for (const Blank &blank : blanks) {
        SCOPED_TRACE(blank.column);
        const QVariant value = stored.value(QString::fromLatin1(blank.column));
        EXPECT_FALSE(value.isNull());
        EXPECT_EQ(value.toString(), blank.value.toString());
    }
    EXPECT_EQ(stored.value(QStringLiteral("Notes")).toString(), QStringLiteral("Shade A2"));
}

TEST_F(CatalogueRowsTest, SaveItem_UpdatesTheRowByItsIdOnly)
{
    const qlonglong first = rows.saveItem({{QStringLiteral("sub1"), QStringLiteral("One")},
                                           {QStringLiteral("Price"), 10}},
                                          {});
    const qlonglong second = rows.saveItem({{QStringLiteral("sub1"), QStringLiteral("Two")}}, {});
    ASSERT_NE(first, second);

    // Field names as the grid's dataset spells them.
    EXPECT_EQ(rows.saveItem({{QStringLiteral("id"), first},
                             {QStringLiteral("SUB1"), QStringLiteral("O'ne")},
                             {QStringLiteral("price"), 12.5},
                             {QStringLiteral("Posted"), true}},
                            storedRow(tdb.conn(), QStringLiteral("MainEdit"), first)),
              first);

    const QVariantMap one = storedRow(tdb.conn(), QStringLiteral("MainEdit"), first);
    EXPECT_EQ(one.value(QStringLiteral("sub1")).toString(), QStringLiteral("O'ne"));
    EXPECT_DOUBLE_EQ(one.value(QStringLiteral("Price")).toDouble(), 12.5);
    EXPECT_EQ(one.value(QStringLiteral("Posted")).toInt(), 1);
    EXPECT_EQ(one.value(QStringLiteral("Hach")).toInt(), 255);
    EXPECT_EQ(
        storedRow(tdb.conn(), QStringLiteral("MainEdit"), second).value(QStringLiteral("sub1")),
        QStringLiteral("Two"));
}

TEST_F(CatalogueRowsTest, Delete_NeverSavedRowDeletesNothing)
{
    // The test database must start with rows in both tables, or a delete count of 0 would prove
    // nothing.
    const int items = tdb.conn().scalar(QStringLiteral("Select Count(*) From MainEdit")).toInt();
    const int notes = tdb.conn().scalar(QStringLiteral("Select Count(*) From SubEdit")).toInt();
    ASSERT_GT(items, 0);
    ASSERT_GT(notes, 0);
    for (const QVariant &id : {QVariant(), QVariant(0), QVariant(-1)}) {
        EXPECT_EQ(rows.deleteItem(id), 0);
        EXPECT_EQ(rows.deleteNote(id), 0);
    }
    const qlonglong firstItem
        = tdb.conn().scalar(QStringLiteral("Select Min(ID) From MainEdit")).toLongLong();
    // Deleting the lowest item ID removes exactly one row and leaves SubEdit's count unchanged.
    EXPECT_EQ(rows.deleteItem(firstItem), 1);
    EXPECT_EQ(tdb.conn().scalar(QStringLiteral("Select Count(*) From MainEdit")).toInt(),
              items - 1);
    EXPECT_EQ(tdb.conn().scalar(QStringLiteral("Select Count(*) From SubEdit")).toInt(), notes);
}

} // namespace
