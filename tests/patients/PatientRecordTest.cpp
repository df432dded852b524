/*
 * Tests the PatientRecord helpers, which propose patient numbers, map a Patients row to the card's
 * text boxes and back, save, stamp and remove patients, and correct a chart. Each test builds its
 * own TestDatabase, seeds it with raw SQL through db::Connection, calls one helper, and reads the
 * outcome back with scalar queries or a db::Dataset. Bad input is expected as
 * PatientRecord::InputError and database failures as db::DbError. Several tests also check that a
 * refused or failed call leaves the tables as they were and no transaction open. The delete tests
 * share a fixture that seeds two patients with rows in every per-patient table.
 */
#include "patients/PatientRecord.h"

#include "db/Dataset.h"
#include "db/DbError.h"
#include "support/TestDatabase.h"

#include <algorithm>
#include <ranges>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using Boxes = PatientRecord::Boxes;

// Returns the first column of the first row as an integer, which is all a Count(*) query needs.
qlonglong count(db::Connection &conn, const QString &sql)
{
    return conn.scalar(sql).toLongLong();
}

// Binds the number as the named parameter :N, so a null QVariant or a string reaches the column as
// it is. Returns the key the engine gave the new row.
qlonglong addPatient(db::Connection &conn, const QVariant &patNo)
{
    conn.exec(QStringLiteral("Insert Into Patients (PatNo) Values (:N)"),
              {{QStringLiteral("N"), patNo}});
    return conn.lastInsertId();
}

// The expected values show the rule: the highest PatNo plus one, or 1 when there is no usable
// highest. With {3, 7, 5} the result is 8, so the free numbers 1, 2, 4 and 6 are not reused. Only
// Nulls, or a highest value of "abc", both give 1.
TEST(PatientRecordTest, ProposePatNo_IsHighestPlusOneOrOne)
{
    struct Case
    {
        const char *name;
        std::vector<QVariant> numbers;
        qlonglong expected;
    };
    const Case cases[] = {
        {"empty table", {}, 1},
        {"gaps are not filled", {3, 7, 5}, 8},
        {"only Nulls", {QVariant()}, 1},
        {"a maximum that is not a number", {4, QStringLiteral("abc")}, 1},
    };
    // A fresh database for each case keeps the rows of one case out of the next.
    for (const Case &c : cases) {
        TestDatabase db;
        for (const QVariant &number : c.numbers)
            addPatient(db.conn(), number);
        EXPECT_EQ(PatientRecord::proposePatNo(db.conn()), c.expected) << c.name;
    }
}

