/*
 * Drives the note window TfrmAddNote against a ClinicSession holding two patients: Ann (PatID 1,
 * No. 10) with two notes, one of them Null, and Hall (PatID 2, No. 11) with none. ScriptedPrompts
 * records every message and question and answers from queued confirmations or save choices, so the
 * tests check both what the user is asked and what reaches the Notes table. The window's rows
 * follow the session's shared patients dataset. Locating another patient re-reads them, and typed
 * but unsaved text is offered for saving to the patient it was typed for. Also covered are insert
 * versus update by the identifier box, the grid's new row, deleting, printing and saved grid
 * layouts.
 */
#include "patients/TfrmAddNote.h"

#include "core/ClinicSession.h"
#include "db/SqlValue.h"
#include "patients/TfrmPatientCard.h"
#include "reports/Report.h"
#include "support/CellEditor.h"
#include "support/ScriptedPrompts.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/LayoutStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test gets a fresh session and prompt recorder. The answers in m_prompts are set per test
// before the action that asks.
class NotesTest : public ::testing::Test
{
protected:
    // The second note's Notes is Null, which checks how the window shows a note with no text.
    void SetUp() override
    {
        conn().exec(
            QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName, Date) "
                           "Values (1, 10, 'Ann', 'Lee', '2024-01-02')"));
        conn().exec(
            QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName, Date) "
                           "Values (2, 11, Null, 'Hall', '2024-01-01')"));
        conn().exec(QStringLiteral("Insert Into Notes (PatID, PatNo, Date, Notes) "
                                   "Values (1, 10, '2023-03-04', 'first visit')"));
        conn().exec(QStringLiteral("Insert Into Notes (PatID, PatNo, Date, Notes) "
                                   "Values (1, 10, '2023-05-06', Null)"));
        // Tests that open the window without locating a patient rely on Ann being the current row
        // after this refresh.
        patients().refresh(); // Ann first
    }

    // With newRecordMode the boxes open empty, with identifier 0 and today's date. Without it the
    // last note of the current patient is shown. The window is shown so that closing and hiding
    // behave as on screen.
    std::unique_ptr<TfrmAddNote> open(bool newRecordMode)
    {
        auto window = std::make_unique<TfrmAddNote>(m_session.globals, newRecordMode);
        window->show();
        return window;
    }

    db::Connection &conn() { return m_session.db.conn(); }
    db::Dataset &patients() { return m_session.globals.FDQueryPatients; }
    // where is spliced into the SQL unbound. The default 1 makes it count every note.
    int notes(const QString &where = QStringLiteral("1"))
    {
        return conn().scalar(QStringLiteral("Select count(*) From Notes Where ") + where).toInt();
    }

    ClinicSession m_session;
    ScriptedPrompts m_prompts;
};

