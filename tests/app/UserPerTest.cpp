/*
 * Tests the users-and-rights window TfrmUserPer together with UserAccounts, PasswordDelegate and
 * PermissionGate over a ClinicSession logged in as the administrator. A new user copies the
 * template rows that tblPer holds under UserID 0 into TblUser under the new ID. The rows helper
 * reads either table for one user as lists of form ID, name and six flags, so a copy can be
 * compared whole. Deleting asks first and refuses the last user and the logged-in one, and grid
 * renames are checked for clashes and empty names at post. The counts used, 21 template rows and a
 * single starting user, come from the fresh session's data.
 */
#include "core/ClinicSession.h"

#include "app/PasswordDelegate.h"
#include "core/PermissionGate.h"
#include "app/TfrmUserPer.h"
#include "app/UserAccounts.h"
#include "core/WindowIds.h"
#include "support/ScriptedPrompts.h"
#include "widgets/DbGrid.h"

#include <QTableView>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A rights row as the gate reads it.
struct RightsRow
{
    qlonglong formId;
    QString formName;
    // Holds the six flag values in the order rows() reads them, from CanView to CanNotShare.
    QList<qlonglong> flags;
    // The defaulted == compares ID, name and every flag, so two rows match only when all of them
    // agree.
    bool operator==(const RightsRow &) const = default;
};

// GoogleTest calls PrintTo to show a RightsRow in a failed comparison: the ID, the name, then each
// flag after a space.
void PrintTo(const RightsRow &row, std::ostream *out)
{
    *out << row.formId << ' ' << row.formName.toStdString();
    for (qlonglong flag : row.flags)
        *out << ' ' << flag;
}

class UserPerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts logged in as the administrator.
        adminId = session.adminId();
        session.logInAs(adminId);
        // As the main window makes it: on the shared data module.
        window = std::make_unique<TfrmUserPer>();
    }

    db::Connection &conn() { return session.db.conn(); }

    QList<RightsRow> rows(const QString &table, qlonglong userId)
    {
        // The table name is spliced in with arg while UserID is bound as a parameter.
        db::Dataset found(
            &conn(),
            QStringLiteral("Select * From %1 Where UserID = :UserID Order By ID").arg(table));
        found.setParam(QStringLiteral("UserID"), userId);
        found.open();
        QList<RightsRow> out;
        for (int row = 0; row < found.rowCount(); ++row) {
            // Each RightsRow starts with no flags, and the loop below appends the six columns.
            RightsRow rights{found.value(row, QStringLiteral("FormID")).toLongLong(),
                             found.value(row, QStringLiteral("FormName")).toString(),
                             {}};
            for (const char *flag :
                 {"CanView", "CanAdd", "CanEdit", "CanDelete", "CanPrint", "CanNotShare"})
                rights.flags.append(found.value(row, QLatin1String(flag)).toLongLong());
            out.append(rights);
        }
        return out;
    }
    qlonglong count(const QString &sql, const db::Params &params = {})
    {
        // params defaults to none, for queries that take no parameters.
        return conn().scalar(sql, params).toLongLong();
    }
    qlonglong userNamed(const QString &name)
    {
        // A name that is not found gives a null value, which toLongLong turns into 0, so the
        // ASSERT_GT checks catch a missing user.
        return conn()
            .scalar(QStringLiteral("Select ID From TblUsers Where UserName = :Name"),
                    {{QStringLiteral("Name"), name}})
            .toLongLong();
    }

    ClinicSession session;
    ScriptedPrompts prompts;
    qlonglong adminId = 0;
    std::unique_ptr<TfrmUserPer> window;
};

