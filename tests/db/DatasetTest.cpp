/*
 * Exercises db::Dataset, a list of query rows with a current row, against a TestDatabase filled by
 * each fixture. The first tests cover details that follow a master's current row, filters, edits
 * written back by key, failed posts, refresh, reopenAt, cached updates and memory tables.
 * DatasetModel's number text and copying a query's rows into a memory table are covered as well.
 * The windowed tests compare a list read in blocks (setWindow), optionally with sums, a view and
 * key stretches from KeyParts, against the same SQL read whole. The whole read must give the same
 * rows at the same places, the same sums and the same groups, in any read order and while rows
 * change, move or are committed by another connection.
 */
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/DatasetModel.h"
#include "db/KeyParts.h"
#include "db/ReadAside.h"
#include "db/Money.h"
#include "db/SqlValue.h"
#include "db/Statement.h"
#include "support/CommitMeanwhile.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <atomic>
#include <gtest/gtest.h>
#include <map>

using db::Dataset;

namespace {

// Inserts with a fixed last name and returns the engine's new PatID, which the tests use as the
// patient's key.
qlonglong addPatient(db::Connection &conn, const QString &first, const QString &date)
{
    conn.exec(QStringLiteral("Insert Into Patients (FirstName, LastName, Date) "
                             "Values (:f, 'X', :d)"),
              {{QStringLiteral("f"), first}, {QStringLiteral("d"), date}});
    return conn.lastInsertId();
}

void addNote(db::Connection &conn, qlonglong patId, const QString &text)
{
    // A note belongs to its patient through PatID, the key the detail datasets filter on.
    conn.exec(QStringLiteral("Insert Into Notes (PatID, Notes) Values (:p, :n)"),
              {{QStringLiteral("p"), patId}, {QStringLiteral("n"), text}});
}

class DatasetTest : public ::testing::Test
{
protected:
    // Dates run against insertion order, so "Order By Date Desc" lists the patients in the order
    // added here. The first patient gets two notes, the second one, the third none.
    void SetUp() override
    {
        ann = addPatient(conn(), QStringLiteral("Ann"), QStringLiteral("2024-01-03"));
        bob = addPatient(conn(), QStringLiteral("Bob"), QStringLiteral("2024-01-02"));
        cy = addPatient(conn(), QStringLiteral("Cy"), QStringLiteral("2024-01-01"));
        addNote(conn(), ann, QStringLiteral("a1"));
        addNote(conn(), ann, QStringLiteral("a2"));
        addNote(conn(), bob, QStringLiteral("b1"));
    }
    db::Connection &conn() { return tdb.conn(); }

    TestDatabase tdb;
    // Keys of the three patients, set in SetUp.
    qlonglong ann = 0, bob = 0, cy = 0;
};

} // namespace

TEST_F(DatasetTest, DetailFollowsTheMastersCurrentRow)
{
    Dataset patients(&conn(), QStringLiteral("Select * From Patients Order By Date Desc"));
    Dataset notes(&conn(), QStringLiteral("Select * From Notes Where PatID=:PatID Order By ID"));
    // Maps the detail's :PatID parameter to the master's field, written here in lower case, so the
    // lookup must ignore case.
    notes.setMaster(&patients, {{QStringLiteral("PatID"), QStringLiteral("patid")}});
    patients.open();
    // The detail is opened after the master so it can read the master's current PatID.
    notes.open();
    EXPECT_EQ(patients.value(QStringLiteral("FirstName")).toString(), QStringLiteral("Ann"));
    // The master starts on the first patient, who has two notes.
    EXPECT_EQ(notes.rowCount(), 2);

    QSignalSpy followed(&notes, &Dataset::currentChanged);
    // Moving the master reruns the detail for the second patient and signals its new current row.
    patients.next();
    EXPECT_EQ(notes.rowCount(), 1);
    EXPECT_EQ(notes.value(QStringLiteral("Notes")).toString(), QStringLiteral("b1"));
    EXPECT_GE(followed.count(), 1);
    // The third patient has no notes: the detail is empty, has no current row (-1), and reads Null
    // instead of throwing.
    patients.next();
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_EQ(notes.currentRow(), -1);
    EXPECT_TRUE(db::SqlValue::isNull(notes.value(QStringLiteral("Notes"))));
}

// The master moves from a handler run while a long statement holds the connection: the detail's
// query is refused, and the detail must then show none of the previous patient's rows, and
// follow the master again at its next move.
TEST_F(DatasetTest, DetailRefusedWhileTheConnectionIsBusyShowsNoRowsOfTheOldMaster)
{
    Dataset patients(&conn(), QStringLiteral("Select * From Patients Order By Date Desc"));
    Dataset notes(&conn(), QStringLiteral("Select * From Notes Where PatID=:PatID Order By ID"));
    // Unlike the earlier test, the field name here has the same case as the parameter.
    notes.setMaster(&patients, {{QStringLiteral("PatID"), QStringLiteral("PatID")}});
    patients.open();
    notes.open();
    ASSERT_EQ(notes.rowCount(), 2);

    bool refused = false;
    // Runs from inside the long statement below and moves the master once, only from row 0; the
    // detail's rerun is then refused and the refusal surfaces from next().
    conn().setPump([&] {
        if (patients.currentRow() != 0)
            return;
        try {
            patients.next();
        } catch (const db::DbError &) {
            refused = true;
        }
    }, 0);
    conn().scalar(QStringLiteral("With Recursive n(i) As (Select 1 Union All Select i+1 From n "
                                 "Where i<200000) Select count(*) From n"));
    conn().setPump({});

    // Without a refusal the checks below would only repeat the earlier test.
    ASSERT_TRUE(refused);
    // The master's move itself stands even though the detail could not follow.
    ASSERT_EQ(patients.value(QStringLiteral("FirstName")).toString(), QStringLiteral("Bob"));
    // Whatever the detail holds after the refusal, it must not be the first patient's notes.
    for (int row = 0; row < notes.rowCount(); ++row)
        EXPECT_NE(notes.value(row, QStringLiteral("PatID")).toLongLong(), ann);
    // Moving back and forth once the connection is free makes the detail follow again.
    patients.prior();
    patients.next();
    ASSERT_EQ(notes.rowCount(), 1);
    EXPECT_EQ(notes.value(QStringLiteral("Notes")).toString(), QStringLiteral("b1"));
}

