// A table's key span split into stretches: every key, and so every row, in exactly one part,
// and each part read as its own narrowed statement.
#include "support/TestDatabase.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/KeyParts.h"
#include "db/Statement.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

namespace {

constexpr qint64 Min = std::numeric_limits<qint64>::min();
constexpr qint64 Max = std::numeric_limits<qint64>::max();

// The part whose stretch holds key, the open ends taken as open; -1 when none or several do.
int partOf(const db::KeyParts &parts, qint64 key)
{
    int found = -1;
    for (int i = 0; i < parts.count(); ++i) {
        const auto [from, to] = parts.stretch(i);
        // Without i == 0 the key Min itself would fail key > from against the first part's lower
        // end, Min.
        const bool above = i == 0 || key > from;
        const bool below = i + 1 == parts.count() || key <= to;
        if (above && below) {
            if (found >= 0)
                return -1;
            found = i;
        }
    }
    return found;
}

// Each case asks evenly to split first..last into at most parts stretches. The cases include a
// reversed span (7..3), zero parts asked, a span of one key, and spans at the very ends of qint64,
// where last - first would overflow.
TEST(KeyParts, Evenly_StretchesFollowEachOtherAndEachHoldsKeysOfTheSpan)
{
    const struct
    {
        qint64 first;
        qint64 last;
        int parts;
    } cases[] = {
        {0, 0, 1},         {0, 0, 5},          {7, 3, 4},          {0, 1, 2},
        {0, 3, 10},        {1, 100, 3},        {1, 100, 100},      {-50, -10, 4},
        {-5, 5, 3},        {Min, Min + 3, 10}, {Max - 3, Max, 10}, {Min, Max, 8},
        {Min, Min + 1, 2}, {Max - 1, Max, 2},  {-1000, 1000, 0},   {0, 1000000000000, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " in " << c.parts);
        const db::KeyParts parts = db::KeyParts::evenly(c.first, c.last, c.parts, "ID");
        ASSERT_GE(parts.count(), 1);
        // Asking for zero parts still gives one, hence the max with 1; {-1000, 1000, 0} must give
        // exactly one part.
        ASSERT_LE(parts.count(), std::max(c.parts, 1));
        // A span of at most one key has no inner bound in first..last-1 to place, so a single part
        // is the only way to split it.
        if (c.last <= c.first) {
            EXPECT_EQ(parts.count(), 1);
        }
        EXPECT_EQ(parts.stretch(0).first, Min);
        EXPECT_EQ(parts.stretch(parts.count() - 1).second, Max);
        // Stretch i+1 starts where stretch i ends, and every inner bound lies in first..last-1:
        // no part is empty of the span's keys, none overlaps another.
        for (int i = 0; i + 1 < parts.count(); ++i) {
            const qint64 bound = parts.stretch(i).second;
            EXPECT_EQ(parts.stretch(i + 1).first, bound) << "part " << i;
            EXPECT_GE(bound, c.first) << "part " << i;
            EXPECT_LT(bound, c.last) << "part " << i;
            if (i > 0) {
                // From is the previous part's bound, so inner bounds must strictly increase and no
                // inner stretch is left without keys.
                EXPECT_GT(bound, parts.stretch(i).first) << "part " << i;
            }
        }
        // Each key of a small span, the ends and the bounds of a large one, and keys beyond
        // the span on both sides, fall in exactly one part, in the order of the keys.
        std::vector<qint64> keys{Min, Max, c.first, c.last};
        // The guards keep first - 1 and last + 1 from overflowing when the span touches Min or
        // Max.
        if (c.first > Min)
            keys.push_back(c.first - 1);
        if (c.last < Max)
            keys.push_back(c.last + 1);
        // The difference is taken in __int128 because last - first overflows qint64 for spans like
        // Min..Max. Only spans of at most 200 keys are walked key by key; last is already in the
        // list.
        if (c.last >= c.first && __int128(c.last) - c.first <= 200) {
            for (qint64 key = c.first; key < c.last; ++key)
                keys.push_back(key);
        }
        // Each bound and the key just after it sit on the two sides of a border and must land in
        // parts i and i + 1.
        for (int i = 0; i + 1 < parts.count(); ++i) {
            keys.push_back(parts.stretch(i).second);
            keys.push_back(parts.stretch(i).second + 1);
        }
        std::sort(keys.begin(), keys.end());
        // Sorted keys must map to non-decreasing parts, so previous starts at the lowest part.
        int previous = 0;
        for (const qint64 key : keys) {
            const int part = partOf(parts, key);
            ASSERT_GE(part, 0) << "key " << key;
            EXPECT_GE(part, previous) << "key " << key;
            previous = part;
        }
        // A wide span is split into as many parts as asked, of about the same width.
        if (c.last > c.first && c.parts > 1
            && __int128(c.last) - c.first >= __int128(c.parts) * c.parts) {
            ASSERT_EQ(parts.count(), c.parts);
            const __int128 width = (__int128(c.last) - c.first + 1) / c.parts;
            for (int i = 0; i < parts.count(); ++i) {
                const auto [from, to] = parts.stretch(i);
                // The outer parts are measured from first and up to last, not from Min and up to
                // Max, so only the span's own keys are counted. An inner part holds from + 1
                // through to.
                const __int128 low = i == 0 ? __int128(c.first) : __int128(from) + 1;
                const __int128 high = i + 1 == parts.count() ? __int128(c.last) : __int128(to);
                EXPECT_LE(high - low + 1, width + c.parts) << "part " << i;
                EXPECT_GE(high - low + 1, width - c.parts) << "part " << i;
            }
        }
    }
}

TEST(KeyParts, SingleStretch_HasNoCondition)
{
    // A one-key span yields one part with an empty condition, which keysWhere reads as the whole
    // table.
    const db::KeyParts one = db::KeyParts::evenly(10, 10, 4, "ID");
    EXPECT_EQ(one.count(), 1);
    EXPECT_TRUE(one.condition(0).isEmpty());
}

class KeyPartsTableTest : public testing::Test
{
protected:
    void insert(const std::vector<qint64> &ids)
    {
        // All ids go in under one transaction. Date and Dep are fixed, so only ID varies between
        // rows.
        db::Transaction tx(db.conn());
        for (const qint64 id : ids) {
            db.conn().exec("Insert Into Accounts (ID, Date, Dep) Values (:ID, '2020-01-01', 1)",
                           {{"ID", id}});
        }
        tx.commit();
    }

