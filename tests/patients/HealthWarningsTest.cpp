#include "patients/HealthWarnings.h"

#include "db/Dataset.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class HealthWarningsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int id : {27, 28, 29})
            m_db.conn().exec(QStringLiteral("Insert Into Patients (PatID) Values (:ID)"),
                             {{QStringLiteral("ID"), id}});
    }

    // A Helth row for patId on date with the given flags (1-based) set.
    void addRow(int patId, const QString &date, std::initializer_list<int> set)
    {
        QString columns = QStringLiteral("PatID, Date");
        QString values = QStringLiteral(":PatID, :Date");
        for (int flag : set) {
            columns += QStringLiteral(", h%1").arg(flag);
            values += QStringLiteral(", 1");
        }
        m_db.conn().exec(QStringLiteral("Insert Into Helth (%1) Values (%2)").arg(columns, values),
                         {{QStringLiteral("PatID"), patId}, {QStringLiteral("Date"), date}});
    }

    static std::vector<int> shown(const HealthWarnings &warnings)
    {
        std::vector<int> result;
        for (int i = 0; i < HealthWarnings::count; ++i) {
            if (warnings.isShown(i))
                result.push_back(i + 1);
        }
        return result;
    }

    TestDatabase m_db;
};

TEST_F(HealthWarningsTest, NewestRowDecides_NotTheLastWritten)
{
    // The newer row is written first, so neither the key nor the insert order can pass for age.
    addRow(27, QStringLiteral("2023-03-01"), {3, 13});
    addRow(27, QStringLiteral("2021-11-20"), {1, 2, 15});
    addRow(28, QStringLiteral("2024-01-01"), {5});

    const HealthWarnings warnings = HealthWarnings::forPatient(m_db.conn(), 27);
    EXPECT_EQ(shown(warnings), (std::vector<int>{3, 13}));
    EXPECT_EQ(warnings.hints(), (QStringList{QStringLiteral("سكري"), QStringLiteral("حامل")}));

    // The card's detail dataset over the shared list gives the same.
    db::Dataset patients(&m_db.conn(), QStringLiteral("Select * From Patients Order By PatID"));
    db::Dataset helth(&m_db.conn(),
                      QStringLiteral("Select * From helth Where PatID=:PatID Order By Date"));
    helth.setMaster(&patients, {{QStringLiteral("PatID"), QStringLiteral("PatID")}});
    patients.open();
    helth.open();
    EXPECT_EQ(shown(HealthWarnings::fromRows(helth)), (std::vector<int>{3, 13}));

    // Moving on to a patient without rows clears every warning of the one before.
    ASSERT_TRUE(patients.locate(QStringLiteral("PatID"), 29));
    EXPECT_TRUE(shown(HealthWarnings::fromRows(helth)).empty());
    EXPECT_FALSE(HealthWarnings::forPatient(m_db.conn(), 29).any());
    ASSERT_TRUE(patients.locate(QStringLiteral("PatID"), 28));
    EXPECT_EQ(shown(HealthWarnings::fromRows(helth)), (std::vector<int>{5}));
}

// Two rows of the same day, one written with its time: the later row by ID decides, whichever
// way the texts sort.
TEST_F(HealthWarningsTest, SameDate_TheLaterRowDecides)
{
    m_db.conn().exec(QStringLiteral("Insert Into Helth (ID, PatID, Date, h4) "
                                    "Values (10, 27, '2023-01-01 00:00:00.000', 1)"));
    m_db.conn().exec(QStringLiteral("Insert Into Helth (ID, PatID, Date, h6) "
                                    "Values (11, 27, '2023-01-01', 1)"));
    EXPECT_EQ(shown(HealthWarnings::forPatient(m_db.conn(), 27)), (std::vector<int>{6}));
    db::Dataset helth(&m_db.conn(),
                      QStringLiteral("Select * From helth Where PatID=27 Order By Date"));
    helth.open();
    EXPECT_EQ(shown(HealthWarnings::fromRows(helth)), (std::vector<int>{6}));
}

} // namespace