TEST_F(DatasetTest, FilterKeepsTheCurrentRowWhenItStillPasses)
{
    Dataset patients(&conn(), QStringLiteral("Select * From Patients Order By Date Desc"));
    patients.open();
    // 'bob' finds the row holding 'Bob'.
    patients.locate(QStringLiteral("FirstName"), QStringLiteral("bob"), true);
    ASSERT_EQ(patients.value(QStringLiteral("PatID")).toLongLong(), bob);

    // The current row still passes the filter, so it stays current and becomes row 0.
    patients.setFilter([](const Dataset::RowView &row) {
        return row.value(QStringLiteral("FirstName")).toString() != QLatin1String("Ann");
    });
    EXPECT_EQ(patients.rowCount(), 2);
    EXPECT_EQ(patients.value(QStringLiteral("PatID")).toLongLong(), bob);
    EXPECT_EQ(patients.currentRow(), 0);

    // The current row fails this filter, so the position moves to the one row that passes.
    patients.setFilter([](const Dataset::RowView &row) {
        return row.value(QStringLiteral("FirstName")).toString() == QLatin1String("Cy");
    });
    EXPECT_EQ(patients.rowCount(), 1);
    EXPECT_EQ(patients.value(QStringLiteral("PatID")).toLongLong(), cy);

    // Clearing the filter keeps the current row, now at its unfiltered place.
    patients.clearFilter();
    EXPECT_EQ(patients.rowCount(), 3);
    EXPECT_EQ(patients.value(QStringLiteral("PatID")).toLongLong(), cy);
}

TEST_F(DatasetTest, EditsAreWrittenBackByKeyWhateverTheOtherColumnsHold)
{
    // Columns holding Null and a real that does not round-trip through text would defeat a
    // write-back that compares every column.
    conn().exec(QStringLiteral("Insert Into Accounts (PatID, Dep, Note) Values (:p, :dep, Null)"),
                {{QStringLiteral("p"), ann}, {QStringLiteral("dep"), 0.1 + 0.2}});
    // A second row identical to the first, so that only the ID can tell them apart.
    conn().exec(QStringLiteral("Insert Into Accounts (PatID, Dep, Note) Values (:p, :dep, Null)"),
                {{QStringLiteral("p"), ann}, {QStringLiteral("dep"), 0.1 + 0.2}});
    Dataset ledger(&conn(), QStringLiteral("Select * From Accounts Where PatID=:p Order By ID"));
    ledger.setParam(QStringLiteral("p"), ann);
    ledger.open();
    ASSERT_EQ(ledger.rowCount(), 2);
    // The key field is found without being named.
    EXPECT_EQ(ledger.keyField(), QStringLiteral("ID"));

    ledger.setValue(QStringLiteral("Note"), QStringLiteral("paid"));
    ledger.setValue(QStringLiteral("Wit"), 2.5);
    // Posting writes only the changed fields of the current row, addressed by its ID; the count of
    // 1 shows the identical row was left alone.
    ledger.post();
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral(
                      "Select count(*) From Accounts Where Note='paid' And Wit=2.5"))
                  .toInt(),
              1)
        << "exactly the edited row";

    // Setting a value back to Null writes Null.
    ledger.setValue(QStringLiteral("Note"), QVariant());
    // The first row's Note goes back to Null, so both rows now match Note Is Null.
    ledger.post();
    EXPECT_EQ(
        conn().scalar(QStringLiteral("Select count(*) From Accounts Where Note Is Null")).toInt(),
        2);

    // An insert takes its key from the engine and reads the table's defaults back.
    ledger.append();
    // PatID and Dep are set; ID and ClrIndx are left to the engine and read back after the insert.
    ledger.setValue(QStringLiteral("PatID"), ann);
    ledger.setValue(QStringLiteral("Dep"), 7.5);
    ledger.post();
    const qlonglong newId = ledger.value(QStringLiteral("ID")).toLongLong();
    // The key assigned by the engine is the largest ID in the table.
    EXPECT_EQ(newId, conn().scalar(QStringLiteral("Select max(ID) From Accounts")).toLongLong());
    EXPECT_EQ(ledger.value(QStringLiteral("ClrIndx")).toInt(), 0);
    EXPECT_EQ(ledger.rowCount(), 3);

    // Removes the current row, the one just inserted, from the table and from the list.
    ledger.remove();
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("Select count(*) From Accounts Where ID=:id"),
                          {{QStringLiteral("id"), newId}})
                  .toInt(),
              0);
    EXPECT_EQ(ledger.rowCount(), 2);
}

TEST_F(DatasetTest, FailedPostKeepsTheEditAndReportsIt)
{
    Dataset notes(&conn(), QStringLiteral("Select * From Notes Order By ID"));
    notes.open();
    const qlonglong id = notes.value(QStringLiteral("ID")).toLongLong();
    // An edit is pending on the first note, and the same row is then deleted behind the dataset's
    // back.
    notes.setValue(QStringLiteral("Notes"), QStringLiteral("changed"));
    conn().exec(QStringLiteral("Delete From Notes Where ID=:id"), {{QStringLiteral("id"), id}});
    // The update finds no row and post throws; the dataset stays in Edit and keeps the typed
    // value.
    EXPECT_THROW(notes.post(), db::DbError);
    EXPECT_EQ(notes.state(), Dataset::State::Edit);
    EXPECT_EQ(notes.value(QStringLiteral("Notes")).toString(), QStringLiteral("changed"));
    // Cancel goes back to the value read at open.
    notes.cancel();
    EXPECT_EQ(notes.value(QStringLiteral("Notes")).toString(), QStringLiteral("a1"));
}

TEST_F(DatasetTest, RefreshKeepsTheCurrentRowByKey)
{
    Dataset patients(&conn(), QStringLiteral("Select * From Patients Order By Date Desc"));
    patients.open();
    // The current row is found by key, not by position.
    patients.locate(QStringLiteral("PatID"), bob);
    // The new patient's date puts it at row 0, which pushes the current row from 1 to 2.
    addPatient(conn(), QStringLiteral("Dee"), QStringLiteral("2025-01-01")); // sorts first
    patients.refresh();
    EXPECT_EQ(patients.rowCount(), 4);
    EXPECT_EQ(patients.value(QStringLiteral("PatID")).toLongLong(), bob);
    EXPECT_EQ(patients.currentRow(), 2);

    conn().exec(QStringLiteral("Delete From Patients Where PatID=:id"),
                {{QStringLiteral("id"), bob}});
    // The current key is gone, so the position stays at row 2, now held by the row that sorted
    // after it.
    patients.refresh();
    EXPECT_EQ(patients.rowCount(), 3);
    EXPECT_EQ(patients.currentRow(), 2) << "a vanished row leaves the position";
}

