#include "core/ClinicSession.h"

#include "core/AppSettings.h"
#include "core/PermissionGate.h"
#include "app/Startup.h"
#include "app/TMainForm.h"
#include "app/TfrmLogin.h"
#include "app/Tfrminfo.h"
#include "core/WindowIds.h"
#include "app/WindowOpeners.h"
#include "patients/TfrmAddNote.h"
#include "patients/TfrmMed.h"
#include "patients/TfrmPatientCard.h"
#include "support/ScriptedPrompts.h"
#include "widgets/DbGrid.h"
#include "widgets/TabHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Command = TMainForm::Command;

// "Set Data Location" on the running program: the main window with its real openers, the
// administrator logged in at "Main Clinic", the patient card, a tab, Clinic Info and a note
// window open on the file in use.
class DataLocationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        conn().exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName) "
                                   "Values (1, 1, 'Ann', 'Lee')"));
        form.clockTimer()->stop();
        form.setQuit([] {});
        WindowOpeners::plugInto(form, session.globals);
        Startup::plugServices(form, session.globals);
        form.setLoginRunner([this] {
            session.logInAs(session.adminId());
            db::Dataset &clinic = session.globals.FDQueryClinic;
            clinic.close();
            clinic.setSql(QStringLiteral("Select * From Clinic Where ID = :ID"));
            clinic.setParam(QStringLiteral("ID"),
                            conn().scalar(QStringLiteral("Select ID From Clinic")));
            clinic.open();
            LoginContext::instance().CurrentClinicName = QStringLiteral("Main Clinic");
            LoginContext::instance().LoginUserName = QStringLiteral("admin");
            LoginContext::instance().LoginPassword = QStringLiteral("admin");
        });
        session.globals.FDQueryPatients.refresh();
        form.FormShow();
        AppSettings(LoginContext::instance().AppFolder).writeDatabase(session.db.path());

        form.run(Command::UsersPermissions);
        form.run(Command::ClinicInfo);
        info = form.findChild<Tfrminfo *>();
        card()->CmdAddNoteClick();
        note = qobject_cast<TfrmAddNote *>(card()->lastOpened());
        ASSERT_EQ(form.tabHost()->count(), 1);
        ASSERT_TRUE(info && info->isVisible());
        ASSERT_TRUE(note && note->isVisible());
        info->box(QStringLiteral("SchoolName"))->setText(QStringLiteral("Typed, not saved"));
    }

    db::Connection &conn() { return session.db.conn(); }
    TfrmPatientCard *card() { return qobject_cast<TfrmPatientCard *>(form.patientCard()); }

    // A database of the program whose administrator and clinic have other IDs than here.
    static void renumber(TestDatabase &file, int userId, int clinicId)
    {
        db::Connection &c = file.conn();
        const QVariant admin = c.scalar(QStringLiteral("Select ID From TblUsers"));
        c.exec(QStringLiteral("Update TblUsers Set ID = :New Where ID = :Old"),
               {{QStringLiteral("New"), userId}, {QStringLiteral("Old"), admin}});
        c.exec(QStringLiteral("Update TblUser Set UserID = :New Where UserID = :Old"),
               {{QStringLiteral("New"), userId}, {QStringLiteral("Old"), admin}});
        c.exec(QStringLiteral("Update Clinic Set ID = :New"), {{QStringLiteral("New"), clinicId}});
    }

    // Answers the login window that "Set Data Location" opens on the chosen file, once it is
    // shown: notes what it shows, then act types and presses its buttons. Stands ready for the
    // next command only.
    void answerLogin(std::function<void(TfrmLogin &)> act)
    {
        loginShown = false;
        loginAnswer = std::move(act);
        loginTimer.disconnect();
        loginTimer.setSingleShot(true);
        QObject::connect(&loginTimer, &QTimer::timeout, [this] {
            auto *login = qobject_cast<TfrmLogin *>(QApplication::activeModalWidget());
            if (!login)
                return;
            loginShown = true;
            loginUser = login->txtUserName->text();
            loginClinics.clear();
            for (int i = 0; i < login->CmbClinic->count(); ++i)
                loginClinics.append(login->CmbClinic->itemText(i));
            loginAnswer(*login);
            if (login->isVisible()) {
                ADD_FAILURE() << "the login window stayed open";
                login->Button2->click();
            }
        });
        loginTimer.start(0);
    }

    // Runs "Set Data Location"; a login answer not used by it is dropped.
    void setDataLocation()
    {
        form.run(Command::SetDataLocation);
        loginTimer.stop();
    }

    QString mainIni(const char *key)
    {
        return AppSettings(LoginContext::instance().AppFolder)
            .mainIni()
            .readString(QStringLiteral("Login"), QLatin1String(key));
    }

    ClinicSession session;
    ScriptedPrompts prompts;
    TMainForm form;
    QPointer<Tfrminfo> info;
    QPointer<TfrmAddNote> note;
    QTimer loginTimer;
    std::function<void(TfrmLogin &)> loginAnswer;
    bool loginShown = false;
    QString loginUser;
    QStringList loginClinics;
};

