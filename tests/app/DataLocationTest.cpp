#include "core/ClinicSession.h"

#include "core/AppSettings.h"
#include "core/PermissionGate.h"
#include "app/Startup.h"
#include "app/TMainForm.h"
#include "app/Tfrminfo.h"
#include "core/WindowIds.h"
#include "app/WindowOpeners.h"
#include "patients/TfrmAddNote.h"
#include "patients/TfrmMed.h"
#include "patients/TfrmPatientCard.h"
#include "support/ScriptedPrompts.h"
#include "widgets/DbGrid.h"
#include "widgets/TabHost.h"

#include <QFile>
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

    ClinicSession session;
    ScriptedPrompts prompts;
    TMainForm form;
    QPointer<Tfrminfo> info;
    QPointer<TfrmAddNote> note;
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
    } cases[] = {
        {"cancelled", QString(), true, 0},
        {"not a database", notADatabase, true, 1},
        {"no such user", otherUser.path(), true, 1},
        {"no such clinic", otherClinic.path(), true, 1},
        {"windows kept open", usable.path(), false, 0},
    };
    const int userId = LoginContext::instance().CurrentUserID;
    const QString pictureRoot = LoginContext::instance().PictureRoot;
    for (const auto &c : cases) {
        prompts.messages.clear();
        prompts.fileAnswers.clear();
        if (!c.chosen.isEmpty())
            prompts.fileAnswers.push_back(c.chosen);
        prompts.confirmAnswers = {c.goOn};
        form.run(Command::SetDataLocation);

        EXPECT_EQ(prompts.messages.size(), c.messages) << c.what;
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
