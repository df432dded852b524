/*
 * Tests PermissionGate through real windows opened by the main window's commands and through
 * WindowRequests on a TabHost. Rights are set by updating or deleting the user's TblUser row for a
 * form, and then the user logs in again. These rights decide whether a window is made at all and
 * which of its buttons and actions are enabled. ScriptedPrompts collects the messages that would
 * be shown, so tests compare them instead of seeing dialogs. TearDown restores the program's
 * window providers because one test replaces one of them.
 */
#include "ClinicSession.h"

#include "core/PermissionGate.h"
#include "app/TMainForm.h"
#include "app/TfrmUserPer.h"
#include "app/WindowOpeners.h"
#include "accounts/TfrmClinicAcc.h"
#include "chart/TfrmDent.h"
#include "core/WindowIds.h"
#include "core/WindowRequests.h"
#include "support/ScriptedPrompts.h"
#include "widgets/TabHost.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using Command = TMainForm::Command;
using Right = PermissionGate::Right;

// The buttons and actions of a window that a mapping's rule names, by object name or caption
// (accelerator marks and outer blanks ignored), as the gate finds them.
QList<QObject *> namedControls(QWidget *window, const QString &name)
{
    // Removes every '&' and the outer blanks on both sides, so the rule name "Save" matches a
    // caption of "&Save ".
    const auto plain = [](QString text) { return text.remove(u'&').trimmed(); };
    QList<QObject *> found;
    // Buttons and actions are both searched, and every control matching the name is returned, so a
    // rule can cover a button and a menu action alike.
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->objectName() == name || plain(button->text()) == plain(name))
            found.append(button);
    }
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->objectName() == name || plain(action->text()) == plain(name))
            found.append(action);
    }
    return found;
}

bool isEnabled(const QObject *control)
{
    if (const auto *action = qobject_cast<const QAction *>(control))
        return action->isEnabled();
    // Anything that is not an action is treated as a widget; callers only pass what namedControls
    // found among buttons and actions.
    return static_cast<const QWidget *>(control)->isEnabled();
}