// The first Save inserts, because the identifier is 0, and writes the new ID back into the box and
// the rows. The second Save finds that ID and updates, so the count stays at 3.
TEST_F(NotesTest, NewRecordMode_SaveInsertsThenASecondSaveUpdatesTheSameNote)
{
    auto window = open(true);
    EXPECT_EQ(window->idBox()->text(), QStringLiteral("0"));
    EXPECT_TRUE(window->noteBox()->toPlainText().isEmpty());
    // Today's date, not that of a row read before: a note written now is dated now.
    EXPECT_EQ(window->dateBox()->value().toDate(), QDate::currentDate());
    EXPECT_EQ(window->rows().rowCount(), 2);

    window->dateBox()->setValue(QDate(2024, 2, 1));
    window->noteBox()->setPlainText(QStringLiteral("needs a crown"));
    window->findChild<QPushButton *>(QStringLiteral("CmdSave"))->click();
    // The note just inserted has the largest ID here, because the seeded notes came first.
    const qlonglong id = conn().scalar(QStringLiteral("Select max(ID) From Notes")).toLongLong();
    EXPECT_EQ(notes(), 3);
    EXPECT_EQ(window->idBox()->text(), QString::number(id));
    EXPECT_EQ(window->rows().value(QStringLiteral("ID")).toLongLong(), id);

    window->noteBox()->setPlainText(QStringLiteral("needs a crown, upper left"));
    window->CmdSaveClick();
    EXPECT_EQ(notes(), 3);
    db::Dataset saved(&conn(), QStringLiteral("Select * From Notes Where ID=:ID"));
    saved.setParam(QStringLiteral("ID"), id);
    saved.open();
    EXPECT_EQ(saved.value(QStringLiteral("Notes")).toString(),
              QStringLiteral("needs a crown, upper left"));
    EXPECT_EQ(saved.value(QStringLiteral("Date")).toString(), QStringLiteral("2024-02-01"));
    EXPECT_EQ(saved.value(QStringLiteral("PatID")).toLongLong(), 1);
    EXPECT_EQ(saved.value(QStringLiteral("PatNo")).toLongLong(), 10);
    // PatName is first name and last name joined by a space, taken from the current patient.
    EXPECT_EQ(saved.value(QStringLiteral("PatName")).toString(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(saved.value(QStringLiteral("DrNo")).toString(), QString());
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

// Save New always inserts, even when the boxes hold a loaded note. The original row stays, a copy
// with the same text and date is added, and the box then shows the copy's ID.
TEST_F(NotesTest, SaveNewOnALoadedNoteAddsACopyAndKeepsTheOriginal)
{
    auto window = open(false);
    // Opened normally: the patient's notes re-read and the last one shown.
    EXPECT_EQ(window->dateBox()->value().toDate(), QDate(2023, 5, 6));
    EXPECT_TRUE(window->noteBox()->toPlainText().isEmpty()); // a Null note leaves the box empty
    window->rows().first();
    EXPECT_EQ(window->noteBox()->toPlainText(), QStringLiteral("first visit"));
    const QString original = window->idBox()->text();

    window->CmdSaveNewClick();
    EXPECT_EQ(notes(QStringLiteral("Notes='first visit' And Date='2023-03-04'")), 2);
    EXPECT_NE(window->idBox()->text(), original);
}

// An empty identifier inserts like 0. An ID with no note (999) and a non-number (12x) each give
// one message and write nothing, so only the typed note is added to the two seeded ones.
TEST_F(NotesTest, EmptyIdentifierSavesANewNote_AndADeletedNoteIsNotReportedAsSaved)
{
    auto window = open(true);
    window->idBox()->clear();
    window->noteBox()->setPlainText(QStringLiteral("typed"));
    window->CmdSaveClick();
    EXPECT_EQ(notes(QStringLiteral("Notes='typed'")), 1);
    EXPECT_TRUE(m_prompts.messages.isEmpty());

    window->idBox()->setText(QStringLiteral("999"));
    window->CmdSaveClick();
    EXPECT_EQ(m_prompts.messages.size(), 1);
    window->idBox()->setText(QStringLiteral("12x"));
    window->CmdSaveClick();
    EXPECT_EQ(m_prompts.messages.size(), 2);
    EXPECT_EQ(notes(), 3);
}

// Moving the shared patients dataset re-reads the window's rows at once. A note saved for Hall,
// whose FirstName is Null, is stored with an empty PatName.
TEST_F(NotesTest, RowsFollowTheCurrentPatient_AndNotesAreWrittenForIt)
{
    auto window = open(true);
    EXPECT_EQ(window->rows().rowCount(), 2);
    ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), 2));
    EXPECT_EQ(window->rows().rowCount(), 0);
    window->noteBox()->setPlainText(QStringLiteral("for Hall"));
    window->CmdSaveNewClick();
    EXPECT_EQ(notes(QStringLiteral("PatID=2 And Notes='for Hall' And PatName=''")), 1);
    EXPECT_EQ(window->rows().rowCount(), 1);
    ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), 1));
    EXPECT_EQ(window->rows().rowCount(), 2);
}