// Only the tabs were closed: Clinic Info, left open, wrote its old file's record into the new
// file on Save, and the logged-in user's ID of the old file stamped rights and new rows.
TEST_F(DataLocationTest, Switch_ClosesEveryWindowOfTheOldFile_AndFindsTheUserAgain)
{
    TestDatabase other;
    renumber(other, 50, 7);
    other.conn().exec(QStringLiteral("Insert Into Patients (FirstName) Values ('Other')"));
    const QVariant otherClinic
        = other.conn().scalar(QStringLiteral("Select SchoolName From TableSchool"));

    prompts.fileAnswers = {other.path()};
    prompts.confirmAnswers = {true};
    form.run(Command::SetDataLocation);

    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("Clinic Info")));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_EQ(session.globals.FDMyCN.path(), other.path());
    EXPECT_EQ(AppSettings(LoginContext::instance().AppFolder).database(), other.path());
    EXPECT_EQ(form.tabHost()->count(), 0);
    EXPECT_TRUE(info.isNull());
    EXPECT_TRUE(note.isNull());
    EXPECT_EQ(other.conn().scalar(QStringLiteral("Select SchoolName From TableSchool")),
              otherClinic);

    EXPECT_EQ(LoginContext::instance().CurrentUserID, 50);
    EXPECT_EQ(session.globals.FDQueryUsers.value(QStringLiteral("ID")).toInt(), 50);
    EXPECT_EQ(session.globals.FDQueryClinic.value(QStringLiteral("ID")).toInt(), 7);
    EXPECT_TRUE(PermissionGate::rights(WindowIds::Tfrminfo).CanView);

    // The card stays and reads the new file.
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->findChild<QLineEdit *>(QStringLiteral("txtFirstName"))->text(),
              QStringLiteral("Other"));
}

