/*
 * Drives the login dialog against a session database and scripted prompts. Each test builds a
 * dialog with makeLogin, fills its boxes with type and presses Button1Click. It then checks four
 * things: the process-wide LoginContext, the shared datasets in session.globals, the Main.ini file
 * in the database folder, and the messages ScriptedPrompts recorded. LoginContext is one instance
 * kept across cases, so the looping tests reset the parts they assert on before each case. A
 * second dialog made after a login shows what the next start reads back from Main.ini.
 */
#include "core/ClinicSession.h"
#include "support/ScriptedPrompts.h"

#include "core/AppSettings.h"
#include "app/TfrmLogin.h"

#include <QFile>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A user whose stored name and password are both empty, kept apart from the session's
        // admin, so that a login with empty boxes has its own id to be matched against.
        conn().exec(QStringLiteral("Insert Into TblUsers (UserName, PassWord) Values ('', '')"));
        emptyUserId = int(conn().lastInsertId());
        // North Branch is the clinic chosen in most cases; its id is the item data that type looks
        // up in CmbClinic.
        conn().exec(QStringLiteral("Insert Into Clinic (ClinicName) Values ('North Branch')"));
        northClinicId = int(conn().lastInsertId());
    }

    db::Connection &conn() { return session.db.conn(); }
    QString folder() const { return session.db.dir().path(); }

    // Each call gives a fresh dialog on the database folder, hands it the session's shared globals
    // and runs FormShow, which later tests show fills the boxes and the clinic choice from
    // Main.ini.
    std::unique_ptr<TfrmLogin> makeLogin()
    {
        auto login = std::make_unique<TfrmLogin>(folder());
        login->setGlobals(&session.globals);
        login->FormShow();
        return login;
    }

    void type(TfrmLogin &login, const QString &user, const QString &password, int clinicId)
    {
        login.txtUserName->setText(user);
        login.txtPassWord->setText(password);
        // A clinicId of 0 sets index -1, leaving no clinic chosen, which the no-clinic test relies
        // on; an id missing from the list also gives -1 through findData.
        login.CmbClinic->setCurrentIndex(clinicId ? login.CmbClinic->findData(clinicId) : -1);
    }

    ClinicSession session;
    ScriptedPrompts prompts;
    int emptyUserId = 0;
    int northClinicId = 0;
};

struct LoginCase
{
    const char *label;
    const char *user;
    const char *password;
    bool succeeds;
    bool emptyUser; // the stored user with empty name and password is the one logged in
};

// The user name is matched in any letter case, the password only exactly, and '%' and '_' count as
// plain characters rather than wildcards. So only the first three rows log in; e.g.
// "ADMIN"/"admin" passes while "admin"/"ADMIN" fails.
const LoginCase loginCases[] = {
    {"exact", "admin", "admin", true, false},
    {"user name in other letter case", "ADMIN", "admin", true, false},
    {"empty name and password match the empty stored user", "", "", true, true},
    {"password in other letter case", "admin", "ADMIN", false, false},
    {"percent as user and password", "%", "%", false, false},
    {"percent as password", "admin", "%", false, false},
    {"underscore in user name", "_dmin", "admin", false, false},
    {"underscore in password", "admin", "admi_", false, false},
    {"wrong password", "admin", "secret", false, false},
    {"unknown user", "nobody", "admin", false, false},
};

