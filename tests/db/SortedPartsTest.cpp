// A long ordered statement read in stretches of the key side by side and merged: the rows come
// in the order the engine gives the one statement, whatever the values of the terms.
#include "support/TestDatabase.h"

#include "db/Connection.h"
#include "db/KeyParts.h"
#include "db/SortedParts.h"
#include "db/Statement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

using db::SortedParts;

// The merge compares the rows' sort keys, which order cells as the engine's Order By does:
// Nulls, numbers by their exact value (whole numbers beyond a real's precision too), texts by
// their bytes, then blobs; descending the other way round.
TEST(SortedParts, KeysOrderCellsAsTheEngineOrdersValues)
{
    TestDatabase tdb;
    // Near-ties across types: the largest whole numbers against reals just past them, 2^53 + 1
    // against 2^53 as a real, 1 against 1.0 and -0.0 against 0. The texts and blobs differ only in
    // an embedded zero byte or a trailing byte.
    const char *values[] = {"Null",
                            "-9223372036854775808",
                            "9223372036854775807",
                            "9223372036854775807.0",
                            "-9223372036854775808.0",
                            "9007199254740993",
                            "9007199254740992.0",
                            "9007199254740992",
                            "1",
                            "1.0",
                            "0.5",
                            "-0.0",
                            "0",
                            "1e300",
                            "-1e300",
                            "'a'",
                            "'A'",
                            "'ab'",
                            "''",
                            "'ä'",
                            "'Ä'",
                            "'حساب'",
                            "'9'",
                            "'a' || char(0)",
                            "'a' || char(0) || 'b'",
                            "'a' || char(1)",
                            "x'6100ff'",
                            "x'61'",
                            "x''",
                            "x'6100'",
                            "x'00'"};
    QStringList rows;
    for (int i = 0; i < int(std::size(values)); ++i)
        rows << QStringLiteral("(%1, %2)").arg(QString::fromLatin1(values[i])).arg(i);
    const QString from = QStringLiteral(" From (Values ") + rows.join(QStringLiteral(", "))
                         + QLatin1Char(')');
    // The engine's order, ties by place.
    const auto engineOrder = [&](const char *direction) {
        std::vector<int> places;
        // column2 is always ascending, so equal values such as 1 and 1.0 or -0.0 and 0 come by
        // place in both directions, as the stable sort below keeps them.
        db::Statement statement(tdb.conn(), QStringLiteral("Select column2") + from
                                                + QStringLiteral(" Order By column1 ")
                                                + QLatin1String(direction)
                                                + QStringLiteral(", column2"));
        while (statement.next())
            places.push_back(statement.value(0).toInt());
        return places;
    };
    // Indexed by place, not by the order the rows come back in.
    std::vector<db::PackedRow::Cell> cells(std::size(values));
    std::vector<QByteArray> bytes(std::size(values)); // the cells' texts, kept
    {
        db::Statement statement(tdb.conn(), QStringLiteral("Select column1, column2") + from);
        while (statement.next()) {
            const int at = statement.value(1).toInt();
            // The cell's bytes refer to the statement's current row, which the next step replaces.
            // They are copied into bytes and the cell is pointed at the copy.
            db::PackedRow::Cell cell = statement.cell(0);
            // bytes is sized before the loop and never grows, so the copies the cells refer to
            // never move.
            bytes[size_t(at)] = cell.bytes.toByteArray();
            cell.bytes = bytes[size_t(at)];
            cells[size_t(at)] = cell;
        }
    }
    std::vector<int> merged(std::size(values));
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        // Keys are rebuilt for each direction, since appendKey writes a different key for each.
        std::vector<std::string> keys(cells.size());
        for (size_t i = 0; i < cells.size(); ++i)
            SortedParts::appendKey(cells[i], descending, keys[i]);
        std::iota(merged.begin(), merged.end(), 0);
        // std::string compares its chars as unsigned bytes, so this is the order of the raw keys.
        // stable_sort over places 0..n-1 keeps equal keys by place, as the engine's second term
        // does.
        std::stable_sort(merged.begin(), merged.end(), [&keys](int a, int b) {
            return keys[size_t(a)] < keys[size_t(b)];
        });
        // A match needs both the order of distinct values and the ties: values the engine holds
        // equal must get equal keys in either direction.
        EXPECT_EQ(merged, engineOrder(descending ? "Desc" : "Asc"));
    }
}

