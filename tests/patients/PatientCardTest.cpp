/*
 * Tests the patient card window against a real session database. The fixture logs in as the
 * administrator and inserts three patients whose Date stamps make Ann (PatID 1) newest and Cy
 * (PatID 3) oldest. It then refreshes the shared patients dataset and builds a card over the
 * session's globals. Tests drive the card through buttons, navigator, list grid, search boxes or
 * direct handler calls, and compare the card's boxes, the shared dataset's current row and state,
 * and what SQL reads back. ScriptedPrompts supplies queued answers to confirmations,
 * save-or-discard questions and file choosers, and its questions and messages lists are counted to
 * see which prompts were raised. A last group builds the whole main form with the card plugged in
 * and crosses every way of leaving a patient with every answer.
 */
#include "patients/TfrmPatientCard.h"

#include "accounts/TfrmPatAcc.h"
#include "app/TMainForm.h"
#include "app/WindowOpeners.h"
#include "core/ClinicSession.h"
#include "core/WindowIds.h"
#include "core/WindowRequests.h"
#include "db/SqlValue.h"
#include "patients/TfrmAddNote.h"
#include "patients/TfrmPatSearch.h"
#include "support/ScriptedPrompts.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/TabHost.h"

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>

namespace {

// Fixture for most tests: gtest builds a fresh session, prompt script and card for every test.
class PatientCardTest : public ::testing::Test
{
protected:
    // The login happens before any row is inserted or the card is built, so the card is
    // constructed for a signed-in user.
    void SetUp() override
    {
        m_session.logInAs(m_session.adminId());
        // Explicit Date values (Ann 2024-01-03, Bob 01-02, Cy 01-01) fix the list's newest-first
        // order as Ann, Bob, Cy. Only Ann has EditNo, BirthDay, FirstVisit and a picture path, so
        // moving from her to Bob shows how null fields are read.
        conn().exec(QStringLiteral(
            "Insert Into Patients (PatID, PatNo, EditNo, FirstName, LastName, BirthDay, "
            "FirstVisit, "
            "PicFileName, Date) Values (1, 10, 'F-10', 'Ann', 'Lee', '1980-02-03', '2020-01-01', "
            "'/nowhere/1_1.jpg', '2024-01-03')"));
        conn().exec(
            QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName, Date) "
                           "Values (2, 11, 'Bob', 'Hall', '2024-01-02')"));
        conn().exec(
            QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName, Date) "
                           "Values (3, 12, 'Cy', 'Ng', '2024-01-01')"));
        // The refresh comes after the inserts and before the card is built, so the card opens on a
        // list that already holds all three patients.
        patients().refresh();
        m_card = std::make_unique<TfrmPatientCard>(m_session.globals);
    }
    // The windows as the program provides them, for the tests that come after.
    void TearDown() override { WindowOpeners::provideWindows(); }
    // Rebuilds the card so that its constructor sees window providers registered after SetUp. The
    // old card is destroyed before the new one is built.
    void remakeCard()
    {
        m_card.reset();
        m_card = std::make_unique<TfrmPatientCard>(m_session.globals);
    }

    db::Connection &conn() { return m_session.db.conn(); }
    db::Dataset &patients() { return m_session.globals.FDQueryPatients; }
    TfrmPatientCard &card() { return *m_card; }
    // Looks up a line edit of the card by object name. A wrong name gives null, and the test then
    // crashes on it.
    QLineEdit *box(const char *name) { return card().findChild<QLineEdit *>(QLatin1String(name)); }
    // Reads one value straight from the database rather than the dataset, so assertions see what
    // was actually written.
    QVariant cell(const QString &sql) { return conn().scalar(sql); }
    // Moves the shared dataset's current row to a PatID, which the card follows. A failed assert
    // marks the test failed but returns only from this helper.
    void select(qlonglong patId)
    {
        ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), patId));
    }

    // Database, globals and logged-in user. Declared first, so it is destroyed after the prompts
    // and the card that use it.
    ClinicSession m_session;
    // Tests fill confirmAnswers, saveAnswers, fileAnswers or filesAnswers before the action that
    // should consume them.
    ScriptedPrompts m_prompts;
    std::unique_ptr<TfrmPatientCard> m_card;
};

// The card mirrors the dataset's current row: moving to Cy rewrites the ids, the title and the
// balance view's PatID, and the navigator's First returns to Ann, the newest row.
TEST_F(PatientCardTest, FollowsTheSharedCurrentPatient)
{
    // The list opened newest first: Ann is current and on the card.
    EXPECT_EQ(box("txtFirstName")->text(), QStringLiteral("Ann"));
    EXPECT_EQ(card().windowTitle(), QStringLiteral("Patient Card :Ann Lee"));
    select(3);
    EXPECT_EQ(box("txtPatID")->text(), QStringLiteral("3"));
    EXPECT_EQ(box("TxtPatNo")->text(), QStringLiteral("12"));
    EXPECT_EQ(card().windowTitle(), QStringLiteral("Patient Card :Cy Ng"));
    EXPECT_EQ(card().balance().value(QStringLiteral("PatID")).toLongLong(), 3);
    card().navigator()->trigger(DbNavigator::First);
    EXPECT_EQ(box("txtLastName")->text(), QStringLiteral("Lee"));
}

// Switching from Ann to Bob must blank EditNo, birthday, age and picture path. Saving Bob must
// then write no values into those three columns. The coalesce query turns three nulls or empties
// into '' || '|' || '' || '|' || '', that is "||".
TEST_F(PatientCardTest, ReadingAPatientWithNullsLeavesNothingOfThePreviousOne)
{
    select(1);
    EXPECT_EQ(box("txtEditNo")->text(), QStringLiteral("F-10"));
    select(2);
    EXPECT_EQ(box("txtEditNo")->text(), QString());
    EXPECT_TRUE(card().birthDayBox()->isNull());
    EXPECT_EQ(box("txtAge")->text(), QString());
    EXPECT_EQ(box("txtPicFileName")->text(), QString());

    // One yes for the save confirmation. An empty messages list means the save raised no error.
    m_prompts.confirmAnswers = {true};
    card().CmdSaveClick();
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
    EXPECT_EQ(
        cell(QStringLiteral("Select coalesce(EditNo, '') || '|' || coalesce(BirthDay, '') "
                            "|| '|' || coalesce(PicFileName, '') From Patients Where PatID=2"))
            .toString(),
        QStringLiteral("||"));
}

