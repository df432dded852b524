/*
 * Exercises db::Connection against throwaway database files made by TestDatabase. The tests cover
 * opening, with error messages that tell a missing, foreign or locked file apart, and named
 * parameters bound by name without regard to case. They also cover the program's own SQL functions
 * (Year, Month, MoneySumsBy and one added at run time), nested transactions, engine errors, and
 * refusing a statement started from the pump while another runs. The last tests check a backup
 * taken while another connection writes, compiled statements reused across runs and reopens, and
 * the scope that keeps sub-selects unmerged.
 */
#include "db/Connection.h"
#include "db/SqlValue.h"
#include "db/Statement.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <gtest/gtest.h>

using db::Connection;
using db::DbError;

TEST(Connection, OpensExistingFilesOnlyAndNamesTheReason)
{
    // A fresh empty directory, removed with everything in it when the test ends, so the missing
    // file surely does not exist.
    QTemporaryDir dir;
    Connection conn;
    const QString missing = dir.filePath(QStringLiteral("Data.db"));
    try {
        // Opening must throw; reaching the FAIL below means the open succeeded.
        conn.open(missing);
        FAIL() << "opened a missing file";
    } catch (const DbError &e) {
        // The message must carry the full path so the user can tell which file was meant.
        EXPECT_TRUE(e.message().contains(missing));
    }
    // Checked after the failed open: a failed open must leave no empty file behind that a later
    // open would then accept.
    EXPECT_FALSE(QFile::exists(missing)) << "opening must never create the file";

    // A non-empty file that exists but is not a database, so the open fails for its contents
    // rather than its absence.
    const QString foreign = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_THROW(conn.open(foreign), DbError);
    // A failed open leaves the connection closed, not half open.
    EXPECT_FALSE(conn.isOpen());
}

