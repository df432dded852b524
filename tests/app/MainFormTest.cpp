#include "core/ClinicSession.h"

#include "core/AppSettings.h"
#include "app/TMainForm.h"
#include "core/WindowIds.h"
#include "core/WindowRequests.h"
#include "app/WindowOpeners.h"
#include "accounts/TfrmLabAcc.h"
#include "accounts/TfrmLabEdit.h"
#include "patients/TfrmPatSearch.h"
#include "patients/TfrmPatientCard.h"
#include "widgets/DbGrid.h"
#include "support/ScriptedPrompts.h"
#include "widgets/Skins.h"
#include "widgets/TabHost.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using Command = TMainForm::Command;

void processDeferredDeletes()
{
    // Runs pending deleteLater calls, so QPointers show which windows a tab change or close
    // destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList captions(const QList<QAction *> &actions)
{
    QStringList result;
    // Separators become "|" so the expected lists show where the toolbar and menus are grouped.
    for (const QAction *action : actions)
        result.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    return result;
}

class MainFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With the timer stopped, only explicit tick calls advance the clock; the quit hook counts
        // instead of ending the application.
        form.clockTimer()->stop();
        form.setQuit([this] { ++quits; });
        // No patient card unless a test gives one (a stand-in, or the real one by plugInto).
        WindowRequests::provide(WindowRequest::Window::TfrmPatientCard, 0, {}, {});
        form.refreshCommands();
    }
    // The windows as the program provides them, for the tests that come after.
    void TearDown() override { WindowOpeners::provideWindows(); }

    // A stand-in for the window a command asks for, passed through the gate as the real one is.
    void provide(Command command, std::function<QWidget *()> make)
    {
        const WindowRequest::Window window = *TMainForm::windowOf(command);
        WindowRequests::provide(
            window, WindowRequests::formIdOf(window),
            [make = std::move(make)](const WindowRequest &, QWidget *) { return make(); },
            WindowRequests::buttonMappingOf(window));
        // Without this refresh the command's enabled state would not follow the new provider.
        form.refreshCommands();
    }

    // A stand-in for the patient card, provided as the real one is.
    void provideCard(std::function<QWidget *()> make)
    {
        const WindowRequest::Window card = WindowRequest::Window::TfrmPatientCard;
        WindowRequests::provide(
            card, WindowRequests::formIdOf(card),
            [make = std::move(make)](const WindowRequest &, QWidget *) { return make(); },
            WindowRequests::buttonMappingOf(card));
        form.refreshCommands();
    }

    // The first show with a login that logs the admin in (or is left with "Close").
    void firstShow(bool logIn)
    {
        // Replaces the login dialog: with logIn the session logs the admin in, without it nothing
        // happens, as after "Close".
        form.setLoginRunner([this, logIn] {
            if (logIn)
                session.logInAs(session.adminId());
        });
        form.FormShow();
    }

    ClinicSession session;
    ScriptedPrompts prompts;
    TMainForm form;
    int quits = 0;
};

TEST_F(MainFormTest, Window_ShowsItsCaptionToolbarAndMenusInOrder)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Molarix Dental Ver 9.5.2"));
    EXPECT_EQ(captions(form.toolbar()->actions()),
              (QStringList{"Patient Card", "Treatments", "Patient Acc", "schedule", "Photos", "|",
                           "the recipe", "Distriputers", "|", "Oral Cam", "Labrotaries",
                           "Clinic Acc", "Statistics", "Skins", "Exit"}));
    QStringList menus;
    for (QAction *menu : form.menuBar()->actions())
        menus.append(menu->text() + u':' + captions(menu->menu()->actions()).join(u','));
    // Only the first two menus are compared by text; the View and Skins menus are compared with
    // the skins' own name lists.
    EXPECT_EQ(menus.mid(0, 2),
              (QStringList{"&File:Set Data Location,Backup Data,|,"
                           "Import Data,Users Permissions,E&xit",
                           "&Edit:Treatments Setup,Laboratories Setup,Clinic Info"}));
    EXPECT_EQ(captions(form.viewMenu()->actions()), Skins::viewMenuNames());
    EXPECT_EQ(captions(form.skinsMenu()->actions()), Skins::toolbarNames());
}

