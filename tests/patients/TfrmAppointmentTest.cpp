/*
 * Tests the scheduler window TfrmAppointment. It is opened from a Context holding the connection,
 * the patient dataset, an application folder for Main.ini and the day taken as today. open() swaps
 * in an editor runner, so each test's editorStep decides what the TfrmAddTask editor does and
 * whether it counts as accepted. The runner also records LoginContext's EditedEvent at each
 * opening. The tests cover settings read from and written to Main.ini on close, the days loaded
 * into the day view, create, move, resize, edit and delete each changing exactly one Tasks row,
 * patient links when a name is typed, recurring rows, and slots on days when clocks change.
 */
#include "AppointmentFixture.h"
#include "support/ClockChanges.h"
#include "core/AppSettings.h"
#include "core/LoginContext.h"
#include "db/SqlValue.h"
#include "patients/PatientRecord.h"
#include "patients/TfrmAddTask.h"
#include "patients/TfrmAppointment.h"
#include "widgets/Scheduler.h"
#include "widgets/SchedulerDayView.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <memory>

namespace {

class TfrmAppointmentTest : public AppointmentFixture
{
protected:
    // LoginContext is reached through a static instance(), so it is reset before and after each
    // test to keep EditedEvent and the other values from leaking between tests.
    void SetUp() override
    {
        AppointmentFixture::SetUp();
        LoginContext::reset();
    }
    void TearDown() override { LoginContext::reset(); }

    // The day defaults to the fixture's today; the clock-change tests pass their own day.
    std::unique_ptr<TfrmAppointment> open(const QDate &day = today)
    {
        TfrmAppointment::Context context;
        context.conn = &db.conn();
        context.patients = &patients;
        context.appFolder = folder.path();
        context.today = day;
        auto window = std::make_unique<TfrmAppointment>(context);
        // Replaces the modal run of the editor. With no editorStep set, the runner returns false,
        // which the window takes as a cancelled editor.
        window->setEditorRunner([this](TfrmAddTask &editor) {
            // Records the id the window put in EditedEvent before the editor ran: 0 for a new
            // booking, the booking's id for an edit.
            editedEvents.push_back(LoginContext::instance().EditedEvent);
            return editorStep ? editorStep(editor) : false;
        });
        return window;
    }

