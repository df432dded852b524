// The record windows built on the shared single-record editor (the notes and the tooth records)
// against a record that another desk changes or deletes while it is shown.

#include "chart/TfrmAddToothInfo.h"
#include "core/ClinicSession.h"
#include "patients/TfrmAddNote.h"
#include "support/ScriptedPrompts.h"
#include "widgets/DbGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

// One window, the column the user types into (its note box) and a column another desk changes.
struct Editor
{
    const char *name;
    const char *table;
    const char *otherColumn;
    const char *otherValue; // as stored by the other desk
    // Builds the window on the session's globals. The tooth record window opens for the current
    // patient and tooth i36.
    std::function<std::unique_ptr<SingleRecordEditor>(TfrmGlobals &)> open;
    // Reaches the concrete window's note box from the shared editor type.
    std::function<QPlainTextEdit *(SingleRecordEditor &)> noteBox;
    const char *noteColumn;
};

// gtest calls this to name the parameter in test output.
void PrintTo(const Editor &editor, std::ostream *out)
{
    *out << editor.name;
}

// Every test below runs on both windows. On notes the other desk changes Date, and on tooth
// records it changes CountNote.
const Editor kEditors[] = {
    {"note", "Notes", "Date", "2023-07-07",
     [](TfrmGlobals &globals) {
         return std::make_unique<TfrmAddNote>(globals, false);
     },
     [](SingleRecordEditor &w) { return static_cast<TfrmAddNote &>(w).noteBox(); }, "Notes"},
    {"tooth record", "ToothInfo", "CountNote", "4 canals",
     [](TfrmGlobals &globals) {
         return std::make_unique<TfrmAddToothInfo>(
             globals, PatientRef::fromCurrent(globals.FDQueryPatients), QStringLiteral("i36"));
     },
     [](SingleRecordEditor &w) { return static_cast<TfrmAddToothInfo &>(w).noteBox(); },
     "Note"},
};

class RecordEditorsChangedElsewhereTest : public ::testing::TestWithParam<Editor>
{
protected:
    void SetUp() override
    {
        // Inserts one patient and one record in each table, each with the note text 'first visit',
        // which SetUp then checks the window shows.
        conn().exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName) "
                                   "Values (1, 10, 'Ann', 'Lee')"));
        conn().exec(QStringLiteral("Insert Into Notes (PatID, PatNo, Date, Notes) "
                                   "Values (1, 10, '2023-03-04', 'first visit')"));
        conn().exec(QStringLiteral("Insert Into ToothInfo (PatID, PatNo, ToothNo, Date, Canal1, "
                                   "CountNote, Note) Values (1, 10, 'i36', '2023-01-05', 'One', "
                                   "'3 canals', 'first visit')"));
        // The patients query is refreshed so that PatientRef::fromCurrent finds the new patient.
        m_session.globals.FDQueryPatients.refresh();
        // A second connection to the same database file plays the other desk.
        other.open(m_session.db.path());
        window = GetParam().open(m_session.globals);
        window->show();
        // The ID box gives the row the window shows. Later reads and the other desk's writes all
        // use this ID.
        id = window->idBox()->text().toLongLong();
        ASSERT_GT(id, 0);
        ASSERT_EQ(note()->toPlainText(), QStringLiteral("first visit"));
    }

    db::Connection &conn() { return m_session.db.conn(); }
    QPlainTextEdit *note() { return GetParam().noteBox(*window); }
    // Reads one column of the shown row fresh from the database, through the test's own
    // connection.
    QVariant stored(const char *column)
    {
        return conn().scalar(QStringLiteral("Select %1 From %2 Where ID=:ID")
                                 .arg(QLatin1String(column), QLatin1String(GetParam().table)),
                             {{QStringLiteral("ID"), id}});
    }
    // The other desk writes the row directly.
    void otherDeskSets(const char *column, const QString &value)
    {
        other.exec(QStringLiteral("Update %1 Set %2=:V Where ID=:ID")
                       .arg(QLatin1String(GetParam().table), QLatin1String(column)),
                   {{QStringLiteral("V"), value}, {QStringLiteral("ID"), id}});
    }
    bool save() { return window->CmdSaveClick(); }

    ClinicSession m_session;
    ScriptedPrompts m_prompts;
    db::Connection other;
    std::unique_ptr<SingleRecordEditor> window;
    qlonglong id = 0;
};

