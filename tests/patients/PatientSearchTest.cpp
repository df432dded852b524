/*
 * Tests PatientSearch against a fresh test database seeded with nine patients. The seeded names
 * and cities include mixed case, a quote, percent and underscore characters, Arabic text and
 * missing cities. The tests cover how field-box items map to patient fields, how buildQuery turns
 * (item, text) pairs into SQL with bound parameters, and how apply narrows an open dataset or the
 * program's shared patient list. They also check that a failed search leaves the previous list and
 * current row in place, and that the field boxes are filled from and stored to the numbered
 * SrchCmb settings.
 */
#include "patients/PatientSearch.h"

#include "core/AppSettings.h"
#include "core/TfrmGlobals.h"
#include "db/Dataset.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {

// Field-box items used below.
constexpr int kId = 0;
// Indexes into fieldBoxItems(), not into the grid's columns; the first test pins items 0, 23 and
// 24 to their captions.
constexpr int kCity = 9;
constexpr int kLastName = 23;
constexpr int kFirstName = 24;

using Ids = std::set<qlonglong>;

// Collects the PatID of every row into a set, so results compare without regard to row order.
Ids idsOf(const db::Dataset &list)
{
    Ids ids;
    for (int row = 0; row < list.rowCount(); ++row)
        ids.insert(list.value(row, QStringLiteral("PatID")).toLongLong());
    return ids;
}

// Each test gets its own TestDatabase through the member below, so the SetUp inserts never meet
// rows from an earlier test.
class PatientSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A null city becomes a null QVariant, so the City column is NULL rather than empty text;
        // the EmptyTextDropsNulls case depends on that for patients 4 and 7.
        struct Row { int id; const char *first; const char *last; const char *city; };
        // Each row is there for a case below: 2 differs from the text "ali" only by ASCII case, 4
        // and 7 hold the LIKE wildcards, 5 and 8 would match 4 and 7's texts if those wildcards
        // were not escaped, and 0 matches "ali" but is never expected.
        const Row rows[] = {
            {0, "Zero", "Ali", "Amman"}, // PatID 0 is never listed
            {1, "Ali", "Hassan", "Amman"},
            {2, "Sara", "ALI", "Irbid"},
            {3, "Omar", "O'Brien", "Amman"},
            {4, "Nour", "50% Discount", nullptr},
            {5, "Zaid", "5000 Club", "Zarqa"},
            {6, "محمد", "العلي", "عمان"},
            {7, "Lina", "a_b", nullptr},
            {8, "Huda", "axb", "Aqaba"},
        };
        for (const Row &r : rows) {
            m_db.conn().exec(QStringLiteral("Insert Into Patients (PatID, FirstName, LastName, "
                                            "City) Values (:ID, :First, :Last, :City)"),
                             {{QStringLiteral("ID"), r.id},
                              {QStringLiteral("First"), QString::fromUtf8(r.first)},
                              {QStringLiteral("Last"), QString::fromUtf8(r.last)},
                              {QStringLiteral("City"),
                               r.city ? QVariant(QString::fromUtf8(r.city)) : QVariant()}});
        }
    }

    TestDatabase m_db;
};

TEST_F(PatientSearchTest, FieldBoxItems_ReverseGridOrderFromIdToNo)
{
    const auto &columns = PatientSearch::columns();
    // The last column exists but is hidden, and it still gets an item, so there are 26 items for
    // 26 columns.
    ASSERT_EQ(columns.size(), 26u);
    EXPECT_FALSE(columns.back().visible);
    const QStringList items = PatientSearch::fieldBoxItems();
    ASSERT_EQ(items.size(), 26);
    EXPECT_EQ(items.first(), QStringLiteral("ID"));
    EXPECT_EQ(items.last(), QStringLiteral("No"));
    EXPECT_EQ(PatientSearch::fieldOfItem(kId), QStringLiteral("PatID"));
    EXPECT_EQ(PatientSearch::fieldOfItem(1), QStringLiteral("PatKind"));
    EXPECT_EQ(items[kLastName], QStringLiteral("LastName"));
    EXPECT_EQ(items[kFirstName], QStringLiteral("FirstName"));
    EXPECT_EQ(PatientSearch::fieldOfItem(25), QStringLiteral("PatNO"));
    // Item numbers outside 0..25, including the -1 of an empty box, give no field at all.
    EXPECT_TRUE(PatientSearch::fieldOfItem(-1).isEmpty());
    EXPECT_TRUE(PatientSearch::fieldOfItem(26).isEmpty());
}