// Selecting a patient stamps its Date with the current time. Selecting 3, then 1, then 2 makes Bob
// the newest and Cy the oldest, so the reopened list reads 2, 1, 3.
TEST_F(PatientCardTest, SelectingStampsThePatientAndTheListOrdersByItAtTheNextOpen)
{
    for (qlonglong id : {3, 1, 2}) {
        select(id);
        // The short sleep keeps the three stamps from being taken in the same instant.
        QThread::msleep(3);
    }
    // Reconnecting reopens the list, which is when the new stamps decide the row order.
    m_session.globals.reconnect(m_session.db.path());
    QList<qlonglong> order;
    for (int row = 0; row < 3; ++row)
        order.append(patients().value(row, QStringLiteral("PatID")).toLongLong());
    EXPECT_EQ(order, (QList<qlonglong>{2, 1, 3}));
    const QDateTime stamp = db::SqlValue::toDateTime(
        cell(QStringLiteral("Select Date From Patients Where PatID=2")));
    // The stamp is compared with the clock within a minute, not exactly.
    EXPECT_LE(std::abs(stamp.secsTo(QDateTime::currentDateTime())), 60);
}

// New fills PatNo with 13, one past the highest stored number 12, leaves PatID empty and sets the
// birthday to today. The first save inserts, the database gives PatID 4, and the card and dataset
// sit on that row at the list's head. The second save must update it, so the table keeps four
// rows.
TEST_F(PatientCardTest, NewThenSaveTwice_InsertsOnceAndFollowsTheNewRow)
{
    card().CmdNewClick();
    EXPECT_EQ(box("TxtPatNo")->text(), QStringLiteral("13"));
    EXPECT_EQ(box("txtPatID")->text(), QString());
    EXPECT_EQ(card().birthDayBox()->value().toDate(), QDate::currentDate());
    box("txtFirstName")->setText(QStringLiteral("Dana"));
    box("txtLastName")->setText(QStringLiteral("Roe"));

    m_prompts.confirmAnswers = {true};
    card().CmdSaveClick();
    ASSERT_EQ(m_prompts.questions.size(), 1);
    // The confirmation text carries a CR LF and then the first and last names typed.
    EXPECT_EQ(m_prompts.questions[0], QStringLiteral(" Save Record   ...\r\nDana Roe"));
    const qlonglong id
        = cell(QStringLiteral("Select PatID From Patients Where FirstName='Dana'")).toLongLong();
    EXPECT_EQ(id, 4);
    EXPECT_EQ(box("txtPatID")->text(), QStringLiteral("4"));
    EXPECT_EQ(patients().value(QStringLiteral("PatID")).toLongLong(), 4);
    // Most recently selected first, as the list always is: the patient just saved heads it.
    EXPECT_EQ(patients().value(0, QStringLiteral("PatID")).toLongLong(), 4);
    EXPECT_EQ(patients().rowCount(), 4);

    box("txtFax")->setText(QStringLiteral("0770"));
    m_prompts.confirmAnswers = {true};
    card().CmdSaveClick();
    EXPECT_EQ(cell(QStringLiteral("Select count(*) From Patients")).toInt(), 4);
    EXPECT_EQ(cell(QStringLiteral("Select Fax From Patients Where PatID=4")).toString(),
              QStringLiteral("0770"));
    // The save is over: the card is not left in its saving state.
    EXPECT_FALSE(card().isSaving());
    EXPECT_TRUE(m_prompts.messages.isEmpty());
}

// Saving a new patient re-opened the shared list on its first row and then moved to the new
// one: the notes and statement windows beside the card were bound to that first patient on the
// way, and reloaded for a patient the user never chose.
TEST_F(PatientCardTest, SavingANewPatient_TellsTheWindowsBesideTheCardOnce_OfThatPatient)
{
    // With a notes window and a statement window beside the card, every currentChanged during the
    // save is recorded. Exactly one, naming the new patient, shows that no other row became
    // current along the way.
    select(2);
    TfrmAddNote notes(m_session.globals, true);
    notes.show();
    TfrmPatAcc statement;
    card().CmdNewClick();
    box("txtFirstName")->setText(QStringLiteral("Dana"));
    box("txtLastName")->setText(QStringLiteral("Roe"));
    std::vector<qlonglong> told;
    // The card is the connection's context, so the lambda stops being called once the card is
    // destroyed.
    QObject::connect(&patients(), &db::Dataset::currentChanged, &card(), [&] {
        told.push_back(PatientRef::fromCurrent(patients()).patId);
    });

    m_prompts.confirmAnswers = {true};
    card().button(QStringLiteral("CmdSave"))->click();
    const qlonglong dana
        = cell(QStringLiteral("Select PatID From Patients Where FirstName='Dana'")).toLongLong();
    EXPECT_EQ(told, std::vector<qlonglong>{dana});
    EXPECT_EQ(PatientRef::fromCurrent(patients()).patId, dana);
    EXPECT_EQ(patients().value(0, QStringLiteral("PatID")).toLongLong(), dana);
    EXPECT_EQ(notes.patient().patId, dana);
    // The statement window is never told anything directly, yet its title ends with the new
    // patient's name.
    EXPECT_EQ(statement.windowTitle(), QStringLiteral("حساب المريض:Dana Roe"));
    EXPECT_EQ(card().balance().value(QStringLiteral("PatID")).toLongLong(), dana);
    EXPECT_EQ(m_prompts.questions.size(), 1);
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();

    // Saving the patient again re-reads it in place, and tells once more of the same patient.
    told.clear();
    box("txtFax")->setText(QStringLiteral("0770"));
    m_prompts.confirmAnswers = {true};
    card().button(QStringLiteral("CmdSave"))->click();
    EXPECT_EQ(told, std::vector<qlonglong>{dana});
}