TEST_F(DatasetTest, ReopenAtTellsFollowersOnceOfTheChosenRow_AndAFailureChangesNothing)
{
    Dataset patients(&conn(), QStringLiteral("Select * From Patients Order By PatID"));
    // With cached updates on, the appended row below is held, never written.
    patients.setCachedUpdates(true);
    patients.open();
    patients.append(); // a new row left unsaved
    // Added after open, so only a new read of the table shows it.
    const qlonglong dee = addPatient(conn(), QStringLiteral("Dee"), QStringLiteral("2025-01-01"));
    std::vector<qlonglong> told;
    // Records the PatID at each signal, to count how often followers are told and of which row.
    QObject::connect(&patients, &Dataset::currentChanged, &patients, [&] {
        told.push_back(patients.value(QStringLiteral("PatID")).toLongLong());
    });
    const QString byDate = QStringLiteral("Select * From Patients Order By Date Desc");
    // Changes the SQL, reads again and moves to the third patient; followers are told once, of
    // that row only, with no row passed on the way.
    patients.reopenAt(byDate, QStringLiteral("PatID"), cy);
    EXPECT_EQ(told, std::vector<qlonglong>{cy});
    EXPECT_EQ(patients.rowCount(), 4);
    // The patient added after open is read, and first by date; the unsaved append is gone, leaving
    // four rows and nothing pending.
    EXPECT_EQ(patients.value(0, QStringLiteral("PatID")).toLongLong(), dee);
    EXPECT_EQ(patients.state(), Dataset::State::Browse);
    EXPECT_FALSE(patients.hasPendingUpdates());
    EXPECT_EQ(patients.sql(), byDate);

    told.clear();
    // The new SQL fails, so nothing is signalled and the dataset keeps its SQL, rows and current
    // row as they were.
    EXPECT_THROW(patients.reopenAt(QStringLiteral("Select * From Nowhere"),
                                   QStringLiteral("PatID"), ann),
                 db::DbError);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(patients.sql(), byDate);
    EXPECT_EQ(patients.value(QStringLiteral("PatID")).toLongLong(), cy);
    EXPECT_EQ(patients.rowCount(), 4);
}

TEST_F(DatasetTest, CachedUpdatesAreHeldAndAppliedTogether)
{
    Dataset notes(&conn(), QStringLiteral("Select * From Notes Order By ID"));
    // Every change below is held until applyUpdates.
    notes.setCachedUpdates(true);
    notes.open();
    notes.setValue(QStringLiteral("Notes"), QStringLiteral("a1 changed"));
    notes.post();
    // The second note becomes current and is removed, held like the edit before it.
    notes.next();
    notes.remove();
    notes.append();
    notes.setValue(QStringLiteral("PatID"), cy);
    notes.setValue(QStringLiteral("Notes"), QStringLiteral("c1"));
    // A new note for the third patient, held as an insert.
    notes.post();
    EXPECT_TRUE(notes.hasPendingUpdates());
    // The table still holds the notes as read at open.
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("Select group_concat(Notes, ',') From "
                                         "(Select Notes From Notes Order By ID)"))
                  .toString(),
              QStringLiteral("a1,a2,b1")) << "nothing written before applyUpdates";

    // One failing row stops the whole apply: nothing is written and the changes stay held.
    conn().exec(QStringLiteral("Delete From Notes Where Notes='a1'"));
    // The edit's row was deleted, so the apply fails; the removal and insert held beside it are
    // not written either.
    EXPECT_THROW(notes.applyUpdates(), db::DbError);
    EXPECT_TRUE(notes.hasPendingUpdates());
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("Select group_concat(Notes, ',') From "
                                         "(Select Notes From Notes Order By ID)"))
                  .toString(),
              QStringLiteral("a2,b1"));

    // cancelUpdates drops every held change, and refresh reads the table as it is now, without
    // 'a1'.
    notes.first();
    notes.cancelUpdates();
    notes.refresh();
    EXPECT_FALSE(notes.hasPendingUpdates());
    notes.locate(QStringLiteral("Notes"), QStringLiteral("b1"));
    notes.setValue(QStringLiteral("Notes"), QStringLiteral("b1 changed"));
    notes.post();
    // A new held change is recorded after a cancel and refresh.
    EXPECT_TRUE(notes.hasPendingUpdates()) << "a change held after the list was found unchanged";
    // With nothing in the way, the apply writes the change and no change is left held.
    notes.applyUpdates();
    EXPECT_FALSE(notes.hasPendingUpdates());
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("Select count(*) From Notes Where Notes='b1 changed'"))
                  .toInt(),
              1);
}

TEST_F(DatasetTest, PendingDetailEditIsWrittenForTheRowItWasMadeOn)
{
    Dataset patients(&conn(), QStringLiteral("Select * From Patients Order By Date Desc"));
    Dataset notes(&conn(), QStringLiteral("Select * From Notes Where PatID=:PatID Order By ID"));
    notes.setMaster(&patients, {{QStringLiteral("PatID"), QStringLiteral("PatID")}});
    patients.open();
    notes.open();
    // The edit is left unposted on the first patient's first note.
    notes.setValue(QStringLiteral("Notes"), QStringLiteral("a1 edited"));
    patients.next(); // the current patient changes while the note is being edited
    // The edit reached the table under the patient it was made on, not under the patient current
    // after the move.
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("Select PatID From Notes Where Notes='a1 edited'"))
                  .toLongLong(),
              ann);
}

TEST(DatasetMemory, MemoryTableHoldsRowsAndSums)
{
    // A table held in memory with these two columns and no connection.
    auto table = Dataset::makeMemoryTable({QStringLiteral("Name"), QStringLiteral("Amount")});
    for (const auto &[name, amount] :
         {std::pair{"a", QVariant(10.1)}, {"b", QVariant(20.2)}, {"c", QVariant()}}) {
        table->append();
        table->setValue(QStringLiteral("Name"), QString::fromLatin1(name));
        table->setValue(QStringLiteral("Amount"), amount);
        table->post();
    }
    EXPECT_EQ(table->rowCount(), 3);
    // The field is named in lower case; 10.1 + 20.2 gives 30.3 within the tolerance, and the Null
    // adds nothing.
    EXPECT_NEAR(table->sum(QStringLiteral("amount")), 30.3, 1e-9);
    // count counts only non-Null values: 2 of 3 rows.
    EXPECT_EQ(table->count(QStringLiteral("Amount")), 2);
    table->first();
    // Removing the first row makes the next one current.
    table->remove();
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->value(QStringLiteral("Name")).toString(), QStringLiteral("b"));
}

TEST_F(DatasetTest, CopyIntoMemoryTable_MatchesColumnsByName_DropsAnEdit_AndKeepsReadOnly)
{
    Dataset patients(&conn(),
                     QStringLiteral("Select PatID, FirstName From Patients Order By PatID"));
    patients.open();
    // "Note" is none of the query's columns; "Date" is left out of the query.
    auto copy = Dataset::makeMemoryTable(
        {QStringLiteral("firstname"), QStringLiteral("Note"), QStringLiteral("PatID")});
    copy->append();
    // An append with a typed, unposted value; the copy below must discard it.
    copy->setValue(QStringLiteral("Note"), QStringLiteral("typed, never posted"));
    // Set before the copy, to show that copying fills a read-only table and leaves it read-only.
    copy->setReadOnly(true);
    QSignalSpy inserted(copy.get(), &Dataset::rowInserted);
    QSignalSpy reset(copy.get(), &Dataset::rowsReset);

    // Replaces the copy's rows with the query's rows, in the query's order.
    copy->copyRowsFrom(patients);

    ASSERT_EQ(copy->rowCount(), 3);
    EXPECT_EQ(copy->state(), Dataset::State::Browse);
    // After the copy, the first row is current and the table is in Browse.
    EXPECT_EQ(copy->currentRow(), 0);
    QStringList names;
    for (int row = 0; row < copy->rowCount(); ++row) {
        names << copy->value(row, QStringLiteral("FirstName")).toString();
        EXPECT_TRUE(copy->value(row, QStringLiteral("Note")).isNull());
    }
    EXPECT_EQ(names, QStringList({"Ann", "Bob", "Cy"}));
    EXPECT_EQ(copy->value(2, QStringLiteral("PatID")).toLongLong(), cy);
    EXPECT_TRUE(copy->isReadOnly());
    // Views re-read the copy once, not a row at a time.
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(reset.count(), 1);
}

