#include "db/PackedRow.h"
#include "db/Statement.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using Type = db::PackedRow::Cell::Type;

// Each kind of cell the engine gives comes back from a packed row as it was read, however the
// rows before it were.
TEST(PackedRow, KeepsEveryKindOfCellAsRead)
{
    TestDatabase tdb;
    db::Statement rows(tdb.conn(),
                       QStringLiteral("Select 42, -9223372036854775807 - 1, 2.5, 'Zoë ✓', '', "
                                      "X'00FF0041', X'', Null "
                                      "Union All Select Null, 'longer text in the first column "
                                      "of this row', X'01', 7, 0.0, '', Null, 'end'"));
    std::string scratch;
    ASSERT_TRUE(rows.next());
    const QByteArray first = db::PackedRow::pack(rows.handle(), 8, scratch);
    ASSERT_TRUE(rows.next());
    const QByteArray second = db::PackedRow::pack(rows.handle(), 8, scratch);

    ASSERT_EQ(db::PackedRow::columnCount(first), 8);
    EXPECT_EQ(db::PackedRow::value(first, 0), QVariant(qlonglong(42)));
    EXPECT_EQ(db::PackedRow::value(first, 1), QVariant(std::numeric_limits<qlonglong>::min()));
    EXPECT_EQ(db::PackedRow::value(first, 2), QVariant(2.5));
    EXPECT_EQ(db::PackedRow::value(first, 3), QVariant(QStringLiteral("Zoë ✓")));
    EXPECT_EQ(db::PackedRow::cell(first, 4).type, Type::Text);
    EXPECT_TRUE(db::PackedRow::cell(first, 4).bytes.isEmpty());
    EXPECT_EQ(db::PackedRow::value(first, 5), QVariant(QByteArray("\x00\xff\x00\x41", 4)));
    EXPECT_EQ(db::PackedRow::cell(first, 6).type, Type::Blob);
    EXPECT_TRUE(db::PackedRow::cell(first, 6).bytes.isEmpty());
    EXPECT_EQ(db::PackedRow::cell(first, 7).type, Type::Null);
    EXPECT_FALSE(db::PackedRow::value(first, 8).isValid()) << "no ninth column";

    EXPECT_EQ(db::PackedRow::cell(second, 0).type, Type::Null);
    EXPECT_EQ(db::PackedRow::value(second, 1),
              QVariant(QStringLiteral("longer text in the first column of this row")));
    EXPECT_EQ(db::PackedRow::value(second, 2), QVariant(QByteArray("\x01", 1)));
    EXPECT_EQ(db::PackedRow::value(second, 3), QVariant(qlonglong(7)));
    EXPECT_EQ(db::PackedRow::value(second, 4), QVariant(0.0));
    EXPECT_EQ(db::PackedRow::cell(second, 6).type, Type::Null);
    EXPECT_EQ(db::PackedRow::value(second, 7), QVariant(QStringLiteral("end")));
    // The first row is its own block: reading the second changed nothing in it.
    EXPECT_EQ(db::PackedRow::value(first, 3), QVariant(QStringLiteral("Zoë ✓")));
}

// Rows of stored cells of every kind, short and longer than 64 KiB, of one, two, three and all
// columns, and with cells worked out by the statement: each packed cell is the cell the engine
// gives when asked for it alone, its kind included.
TEST(PackedRow, EveryCellIsTheOneTheEngineGivesForIt)
{
    TestDatabase tdb;
    db::Connection &conn = tdb.conn();
    conn.exec(QStringLiteral("Insert Into Patients (PatNo, FirstName, LastName, Notes, Sub2, "
                             "PicFileName, VerNo) Values (1, 'Ann', 'Lee', '', 'A', Null, 3)"));
    conn.exec(QStringLiteral("Insert Into Patients (PatNo, FirstName, LastName, Notes, Sub2, "
                             "PicFileName, VerNo) Values (Null, 'Zoë', Null, :Long, 2.75, "
                             "X'00FF', -7)"),
              {{QStringLiteral("Long"), QString(3000, u'x')}});
    // Cells of more than 64 KiB, and cells after them.
    conn.exec(QStringLiteral("Insert Into Patients (PatNo, FirstName, Notes, PicFileName, "
                             "VerNo) Values (3, 'Bo', :Notes, :Picture, 9)"),
              {{QStringLiteral("Notes"), QString(70000, u'y')},
               {QStringLiteral("Picture"), QByteArray(80000, '\x7f')}});
    const char *const queries[] = {
        "Select * From Patients Order By PatID",
        "Select PicFileName From Patients Order By PatID",
        "Select Sub2, PicFileName From Patients Order By PatID",
        "Select VerNo, Notes, PicFileName From Patients Order By PatID",
        "Select *, length(Notes), PatNo * 1.5, upper(FirstName), Null From Patients "
        "Order By PatID Desc",
    };
    for (const char *sql : queries) {
        SCOPED_TRACE(sql);
        db::Statement rows(conn, QLatin1String(sql));
        const int columns = rows.columnCount();
        std::string scratch;
        int read = 0;
        while (rows.next()) {
            const QByteArray packed = db::PackedRow::pack(rows.handle(), columns, scratch);
            ASSERT_EQ(db::PackedRow::columnCount(packed), columns);
            for (int col = 0; col < columns; ++col) {
                SCOPED_TRACE(rows.columnName(col).toStdString());
                const QVariant alone = rows.value(col);
                const QVariant fromPacked = db::PackedRow::value(packed, col);
                EXPECT_EQ(fromPacked.typeId(), alone.typeId());
                EXPECT_EQ(fromPacked, alone);
            }
            ++read;
        }
        EXPECT_EQ(read, 3);
    }
}

} // namespace