// The folders kept the old file's: a patient of the new file was shown the pictures of the old
// file's patient with the same PatID, and reports came from the old file's templates.
TEST_F(DataLocationTest, Switch_TakesPicturesAndReportsFromTheNewFilesFolders)
{
    LoginContext &context = LoginContext::instance();
    const QString oldFolder = session.db.dir().path() + u'/';
    context.DataFolder = context.ReportRoot = context.PictureRoot = oldFolder;
    TestDatabase other;
    other.conn().exec(
        QStringLiteral("Insert Into Patients (PatID, FirstName) Values (1, 'Other')"));
    const QString newFolder = other.dir().path() + u'/';

    prompts.fileAnswers = {other.path()};
    prompts.confirmAnswers = {true};
    form.run(Command::SetDataLocation);
    ASSERT_EQ(session.globals.FDMyCN.path(), other.path());
    EXPECT_EQ(context.DataFolder, newFolder);
    EXPECT_EQ(context.ReportRoot, newFolder);
    EXPECT_EQ(context.PictureRoot, newFolder);
    // "Photos" for patient 1 of the new file opens that file's folder, not Ann's.
    form.run(Command::Photos);
    ASSERT_EQ(prompts.launches.size(), 1u);
    EXPECT_EQ(prompts.launches[0].arguments, QStringList{newFolder + QStringLiteral("Lib/1")});

    // A picture folder set in Main.ini holds for every file, as at start-up.
    const QString library = other.filePath(QStringLiteral("Pictures")) + u'/';
    AppSettings(context.AppFolder)
        .mainIni()
        .writeString(QStringLiteral("Viewer"), QStringLiteral("LibPath"), library);
    prompts.fileAnswers = {session.db.path()};
    form.run(Command::SetDataLocation);
    ASSERT_EQ(session.globals.FDMyCN.path(), session.db.path());
    EXPECT_EQ(context.DataFolder, oldFolder);
    EXPECT_EQ(context.ReportRoot, oldFolder);
    EXPECT_EQ(context.PictureRoot, library);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

// Typing on the card was dropped by the switch without a word: the card stays open and reads
// the new file. The user says first whether to save it, drop it or stay with the old file.
struct CardTypingCase
{
    const char *name;
    bool newPatient;   // "New Patientt" first
    const char *typed; // into "First Name"; empty: nothing typed
    Prompts::SaveChoice answer;
    bool asked;
    bool switched;
    const char *stored; // first names in the old file afterwards
};

class CardTypingTest : public DataLocationTest, public testing::WithParamInterface<CardTypingCase>
{
};

TEST_P(CardTypingTest, TypingOnTheCard_IsSavedDroppedOrKeptAsTheUserSays)
{
    const CardTypingCase &c = GetParam();
    QLineEdit *firstName = card()->findChild<QLineEdit *>(QStringLiteral("txtFirstName"));
    if (c.newPatient)
        card()->CmdNewClick();
    if (*c.typed)
        firstName->setText(QString::fromLatin1(c.typed));

    // Same PatID as Ann: typing left on the card would be saved onto this patient.
    TestDatabase other;
    other.conn().exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName) "
                                     "Values (1, 1, 'Omar', 'Aziz')"));
    prompts.fileAnswers = {other.path()};
    prompts.saveAnswers = {c.answer};
    prompts.confirmAnswers = {true}; // the open windows may close
    form.run(Command::SetDataLocation);

    EXPECT_EQ(!prompts.questions.isEmpty()
                  && prompts.questions[0].contains(QStringLiteral("typed on the patient card")),
              c.asked)
        << prompts.questions.join(u'\n').toStdString();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_EQ(session.globals.FDMyCN.path() == other.path(), c.switched);
    EXPECT_EQ(conn().scalar(QStringLiteral("Select group_concat(FirstName, ',') From "
                                           "(Select FirstName From Patients Order By PatID)"))
                  .toString(),
              QString::fromLatin1(c.stored));
    if (c.switched) {
        EXPECT_EQ(firstName->text(), QStringLiteral("Omar"));
    } else {
        EXPECT_EQ(firstName->text(), QString::fromLatin1(c.typed));
        EXPECT_FALSE(note.isNull());
        EXPECT_EQ(form.tabHost()->count(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CardTypingTest,
    testing::Values(
        CardTypingCase{"Cancel", false, "Anne", Prompts::SaveChoice::Cancel, true, false, "Ann"},
        CardTypingCase{"Discard", false, "Anne", Prompts::SaveChoice::Discard, true, true, "Ann"},
        CardTypingCase{"Save", false, "Anne", Prompts::SaveChoice::Save, true, true, "Anne"},
        CardTypingCase{"NewUntouched", true, "", Prompts::SaveChoice::Cancel, false, true, "Ann"},
        CardTypingCase{"NewSaved", true, "Dana", Prompts::SaveChoice::Save, true, true,
                       "Ann,Dana"}),
    [](const testing::TestParamInfo<CardTypingCase> &info) {
        return std::string(info.param.name);
    });

// A save the card refuses must not be followed by the switch that drops what was typed.
TEST_F(DataLocationTest, CardSaveRefused_KeepsTheFileAndTheTyping)
{
    QLineEdit *firstName = card()->findChild<QLineEdit *>(QStringLiteral("txtFirstName"));
    firstName->setText(QStringLiteral("Anne"));
    card()->findChild<QLineEdit *>(QStringLiteral("TxtPatNo"))->clear();
    const QString before = session.globals.FDMyCN.path();
    TestDatabase other;
    prompts.fileAnswers = {other.path()};
    prompts.saveAnswers = {Prompts::SaveChoice::Save};
    prompts.confirmAnswers = {true};
    form.run(Command::SetDataLocation);

    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("\"Patient No.\" is empty")))
        << prompts.messages[0].toStdString();
    EXPECT_EQ(session.globals.FDMyCN.path(), before);
    EXPECT_EQ(conn().scalar(QStringLiteral("Select FirstName || PatNo From Patients")).toString(),
              QStringLiteral("Ann1"));
    EXPECT_EQ(firstName->text(), QStringLiteral("Anne"));
    EXPECT_FALSE(note.isNull());
}

