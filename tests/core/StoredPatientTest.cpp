// A window may still be open for a patient the card has just deleted. Whatever it writes for
// that patient is refused, with a message naming him, and nothing is left behind for the next
// patient SQLite gives the same PatID.
#include "core/StoredPatient.h"

#include "accounts/Ledger.h"
#include "treatment/WorkOrders.h"
#include "core/ClinicSession.h"
#include "chart/ChartFixture.h"
#include "chart/TfrmDent.h"
#include "treatment/TreatmentLines.h"
#include "patients/AppointmentStore.h"
#include "patients/PatientRecord.h"
#include "patients/Prescriptions.h"
#include "patients/TfrmAddNote.h"
#include "patients/TfrmMed.h"
#include "widgets/DbNavigator.h"

#include "db/DbError.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include <QVariantMap>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The PatID each case inserts and then deletes, so every write in the cases targets a patient who
// existed but is gone.
constexpr qlonglong kDeleted = 5;

AppointmentRecord booking(AppointmentStore &store, const QVariant &patId)
{
    // The booking runs from 09:00 today for 1800 seconds, half an hour; a null patId gives a
    // booking typed with a name only.
    const QDateTime start(QDate::currentDate(), QTime(9, 0));
    AppointmentRecord record
        = AppointmentRecord::newAppointment(store.columns(), start, start.addSecs(1800));
    record.setCaption(QStringLiteral("Lina Haddad"));
    record.setPatId(patId);
    return record;
}

TEST(StoredPatientTest, WritesForADeletedPatient_AreRefusedAndLeaveNothing)
{
    // Each case names the table its write would land in, so a refused write can be checked for
    // leftovers there.
    const struct
    {
        const char *what;
        const char *table;
        std::function<void(db::Connection &)> write;
    } cases[] = {
        {"payment", "Accounts",
         [](db::Connection &conn) {
             LedgerEntry entry;
             entry.owner = LedgerOwner::patient(kDeleted);
             entry.ownerName = QStringLiteral("Lina Haddad");
             entry.deposit = Money::fromStored(55);
             Ledger(conn).insert(entry);
         }},
        {"treatment line", "Edit",
         [](db::Connection &conn) {
             const TreatmentLines::Patient lina{kDeleted, 12, QStringLiteral("Lina Haddad")};
             const QVariantMap line
                 = TreatmentLines::newLine(lina, QString(), QDate::currentDate());
             TreatmentLines(conn, lina).write(
                 [&line](const QString &column) { return line.value(column); });
         }},
        {"work order", "Works",
         [](db::Connection &conn) {
             WorkOrders(conn).addForLine({501, kDeleted, QStringLiteral("Lina Haddad"),
                                          QStringLiteral("Crowns"), QStringLiteral("Zirconia"),
                                          QStringLiteral("11-"), 1, QDate::currentDate()});
         }},
        {"prescription", "MedHed",
         [](db::Connection &conn) {
             Prescriptions(conn).create(kDeleted, QStringLiteral("Lina Haddad"), QString());
         }},
        {"appointment", "Tasks",
         [](db::Connection &conn) {
             AppointmentStore store(conn);
             store.insert(booking(store, kDeleted));
         }},
        {"appointment linked to her", "Tasks",
         [](db::Connection &conn) {
             // The booking is stored first with no patient and then pointed at her by an update,
             // so updates must be refused as well as inserts.
             AppointmentStore store(conn);
             AppointmentRecord record = booking(store, QVariant());
             record = *store.read(store.insert(record));
             // Clears PatID on every row of Tasks; the fresh database holds only this booking.
             conn.exec(QStringLiteral("Update Tasks Set PatID=Null")); // stored without her
             record.setPatId(kDeleted);
             store.update(record);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh database per case keeps a row left by one case from affecting another.
        TestDatabase db;
        // Inserting and then deleting her leaves PatID 5 used once and now free for SQLite to hand
        // out again.
        db.conn().exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName) "
                                      "Values (:P, 12, 'Lina', 'Haddad')"),
                       {{QStringLiteral("P"), kDeleted}});
        db.conn().exec(QStringLiteral("Delete From Patients Where PatID=:P"),
                       {{QStringLiteral("P"), kDeleted}});
        try {
            c.write(db.conn());
            // Reaching this line means the write went through instead of throwing.
            ADD_FAILURE() << "written";
        } catch (const db::DbError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("Lina Haddad no longer exists")))
                << error.what();
        }
        EXPECT_EQ(db.conn()
                      .scalar(QStringLiteral("Select Count(*) From %1 Where PatID=:P")
                                  .arg(QLatin1String(c.table)),
                              {{QStringLiteral("P"), kDeleted}})
                      .toInt(),
                  0);
        // A refused write must also end any transaction it began.
        EXPECT_FALSE(db.conn().inTransaction());
    }
}