    // Returns the raw text of Main.ini, or an empty string when the file is absent. This checks
    // what was written, not the defaults AppSettings would fill in.
    QString mainIni() const
    {
        QFile file(folder.filePath(QStringLiteral("Main.ini")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Ids of the events the day view currently holds, in the view's own order.
    static std::vector<qlonglong> shownIds(TfrmAppointment &window)
    {
        std::vector<qlonglong> ids;
        for (const SchedulerEvent &event : window.Scheduler1->dayView()->events())
            ids.push_back(event.id);
        return ids;
    }

    // A fresh temporary application folder for each test, so every test starts without Main.ini.
    QTemporaryDir folder;
    std::function<bool(TfrmAddTask &)> editorStep;
    std::vector<qlonglong> editedEvents;
};

TEST_F(TfrmAppointmentTest, FirstOpening_WithoutSettingsShowsTheWholeDayInQuarters)
{
    auto window = open();
    SchedulerDayView *view = window->Scheduler1->dayView();
    // With no settings: a 15-minute scale, working hours from minute 0 to minute 1440, five days
    // starting today, and the selection at midnight.
    EXPECT_EQ(view->timeScale(), 15);
    EXPECT_EQ(view->workHours(), (SchedulerGeometry::Span{0, 1440}));
    EXPECT_FALSE(view->workTimeOnly());
    EXPECT_EQ(view->firstDay(), today);
    EXPECT_EQ(view->dayCount(), 5);
    EXPECT_EQ(view->selectionStart(), QDateTime(today, QTime(0, 0)));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Scheduler"));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(TfrmAppointmentTest, Close_WritesTheTimeScaleAndHoursForTheNextOpening)
{
    {
        // Released into a QPointer because closing deletes the window later. The pointer then goes
        // null instead of dangling.
        QPointer<TfrmAppointment> window = open().release();
        window->Scheduler1->dayView()->setTimeScale(30);
        window->CmbOpen->setTime(QTime(8, 0));
        window->cmbClose->setTime(QTime(20, 0));
        window->ChkViewW->setChecked(true);
        window->CmdCloseClick();
        // Runs the pending deferred deletes, so isNull() shows that the window has really gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
    }
    AppSettings settings(folder.path());
    EXPECT_EQ(settings.timeScal(), 30);
    // The scale is stored both as TimeScal and as AppLingth.
    EXPECT_EQ(settings.appLingth(), 30);
    EXPECT_EQ(settings.openHour(), QTime(8, 0));
    EXPECT_EQ(settings.closeHour(), QTime(20, 0));
    EXPECT_TRUE(settings.workTime());
    EXPECT_TRUE(mainIni().contains(QStringLiteral("[Login]")));
    // Read through the raw Login section to check the key name written to the file.
    EXPECT_EQ(settings.mainIni().readInteger(QStringLiteral("Login"), QStringLiteral("TimeScal")),
              30);

    auto window = open();
    SchedulerDayView *view = window->Scheduler1->dayView();
    EXPECT_EQ(view->timeScale(), 30);
    // 8:00 and 20:00 come back as minutes 480 and 1200.
    EXPECT_EQ(view->workHours(), (SchedulerGeometry::Span{8 * 60, 20 * 60}));
    EXPECT_TRUE(view->workTimeOnly());
    EXPECT_TRUE(window->ChkViewW->isChecked());
    // It opens on today with the start of the working day selected.
    EXPECT_EQ(view->selectionStart(), QDateTime(today, QTime(8, 0)));
    // The selection spans one scale step: 30 minutes from the opening hour.
    EXPECT_EQ(view->selectionFinish(), QDateTime(today, QTime(8, 30)));
}

// Open 18 and Close 8 were stored, and the next opening showed the whole day as working hours.
TEST_F(TfrmAppointmentTest, Close_RefusesHoursThatCloseBeforeTheyOpen)
{
    const struct
    {
        int open;
        int close;
        bool refused;
    } cases[] = {{18, 8, true}, {9, 9, true}, {8, 20, false}, {18, 0, false}, {0, 0, false}};
    for (const auto &c : cases) {
        // Removes the file before each case so hours saved by an earlier case cannot decide this
        // one.
        QFile::remove(folder.filePath(QStringLiteral("Main.ini")));
        prompts.messages.clear();
        QPointer<TfrmAppointment> window = open().release();
        window->CmbOpen->setTime(QTime(c.open, 0));
        window->cmbClose->setTime(QTime(c.close, 0));
        window->CmdCloseClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // An ASSERT here, because the refused branch below dereferences the window.
        ASSERT_EQ(window.isNull(), !c.refused) << c.open << '-' << c.close;
        EXPECT_EQ(prompts.messages.size(), c.refused ? 1 : 0) << c.open << '-' << c.close;
        const AppSettings settings(folder.path());
        if (c.refused) {
            EXPECT_TRUE(prompts.messages.value(0).contains(QStringLiteral("Close Hour")));
            EXPECT_FALSE(mainIni().contains(QStringLiteral("OpenHour")));
            // Kept on screen to be put right.
            EXPECT_EQ(window->CmbOpen->time(), QTime(c.open, 0));
            EXPECT_EQ(window->cmbClose->time(), QTime(c.close, 0));
            // A refused window stays open, so it is deleted by hand before the next case.
            delete window;
        } else {
            EXPECT_EQ(settings.openHour(), QTime(c.open, 0)) << c.open << '-' << c.close;
            EXPECT_EQ(settings.closeHour(), QTime(c.close, 0)) << c.open << '-' << c.close;
        }
    }
}

TEST_F(TfrmAppointmentTest, Settings_ScaleFlagOffOrUnusableScaleMeansFifteen)
{
    AppSettings settings(folder.path());
    // A TimeScal of 0 leaves the scale at 15 whatever AppLingth holds. With TimeScal 1, an
    // AppLingth of 0 also gives 15, and 60 gives 60.
    settings.writeTimeScal(0);
    settings.writeAppLingth(30);
    EXPECT_EQ(open()->Scheduler1->dayView()->timeScale(), 15);
    settings.writeTimeScal(1);
    settings.writeAppLingth(0);
    EXPECT_EQ(open()->Scheduler1->dayView()->timeScale(), 15);
    settings.writeAppLingth(60);
    EXPECT_EQ(open()->Scheduler1->dayView()->timeScale(), 60);
}

TEST_F(TfrmAppointmentTest, Opening_ShowsOnlyTheFiveDaysAndNavigationReadsOthers)
{
    // Two days ahead lies inside the five loaded days, eight days ahead does not.
    const qlonglong inside = addTask(QDateTime(today.addDays(2), QTime(9, 0)), 30, "in");
    const qlonglong later = addTask(QDateTime(today.addDays(8), QTime(9, 0)), 30, "next week");
    auto window = open();
    EXPECT_EQ(shownIds(*window), (std::vector<qlonglong>{inside}));
    // One step forward moves the first day by seven. The new range is read from the database,
    // which brings in the later booking and drops the first.
    window->Scheduler1->stepForward();
    EXPECT_EQ(window->Scheduler1->firstDay(), today.addDays(7));
    EXPECT_EQ(shownIds(*window), (std::vector<qlonglong>{later}));
}

TEST_F(TfrmAppointmentTest, EachCommand_ChangesExactlyOneRow)
{
    // Makes patient 12 the current patient for new bookings.
    patients.locate(QStringLiteral("PatID"), 12);
    // Three identical rows plus the target. A write matched on anything but the row id would touch
    // more than one row, and rowsChanged would show it.
    for (int i = 0; i < 3; ++i)
        addTask(QDateTime(today, QTime(9, 0)), 30, QStringLiteral("Same"), 5);
    const qlonglong target = addTask(QDateTime(today, QTime(9, 0)), 30, QStringLiteral("Same"), 5);
    auto window = open();
    // The editor saves, and the runner reports whether Save was accepted.
    editorStep = [](TfrmAddTask &editor) {
        editor.Button2Click();
        return editor.result() == QDialog::Accepted;
    };

    auto before = tasks();
    ASSERT_TRUE(window->createAppointment(QDateTime(today, QTime(11, 0)),
                                          QDateTime(today, QTime(11, 30))));
    EXPECT_EQ(rowsChanged(before, tasks()), 1);
    // The created row's id, expected to be selected in the view.
    const qlonglong created = db.conn().lastInsertId();
    EXPECT_EQ(window->Scheduler1->dayView()->selectedEvent(), created);

    before = tasks();
    // A move: both start and finish shift by an hour.
    ASSERT_TRUE(window->changeAppointmentTimes(target, QDateTime(today, QTime(10, 0)),
                                               QDateTime(today, QTime(10, 30))));
    EXPECT_EQ(rowsChanged(before, tasks()), 1);
    EXPECT_EQ(window->store().read(target)->start(), QDateTime(today, QTime(10, 0)));

    before = tasks();
    // A resize: the start is kept and the finish moves to 11:15.
    ASSERT_TRUE(window->changeAppointmentTimes(target, QDateTime(today, QTime(10, 0)),
                                               QDateTime(today, QTime(11, 15))));
    EXPECT_EQ(rowsChanged(before, tasks()), 1);
    EXPECT_EQ(window->store().read(target)->finish(), QDateTime(today, QTime(11, 15)));

    before = tasks();
    // Returns true even though the result is not checked, so the window trusts the editor's own
    // save.
    editorStep = [](TfrmAddTask &editor) {
        editor.txtMessage->setPlainText(QStringLiteral("bring x-rays"));
        editor.Button2Click();
        return true;
    };
    ASSERT_TRUE(window->editAppointment(target));
    EXPECT_EQ(rowsChanged(before, tasks()), 1);
    EXPECT_EQ(window->store().read(target)->message(), QStringLiteral("bring x-rays"));
    EXPECT_EQ(editedEvents.back(), target);
    // The edited one stays selected after the re-read.
    EXPECT_EQ(window->Scheduler1->dayView()->selectedEvent(), target);

    before = tasks();
    // The answers are used in order: the first delete is declined and writes nothing, the second
    // is confirmed.
    prompts.confirmAnswers = {false, true};
    EXPECT_FALSE(window->deleteAppointment(target));
    EXPECT_EQ(rowsChanged(before, tasks()), 0);
    ASSERT_TRUE(window->deleteAppointment(target));
    EXPECT_EQ(rowsChanged(before, tasks()), 1);
    EXPECT_FALSE(window->store().read(target));
    EXPECT_EQ(prompts.questions.size(), 2);
    // The question names whose appointment, and when.
    EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("Same")));
    // The question shows the start as it is after the move, 10:00, not the original 9:00.
    EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("10:00")));
}

TEST_F(TfrmAppointmentTest, ClosingTheEditor_WritesNothing)
{
    addTask(QDateTime(today, QTime(9, 0)), 30, QStringLiteral("A"), 5);
    auto window = open();
    const auto before = tasks();
    editorStep = [](TfrmAddTask &editor) {
        editor.txtPaName->setText(QStringLiteral("changed"));
        // Closes the editor without saving, so the result is not Accepted and the step returns
        // false.
        editor.Button1Click();
        return editor.result() == QDialog::Accepted;
    };
    EXPECT_FALSE(window->createAppointment(QDateTime(today, QTime(11, 0)),
                                           QDateTime(today, QTime(11, 30))));
    // The first row's first column is its id.
    EXPECT_FALSE(window->editAppointment(before[0][0].toLongLong()));
    EXPECT_EQ(tasks(), before);
    // 0 for the create, then the edited id for the edit. The runner was called both times even
    // though nothing was written.
    EXPECT_EQ(editedEvents, (std::vector<qlonglong>{0, before[0][0].toLongLong()}));
}

TEST_F(TfrmAppointmentTest, Create_TakesTheCurrentPatient)
{
    ASSERT_TRUE(patients.locate(QStringLiteral("PatID"), 12));
    auto window = open();
    QString shownName;
    editorStep = [&](TfrmAddTask &editor) {
        shownName = editor.txtPaName->text();
        editor.Button2Click();
        return true;
    };
    ASSERT_TRUE(window->createAppointment(QDateTime(today, QTime(11, 0)),
                                          QDateTime(today, QTime(11, 30))));
    EXPECT_EQ(shownName, QStringLiteral("Ahmad Khalil"));
    const auto record = window->store().read(db.conn().lastInsertId());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->caption(), QStringLiteral("Ahmad Khalil"));
    EXPECT_EQ(record->patId().toLongLong(), 12);
    EXPECT_EQ(record->start(), QDateTime(today, QTime(11, 0)));
    EXPECT_EQ(record->finish(), QDateTime(today, QTime(11, 30)));
}

