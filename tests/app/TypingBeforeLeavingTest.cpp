/*
 * Drives a full main window over a ClinicSession and checks that typing not yet written, in the
 * users tab or on the patient card, is asked about before Exit, Set Data Location or an import
 * starts. Save must write the typing, Discard drop it, and Cancel keep it and stay. The fixture
 * inserts patient Ann and a nurse login, plugs window openers and startup services into TMainForm,
 * and swaps its quit step for a counter and its login for a direct administrator login.
 * ScriptedPrompts supplies the answers from its saveAnswers, confirmAnswers and fileAnswers lists
 * and records the questions and messages raised.
 */
#include "core/ClinicSession.h"

#include "app/Startup.h"
#include "app/TMainForm.h"
#include "app/TfrmUserPer.h"
#include "app/WindowOpeners.h"
#include "exchange/LegacySource.h"
#include "exchange/MemoryImportSource.h"
#include "exchange/TfrmImport.h"
#include "patients/TfrmPatientCard.h"
#include "support/CellEditor.h"
#include "support/ScriptedPrompts.h"
#include "widgets/DbGrid.h"
#include "widgets/TabHost.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Command = TMainForm::Command;
using Choice = Prompts::SaveChoice;

const char *nameOf(Choice choice)
{
    // Cancel breaks out to the shared return, so it reads "stay" in traces.
    switch (choice) {
    case Choice::Save:
        return "save";
    case Choice::Discard:
        return "discard";
    case Choice::Cancel:
        break;
    }
    return "stay";
}

// The running program on a real file: the administrator logged in, patient Ann on the card.
class TypingBeforeLeavingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Ann is given PatID 1 and PatNo 1, which the import test's rows for PatNo 1 then match.
        conn().exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName) "
                                   "Values (1, 1, 'Ann', 'Lee')"));
        adminId = session.adminId();
        conn().exec(
            QStringLiteral("Insert Into TblUsers (UserName, PassWord) Values ('nurse', '1')"));
        // The nurse's ID is what typeUserName locates in the users grid.
        nurseId = conn().lastInsertId();
        form.clockTimer()->stop();
        // Quitting only increments quits, so an Exit that goes through can be counted while the
        // test keeps running.
        form.setQuit([this] { ++quits; });
        WindowOpeners::plugInto(form, session.globals);
        Startup::plugServices(form, session.globals);
        // Any login the form asks for logs the administrator in directly.
        form.setLoginRunner([this] { session.logInAs(adminId); });
        // The patient list is refreshed so the card has Ann's row before FormShow.
        session.globals.FDQueryPatients.refresh();
        form.FormShow();
        form.show();
        // Key clicks need an exposed window, so the test waits for it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    db::Connection &conn() { return session.db.conn(); }
    // Yields null if the form's patient card is not a TfrmPatientCard.
    TfrmPatientCard *card() { return qobject_cast<TfrmPatientCard *>(form.patientCard()); }
    // Reads the value as stored in the file, not as held in any grid.
    QString stored(const QString &sql) { return conn().scalar(sql).toString(); }

    // Opens the users tab and types a new name over the nurse's, the cell still open.
    TfrmUserPer *typeUserName(const QString &name)
    {
        // Returns null when the users tab did not come up or no cell editor opened, so callers
        // assert on the result.
        form.run(Command::UsersPermissions);
        auto *users = qobject_cast<TfrmUserPer *>(form.tabHost()->currentWidget());
        if (!users)
            return nullptr;
        QTableView *view = users->UsersGrid->view();
        // locate makes the nurse's row current, and the editor opens on that row's UserName
        // column.
        users->FDQueryUsers.locate(QStringLiteral("ID"), nurseId);
        QLineEdit *editor = openCellEditor(
            view, view->model()->index(users->UsersGrid->currentViewRow(),
                                       users->UsersGrid->columnOf(QStringLiteral("UserName"))));
        if (!editor)
            return nullptr;
        // Selecting all first makes the typed name replace the old one. The editor is left open
        // and nothing is posted.
        editor->selectAll();
        QTest::keyClicks(editor, name);
        return users;
    }

    ClinicSession session;
    ScriptedPrompts prompts;
    TMainForm form;
    int adminId = 0;
    qlonglong nurseId = 0;
    int quits = 0;
};

