/*
 * Tests that a guarded update writes a row only while the columns it changes still hold what was
 * read, and throws StaleRowError otherwise. Each test builds a fresh TestDatabase, adds a payment
 * row with addPayment, and may change that row first through a second connection. The tests cover
 * loose matching of values, writing only changed columns, rows that are gone, Dataset posting and
 * the WriteNotices signal. StaleRowError tells the caller what is stored now, or that the row is
 * gone.
 */
#include "db/Dataset.h"
#include "db/GuardedUpdate.h"
#include "db/StaleRowError.h"
#include "db/Statement.h"
#include "db/WriteNotices.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Inserts one Accounts row for PatID 8 on the given connection and returns its new ID; the
// ownership test counts on PatID being 8.
qlonglong addPayment(db::Connection &conn, const QVariant &dep, const QVariant &note,
                     const QVariant &date = QStringLiteral("2026-12-01"),
                     const QVariant &posted = 0)
{
    conn.exec(QStringLiteral("Insert Into Accounts (PatID, MainID, Dep, Note, Date, Posted) "
                             "Values (8, 0, :dep, :note, :date, :posted)"),
              {{QStringLiteral("dep"), dep},
               {QStringLiteral("note"), note},
               {QStringLiteral("date"), date},
               {QStringLiteral("posted"), posted}});
    // Read on the same connection that ran the insert, so it gives this row's ID.
    return conn.lastInsertId();
}

// What the second desk sees of the file.
struct OtherDesk
{
    // Opens a second connection on the same database file, so its writes come from a different
    // connection than the one under test.
    explicit OtherDesk(const QString &path) { conn.open(path); }
    db::Connection conn;
};

} // namespace

// How a value read compares with the one stored: the write goes ahead only while they agree.
struct GuardCase
{
    const char *name;
    // Spliced into the SQL text with arg(), so it must be a column name of Accounts.
    const char *column;
    // Written straight into the row before the guarded update runs.
    QVariant stored;
    // What the window believed was stored; passed to change() as the value to guard on.
    QVariant read;
    // Whether the run is expected to write; when false it must throw StaleRowError.
    bool writes;
};

class GuardedUpdateCases : public ::testing::TestWithParam<GuardCase>
{};

// Every case writes the same text "1999-09-09" as the new value, so the only thing that varies is
// whether stored and read count as equal.
TEST_P(GuardedUpdateCases, WritesOnlyWhileTheRowHoldsWhatWasRead)
{
    const GuardCase &c = GetParam();
    TestDatabase tdb;
    const qlonglong id = addPayment(tdb.conn(), 10, QStringLiteral("n"));
    // The column name goes into the SQL text, and the value is bound, so a null QVariant is stored
    // as SQL NULL.
    tdb.conn().exec(
        QStringLiteral("Update Accounts Set %1=:v Where ID=:id").arg(QLatin1String(c.column)),
        {{QStringLiteral("v"), c.stored}, {QStringLiteral("id"), id}});
    db::GuardedUpdate update(QStringLiteral("Accounts"), QStringLiteral("ID"), id);
    // The new value always differs from the read one, so the column counts as changed and the
    // update has work to do.
    update.change(QLatin1String(c.column), c.read, QStringLiteral("1999-09-09"));
    ASSERT_FALSE(update.isEmpty());
    if (c.writes) {
        EXPECT_NO_THROW(update.run(tdb.conn()));
        EXPECT_EQ(tdb.conn().scalar(QStringLiteral("Select %1 From Accounts Where ID=:id")
                                        .arg(QLatin1String(c.column)),
                                    {{QStringLiteral("id"), id}}).toString(),
                  QStringLiteral("1999-09-09"));
    } else {
        // Refused case: run must throw and must leave the row untouched.
        EXPECT_THROW(update.run(tdb.conn()), db::StaleRowError);
        // "Is" is used rather than "=" so that a stored NULL still matches itself; a count of 1
        // shows the stored value was kept.
        EXPECT_EQ(tdb.conn().scalar(QStringLiteral("Select count(*) From Accounts Where %1 Is :v")
                                        .arg(QLatin1String(c.column)),
                                    {{QStringLiteral("v"), c.stored}}).toInt(),
                  1)
            << "nothing written";
    }
}