TEST_F(LoginTest, Login_ComparesNameWithoutCaseAndPasswordExactly_NoWildcards)
{
    for (const LoginCase &c : loginCases) {
        SCOPED_TRACE(c.label);
        // Reset because a successful case leaves ToolsEnabled true in the shared LoginContext,
        // which would hide a failing case after it.
        LoginContext::instance().ToolsEnabled = false;
        prompts.messages.clear();
        auto login = makeLogin();
        // Every case picks North Branch, so the clinic checks below hold whatever the outcome.
        type(*login, QString::fromUtf8(c.user), QString::fromUtf8(c.password), northClinicId);

        login->Button1Click();

        const LoginContext &context = LoginContext::instance();
        // The name and password are kept as typed, e.g. "ADMIN", even when the login fails.
        EXPECT_EQ(context.LoginUserName, QString::fromUtf8(c.user));
        EXPECT_EQ(context.LoginPassword, QString::fromUtf8(c.password));
        EXPECT_EQ(context.CurrentClinicName, QStringLiteral("North Branch"));
        // The shared clinic dataset is narrowed to the chosen clinic in both outcomes.
        ASSERT_EQ(session.globals.FDQueryClinic.rowCount(), 1);
        EXPECT_EQ(session.globals.FDQueryClinic.value(QStringLiteral("ID")).toInt(), northClinicId);
        if (c.succeeds) {
            // The empty-box row logs in as the user SetUp inserted; every other success is the
            // admin.
            const int expectedId = c.emptyUser ? emptyUserId : session.adminId();
            // LoginResult carries "104" on success and "101" on failure.
            EXPECT_EQ(context.LoginResult, QStringLiteral("104"));
            EXPECT_EQ(context.CurrentUserID, expectedId);
            EXPECT_TRUE(context.ToolsEnabled);
            EXPECT_TRUE(prompts.messages.isEmpty());
            EXPECT_EQ(login->result(), QDialog::Accepted);
            ASSERT_EQ(session.globals.FDQueryUsers.rowCount(), 1);
            // The rights follow the logged-in user.
            for (int row = 0; row < session.globals.FDQueryUser.rowCount(); ++row)
                EXPECT_EQ(session.globals.FDQueryUser.value(row, QStringLiteral("UserID")).toInt(),
                          expectedId);
            // The empty stored user has no rights rows while the admin has some, so an empty
            // FDQueryUser tells which user's rights were loaded.
            EXPECT_EQ(session.globals.FDQueryUser.isEmpty(), c.emptyUser);
        } else {
            EXPECT_EQ(context.LoginResult, QStringLiteral("101"));
            EXPECT_EQ(context.CurrentUserID, 0);
            EXPECT_FALSE(context.ToolsEnabled);
            // A failure shows exactly one message, the dialog's own failure text, and loads no
            // rights.
            EXPECT_EQ(prompts.messages, QStringList{TfrmLogin::loginFailedText()});
            EXPECT_TRUE(session.globals.FDQueryUser.isEmpty());
        }
    }
}

TEST_F(LoginTest, Login_WithoutClinic_AsksForClinicAndTouchesNothing)
{
    auto login = makeLogin();
    type(*login, QStringLiteral("admin"), QStringLiteral("admin"), 0);

    login->Button1Click();

    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral(" Select Clinic Name ..")});
    EXPECT_TRUE(LoginContext::instance().LoginResult.isEmpty());
    EXPECT_TRUE(LoginContext::instance().LoginUserName.isEmpty());
    // FDQueryUsers never opened shows no user lookup ran; a missing Main.ini shows nothing was
    // remembered.
    EXPECT_FALSE(session.globals.FDQueryUsers.isActive());
    EXPECT_FALSE(QFile::exists(session.db.filePath(QStringLiteral("Main.ini"))));
}

TEST_F(LoginTest, SuccessfulLogin_WritesOrClearsRememberedValues_AndNextStartUsesThem)
{
    const struct {
        bool remember;
        const char *expectedUser;
        const char *expectedPassword;
    } cases[] = {{true, "Admin", "admin"}, {false, "", ""}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.remember);
        auto login = makeLogin();
        // "Admin" with a capital is typed so that the remembered name can be seen to be the typed
        // one, not the stored one.
        type(*login, QStringLiteral("Admin"), QStringLiteral("admin"), northClinicId);
        login->ChkSavePassword->setChecked(c.remember);
        login->Button1Click();
        ASSERT_EQ(LoginContext::instance().LoginResult, QStringLiteral("104"));

        // The values are read back from the Login section of Main.ini in the database folder.
        IniFile ini(session.db.filePath(QStringLiteral("Main.ini")));
        EXPECT_EQ(ini.readString(QStringLiteral("Login"), QStringLiteral("UserName")),
                  QString::fromUtf8(c.expectedUser));
        EXPECT_EQ(ini.readString(QStringLiteral("Login"), QStringLiteral("PassWord")),
                  QString::fromUtf8(c.expectedPassword));
        EXPECT_EQ(ini.readInteger(QStringLiteral("Login"), QStringLiteral("ChkSave")),
                  c.remember ? 1 : 0);
        EXPECT_EQ(ini.readInteger(QStringLiteral("Login"), QStringLiteral("ClinicID")),
                  northClinicId);
        EXPECT_EQ(ini.readString(QStringLiteral("Login"), QStringLiteral("ClinicName")),
                  QStringLiteral("North Branch"));

        // The next start fills the boxes and preselects the clinic.
        auto next = makeLogin();
        // The dialog made after the login gets its boxes, check box and clinic from the file just
        // written.
        EXPECT_EQ(next->txtUserName->text(), QString::fromUtf8(c.expectedUser));
        EXPECT_EQ(next->txtPassWord->text(), QString::fromUtf8(c.expectedPassword));
        EXPECT_EQ(next->ChkSavePassword->isChecked(), c.remember);
        EXPECT_EQ(next->clinicKey(), northClinicId);
        EXPECT_EQ(next->CmbClinic->currentText(), QStringLiteral("North Branch"));
    }
}