// Rows that belong to no patient are not patient writes: the clinic's own cash entries and a
// booking typed with a name only.
TEST(StoredPatientTest, RowsWithoutAPatient_AreWrittenAsBefore)
{
    TestDatabase db;
    LedgerEntry entry;
    // A clinic-owned cash entry and a name-only booking must insert normally and return positive
    // ids.
    entry.owner = LedgerOwner::clinic();
    entry.deposit = Money::fromStored(20);
    EXPECT_GT(Ledger(db.conn()).insert(entry), 0);
    AppointmentStore store(db.conn());
    EXPECT_GT(store.insert(booking(store, QVariant())), 0);
}

// Rows being typed into the grids of windows open on her while the card deletes her: leaving
// the row is refused, as "Save" would be, and the row stays on screen as typed.
TEST(StoredPatientTest, GridRowTypedForADeletedPatient_IsRefused)
{
    ClinicSession session;
    ScriptedPrompts prompts;
    session.logInAs(session.adminId());
    db::Connection &conn = session.db.conn();
    conn.exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName) "
                             "Values (:P, 12, 'Lina', 'Haddad')"),
              {{QStringLiteral("P"), kDeleted}});
    conn.exec(QStringLiteral("Insert Into MedHed (ListID, PatID) Values (1, :P)"),
              {{QStringLiteral("P"), kDeleted}});
    session.globals.FDQueryPatients.refresh();
    // Making her the current row of the shared patients query lets the windows below open on her.
    ASSERT_TRUE(session.globals.FDQueryPatients.locate(QStringLiteral("PatID"), kDeleted));

    const struct
    {
        const char *table;
        const char *field;
        std::function<std::shared_ptr<QWidget>(DbNavigator *&)> open;
    } cases[] = {
        {"Notes", "Notes",
         [&](DbNavigator *&nav) {
             auto w = std::make_shared<TfrmAddNote>(session.globals, false);
             nav = w->navigator();
             return w;
         }},
        {"Edit", "Main",
         [&](DbNavigator *&nav) {
             auto w = std::make_shared<TfrmDent>(conn, session.globals.FDQueryPatients);
             // The shared_ptr owns the window, so delete-on-close is turned off to keep closing
             // from deleting it a second time.
             w->setAttribute(Qt::WA_DeleteOnClose, false);
             w->controller().setDrawingFile(generatedDrawingFile());
             nav = w->navigator;
             return w;
         }},
        {"Med", "MedName",
         [](DbNavigator *&nav) {
             auto w = std::make_shared<TfrmMed>(nullptr);
             w->setAttribute(Qt::WA_DeleteOnClose, false);
             nav = w->navMed;
             return w;
         }},
    };
    std::vector<std::shared_ptr<QWidget>> windows;
    std::vector<DbNavigator *> navigators;
    for (const auto &c : cases) {
        DbNavigator *nav = nullptr;
        windows.push_back(c.open(nav));
        windows.back()->show();
        // Each window is left with a new row in insert mode, typed but not posted, before she is
        // deleted.
        ASSERT_TRUE(nav->trigger(DbNavigator::Insert)) << c.table;
        nav->dataset()->setValue(QLatin1String(c.field), QStringLiteral("typed"));
        navigators.push_back(nav);
    }
    // The deletion comes only after all three rows are pending, as it would while those windows
    // stay open.
    PatientRecord::remove(conn, kDeleted);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.table);
        DbNavigator *nav = navigators[i];
        prompts.messages.clear();
        // Posting is refused and reports one message saying she no longer exists.
        EXPECT_FALSE(nav->trigger(DbNavigator::Post));
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("no longer exists")))
            << prompts.messages[0].toStdString();
        // The typed value stays in the dataset, so what the user typed is not lost.
        EXPECT_EQ(nav->dataset()->value(QLatin1String(c.field)).toString(),
                  QStringLiteral("typed"));
        // The whole table is checked, since the fresh database holds no other rows there.
        EXPECT_EQ(conn.scalar(QStringLiteral("Select Count(*) From %1")
                                  .arg(QLatin1String(c.table)))
                      .toInt(),
                  0);
    }
}

} // namespace
