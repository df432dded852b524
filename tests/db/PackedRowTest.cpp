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

} // namespace