// For each way out of an unsaved new patient, a Discard answer must drop the pending inserted row
// and land on a real patient. The navigator's First gives Ann (1). Moving the list to its last old
// row gives Cy (3).
TEST_F(PatientCardTest, NewPatientLeftUnsaved_LeavesNoEmptyPatientInTheList)
{
    const int rows = patients().rowCount();
    // Each case names the way out, performs it, and gives the PatID the card should then show.
    const struct
    {
        const char *how;
        std::function<void()> leave;
        qlonglong shown;
    } cases[] = {
        {"navigator", [&] { card().navigator()->trigger(DbNavigator::First); }, 1},
        // The row before the new one: the list's last row again once the new one is gone.
        {"list", [&] { patients().moveTo(rows - 1); }, 3},
    };
    for (const auto &c : cases) {
        card().CmdNewClick();
        box("txtFirstName")->setText(QStringLiteral("Typed"));
        // New appends an inserted row, one past the rows counted before the loop.
        ASSERT_EQ(patients().rowCount(), rows + 1) << c.how;
        // What was typed goes only when the user says so.
        const qsizetype asked = m_prompts.questions.size();
        // One Discard for the save-or-discard question that leaving raises.
        m_prompts.saveAnswers = {Prompts::SaveChoice::Discard};
        c.leave();
        // Events are processed a few times so queued reactions to the move run before the checks.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(m_prompts.questions.size(), asked + 1) << c.how;
        EXPECT_EQ(patients().rowCount(), rows) << c.how;
        EXPECT_FALSE(patients().hasPendingUpdates()) << c.how;
        EXPECT_EQ(patients().value(QStringLiteral("PatID")).toLongLong(), c.shown) << c.how;
        EXPECT_EQ(box("txtPatID")->text(), QString::number(c.shown)) << c.how;
    }
    // Nothing was inserted, so only the three fixture patients remain.
    EXPECT_EQ(cell(QStringLiteral("Select count(*) From Patients")).toInt(), 3);
}