TEST(DatasetModelText, NumbersShowWithoutNoise)
{
    struct Case {
        QVariant value;
        const char *text;
    } cases[] = {
        {QVariant(200.0), "200"}, {QVariant(7.5), "7.5"}, {QVariant(0.1 + 0.2), "0.3"},
        {QVariant(1234567.0), "1234567"}, {QVariant(qlonglong(42)), "42"}, {QVariant(), ""},
        {QVariant(1234567.25), "1234567.25"},
        {QVariant(-0.0), "0"},
        {QVariant(1234567.89), "1234567.89"}, {QVariant(10.1 + 20.2), "30.3"},
        {QVariant(-98765432109.87), "-98765432109.87"}, {QVariant(1e20), "100000000000000000000"},
        {QVariant(0.0125), "0.0125"}, {QVariant(1.0 / 3), "0.333333333333333"},
    };
    // The locale groups thousands, yet the expected texts have no grouping, so displayText leaves
    // it out.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // groups thousands
    for (const Case &c : cases)
        EXPECT_EQ(db::DatasetModel::displayText(c.value), QString::fromLatin1(c.text)) << c.text;
    // The decimal separator follows the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(db::DatasetModel::displayText(QVariant(7.5)), QStringLiteral("7,5"));
    // Back to the C locale, so the other tests run with the default separator.
    QLocale::setDefault(QLocale::c());
}

namespace {

// A few thousand ledger rows: many on the same day (the key decides their order), amounts
// whose cents do not add up exactly as binary fractions, some without an amount.
class WindowedDatasetTest : public ::testing::Test
{
protected:
    // The number of ledger rows written by SetUp.
    static constexpr int Rows = 3000;

    void SetUp() override
    {
        // The inserts go in one transaction, committed below, so SetUp writes all rows together.
        db::Transaction tx(conn());
        for (int i = 0; i < Rows; ++i) {
            // Dates spread over 900 days from 2015-01-01, about 3.3 rows a day; for example i=1
            // gives 7919 % 900 = 719 days. Many rows share a date, so the ID settles their order.
            const QString date = QDate(2015, 1, 1).addDays((i * 7919) % 900).toString(Qt::ISODate);
            const QVariant dep =
                i % 13 == 0 ? QVariant() : QVariant(double(i % 97) + 0.1 * (i % 10));
            conn().exec(QStringLiteral("Insert Into Accounts (Date, Dep, Wit, AccName, Posted) "
                                       "Values (:d, :dep, :wit, :n, :p)"),
                        {{QStringLiteral("d"), date},
                         {QStringLiteral("dep"), dep},
                         {QStringLiteral("wit"), 0.01 * (i % 7)},
                         {QStringLiteral("n"), QStringLiteral("name %1").arg(i % 11)},
                         {QStringLiteral("p"), i % 5 == 0 ? 1 : 0}});
        }
        tx.commit();
    }
    db::Connection &conn() { return tdb.conn(); }

    // The window of a list of Accounts keyed by ID in the given order, read in key stretches of
    // the table.
    static db::ListWindow accountsWindow(const QString &order,
                                         const QString &from = QStringLiteral("From Accounts"))
    {
        // The FROM clause, the key field, the list's order and the table whose key is split into
        // stretches.
        return {from, QStringLiteral("ID"), order, QStringLiteral("Accounts")};
    }

    // Rows read from the last to the first, each block read from its end.
    static void expectSameRowsReadBackwards(const Dataset &whole, const Dataset &window)
    {
        std::vector<int> order;
        // Row numbers from the last down to 0.
        for (int row = whole.rowCount() - 1; row >= 0; --row)
            order.push_back(row);
        expectSameRows(whole, window, order);
    }

    static void expectSameRows(const Dataset &whole, const Dataset &window,
                               const std::vector<int> &readOrder)
    {
        // Count and field names must match before any value is compared.
        ASSERT_EQ(window.rowCount(), whole.rowCount());
        ASSERT_EQ(window.fieldNames(), whole.fieldNames());
        for (const int row : readOrder) {
            for (int col = 0; col < whole.fieldCount(); ++col) {
                // Values are compared in the given order, so the window reads its blocks in that
                // order; the first mismatch ends the test.
                ASSERT_EQ(window.valueAt(row, col), whole.valueAt(row, col))
                    << "row " << row << " " << whole.fieldName(col).toStdString();
            }
        }
    }

    TestDatabase tdb;
};

} // namespace

TEST_F(WindowedDatasetTest, ReadInBlocksInAnyOrder_GivesTheWholeReadsRowsAndExactSums)
{
    const struct
    {
        const char *where;
        // Selects how the rows are visited in the read below.
        bool jumping; // from the end backwards, then here and there, else first to last
    } cases[] = {
        {"", false},
        {"", true},
        {" Where coalesce(Posted,0)=0 And Date>='2015-03-01' And Date<'2016-09-01'", true},
        {" Where AccName Like '%3%'", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.where) + (c.jumping ? " jumping" : " in order"));
        const QString where = QString::fromLatin1(c.where);
        const QString sql = QStringLiteral("Select * From Accounts") + where
                            + QStringLiteral(" Order By Date, ID");
        Dataset whole(&conn(), sql);
        whole.open();
        Dataset window(&conn(), sql);
        // Not Indexed makes the engine scan the table rather than use an index.
        window.setWindow({QStringLiteral("From Accounts Not Indexed") + where,
                          QStringLiteral("ID")});
        // Dep and Wit are summed exactly; the last entry, marked true, counts Dep's non-Null
        // values instead of summing them.
        window.setWindowSums({{QStringLiteral("Dep"), Dataset::SumKind::Minor},
                              {QStringLiteral("Wit"), Dataset::SumKind::Minor},
                              {QStringLiteral("Dep"), Dataset::SumKind::Minor, 0, 0, 0, true}});
        window.open();

        std::vector<int> order;
        // Jumping visits rows in steps of -7 modulo the count: with 3000 rows, 2999 * 7 % 3000 =
        // 2993, then 2986, and so on. Since 7 and 3000 share no factor, each row is visited once.
        for (int row = 0; row < whole.rowCount(); ++row)
            order.push_back(c.jumping ? (whole.rowCount() - 1 - row) * 7 % whole.rowCount()
                                      : row);
        expectSameRows(whole, window, order);

        ASSERT_EQ(window.windowSums().size(), 3u);
        for (const Dataset::WindowSum &sum : window.windowSums()) {
            // The reference sum adds each Dep or Wit of the whole read in minor units and counts
            // the non-Null ones.
            qint64 exact = 0;
            qint64 count = 0;
            for (int row = 0; row < whole.rowCount(); ++row) {
                const QVariant value = whole.value(row, sum.field);
                exact += Money::fromStored(value).minor();
                count += db::SqlValue::isNull(value) ? 0 : 1;
            }
            // A counted entry is checked by its count; every other entry by its exact sum.
            if (sum.counted)
                EXPECT_EQ(sum.count, count) << sum.field.toStdString();
            else
                EXPECT_EQ(sum.exact, exact) << sum.field.toStdString();
        }
    }
}