TEST(PatientRecordTest, Save_InsertsWithEngineKeyThenUpdatesTheSameRow)
{
    TestDatabase db;
    // Key 40 is already taken, so the engine hands the new row key 41. The id check below depends
    // on this.
    db.conn().exec(QStringLiteral("Insert Into Patients (PatID, PatNo) Values (40, 1)"));
    // The date given to blank becomes the birthday, as the BirthDay check below shows
    // ("2024-03-01").
    Boxes boxes = PatientRecord::blank(QDate(2024, 3, 1));
    boxes.patNo = QStringLiteral("12");
    boxes.firstName = QStringLiteral("Ann");
    boxes.lastName = QStringLiteral("O'Brien"); // a quote is only a character
    // A main ID that is not a number is stored as 0.
    boxes.mainId = QStringLiteral("not a number");
    boxes.sex = QStringLiteral("FeMale");
    boxes.picFileName = QStringLiteral("/pics/Lib/41/41_1.jpg");
    // endEdit true is stored as 1. Checked and Posted are not set by the boxes and come out 0.
    boxes.endEdit = true;

    const qlonglong id = PatientRecord::save(db.conn(), boxes);
    EXPECT_EQ(id, 41);
    db::Dataset row(&db.conn(), QStringLiteral("Select * From Patients Where PatID=41"));
    row.open();
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.value(QStringLiteral("PatNo")).toLongLong(), 12);
    EXPECT_EQ(row.value(QStringLiteral("LastName")).toString(), QStringLiteral("O'Brien"));
    EXPECT_EQ(row.value(QStringLiteral("MainID")).toLongLong(), 0);
    EXPECT_EQ(row.value(QStringLiteral("BirthDay")).toString(), QStringLiteral("2024-03-01"));
    EXPECT_EQ(row.value(QStringLiteral("EndEdit")).toInt(), 1);
    EXPECT_EQ(row.value(QStringLiteral("Checked")).toInt(), 0);
    EXPECT_EQ(row.value(QStringLiteral("Posted")).toInt(), 0);

    // Stands in for a change made outside the card. The second save resets Checked to 0 but leaves
    // Date as written here.
    db.conn().exec(QStringLiteral("Update Patients Set Date='2024-01-01 10:00:00.000', Checked=1 "
                                  "Where PatID=41"));
    // A non-empty patId turns the save into an update of that row. The count of 2 below proves no
    // second insert happened.
    boxes.patId = QString::number(id);
    boxes.firstName = QStringLiteral("Anne");
    // A null birthday writes Null over the stored date.
    boxes.birthDay = QVariant();
    EXPECT_EQ(PatientRecord::save(db.conn(), boxes), 41);
    row.refresh();
    EXPECT_EQ(count(db.conn(), QStringLiteral("Select count(*) From Patients")), 2);
    EXPECT_EQ(row.value(QStringLiteral("FirstName")).toString(), QStringLiteral("Anne"));
    EXPECT_TRUE(row.value(QStringLiteral("BirthDay")).isNull());
    EXPECT_EQ(row.value(QStringLiteral("Checked")).toInt(), 0);
    EXPECT_EQ(row.value(QStringLiteral("Date")).toString(),
              QStringLiteral("2024-01-01 10:00:00.000"));
}

// With the highest stored number at 7, an empty number box is filled from the proposal, giving 8.
TEST(PatientRecordTest, Save_NewPatientWithoutNumberTakesTheNextOne)
{
    TestDatabase db;
    db.conn().exec(QStringLiteral("Insert Into Patients (PatNo) Values (7)"));
    Boxes boxes = PatientRecord::blank();
    boxes.firstName = QStringLiteral("Layla");
    const qlonglong id = PatientRecord::save(db.conn(), boxes);
    EXPECT_EQ(db.conn().scalar(QStringLiteral("Select PatNo From Patients Where PatID=:id"),
                               {{QStringLiteral("id"), id}}).toLongLong(), 8);
}

// Another desk may have taken a number since this card showed it. A number newly given must be
// free when the row is written; a stored patient keeps the number he has, even one an older
// version let two patients share.
TEST(PatientRecordTest, Save_NumberNewlyGivenMustBeFree)
{
    // Each case pairs an ID box and a number box with the name expected in the refusal.
    const struct
    {
        const char *name;
        const char *patId; // the ID box: empty for a new patient
        const char *patNo;
        const char *refusal; // empty: saved with patNo
    } cases[] = {
        {"new patient, taken number", "", "101", "Omar Said"},
        {"new patient, free number", "", "102", ""},
        {"stored patient, own shared number", "1", "100", ""},
        {"stored patient, another's number", "1", "101", "Omar Said"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db;
        // Patients 1 and 2 share number 100 and Omar holds 101. With 101 as the highest, the next
        // free number is 102, and a refusal must offer it as "(102)".
        db.conn().exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName) Values "
                                      "(1, 100, 'Ann'), (2, 100, 'Dup')"));
        db.conn().exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName) "
                                      "Values (3, 101, 'Omar', 'Said')"));
        Boxes boxes = PatientRecord::blank();
        boxes.patId = QString::fromLatin1(c.patId);
        boxes.patNo = QString::fromLatin1(c.patNo);
        boxes.firstName = QStringLiteral("Dana");
        // Snapshot of every row, compared after a refusal to prove nothing was written.
        const QString before = db.conn().scalar(QStringLiteral(
            "Select group_concat(PatID || ':' || PatNo || ':' || FirstName) From Patients"))
                                   .toString();
        // An empty refusal string marks a case that must save.
        if (*c.refusal) {
            try {
                PatientRecord::save(db.conn(), boxes);
                ADD_FAILURE() << "saved";
            } catch (const PatientRecord::InputError &error) {
                // The message names the patient holding the number and proposes the next free one.
                EXPECT_TRUE(error.text().contains(QLatin1String(c.refusal))) << error.what();
                EXPECT_TRUE(error.text().contains(QStringLiteral("(102)"))) << error.what();
            }
            EXPECT_EQ(db.conn().scalar(QStringLiteral(
                          "Select group_concat(PatID || ':' || PatNo || ':' || FirstName) "
                          "From Patients")).toString(),
                      before);
            // A refusal must also end any transaction it began.
            EXPECT_FALSE(db.conn().inTransaction());
        } else {
            // Patient 1 may keep 100 even though patient 2 shares it; only moving to a number
            // someone else holds is refused.
            const qlonglong id = PatientRecord::save(db.conn(), boxes);
            EXPECT_EQ(db.conn().scalar(QStringLiteral("Select PatNo || FirstName From Patients "
                                                      "Where PatID=:P"),
                                       {{QStringLiteral("P"), id}}).toString(),
                      QString::fromLatin1(c.patNo) + QStringLiteral("Dana"));
        }
    }
}