// A new patient typed on the card, then the navigator: Save inserts that patient and the card
// goes on to the patient moved to; Stay brings the list back to the new patient's row.
TEST_F(PatientCardTest, NewPatientTypedThenMovingOn_SaveInsertsIt_StayKeepsItsRow)
{
    // Starts a new patient, types a first name with real key clicks so the card registers the
    // edit, queues one answer and clicks the navigator's First.
    const auto typeNewPatientAndLeave = [&](const QString &name, Prompts::SaveChoice answer) {
        card().CmdNewClick();
        QTest::keyClicks(box("txtFirstName"), name);
        m_prompts.saveAnswers = {answer};
        QTest::mouseClick(card().navigator()->button(DbNavigator::First), Qt::LeftButton);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    // Cancel keeps the card on the unsaved new patient: name still typed, no PatID, and the
    // current row still marked Inserted among four rows.
    typeNewPatientAndLeave(QStringLiteral("Dana"), Prompts::SaveChoice::Cancel);
    EXPECT_EQ(box("txtFirstName")->text(), QStringLiteral("Dana"));
    EXPECT_EQ(box("txtPatID")->text(), QString());
    ASSERT_GE(patients().currentRow(), 0);
    EXPECT_EQ(patients().rowStatus(patients().currentRow()), db::Dataset::RowStatus::Inserted);
    EXPECT_EQ(patients().rowCount(), 4);
    m_prompts.confirmAnswers = {true};
    // Saving from there inserts Dana once. The count stays at four because the inserted row
    // becomes the stored one.
    card().button(QStringLiteral("CmdSave"))->click();
    EXPECT_EQ(cell(QStringLiteral("Select count(*) From Patients Where FirstName='Dana'")).toInt(),
              1);
    EXPECT_EQ(patients().rowCount(), 4);
    EXPECT_FALSE(patients().hasPendingUpdates());

    // Dana, just saved, heads the list: "First" goes to her.
    const QString dana
        = cell(QStringLiteral("Select PatID From Patients Where FirstName='Dana'")).toString();
    // Save as the answer inserts Eve and then carries out the move to First without asking the
    // save confirmation again. That gives five rows and three questions in all: Cancel question,
    // confirmation, Save question.
    typeNewPatientAndLeave(QStringLiteral("Eve"), Prompts::SaveChoice::Save);
    EXPECT_EQ(cell(QStringLiteral("Select count(*) From Patients Where FirstName='Eve'")).toInt(),
              1);
    EXPECT_EQ(box("txtPatID")->text(), dana);
    EXPECT_EQ(box("txtFirstName")->text(), QStringLiteral("Dana"));
    EXPECT_EQ(patients().value(QStringLiteral("PatID")).toString(), dana);
    EXPECT_EQ(patients().rowCount(), 5);
    EXPECT_FALSE(patients().hasPendingUpdates());
    EXPECT_EQ(m_prompts.questions.size(), 3);
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

// A save that fails while moving on says why and keeps the card, the typing and the list on the
// patient they belong to.
TEST_F(PatientCardTest, MovingOnWithTypingThatCannotBeSaved_StaysWithThePatient)
{
    // A PatNo of 11b cannot be saved. After a Save answer to the move, one message appears, the
    // card and dataset stay on Bob with the typed Work, and the database holds no Work value at
    // all.
    select(2);
    QTest::keyClicks(box("txtWork"), QStringLiteral("typed work"));
    box("TxtPatNo")->setText(QStringLiteral("11b"));
    m_prompts.saveAnswers = {Prompts::SaveChoice::Save};
    QTest::mouseClick(card().navigator()->button(DbNavigator::Next), Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(m_prompts.messages.size(), 1);
    EXPECT_EQ(patients().value(QStringLiteral("PatID")).toLongLong(), 2);
    EXPECT_EQ(box("txtPatID")->text(), QStringLiteral("2"));
    EXPECT_EQ(box("txtWork")->text(), QStringLiteral("typed work"));
    EXPECT_EQ(cell(QStringLiteral("Select count(*) From Patients Where Work Is Not Null")).toInt(),
              0);
}

// A No to the confirmation writes nothing. A non-whole PatNo is refused with one message while the
// typed name stays. With the number restored, Robert reaches both the database and the dataset.
TEST_F(PatientCardTest, SaveAsksFirstAndRefusesAPatientNumberThatIsNotWhole)
{
    select(2);
    box("txtFirstName")->setText(QStringLiteral("Robert"));
    m_prompts.confirmAnswers = {false};
    card().CmdSaveClick();
    EXPECT_EQ(cell(QStringLiteral("Select FirstName From Patients Where PatID=2")).toString(),
              QStringLiteral("Bob"));

    box("TxtPatNo")->setText(QStringLiteral("11b"));
    m_prompts.confirmAnswers = {true};
    card().CmdSaveClick();
    EXPECT_EQ(m_prompts.messages.size(), 1);
    EXPECT_EQ(cell(QStringLiteral("Select FirstName From Patients Where PatID=2")).toString(),
              QStringLiteral("Bob"));
    EXPECT_EQ(box("txtFirstName")->text(), QStringLiteral("Robert")); // typed text stays

    box("TxtPatNo")->setText(QStringLiteral("11"));
    m_prompts.confirmAnswers = {true};
    card().CmdSaveClick();
    EXPECT_EQ(cell(QStringLiteral("Select FirstName From Patients Where PatID=2")).toString(),
              QStringLiteral("Robert"));
    EXPECT_EQ(patients().value(QStringLiteral("FirstName")).toString(), QStringLiteral("Robert"));
}

// A refused confirmation keeps all three patients. An accepted one deletes Cy with her notes but
// leaves the Accounts row with MainID 10. The card then inserts a new patient numbered 12, one
// past the remaining highest 11. Bob's Date is read beforehand to show the delete stamped no one
// else.
TEST_F(PatientCardTest, DeleteAsksThenRemovesThePatientAndStartsANewOne)
{
    select(3);
    conn().exec(QStringLiteral("Insert Into Notes (PatID, Notes) Values (3, 'n')"));
    conn().exec(QStringLiteral("Insert Into Accounts (PatID, MainID, Wit) Values (3, 10, 5)"));
    m_prompts.confirmAnswers = {false};
    card().CmdDeleteClick();
    EXPECT_EQ(cell(QStringLiteral("Select count(*) From Patients")).toInt(), 3);

    const QString before
        = cell(QStringLiteral("Select Date From Patients Where PatID=2")).toString();
    m_prompts.confirmAnswers = {true};
    card().CmdDeleteClick();
    EXPECT_EQ(m_prompts.questions.last(),
              QStringLiteral(" Delete Patient Card Will Delete All Patients Works ...\r\nCy Ng"));
    EXPECT_EQ(cell(QStringLiteral("Select count(*) From Patients Where PatID=3")).toInt(), 0);
    EXPECT_EQ(cell(QStringLiteral("Select count(*) From Notes")).toInt(), 0);
    EXPECT_EQ(cell(QStringLiteral("Select count(*) From Accounts Where MainID=10")).toInt(), 1);
    // The card is on a new, empty patient with the next number, and nobody else was stamped.
    EXPECT_EQ(box("txtPatID")->text(), QString());
    EXPECT_EQ(box("txtFirstName")->text(), QString());
    EXPECT_EQ(box("TxtPatNo")->text(), QStringLiteral("12"));
    EXPECT_EQ(patients().state(), db::Dataset::State::Insert);
    EXPECT_EQ(cell(QStringLiteral("Select Date From Patients Where PatID=2")).toString(), before);
}

// CmdDental asks with the patient's name and removes that patient's PatPlans rows only on yes.
TEST_F(PatientCardTest, CorrectChartDeletesTheToothSetOnlyOnYes)
{
    select(2);
    conn().exec(QStringLiteral("Insert Into PatPlans (PatID) Values (2)"));
    m_prompts.confirmAnswers = {false};
    card().CmdDentalClick();
    EXPECT_EQ(cell(QStringLiteral("Select count(*) From PatPlans")).toInt(), 1);
    EXPECT_EQ(m_prompts.questions.last(),
              QStringLiteral("Correct Dental Chart .... \r\nBob Hall"));
    m_prompts.confirmAnswers = {true};
    card().CmdDentalClick();
    EXPECT_EQ(cell(QStringLiteral("Select count(*) From PatPlans")).toInt(), 0);
}

// An age of 30 with Return sets the birthday to January 1 of the current year minus 30 and moves
// focus on. A non-number gives one message. A birthday of 2000-07-07 gives an age equal to the
// difference of years alone, whatever the month.
TEST_F(PatientCardTest, AgeEnterSetsFirstOfJanuaryAndBirthDateSetsAge)
{
    card().show();
    // The card must be shown and exposed so that focus and the Return key reach the age box.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card()));
    QLineEdit *age = card().ageBox();
    age->setFocus();
    age->setText(QStringLiteral("30"));
    QTest::keyClick(age, Qt::Key_Return);
    EXPECT_EQ(card().birthDayBox()->value().toDate(),
              QDate(QDate::currentDate().year() - 30, 1, 1));
    EXPECT_FALSE(age->hasFocus()); // Enter moved on

    age->setText(QStringLiteral("abc"));
    card().txtAgeKeyDown();
    EXPECT_EQ(m_prompts.messages.size(), 1);

    card().birthDayBox()->setValue(QDate(2000, 7, 7));
    EXPECT_EQ(age->text(), QString::number(QDate::currentDate().year() - 2000));
}

// With an unsaved new patient, the notes, chart and photo commands each refuse with a message and
// open nothing. The counting chart factory is never called, and the queued file answer stays
// unused because no chooser was shown.
TEST_F(PatientCardTest, UnsavedPatientCannotBeUsedByPatientCommands)
{
    int made = 0;
    WindowRequests::provide(WindowRequest::Window::TfrmDent, WindowIds::TfrmDent,
                            [&made](const WindowRequest &, QWidget *) -> QWidget * {
                                ++made;
                                return new QWidget;
                            },
                            {});
    card().CmdNewClick();
    card().CmdAddNoteClick();
    card().CmdTreatmentClick();
    m_prompts.fileAnswers = {QStringLiteral("/tmp/any.jpg")};
    card().CmdAddPhotoClick();
    EXPECT_EQ(made, 0);
    EXPECT_EQ(card().lastOpened(), nullptr);
    EXPECT_EQ(m_prompts.messages.size(), 3);
    EXPECT_EQ(m_prompts.fileAnswers.size(), 1u); // the chooser was never shown
}

// Providing the three windows with no factory leaves their buttons disabled, while Add Note stays
// enabled. Once the chart has a factory its button enables. The rights given with that factory tie
// the Edit right to the chart's CmdSave, so clearing CanEdit disables that button in the opened
// tab. Clearing CanView for the notes form gives the no-permission message, and NewRecordMode ends
// true.
TEST_F(PatientCardTest, OpenersStayDisabledUntilPluggedAndOpenThroughTheGate)
{
    for (const auto which : {TfrmPatientCard::Opener::Chart, TfrmPatientCard::Opener::Statement,
                             TfrmPatientCard::Opener::Payment})
        WindowRequests::provide(TfrmPatientCard::windowOf(which), 0, {}, {});
    // The card reads which windows are provided when it is built, so it is rebuilt after each
    // change.
    remakeCard();
    EXPECT_FALSE(card().button(QStringLiteral("CmdTreatment"))->isEnabled());
    EXPECT_FALSE(card().button(QStringLiteral("CmdAccounts"))->isEnabled());
    EXPECT_FALSE(card().button(QStringLiteral("CmdAddPayments"))->isEnabled());
    EXPECT_TRUE(card().button(QStringLiteral("CmdAddNote"))->isEnabled());

    WindowRequests::provide(
        WindowRequest::Window::TfrmDent, WindowIds::TfrmDent,
        [](const WindowRequest &, QWidget *) {
            auto *chart = new QWidget;
            chart->setWindowTitle(QStringLiteral("Chart"));
            auto *save = new QPushButton(QStringLiteral("Save"), chart);
            save->setObjectName(QStringLiteral("CmdSave"));
            return chart;
        },
        {{PermissionGate::Right::Edit, QStringLiteral("CmdSave")}});
    remakeCard();
    TabHost host;
    // A tab host, so the opened chart can be found among its windows.
    card().setTabHost(&host);
    EXPECT_TRUE(card().button(QStringLiteral("CmdTreatment"))->isEnabled());
    conn().exec(QStringLiteral("Update TblUser Set CanEdit=0 Where FormID=:F"),
                {{QStringLiteral("F"), WindowIds::TfrmDent}});
    // The user rights dataset is refreshed so the card sees the changed TblUser row.
    m_session.globals.FDQueryUser.refresh();
    card().CmdTreatmentClick();
    ASSERT_EQ(host.windows().size(), 1);
    EXPECT_FALSE(
        host.windows()[0]->findChild<QPushButton *>(QStringLiteral("CmdSave"))->isEnabled());

    conn().exec(QStringLiteral("Update TblUser Set CanView=0 Where FormID=:F"),
                {{QStringLiteral("F"), WindowIds::TfrmAddNote}});
    m_session.globals.FDQueryUser.refresh();
    LoginContext::instance().NewRecordMode = false;
    card().CmdAddNoteClick();
    EXPECT_EQ(m_prompts.messages.last(), QStringLiteral("No Permission To view This Form "));
    EXPECT_TRUE(LoginContext::instance().NewRecordMode);
}

// Add Note opens the notes window, visible, on the current patient with its one existing note and
// an id box of 0, and leaves NewRecordMode false.
TEST_F(PatientCardTest, AddNoteOpensTheNotesOfTheCurrentPatientForANewNote)
{
    select(2);
    conn().exec(QStringLiteral(
        "Insert Into Notes (PatID, PatNo, Date, Notes) Values (2, 11, '2023-04-05', 'old')"));
    card().CmdAddNoteClick();
    auto *notes = qobject_cast<TfrmAddNote *>(card().lastOpened());
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->isVisible());
    EXPECT_EQ(notes->rows().rowCount(), 1);
    EXPECT_EQ(notes->idBox()->text(), QStringLiteral("0"));
    EXPECT_FALSE(LoginContext::instance().NewRecordMode);
}

// Bob has two Helth rows and only the newer (h3, h13) counts. Labels 2 and 12 show, while label 0
// from the older row's h1 stays hidden. Cy has no row, so all fifteen labels are hidden.
TEST_F(PatientCardTest, HealthWarningsFollowTheNewestHealthRow)
{
    conn().exec(
        QStringLiteral("Insert Into Helth (PatID, Date, h1, h3) Values (2, '2022-01-01', 1, 1)"));
    conn().exec(
        QStringLiteral("Insert Into Helth (PatID, Date, h3, h13) Values (2, '2023-01-01', 1, 1)"));
    select(2);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(!card().healthLabel(i)->isHidden(), i == 2 || i == 12) << i;
    select(3);
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(card().healthLabel(i)->isHidden()) << i;
}

// LastName containing "all" matches only Hall, so the shared list shrinks to one row and the card
// reads Bob.
TEST_F(PatientCardTest, SearchNarrowsTheSharedListAndTheCardReadsTheFirstMatch)
{
    card().searchFieldBox(0)->setCurrentIndex(
        card().searchFieldBox(0)->findText(QStringLiteral("LastName")));
    card().searchTextBox(0)->setText(QStringLiteral("all"));
    card().runSearch();
    EXPECT_EQ(patients().rowCount(), 1);
    EXPECT_EQ(box("txtFirstName")->text(), QStringLiteral("Bob"));
}

// With the connection closed, the search gives one message starting "The search failed". The list
// keeps its three rows and the card stays on Bob.
TEST_F(PatientCardTest, FailedSearchSaysWhyAndKeepsTheListAndThePatient)
{
    select(2);
    card().searchFieldBox(0)->setCurrentIndex(
        card().searchFieldBox(0)->findText(QStringLiteral("LastName")));
    card().searchTextBox(0)->setText(QStringLiteral("all"));
    m_session.globals.FDMyCN.close(); // the database went away (a share no longer mounted)
    card().runSearch();
    ASSERT_EQ(m_prompts.messages.size(), 1);
    EXPECT_TRUE(m_prompts.messages.first().startsWith(QStringLiteral("The search failed")));
    EXPECT_EQ(patients().rowCount(), 3);
    EXPECT_EQ(box("txtFirstName")->text(), QStringLiteral("Bob"));
}

// The list's find box narrows what the list shows, never whom the card shows; the navigator
// then walks the patients shown, and its Filter button brings the find box forward.
TEST_F(PatientCardTest, ListFindBoxNarrowsTheListAndTheNavigatorWalksWhatItShows)
{
    // Typing "l" in the find box narrows the rows shown but keeps Ann on the card and stamps no
    // one. A LastName filter of "a" leaves only Hall, so the card moves to Bob and, with a single
    // row, First and Next disable. After the filters are cleared, Filter must bring the find box
    // forward within the card.
    card().show();
    DbGrid *list = card().listGrid();
    EXPECT_TRUE(list->findBox()->isVisible() || !list->isVisible());
    // The BirthDay column shows dates in DateEdit's text form.
    EXPECT_EQ(list->displayText(patients().find(QStringLiteral("PatID"), 1), "BirthDay"),
              DateEdit::toText(QDate(1980, 2, 3)));
    select(1);
    const QString stamped =
        cell(QStringLiteral("Select Date From Patients Where PatID=2")).toString();
    list->findBox()->setText(QStringLiteral("l")); // Lee, Hall
    EXPECT_EQ(box("txtFirstName")->text(), QStringLiteral("Ann"));
    EXPECT_EQ(cell(QStringLiteral("Select Date From Patients Where PatID=2")).toString(), stamped);
    list->setFilterText(QStringLiteral("LastName"), QStringLiteral("a")); // Hall
    EXPECT_EQ(list->shownRows().size(), 1);
    // Ann is no longer listed: the card follows the patient the list now shows.
    EXPECT_EQ(box("txtFirstName")->text(), QStringLiteral("Bob"));
    EXPECT_FALSE(card().navigator()->button(DbNavigator::First)->isEnabled());
    EXPECT_FALSE(card().navigator()->button(DbNavigator::Next)->isEnabled());
    list->clearFilters();
    ASSERT_TRUE(card().navigator()->trigger(DbNavigator::Filter));
    EXPECT_EQ(list->findBox()->window(), &card());
    EXPECT_TRUE(list->isVisible());
}

// liMatherName is hidden by default. Showing it and pressing the layout button writes 1001.lt2 in
// AppFolder and no bare 1001 file. A card built afterwards shows liMatherName while liGrandFather
// stays hidden, so only the stored arrangement carries over.
TEST_F(PatientCardTest, LayoutButtonsStoreOnlyTheCardsArrangement_RestoredByTheNextCard)
{
    const QString folder = LoginContext::instance().AppFolder;
    QWidget *mother = card().findChild<QWidget *>(QStringLiteral("liMatherName"));
    ASSERT_NE(mother, nullptr);
    EXPECT_TRUE(mother->isHidden()); // not placed by default
    mother->setVisible(true);
    card().CmdSaveGrdClick();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("1001.lt2")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("1001")));

    TfrmPatientCard next(m_session.globals);
    EXPECT_FALSE(next.findChild<QWidget *>(QStringLiteral("liMatherName"))->isHidden());
    EXPECT_TRUE(next.findChild<QWidget *>(QStringLiteral("liGrandFather"))->isHidden());
    EXPECT_TRUE(m_prompts.messages.isEmpty());
}