TEST_F(UserPerTest, NewUser_GetsTheTemplateRightsUnderItsOwnId_AndLeavesStrayZeroRowsAlone)
{
    // Rows left with UserID 0 in TblUser must not be taken over by the next new user.
    conn().exec(QStringLiteral("Insert Into TblUser (UserID, FormID, FormName, CanView) Values "
                               "(0, 1001, 'stray', 1), (0, 9999, 'stray', 0)"));
    // A template whose rows differ, so a copy of the wrong columns shows.
    conn().exec(
        QStringLiteral("Update tblPer Set CanDelete = 0, CanNotShare = 1 Where FormID = 2001"));

    // cxButton1Click adds a user and reports whether it succeeded.
    ASSERT_TRUE(window->cxButton1Click());

    const qlonglong newId = userNamed(QStringLiteral("New User"));
    ASSERT_GT(newId, 0);
    // The new user's rows must equal the template's in form, name and every flag, including form
    // 2001's changed CanDelete and CanNotShare.
    EXPECT_EQ(rows(QStringLiteral("TblUser"), newId), rows(QStringLiteral("tblPer"), 0));
    // Both stray UserID 0 rows are still there, untouched by the copy.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From TblUser Where UserID = 0")), 2);
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("Select PassWord From TblUsers Where ID = :ID"),
                          {{QStringLiteral("ID"), newId}})
                  .toString(),
              UserAccounts::defaultPassword());
    // The window moves to the new user and shows his rights.
    EXPECT_EQ(window->FDQueryUsers.value(QStringLiteral("ID")).toLongLong(), newId);
    // FDQueryUser shows the current user's rights, one row per template row.
    EXPECT_EQ(window->FDQueryUser.rowCount(), int(rows(QStringLiteral("tblPer"), 0).size()));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(UserPerTest, NewUserTwice_GivesTwoUsableLoginsWithTheirOwnRights)
{
    ASSERT_TRUE(window->cxButton1Click());
    // The second click has to find another name, since "New User" is now taken.
    ASSERT_TRUE(window->cxButton1Click());

    const qlonglong first = userNamed(QStringLiteral("New User"));
    const qlonglong second = userNamed(QStringLiteral("New User 2"));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    const auto templateRows = rows(QStringLiteral("tblPer"), 0);
    EXPECT_EQ(rows(QStringLiteral("TblUser"), first), templateRows);
    EXPECT_EQ(rows(QStringLiteral("TblUser"), second), templateRows);
}

TEST(UserAccountsTest, FreeUserName_SkipsNamesTheLoginWouldConfuse)
{
    struct Case
    {
        QStringList existing;
        QString expected;
    };
    // Names compare without regard to case, so "new user" or "NEW USER 2" block those names. The
    // first free name wins: numbering starts at 2 after the bare name, and "New User 2" alone
    // still leaves "New User" free.
    const Case cases[] = {
        {{}, QStringLiteral("New User")},
        {{QStringLiteral("New User")}, QStringLiteral("New User 2")},
        {{QStringLiteral("new user")}, QStringLiteral("New User 2")},
        {{QStringLiteral("New User"), QStringLiteral("NEW USER 2")}, QStringLiteral("New User 3")},
        {{QStringLiteral("New User 2")}, QStringLiteral("New User")},
    };
    for (const Case &c : cases) {
        // A fresh database for each case, so no case's names leak into the next.
        TestDatabase database;
        for (const QString &name : c.existing)
            database.conn().exec(
                QStringLiteral("Insert Into TblUsers (UserName, PassWord) Values (:N, '1')"),
                {{QStringLiteral("N"), name}});
        EXPECT_EQ(UserAccounts::freeUserName(database.conn()), c.expected)
            << c.existing.join(u',').toStdString();
    }
}

TEST(UserAccountsTest, AddUser_WithEmptyTemplate_HasNoRightsRows)
{
    TestDatabase database;
    // With tblPer emptied, the new user gets no TblUser rows at all.
    database.conn().exec(QStringLiteral("Delete From tblPer"));
    const qlonglong id = UserAccounts::addUser(database.conn());
    EXPECT_EQ(database.conn()
                  .scalar(QStringLiteral("Select Count(*) From TblUser Where UserID = :ID"),
                          {{QStringLiteral("ID"), id}})
                  .toLongLong(),
              0);
}

TEST_F(UserPerTest, DeleteUser_RemovesExactlyThatUsersRows_AfterYes)
{
    ASSERT_TRUE(window->cxButton1Click());
    ASSERT_TRUE(window->cxButton1Click());
    // Two new users sit beside the admin. The one to delete is made current with locate, and the
    // others' rights are kept for comparison.
    const qlonglong doomed = userNamed(QStringLiteral("New User"));
    const qlonglong kept = userNamed(QStringLiteral("New User 2"));
    const auto adminRights = rows(QStringLiteral("TblUser"), adminId);
    const auto keptRights = rows(QStringLiteral("TblUser"), kept);
    ASSERT_TRUE(window->FDQueryUsers.locate(QStringLiteral("ID"), doomed));

    // No: nothing changes.
    prompts.confirmAnswers = {false};
    // A no answer still means exactly one question, deleteQuestion, was asked before false came
    // back.
    EXPECT_FALSE(window->cxButton2Click());
    EXPECT_EQ(prompts.questions, QStringList{TfrmUserPer::deleteQuestion()});
    // The admin and both new users remain.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From TblUsers")), 3);

    // Yes deletes that account and its rights rows only. The other users' rights and the 21
    // template rows stay, and the grid is left with 2 users.
    prompts.confirmAnswers = {true};
    ASSERT_TRUE(window->cxButton2Click());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From TblUsers Where ID = :ID"),
                    {{QStringLiteral("ID"), doomed}}),
              0);
    EXPECT_TRUE(rows(QStringLiteral("TblUser"), doomed).isEmpty());
    EXPECT_EQ(rows(QStringLiteral("TblUser"), adminId), adminRights);
    EXPECT_EQ(rows(QStringLiteral("TblUser"), kept), keptRights);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From tblPer")), 21);
    EXPECT_EQ(window->FDQueryUsers.rowCount(), 2);
}