// The copy a write-through grid edits: rows it deletes and rows written after it was read must
// not shift the blocks it has still to read.
TEST_F(WindowedDatasetTest, CopyKeepsItsRowsWhileTheTableChangesUnderIt)
{
    const QString sql = QStringLiteral("Select * From Accounts Order By Date, ID");
    Dataset whole(&conn(), sql);
    whole.open();
    // A memory table without columns takes its columns from the query given to loadWindow.
    auto copy = Dataset::makeMemoryTable({});
    // Fills the copy from the query in blocks, keyed by ID, on this connection.
    copy->loadWindow(&conn(), sql, {}, {QStringLiteral("From Accounts"), QStringLiteral("ID")});
    ASSERT_EQ(copy->rowCount(), Rows);

    // The third row leaves the copy and the table, as a delete in the grid does.
    const qlonglong removedId = copy->valueAt(2, 0).toLongLong();
    // Deletes the third row from the copy here, and from the table just below.
    copy->moveTo(2);
    copy->remove();
    conn().exec(QStringLiteral("Delete From Accounts Where ID=:id"),
                {{QStringLiteral("id"), removedId}});
    // Rows written meanwhile sort among those not read yet.
    conn().exec(QStringLiteral("Insert Into Accounts (Date, Dep) Values ('2015-01-01', 1)"));
    // Both new rows have dates among rows not yet read into the copy, so they must not appear in
    // it.
    conn().exec(QStringLiteral("Insert Into Accounts (Date, Dep) Values ('2015-06-01', 2)"));

    ASSERT_EQ(copy->rowCount(), Rows - 1);
    // Read from the end, so most blocks are fetched after the changes. Copy rows below 2 match the
    // whole read directly; later ones are one place further on in it.
    for (int row = copy->rowCount() - 1; row >= 0; --row) {
        const int wholeRow = row < 2 ? row : row + 1;
        ASSERT_EQ(copy->valueAt(row, 0), whole.valueAt(wholeRow, 0)) << "row " << row;
        // Dep is compared as text, so a Null must stay Null and not turn into 0.
        ASSERT_EQ(copy->value(row, QStringLiteral("Dep")).toString(),
                  whole.value(wholeRow, QStringLiteral("Dep")).toString());
    }
}

// Rows that move in the order or leave the list once it is open, by an edit here or at another
// desk, must not shift the blocks still to be read: every row is shown once.
TEST_F(WindowedDatasetTest, RowsMovedOrRemovedAfterOpenAreEachShownOnceInTheirPlace)
{
    const QString unposted = QStringLiteral(" Where coalesce(Posted,0)=0");
    const struct
    {
        // A label for the trace output.
        const char *what;
        bool onlyUnposted;
        // The place in the list, as read at open, of the row to change.
        int row;           // its place in the list at open
        const char *field; // set here through the list, or by another desk when by is set
        // The value written into the field.
        QVariant value;
        bool byOtherDesk;
        bool removed; // deleted by another desk instead
    } cases[] = {
        {"dated last", false, 10, "Date", QStringLiteral("2099-01-01"), false, false},
        {"dated first", false, 2900, "Date", QStringLiteral("2000-01-01"), false, false},
        {"posted", true, 10, "Posted", 1, false, false},
        {"dated first elsewhere", false, 2000, "Date", QStringLiteral("2000-01-01"), true, false},
        {"deleted elsewhere", false, 1500, "", QVariant(), true, true},
    };
    for (const auto &c : cases) {
        for (const bool jumping : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (jumping ? " jumping" : " in order"));
            // Never committed: its destructor undoes the change, so each case starts from the
            // table SetUp wrote.
            db::Transaction tx(conn()); // undone at the end of the case
            const QString where = c.onlyUnposted ? unposted : QString();
            const QString sql = QStringLiteral("Select * From Accounts") + where
                                + QStringLiteral(" Order By Date, ID");
            Dataset whole(&conn(), sql);
            whole.open();
            Dataset window(&conn(), sql);
            window.setWindow({QStringLiteral("From Accounts") + where, QStringLiteral("ID")});
            window.open();
            // Reading the first row opens the window before any change is made.
            ASSERT_EQ(window.valueAt(0, 0), whole.valueAt(0, 0));

            // The key of the row at the chosen place, taken from the whole read made before the
            // change.
            const QVariant id = whole.value(c.row, QStringLiteral("ID"));
            const QString field = QString::fromLatin1(c.field);
            if (c.removed) {
                conn().exec(QStringLiteral("Delete From Accounts Where ID=:id"),
                            {{QStringLiteral("id"), id}});
            } else if (c.byOtherDesk) {
                // Another statement on the same connection, not the window, changes the row.
                conn().exec(QStringLiteral("Update Accounts Set %1=:v Where ID=:id").arg(field),
                            {{QStringLiteral("v"), c.value}, {QStringLiteral("id"), id}});
            } else {
                // The edit goes through the window, as a grid edit would.
                ASSERT_TRUE(window.moveTo(c.row));
                window.setValue(field, c.value);
                window.post();
            }

            // Rows edited here keep every row in its place; rows changed elsewhere and not
            // read yet may show where they now sort, but each once, and none left out.
            ASSERT_EQ(window.rowCount(), whole.rowCount());
            // How often each key appears in the window after the change.
            std::map<qlonglong, int> seen;
            for (int i = 0; i < whole.rowCount(); ++i) {
                // Rows are visited in the window's order, or by the same -7 stepping as before.
                const int row = jumping ? (whole.rowCount() - 1 - i) * 7 % whole.rowCount() : i;
                const QVariant shown = window.valueAt(row, 0);
                // After an edit made through the window, every row keeps its place from open.
                if (!c.byOtherDesk) {
                    ASSERT_EQ(shown, whole.valueAt(row, 0)) << "row " << row;
                }
                // A Null key is not counted.
                if (!db::SqlValue::isNull(shown))
                    ++seen[shown.toLongLong()];
            }
            for (int row = 0; row < whole.rowCount(); ++row) {
                const qlonglong key = whole.valueAt(row, 0).toLongLong();
                // Each row read at open appears once; a deleted row does not appear at all.
                ASSERT_EQ(seen[key], row == c.row && c.removed ? 0 : 1) << "ID " << key;
            }
            // No key appears that the whole read does not have.
            EXPECT_EQ(int(seen.size()), whole.rowCount());
            if (!c.byOtherDesk) {
                // The edit is visible at the row where it was made.
                EXPECT_EQ(window.value(c.row, field), c.value);
            }
        }
    }
}