// The notes go with the card: after it moves on, "Save" writes a new note of the patient the
// card shows, never over the note saved for the one before.
TEST_F(NotesTest, CardMovesOn_SaveWritesANewNoteOfTheNextPatient)
{
    // A third patient with one note gives the loop below both a patient without notes and one with
    // a note.
    conn().exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName, Date) "
                               "Values (3, 12, 'Cy', 'Ng', '2023-12-31')"));
    conn().exec(QStringLiteral("Insert Into Notes (PatID, PatNo, Date, Notes) "
                               "Values (3, 12, '2023-01-01', 'Cy before')"));
    patients().refresh();
    // The card is opened as the administrator, and its CmdAddNote button opens the note window,
    // reached through lastOpened.
    m_session.logInAs(m_session.adminId());
    TfrmPatientCard card(m_session.globals);
    card.button(QStringLiteral("CmdAddNote"))->click();
    auto *window = qobject_cast<TfrmAddNote *>(card.lastOpened());
    ASSERT_NE(window, nullptr);
    const auto save = [window](const QString &text) {
        window->noteBox()->setPlainText(text);
        window->findChild<QPushButton *>(QStringLiteral("CmdSave"))->click();
    };
    save(QStringLiteral("Ann today"));
    ASSERT_EQ(notes(QStringLiteral("PatID=1 And Notes='Ann today'")), 1);

    const struct
    {
        int patId;
        int notesBefore;
    } next[] = {{2, 0}, {3, 1}}; // without notes, and with one
    // Each move must reset the identifier to 0 and empty the box, so the next Save inserts for the
    // new patient. The counts show that no earlier note was overwritten.
    for (const auto &n : next) {
        SCOPED_TRACE(n.patId);
        ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), n.patId));
        EXPECT_EQ(window->idBox()->text(), QStringLiteral("0"));
        EXPECT_TRUE(window->noteBox()->toPlainText().isEmpty());
        EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("lblPatNo"))->text(),
                  QString::number(9 + n.patId));
        const QString text = QStringLiteral("for %1").arg(n.patId);
        save(text);
        EXPECT_EQ(notes(QStringLiteral("PatID=%1").arg(n.patId)), n.notesBefore + 1);
        EXPECT_EQ(notes(QStringLiteral("PatID=%1 And Notes='%2'").arg(n.patId).arg(text)), 1);
    }
    EXPECT_EQ(notes(QStringLiteral("PatID=1 And Notes='Ann today'")), 1);
    EXPECT_EQ(notes(QStringLiteral("PatID=3 And Notes='Cy before'")), 1);
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

// The card moves while a note is typed and not saved. Re-binding emptied the boxes and the
// note was gone without a word; now the user is asked, and "Yes" saves it for the patient it
// was typed for, never the one the card moved to.
TEST_F(NotesTest, CardMovesWhileANoteIsTyped_YesSavesItForItsOwnPatient_NoDropsIt)
{
    // annsNotesAfter is 2 seeded notes plus one when a new note is saved. An edited note saved
    // with Yes updates the shown row, so the count stays at 2.
    const struct
    {
        const char *name;
        bool newRecordMode; // a new note, or the last note of Ann edited
        bool yes;
        int annsNotesAfter;
    } cases[] = {{"new note, Yes", true, true, 3},
                 {"new note, No", true, false, 2},
                 {"edited note, Yes", false, true, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), 1));
        m_prompts.questions.clear();
        auto window = open(c.newRecordMode);
        const QString shownId = window->idBox()->text();
        const QString text = QStringLiteral("typed, %1").arg(QLatin1String(c.name));
        window->noteBox()->setPlainText(text);
        m_prompts.confirmAnswers = {c.yes};

        // The question is asked while locate runs, before it returns. It names the patient the
        // note was typed for.
        ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), 2));
        ASSERT_EQ(m_prompts.questions.size(), 1);
        EXPECT_TRUE(m_prompts.questions[0].contains(QStringLiteral("Ann Lee (No. 10)")))
            << m_prompts.questions[0].toStdString();
        EXPECT_EQ(notes(QStringLiteral("PatID=1 And Notes='%1'").arg(text)), c.yes ? 1 : 0);
        EXPECT_EQ(notes(QStringLiteral("PatID=1")), c.annsNotesAfter);
        if (!c.newRecordMode)
            EXPECT_EQ(notes(QStringLiteral("ID=%1 And Notes='%2'").arg(shownId, text)), 1);
        EXPECT_EQ(notes(QStringLiteral("PatID=2")), 0);
        // Then the window shows Hall, empty.
        EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("lblLastName"))->text(),
                  QStringLiteral("Hall"));
        EXPECT_EQ(window->idBox()->text(), QStringLiteral("0"));
        EXPECT_TRUE(window->noteBox()->toPlainText().isEmpty());

        // Nothing typed since: the card moves on without a question.
        ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), 1));
        EXPECT_EQ(m_prompts.questions.size(), 1);
        EXPECT_EQ(window->rows().rowCount(), c.annsNotesAfter);
        // Deleting every ID above 2 restores the two seeded notes, so each case starts from the
        // same count.
        conn().exec(QStringLiteral("Delete From Notes Where ID>2"));
    }
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