// Clearing "Patient No." of a stored patient and saving wrote number 0 over the patient's number.
TEST_F(PatientCardTest, ClearedPatientNumberOfAStoredPatient_IsRefusedNamingTheBox)
{
    // An empty PatNo and one of spaces each give one message quoting the box's label. The stored
    // row stays "11 Bob" while the typed name remains on the card.
    select(2);
    for (const QString &cleared : {QString(), QStringLiteral("   ")}) {
        m_prompts.messages.clear();
        box("TxtPatNo")->setText(cleared);
        box("txtFirstName")->setText(QStringLiteral("Robert"));
        m_prompts.confirmAnswers = {true};
        card().button(QStringLiteral("CmdSave"))->click();
        ASSERT_EQ(m_prompts.messages.size(), 1);
        EXPECT_TRUE(m_prompts.messages[0].contains(QStringLiteral("\"Patient No.\"")))
            << m_prompts.messages[0].toStdString();
        EXPECT_EQ(cell(QStringLiteral("Select PatNo || ' ' || FirstName From Patients "
                                      "Where PatID=2")).toString(),
                  QStringLiteral("11 Bob"));
        EXPECT_EQ(box("txtFirstName")->text(), QStringLiteral("Robert")); // typed text stays
    }
}

// The first patient typed into an empty card got number 1 but the box stayed empty, so the next
// Save wrote number 0 over it.
TEST(PatientCardEmptyRegister, FirstSaveShowsTheNumberGiven_AndTheNextSaveKeepsIt)
{
    // Runs on an empty Patients table, without the fixture. The first save numbers the patient 1
    // and shows that number and the assigned PatID in the boxes. The second save updates the same
    // row.
    ClinicSession session;
    session.logInAs(session.adminId());
    ScriptedPrompts prompts;
    TfrmPatientCard card(session.globals);
    const auto box = [&](const char *name) {
        return card.findChild<QLineEdit *>(QLatin1String(name));
    };
    const auto cell = [&](const char *sql) {
        return session.db.conn().scalar(QLatin1String(sql));
    };

    box("txtFirstName")->setText(QStringLiteral("Dana"));
    box("txtLastName")->setText(QStringLiteral("Roe"));
    prompts.confirmAnswers = {true};
    card.button(QStringLiteral("CmdSave"))->click();
    EXPECT_EQ(cell("Select PatNo From Patients").toLongLong(), 1);
    EXPECT_EQ(box("TxtPatNo")->text(), QStringLiteral("1"));
    EXPECT_EQ(box("txtPatID")->text(), cell("Select PatID From Patients").toString());

    box("txtFax")->setText(QStringLiteral("0770"));
    prompts.confirmAnswers = {true};
    card.button(QStringLiteral("CmdSave"))->click();
    // Count, PatNo and Fax joined by bars: "1|1|0770" means one row that kept its number and got
    // the Fax.
    EXPECT_EQ(cell("Select count(*) || '|' || PatNo || '|' || Fax From Patients").toString(),
              QStringLiteral("1|1|0770"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

// The deleted patient's health marks stayed on the blank card and on the patient saved from it.
TEST_F(PatientCardTest, Delete_LeavesNoHealthWarningOnTheBlankCardOrTheNextPatient)
{
    // Bob's newest Helth row sets h1 and h5, so label 0 shows before the delete.
    conn().exec(
        QStringLiteral("Insert Into Helth (PatID, Date, h1, h5) Values (2, '2023-01-01', 1, 1)"));
    select(2);
    ASSERT_FALSE(card().healthLabel(0)->isHidden());
    // True only when all fifteen health labels are hidden.
    const auto noWarning = [&] {
        for (int i = 0; i < 15; ++i) {
            if (!card().healthLabel(i)->isHidden())
                return false;
        }
        return true;
    };

    m_prompts.confirmAnswers = {true};
    // The delete leaves the card on a blank new patient, which must show no warnings. Saving Eve
    // from it must not bring them back.
    card().button(QStringLiteral("cmdDelete"))->click();
    EXPECT_TRUE(noWarning());

    box("txtFirstName")->setText(QStringLiteral("Eve"));
    m_prompts.confirmAnswers = {true};
    card().button(QStringLiteral("CmdSave"))->click();
    EXPECT_EQ(cell(QStringLiteral("Select count(*) From Patients Where FirstName='Eve'")).toInt(),
              1);
    EXPECT_TRUE(noWarning());
}

// Adding a photograph re-read the patient and silently dropped what was typed on the card.
TEST_F(PatientCardTest, AddPhoto_AsksToSaveTypedEditsFirst_NoAddsNothingAndKeepsThem)
{
    // A small red PNG written beside the test database is the chosen file. Pictures of PatID 2 are
    // expected under PictureRoot's Lib/2.
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString source = m_session.db.filePath(QStringLiteral("chosen.png"));
    ASSERT_TRUE(picture.save(source, "PNG"));
    const QString folder = LoginContext::instance().PictureRoot + QStringLiteral("Lib/2");
    select(2);

    // With Fax typed, Add Photo first asks to save. A No stops there: no picture folder is made,
    // and the Fax stays on the card but is not written.
    box("txtFax")->setText(QStringLiteral("0770"));
    m_prompts.filesAnswers = {{source}};
    m_prompts.confirmAnswers = {false};
    card().button(QStringLiteral("CmdAddPhoto"))->click();
    EXPECT_EQ(m_prompts.questions.size(), 1);
    EXPECT_EQ(box("txtFax")->text(), QStringLiteral("0770"));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(cell(QStringLiteral("Select Fax From Patients Where PatID=2")).isNull());

    // A yes saves the Fax and then stores the picture as 2_1.jpg in that folder.
    m_prompts.confirmAnswers = {true};
    card().button(QStringLiteral("CmdAddPhoto"))->click();
    EXPECT_EQ(cell(QStringLiteral("Select Fax From Patients Where PatID=2")).toString(),
              QStringLiteral("0770"));
    EXPECT_EQ(cell(QStringLiteral("Select PicFileName From Patients Where PatID=2")).toString(),
              folder + QStringLiteral("/2_1.jpg"));
    EXPECT_EQ(box("txtFax")->text(), QStringLiteral("0770"));

    // Nothing typed: no question.
    m_prompts.filesAnswers = {{source}};
    // The second picture takes the next number, 2_2.jpg, and the question count stays at two.
    card().button(QStringLiteral("CmdAddPhoto"))->click();
    EXPECT_EQ(m_prompts.questions.size(), 2);
    EXPECT_EQ(cell(QStringLiteral("Select PicFileName From Patients Where PatID=2")).toString(),
              folder + QStringLiteral("/2_2.jpg"));
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

// The card stays on top. Closing it by close() or by Button5 leaves it hidden, and the same object
// can be shown again.
TEST_F(PatientCardTest, CloseOnlyHides)
{
    card().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card()));
    EXPECT_TRUE(card().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    card().close();
    EXPECT_FALSE(card().isVisible());
    card().show();
    card().button(QStringLiteral("Button5"))->click();
    EXPECT_FALSE(card().isVisible());
}

} // namespace

namespace {

// The running program with three patients, Ann current on the card, then Bob, then Cy.
struct CardInTheProgram
{
    // Inserts the three patients before the form shows, stops the clock timer, gives the form a
    // quit action that does nothing and plugs the window openers into the form. When the form asks
    // for a login, it logs in as administrator. FormShow then opens the card on the refreshed
    // list.
    CardInTheProgram()
    {
        session.db.conn().exec(QStringLiteral(
            "Insert Into Patients (PatID, PatNo, FirstName, LastName, Date) Values "
            "(1, 10, 'Ann', 'Lee', '2024-01-03'), (2, 11, 'Bob', 'Hall', '2024-01-02'), "
            "(3, 12, 'Cy', 'Ng', '2024-01-01')"));
        form.clockTimer()->stop();
        form.setQuit([] {});
        WindowOpeners::plugInto(form, session.globals);
        form.setLoginRunner([this] { session.logInAs(session.adminId()); });
        session.globals.FDQueryPatients.refresh();
        form.FormShow();
    }
    // The destructor body runs before the members are destroyed, so the card is deleted before the
    // form and the session.
    ~CardInTheProgram() { delete form.patientCard(); }

    // Null when the form has no card or it is not a TfrmPatientCard, which is why tests assert on
    // it first.
    TfrmPatientCard *card() const { return qobject_cast<TfrmPatientCard *>(form.patientCard()); }
    QLineEdit *box(const char *name) const
    {
        return card()->findChild<QLineEdit *>(QLatin1String(name));
    }
    db::Dataset &patients() { return session.globals.FDQueryPatients; }
    QVariant cell(const QString &sql) { return session.db.conn().scalar(sql); }
    // The list grid's row of a patient, as the view shows it.
    QModelIndex listCell(qlonglong patId, const char *field)
    {
        DbGrid *list = card()->listGrid();
        // Maps the patient's dataset row to its place among the grid's shown rows, so a sorted or
        // filtered view does not misplace the click. A patient not shown gives row -1 and an
        // invalid index.
        const int viewRow
            = list->shownRows().indexOf(patients().find(QStringLiteral("PatID"), patId));
        return list->view()->model()->index(viewRow, list->columnOf(QLatin1String(field)));
    }
    // The patient the list grid marks as current.
    qlonglong listedCurrent() const
    {
        DbGrid *list = card()->listGrid();
        const int viewRow = list->view()->currentIndex().row();
        const QList<int> shown = list->shownRows();
        // An empty or out-of-range view row gives -1, which matches no PatID.
        if (viewRow < 0 || viewRow >= shown.size())
            return -1;
        return session.globals.FDQueryPatients.value(shown[viewRow], QStringLiteral("PatID"))
            .toLongLong();
    }

    // Members are destroyed in reverse order, so the form goes before the prompts and the session
    // it used.
    ClinicSession session;
    ScriptedPrompts prompts;
    TMainForm form;
};

// Typing "typed work" in Work and moving the card on to another patient dropped the typing
// without a word. The card asks first: Save writes it to the patient it was typed for and moves
// on, Discard drops it and moves on, Stay keeps the card, its patient and the typing, and the
// list stays on that patient too.
TEST(PatientCardMovingOn, TypingIsSavedForItsPatient_DroppedOrKept_AsTheUserAnswers)
{
    using Choice = Prompts::SaveChoice;
    // Runs each of six ways of leaving Ann against each of three answers, eighteen fresh programs
    // in all. Every run expects one question naming Ann Lee, no messages, Work written for Ann
    // only on Save and never for anyone else, three patients still, and a card position that
    // follows the answer.
    const struct
    {
        const char *how;
        std::function<void(CardInTheProgram &)> move;
        // Marks the move that ends on a blank new patient instead of Bob.
        bool toNewPatient = false;
    } moves[] = {
        {"navigator Next",
         [](CardInTheProgram &p) {
             QTest::mouseClick(p.card()->navigator()->button(DbNavigator::Next), Qt::LeftButton);
         }},
        {"list click",
         [](CardInTheProgram &p) {
             // Page 1 is shown before the list grid is clicked.
             p.card()->pages()->setCurrentIndex(1);
             QTableView *view = p.card()->listGrid()->view();
             QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                               view->visualRect(p.listCell(2, "LastName")).center());
         }},
        {"incremental search",
         [](CardInTheProgram &p) {
             p.card()->pages()->setCurrentIndex(1);
             QTableView *view = p.card()->listGrid()->view();
             // Starting on Ann's row, typing "bo" into the grid must reach Bob.
             view->setCurrentIndex(p.listCell(1, "FirstName"));
             view->setFocus();
             QTest::keyClicks(view, QStringLiteral("bo"));
         }},
        {"Search",
         [](CardInTheProgram &p) {
             // The card's own search on FirstName "Bob", run through cxButton1.
             p.card()->pages()->setCurrentIndex(1);
             QComboBox *field = p.card()->searchFieldBox(0);
             field->setCurrentIndex(field->findText(QStringLiteral("FirstName")));
             QTest::keyClicks(p.card()->searchTextBox(0), QStringLiteral("Bob"));
             QTest::mouseClick(p.card()->findChild<QPushButton *>(QStringLiteral("cxButton1")),
                               Qt::LeftButton);
         }},
        {"Search window pick",
         [](CardInTheProgram &p) {
             // Opens the search window, runs its search, narrows its grid to "hall" and picks the
             // single row with a click and a double-click.
             p.form.showPatientSearch();
             auto *search = qobject_cast<TfrmPatSearch *>(p.form.patientSearch());
             ASSERT_TRUE(search);
             ASSERT_TRUE(search->Srch());
             search->grid()->findBox()->setText(QStringLiteral("hall"));
             QTableView *view = search->grid()->view();
             ASSERT_EQ(view->model()->rowCount(), 1);
             const QPoint row = view->visualRect(view->model()->index(0, 1)).center();
             QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
             QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row);
         }},
        {"New",
         [](CardInTheProgram &p) {
             QTest::mouseClick(p.card()->button(QStringLiteral("CmdNew")), Qt::LeftButton);
         },
         true},
    };
    const struct
    {
        // saved: Ann's Work holds the typing afterwards. moved: the card has left Ann.
        Choice answer;
        const char *said;
        bool saved;
        bool moved;
    } answers[] = {
        {Choice::Save, "Save", true, true},
        {Choice::Discard, "Discard", false, true},
        {Choice::Cancel, "Stay", false, false},
    };
    for (const auto &m : moves) {
        for (const auto &a : answers) {
            SCOPED_TRACE(std::string(m.how) + ", " + a.said);
            // A fresh program per combination, so no typing, answer or row carries over between
            // runs.
            CardInTheProgram p;
            ASSERT_TRUE(p.card());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(p.card()));
            // QPointer lets the Stay case check that the card is the very same object; it reads
            // null if the card was destroyed.
            const QPointer<TfrmPatientCard> typedOn = p.card();
            ASSERT_EQ(p.box("txtPatID")->text(), QStringLiteral("1"));
            // Real key clicks, so the card treats the change as user typing.
            QTest::keyClicks(p.box("txtWork"), QStringLiteral("typed work"));
            p.prompts.saveAnswers = {a.answer};

            m.move(p);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();

            ASSERT_EQ(p.prompts.questions.size(), 1)
                << p.prompts.questions.join(u'\n').toStdString();
            EXPECT_TRUE(p.prompts.questions[0].contains(QStringLiteral("Ann Lee")));
            EXPECT_TRUE(p.prompts.messages.isEmpty())
                << p.prompts.messages.join(u'\n').toStdString();
            EXPECT_EQ(p.cell(QStringLiteral("Select coalesce(Work, '') From Patients "
                                            "Where PatID=1")).toString(),
                      a.saved ? QStringLiteral("typed work") : QString());
            // No other patient ever receives the typing.
            EXPECT_EQ(p.cell(QStringLiteral("Select count(*) From Patients Where Work Is Not Null "
                                            "And PatID<>1")).toInt(), 0);
            EXPECT_EQ(p.cell(QStringLiteral("Select count(*) From Patients")).toInt(), 3);
            ASSERT_TRUE(p.card());
            // Stay: card, dataset and list all remain on Ann in Browse state with the typing
            // intact, and no row was added.
            if (!a.moved) {
                EXPECT_EQ(p.card(), typedOn.data());
                EXPECT_EQ(p.box("txtPatID")->text(), QStringLiteral("1"));
                EXPECT_EQ(p.box("txtFirstName")->text(), QStringLiteral("Ann"));
                EXPECT_EQ(p.box("txtWork")->text(), QStringLiteral("typed work"));
                EXPECT_EQ(p.patients().value(QStringLiteral("PatID")).toLongLong(), 1);
                EXPECT_EQ(p.patients().state(), db::Dataset::State::Browse);
                EXPECT_EQ(p.patients().rowCount(), 3);
                EXPECT_EQ(p.listedCurrent(), 1);
            } else if (m.toNewPatient) {
                EXPECT_EQ(p.box("txtPatID")->text(), QString());
                EXPECT_EQ(p.box("txtFirstName")->text(), QString());
                EXPECT_EQ(p.box("txtWork")->text(), QString());
                EXPECT_EQ(p.patients().state(), db::Dataset::State::Insert);
            } else {
                EXPECT_EQ(p.box("txtPatID")->text(), QStringLiteral("2"));
                EXPECT_EQ(p.box("txtFirstName")->text(), QStringLiteral("Bob"));
                EXPECT_EQ(p.box("txtWork")->text(), QString());
                EXPECT_EQ(p.patients().value(QStringLiteral("PatID")).toLongLong(), 2);
                EXPECT_EQ(p.listedCurrent(), 2);
            }
        }
    }
}

} // namespace