// A grid painted while the connection serves a long statement asks for rows not read yet: they
// show empty instead of failing the paint, and are shown once the statement is over.
TEST_F(WindowedDatasetTest, RowsAskedForDuringALongStatementAreShownAfterIt)
{
    const QString sql = QStringLiteral("Select * From Accounts Order By Date, ID");
    Dataset whole(&conn(), sql);
    whole.open();
    Dataset window(&conn(), sql);
    window.setWindow({QStringLiteral("From Accounts"), QStringLiteral("ID")});
    window.open();
    // Records each row the window reports as changed, with its row number.
    QSignalSpy shown(&window, &Dataset::rowChanged);
    QVariant painted = QStringLiteral("not asked");
    // Reads row 2000, not yet read, while the connection is held.
    conn().setPump([&] { painted = window.valueAt(2000, 0); }, 0);
    {
        // While this object lives, the connection counts as busy with a statement, and serve()
        // calls the pump.
        db::Connection::Busy busy(conn());
        conn().serve();
    }
    // The pump is cleared before events are processed.
    conn().setPump({}, 100);
    // While the connection was busy, the row read as Null instead of failing.
    EXPECT_TRUE(db::SqlValue::isNull(painted));
    // Processing events fetches the row and reports row 2000 as changed; it then matches the whole
    // read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.contains(QVariantList{2000}));
    EXPECT_EQ(window.valueAt(2000, 0), whole.valueAt(2000, 0));
}

// A view narrows and orders a windowed list in the engine; the list's own order ends it. It is
// used only where that order is known: the query's closing Order By, outside brackets and texts.
// Its count, sums and groups are exact, amounts stored as text included.
TEST_F(WindowedDatasetTest, ViewGivesTheRowsGroupsAndSumsOfTheSameQueryReadWhole)
{
    const struct
    {
        // The list's SQL; viewed tells whether the view is expected to apply.
        const char *sql;
        bool viewed;
        bool textAmount;
    } lists[] = {
        {"Select * From Accounts Where AccName <> 'Order By x' Order By Date, ID", true, false},
        {"Select * From Accounts Where AccName <> 'Order By x' Order By Date, ID", true, true},
        {"Select * From Accounts", false, false},
        {"Select * From (Select * From Accounts Order By Date, ID)", false, false},
        {"Select * From Accounts Order By Date, ID Limit 100", false, false},
    };
    const std::vector<Dataset::WindowSum> sums{
        {QStringLiteral("Dep"), Dataset::SumKind::Minor},
        {QStringLiteral("Dep"), Dataset::SumKind::Minor, 0, 0, 0, true}};
    for (const auto &list : lists) {
        SCOPED_TRACE(std::string(list.sql) + (list.textAmount ? " text amount" : ""));
        db::Transaction tx(conn()); // undone at the end of the case
        if (list.textAmount)
            conn().exec(QStringLiteral("Insert Into Accounts (Date, Dep, AccName, Posted) "
                                       "Values ('2015-02-01', '25.5', 'name 3', 0)"));
        Dataset window(&conn(), QString::fromLatin1(list.sql));
        window.setWindow({QStringLiteral("From Accounts"), QStringLiteral("ID")});
        window.setWindowSums(sums);
        // Keeps rows with Dep over 20 that are unposted, ordered by AccName, then Dep descending,
        // then the list's own Date, ID.
        window.setView({QStringLiteral("Dep > 20 And Posted = 0"),
                        {QStringLiteral("AccName"), QStringLiteral("Dep Desc")}, 1});
        window.open();
        ASSERT_EQ(window.showsView(), list.viewed);
        if (!list.viewed)
            continue;
        // The same filter and order written into one query, read whole as the reference.
        Dataset whole(&conn(), QStringLiteral("Select * From Accounts Where AccName <> 'Order By "
                                              "x' And Dep > 20 And Posted = 0 "
                                              "Order By AccName, Dep Desc, Date, ID"));
        whole.open();
        std::map<QString, std::pair<qint64, qint64>> groups; // rows, thousandths
        qint64 exact = 0;
        for (int row = 0; row < whole.rowCount(); ++row) {
            // Money::fromStored reads the stored Dep, text included, as minor units.
            const qint64 minor = Money::fromStored(whole.value(row, QStringLiteral("Dep"))).minor();
            exact += minor;
            auto &group = groups[whole.value(row, QStringLiteral("AccName")).toString()];
            ++group.first;
            group.second += minor;
        }
        ASSERT_EQ(window.windowSums().size(), 2u);
        EXPECT_EQ(window.windowSums()[0].exact, exact);
        EXPECT_EQ(window.windowSums()[1].count, whole.rowCount());
        // Each group is its key, its row count, then one value per requested sum: the exact Dep
        // sum, then the counted Dep.
        const auto read = window.viewGroups({QStringLiteral("AccName")}, sums);
        ASSERT_EQ(read.size(), groups.size());
        for (const auto &group : read) {
            const auto &expected = groups[group[0].toString()];
            EXPECT_EQ(group[1].toLongLong(), expected.first) << group[0].toString().toStdString();
            EXPECT_EQ(group[2].toLongLong(), expected.second);
            EXPECT_EQ(group[3].toLongLong(), expected.first);
        }
        // The window's rows, read from the end, match the reference's rows in order.
        expectSameRowsReadBackwards(whole, window);
    }
}