// Typing in "Patient Name" of an existing booking re-linked it to whichever patient row the
// editor's list cursor was on. A typed name changes the caption only; the link changes only when
// the user picks a patient from the list.
TEST_F(TfrmAppointmentTest, TypedName_NeverLinksAPatientTheUserDidNotPick)
{
    // Patient 12 is the current patient for new bookings.
    ASSERT_TRUE(patients.locate(QStringLiteral("PatID"), 12)); // the card's patient
    const qlonglong booking =
        addTask(QDateTime(today, QTime(9, 0)), 30, QStringLiteral("Sara Haddad"), 5);
    // Sara's booking whose name was cleared: it is still hers, not the card's patient's.
    const qlonglong unnamed = addTask(QDateTime(today, QTime(10, 0)), 30, QString(), 5);
    auto window = open();
    const QString late = QStringLiteral(" (late)");
    const QString walkIn = QStringLiteral("Walk-in John");
    const struct
    {
        const char *what;
        qlonglong existing; // the booking edited; 0 for a new one
        int pick; // the patient clicked in the list before typing; 0 for none
        qlonglong linked; // 0: no patient
        // Ctrl+A selects all the text, so the typing replaces the name instead of being appended
        // to it.
        bool overName = false; // the typing replaces the whole name (Ctrl+A), else it is added
    } cases[] = {
        {"existing booking, name typed", booking, 0, 5},
        {"existing booking, other patient picked", booking, 20, 20},
        {"new booking for the card's patient, name typed", 0, 0, 12},
        {"existing booking without a name, name typed", unnamed, 0, 5},
        // The card's patient was only offered: another name over it is another person.
        {"new booking, the card's patient's name replaced", 0, 0, 0, true},
        {"new booking, a picked patient's name replaced", 0, 5, 5, true},
    };
    // Ids of bookings given a typed name, checked after patient 12 is deleted.
    std::vector<qlonglong> walkIns;
    for (const auto &c : cases) {
        // Captures the case by reference; each pass assigns a new step before the editor runs.
        editorStep = [&c, &late, &walkIn](TfrmAddTask &editor) {
            QTableView *list = editor.cxGrid1DBTableView1;
            // Row of patient 20, used as an unpicked cursor position when the case picks nobody.
            const int other = editor.FDQueryPatients.find(QStringLiteral("PatID"), 20);
            if (c.pick) {
                editor.cxGrid1DBTableView1CellClick(
                    editor.FDQueryPatients.find(QStringLiteral("PatID"), c.pick));
            } else {
                // The cursor rests on a patient nobody picked.
                list->setCurrentIndex(list->model()->index(other, 0));
            }
            // Focus and the cursor at the end, so the typing is appended to the name shown.
            editor.txtPaName->setFocus();
            editor.txtPaName->end(false);
            if (c.overName)
                QTest::keyClick(editor.txtPaName, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor.txtPaName, c.overName ? walkIn : late);
            // Clicks the real button instead of calling the handler.
            editor.Button2->click();
            return editor.result() == QDialog::Accepted;
        };
        if (c.existing) {
            ASSERT_TRUE(window->editAppointment(c.existing)) << c.what;
        } else {
            ASSERT_TRUE(window->createAppointment(QDateTime(today, QTime(11, 0)),
                                                  QDateTime(today, QTime(11, 30))))
                << c.what;
        }
        // A new booking's id is the last inserted one.
        const qlonglong id = c.existing ? c.existing : db.conn().lastInsertId();
        const auto stored = window->store().read(id);
        ASSERT_TRUE(stored) << c.what;
        if (c.linked)
            EXPECT_EQ(stored->patId().toLongLong(), c.linked) << c.what;
        else
            EXPECT_TRUE(db::SqlValue::isNull(stored->patId())) << c.what;
        if (c.overName) {
            EXPECT_EQ(stored->caption(), walkIn) << c.what;
            walkIns.push_back(id);
        } else {
            EXPECT_TRUE(stored->caption().endsWith(late)) << c.what;
        }
    }
    // Deleting the card's patient takes its own bookings only.
    PatientRecord::remove(db.conn(), 12);
    for (const qlonglong id : walkIns)
        EXPECT_TRUE(window->store().read(id)) << id;
}