// "12a", "1.5" and the ID "x" are each refused. The single count after the loop shows none of the
// three wrote a row.
TEST(PatientRecordTest, Save_RefusesNumbersThatAreNotWhole_WritingNothing)
{
    TestDatabase db;
    for (const auto &[patId, patNo] :
         {std::pair{"", "12a"}, std::pair{"", "1.5"}, std::pair{"x", "3"}}) {
        Boxes boxes = PatientRecord::blank();
        boxes.patId = QString::fromLatin1(patId);
        boxes.patNo = QString::fromLatin1(patNo);
        EXPECT_THROW(PatientRecord::save(db.conn(), boxes), PatientRecord::InputError) << patNo;
    }
    EXPECT_EQ(count(db.conn(), QStringLiteral("Select count(*) From Patients")), 0);
}

// Deleted at another workstation while shown here: the update changed nothing and was reported
// as saved.
TEST(PatientRecordTest, Save_OfAPatientNoLongerStored_SaysSoAndInsertsNothing)
{
    // The table is empty, so an update of key 41 would match no row. Save must raise InputError
    // saying "not found" and must not fall back to an insert.
    TestDatabase db;
    Boxes boxes = PatientRecord::blank();
    boxes.patId = QStringLiteral("41");
    boxes.patNo = QStringLiteral("41");
    boxes.firstName = QStringLiteral("Gone");
    try {
        PatientRecord::save(db.conn(), boxes);
        ADD_FAILURE() << "saved";
    } catch (const PatientRecord::InputError &error) {
        EXPECT_TRUE(error.text().contains(QStringLiteral("not found"))) << error.what();
    }
    EXPECT_EQ(count(db.conn(), QStringLiteral("Select count(*) From Patients")), 0);
}

TEST(PatientRecordTest, FromRow_NullColumnsEmptyTheirBoxes)
{
    TestDatabase db;
    db.conn().exec(QStringLiteral(
        "Insert Into Patients (PatID, PatNo, EditNo, FirstName, BirthDay, FirstVisit, "
        "PicFileName, "
        "MainID, EndEdit) Values (1, 7, 'F-7', 'Ann', '1990-05-06', '2020-01-02 09:30:00', "
        "'/p/1_1.jpg', 3.0, 1)"));
    db.conn().exec(QStringLiteral("Insert Into Patients (PatID) Values (2)"));
    db::Dataset patients(&db.conn(), QStringLiteral("Select * From Patients Order By PatID"));
    patients.open();

    // Age counts calendar years: 2024 minus 1990 gives 34.
    const Boxes first = PatientRecord::fromRow(patients, QDate(2024, 6, 1));
    EXPECT_EQ(first.patNo, QStringLiteral("7"));
    EXPECT_EQ(first.editNo, QStringLiteral("F-7"));
    // The stored real 3.0 is shown as "3".
    EXPECT_EQ(first.mainId, QStringLiteral("3"));
    EXPECT_EQ(first.birthDay.toDate(), QDate(1990, 5, 6));
    EXPECT_EQ(first.firstVisit.toDate(), QDate(2020, 1, 2));
    EXPECT_EQ(first.age, QStringLiteral("34"));
    EXPECT_TRUE(first.endEdit);

    patients.next();
    // A default Boxes has empty texts, null dates and endEdit false. The second row must map to
    // exactly that, apart from its ID and the main ID.
    Boxes expected;
    expected.patId = QStringLiteral("2");
    expected.mainId = QStringLiteral("0"); // the column's default
    EXPECT_EQ(PatientRecord::fromRow(patients, QDate(2024, 6, 1)), expected);
}