// A list over a long table counts and sums its rows in stretches of the key side by side: the
// same count, sums and rows as one pass over the table, rows not committed yet included.
TEST_F(WindowedDatasetTest, LongTableInKeyStretches_GivesTheCountSumsAndRowsOfOnePass)
{
    // Makes every ID negative first, so the next update cannot collide with an ID still in use.
    conn().exec(QStringLiteral("Update Accounts Set ID = -ID"));
    // IDs become multiples of 100, leaving room between them for rows inserted later. In the Case,
    // ID is the negative value: ID -1 gives 1 % 17 - 5 = -4, and ID -11 gives Null.
    conn().exec(QStringLiteral("Update Accounts Set ID = -ID * 100, "
                               "PatID = Case When ID % 11 = 0 Then Null Else -ID % 17 - 5 End"));
    // Rows on both sides of each bound between the stretches.
    const db::KeyParts parts =
        db::KeyParts::of(conn(), QStringLiteral("Accounts"), QStringLiteral("ID"));
    // At least two stretches are needed for a bound between them to exist.
    ASSERT_GT(parts.count(), 1);
    for (int i = 0; i + 1 < parts.count(); ++i) {
        // One row at the end bound of each stretch and one just after it; Or Ignore skips an ID
        // that already exists.
        for (const qint64 id : {parts.stretch(i).second, parts.stretch(i).second + 1}) {
            conn().exec(QStringLiteral("Insert Or Ignore Into Accounts (ID, Date, Dep, Wit, "
                                       "PatID, AccName, Posted) Values (:ID, '2015-06-01', "
                                       "100.125, 2.5, 1, 'name 3', 0)"),
                        {{QStringLiteral("ID"), id}});
        }
    }
    const struct
    {
        const char *where;
        bool scan;
        // Rows written, changed and deleted in the open transaction must be counted, as the
        // connection reading them sees them.
        bool uncommitted; // rows written, changed and deleted in an open transaction
    } cases[] = {
        {"", false, false},
        {"", true, false},
        {" Where coalesce(Posted,0)=0 And Date>=:From And Date<'2016-09-01'", true, false},
        {" Where AccName Like '%3%'", false, false},
        {" Where AccName = 'nobody'", true, false},
        {"", true, true},
        {" Where coalesce(Posted,0)=0 And Date>=:From And Date<'2016-09-01'", false, true},
    };
    // Exact money sums of Dep and Wit, a whole-number sum of PatID, a real sum of Dep, and a count
    // of non-Null Dep.
    const std::vector<Dataset::WindowSum> wanted{
        {QStringLiteral("Dep"), Dataset::SumKind::Minor},
        {QStringLiteral("Wit"), Dataset::SumKind::Minor},
        {QStringLiteral("PatID"), Dataset::SumKind::Whole},
        {QStringLiteral("Dep"), Dataset::SumKind::Real},
        {QStringLiteral("Dep"), Dataset::SumKind::Minor, 0, 0, 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.where) + (c.scan ? " scanned" : "")
                     + (c.uncommitted ? " uncommitted" : ""));
        db::Transaction tx(conn()); // undone at the end of the case
        if (c.uncommitted) {
            // ID 50 lies below every multiple of 100 and 9000000 above them, so these rows fall at
            // the two ends of the stretches.
            conn().exec(QStringLiteral(
                "Insert Into Accounts (ID, Date, Dep, Wit, PatID, AccName, Posted) Values "
                "(50, '2015-04-01', 12.345, 1, 3, 'name 3', 0), "
                "(9000000, '2015-04-02', 7, 0.001, -4, 'name 3', 0)"));
            conn().exec(QStringLiteral("Update Accounts Set Dep = 1000.5 Where ID = 150000"));
            conn().exec(QStringLiteral("Delete From Accounts Where ID In (100, 300000)"));
        } else {
            // Committed at once, so these cases read a committed table with no transaction open.
            tx.commit();
        }
        const QString where = QString::fromLatin1(c.where);
        const db::Params params{{QStringLiteral("From"), QStringLiteral("2015-03-01")}};
        const QString sql = QStringLiteral("Select * From Accounts") + where
                            + QStringLiteral(" Order By Date, ID");
        Dataset whole(&conn(), sql);
        whole.setParam(QStringLiteral("From"), QStringLiteral("2015-03-01"));
        whole.open();
        Dataset window(&conn(), sql);
        window.setParam(QStringLiteral("From"), QStringLiteral("2015-03-01"));
        // The scan cases read their stretches through Not Indexed.
        window.setWindow(accountsWindow(QStringLiteral("Order By Date, ID"),
                                        QStringLiteral("From Accounts")
                                            + (c.scan ? QStringLiteral(" Not Indexed") : QString())
                                            + where));
        window.setWindowSums(wanted);
        window.open();

        // The reference in one statement; coalesce makes an empty list sum to 0 rather than Null.
        db::Statement onePass(conn(), QStringLiteral(
            "Select count(*), MoneySum(Dep), MoneySum(Wit), coalesce(sum(PatID), 0), total(Dep), "
            "count(Dep) From Accounts") + where);
        onePass.bind(params);
        ASSERT_TRUE(onePass.next());
        EXPECT_EQ(window.rowCount(), onePass.value(0).toInt());
        ASSERT_EQ(window.windowSums().size(), wanted.size());
        EXPECT_EQ(window.windowSums()[0].exact, onePass.value(1).toLongLong());
        EXPECT_EQ(window.windowSums()[1].exact, onePass.value(2).toLongLong());
        EXPECT_EQ(window.windowSums()[2].exact, onePass.value(3).toLongLong());
        // A real sum may differ in its last bits, so it is compared relative to its size, with at
        // least 1 as the scale.
        EXPECT_NEAR(window.windowSums()[3].approx, onePass.value(4).toDouble(),
                    1e-9 * std::max(1.0, std::abs(onePass.value(4).toDouble())));
        // The count of non-Null Dep must be exact.
        EXPECT_EQ(window.windowSums()[4].count, onePass.value(5).toLongLong());

        expectSameRowsReadBackwards(whole, window);
    }
}

// A long list read again, longer or shorter than before, its rows read before changed or gone
// meanwhile: each row shows what the engine holds now, none what was read the time before.
TEST_F(WindowedDatasetTest, LongListReadAgainShowsEachRowAsItIsNow)
{
    // 80000 more rows make a list long enough for many stretches; Dep cycles through 0 to 88.
    conn().exec(QStringLiteral(
        "With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < 80000) "
        "Insert Into Accounts (Date, Dep, AccName) Select '2016-01-01', i % 89, 'long ' || i "
        "From n"));
    const QString sql = QStringLiteral("Select ID, Dep, AccName From Accounts Order By ID");
    Dataset window(&conn(), sql);
    window.setWindow(accountsWindow(QStringLiteral("Order By ID")));
    window.open();
    const struct
    {
        const char *change;
    } cases[] = {
        {"Update Accounts Set Dep = -Dep, AccName = 'again ' || ID Where ID % 3 = 0"},
        {"Delete From Accounts Where ID % 4 = 1"},
        {"Insert Into Accounts (Date, Dep, AccName) Select Date, 5, 'more' From Accounts "
         "Where ID % 2 = 0"},
    };
    for (const auto &c : cases) {
        // Before each change, one row in every 9973 is read; only the reading matters and the
        // values are discarded.
        SCOPED_TRACE(c.change);
        // Rows of every stretch read before the change.
        for (int row = 0; row < window.rowCount(); row += 9973)
            window.valueAt(row, 2);
        // Each case changes, removes or adds rows after blocks were read; the cases build on one
        // another.
        conn().exec(QString::fromLatin1(c.change));
        // Reads again; no block read before may show its old values.
        window.refresh();
        Dataset whole(&conn(), sql);
        whole.open();
        ASSERT_EQ(window.rowCount(), whole.rowCount());
        // Compares every 1424th row, that is 9973 / 7.
        for (int row = 0; row < whole.rowCount(); row += 9973 / 7) {
            for (int col = 0; col < 3; ++col)
                ASSERT_EQ(window.valueAt(row, col), whole.valueAt(row, col)) << row;
        }
    }
}