TEST_F(MainFormTest, FirstShow_EnablesToolsOnlyAfterLogin_AndReadsPastLinesLock)
{
    // ISCustSerial = 1 is what LockAfter24Hours reads from after the first show; the refresh lets
    // the shared dataset see the update.
    session.db.conn().exec(QStringLiteral("Update TableSchool Set ISCustSerial = 1"));
    session.globals.FDQuerySchool.refresh();
    // A fixed time makes the clock text predictable.
    form.setTimeSource([] { return QTime(9, 41, 7); });
    QPointer<QWidget> card;
    // The card is a plain widget tracked by a QPointer, and the test deletes it itself.
    provideCard([&] { return card = new QWidget; });

    firstShow(true);

    EXPECT_TRUE(form.toolbar()->isEnabled());
    EXPECT_TRUE(form.editMenu()->menuAction()->isEnabled());
    EXPECT_TRUE(LoginContext::instance().LockAfter24Hours);
    EXPECT_FALSE(LoginContext::instance().Busy);
    EXPECT_EQ(form.clock()->text(), QStringLiteral("09:41:07"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    delete card;
}

TEST_F(MainFormTest, FirstShow_WithoutLogin_KeepsToolsDisabledAndHidesCard)
{
    QPointer<QWidget> card;
    provideCard([&] { return card = new QWidget; });

    firstShow(false);

    EXPECT_FALSE(form.toolbar()->isEnabled());
    EXPECT_FALSE(form.editMenu()->menuAction()->isEnabled());
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->isVisible());
    delete card;
}

TEST_F(MainFormTest, CommandWithoutWindow_IsDisabled_UntilItsOpenerIsPlugged)
{
    // Every command that has a window; Photos and Exit have none and must stay enabled.
    const Command commands[] = {Command::Treatments, Command::PatientAcc, Command::Schedule,
                                Command::Recipe, Command::Distributors, Command::OralCam,
                                Command::Laboratories, Command::ClinicAcc, Command::ImportData,
                                Command::UsersPermissions, Command::TreatmentsSetup,
                                Command::LaboratoriesSetup, Command::ClinicInfo,
                                Command::PatientCard, Command::BackupData,
                                Command::SetDataLocation};
    for (const Command command : commands) {
        // windowOf is empty for commands without a window, so those are skipped; the others get an
        // id of 0 and an empty maker, which disables them.
        if (const auto window = TMainForm::windowOf(command))
            WindowRequests::provide(*window, 0, {}, {});
    }
    form.refreshCommands();
    for (const Command command : commands)
        EXPECT_FALSE(form.action(command)->isEnabled())
            << form.action(command)->text().toStdString();
    EXPECT_TRUE(form.action(Command::Photos)->isEnabled());
    EXPECT_TRUE(form.action(Command::Exit)->isEnabled());

    // Giving a maker for one command enables just that command.
    provide(Command::Treatments, [] { return new QWidget; });
    EXPECT_TRUE(form.action(Command::Treatments)->isEnabled());
}

TEST_F(MainFormTest, ToolbarOpener_DoesNothingWhileBusy_AndClearsBusyWhenDone)
{
    firstShow(true);
    int made = 0;
    provide(Command::Treatments, [&] { ++made; return new QWidget; });

    // While Busy is set, run returns before the maker is called, so made stays 0.
    LoginContext::instance().Busy = true;
    form.run(Command::Treatments);
    EXPECT_EQ(made, 0);

    LoginContext::instance().Busy = false;
    form.run(Command::Treatments);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(form.tabHost()->count(), 1);
    EXPECT_FALSE(LoginContext::instance().Busy);

    // Also after an error.
    provide(Command::Schedule, []() -> QWidget * { throw std::runtime_error("broken"); });
    form.run(Command::Schedule);
    EXPECT_FALSE(LoginContext::instance().Busy);
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("broken")});
}