TEST(PatientRecordTest, AgeAndBirthDay_FirstOfJanuaryOfTheYear)
{
    // The result is January 1 of the current year minus the age: 2024 minus 30 gives 1994-01-01.
    // Spaces are trimmed, so " 0 " gives 2024-01-01, and text that is not a whole number throws.
    EXPECT_EQ(PatientRecord::birthDayFromAge(QStringLiteral("30"), QDate(2024, 8, 15)),
              QDate(1994, 1, 1));
    EXPECT_EQ(PatientRecord::birthDayFromAge(QStringLiteral(" 0 "), QDate(2024, 8, 15)),
              QDate(2024, 1, 1));
    EXPECT_THROW(PatientRecord::birthDayFromAge(QStringLiteral("thirty"), QDate(2024, 8, 15)),
                 PatientRecord::InputError);
    // Only the years are subtracted: 2024 minus 1994 gives "30", although the birthday is a day
    // short of 30 full years.
    EXPECT_EQ(PatientRecord::ageOf(QDate(1994, 12, 31), QDate(2024, 1, 1)), QStringLiteral("30"));
    // A date stored as text with a time part is read as that date. A null gives an empty string.
    EXPECT_EQ(PatientRecord::ageOf(QStringLiteral("1994-12-31 08:00:00"), QDate(2024, 1, 1)),
              QStringLiteral("30"));
    EXPECT_EQ(PatientRecord::ageOf(QVariant(), QDate(2024, 1, 1)), QString());
}

TEST(PatientRecordTest, Stamp_WritesTheSelectionTime)
{
    TestDatabase db;
    const qlonglong id = addPatient(db.conn(), 1);
    // The selection time is stored as text to the millisecond, in "yyyy-MM-dd hh:mm:ss.zzz" form.
    PatientRecord::stamp(db.conn(), id, QDateTime(QDate(2024, 5, 31), QTime(14, 5, 9, 120)));
    EXPECT_EQ(db.conn().scalar(QStringLiteral("Select Date From Patients")).toString(),
              QStringLiteral("2024-05-31 14:05:09.120"));
}

// The patient's own row and every table that holds rows of one patient.
const char *const kPatientTables[] = {"Patients", "Edit", "Works", "Notes", "Helth", "Med",
                                      "PatPlans", "MedHed", "ToothInfo", "Tasks"};
// Of those, the ones a deleted patient leaves behind.
const char *const kKeptTables[] = {"MedHed", "ToothInfo", "Tasks"};

// Seeds patients 5 and 6, each with one row in every table of kPatientTables and four Accounts
// rows.
class PatientDeleteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (qlonglong id : {5, 6}) {
            exec("Insert Into Patients (PatID, PatNo) Values (:P, :P)", id);
            // drop(1) skips Patients, whose row was inserted just above.
            for (const char *table : kPatientTables | std::views::drop(1))
                exec(
                    QStringLiteral("Insert Into %1 (PatID) Values (:P)").arg(QLatin1String(table)),
                    id);
            // The rows with MainID 0 and Null belong to the patient. The remove test expects both
            // to go.
            exec("Insert Into Accounts (PatID, MainID, Dep) Values (:P, 0, 10)", id);
            exec("Insert Into Accounts (PatID, MainID, Dep) Values (:P, Null, 20)", id);
            // A laboratory and a distributor whose identifiers equal the patient's.
            exec("Insert Into Accounts (PatID, MainID, Wit) Values (:P, 10, 30)", id);
            exec("Insert Into Accounts (PatID, MainID, Wit) Values (:P, 20, 40)", id);
        }
    }

    // Runs SQL with the patient key bound to :P. The const char * overload lets the tests pass
    // plain literals.
    void exec(const QString &sql, qlonglong patId)
    {
        m_db.conn().exec(sql, {{QStringLiteral("P"), patId}});
    }
    void exec(const char *sql, qlonglong patId) { exec(QString::fromLatin1(sql), patId); }

    // Counts the rows a table holds for one patient key.
    qlonglong rowsOf(const char *table, qlonglong patId)
    {
        return m_db.conn()
            .scalar(
                QStringLiteral("Select count(*) From %1 Where PatID=:P").arg(QLatin1String(table)),
                {{QStringLiteral("P"), patId}})
            .toLongLong();
    }

    TestDatabase m_db;
};