// Another desk commits while a long list is counted and summed in stretches side by side: the
// sums are those of one state of the file, before or after that commit, as one pass gives.
// A long list's view is read in stretches of the key side by side, each sorted by the engine,
// and merged: its rows in their order (ties, Nulls, texts of other scripts), each group's count
// and sums and the totals are those of the view read in one pass, also while another desk
// commits meanwhile.
TEST_F(WindowedDatasetTest, ViewInKeyStretches_GivesTheRowsGroupsAndSumsOfOnePass)
{
    conn().exec(QStringLiteral("Update Accounts Set ID = -ID"));
    // As before, IDs become multiples of 100.
    conn().exec(QStringLiteral("Update Accounts Set ID = -ID * 100"));
    // IDs are multiples of 100, so ID % 700 is 0, 100, ... 600: one row in seven gets Null, one
    // gets Arabic text and one an accented name, so the merged order meets Nulls and texts of
    // other scripts.
    conn().exec(QStringLiteral("Update Accounts Set AccName = Case ID % 700 When 0 Then Null "
                               "When 100 Then 'حساب' When 200 Then 'Ärzte' Else AccName End"));
    const db::KeyParts parts =
        db::KeyParts::of(conn(), QStringLiteral("Accounts"), QStringLiteral("ID"));
    ASSERT_GT(parts.count(), 1);
    // The other desk changes these rows, one per stretch.
    std::vector<qint64> firsts; // the first row of each stretch
    for (int i = 0; i < parts.count(); ++i) {
        // The first row of stretch i is the smallest ID that meets the stretch's condition.
        firsts.push_back(conn().scalar(QStringLiteral("Select min(ID) From Accounts Where ")
                                       + parts.condition(i)).toLongLong());
    }
    using Sum = Dataset::WindowSum;
    const Sum money{QStringLiteral("Dep"), Dataset::SumKind::Minor};
    // Counts Dep's non-Null values.
    const Sum counted{QStringLiteral("Dep"), Dataset::SumKind::Minor, 0, 0, 0, true};
    const Sum whole{QStringLiteral("Posted"), Dataset::SumKind::Whole};
    const Sum real{QStringLiteral("Wit"), Dataset::SumKind::Real};
    const struct
    {
        const char *name;
        std::vector<Sum> sums;
        bool meanwhile;
    } cases[] = {
        {"whole sums", {money, counted, whole}, false},
        {"a real sum", {money, real}, false},
        {"another desk commits meanwhile", {money, counted}, true},
    };
    const QStringList terms{QStringLiteral("AccName")};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto viewOf = [&](Dataset &window, bool inParts) {
            // With the table name kept, the view is read in stretches; cleared, in one statement.
            db::ListWindow setup = accountsWindow(QStringLiteral("Order By Date, ID"));
            if (!inParts)
                setup.table.clear(); // read in one statement
            window.setWindow(setup);
            window.setWindowSums(c.sums);
            window.setView({QStringLiteral("Posted = 0"),
                            {QStringLiteral("AccName"), QStringLiteral("Dep Desc")}, 1});
        };
        Dataset inParts(&conn(), QStringLiteral("Select * From Accounts Order By Date, ID"));
        viewOf(inParts, true);
        // Atomic because the watcher runs on the threads that read aside.
        std::atomic<int> aside = 0; // counted on the threads reading aside
        {
            // The other desk moves money between rows of different stretches.
            std::unique_ptr<CommitMeanwhile> desk;
            if (c.meanwhile) {
                // Adds n-1 to the first stretch's first row and takes 1 from each other stretch's
                // first row; with four stretches that is +3, -1, -1, -1, so the total stays.
                // coalesce covers a Null Dep.
                desk = std::make_unique<CommitMeanwhile>(tdb.path(), [&](db::Connection &on) {
                    for (size_t i = 0; i < firsts.size(); ++i) {
                        on.exec(QStringLiteral("Update Accounts Set Dep = coalesce(Dep, 0) "
                                               "+ :Add Where ID = :ID"),
                                {{QStringLiteral("Add"), i == 0 ? int(firsts.size()) - 1 : -1},
                                 {QStringLiteral("ID"), firsts[i]}});
                    }
                });
                inParts.open();
            } else {
                // Called for each connection opened to read aside; one per stretch is expected.
                db::ReadAside::setWatcher([&aside](db::Connection &) { ++aside; });
                inParts.open();
                db::ReadAside::setWatcher({});
                EXPECT_EQ(aside, parts.count());
            }
        }
        // The same view read in one statement is the reference.
        Dataset onePass(&conn(), QStringLiteral("Select * From Accounts Order By Date, ID"));
        viewOf(onePass, false);
        onePass.open();
        ASSERT_TRUE(inParts.showsView());
        ASSERT_EQ(inParts.windowSums().size(), onePass.windowSums().size());
        for (size_t i = 0; i < c.sums.size(); ++i) {
            EXPECT_EQ(inParts.windowSums()[i].exact, onePass.windowSums()[i].exact);
            // Real sums are compared exactly too.
            EXPECT_EQ(inParts.windowSums()[i].approx, onePass.windowSums()[i].approx);
            EXPECT_EQ(inParts.windowSums()[i].count, onePass.windowSums()[i].count);
        }
        // Groups must match in key, count and each sum.
        EXPECT_EQ(inParts.viewGroups(terms, c.sums), onePass.viewGroups(terms, c.sums));
        expectSameRowsReadBackwards(onePass, inParts);
    }
}

TEST_F(WindowedDatasetTest, LongTableInKeyStretches_SumsOneStateWhileAnotherDeskCommits)
{
    conn().exec(QStringLiteral("Update Accounts Set ID = -ID"));
    conn().exec(QStringLiteral("Update Accounts Set ID = -ID * 100"));
    const db::KeyParts parts =
        db::KeyParts::of(conn(), QStringLiteral("Accounts"), QStringLiteral("ID"));
    ASSERT_GT(parts.count(), 1);
    // The other desk moves money between rows of different stretches: the total stays.
    std::vector<qint64> moved;
    for (int i = 0; i < parts.count(); ++i) {
        moved.push_back(conn().scalar(QStringLiteral("Select min(ID) From Accounts Where ")
                                      + parts.condition(i)).toLongLong());
    }
    // The total of Dep over the whole table, in minor units.
    const auto total = [this] {
        return conn().scalar(QStringLiteral("Select MoneySum(Dep) From Accounts")).toLongLong();
    };
    const qint64 before = total();

    // One stretch's read starts before the commit, the others after it.
    CommitMeanwhile desk(tdb.path(), [&moved](db::Connection &c) {
        for (size_t i = 0; i < moved.size(); ++i) {
            // The same transfer as in the view test: the total of Dep does not change.
            c.exec(QStringLiteral("Update Accounts Set Dep = coalesce(Dep, 0) + :Add "
                                  "Where ID = :ID"),
                   {{QStringLiteral("Add"), i == 0 ? int(moved.size()) - 1 : -1},
                    {QStringLiteral("ID"), moved[i]}});
        }
    });
    const QString sql = QStringLiteral("Select * From Accounts Order By Date, ID");
    Dataset window(&conn(), sql);
    window.setWindow(accountsWindow(QStringLiteral("Order By Date, ID")));
    window.setWindowSums({{QStringLiteral("Dep"), Dataset::SumKind::Minor}});
    window.open();

    // The transfer kept the total.
    ASSERT_EQ(total(), before);
    ASSERT_EQ(window.windowSums().size(), 1u);
    // One state of the file gives the total from before, whichever side of the commit each stretch
    // was read on.
    EXPECT_EQ(window.windowSums()[0].exact, before);
}