// "Yes", but the note cannot be written: the window keeps it and stays with Ann, also when the
// card comes back to her; at a later move "No" lets it go.
TEST_F(NotesTest, CardMovesWhileANoteIsTyped_AFailedSaveKeepsTheNoteWithItsPatient)
{
    // The trigger makes every insert into Notes abort with that text, so any save of a new note
    // fails.
    conn().exec(QStringLiteral("Create Trigger refuse Before Insert On Notes "
                               "Begin Select raise(ABORT, 'the disk is full'); End"));
    auto window = open(true);
    window->noteBox()->setPlainText(QStringLiteral("kept"));
    m_prompts.confirmAnswers = {true};
    ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), 2));
    // The first message carries the database error. After the failure the window stays on Ann with
    // the text kept, even though the card is now on Hall.
    ASSERT_EQ(m_prompts.messages.size(), 2);
    EXPECT_TRUE(m_prompts.messages[0].contains(QStringLiteral("the disk is full")));
    EXPECT_EQ(window->patient().patId, 1);
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("lblFirstName"))->text(),
              QStringLiteral("Ann"));
    EXPECT_EQ(window->noteBox()->toPlainText(), QStringLiteral("kept"));

    ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), 1));
    // Coming back to Ann, the patient the note belongs to, asks nothing and keeps the text.
    EXPECT_EQ(m_prompts.questions.size(), 1);
    EXPECT_EQ(window->noteBox()->toPlainText(), QStringLiteral("kept"));

    m_prompts.confirmAnswers = {false};
    // This time No is answered, so the window lets the note go and follows the card to Hall. Only
    // the two seeded notes remain.
    ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), 2));
    EXPECT_EQ(m_prompts.questions.size(), 2);
    EXPECT_EQ(window->patient().patId, 2);
    EXPECT_TRUE(window->noteBox()->toPlainText().isEmpty());
    EXPECT_EQ(notes(), 2);
}

// "Close" hid the window and silently gave up a note typed and not saved.
TEST_F(NotesTest, CloseWithATypedNote_AsksToSaveItForTheWindowsPatient)
{
    using Choice = Prompts::SaveChoice;
    // annsNotes is 2 seeded notes plus one on Save, so annsNotes minus 2 is the expected count of
    // typed notes. Cancel leaves the window visible with the text.
    const struct
    {
        const char *name;
        bool button; // "Close", or the window's own close box
        Choice answer;
        bool hidden;
        int annsNotes;
    } cases[] = {{"Close, Save", true, Choice::Save, true, 3},
                 {"Close, Discard", true, Choice::Discard, true, 2},
                 {"Close, Cancel", true, Choice::Cancel, false, 2},
                 {"close box, Save", false, Choice::Save, true, 3},
                 {"close box, Cancel", false, Choice::Cancel, false, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), 1));
        m_prompts.questions.clear();
        auto window = open(true);
        window->noteBox()->setPlainText(QStringLiteral("typed"));
        m_prompts.saveAnswers = {c.answer};
        // The Close button and the window's own close box must lead to the same question and
        // outcomes.
        if (c.button)
            window->findChild<QPushButton *>(QStringLiteral("CmdClose"))->click();
        else
            window->close();
        ASSERT_EQ(m_prompts.questions.size(), 1);
        EXPECT_TRUE(m_prompts.questions[0].contains(QStringLiteral("Ann Lee (No. 10)")))
            << m_prompts.questions[0].toStdString();
        EXPECT_EQ(window->isHidden(), c.hidden);
        EXPECT_EQ(notes(QStringLiteral("PatID=1")), c.annsNotes);
        EXPECT_EQ(notes(QStringLiteral("Notes='typed'")), c.annsNotes - 2);
        if (!c.hidden)
            EXPECT_EQ(window->noteBox()->toPlainText(), QStringLiteral("typed"));
        // Deleting every ID above 2 restores the two seeded notes for the next case.
        conn().exec(QStringLiteral("Delete From Notes Where ID>2"));
    }

    // Nothing typed, or a note just saved: it closes without a question.
    m_prompts.questions.clear();
    // With nothing typed, Close hides the window at once. After a save the text counts as written,
    // so closing asks nothing.
    auto window = open(true);
    window->findChild<QPushButton *>(QStringLiteral("CmdClose"))->click();
    EXPECT_TRUE(window->isHidden());
    window = open(true);
    window->noteBox()->setPlainText(QStringLiteral("saved"));
    window->CmdSaveClick();
    window->close();
    EXPECT_TRUE(window->isHidden());
    EXPECT_TRUE(m_prompts.questions.isEmpty());
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