// The whole row was written from the boxes: the other desk's change was undone without a word.
TEST_P(RecordEditorsChangedElsewhereTest, ChangeToAnotherColumn_IsKeptBesideTheUsersChange)
{
    // The other desk changes a column that the user never touches.
    otherDeskSets(GetParam().otherColumn, QString::fromLatin1(GetParam().otherValue));
    note()->setPlainText(QStringLiteral("crown next week"));
    EXPECT_TRUE(save());
    EXPECT_EQ(stored(GetParam().noteColumn).toString(), QStringLiteral("crown next week"));
    // Both the user's change and the other desk's change are in the stored row.
    EXPECT_EQ(stored(GetParam().otherColumn).toString(), QLatin1String(GetParam().otherValue));
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

TEST_P(RecordEditorsChangedElsewhereTest, ChangeToTheSameColumn_IsNotWrittenOver)
{
    otherDeskSets(GetParam().noteColumn, QStringLiteral("seen by the other desk"));
    note()->setPlainText(QStringLiteral("crown next week"));

    // No: nothing is written, the user is told what the record holds now, the typing stays.
    EXPECT_FALSE(save());
    EXPECT_EQ(stored(GetParam().noteColumn).toString(), QStringLiteral("seen by the other desk"));
    ASSERT_EQ(m_prompts.questions.size(), 1);
    EXPECT_TRUE(m_prompts.questions[0].contains(QStringLiteral("seen by the other desk")))
        << m_prompts.questions[0].toStdString();
    // The question also names the patient.
    EXPECT_TRUE(m_prompts.questions[0].contains(QStringLiteral("Ann Lee")));
    EXPECT_EQ(note()->toPlainText(), QStringLiteral("crown next week"));
    // The window still shows the same record.
    EXPECT_EQ(window->idBox()->text(), QString::number(id));

    // Yes: the boxes show the record as stored, and a save from them is written over it.
    m_prompts.confirmAnswers = {true};
    // This save returns false and writes nothing; it only loads the stored record into the boxes.
    EXPECT_FALSE(save());
    EXPECT_EQ(note()->toPlainText(), QStringLiteral("seen by the other desk"));
    EXPECT_EQ(stored(GetParam().noteColumn).toString(), QStringLiteral("seen by the other desk"));
    note()->setPlainText(QStringLiteral("both desks agree"));
    // Now the save from the reloaded boxes is written over the other desk's text.
    EXPECT_TRUE(save());
    EXPECT_EQ(stored(GetParam().noteColumn).toString(), QStringLiteral("both desks agree"));
}

TEST_P(RecordEditorsChangedElsewhereTest, RecordDeletedElsewhere_IsSaidToBeGoneAndNotWrittenAgain)
{
    // The other desk deletes the row before the user saves.
    other.exec(QStringLiteral("Delete From %1 Where ID=:ID").arg(QLatin1String(GetParam().table)),
               {{QStringLiteral("ID"), id}});
    const QString count = QStringLiteral("Select count(*) From %1")
                              .arg(QLatin1String(GetParam().table));
    const int before = conn().scalar(count).toInt();
    note()->setPlainText(QStringLiteral("crown next week"));
    // Both saves fail, each with its own message, and neither writes the row back. The typing
    // stays in the box.
    EXPECT_FALSE(save());
    EXPECT_FALSE(save());
    EXPECT_EQ(conn().scalar(count).toInt(), before);
    ASSERT_EQ(m_prompts.messages.size(), 2);
    EXPECT_TRUE(m_prompts.messages[0].contains(QStringLiteral("deleted")))
        << m_prompts.messages[0].toStdString();
    EXPECT_EQ(note()->toPlainText(), QStringLiteral("crown next week"));
}

// Print acts on the record selected in the grid; the find box may leave none shown.
TEST_P(RecordEditorsChangedElsewhereTest, PrintWaitsWhileTheFindBoxShowsNoRecord)
{
    auto *print = window->findChild<QPushButton *>(QStringLiteral("cmdPrint"));
    ASSERT_TRUE(print);
    EXPECT_TRUE(print->isEnabled());
    QLineEdit *find = window->grid()->findBox();
    window->grid()->setFindBoxAlwaysShown(true);
    find->setFocus();
    // Text that matches no record leaves the grid with no current row, which disables Print.
    QTest::keyClicks(find, QStringLiteral("no such text"));
    // Events are processed so the filter and the button state are updated before the checks.
    QApplication::processEvents();
    ASSERT_FALSE(window->grid()->hasCurrentRow());
    EXPECT_FALSE(print->isEnabled());

    // Clearing the find box brings a current row back, and Print is enabled again.
    find->clear();
    QApplication::processEvents();
    ASSERT_TRUE(window->grid()->hasCurrentRow());
    EXPECT_TRUE(print->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Editors, RecordEditorsChangedElsewhereTest, ::testing::ValuesIn(kEditors),
                         [](const auto &info) {
                             // Test names are made from each editor's name with its spaces turned
                             // into underscores, so 'tooth record' becomes tooth_record.
                             QString name = QString::fromLatin1(info.param.name);
                             return name.replace(u' ', u'_').toStdString();
                         });

} // namespace