TEST_F(TfrmAppointmentTest, RecurringRow_IsShownAtItsOwnTimes)
{
    // A recurring row with a recurrence blob and RecurrenceIndex -1.
    db.conn().exec(QStringLiteral(
        "Insert Into Tasks (Caption, Type, Start, Finish, RecurrenceInfo, RecurrenceIndex) "
        "Values ('weekly', 1, '2024-06-03 10:00:00.000', '2024-06-03 10:45:00.000', X'0102', -1)"));
    auto window = open();
    const auto &events = window->Scheduler1->dayView()->events();
    // A single event, at the row's own start and finish; the blob adds no occurrences.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].start, QDateTime(QDate(2024, 6, 3), QTime(10, 0)));
    EXPECT_EQ(events[0].finish, QDateTime(QDate(2024, 6, 3), QTime(10, 45)));
}

// Runs the scheduler tests on each day in kClockChangeDays, with that day's time zone.
class TfrmAppointmentClockChangeTest : public TfrmAppointmentTest,
                                       public ::testing::WithParamInterface<ClockChangeDay>
{
};

TEST_P(TfrmAppointmentClockChangeTest, ClickedSlotIsStoredAtItsTimeAndStoredTimesAreShown)
{
    // Keeps the test's time zone set for this scope only.
    const ScopedTimeZone zone(GetParam().zone);
    const QDate day = GetParam().day;
    const QString date = day.toString(Qt::ISODate);
    // Times the clocks skip on some of these days, as another program may have stored them.
    for (const char *time : {" 00:30:00.000", " 02:30:00.000"})
        db.conn().exec(QStringLiteral("Insert Into Tasks (Caption, Start, Finish, Type) "
                                      "Values ('stored', :S, :S, 0)"),
                       {{QStringLiteral("S"), date + QLatin1String(time)}});
    // Opens on the clock-change day itself and shows the window, so slot geometry and mouse clicks
    // use a real layout.
    auto window = open(day);
    window->resize(1000, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    SchedulerDayView *view = window->Scheduler1->dayView();
    // Both stored rows are shown with valid starts on that day, even where the local clock skips
    // that hour.
    ASSERT_EQ(view->events().size(), 2u);
    for (const SchedulerEvent &event : view->events()) {
        EXPECT_TRUE(event.start.isValid());
        EXPECT_EQ(event.start.date(), day);
    }

    QList<QDateTime> shown;
    editorStep = [&](TfrmAddTask &editor) {
        shown << editor.dtStart->dateTime();
        editor.Button2Click();
        return editor.result() == QDialog::Accepted;
    };
    // Selects a 15-minute slot and double-clicks it, first at 9:00 and then at midnight, which may
    // not exist that day. Each double-click runs the editor step.
    for (const int hour : {9, 0}) {
        view->selectSlots(QDateTime(day, QTime(hour, 0)), QDateTime(day, QTime(hour, 15)));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           view->slotRect(day, QTime(hour, 0)).center());
    }
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QDateTime(day, QTime(9, 0)));
    // The midnight slot's start may move within the day, but it must keep the day and not fall
    // back to an empty date.
    EXPECT_EQ(shown[1].date(), day); // not the editor's empty date
    // Start and finish joined into one text per new row. Rows captioned 'stored' are skipped.
    const QVariantList starts = db.conn().column(
        QStringLiteral("Select Start || ' ' || Finish From Tasks Where Caption Is Not 'stored' "
                       "Order By ID"));
    ASSERT_EQ(starts.size(), 2);
    // The 9:00 slot is stored as the same wall-clock text.
    EXPECT_EQ(starts[0].toString(),
              date + QStringLiteral(" 09:00:00.000 ") + date + QStringLiteral(" 09:15:00.000"));
    // The midnight slot is stored on the same day in an hour from 00 to 09.
    EXPECT_TRUE(starts[1].toString().startsWith(date + QStringLiteral(" 0")));
}

// Each instance is named by clockChangeName.
INSTANTIATE_TEST_SUITE_P(Zones, TfrmAppointmentClockChangeTest,
                         ::testing::ValuesIn(kClockChangeDays),
                         [](const auto &info) { return clockChangeName(info.param); });

} // namespace
