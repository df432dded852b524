/*
 * Tests Prescriptions, which keeps MedHed prescription headers and their Med lines. It checks
 * per-patient ListID numbering, that create stamps the patient's Date with date and time, and that
 * remove deletes only a header of the given patient with its lines. It also checks that addLine
 * fills a line from the medicine catalogue and the current patient. The fixture adds patients 7
 * and 8, whose PatNo is ten times their PatID.
 */
#include "patients/Prescriptions.h"

#include "db/Dataset.h"
#include "db/Statement.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

class PrescriptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto &[id, first, last] : {std::tuple{7, "سارة", "الخطيب"},
                                              std::tuple{8, "Omar", "Haddad"}}) {
            tdb.conn().exec(
                QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName, "
                               "Date) Values (:ID, :No, :First, :Last, '2020-01-01')"),
                {{QStringLiteral("ID"), id},
                 {QStringLiteral("No"), id * 10},
                 {QStringLiteral("First"), QString::fromUtf8(first)},
                 {QStringLiteral("Last"), QString::fromUtf8(last)}});
        }
    }

    // Runs a single-value query and reads the result as an int.
    int count(const QString &sql, const db::Params &params = {})
    {
        return tdb.conn().scalar(sql, params).toInt();
    }
    // Counts the Med rows whose ListID equals the given value; in these tests a line's ListID
    // holds its header's ID.
    int linesOf(qlonglong headerId)
    {
        return count(QStringLiteral("Select Count(*) From Med Where ListID = :ID"),
                     {{QStringLiteral("ID"), headerId}});
    }
    // Inserts a line for patient 7 whatever the header, and returns the new row's ID.
    qlonglong addLineRow(qlonglong headerId, const QString &name)
    {
        tdb.conn().exec(
            QStringLiteral("Insert Into Med (ListID, PatID, MedName) Values (:ID, 7, :Name)"),
            {{QStringLiteral("ID"), headerId}, {QStringLiteral("Name"), name}});
        return tdb.conn().lastInsertId();
    }

    TestDatabase tdb;
    // Declared after tdb, so the connection exists before the rules object is built from it.
    Prescriptions rules{tdb.conn()};
};

// Each case creates headers for patient 7, deletes at most one, then asks for the next number. All
// the cases agree with one more than the patient's highest number still in use: with 1, 2 and 3
// created, deleting 2 still gives 4, while deleting 3 gives 3.
TEST_F(PrescriptionsTest, Numbering_NeverRepeatsANumberStillInUse)
{
    struct Case {
        int created;
        int deletedNumber; // 0: none deleted
        int expected;
    };
    const Case cases[] = {{0, 0, 1}, {3, 0, 4}, {3, 2, 4}, {3, 3, 3}, {1, 1, 1}};
    for (const Case &c : cases) {
        // The tables are emptied for each case, so the counts start from nothing.
        tdb.conn().exec(QStringLiteral("Delete From Med"));
        tdb.conn().exec(QStringLiteral("Delete From MedHed"));
        std::vector<qlonglong> ids;
        for (int i = 0; i < c.created; ++i)
            ids.push_back(rules.create(7, QStringLiteral("x"), {}));
        // Another patient's numbers do not count.
        for (int i = 0; i < 5; ++i)
            rules.create(8, QStringLiteral("y"), {});
        // deletedNumber counts from 1, and the headers were created in order, so ids[k - 1] holds
        // number k.
        if (c.deletedNumber > 0)
            ASSERT_TRUE(rules.remove(ids[c.deletedNumber - 1], 7));
        EXPECT_EQ(rules.nextNumber(7), c.expected)
            << "created " << c.created << ", deleted " << c.deletedNumber;
        // Patient 8's five headers always give 6, whatever happens to patient 7's.
        EXPECT_EQ(rules.nextNumber(8), 6);
    }
}