TEST_F(MainFormTest, OpeningATab_DestroysOtherTabsExceptBalanceSummary_AfterTheirCommandEnds)
{
    firstShow(true);
    QPointer<QWidget> summary;
    QPointer<QWidget> chart;
    QPointer<QWidget> statement;
    QPointer<QWidget> scheduler;
    bool chartAliveDuringItsCommand = false;

    // The object name "frmSumPat" marks the summary as the tab kept when other tabs are destroyed.
    provide(Command::ClinicAcc, [&] {
        summary = new QWidget;
        summary->setObjectName(QStringLiteral("frmSumPat"));
        return summary.data();
    });
    provide(Command::Treatments, [&] { return chart = new QWidget; });
    provide(Command::Schedule, [&] { return scheduler = new QWidget; });
    // The chart's own command opens the statement: the chart lives until that command ends.
    provide(Command::PatientAcc, [&] { return statement = new QWidget; });

    form.run(Command::ClinicAcc);
    form.run(Command::Treatments);
    EXPECT_EQ(form.tabHost()->count(), 2);

    LoginContext::instance().Busy = false;
    form.run(Command::PatientAcc);
    // Read right after run and before deferred deletes, so it shows the chart still alive when its
    // command ends; deleteLater removes it afterwards.
    chartAliveDuringItsCommand = bool(chart);
    processDeferredDeletes();
    EXPECT_TRUE(chartAliveDuringItsCommand);
    EXPECT_FALSE(chart);
    EXPECT_TRUE(summary);
    // Worked case: summary and chart, then PatientAcc, leaves summary and statement, with the
    // statement current.
    EXPECT_EQ(form.tabHost()->windows(), (QList<QWidget *>{summary.data(), statement.data()}));
    EXPECT_EQ(form.tabHost()->currentWidget(), statement.data());

    form.run(Command::Schedule);
    processDeferredDeletes();
    EXPECT_FALSE(statement);
    EXPECT_EQ(form.tabHost()->windows(), (QList<QWidget *>{summary.data(), scheduler.data()}));

    // Tabs have no close button, and a middle click leaves the tab open.
    EXPECT_FALSE(form.tabHost()->tabsClosable());
    QTabBar *bar = form.tabHost()->tabBar();
    // A middle click on tab 1, the scheduler, must neither close nor remove it.
    QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(1).center());
    processDeferredDeletes();
    EXPECT_TRUE(scheduler);
    EXPECT_EQ(form.tabHost()->count(), 2);

    // The window's own "Close" takes its tab away.
    scheduler->close();
    processDeferredDeletes();
    EXPECT_FALSE(scheduler);
    EXPECT_EQ(form.tabHost()->count(), 1);
}

TEST_F(MainFormTest, Clock_RunsHourlyBackupOnTick3601_ThenCountsAgain)
{
    int backups = 0;
    // The hourly backup throws on every call; the test expects no message, so a failure there is
    // not shown to the user.
    form.setHourlyBackup([&] { ++backups; throw std::runtime_error("disk full"); });
    form.setTimeSource([] { return QTime(23, 59, 58); });

    // 3600 ticks bring HourCounter to 3600 with no backup; tick 3601 runs it and resets the
    // counter to 0, while the clock still shows the time source.
    for (int i = 0; i < 3600; ++i)
        form.tick();
    EXPECT_EQ(backups, 0);
    EXPECT_EQ(LoginContext::instance().HourCounter, 3600);

    form.tick();
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(LoginContext::instance().HourCounter, 0);
    EXPECT_EQ(form.clock()->text(), QStringLiteral("23:59:58"));
    EXPECT_TRUE(prompts.messages.isEmpty());

    form.clockTimer()->start();
    // With StopClockTimer set, the next tick stops the running timer and leaves HourCounter at 0.
    LoginContext::instance().StopClockTimer = true;
    form.tick();
    EXPECT_FALSE(form.clockTimer()->isActive());
    EXPECT_EQ(LoginContext::instance().HourCounter, 0);
}