// The parameter name follows the pair's position, not the count of used pairs: the second pair
// becomes S2 even though the first was skipped for item -1.
TEST_F(PatientSearchTest, TypedTextIsBound_NeverPartOfTheStatement)
{
    const auto one = PatientSearch::buildQuery({{kLastName, QStringLiteral("ali")}});
    EXPECT_EQ(one.sql,
              PatientSearch::baseSql() + QStringLiteral(" And LastName Like :S1 Escape '\\'"));
    // The text is wrapped in % on both sides, so the match is on a substring anywhere in the
    // field.
    EXPECT_EQ(one.params.value(QStringLiteral("S1")).toString(), QStringLiteral("%ali%"));

    const auto hostile = PatientSearch::buildQuery(
        {{-1, QStringLiteral("ignored")}, {kFirstName, QStringLiteral("x' Or 1=1 --%_\\")}});
    EXPECT_EQ(hostile.sql,
              PatientSearch::baseSql() + QStringLiteral(" And FirstName Like :S2 Escape '\\'"));
    // Only %, _ and the backslash itself gain a backslash; the quote and the comment marks stay as
    // typed because the value is bound and never spliced into the statement.
    EXPECT_EQ(hostile.params.value(QStringLiteral("S2")).toString(),
              QStringLiteral("%x' Or 1=1 --\\%\\_\\\\%"));
}

// A case's name becomes the test's suffix through the lambda given to INSTANTIATE_TEST_SUITE_P;
// pairs are (item, text) and expected is the exact set of PatIDs.
struct SearchCase
{
    const char *name;
    std::vector<PatientSearch::Pair> pairs;
    Ids expected;
};

class PatientSearchCases : public PatientSearchTest,
                           public ::testing::WithParamInterface<SearchCase>
{
};

// apply narrows the dataset in place and then puts the current row on the first row, or on -1 when
// nothing matched.
TEST_P(PatientSearchCases, ListHoldsExactlyTheMatches)
{
    // Opens on every patient, including PatID 0, so the results also show that the search itself
    // drops 0.
    db::Dataset list(&m_db.conn(), QStringLiteral("Select * From Patients Order By PatID"));
    list.open();
    QString why;
    ASSERT_TRUE(PatientSearch::apply(list, GetParam().pairs, &why)) << why.toStdString();
    EXPECT_EQ(idsOf(list), GetParam().expected);
    EXPECT_EQ(list.currentRow(), list.isEmpty() ? -1 : 0);
}