TEST_F(UserPerTest, DeleteUser_WithOneUserLeft_AsksNothingAndKeepsHim)
{
    // Even with a yes ready, a lone user is neither asked about nor deleted.
    prompts.confirmAnswers = {true};
    EXPECT_FALSE(window->cxButton2Click());
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From TblUsers")), 1);
}

// The logged-in user deleted himself: the session went on writing his ID into new rows and
// looking up rights that were gone.
TEST_F(UserPerTest, DeleteUser_TheOneLoggedIn_IsRefusedWithAMessage)
{
    // A second user exists, so the refusal below cannot come from the one-user rule.
    ASSERT_TRUE(window->cxButton1Click());
    const auto adminRights = rows(QStringLiteral("TblUser"), adminId);
    ASSERT_TRUE(window->FDQueryUsers.locate(QStringLiteral("ID"), adminId));
    prompts.confirmAnswers = {true};

    EXPECT_FALSE(window->cxButton2Click());

    // The refusal comes before any question, as one message naming the admin.
    EXPECT_TRUE(prompts.questions.isEmpty());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages.first().contains(QStringLiteral("\"admin\" is the user you are "
                                                                 "logged in as")))
        << prompts.messages.first().toStdString();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From TblUsers")), 2);
    EXPECT_EQ(rows(QStringLiteral("TblUser"), adminId), adminRights);
}

TEST_F(UserPerTest, DeleteUser_WhenTheAccountCannotGo_KeepsItsRightsToo)
{
    ASSERT_TRUE(window->cxButton1Click());
    const qlonglong id = userNamed(QStringLiteral("New User"));
    const auto rightsBefore = rows(QStringLiteral("TblUser"), id);
    // A trigger makes deleting the account fail with 'accounts are locked'.
    conn().exec(QStringLiteral("Create Trigger KeepUsers Before Delete On TblUsers "
                               "Begin Select Raise(Abort, 'accounts are locked'); End"));
    prompts.confirmAnswers = {true};

    EXPECT_FALSE(window->cxButton2Click());

    // The user's rights rows must survive the failed account delete, and the database's own error
    // text is shown.
    EXPECT_EQ(rows(QStringLiteral("TblUser"), id), rightsBefore);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages.first().contains(QStringLiteral("accounts are locked")));
}

// Renaming a user in the grid to another user's name was not checked; the login then found only
// one of the two.
TEST_F(UserPerTest, RenameToAnotherUsersName_IsRefusedAndKeptForCorrection)
{
    ASSERT_TRUE(window->cxButton1Click());
    const qlonglong id = userNamed(QStringLiteral("New User"));
    QTableView *view = window->UsersGrid->view();
    const int nameColumn = window->UsersGrid->columnOf(QStringLiteral("UserName"));
    // The index points at the current user's UserName cell in the grid's model.
    const QModelIndex name
        = view->model()->index(window->FDQueryUsers.currentRow(), nameColumn);

    // setData only changes the grid's edit; the check runs at post, and "ADMIN" clashes with
    // "admin" despite the case.
    ASSERT_TRUE(view->model()->setData(name, QStringLiteral("ADMIN")));
    EXPECT_FALSE(window->UsersGrid->post());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("already a user")));
    // The file still holds "New User", and the row stays in edit so the name can be corrected.
    EXPECT_EQ(userNamed(QStringLiteral("New User")), id);
    EXPECT_TRUE(window->UsersGrid->isEditing());

    ASSERT_TRUE(view->model()->setData(name, QStringLiteral("Reception")));
    EXPECT_TRUE(window->UsersGrid->post());
    EXPECT_EQ(userNamed(QStringLiteral("Reception")), id);
    // Its own name again is no clash.
    const int passColumn = window->UsersGrid->columnOf(QStringLiteral("PassWord"));
    // Changing only the password posts the row with its own name, which must not count as a clash,
    // so the message count stays at the earlier one.
    ASSERT_TRUE(view->model()->setData(
        view->model()->index(window->FDQueryUsers.currentRow(), passColumn),
        QStringLiteral("456")));
    EXPECT_TRUE(window->UsersGrid->post());
    EXPECT_EQ(prompts.messages.size(), 1);
}