// Rows spread over several stretches of the key, with ties, Nulls and texts of other scripts
// in the terms, a descending term among them: merged, they come as the one statement gives
// them, each once.
TEST(SortedParts, PartsMergedComeInTheOrderOfTheWholeStatement)
{
    TestDatabase tdb;
    db::Connection &conn = tdb.conn();
    // Texts differing only in case or in a diacritic, an Arabic one, an empty one and Null, so the
    // first term has both ties and byte order.
    const QVariant names[] = {QStringLiteral("rent"), QVariant(), QStringLiteral("Rent"),
                              QStringLiteral("حساب"), QStringLiteral("ärzte"),
                              QStringLiteral("Ärzte"), QStringLiteral("")};
    {
        db::Transaction tx(conn);
        // IDs step by 977 (1, 978, 1955, ...), spreading 900 rows over a wide key range.
        for (int i = 0; i < 900; ++i) {
            // Dep is Null every 7th row, otherwise a whole number 0..3 every 5th, otherwise a half
            // from 0 to 4. Integers and reals with the same value, such as 0 and 0.0 or 1 and 1.0,
            // then tie under Dep Desc and fall back to ID.
            const QVariant dep = i % 7 == 0 ? QVariant()
                                 : i % 5 == 0 ? QVariant(qlonglong(i % 4))
                                              : QVariant(0.5 * (i % 9));
            conn.exec(QStringLiteral("Insert Into Accounts (ID, AccName, Dep, Date) "
                                     "Values (:id, :n, :dep, '2024-01-01')"),
                      {{QStringLiteral("id"), 1 + qint64(i) * 977},
                       {QStringLiteral("n"), names[i % 7 == 3 ? 1 : i % 6]},
                       {QStringLiteral("dep"), dep}});
        }
        tx.commit();
    }
    const QString select = QStringLiteral("Select ID, AccName, Dep From Accounts");
    const QString order = QStringLiteral(" Order By AccName, Dep Desc, ID");
    // Each term is the column's index in select and whether it descends, matching the order term
    // by term: AccName, Dep Desc, ID.
    const std::vector<SortedParts::Term> terms{{1, false}, {2, true}, {0, false}};
    std::vector<qint64> whole;
    {
        db::Statement statement(conn, select + order);
        while (statement.next())
            whole.push_back(statement.value(0).toLongLong());
    }
    for (const int count : {1, 2, 5}) {
        SCOPED_TRACE(count);
        // over splits Accounts by ranges of ID, and the assertion requires exactly count
        // stretches, even when count is 1.
        const db::KeyParts parts =
            db::KeyParts::over(conn, QStringLiteral("Accounts"), QStringLiteral("ID"), count);
        ASSERT_EQ(parts.count(), count);
        const SortedParts sorted = SortedParts::read(
            conn, parts,
            [&](const QString &condition) {
                return select
                       + (condition.isEmpty() ? QString() : QStringLiteral(" Where ") + condition)
                       + order;
            },
            {}, terms, 1);
        std::vector<qint64> merged;
        // forEach hands over each merged row as its cells in select's order, so cells[0] is the
        // ID.
        sorted.forEach([&merged](const db::PackedRow::Cell *cells) {
            merged.push_back(cells[0].integer);
        });
        // A row read in two stretches, or lost between them, changes this count even where the
        // order check alone might not show it.
        EXPECT_EQ(sorted.rowCount(), qint64(whole.size()));
        EXPECT_EQ(merged, whole);
    }
}

// A first term with more values than a part ranks (a sort by amount, a sort by the key itself)
// and one with few (a grouping): merged, the rows come as the one statement gives them.
TEST(SortedParts, PartsMergedKeepTheOrderWhateverTheFirstTermsValues)
{
    TestDatabase tdb;
    db::Connection &conn = tdb.conn();
    {
        db::Transaction tx(conn);
        // 6000 IDs stepping by 31. Dep is Null every 97th row, otherwise a whole number below 5011
        // every 3rd, otherwise a quarter up to 1501.5, so Dep has far more distinct values than a
        // stretch has rows.
        for (int i = 0; i < 6000; ++i) {
            const QVariant dep = i % 97 == 0 ? QVariant()
                                 : i % 3 == 0 ? QVariant(qlonglong(i * 7 % 5011))
                                              : QVariant(0.25 * (i * 13 % 6007));
            conn.exec(QStringLiteral("Insert Into Accounts (ID, AccName, Dep, Date) "
                                     "Values (:id, :n, :dep, :d)"),
                      {{QStringLiteral("id"), 1 + qint64(i) * 31},
                       {QStringLiteral("n"), i % 5 == 0 ? QStringLiteral("Rent")
                                                        : QStringLiteral("Rent %1").arg(i % 4)},
                       {QStringLiteral("dep"), dep},
                       {QStringLiteral("d"), QStringLiteral("2024-01-%1").arg(1 + i % 28)}});
        }
        tx.commit();
    }
    struct Case
    {
        const char *order;
        std::vector<SortedParts::Term> terms; // over ID, AccName, Dep, Date
    };
    // The cases lead with many-valued Dep, the key itself descending, and few-valued AccName and
    // Date; each order ends in ID, so it is total.
    const Case cases[] = {
        {" Order By Dep Desc, ID", {{2, true}, {0, false}}},
        {" Order By ID Desc", {{0, true}}},
        {" Order By AccName Desc, Date, ID", {{1, true}, {3, false}, {0, false}}},
        {" Order By Date, Dep, ID Desc", {{3, false}, {2, false}, {0, true}}},
    };
    const QString select = QStringLiteral("Select ID, AccName, Dep, Date From Accounts");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order);
        std::vector<qint64> whole;
        {
            db::Statement statement(conn, select + QString::fromLatin1(c.order));
            while (statement.next())
                whole.push_back(statement.value(0).toLongLong());
        }
        // One stretch tests the merge of a single sorted stream, three the interleaving across
        // stretches.
        for (const int count : {1, 3}) {
            const db::KeyParts parts =
                db::KeyParts::over(conn, QStringLiteral("Accounts"), QStringLiteral("ID"), count);
            const SortedParts sorted = SortedParts::read(
                conn, parts,
                [&](const QString &condition) {
                    return select
                           + (condition.isEmpty() ? QString()
                                                  : QStringLiteral(" Where ") + condition)
                           + QString::fromLatin1(c.order);
                },
                {}, c.terms, 1);
            std::vector<qint64> merged;
            sorted.forEach([&merged](const db::PackedRow::Cell *cells) {
                merged.push_back(cells[0].integer);
            });
            EXPECT_EQ(merged, whole) << count << " parts";
        }
    }
}

} // namespace