void processDeferredDeletes()
{
    // Delivers pending DeferredDelete events so windows scheduled with deleteLater are destroyed
    // now, before the next check or case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class PermissionGateTest : public ::testing::Test
{
protected:
    // The tests work as the admin user, whose rights rows they then change.
    void SetUp() override { userId = session.adminId(); }
    // The windows as the program provides them, for the tests that come after.
    void TearDown() override { WindowOpeners::provideWindows(); }

    // Opens a provided window as a tab of host, through the gate; null when it did not open.
    QWidget *open(WindowRequest request)
    {
        QPointer<QWidget> shown;
        // If the window is destroyed after opening, the QPointer turns null and so does the
        // result.
        return WindowRequests::open(request, nullptr, &host, &shown) ? shown.data() : nullptr;
    }

    void setRights(int formId, bool view, bool add, bool edit, bool del, bool print)
    {
        // An UPDATE only changes an existing row for this user and form; once removeRights has
        // deleted the row, nothing is written.
        session.db.conn().exec(
            QStringLiteral("Update TblUser Set CanView = :V, CanAdd = :A, CanEdit = :E, "
                           "CanDelete = :D, CanPrint = :P Where UserID = :U And FormID = :F"),
            {{QStringLiteral("V"), int(view)}, {QStringLiteral("A"), int(add)},
             {QStringLiteral("E"), int(edit)}, {QStringLiteral("D"), int(del)},
             {QStringLiteral("P"), int(print)}, {QStringLiteral("U"), userId},
             {QStringLiteral("F"), formId}});
    }
    void removeRights(int formId)
    {
        session.db.conn().exec(
            QStringLiteral("Delete From TblUser Where UserID = :U And FormID = :F"),
            {{QStringLiteral("U"), userId}, {QStringLiteral("F"), formId}});
    }

    ClinicSession session;
    ScriptedPrompts prompts;
    TabHost host;
    int userId = 0;
};

// The real windows, opened by the main window's commands: each right enables the buttons its
// rule names and no other, and every rule names a button the window has.
TEST_F(PermissionGateTest, EachRight_EnablesExactlyItsMappedButtons)
{
    // The chart opens only for a saved patient.
    session.db.conn().exec(QStringLiteral(
        "Insert Into Patients (PatNo, FirstName, LastName, BirthDay) "
        "Values (1, 'Sara', 'Haddad', '1990-04-02')"));
    session.globals.FDQueryPatients.close();
    // Reopening the shared patients query picks up the patient just inserted, which the chart
    // needs.
    session.globals.FDQueryPatients.open();
    TMainForm form;
    form.clockTimer()->stop();
    form.setQuit([] {});
    WindowOpeners::plugInto(form, session.globals);
    // Logins started by the form go to the test's user, whose rights the loop keeps changing.
    form.setLoginRunner([this] { session.logInAs(userId); });
    form.FormShow();

    const Command commands[] = {Command::Treatments, Command::PatientAcc, Command::Schedule,
                                Command::Recipe, Command::Distributors, Command::Laboratories};
    const Right rights[] = {Right::Add, Right::Edit, Right::Delete, Right::Print};

    for (const Command command : commands) {
        const WindowRequest::Window requested = *TMainForm::windowOf(command);
        const int formId = WindowRequests::formIdOf(requested);
        const PermissionGate::ButtonMapping mapping = WindowRequests::buttonMappingOf(requested);
        for (const Right granted : rights) {
            SCOPED_TRACE(testing::Message() << "form " << formId << " right " << int(granted));
            // View stays on while exactly one of the four rights is granted on each pass, so every
            // rule's control must be enabled only when its own right is the one granted.
            setRights(formId, true, granted == Right::Add, granted == Right::Edit,
                      granted == Right::Delete, granted == Right::Print);
            // The rights are changed before logging in again, and the window is opened only after
            // that.
            session.logInAs(userId);

            QPointer<QWidget> before = form.tabHost()->currentWidget();
            form.run(command);
            QWidget *window = form.tabHost()->currentWidget();
            ASSERT_NE(window, nullptr);
            // A current widget different from before proves the command opened a new tab for this
            // pass.
            ASSERT_NE(window, before.data());
            for (const PermissionGate::ButtonRule &rule : mapping) {
                const QList<QObject *> controls = namedControls(window, rule.button);
                EXPECT_FALSE(controls.isEmpty()) << "no button " << rule.button.toStdString();
                // A caption mapped to two rights (none here) would follow the last one.
                for (const QObject *control : controls)
                    EXPECT_EQ(isEnabled(control), rule.right == granted)
                        << rule.button.toStdString();
            }
            // Each pass deletes its window, so the next pass builds a fresh one under the new
            // rights.
            delete window;
            processDeferredDeletes();
        }
    }
    // No prompt in all 24 openings (6 commands times 4 rights) means none was refused and none
    // failed to open.
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    delete form.patientCard();
}

TEST_F(PermissionGateTest, RefusedWindow_IsNeverMade_AndOpenTabStays)
{
    // View can be lacking in two ways: the flag is off in the row, or there is no row at all.
    const struct {
        const char *label;
        bool removeRow;
    } cases[] = {{"view right off", false}, {"no rights row", true}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        prompts.messages.clear();
        // The accounts window is fully allowed, so it opens first and serves as the tab that must
        // stay open.
        setRights(WindowIds::TfrmClinicAcc, true, true, true, true, true);
        if (c.removeRow)
            removeRights(WindowIds::TfrmUserPer);
        else
            setRights(WindowIds::TfrmUserPer, false, true, true, true, true);
        session.logInAs(userId);

        QPointer<QWidget> opened = open({WindowRequest::Window::TfrmClinicAcc});
        ASSERT_TRUE(qobject_cast<TfrmClinicAcc *>(opened.data()));

        // The users' window as provided, telling when it is made.
        bool made = false;
        // The users' window provider is replaced by one that records whether it ran while keeping
        // the real button mapping; TearDown puts the program's provider back.
        WindowRequests::provide(
            WindowRequest::Window::TfrmUserPer, WindowIds::TfrmUserPer,
            [&made](const WindowRequest &, QWidget *) {
                made = true;
                return new TfrmUserPer;
            },
            WindowRequests::buttonMappingOf(WindowRequest::Window::TfrmUserPer));
        QWidget *refused = open({WindowRequest::Window::TfrmUserPer});
        processDeferredDeletes();

        EXPECT_EQ(refused, nullptr);
        EXPECT_FALSE(made);
        EXPECT_EQ(prompts.messages,
                  QStringList{QStringLiteral("No Permission To view This Form ")});
        EXPECT_TRUE(opened);
        EXPECT_EQ(host.windows(), QList<QWidget *>{opened.data()});
        // With the row kept, CanAdd still reads true even though viewing is refused; with the row
        // deleted every right reads false.
        EXPECT_EQ(PermissionGate::rights(WindowIds::TfrmUserPer).CanAdd, !c.removeRow);
    }
}

TEST_F(PermissionGateTest, RightsOfAnotherUserOrNobody_GrantNothing)
{
    session.logInAs(userId);
    EXPECT_TRUE(PermissionGate::rights(WindowIds::TfrmDent).CanView);

    // A rights row of the shared dataset that belongs to someone else does not count.
    LoginContext::instance().CurrentUserID = userId + 1;
    EXPECT_FALSE(PermissionGate::rights(WindowIds::TfrmDent).CanView);
    // A user id of zero stands for nobody logged in, and nobody gets any right.
    LoginContext::instance().CurrentUserID = 0;
    EXPECT_FALSE(PermissionGate::rights(WindowIds::TfrmDent).CanView);
    EXPECT_FALSE(PermissionGate::mayView(WindowIds::TfrmMatAcc, nullptr));
    // Only mayView prompts; the rights() lookups above add no message, so exactly one message is
    // expected.
    EXPECT_EQ(prompts.messages, QStringList{PermissionGate::noPermissionText()});
}

TEST_F(PermissionGateTest, FailingCreation_IsReported_AndOpenTabStays)
{
    session.logInAs(userId);
    QPointer<QWidget> opened = open({WindowRequest::Window::TfrmClinicAcc});
    ASSERT_TRUE(opened);

    // The chart refuses to open without a saved patient, and there is none.
    WindowRequest chart{WindowRequest::Window::TfrmDent};
    // With Report, a window whose creation fails produces a prompt explaining why instead of
    // failing without a word.
    chart.failure = PermissionGate::Failure::Report;
    QWidget *failed = open(chart);
    processDeferredDeletes();

    EXPECT_EQ(failed, nullptr);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages.first().startsWith(
        QStringLiteral("There is no patient to open the chart for.")))
        << prompts.messages.first().toStdString();
    EXPECT_TRUE(opened);
    // Only the accounts tab remains: the failed chart added none and closed none.
    EXPECT_EQ(host.count(), 1);
}

} // namespace