// A new name typed in the users tab went without a word when the toolbar's Exit or "Set Data
// Location" closed the tab. Each asks as ending the program does for the card: Stay leaves the
// program, the file and the typing as they are.
TEST_F(TypingBeforeLeavingTest, RenameInTheUsersTab_IsSavedDroppedOrKeptBeforeExitOrSwitch)
{
    // The query is filled with nurseId through arg for each check.
    const QString nurseName = QStringLiteral("Select UserName From TblUsers Where ID = %1");
    for (const Command command : {Command::Exit, Command::SetDataLocation}) {
        // Six runs cover each command with each answer, and each run puts the state back at its
        // end.
        for (const Choice answer : {Choice::Cancel, Choice::Save, Choice::Discard}) {
            SCOPED_TRACE(std::string(command == Command::Exit ? "exit, " : "switch, ")
                         + nameOf(answer));
            TestDatabase other;
            quits = 0;
            prompts.questions.clear();
            form.show();
            // The QPointer turns null if the tab is destroyed, which the Cancel branch asserts
            // against.
            const QPointer<TfrmUserPer> users = typeUserName(QStringLiteral("Reception"));
            ASSERT_TRUE(users);
            prompts.saveAnswers = {answer};
            prompts.confirmAnswers = {true}; // "Exit Program", or the open windows may close
            // The file question for Set Data Location is answered with the other database.
            prompts.fileAnswers = {other.path()};

            form.run(command);

            ASSERT_FALSE(prompts.questions.isEmpty());
            // The first question must concern the users tab, and no error message may appear.
            EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("users")))
                << prompts.questions[0].toStdString();
            EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
            // Only Save writes the typed name, so after Cancel or Discard the file still says
            // nurse.
            EXPECT_EQ(stored(nurseName.arg(nurseId)),
                      answer == Choice::Save ? QStringLiteral("Reception")
                                             : QStringLiteral("nurse"));
            // Leaving means quits rose once for Exit, or FDMyCN now points at the other file for
            // the switch.
            const bool left = answer != Choice::Cancel;
            if (command == Command::Exit)
                EXPECT_EQ(quits, left ? 1 : 0);
            else
                EXPECT_EQ(session.globals.FDMyCN.path() == other.path(), left);
            if (!left) {
                // After Cancel the tab still exists and its query holds the typed name, not yet
                // written.
                ASSERT_TRUE(users);
                EXPECT_EQ(users->FDQueryUsers.value(QStringLiteral("UserName")).toString(),
                          QStringLiteral("Reception"));
                // Written now, as the user leaves the cell.
                ASSERT_TRUE(users->UsersGrid->post());
                EXPECT_EQ(stored(nurseName.arg(nurseId)), QStringLiteral("Reception"));
            }
            // The nurse's name is restored whatever the answer, ready for the next run.
            conn().exec(
                QStringLiteral("Update TblUsers Set UserName = 'nurse' Where ID = %1")
                    .arg(nurseId));
            // Back on the first file, with no tab left, for the next case.
            if (session.globals.FDMyCN.path() != session.db.path()) {
                // Switching back answers the file question with the first file, then logs the
                // administrator in again on it.
                prompts.fileAnswers = {session.db.path()};
                prompts.confirmAnswers = {true};
                form.run(Command::SetDataLocation);
                ASSERT_EQ(session.globals.FDMyCN.path(), session.db.path());
                session.logInAs(adminId);
            }
            // Closing every tab leaves no users tab for the next run to find.
            form.tabHost()->closeAll();
        }
    }
}

// An import read the patient list again under the card and the typing on it was gone.
TEST_F(TypingBeforeLeavingTest, TypingOnTheCard_IsSavedDroppedOrKeptBeforeAnImportStarts)
{
    const struct
    {
        // Cancel stops the import and keeps the typing, Save stores Annie and imports, and Discard
        // imports with Ann unchanged.
        Choice answer;
        bool imported;
        const char *firstName; // stored afterwards
    } cases[] = {
        {Choice::Cancel, false, "Ann"},
        {Choice::Save, true, "Annie"},
        {Choice::Discard, true, "Ann"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(nameOf(c.answer));
        // Each run starts with no notes and Ann's name restored, and the patient list is reread so
        // the card shows her.
        conn().exec(QStringLiteral("Delete From Notes"));
        conn().exec(QStringLiteral("Update Patients Set FirstName = 'Ann'"));
        session.globals.FDQueryPatients.refresh();
        card()->show();
        QLineEdit *firstName = card()->findChild<QLineEdit *>(QStringLiteral("txtFirstName"));
        ASSERT_EQ(firstName->text(), QStringLiteral("Ann"));
        firstName->selectAll();
        // Typing Annie over Ann leaves an unsaved change on the card.
        QTest::keyClicks(firstName, QStringLiteral("Annie"));

        form.run(Command::ImportData);
        // ImportData opens a TfrmImport as a child of the form.
        auto *import = form.findChild<TfrmImport *>();
        ASSERT_NE(import, nullptr);
        import->setSourceFactory([](const QString &fileName) {
            // Instead of reading a file, the source holds one Patients row and one Notes row for
            // PatNo 1, whatever file name is passed.
            auto source = std::make_unique<MemoryImportSource>(fileName);
            source->addTable(
                LegacySource::table("Patients", {{{"PatNo", 1}, {"FirstName", "Ann"}}}));
            source->addTable(LegacySource::table("Notes", {{{"PatNo", 1}, {"Notes", "imported"}}}));
            return source;
        });
        import->chkNotes->setChecked(true);
        prompts.questions.clear();
        prompts.messages.clear();
        // Earlier questions and messages are cleared so only this import's count, and the save
        // question gets this case's answer.
        prompts.saveAnswers = {c.answer};

        import->cxButton2->click();

        // Starting the import must ask exactly one question, about the card's typing.
        ASSERT_EQ(prompts.questions.size(), 1);
        EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("typed on the patient card")))
            << prompts.questions[0].toStdString();
        // The imported note exists only when the import went ahead.
        EXPECT_EQ(conn().scalar(QStringLiteral("Select count(*) From Notes Where PatID = 1 "
                                               "And Notes = 'imported'")).toInt(),
                  c.imported ? 1 : 0);
        EXPECT_EQ(stored(QStringLiteral("Select FirstName From Patients Where PatID = 1")),
                  QString::fromLatin1(c.firstName));
        if (!c.imported) {
            // After Cancel no message appears and the editor still shows Annie. The text is set
            // back to Ann by hand before the window closes.
            EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
            EXPECT_EQ(firstName->text(), QStringLiteral("Annie"));
            firstName->setText(QStringLiteral("Ann"));
        }
        import->CmdCloseClick();
    }
}

} // namespace
