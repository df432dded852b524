#include "core/ClinicSession.h"

#include "app/TMainForm.h"
#include "app/WindowOpeners.h"
#include "chart/TfrmAddToothInfo.h"
#include "chart/TfrmDent.h"
#include "patients/TfrmAddNote.h"
#include "patients/TfrmPatientCard.h"
#include "support/ScriptedPrompts.h"
#include "widgets/TabHost.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The running program, the administrator logged in and patient Ann on the card.
struct RunningProgram
{
    RunningProgram()
    {
        session.db.conn().exec(QStringLiteral(
            "Insert Into Patients (PatID, PatNo, FirstName, LastName, BirthDay) "
            "Values (1, 1, 'Ann', 'Lee', '1980-02-03')"));
        form.clockTimer()->stop();
        form.setQuit([this] { ++quits; });
        WindowOpeners::plugInto(form, session.globals);
        form.setLoginRunner([this] { session.logInAs(session.adminId()); });
        session.globals.FDQueryPatients.refresh();
        form.FormShow();
    }

    TfrmPatientCard *card() { return qobject_cast<TfrmPatientCard *>(form.patientCard()); }
    int rows(const QString &sql) { return session.db.conn().scalar(sql).toInt(); }

    ClinicSession session;
    TMainForm form;
    int quits = 0;
};

// Something typed on the card, in a note or in a tooth record and not saved, then the program is
// ended: the typing used to go silently. It asks as the window does when closed alone.
TEST(ProgramExitTest, TypingNotSavedInAWindow_IsSavedDiscardedOrKeepsTheProgramOpen)
{
    using Choice = Prompts::SaveChoice;
    const struct
    {
        const char *window;
        // Opens the window from where the user does and types into it.
        std::function<QWidget *(RunningProgram &)> type;
        QString stored; // counts the typed row, stored for Ann
    } windows[] = {
        {"note",
         [](RunningProgram &p) -> QWidget * {
             p.card()->CmdAddNoteClick();
             auto *note = qobject_cast<TfrmAddNote *>(p.card()->lastOpened());
             if (note)
                 note->noteBox()->setPlainText(QStringLiteral("typed before exit"));
             return note;
         },
         QStringLiteral("Select Count(*) From Notes Where PatID=1 And Notes='typed before exit'")},
        {"patient card",
         [](RunningProgram &p) -> QWidget * {
             p.card()->findChild<QLineEdit *>(QStringLiteral("txtFirstName"))
                 ->setText(QStringLiteral("Annie"));
             return p.card();
         },
         QStringLiteral("Select Count(*) From Patients Where PatID=1 And FirstName='Annie'")},
        {"tooth record",
         [](RunningProgram &p) -> QWidget * {
             p.card()->CmdTreatmentClick();
             auto *chart = p.form.findChild<TfrmDent *>();
             TfrmAddToothInfo *record = chart ? chart->openToothInfo(QStringLiteral("i36"))
                                              : nullptr;
             if (record)
                 record->countNoteBox()->setText(QStringLiteral("typed before exit"));
             return record;
         },
         QStringLiteral("Select Count(*) From ToothInfo Where PatID=1 "
                        "And CountNote='typed before exit'")},
    };
    for (const auto &w : windows) {
        for (const Choice last : {Choice::Save, Choice::Discard}) {
            SCOPED_TRACE(std::string(w.window) + (last == Choice::Save ? ", save" : ", discard"));
            ScriptedPrompts prompts;
            RunningProgram program;
            const QPointer<QWidget> window = w.type(program);
            ASSERT_TRUE(window && window->isVisible());

            // Cancel: the program stays, and the window with what was typed.
            prompts.saveAnswers = {Choice::Cancel};
            EXPECT_FALSE(program.form.close());
            ASSERT_EQ(prompts.questions.size(), 1);
            EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("not saved")));
            EXPECT_EQ(program.quits, 0);
            ASSERT_TRUE(window && window->isVisible());
            EXPECT_EQ(program.rows(w.stored), 0);

            prompts.saveAnswers = {last};
            prompts.confirmAnswers = {true};
            EXPECT_TRUE(program.form.close());
            EXPECT_EQ(program.quits, 1);
            EXPECT_EQ(program.rows(w.stored), last == Choice::Save ? 1 : 0);
        }
    }
}

} // namespace