TEST_F(MainFormTest, Exits_ToolbarExitBacksUpThenAsks_FileExitEndsAtOnce)
{
    const struct {
        const char *label;
        Command command;
        bool answer;
        int backups;
        int questions;
        int quits;
    } cases[] = {
        {"Exit answered No", Command::Exit, false, 1, 1, 0},
        {"Exit answered Yes", Command::Exit, true, 1, 1, 1},
        {"File Exit", Command::FileExit, false, 0, 0, 1},
    };
    firstShow(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        quits = 0;
        prompts.questions.clear();
        prompts.confirmAnswers = {c.answer};
        int backups = 0;
        // Records whether the backup ran before any question: toolbar Exit backs up and then asks,
        // File Exit neither backs up nor asks and quits at once.
        bool backupBeforeQuestion = true;
        form.setDailyBackup([&] {
            ++backups;
            backupBeforeQuestion = prompts.questions.isEmpty();
        });

        form.run(c.command);

        EXPECT_EQ(backups, c.backups);
        EXPECT_TRUE(backupBeforeQuestion);
        EXPECT_EQ(prompts.questions.size(), c.questions);
        if (c.questions)
            EXPECT_EQ(prompts.questions.first(), QStringLiteral(" Exit Program ...\r\n"));
        EXPECT_EQ(quits, c.quits);
    }
}

TEST_F(MainFormTest, Photos_StartsViewerOnPatientsPictureFolder_WithoutShell)
{
    session.db.conn().exec(
        QStringLiteral("Insert Into Patients (FirstName, Date) Values ('Ann', '2030-01-01')"));
    const qlonglong patId = session.db.conn().lastInsertId();
    session.globals.FDQueryPatients.close();
    session.globals.FDQueryPatients.open();
    LoginContext &context = LoginContext::instance();
    // A program name holding shell characters; the launch is expected to use it as one path under
    // AppFolder, with the folder as its only argument.
    context.ViewerProgram = QStringLiteral("viewer; rm -rf x");
    // Lib must already exist; the patient's own folder under it is made by Photos.
    QDir(context.PictureRoot).mkdir(QStringLiteral("Lib"));
    firstShow(true);

    form.run(Command::Photos);

    // For example, PatID 1 gives PictureRoot + "Lib/1".
    const QString folder = context.PictureRoot + QStringLiteral("Lib/") + QString::number(patId);
    EXPECT_TRUE(QDir(folder).exists());
    ASSERT_EQ(prompts.launches.size(), 1u);
    EXPECT_EQ(prompts.launches[0].program, context.AppFolder + QStringLiteral("viewer; rm -rf x"));
    EXPECT_EQ(prompts.launches[0].arguments, QStringList{folder});
    EXPECT_FALSE(context.Busy);
}

// With no saved patient on the card, "Photos" opened the bare "Lib/" folder of every patient.
TEST_F(MainFormTest, Photos_WithNoSavedPatientOnTheCard_SaysSoAndOpensNothing)
{
    LoginContext &context = LoginContext::instance();
    context.ViewerProgram = QStringLiteral("viewer");
    const QDir lib(context.PictureRoot + QStringLiteral("Lib"));
    ASSERT_TRUE(QDir().mkpath(lib.path()));
    QPointer<TfrmPatientCard> card;
    provideCard([&] { return card = new TfrmPatientCard(session.globals, &form); });
    firstShow(true);
    ASSERT_TRUE(card);

    // An empty register, then a new patient typed on the card and not saved yet.
    form.run(Command::Photos);
    card->button(QStringLiteral("CmdNew"))->click();
    card->findChild<QLineEdit *>(QStringLiteral("txtFirstName"))->setText(QStringLiteral("Dana"));
    form.run(Command::Photos);
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("Choose a patient")));
    EXPECT_TRUE(prompts.messages[1].contains(QStringLiteral("Save the new patient")));
    EXPECT_TRUE(prompts.launches.empty());
    EXPECT_TRUE(lib.isEmpty());

    // A Yes ready for any question the save asks.
    prompts.confirmAnswers = {true};
    card->button(QStringLiteral("CmdSave"))->click();
    form.run(Command::Photos);
    const QString saved = session.db.conn()
                              .scalar(QStringLiteral("Select PatID From Patients"))
                              .toString();
    ASSERT_EQ(prompts.launches.size(), 1u);
    EXPECT_EQ(prompts.launches[0].arguments, QStringList{lib.filePath(saved)});
    // The third run adds no message, only the launch on the saved patient's folder.
    EXPECT_EQ(prompts.messages.size(), 2);
    delete card.data();
}