// Each case name becomes the test name suffix. The true cases expect loose matching: null against
// empty text, 0.1+0.2 against 0.3 (not equal as doubles), 60 against 60.0, a timestamp against its
// QDate, null against false, and the text "12" against the number 12.
INSTANTIATE_TEST_SUITE_P(
    ValuesAsTheWindowSawThem, GuardedUpdateCases,
    ::testing::Values(
        GuardCase{"NullTextReadAsEmpty", "Note", QVariant(), QStringLiteral(""), true},
        GuardCase{"EmptyTextReadAsNull", "Note", QStringLiteral(""), QVariant(), true},
        GuardCase{"OtherText", "Note", QStringLiteral("x"), QStringLiteral("y"), false},
        GuardCase{"AmountToTheThousandth", "Dep", 0.1 + 0.2, 0.3, true},
        GuardCase{"WholeAmountReadAsReal", "Dep", 60, 60.0, true},
        GuardCase{"AmountChangedElsewhere", "Dep", 65, 60.0, false},
        GuardCase{"NullAmountReadAsZero", "Dep", QVariant(), 0.0, true},
        GuardCase{"DateWithTimeReadAsDay", "Date", QStringLiteral("2026-12-13 10:30:00.000"),
                  QDate(2026, 12, 13), true},
        GuardCase{"OtherDay", "Date", QStringLiteral("2026-12-14"), QDate(2026, 12, 13), false},
        GuardCase{"NullFlagReadAsClear", "Posted", QVariant(), false, true},
        GuardCase{"FlagSetElsewhere", "Posted", 1, false, false},
        GuardCase{"NumberStoredReadAsNumber", "No", QStringLiteral("12"), qlonglong(12), true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GuardedUpdate, WritesOnlyTheChangedColumns_AndNothingWhenAnotherDeskChangedOneOfThem)
{
    TestDatabase tdb;
    // Desk B works through this second connection on the same file.
    OtherDesk other(tdb.path());
    const qlonglong id = addPayment(tdb.conn(), 60, QStringLiteral("first"));

    // Desk B corrects the amount; desk A, which read 60, changes only the note.
    other.conn.exec(QStringLiteral("Update Accounts Set Dep=65 Where ID=:id"),
                    {{QStringLiteral("id"), id}});
    db::GuardedUpdate note(QStringLiteral("Accounts"), QStringLiteral("ID"), id);
    // Read and new values are equal, so Dep is dropped. The run below succeeds even though Dep is
    // now 65, which shows that an unchanged column is not checked either.
    note.change(QStringLiteral("Dep"), 60.0, 60.0) // unchanged by the user: not written
        .change(QStringLiteral("Note"), QStringLiteral("first"), QStringLiteral("second"));
    EXPECT_EQ(note.changedColumns(), QStringList{QStringLiteral("Note")});
    note.run(tdb.conn());
    // Dep keeps desk B's 65 because only Note was written.
    EXPECT_DOUBLE_EQ(tdb.conn().scalar(QStringLiteral("Select Dep From Accounts")).toDouble(),
                     65.0);
    EXPECT_EQ(tdb.conn().scalar(QStringLiteral("Select Note From Accounts")).toString(),
              QStringLiteral("second"));

    // Desk A now changes the amount it read as 60: refused, and told what is stored.
    db::GuardedUpdate amount(QStringLiteral("Accounts"), QStringLiteral("ID"), id);
    // The stamp rides along with the change but is not a guarded column, so storedNow below
    // reports Dep alone.
    amount.change(QStringLiteral("Dep"), 60.0, 70.0).stamp(QStringLiteral("DrID"), 3);
    try {
        amount.run(tdb.conn());
        FAIL() << "written over another desk's change";
    } catch (const db::StaleRowError &e) {
        // The row still exists; only a guarded value disagrees.
        EXPECT_FALSE(e.isGone());
        ASSERT_EQ(e.storedNow().size(), 1u);
        EXPECT_DOUBLE_EQ(e.storedNow().front().second.toDouble(), 65.0);
        // The message names the column and the value stored now.
        EXPECT_TRUE(e.message().contains(QStringLiteral("Dep 65"))) << e.message().toStdString();
    }
    EXPECT_DOUBLE_EQ(tdb.conn().scalar(QStringLiteral("Select Dep From Accounts")).toDouble(),
                     65.0);
    EXPECT_TRUE(tdb.conn().scalar(QStringLiteral("Select DrID From Accounts")).isNull())
        << "the stamp goes only with a write";
}

// A row that no longer matches the extra condition is reported as gone, the same as a deleted row.
TEST(GuardedUpdate, RowGoneOrOfAnotherOwner_IsSaidToBeGone)
{
    TestDatabase tdb;
    const qlonglong id = addPayment(tdb.conn(), 60, QStringLiteral("n"));
    db::GuardedUpdate ofAnother(QStringLiteral("Accounts"), QStringLiteral("ID"), id);
    // within() adds a bound condition to the match; owner 9 never equals the row's PatID 8, so no
    // row qualifies.
    ofAnother.within(QStringLiteral("PatID=:owner"), {{QStringLiteral("owner"), 9}})
        .change(QStringLiteral("Note"), QStringLiteral("n"), QStringLiteral("m"));
    try {
        ofAnother.run(tdb.conn());
        FAIL();
    } catch (const db::StaleRowError &e) {
        EXPECT_TRUE(e.isGone());
    }
    // Deletes the row so the second half checks an update of a missing row.
    tdb.conn().exec(QStringLiteral("Delete From Accounts"));
    db::GuardedUpdate deleted(QStringLiteral("Accounts"), QStringLiteral("ID"), id);
    deleted.change(QStringLiteral("Note"), QStringLiteral("n"), QStringLiteral("m"));
    EXPECT_THROW(deleted.run(tdb.conn()), db::StaleRowError);
    // A failed guarded update never falls back to inserting the row.
    EXPECT_EQ(tdb.conn().scalar(QStringLiteral("Select count(*) From Accounts")).toInt(), 0)
        << "never inserted again";
}

TEST(GuardedUpdate, DatasetPost_KeepsAnotherDesksChange_AndRefusesToWriteOverIt)
{
    TestDatabase tdb;
    OtherDesk other(tdb.path());
    const qlonglong id = addPayment(tdb.conn(), 60, QStringLiteral("first"));
    // Opened before desk B's change, so the dataset still holds Dep 60 and Posted 0 as read.
    db::Dataset rows(&tdb.conn(), QStringLiteral("Select * From Accounts Order By ID"));
    rows.open();
    other.conn.exec(QStringLiteral("Update Accounts Set Dep=65, Posted=1 Where ID=:id"),
                    {{QStringLiteral("id"), id}});

    rows.setValue(QStringLiteral("Note"), QStringLiteral("second"));
    // Posting only the edited Note must not write back the stale Dep and Posted it holds.
    rows.post();
    db::Statement stored(tdb.conn(), QStringLiteral("Select Dep, Posted, Note From Accounts"));
    ASSERT_TRUE(stored.next());
    EXPECT_DOUBLE_EQ(stored.value(0).toDouble(), 65.0);
    EXPECT_EQ(stored.value(1).toInt(), 1);
    EXPECT_EQ(stored.value(2).toString(), QStringLiteral("second"));

    // This edits Dep, which the dataset read as 60 while 65 is stored, so the post is refused.
    rows.setValue(QStringLiteral("Dep"), 70);
    EXPECT_THROW(rows.post(), db::StaleRowError);
    // After the refusal the row stays in Edit, so what the user typed is not lost.
    EXPECT_EQ(rows.state(), db::Dataset::State::Edit) << "the typing stays";
    EXPECT_DOUBLE_EQ(tdb.conn().scalar(QStringLiteral("Select Dep From Accounts")).toDouble(),
                     65.0);
}

TEST(WriteNotices, TellsTheRowsWrittenOnceTheWritingIsOver)
{
    TestDatabase tdb;
    OtherDesk other(tdb.path());
    // The spy records each rowsWritten emission with its arguments: table name and list of row
    // IDs.
    QSignalSpy told(&tdb.conn().writeNotices(), &db::WriteNotices::rowsWritten);
    const qlonglong first = addPayment(tdb.conn(), 1, QStringLiteral("a"));
    // The signal has not fired yet because it is only delivered once the event loop runs.
    EXPECT_EQ(told.count(), 0) << "never from inside the writer's own handler";
    QCoreApplication::processEvents();
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.at(0).at(0).toString(), QStringLiteral("Accounts"));
    EXPECT_EQ(told.at(0).at(1).value<QList<qlonglong>>(), QList<qlonglong>{first});

    // Inside a transaction: told after the commit, with every row.
    told.clear();
    {
        // Leaving this scope commits through tx.commit(); no notice is expected before that.
        db::Transaction tx(tdb.conn());
        const qlonglong second = addPayment(tdb.conn(), 2, QStringLiteral("b"));
        tdb.conn().exec(QStringLiteral("Delete From Accounts Where ID=:id"),
                        {{QStringLiteral("id"), first}});
        QCoreApplication::processEvents();
        EXPECT_EQ(told.count(), 0);
        tx.commit();
        // The notice may arrive later after the commit, so the test waits up to 1000 ms for it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return told.count() == 1; }, 1000));
        // The deleted row's ID is reported as well, so deletes count as writes.
        EXPECT_EQ(told.at(0).at(1).value<QList<qlonglong>>(), (QList<qlonglong>{first, second}));
    }

    // Another desk's writes are not told here; a great many rows are told as the whole table.
    told.clear();
    // A write through the other connection raises no notice on this connection.
    addPayment(other.conn, 3, QStringLiteral("c"));
    QCoreApplication::processEvents();
    EXPECT_EQ(told.count(), 0);
    // The recursive CTE counts i from 1 to kMostRowsNamed+1, inserting one row per value, which is
    // one more row than a notice will name.
    tdb.conn().exec(
        QStringLiteral("With Recursive n(i) As (Select 1 Union All Select i+1 From n Where i<%1) "
                       "Insert Into Accounts (PatID, Dep) Select 8, i From n")
            .arg(db::WriteNotices::kMostRowsNamed + 1));
    QCoreApplication::processEvents();
    ASSERT_EQ(told.count(), 1);
    // Past the limit, the row list is empty, which stands for the whole table.
    EXPECT_TRUE(told.at(0).at(1).value<QList<qlonglong>>().isEmpty());
}