// The patient's Date was stamped with the day alone, so a prescription started in the afternoon
// left the patient below everyone selected earlier that day.
TEST_F(PrescriptionsTest, Create_WritesTheHeaderAndStampsThePatientWithDateAndTime)
{
    tdb.conn().exec(QStringLiteral("Update Patients Set Date = '2024-05-31 09:00:00.000' "
                                   "Where PatID = 8"));
    // A fixed moment is passed in, so the stamps written can be compared exactly.
    const QDateTime now(QDate(2024, 5, 31), QTime(14, 20, 5));
    const qlonglong first =
        rules.create(7, QStringLiteral("سارة الخطيب"), QStringLiteral("after meals"), now);
    const qlonglong second = rules.create(7, QStringLiteral("سارة الخطيب"), {}, now);

    db::Statement q(tdb.conn(), QStringLiteral("Select * From MedHed Where ID = :ID"));
    q.bind(QStringLiteral("ID"), first);
    ASSERT_TRUE(q.next());
    // ListID is the patient's own number, 1 for the first header and 2 for the second; ID is the
    // row key.
    EXPECT_EQ(q.value(QStringLiteral("ListID")).toInt(), 1);
    EXPECT_EQ(q.value(QStringLiteral("PatID")).toInt(), 7);
    EXPECT_EQ(q.value(QStringLiteral("PatName")).toString(), QStringLiteral("سارة الخطيب"));
    EXPECT_EQ(q.value(QStringLiteral("Notes")).toString(), QStringLiteral("after meals"));
    // The header's ListDate and Date hold the day alone, while the patient's Date below also gets
    // the time with milliseconds.
    EXPECT_EQ(q.value(QStringLiteral("ListDate")).toString(), QStringLiteral("2024-05-31"));
    EXPECT_EQ(q.value(QStringLiteral("Date")).toString(), QStringLiteral("2024-05-31"));
    EXPECT_EQ(count(QStringLiteral("Select ListID From MedHed Where ID = :ID"),
                    {{QStringLiteral("ID"), second}}),
              2);
    // The patient moves up the recency order; the other patient is untouched.
    EXPECT_EQ(
        tdb.conn().scalar(QStringLiteral("Select Date From Patients Where PatID = 7")).toString(),
        QStringLiteral("2024-05-31 14:20:05.000"));
    EXPECT_EQ(
        tdb.conn().scalar(QStringLiteral("Select Date From Patients Where PatID = 8")).toString(),
        QStringLiteral("2024-05-31 09:00:00.000"));
    // Both stamps fall on the same day in the same text format, so the later time puts patient 7
    // ahead in the descending order.
    EXPECT_EQ(tdb.conn().column(QStringLiteral("Select PatID From Patients Order By Date Desc")),
              (QVariantList{7, 8}));
}