// The note is saved for the patient the window shows, and when it cannot be saved the window
// stays open with it.
TEST_F(NotesTest, CloseWithANoteThatCannotBeSaved_StaysOpenWithIt)
{
    conn().exec(QStringLiteral("Create Trigger refuse Before Insert On Notes "
                               "Begin Select raise(ABORT, 'the disk is full'); End"));
    // With inserts refused, choosing Save must leave the window open with the text. The one
    // message carries the error, and nothing is written.
    auto window = open(true);
    window->noteBox()->setPlainText(QStringLiteral("kept"));
    m_prompts.saveAnswers = {Prompts::SaveChoice::Save};
    window->findChild<QPushButton *>(QStringLiteral("CmdClose"))->click();
    ASSERT_EQ(m_prompts.messages.size(), 1);
    EXPECT_TRUE(m_prompts.messages[0].contains(QStringLiteral("the disk is full")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->noteBox()->toPlainText(), QStringLiteral("kept"));
    EXPECT_EQ(notes(), 2);
}

TEST_F(NotesTest, APatientNotSavedYetCannotGetNotes)
{
    auto window = open(true);
    // An appended, unposted patient has no PatID yet. Save New gives one message and writes
    // nothing.
    patients().append(); // the card's "New Patientt"
    window->noteBox()->setPlainText(QStringLiteral("lost?"));
    window->CmdSaveNewClick();
    EXPECT_EQ(m_prompts.messages.size(), 1);
    EXPECT_EQ(notes(), 2);
}

// A note typed straight into the grid's new row, not yet written, when the card goes on to the
// next patient: the window read the next patient's rows over it and the note was gone without
// a word. It is written for the patient it was typed for, like a row left by moving off it.
TEST_F(NotesTest, CardMovesWhileANoteIsTypedInTheGrid_ItIsWrittenForItsOwnPatient)
{
    // The note is put into the grid's new row through the dataset, not the boxes. Moving the card
    // posts it for Ann with PatID 1 and PatNo 10, and the rows then show Hall's, which are none.
    auto window = open(false);
    ASSERT_TRUE(window->navigator()->trigger(DbNavigator::Insert));
    window->rows().setValue(QStringLiteral("Notes"), QStringLiteral("typed in the grid"));

    ASSERT_TRUE(patients().locate(QStringLiteral("PatID"), 2));
    EXPECT_EQ(notes(QStringLiteral("Notes='typed in the grid'")), 1);
    EXPECT_EQ(notes(QStringLiteral("PatID=1 And PatNo=10 And Notes='typed in the grid'")), 1);
    EXPECT_EQ(window->rows().rowCount(), 0); // the next patient's, who has none
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

// A note typed straight into the grid was stored without a date. The row "+" appends starts
// with what a note saved from the boxes gets: today's date and the window's patient.
TEST_F(NotesTest, NoteTypedIntoTheGrid_IsDatedTodayForTheWindowsPatient)
{
    auto window = open(false);
    // The window is made active so that the real mouse and key events below reach it.
    QApplication::setActiveWindow(window.get());
    QTest::mouseClick(window->navigator()->button(DbNavigator::Insert), Qt::LeftButton);
    QTableView *view = window->grid()->view();
    // The helper opens the cell editor of the Notes column in the new row. Return commits the
    // text, and clicking First moves off the row, which writes it.
    QLineEdit *editor = openCellEditor(
        view, view->model()->index(view->currentIndex().row(),
                                   window->grid()->columnOf(QStringLiteral("Notes"))));
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("typed in the grid"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::mouseClick(window->navigator()->button(DbNavigator::First), Qt::LeftButton);

    db::Dataset saved(&conn(), QStringLiteral("Select * From Notes Where Notes=:N"));
    saved.setParam(QStringLiteral("N"), QStringLiteral("typed in the grid"));
    saved.open();
    ASSERT_EQ(saved.rowCount(), 1);
    // The stored date is read as a date-time, because it may carry a time, and only its day is
    // compared.
    EXPECT_EQ(db::SqlValue::toDateTime(saved.value(QStringLiteral("Date"))).date(),
              QDate::currentDate());
    EXPECT_EQ(saved.value(QStringLiteral("PatID")).toLongLong(), 1);
    EXPECT_EQ(saved.value(QStringLiteral("PatNo")).toLongLong(), 10);
    EXPECT_EQ(saved.value(QStringLiteral("PatName")).toString(), QStringLiteral("Ann Lee"));
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

TEST_F(NotesTest, NavigatorDeletesARowAtOnce)
{
    auto window = open(false);
    // One confirmation is queued for the delete. Afterwards one of Ann's two notes is gone from
    // the table.
    m_prompts.confirmAnswers = {true};
    EXPECT_TRUE(window->navigator()->trigger(DbNavigator::Delete));
    EXPECT_EQ(notes(QStringLiteral("PatID=1")), 1);
}

TEST_F(NotesTest, PrintsTheClinicThePatientAndTheNotes)
{
    conn().exec(QStringLiteral("Update Clinic Set ClinicName='Smile Clinic'"));
    m_session.globals.FDQueryClinic.refresh();
    // ReportRoot needs the trailing slash, and the report file 1007.fr3 is copied into Rep under
    // it.
    LoginContext::instance().ReportRoot = m_session.db.dir().path() + u'/';
    QDir(m_session.db.dir().path()).mkpath(QStringLiteral("Rep"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/resources/rep/1007.fr3"),
                            m_session.db.filePath(QStringLiteral("Rep/1007.fr3"))));

    auto window = open(false);
    reports::Report report;
    QString error;
    ASSERT_TRUE(window->prepareReport(report, &error)) << error.toStdString();
    const reports::PreparedReport pages = report.prepare();
    ASSERT_EQ(pages.pageCount(), 1);
    const QStringList texts = pages.pageTexts(0);
    // Dates print day first: the note of 2023-03-04 appears as 04/03/2023.
    for (const QString &expected :
         {QStringLiteral("Smile Clinic"), QStringLiteral("Ann Lee"), QStringLiteral("first visit"),
          QStringLiteral("04/03/2023"), QStringLiteral("06/05/2023")})
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString() << "\n"
                                              << texts.join(u'|').toStdString();
    const QString pdf = m_session.db.filePath(QStringLiteral("notes.pdf"));
    ASSERT_TRUE(report.exportPdf(pdf, &error)) << error.toStdString();
    // Anything above 1000 bytes is taken as a PDF with real content.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

TEST_F(NotesTest, LayoutsSavedByOneWindowOpenTheNext)
{
    // Layout files are written under AppFolder, which here is the database folder with a trailing
    // slash.
    LoginContext::instance().AppFolder = m_session.db.dir().path() + u'/';
    {
        auto window = open(false);
        window->grid()->applyColumnStates(
            {{QStringLiteral("Notes"), 300, true}, {QStringLiteral("Date"), 80, true}});
        ASSERT_TRUE(window->layouts()->save());
    }
    EXPECT_TRUE(QFileInfo::exists(m_session.db.filePath(QStringLiteral("1007.lt1"))));
    auto next = open(false);
    EXPECT_EQ(next->grid()->columnStates().front().field, QStringLiteral("Notes"));
    EXPECT_TRUE(m_prompts.messages.isEmpty());
}

} // namespace