TEST_F(MainFormTest, SkinCommand_AppliesToEveryWindowAndIsRemembered)
{
    // applySkin sets CurrentSkin, stores the name in the settings of AppFolder, and changes the
    // application's palette and style.
    form.applySkin(QStringLiteral("Whiteprint"));

    EXPECT_EQ(LoginContext::instance().CurrentSkin, QStringLiteral("Whiteprint"));
    EXPECT_EQ(AppSettings(LoginContext::instance().AppFolder).skinName(),
              QStringLiteral("Whiteprint"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              Skins::palette(QStringLiteral("Whiteprint")).color(QPalette::Window));
    // The Fusion look, through the skins' own proxy of it.
    const auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    // The skins may wrap Fusion in a proxy style, so the base style is the one compared.
    const QStyle *look = proxy ? proxy->baseStyle() : QApplication::style();
    EXPECT_EQ(look->name().toLower(), QStringLiteral("fusion"));
    // Palette and style belong to the whole application, so the default skin is put back for the
    // tests after.
    Skins::apply(QString());
}

// The search window that the main window's two search operations show: a double click on a
// patient opens that patient on a new card through the gate, and the rights of 1001 decide.
TEST_F(MainFormTest, PatientSearch_DoubleClickOpensThePatientOnANewCardThroughTheGate)
{
    session.db.conn().exec(QStringLiteral(
        "Insert Into Patients (PatNo, FirstName, LastName, Date) Values "
        "(1, 'Sara', 'Haddad', '2024-01-01'), (2, 'Omar', 'Khalil', '2024-01-02'), "
        "(3, 'Huda', 'Nasser', '2024-01-03')"));
    const qlonglong omar = session.db.conn()
                               .scalar(QStringLiteral("Select PatID From Patients Where PatNo=2"))
                               .toLongLong();
    session.globals.FDQueryPatients.close();
    session.globals.FDQueryPatients.open();
    // Registers the real windows; the first card is made by the first show.
    WindowOpeners::plugInto(form, session.globals);
    firstShow(true);
    QPointer<QWidget> first = form.patientCard();
    ASSERT_TRUE(first);

    const auto chooseInSearch = [&](const QString &find) {
        form.showPatientSearch();
        auto *search = qobject_cast<TfrmPatSearch *>(form.patientSearch());
        ASSERT_TRUE(search);
        ASSERT_TRUE(search->isVisible());
        ASSERT_TRUE(search->Srch()); // no field chosen: every patient
        // The find box narrows the list to one row; a click selects it and the double click opens
        // it.
        search->grid()->findBox()->setText(find);
        QTableView *view = search->grid()->view();
        ASSERT_EQ(view->model()->rowCount(), 1);
        const QPoint row = view->visualRect(view->model()->index(0, 1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row);
    };
    chooseInSearch(QStringLiteral("khal"));
    auto *card = qobject_cast<TfrmPatientCard *>(form.patientCard());
    ASSERT_TRUE(card);
    EXPECT_NE(card, first.data());
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Patient Card :Omar Khalil"));
    // The shared patients list is narrowed to the chosen patient, Omar.
    EXPECT_EQ(session.globals.FDQueryPatients.rowCount(), 1);
    EXPECT_EQ(session.globals.FDQueryPatients.value(QStringLiteral("PatID")).toLongLong(), omar);
    processDeferredDeletes();
    // The old card is destroyed once deferred deletes run.
    EXPECT_FALSE(first); // one card follows the shared list

    // Without the right to view the card: said, and the card stays the one there was.
    session.db.conn().exec(QStringLiteral("Update TblUser Set CanView = 0 Where FormID = 1001"));
    // The refresh lets the gate read the new rights; choosing Huda then shows the permission
    // message and leaves the current card.
    session.globals.FDQueryUser.refresh();
    QPointer<QWidget> kept = form.patientCard();
    chooseInSearch(QStringLiteral("nass"));
    EXPECT_EQ(form.patientCard(), kept.data());
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("No Permission To view This Form "));
    delete form.patientCard();
}

// The laboratory account's "Labrotary Setup" opens the set-up beside the account, whatever the
// rights to the set-up window are.
TEST_F(MainFormTest, LaboratoryAccount_SetupButtonOpensTheLaboratoriesSetupBesideIt)
{
    WindowOpeners::plugInto(form, session.globals);
    firstShow(true);
    // Rights to form 4003 are taken away before the account opens; the set-up button must open it
    // anyway.
    session.db.conn().exec(QStringLiteral("Update TblUser Set CanView = 0 Where FormID = 4003"));
    session.globals.FDQueryUser.refresh();
    form.run(Command::Laboratories);
    QPointer<TfrmLabAcc> account = qobject_cast<TfrmLabAcc *>(form.tabHost()->currentWidget());
    ASSERT_TRUE(account);

    // The button makes the set-up the current tab, keeps the account tab open and shows no
    // message.
    account->findChild<QPushButton *>(QStringLiteral("CmdLabSetup"))->click();
    processDeferredDeletes();
    EXPECT_TRUE(qobject_cast<TfrmLabEdit *>(form.tabHost()->currentWidget()));
    ASSERT_TRUE(account);
    EXPECT_GE(form.tabHost()->indexOf(account), 0);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();

    // From the menu, the set-up still goes through the gate.
    form.run(Command::LaboratoriesSetup);
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("No Permission To view This Form "));
    // The first show made a card that no tab owns, so the test deletes it.
    delete form.patientCard();
}