TEST_F(PrescriptionsTest, Remove_DeletesExactlyTheHeaderAndItsLines)
{
    // Patient 8 takes the first header IDs, so patient 7's IDs no longer equal their numbers. With
    // IDs counted from 1, the removed header would have ID 5 and number 2.
    for (int i = 0; i < 3; ++i)
        rules.create(8, QStringLiteral("y"), {}); // header IDs and numbers part ways
    const qlonglong kept = rules.create(7, QStringLiteral("x"), {});
    const qlonglong removed = rules.create(7, QStringLiteral("x"), {});
    const qlonglong others = rules.create(8, QStringLiteral("y"), {});
    addLineRow(kept, QStringLiteral("A"));
    addLineRow(removed, QStringLiteral("B"));
    addLineRow(removed, QStringLiteral("C"));
    addLineRow(others, QStringLiteral("D"));
    // A line whose ListID is the removed header's number, not its ID, stays.
    const int removedNumber = count(QStringLiteral("Select ListID From MedHed Where ID = :ID"),
                                    {{QStringLiteral("ID"), removed}});
    ASSERT_NE(removedNumber, removed);
    // Line E carries the removed header's number as its ListID, so it survives only if remove
    // matches lines by header ID.
    addLineRow(removedNumber, QStringLiteral("E"));

    EXPECT_TRUE(rules.remove(removed, 7));

    // Six headers less the removed one leave 5. The five lines less B and C leave A, D and E,
    // hence 3 in Med.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From MedHed")), 5);
    EXPECT_FALSE(rules.belongsTo(removed, 7));
    EXPECT_TRUE(rules.belongsTo(kept, 7));
    EXPECT_EQ(linesOf(removed), 0);
    EXPECT_EQ(linesOf(kept), 1);
    EXPECT_EQ(linesOf(others), 1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Med")), 3);
}

TEST_F(PrescriptionsTest, Remove_RefusesNoChoiceAndAnotherPatientsPrescription)
{
    const qlonglong omars = rules.create(8, QStringLiteral("y"), {});
    addLineRow(omars, QStringLiteral("D"));

    // A null choice, an empty string and another patient's header all return false and delete
    // nothing.
    for (const QVariant &header : {QVariant(), QVariant(QString()), QVariant(omars)})
        EXPECT_FALSE(rules.remove(header, 7));
    // Typed text never reaches the statement as SQL.
    EXPECT_FALSE(rules.remove(QStringLiteral("0 Or 1=1"), 7));

    EXPECT_EQ(count(QStringLiteral("Select Count(*) From MedHed")), 1);
    EXPECT_EQ(linesOf(omars), 1);
}

// The catalogue row with MedNo M03 supplies the name, description, notes and DispKind. The patient
// row supplies PatID, PatNo and the first name only.
TEST_F(PrescriptionsTest, AddLine_CopiesTheMedicineAndThePatientsFirstName)
{
    const qlonglong header = rules.create(7, QStringLiteral("x"), {});
    db::Dataset catalogue(&tdb.conn(), QStringLiteral("Select * From MainMed Order By MedNo"));
    db::Dataset patients(&tdb.conn(), QStringLiteral("Select * From Patients Order By PatID"));
    db::Dataset lines(&tdb.conn(), QStringLiteral("Select * From Med where ListID=:ID"));
    lines.setParam(QStringLiteral("ID"), header);
    catalogue.open();
    patients.open();
    lines.open();
    ASSERT_TRUE(catalogue.locate(QStringLiteral("MedNo"), QStringLiteral("M03")));
    ASSERT_TRUE(patients.locate(QStringLiteral("PatID"), 7));

    // The empty last argument shows up as an empty DrNo below.
    Prescriptions::addLine(lines, catalogue, patients, header, QDate(2024, 6, 2), QString());

    // Browse means the new line was posted rather than left in edit.
    EXPECT_EQ(lines.state(), db::Dataset::State::Browse);
    db::Statement q(tdb.conn(), QStringLiteral("Select * From Med Where ListID = :ID"));
    q.bind(QStringLiteral("ID"), header);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("MedName")).toString(),
              QStringLiteral("Metronidazole 500 mg"));
    EXPECT_EQ(q.value(QStringLiteral("MedDesc")).toString(),
              QStringLiteral("One tablet every 8 hours for 5 days"));
    EXPECT_EQ(q.value(QStringLiteral("Notes")).toString(),
              QStringLiteral("No alcohol during the treatment"));
    EXPECT_EQ(q.value(QStringLiteral("DispKind")).toString(), QStringLiteral("Antibiotic"));
    EXPECT_EQ(q.value(QStringLiteral("PatID")).toInt(), 7);
    EXPECT_EQ(q.value(QStringLiteral("PatNo")).toInt(), 70);
    EXPECT_EQ(q.value(QStringLiteral("PatName")).toString(), QStringLiteral("سارة"));
    EXPECT_EQ(q.value(QStringLiteral("Date")).toString(), QStringLiteral("2024-06-02"));
    EXPECT_EQ(q.value(QStringLiteral("DrNo")).toString(), QString());
    EXPECT_FALSE(q.next());

    // headerName joins first and last names, whereas a line's PatName holds only the first name.
    EXPECT_EQ(Prescriptions::headerName(patients), QStringLiteral("سارة الخطيب"));
}

} // namespace