// Prescription headers, tooth records and appointments were deleted with the patient; they
// stay, and stay nobody else's: a patient saved afterwards gets a key never used before.
TEST_F(PatientDeleteTest, Remove_TakesThePatientsRowsAndKeepsLaboratoryAndDistributorRows)
{
    PatientRecord::remove(m_db.conn(), 6);

    // Tables in kKeptTables must still hold their one row for patient 6; every other table must
    // hold none.
    for (const char *table : kPatientTables) {
        const bool kept = std::ranges::any_of(
            kKeptTables, [table](const char *k) { return std::string_view(k) == table; });
        EXPECT_EQ(rowsOf(table, 6), kept ? 1 : 0) << table;
    }
    const QVariantList owners = m_db.conn().column(
        QStringLiteral("Select MainID From Accounts Where PatID=6 Order By MainID"));
    // Only the laboratory (10) and distributor (20) rows remain; the rows with MainID 0 and Null
    // are gone.
    EXPECT_EQ(owners, (QVariantList{10, 20}));
    // The other patient keeps everything.
    for (const char *table : kPatientTables)
        EXPECT_EQ(rowsOf(table, 5), 1) << table;
    EXPECT_EQ(rowsOf("Accounts", 5), 4);

    // 6 was the highest key: the next patient does not take it, nor the rows left under it.
    PatientRecord::Boxes boxes = PatientRecord::blank();
    boxes.firstName = QStringLiteral("Layla");
    // The new key must be above 6. If it reused 6, the kept rows would appear to belong to the new
    // patient.
    EXPECT_GT(PatientRecord::save(m_db.conn(), boxes), 6);
    for (const char *table : kKeptTables)
        EXPECT_EQ(rowsOf(table, 6), 1) << table;
}

TEST_F(PatientDeleteTest, Remove_FailingMidwayDeletesNothing)
{
    // The temporary trigger aborts any delete on Notes, making remove fail partway through its
    // deletes.
    m_db.conn().exec(QStringLiteral("Create Temp Trigger NotesLocked Before Delete On Notes "
                                    "Begin Select Raise(Abort, 'notes are locked'); End"));
    // Every table still holding its row for patient 5 shows that the deletes already done were
    // rolled back together.
    EXPECT_THROW(PatientRecord::remove(m_db.conn(), 5), db::DbError);
    for (const char *table : kPatientTables)
        EXPECT_EQ(rowsOf(table, 5), 1) << table;
    EXPECT_EQ(rowsOf("Accounts", 5), 4);
    EXPECT_FALSE(m_db.conn().inTransaction());
}

TEST_F(PatientDeleteTest, RemoveAndCorrectChart_IgnoreTheClinicsOwnNumber)
{
    // Key 0 holds an Accounts row that is not a patient's. Remove(0) must leave it, so one row
    // remains.
    exec("Insert Into Accounts (PatID, MainID, Dep) Values (:P, 0, 99)", 0);
    PatientRecord::remove(m_db.conn(), 0);
    EXPECT_EQ(rowsOf("Accounts", 0), 1);

    // correctChart(6) must empty PatPlans for patient 6 and leave patient 5's row in place.
    PatientRecord::correctChart(m_db.conn(), 6);
    EXPECT_EQ(rowsOf("PatPlans", 6), 0);
    EXPECT_EQ(rowsOf("PatPlans", 5), 1);
}

} // namespace