TEST_F(MainFormTest, TabsButtonListsTheOpenTabs_CtrlOAsksForAFile_ViewMenuMarksTheSkin)
{
    // Named "frmSumPat" like the kept summary tab; added directly to the tab host, not through a
    // command.
    auto *kept = new QWidget;
    kept->setObjectName(QStringLiteral("frmSumPat"));
    kept->setWindowTitle(QStringLiteral("Patients Summary Accounts"));
    form.tabHost()->addWindow(kept);
    auto *chart = new QWidget;
    chart->setWindowTitle(QStringLiteral("Chart"));
    form.tabHost()->addWindow(chart);
    QMenu *tabs = form.tabHost()->tabListButton()->menu();
    // aboutToShow fills the menu with one action per tab in order; triggering the first makes that
    // tab current.
    Q_EMIT tabs->aboutToShow();
    EXPECT_EQ(captions(tabs->actions()),
              QStringList({QStringLiteral("Patients Summary Accounts"), QStringLiteral("Chart")}));
    tabs->actions().first()->trigger();
    EXPECT_EQ(form.tabHost()->currentWidget(), kept);

    form.show();
    QApplication::setActiveWindow(&form);
    prompts.fileAnswers = {QStringLiteral("/tmp/anything.txt")};
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    // The one scripted file answer is used up, which shows Ctrl+O asked for a file.
    EXPECT_TRUE(prompts.fileAnswers.empty());

    // Collects the names of checked skin actions, so applying a skin can be seen to check only
    // that one.
    const auto checked = [&] {
        QStringList names;
        for (const QAction *skin : form.viewMenu()->actions()) {
            if (skin->isChecked())
                names << skin->text();
        }
        return names;
    };
    form.applySkin(QStringLiteral("Whiteprint"));
    EXPECT_EQ(checked(), QStringList({QStringLiteral("Whiteprint")}));
    form.applySkin(QStringLiteral("Blue"));
    EXPECT_EQ(checked(), QStringList({QStringLiteral("Blue")}));
    // Puts back the default skin, as the palette and style are application-wide.
    Skins::apply(QString());
}

} // namespace