TEST(Connection, FileLockedByAnotherWorkstation_IsInUseNotDamaged)
{
    TestDatabase tdb;
    Connection other;
    other.open(tdb.path());
    // Holds the file exclusively until the Rollback below, so the second open meets a lock and not
    // a damaged file.
    other.exec(QStringLiteral("Begin Exclusive"));

    Connection conn;
    try {
        conn.open(tdb.path());
        FAIL() << "opened a file another connection holds exclusively";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(tdb.path())) << e.message().toStdString();
        // The message must read as a lock held elsewhere, with the hint to retry, and must not use
        // the wording kept for a damaged file.
        EXPECT_TRUE(e.message().contains(QStringLiteral("in use"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Try again"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("not a usable database")));
    }
    // Once the lock is released, the same Connection object that failed to open can open the file:
    // a failed open leaves it reusable.
    other.exec(QStringLiteral("Rollback"));
    conn.open(tdb.path());
    EXPECT_TRUE(conn.isOpen());
}

TEST(Connection, BindsNamedParametersWithoutRegardToCaseAndTypes)
{
    TestDatabase tdb;
    Connection &conn = tdb.conn();
    // The names in the SQL (:patid, :DATE, :Notes, :posted) differ in case from the keys, and one
    // key carries the leading colon; all four must still bind. The text holds quotes and a percent
    // sign, which pass through only when the value is bound and not spliced into the SQL.
    conn.exec(QStringLiteral("Insert Into Notes (PatID, Date, Notes, Posted) "
                             "Values (:patid, :DATE, :Notes, :posted)"),
              {{QStringLiteral("PatID"), 7},
               {QStringLiteral(":date"), QDate(2024, 5, 31)},
               {QStringLiteral("notes"), QStringLiteral("ملاحظة 'quoted' %")},
               {QStringLiteral("Posted"), true}});
    const qlonglong id = conn.lastInsertId();
    EXPECT_GT(id, 0);
    // Reads the row back through a Statement to see the stored form of each bound type.
    db::Statement q(conn, QStringLiteral("Select PatID, Date, Notes, Posted, typeof(Posted) "
                                         "From Notes Where ID=:id"));
    q.bind({{QStringLiteral("ID"), id}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 7);
    // A QDate is stored as ISO text without a time part.
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("2024-05-31"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("ملاحظة 'quoted' %"));
    // A bool is stored as the integer 1, as typeof confirms in the fifth column.
    EXPECT_EQ(q.value(3).toLongLong(), 1);
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("integer"));

    // A parameter that is not given is bound Null; a date-time keeps its time part.
    conn.exec(QStringLiteral("Update Notes Set Notes=:missing, Date=:d Where ID=:id"),
              {{QStringLiteral("id"), id},
               {QStringLiteral("d"), QDateTime(QDate(2024, 5, 31), QTime(9, 5, 1, 20))}});
    // :missing has no entry in the parameters, so Notes is set to Null rather than keeping its
    // text.
    EXPECT_TRUE(
        db::SqlValue::isNull(conn.scalar(QStringLiteral("Select Notes From Notes Where ID=:id"),
                                         {{QStringLiteral("id"), id}})));
    // The QDateTime keeps its milliseconds: 9:05:01 and 20 ms is stored as 09:05:01.020, three
    // digits after the point.
    EXPECT_EQ(conn.scalar(QStringLiteral("Select Date From Notes Where ID=:id"),
                          {{QStringLiteral("id"), id}})
                  .toString(),
              QStringLiteral("2024-05-31 09:05:01.020"));
}

TEST(Connection, YearAndMonthFunctionsReadStoredDates)
{
    TestDatabase tdb;
    // One stored text with the year and month expected from it; a null QVariant means the function
    // must return Null.
    struct Case {
        const char *stored;
        QVariant year, month;
    } cases[] = {
        {"2024-05-31", 2024, 5},
        {"2023-12-01 23:59:59.999", 2023, 12},
        {"not a date", QVariant(), QVariant()},
    };
    for (const Case &c : cases) {
        // Bound as text, the form dates have when stored; the second case shows that a time part
        // after the date does not stop the year and month being read.
        const db::Params stored{{QStringLiteral("d"), QString::fromUtf8(c.stored)}};
        const QVariant y = tdb.conn().scalar(QStringLiteral("Select Year(:d)"), stored);
        const QVariant m = tdb.conn().scalar(QStringLiteral("Select Month(:d)"), stored);
        // Null must match both ways: text that is no date gives Null, and a real date never gives
        // Null.
        EXPECT_EQ(db::SqlValue::isNull(y), db::SqlValue::isNull(c.year)) << c.stored;
        // Numbers are compared only where a year is expected.
        if (!db::SqlValue::isNull(c.year)) {
            EXPECT_EQ(y.toInt(), c.year.toInt()) << c.stored;
            EXPECT_EQ(m.toInt(), c.month.toInt()) << c.stored;
        }
    }
}

TEST(Connection, MoneySumsByGroupsAndOrdersKeysAsTheEngineDoes)
{
    TestDatabase tdb;
    Connection &conn = tdb.conn();
    // Whole reals group with integers; Null, then numbers, then text by bytes; sums exact in
    // thousandths.
    const QString rows = QStringLiteral(
        "Select * From (Values (1, 0.1), (1.0, 0.2), (1.5, 0.3), (Null, 2.675), ('b', 1), "
        "('B', 1), (-2, 1e-4), ('b', 0.0015), (Null, Null))");
    // Worked through: keys 1 and 1.0 form one group, 0.1+0.2 giving 300 thousandths; 1.5 gets 300;
    // the Null key gets 2675; -2 gets 0, since 1e-4 is below a thousandth; 'B' gets 1000; 'b' gets
    // 1000 + 2 = 1002 from 1 and 0.0015. The row with a Null amount adds nothing. Groups come out
    // as Null, then numbers ascending, then 'B' (0x42) before 'b' (0x62).
    EXPECT_EQ(conn.scalar(QStringLiteral("Select MoneySumsBy(1, column1, column2) From (%1)")
                              .arg(rows))
                  .toString(),
              QStringLiteral("[[null,2675],[-2,0],[1,300],[1.5,300],[\"B\",1000],"
                             "[\"b\",1002]]"));
    // With no rows at all the aggregate still returns an empty JSON array, not Null.
    EXPECT_EQ(conn.scalar(QStringLiteral("Select MoneySumsBy(0, 5) Where 0")).toString(),
              QStringLiteral("[]"));
    // A key that cannot be ordered with the others fails the statement instead of guessing.
    EXPECT_THROW(conn.scalar(QStringLiteral("Select MoneySumsBy(1, x'00', 1)")), DbError);
}

TEST(Connection, TransactionRollsBackUnlessCommitted)
{
    TestDatabase tdb;
    Connection &conn = tdb.conn();
    // Counts afresh on each call, so before and after can be compared.
    const auto count = [&] {
        return conn.scalar(QStringLiteral("Select count(*) From Notes")).toInt();
    };
    const int before = count();
    try {
        // The outer transaction; the inner one below nests in it.
        db::Transaction tx(conn);
        conn.exec(QStringLiteral("Insert Into Notes (PatID) Values (1)"));
        {
            db::Transaction inner(conn);
            conn.exec(QStringLiteral("Insert Into Notes (PatID) Values (2)"));
            // Committing the inner transaction does not keep its row: the outer one still decides
            // for both.
            inner.commit();
        }
        // Leaves the outer scope without commit, so its destructor must roll back both inserts.
        throw std::runtime_error("fails half way");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(count(), before);
    {
        db::Transaction tx(conn);
        conn.exec(QStringLiteral("Insert Into Notes (PatID) Values (1)"));
        tx.commit();
    }
    EXPECT_EQ(count(), before + 1);
    // A committed transaction leaves none open on the connection.
    EXPECT_FALSE(conn.inTransaction());
}

TEST(Connection, ErrorsCarryTheEnginesMessageAndCode)
{
    TestDatabase tdb;
    try {
        tdb.conn().exec(QStringLiteral("Select NoSuchColumn From Patients"));
        FAIL();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NoSuchColumn")));
        // The code comes from the engine and is never 0 for a failure, and the display text shows
        // it so a user can report it.
        EXPECT_NE(e.code(), 0);
        EXPECT_TRUE(e.displayText().contains(QString::number(e.code())));
    }
}

TEST(Connection, StatementStartedFromThePumpIsRefusedWithTheBusyMessage)
{
    TestDatabase tdb;
    Connection &conn = tdb.conn();
    QString refusal;
    bool pumped = false;
    // The pump tries a second statement while the long one below is running; the refusal is caught
    // inside, so it never reaches the running statement.
    conn.setPump([&] {
        pumped = true;
        try {
            conn.exec(QStringLiteral("Select 1"));
        } catch (const DbError &e) {
            refusal = e.message();
        }
    }, 0);
    // A statement long enough for the progress handler to call the pump.
    conn.scalar(QStringLiteral("With Recursive n(i) As "
                               "(Select 1 Union All Select i+1 From n Where i<200000) "
                               "Select count(*) From n"));
    // Cleared so that later statements in this test do not call the pump.
    conn.setPump({});
    // Without a call to the pump the refusal check below would prove nothing.
    ASSERT_TRUE(pumped);
    // The message text is fixed and must match exactly.
    EXPECT_EQ(refusal, QStringLiteral("Cannot perform nonblocking action, "
                                      "while other nonblocking action is in progress"));
    // The refused call must leave no busy state behind.
    EXPECT_EQ(conn.scalar(QStringLiteral("Select 2")).toInt(), 2)
        << "the connection works again afterwards";
}

TEST(Connection, BackupWhileAnotherConnectionWritesIsConsistent)
{
    TestDatabase tdb;
    Connection &conn = tdb.conn();
    // 500 rows of 200 characters each make a file large enough for the backup to take at least two
    // callbacks.
    for (int i = 0; i < 500; ++i)
        conn.exec(QStringLiteral("Insert Into Notes (PatID, Notes) Values (:p, :n)"),
                  {{QStringLiteral("p"), i},
                   {QStringLiteral("n"), QString(200, QLatin1Char('n'))}});
    Connection writer;
    writer.open(tdb.path());
    const QString copy = tdb.filePath(QStringLiteral("copy.db"));
    int steps = 0;
    // On its second callback the backup lets another connection commit a row into the source, then
    // returns true to carry on.
    conn.backupTo(copy, 2, [&](int, int) {
        if (++steps == 2)
            writer.exec(QStringLiteral("Insert Into Notes (PatID) Values (9999)"));
        return true;
    });
    Connection check;
    check.open(copy);
    const int copied = check.scalar(QStringLiteral("Select count(*) From Notes")).toInt();
    const int now = conn.scalar(QStringLiteral("Select count(*) From Notes")).toInt();
    EXPECT_EQ(check.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
              QStringLiteral("ok"));
    // The copy is whole and holds the rows of the source either before or after that commit: the
    // same count, or one row less.
    EXPECT_TRUE(copied == now || copied == now - 1) << copied << " of " << now;
}

TEST(Connection, ProgramFunctionsOutliveAReopenUntilRemoved)
{
    TestDatabase tdb;
    Connection &conn = tdb.conn();
    // Doubles a single integer; for any other argument it returns bytes, which read back as text.
    conn.addFunction(QStringLiteral("Twice"), [](std::span<const db::PackedRow::Cell> args) {
        return args.size() == 1 && args[0].type == db::PackedRow::Cell::Type::Integer
                   ? QVariant(args[0].integer * 2)
                   : QVariant(QByteArray("not a whole number"));
    });
    EXPECT_EQ(conn.scalar(QStringLiteral("Select Twice(21)")).toLongLong(), 42);
    EXPECT_EQ(conn.scalar(QStringLiteral("Select Twice('x')")).toString(), "not a whole number");
    const QString path = tdb.path();
    // Closing and opening again must keep the registered function without a new addFunction call.
    conn.close();
    conn.open(path);
    EXPECT_EQ(conn.scalar(QStringLiteral("Select Twice(4)")).toLongLong(), 8);
    conn.removeFunction(QStringLiteral("Twice"));
    // After removal the name is unknown to the engine, so the statement fails.
    EXPECT_THROW(conn.scalar(QStringLiteral("Select Twice(4)")), DbError);
}

// Statements are kept compiled between runs: a run again must see its own parameters only and
// the file open now, and a statement outliving its connection's file must do no harm.
TEST(Connection, StatementRunAgainBindsAfreshAndReadsTheFileOpenNow)
{
    TestDatabase first;
    TestDatabase second;
    // The two files end with different patient counts, so a count shows which file a statement
    // read.
    first.conn().exec(QStringLiteral("Insert Into Patients (FirstName) Values ('Ann')"));
    second.conn().exec(QStringLiteral("Insert Into Patients (FirstName) Values ('Bob'), ('Cy')"));
    const QString count = QStringLiteral("Select count(*) From Patients");
    const QString echo = QStringLiteral("Select :N");

    Connection conn;
    conn.open(first.path());
    EXPECT_EQ(conn.scalar(echo, {{QStringLiteral("N"), 5}}).toInt(), 5);
    // The same text run again without parameters must not keep the 5 bound on the earlier run.
    EXPECT_TRUE(db::SqlValue::isNull(conn.scalar(echo))) << "a value bound before must not stay";
    EXPECT_EQ(conn.scalar(count).toInt(), 1);

    {
        // The same text twice at once: two statements, each stepping its own rows.
        db::Statement outer(conn, QStringLiteral("Select FirstName From Patients"));
        // The outer statement stays open on its first row while others run on the same connection.
        ASSERT_TRUE(outer.next());
        EXPECT_EQ(conn.scalar(count).toInt(), 1);
        // The same SQL text again must give a second statement starting at the first row, not the
        // outer one moved on.
        db::Statement inner(conn, QStringLiteral("Select FirstName From Patients"));
        ASSERT_TRUE(inner.next());
        EXPECT_EQ(inner.value(0).toString(), QStringLiteral("Ann"));
        // The outer statement has its own position: after its single row it ends, however far the
        // inner one stepped.
        EXPECT_FALSE(outer.next());
    }

    // Compiled and stepped on the first file, then kept past the switch to the second.
    auto outliving = std::make_unique<db::Statement>(conn, count);
    ASSERT_TRUE(outliving->next());
    conn.open(second.path());
    // Destroyed only after the reopen, so its cleanup runs against a connection that now has
    // another file open.
    outliving.reset();
    // 2 shows that the cached count statement reads the second file, not the first.
    EXPECT_EQ(conn.scalar(count).toInt(), 2);
    conn.close();
    // A closed connection refuses statements instead of running them on the old file.
    EXPECT_THROW(conn.scalar(count), DbError);
}

// A sub-select read once, as a table of its own, only while the scope lasts: the engine's
// own setting is back after it (nested scopes too, and after a reopen), the statement kept
// compiled meanwhile is not run with the other plan, and the rows are the same either way.
TEST(Connection, SubSelectsRunOnce_OnlyWithinTheScope)
{
    TestDatabase tdb;
    Connection &conn = tdb.conn();
    conn.exec(QStringLiteral("Insert Into Patients (FirstName) Values ('Cy'), ('Ann'), ('Bob')"));
    const QString sql = QStringLiteral("Select FirstName From (Select PatID, FirstName From "
                                       "Patients Where PatID > 0) Order By FirstName");
    // Returns true when the plan lists the sub-select as a step of its own, that is, when it is
    // not merged into the outer select.
    const auto runsOnItsOwn = [&] {
        // Unmerged, the engine's plan names the sub-select as a step of its own.
        db::Statement plan(conn, QStringLiteral("Explain Query Plan ") + sql);
        QStringList steps;
        while (plan.next())
            steps << plan.value(QStringLiteral("detail")).toString();
        // The detail texts are joined so that a single search covers every step of the plan.
        return steps.join(u'|').contains(QStringLiteral("subquery"), Qt::CaseInsensitive);
    };
    const QVariantList rows = {QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cy")};

    // Merging is the connection's default.
    EXPECT_TRUE(conn.mergesSubSelects());
    EXPECT_FALSE(runsOnItsOwn());
    EXPECT_EQ(conn.column(sql), rows);
    {
        // While this object lives, sub-selects are kept unmerged.
        const Connection::SubSelectsOnce once(conn);
        EXPECT_FALSE(conn.mergesSubSelects());
        EXPECT_TRUE(runsOnItsOwn());
        EXPECT_EQ(conn.column(sql), rows);
        {
            // A nested scope; its end must restore the outer scope's setting, not the default.
            const Connection::SubSelectsOnce again(conn);
            EXPECT_TRUE(runsOnItsOwn());
        }
        // Still unmerged after the inner scope ends, because the outer scope is still alive.
        EXPECT_FALSE(conn.mergesSubSelects());
        EXPECT_TRUE(runsOnItsOwn());
    }
    // Merging returns when the last scope ends, and the rows are the same under both plans.
    EXPECT_TRUE(conn.mergesSubSelects());
    EXPECT_FALSE(runsOnItsOwn());
    EXPECT_EQ(conn.column(sql), rows);

    const QString path = tdb.path();
    // Turned off directly this time, not by a scope, so the reopen below must reset it.
    conn.setMergesSubSelects(false);
    conn.close();
    conn.open(path);
    // The reopen restores merging, so the setting does not carry over to the next file.
    EXPECT_TRUE(conn.mergesSubSelects());
    EXPECT_FALSE(runsOnItsOwn());
}
