#include "ClinicSession.h"

#include "core/PermissionGate.h"
#include "app/TMainForm.h"
#include "core/WindowIds.h"
#include "support/ScriptedPrompts.h"
#include "widgets/TabHost.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using Command = TMainForm::Command;
using Right = PermissionGate::Right;

// A window with one button per caption of the mapping, all enabled as designed.
QWidget *windowWithButtons(const PermissionGate::ButtonMapping &mapping)
{
    auto *window = new QWidget;
    for (const PermissionGate::ButtonRule &rule : mapping) {
        if (!window->findChild<QPushButton *>(rule.button))
            (new QPushButton(rule.button, window))->setObjectName(rule.button);
    }
    return window;
}

void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class PermissionGateTest : public ::testing::Test
{
protected:
    void SetUp() override { userId = session.adminId(); }

    void setRights(int formId, bool view, bool add, bool edit, bool del, bool print)
    {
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
        session.db.conn().exec(QStringLiteral("Delete From TblUser Where UserID = :U And FormID = :F"),
                               {{QStringLiteral("U"), userId}, {QStringLiteral("F"), formId}});
    }

    ClinicSession session;
    ScriptedPrompts prompts;
    TabHost host;
    int userId = 0;
};

TEST_F(PermissionGateTest, EachRight_EnablesExactlyItsMappedButtons)
{
    const Command commands[] = {Command::Treatments, Command::PatientAcc, Command::Schedule,
                                Command::Recipe, Command::Distributors, Command::Laboratories};
    const Right rights[] = {Right::Add, Right::Edit, Right::Delete, Right::Print};

    for (const Command command : commands) {
        const int formId = TMainForm::formIdOf(command);
        const PermissionGate::ButtonMapping mapping = TMainForm::buttonMappingOf(command);
        for (const Right granted : rights) {
            SCOPED_TRACE(testing::Message() << "form " << formId << " right " << int(granted));
            setRights(formId, true, granted == Right::Add, granted == Right::Edit,
                      granted == Right::Delete, granted == Right::Print);
            session.logInAs(userId);

            QWidget *window = PermissionGate::open(
                formId, [&] { return windowWithButtons(mapping); }, mapping, &host, nullptr);

            ASSERT_NE(window, nullptr);
            EXPECT_EQ(host.currentWidget(), window);
            for (const PermissionGate::ButtonRule &rule : mapping) {
                // A caption mapped to two rights (none here) would follow the last one.
                EXPECT_EQ(window->findChild<QPushButton *>(rule.button)->isEnabled(),
                          rule.right == granted)
                    << rule.button.toStdString();
            }
        }
    }
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(PermissionGateTest, RefusedWindow_IsNeverMade_AndOpenTabStays)
{
    const struct {
        const char *label;
        bool removeRow;
    } cases[] = {{"view right off", false}, {"no rights row", true}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        prompts.messages.clear();
        setRights(WindowIds::TfrmClinicAcc, true, true, true, true, true);
        if (c.removeRow)
            removeRights(WindowIds::TfrmUserPer);
        else
            setRights(WindowIds::TfrmUserPer, false, true, true, true, true);
        session.logInAs(userId);

        QPointer<QWidget> open = PermissionGate::open(
            WindowIds::TfrmClinicAcc, [] { return new QWidget; }, {}, &host, nullptr);
        ASSERT_TRUE(open);

        bool made = false;
        QWidget *refused = PermissionGate::open(
            WindowIds::TfrmUserPer, [&] { made = true; return new QWidget; }, {}, &host, nullptr);
        processDeferredDeletes();

        EXPECT_EQ(refused, nullptr);
        EXPECT_FALSE(made);
        EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("No Permission To view This Form ")});
        EXPECT_TRUE(open);
        EXPECT_EQ(host.windows(), QList<QWidget *>{open.data()});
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
    LoginContext::instance().CurrentUserID = 0;
    EXPECT_FALSE(PermissionGate::rights(WindowIds::TfrmDent).CanView);
    EXPECT_FALSE(PermissionGate::mayView(WindowIds::TfrmMatAcc, nullptr));
    EXPECT_EQ(prompts.messages, QStringList{PermissionGate::noPermissionText()});
}

TEST_F(PermissionGateTest, FailingCreation_IsReported_AndOpenTabStays)
{
    session.logInAs(userId);
    QPointer<QWidget> open = PermissionGate::open(
        WindowIds::TfrmClinicAcc, [] { return new QWidget; }, {}, &host, nullptr);

    QWidget *failed = PermissionGate::open(
        WindowIds::TfrmDent, []() -> QWidget * { throw std::runtime_error("no chart today"); }, {},
        &host, nullptr);
    processDeferredDeletes();

    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("no chart today")});
    EXPECT_TRUE(open);
    EXPECT_EQ(host.count(), 1);
}

} // namespace