TEST_F(DataLocationTest, CancelledOrRefusedSwitch_ChangesAndClosesNothing)
{
    TestDatabase usable;
    TestDatabase otherUser(QStringLiteral("boss"), QStringLiteral("secret"));
    TestDatabase otherClinic;
    otherClinic.conn().exec(QStringLiteral("Update Clinic Set ClinicName = 'Branch'"));
    const QString notADatabase = usable.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(notADatabase);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database");
    }
    const struct
    {
        const char *what;
        QString chosen; // empty: the file chooser is cancelled
        bool goOn;      // the answer to the question about the open windows
        int messages;
        bool login;     // the login window opens on the file, and is closed
    } cases[] = {
        {"cancelled", QString(), true, 0, false},
        {"not a database", notADatabase, true, 1, false},
        {"no such user, login closed", otherUser.path(), true, 0, true},
        {"no such clinic, login closed", otherClinic.path(), true, 0, true},
        {"windows kept open", usable.path(), false, 0, false},
    };
    const int userId = LoginContext::instance().CurrentUserID;
    const QString pictureRoot = LoginContext::instance().PictureRoot;
    AppSettings(LoginContext::instance().AppFolder)
        .writeRememberedLogin({QStringLiteral("admin"), QStringLiteral("admin"), 1, true},
                              QStringLiteral("Main Clinic"));
    for (const auto &c : cases) {
        prompts.messages.clear();
        prompts.fileAnswers.clear();
        if (!c.chosen.isEmpty())
            prompts.fileAnswers.push_back(c.chosen);
        prompts.confirmAnswers = {c.goOn};
        answerLogin([](TfrmLogin &login) { login.Button2->click(); });
        setDataLocation();

        EXPECT_EQ(loginShown, c.login) << c.what;
        EXPECT_EQ(prompts.messages.size(), c.messages) << c.what;
        EXPECT_EQ(LoginContext::instance().LoginPassword, QStringLiteral("admin")) << c.what;
        EXPECT_EQ(LoginContext::instance().CurrentClinicName, QStringLiteral("Main Clinic"))
            << c.what;
        EXPECT_EQ(mainIni("ClinicName"), QStringLiteral("Main Clinic")) << c.what;
        EXPECT_EQ(mainIni("ClinicID"), QStringLiteral("1")) << c.what;
        EXPECT_EQ(session.globals.FDMyCN.path(), session.db.path()) << c.what;
        EXPECT_EQ(AppSettings(LoginContext::instance().AppFolder).database(), session.db.path())
            << c.what;
        EXPECT_EQ(LoginContext::instance().CurrentUserID, userId) << c.what;
        EXPECT_EQ(LoginContext::instance().PictureRoot, pictureRoot) << c.what;
        EXPECT_EQ(form.tabHost()->count(), 1) << c.what;
        ASSERT_FALSE(info.isNull()) << c.what;
        EXPECT_TRUE(info->isVisible()) << c.what;
        EXPECT_EQ(info->box(QStringLiteral("SchoolName"))->text(),
                  QStringLiteral("Typed, not saved"))
            << c.what;
        ASSERT_FALSE(note.isNull()) << c.what;
    }
}

// A backup made before the password was changed, or before the clinic was renamed, could not be
// opened: the file was refused because it did not know the user's password or the clinic's
// name. The user logs in to that file (its clinics listed), and the program then works in it as
// that user and clinic, remembered as any login is.
struct FileLoginCase
{
    const char *name;
    const char *password; // the administrator's in the chosen file
    const char *clinic;   // the chosen file's only clinic
    bool remember;
};

class FileLoginTest : public DataLocationTest, public testing::WithParamInterface<FileLoginCase>
{
};

