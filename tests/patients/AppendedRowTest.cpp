// A row appended with a grid's "+" and left without typing anything is not a record: moving on
// must not store an empty note, treatment line, prescription line, clinic or account name.
#include "accounts/TfrmClinicAcc.h"
#include "core/ClinicSession.h"
#include "app/Tfrminfo.h"
#include "chart/ChartFixture.h"
#include "chart/TfrmDent.h"
#include "patients/Prescriptions.h"
#include "patients/TfrmAddNote.h"
#include "patients/TfrmMed.h"
#include "support/ScriptedPrompts.h"
#include "widgets/DbNavigator.h"

#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

class AppendedRowTest : public ::testing::Test
{
protected:
    // Each table under test already holds one row for patient 1. A count that stays the same is
    // then measured against existing data, not against an empty table.
    void SetUp() override
    {
        m_session.logInAs(m_session.adminId());
        conn().exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName) "
                                   "Values (1, 10, 'Ann', 'Lee')"));
        conn().exec(QStringLiteral("Insert Into Notes (PatID, PatNo, Date, Notes) "
                                   "Values (1, 10, '2024-03-04', 'first visit')"));
        conn().exec(QStringLiteral("Insert Into Edit (PatID, PatNo, Date, Main, Price, DentCount, "
                                   "TotalPrice, ClrNDX) Values (1, 10, '2024-03-04', 'Crowns', "
                                   "300, 1, 300, 0)"));
        conn().exec(QStringLiteral("Insert Into MedHed (PatID, Date) "
                                   "Values (1, '2024-03-04')"));
        conn().exec(QStringLiteral("Insert Into Med (ListID, PatID, MedName) "
                                   "Values (1, 1, 'Amoxicillin')"));
        // Refreshed so the shared list sees the patient inserted directly through the connection.
        // ASSERT_TRUE stops the test if that patient cannot be located.
        m_session.globals.FDQueryPatients.refresh();
        ASSERT_TRUE(m_session.globals.FDQueryPatients.locate(QStringLiteral("PatID"), 1));
    }

    db::Connection &conn() { return m_session.db.conn(); }
    // The table name is pasted into the SQL unquoted, so only literal table names from the cases
    // below should be passed.
    int count(const char *table)
    {
        return conn().scalar(QStringLiteral("Select Count(*) From %1").arg(QLatin1String(table)))
            .toInt();
    }

    ClinicSession m_session;
    ScriptedPrompts m_prompts;
};

TEST_F(AppendedRowTest, PlusThenLeaving_StoresNoEmptyRow)
{
    const struct
    {
        const char *table;
        // Opens the window and sets nav through the reference to the navigator whose "+" is
        // tested. The window is returned in a shared_ptr that owns it for one iteration.
        std::function<std::shared_ptr<QWidget>(DbNavigator *&)> open;
        // How the user leaves the row: by default the navigator's "first row".
        std::function<void(QWidget &)> leave = {};
    } cases[] = {
        {"Notes",
         [this](DbNavigator *&nav) {
             auto w = std::make_shared<TfrmAddNote>(m_session.globals, false);
             w->show();
             nav = w->navigator();
             return w;
         }},
        {"Edit",
         [this](DbNavigator *&nav) {
             auto w = std::make_shared<TfrmDent>(conn(), m_session.globals.FDQueryPatients);
             // Kept off so that closing the window does not delete an object the shared_ptr still
             // owns.
             w->setAttribute(Qt::WA_DeleteOnClose, false);
             w->controller().setDrawingFile(generatedDrawingFile());
             w->resize(1300, 860);
             w->show();
             nav = w->navigator;
             return w;
         }},
        {"Med",
         [](DbNavigator *&nav) {
             auto w = std::make_shared<TfrmMed>(nullptr);
             w->setAttribute(Qt::WA_DeleteOnClose, false);
             w->show();
             nav = w->navMed;
             return w;
         }},
        // Clinic Info: "+" on the clinics by mistake, then "Save" for the clinic's address.
        {"Clinic",
         [](DbNavigator *&nav) {
             auto w = std::make_shared<Tfrminfo>(nullptr);
             w->setAttribute(Qt::WA_DeleteOnClose, false);
             w->show();
             nav = w->DBNavigator1;
             return w;
         },
         [](QWidget &w) { static_cast<Tfrminfo &>(w).CmdSave->click(); }},
        // The cash book's list of account names.
        {"Acc",
         [](DbNavigator *&nav) {
             auto w = std::make_shared<TfrmClinicAcc>(nullptr);
             w->setAttribute(Qt::WA_DeleteOnClose, false);
             w->show();
             // Page 3 holds the account names. findChild gives null if that page has no navigator,
             // and the ASSERT_NE below catches that.
             w->pages->setCurrentIndex(3);
             nav = w->pages->widget(3)->findChild<DbNavigator *>();
             return w;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        // Counted before the window opens, so a row stored by opening, appending or leaving all
        // count as a change.
        const int before = count(c.table);
        DbNavigator *nav = nullptr;
        const std::shared_ptr<QWidget> window = c.open(nav);
        ASSERT_NE(nav, nullptr);
        // The navigator must accept the append. If it refuses, the rest of the case would test
        // nothing.
        ASSERT_TRUE(nav->trigger(DbNavigator::Insert));
        if (c.leave)
            c.leave(*window);
        else
            nav->trigger(DbNavigator::First);
        // The table must hold exactly as many rows as before, so the untouched appended row was
        // not stored.
        EXPECT_EQ(count(c.table), before);
    }
}

} // namespace