// Main.ini written by the previous version in the Windows Arabic code page, and a clinic whose
// name that code page cannot hold: the login wrote the new ClinicID, then failed on the name,
// leaving the next start a ClinicID and a ClinicName of two different clinics.
TEST_F(LoginTest, ClinicNameTheSettingsFileCannotHold_KeepsTheRememberedLoginWhole)
{
    // UserName "علي", the North Branch remembered.
    const QByteArray original = "[Login]\r\nUserName=\xDA\xE1\xED\r\nPassWord=\r\nChkSave=1\r\n"
                                "ClinicID=" + QByteArray::number(northClinicId)
                                + "\r\nClinicName=North Branch\r\n";
    // The file is written as raw bytes before any dialog exists, so the login meets an existing
    // file in that encoding.
    const QString mainIni = session.db.filePath(QStringLiteral("Main.ini"));
    {
        QFile file(mainIni);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    // Chosen at login below, this clinic makes the write of ClinicName fail after ClinicID could
    // already have been written.
    conn().exec(QStringLiteral("Insert Into Clinic (ClinicName) Values ('诊所')"));
    const int farClinicId = int(conn().lastInsertId());

    auto login = makeLogin();
    type(*login, QStringLiteral("admin"), QStringLiteral("admin"), farClinicId);
    login->ChkSavePassword->setChecked(true);
    login->Button1Click();

    // Logged in all the same, and told that the login is not remembered.
    EXPECT_EQ(LoginContext::instance().LoginResult, QStringLiteral("104"));
    EXPECT_EQ(login->result(), QDialog::Accepted);
    // Exactly one message, naming the ClinicName key that could not be written.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("ClinicName")))
        << prompts.messages[0].toStdString();
    QFile file(mainIni);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing every byte shows that no key, ClinicID included, was changed.
    EXPECT_EQ(file.readAll(), original);

    // The next start offers the clinic the file names, with the user it names.
    auto next = makeLogin();
    // The remembered clinic is still North Branch, not the one chosen at this login.
    EXPECT_EQ(next->clinicKey(), northClinicId);
    EXPECT_EQ(next->txtUserName->text(), QStringLiteral("علي"));
}

TEST_F(LoginTest, Window_HasItsCaptionsDefaultAndCancelButtons)
{
    auto login = makeLogin();
    EXPECT_EQ(login->windowTitle(), QStringLiteral("Login"));
    EXPECT_EQ(login->Button1->text(), QStringLiteral("Login"));
    EXPECT_TRUE(login->Button1->isDefault());
    EXPECT_EQ(login->Button2->text(), QStringLiteral("Close"));
    EXPECT_EQ(login->ChkSavePassword->text(), QStringLiteral("Remember Me"));
    EXPECT_EQ(login->txtPassWord->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(login->txtSite->isEnabled());
    // The site box cannot be typed in and shows the process-wide SiteURL.
    EXPECT_EQ(LoginContext::instance().SiteURL, login->txtSite->text());
    // Two clinics are listed, one being the North Branch row SetUp inserts.
    EXPECT_EQ(login->CmbClinic->count(), 2);
    EXPECT_EQ(login->clinicKey(), 0); // nothing remembered yet

    // Esc is the "Close" button: the program is to end and nobody is logged in.
    bool endRequested = false;
    QObject::connect(login.get(), &TfrmLogin::programEndRequested, [&] { endRequested = true; });
    // Escape on the dialog acts as Button2, "Close".
    QTest::keyClick(login.get(), Qt::Key_Escape);
    EXPECT_TRUE(login->closeRequested());
    EXPECT_TRUE(endRequested);
    // Escape leaves no user logged in and the tools still off.
    EXPECT_EQ(LoginContext::instance().CurrentUserID, 0);
    EXPECT_FALSE(LoginContext::instance().ToolsEnabled);
}

} // namespace