TEST_P(FileLoginTest, FileThatDoesNotKnowTheLogin_OpensAfterTheUserLogsInToIt)
{
    const FileLoginCase &c = GetParam();
    TestDatabase other(QStringLiteral("admin"), QLatin1String(c.password));
    renumber(other, 50, 7);
    other.conn().exec(QStringLiteral("Update Clinic Set ClinicName = :N"),
                      {{QStringLiteral("N"), QLatin1String(c.clinic)}});
    other.conn().exec(QStringLiteral("Update TableSchool Set ISCustSerial = 1"));
    ASSERT_FALSE(LoginContext::instance().LockAfter24Hours);

    prompts.fileAnswers = {other.path()};
    prompts.confirmAnswers = {true}; // Clinic Info may close
    answerLogin([&c](TfrmLogin &login) {
        login.CmbClinic->setCurrentIndex(login.CmbClinic->findText(QLatin1String(c.clinic)));
        // A wrong password keeps the window open for another try.
        login.txtPassWord->setText(QStringLiteral("wrong"));
        login.Button1->click();
        login.txtPassWord->setText(QLatin1String(c.password));
        login.ChkSavePassword->setChecked(c.remember);
        login.Button1->click();
    });
    setDataLocation();

    ASSERT_TRUE(loginShown);
    EXPECT_EQ(loginUser, QStringLiteral("admin"));
    EXPECT_EQ(loginClinics, QStringList{QLatin1String(c.clinic)});
    EXPECT_EQ(prompts.messages, QStringList{TfrmLogin::loginFailedText()});
    ASSERT_EQ(session.globals.FDMyCN.path(), other.path());
    EXPECT_EQ(AppSettings(LoginContext::instance().AppFolder).database(), other.path());
    EXPECT_TRUE(info.isNull());
    EXPECT_EQ(form.tabHost()->count(), 0);

    const LoginContext &context = LoginContext::instance();
    EXPECT_EQ(context.CurrentUserID, 50);
    EXPECT_EQ(context.LoginPassword, QLatin1String(c.password));
    EXPECT_EQ(context.CurrentClinicName, QLatin1String(c.clinic));
    EXPECT_EQ(session.globals.FDQueryUsers.value(QStringLiteral("ID")).toInt(), 50);
    EXPECT_EQ(session.globals.FDQueryClinic.value(QStringLiteral("ID")).toInt(), 7);
    EXPECT_TRUE(PermissionGate::rights(WindowIds::Tfrminfo).CanView);
    EXPECT_TRUE(context.LockAfter24Hours) << "the new file's option";

    EXPECT_EQ(mainIni("ClinicID"), QStringLiteral("7"));
    EXPECT_EQ(mainIni("ClinicName"), QLatin1String(c.clinic));
    EXPECT_EQ(mainIni("UserName"), c.remember ? QStringLiteral("admin") : QString());
    EXPECT_EQ(mainIni("PassWord"), c.remember ? QLatin1String(c.password) : QString());
}

INSTANTIATE_TEST_SUITE_P(
    Backups, FileLoginTest,
    testing::Values(FileLoginCase{"AnotherPassword", "before", "Main Clinic", true},
                    FileLoginCase{"AnotherClinicName", "admin", "Branch", false}),
    [](const testing::TestParamInfo<FileLoginCase> &info) {
        return std::string(info.param.name);
    });

// The lock read at start-up stayed after a switch: lines of a file whose clinic chose the lock
// could be changed after 24 hours, and those of one that did not were refused.
TEST_F(DataLocationTest, Switch_TakesThePastLinesLockOfTheNewFile)
{
    TestDatabase locked;
    locked.conn().exec(QStringLiteral("Update TableSchool Set ISCustSerial = 1"));
    ASSERT_FALSE(LoginContext::instance().LockAfter24Hours);

    prompts.fileAnswers = {locked.path()};
    prompts.confirmAnswers = {true};
    form.run(Command::SetDataLocation);
    ASSERT_EQ(session.globals.FDMyCN.path(), locked.path());
    EXPECT_TRUE(LoginContext::instance().LockAfter24Hours);

    prompts.fileAnswers = {session.db.path()};
    form.run(Command::SetDataLocation);
    ASSERT_EQ(session.globals.FDMyCN.path(), session.db.path());
    EXPECT_FALSE(LoginContext::instance().LockAfter24Hours);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

// A prescription line typed in the prescriptions tab, not yet written, when the file is
// switched: the tab went at once and the line with it. It is written to the file it was typed
// in, and nothing of it reaches the new one.
TEST_F(DataLocationTest, Switch_WritesALineTypedInAPrescriptionToTheOldFile)
{
    conn().exec(QStringLiteral("Insert Into MedHed (ListID, Notes, ListDate, Date, PatID, "
                               "PatName) Values (1, '', '2024-05-02', '2024-05-02', 1, 'Ann')"));
    form.run(Command::Recipe);
    auto *recipes = qobject_cast<TfrmMed *>(form.tabHost()->currentWidget());
    ASSERT_NE(recipes, nullptr);
    ASSERT_TRUE(recipes->cxGrid2->appendRow());
    recipes->FDQueryMed.setValue(QStringLiteral("MedName"), QStringLiteral("Chlorhexidine"));

    TestDatabase other;
    prompts.fileAnswers = {other.path()};
    prompts.confirmAnswers = {true};
    form.run(Command::SetDataLocation);

    ASSERT_EQ(session.globals.FDMyCN.path(), other.path());
    EXPECT_EQ(form.tabHost()->count(), 0);
    EXPECT_EQ(conn().scalar(QStringLiteral("Select group_concat(MedName || '/' || PatID) "
                                           "From Med")).toString(),
              QStringLiteral("Chlorhexidine/1"));
    EXPECT_EQ(other.conn().scalar(QStringLiteral("Select Count(*) From Med")).toInt(), 0);
}

} // namespace