// TwoPairs traced: FirstName containing "a" (ASCII case ignored) gives 1, 2, 3, 5, 7 and 8, and
// City containing "amman" keeps 1 and 3. Unescaped, "50%" would also match 5000 Club (5) and "a_b"
// would also match axb (8).
INSTANTIATE_TEST_SUITE_P(
    Cases, PatientSearchCases,
    ::testing::Values(
        SearchCase{"NoFieldChosen_AllButZero", {{-1, "x"}, {-1, ""}, {-1, ""}},
                   {1, 2, 3, 4, 5, 6, 7, 8}},
        SearchCase{"OnePair_AsciiCaseIgnored", {{kLastName, "ali"}}, {2}},
        SearchCase{"TwoPairs", {{kFirstName, "a"}, {kCity, "amman"}}, {1, 3}},
        SearchCase{"ThreePairs", {{kFirstName, "a"}, {kCity, "amman"}, {kLastName, "o'"}}, {3}},
        SearchCase{"FourPairs",
                   {{kFirstName, "a"}, {kCity, "i"}, {kLastName, "a"}, {kId, "2"}}, {2}},
        SearchCase{"Quote", {{kLastName, "O'Brien"}}, {3}},
        SearchCase{"PercentIsLiteral", {{kLastName, "50%"}}, {4}},
        SearchCase{"UnderscoreIsLiteral", {{kLastName, "a_b"}}, {7}},
        SearchCase{"Arabic", {{kLastName, "علي"}, {kCity, "عمان"}}, {6}},
        SearchCase{"IdField", {{kId, "7"}}, {7}},
        SearchCase{"EmptyTextDropsNulls", {{kCity, ""}}, {1, 2, 3, 5, 6, 8}},
        SearchCase{"NoMatch", {{kLastName, "nobody"}}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Runs apply and showOnly on TfrmGlobals rather than on a bare dataset. FDQueryHelth must follow
// the patient list's current row, and FDQueryPatients must keep Patients as its update table after
// narrowing.
TEST_F(PatientSearchTest, SharedList_NarrowedAndFollowedByDetailWindows)
{
    m_db.conn().exec(
        QStringLiteral("Insert Into Helth (PatID, Date, h3) Values (3, '2024-01-01', 1)"));
    TfrmGlobals globals;
    globals.connectTo(m_db.path());
    // Opened before the search, so the row counts below show the Helth list following the patient
    // list.
    globals.FDQueryHelth.open();

    QString why;
    ASSERT_TRUE(PatientSearch::apply(globals, {{kLastName, QStringLiteral("brien")}}, &why));
    EXPECT_EQ(idsOf(globals.FDQueryPatients), Ids{3});
    EXPECT_EQ(globals.FDQueryHelth.rowCount(), 1);
    // After the SQL is replaced, edits on the shared list must still be written to the Patients
    // table.
    EXPECT_EQ(globals.FDQueryPatients.updateTable(), QStringLiteral("Patients"));

    // showOnly narrows to a single PatID; patient 6 has no Helth rows, so the detail list empties.
    ASSERT_TRUE(PatientSearch::showOnly(globals, 6, &why));
    EXPECT_EQ(idsOf(globals.FDQueryPatients), Ids{6});
    EXPECT_EQ(globals.FDQueryHelth.rowCount(), 0);
}

// Checks two ways to fail. In each, apply returns false with a reason, and both the rows and the
// current patient (PatID 5) stay as they were.
TEST_F(PatientSearchTest, FailedSearch_KeepsPreviousListAndCurrentPatient)
{
    db::Dataset list(&m_db.conn(),
                     QStringLiteral("Select PatID, FirstName From Patients Order By PatID"));
    list.open();
    // Moves off the first row, so the check after each failure shows that the current row was
    // restored and not merely reset.
    ASSERT_TRUE(list.locate(QStringLiteral("PatID"), 5));
    const Ids before = idsOf(list);

    // Fails while running, not while compiling: the view's Email overflows on every row.
    m_db.conn().execScript(QStringLiteral(
        "Alter Table Patients Rename To PatientsStore;"
        "Create View Patients As Select PatID, FirstName, LastName, City,"
        " abs(-9223372036854775807 - 1) As Email From PatientsStore;"));
    QString why;
    EXPECT_FALSE(PatientSearch::apply(list, {{kFirstName, QStringLiteral("a")}}, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(idsOf(list), before);
    EXPECT_EQ(list.value(QStringLiteral("PatID")).toLongLong(), 5);

    // Fails before anything is touched: the database went away.
    m_db.conn().close();
    // Cleared so that the second check cannot pass on the first failure's message.
    why.clear();
    EXPECT_FALSE(PatientSearch::apply(list, {{kFirstName, QStringLiteral("a")}}, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(idsOf(list), before);
    EXPECT_EQ(list.value(QStringLiteral("PatID")).toLongLong(), 5);
}

// Box i is read from and written to SrchCmb key i + 1. The stored values 3, 0, 7 and 25 pick the
// items ListPrice, ID, Finished and No.
TEST_F(PatientSearchTest, FieldBoxes_ReadAndWrittenAsSrchSettings)
{
    QTemporaryDir folder;
    AppSettings settings(folder.path());
    const int stored[] = {3, 0, 7, 25};
    for (int i = 0; i < 4; ++i)
        settings.writeSrchCmb(i + 1, stored[i]);

    // The card's three boxes show the same captions as the search window's first three.
    QComboBox card[3];
    // Only three boxes are passed, so key 4 is not read here.
    PatientSearch::fillFieldBoxes({&card[0], &card[1], &card[2]}, settings);
    EXPECT_EQ(card[0].currentText(), QStringLiteral("ListPrice"));
    EXPECT_EQ(card[1].currentText(), QStringLiteral("ID"));
    EXPECT_EQ(card[2].currentText(), QStringLiteral("Finished"));
    EXPECT_EQ(card[0].count(), 26);

    QComboBox window[4];
    const std::vector<QComboBox *> boxes = {&window[0], &window[1], &window[2], &window[3]};
    PatientSearch::fillFieldBoxes(boxes, settings);
    EXPECT_EQ(window[3].currentText(), QStringLiteral("No"));
    // Box 2 is left on item 0, so storing writes 0 back for key 2.
    window[0].setCurrentIndex(kLastName);
    window[3].setCurrentIndex(kFirstName);
    PatientSearch::storeFieldBoxes(boxes, settings);
    // A new AppSettings over the same folder reads the values back, which shows they reached the
    // folder.
    EXPECT_EQ(AppSettings(folder.path()).srchCmb(1), kLastName);
    EXPECT_EQ(AppSettings(folder.path()).srchCmb(2), 0);
    EXPECT_EQ(AppSettings(folder.path()).srchCmb(4), kFirstName);

    // Missing keys mean item 0; a stored index outside the list chooses nothing.
    QTemporaryDir empty;
    // Only key 2 is written here. Keys 1, 3 and 4 are missing and select item 0, while 40 lies
    // past the 26 items and leaves box 2 on index -1.
    AppSettings fresh(empty.path());
    fresh.writeSrchCmb(2, 40);
    PatientSearch::fillFieldBoxes(boxes, fresh);
    EXPECT_EQ(window[0].currentIndex(), 0);
    EXPECT_EQ(window[1].currentIndex(), -1);
}

} // namespace