// A user whose name was emptied in the grid was stored without a name: no login could name him.
TEST_F(UserPerTest, RenameToAnEmptyName_IsRefusedAndKeptForCorrection)
{
    ASSERT_TRUE(window->cxButton1Click());
    const qlonglong id = userNamed(QStringLiteral("New User"));
    QTableView *view = window->UsersGrid->view();
    const QModelIndex name = view->model()->index(
        window->FDQueryUsers.currentRow(), window->UsersGrid->columnOf(QStringLiteral("UserName")));

    // An empty string and spaces alone are both refused with a message about the name.
    for (const QString &typed : {QString(), QStringLiteral("   ")}) {
        prompts.messages.clear();
        ASSERT_TRUE(view->model()->setData(name, typed));
        EXPECT_FALSE(window->UsersGrid->post()) << '"' << typed.toStdString() << '"';
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("name"))) << '"'
            << typed.toStdString() << '"';
        EXPECT_EQ(userNamed(QStringLiteral("New User")), id);
        EXPECT_TRUE(window->UsersGrid->isEditing());
    }
    // A real name then posts and is stored under the same ID.
    ASSERT_TRUE(view->model()->setData(name, QStringLiteral("Reception")));
    EXPECT_TRUE(window->UsersGrid->post());
    EXPECT_EQ(userNamed(QStringLiteral("Reception")), id);
}

TEST_F(UserPerTest, PasswordColumn_ShowsBulletsAndStoresAsTyped)
{
    // The password is set directly in the file and the grid's query refreshed so row 0 shows it.
    conn().exec(QStringLiteral("Update TblUsers Set PassWord = 'secret7' Where ID = :ID"),
                {{QStringLiteral("ID"), adminId}});
    window->FDQueryUsers.refresh();
    QTableView *view = window->UsersGrid->view();
    const int passColumn = window->UsersGrid->columnOf(QStringLiteral("PassWord"));
    const int nameColumn = window->UsersGrid->columnOf(QStringLiteral("UserName"));
    const QModelIndex pass = view->model()->index(0, passColumn);
    const QModelIndex name = view->model()->index(0, nameColumn);

    // Only the password column has a PasswordDelegate. Its shownText must be the masked form and
    // must not reveal the text, while the name column has none.
    auto *delegate = qobject_cast<PasswordDelegate *>(view->itemDelegateForIndex(pass));
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->shownText(pass), PasswordDelegate::masked(QStringLiteral("secret7")));
    EXPECT_FALSE(delegate->shownText(pass).contains(QStringLiteral("secret")));
    EXPECT_EQ(qobject_cast<PasswordDelegate *>(view->itemDelegateForIndex(name)), nullptr);

    // An edit through the grid is stored as typed.
    ASSERT_TRUE(view->model()->setData(pass, QStringLiteral("n3w")));
    // The plain text typed is what gets stored, not the mask.
    ASSERT_TRUE(window->UsersGrid->post());
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("Select PassWord From TblUsers Where ID = :ID"),
                          {{QStringLiteral("ID"), adminId}})
                  .toString(),
              QStringLiteral("n3w"));
}

TEST_F(UserPerTest, Close_MakesChangedRightsOfTheLoggedInUserCountAtTheNextGate)
{
    // The admin starts with view rights on this window.
    ASSERT_TRUE(PermissionGate::rights(WindowIds::TfrmUserPer).CanView);
    ASSERT_TRUE(window->FDQueryUser.locate(QStringLiteral("FormID"), WindowIds::TfrmUserPer));
    // Clears CanView on the admin's own row for this window and posts it.
    window->FDQueryUser.setValue(QStringLiteral("CanView"), 0);
    ASSERT_TRUE(window->RightsGrid->post());
    // Stored, but the shared rights still hold the old row until Close.
    EXPECT_TRUE(PermissionGate::rights(WindowIds::TfrmUserPer).CanView);

    // Button1Click closes the window. Afterwards the gate must report the new value, while other
    // windows' rights, such as TfrmDent's, stay as they were.
    EXPECT_TRUE(window->Button1Click());

    EXPECT_FALSE(PermissionGate::rights(WindowIds::TfrmUserPer).CanView);
    EXPECT_TRUE(PermissionGate::rights(WindowIds::TfrmDent).CanView);
}

TEST_F(UserPerTest, RightsRowTypedAtTheEnd_BelongsToTheSelectedUser)
{
    ASSERT_TRUE(window->cxButton1Click());
    const qlonglong id = userNamed(QStringLiteral("New User"));
    // The new user is current, so a row appended in the rights grid and posted with only a
    // FormName is stored under that user's ID.
    ASSERT_TRUE(window->RightsGrid->appendRow());
    window->FDQueryUser.setValue(QStringLiteral("FormName"), QStringLiteral("Extra"));
    ASSERT_TRUE(window->RightsGrid->post());
    EXPECT_EQ(count(QStringLiteral(
                        "Select Count(*) From TblUser Where UserID = :ID And FormName = 'Extra'"),
                    {{QStringLiteral("ID"), id}}),
              1);
}

} // namespace