    std::vector<qint64> keysWhere(const QString &condition)
    {
        // An empty condition adds no Where clause. Ordering by ID lets the rows read part by part
        // be compared with the whole table as plain vectors.
        db::Statement select(db.conn(),
                             "Select ID From Accounts"
                                 + (condition.isEmpty() ? QString() : " Where " + condition)
                                 + " Order By ID");
        std::vector<qint64> keys;
        while (select.next())
            keys.push_back(select.value(0).toLongLong());
        return keys;
    }

    TestDatabase db;
};

TEST_F(KeyPartsTableTest, Conditions_KeepEachRowInExactlyOnePartInKeyOrder)
{
    // most is the limit given to KeyParts::of and parts is the count it must return. Example: keys
    // 1 and 100000 give one part, keys 1 and 100001 give two, and most = 3 caps the far-apart keys
    // at three.
    const struct
    {
        const char *what;
        std::vector<qint64> ids;
        int most;
        int parts; // KeyParts::of's count
    } cases[] = {
        {"empty", {}, 8, 1},
        {"one row", {42}, 8, 1},
        {"span under two parts", {1, 100000}, 8, 1},
        {"span of two parts", {1, 100001}, 8, 2},
        {"far apart", {1, 60000, 120000, 500000}, 8, 8},
        {"far apart, few parts", {1, 60000, 120000, 500000}, 3, 3},
        {"negative keys", {-300000, -250001, -1, 0, 1, 250000}, 8, 8},
        {"near the top", {Max - 200000, Max - 100000, Max - 1, Max}, 8, 4},
        {"near the bottom", {Min, Min + 1, Min + 150000}, 8, 3},
        {"the lowest keys", {Min, Min + 1, Min + 2}, 8, 1},
        {"the whole range", {Min, -1, 0, 1, Max}, 8, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty table, so only its own ids are present.
        db.conn().exec("Delete From Accounts");
        insert(c.ids);
        const std::vector<qint64> all = keysWhere({});
        ASSERT_EQ(all.size(), c.ids.size());

        std::vector<db::KeyParts> splits{db::KeyParts::of(db.conn(), "Accounts", "ID", c.most)};
        EXPECT_EQ(splits.front().count(), c.parts);
        if (!all.empty()) {
            // Finer than the keys, so that stretches of one key and without any are read too.
            splits.push_back(db::KeyParts::evenly(all.front(), all.back(), 3, "ID"));
            splits.push_back(db::KeyParts::evenly(all.front(), all.back(), 10, "ID"));
        }
        for (const db::KeyParts &parts : splits) {
            std::vector<qint64> kept;
            for (int i = 0; i < parts.count(); ++i) {
                // Every row read under part i must belong to stretch i by partOf. The rows of all
                // parts, joined in part order, must equal the whole ordered table: none lost, none
                // doubled, none out of order.
                for (const qint64 key : keysWhere(parts.condition(i))) {
                    EXPECT_EQ(partOf(parts, key), i) << "key " << key;
                    kept.push_back(key);
                }
            }
            EXPECT_EQ(kept, all) << parts.count() << " parts";
        }
    }
}

TEST_F(KeyPartsTableTest, ReadEach_GivesEachPartsFirstRowInPartOrder)
{
    insert({1, 60000, 60001, 180000, 240000, 400000});
    const db::KeyParts parts = db::KeyParts::of(db.conn(), "Accounts", "ID", 8);
    // The six keys split into seven parts under a limit of 8.
    ASSERT_EQ(parts.count(), 7);
    // The aggregate gives exactly one row even for a part with no keys. That row includes the
    // bound :Tag value, so the check also sees that bindings reach every part.
    const auto sqlOf = [](const QString &condition) {
        return "Select count(*), min(ID), max(ID), :Tag From Accounts Where " + condition;
    };
    // Each part's own statement on this connection, one after the other.
    const auto expected = [&] {
        std::vector<QVariantList> rows;
        for (int i = 0; i < parts.count(); ++i) {
            db::Statement statement(db.conn(), sqlOf(parts.condition(i)));
            statement.bind({{"Tag", "t"}});
            EXPECT_TRUE(statement.next());
            rows.push_back({statement.value(0), statement.value(1), statement.value(2),
                            statement.value(3)});
        }
        return rows;
    };
    const std::vector<QVariantList> read = parts.readEach(db.conn(), sqlOf, {{"Tag", "t"}});
    EXPECT_EQ(read, expected());
    qlonglong counted = 0;
    for (const QVariantList &row : read)
        counted += row.value(0).toLongLong();
    // Summed counts equal the six inserted rows, so each row was counted in exactly one part.
    EXPECT_EQ(counted, 6);

    // A part whose statement gives no row reads as empty; the others as they are.
    const std::vector<QVariantList> some = parts.readEach(db.conn(), [](const QString &condition) {
        return "Select ID From Accounts Where " + condition + " And ID In (60000, 400000)";
    });
    ASSERT_EQ(some.size(), 7u);
    for (size_t i = 0; i < some.size(); ++i) {
        const QVariantList want = i == 1 ? QVariantList{60000} : i == 6 ? QVariantList{400000}
                                                                         : QVariantList{};
        EXPECT_EQ(some[i], want) << "part " << i;
    }

    // Rows written and not committed yet are this connection's to read: the parts see them.
    db::Transaction tx(db.conn());
    db.conn().exec("Insert Into Accounts (ID, Dep) Values (130000, 2), (399999, 3)");
    db.conn().exec("Delete From Accounts Where ID=1");
    const std::vector<QVariantList> inTransaction = parts.readEach(db.conn(), sqlOf,
                                                                   {{"Tag", "t"}});
    EXPECT_EQ(inTransaction, expected());
    counted = 0;
    for (const QVariantList &row : inTransaction)
        counted += row.value(0).toLongLong();
    EXPECT_EQ(counted, 7);
}

TEST_F(KeyPartsTableTest, ReadEach_ReportsAPartTheEngineRefuses)
{
    insert({1, 500000});
    // The lambda names an unknown column for an empty condition or one holding '>', and a valid
    // statement otherwise. With most 1 and with 8 alike, a refused statement must surface as
    // DbError.
    for (const int most : {1, 8}) {
        const db::KeyParts parts = db::KeyParts::of(db.conn(), "Accounts", "ID", most);
        EXPECT_THROW(parts.readEach(db.conn(),
                                    [](const QString &condition) {
                                        return condition.isEmpty() || condition.contains('>')
                                                   ? QStringLiteral("Select NoSuchColumn From "
                                                                    "Accounts")
                                                   : QStringLiteral("Select 1");
                                    }),
                     db::DbError)
            << most << " parts";
    }
}

} // namespace
