/*
 * Tests the window that passes messages, answers and patient files between clinics as cards in
 * TableSentNumbers. SetUp resets login state and names this clinic with an apostrophe. It seeds
 * two clinics, two patients and five cards, then connects the shared globals to the database file
 * and builds the window on them. The helpers message() and column() write and read cards through
 * plain SQL, so each test checks the stored rows rather than only the widgets. The tests drive the
 * window through its buttons or the Cmd...Click methods, whose bool result is false in the refused
 * cases. ScriptedPrompts collects every message shown.
 */
#include "exchange/TfrmSendMessage.h"

#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "patients/PatientSearch.h"
#include "patients/TfrmPatientCard.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "support/WindowLayout.h"
#include "widgets/DbNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The apostrophe makes the window's clinic filter cope with a quote inside the name.
const QString kHere = QStringLiteral("Dr. O'Neil Clinic");

class TfrmSendMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoginContext::reset();
        // Cards count as received here when their Class (the "To" clinic) equals this name.
        LoginContext::instance().CurrentClinicName = kHere;
        auto &conn = m_db.conn();
        // Removes any clinics the database already holds, so only the seeded names are known.
        conn.exec(QStringLiteral("Delete From Clinic"));
        for (const QString &name : {kHere, QStringLiteral("Karrada")})
            conn.exec(QStringLiteral("Insert Into Clinic (ClinicName) Values (:N)"),
                      {{QStringLiteral("N"), name}});
        // Patient 8 has a Null FatherName. It is used later to show how a Null part affects the
        // stored name.
        conn.exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, FatherName, "
                                 "LastName) Values (7, 70, 'Ali', 'Hassan', 'Kareem'), "
                                 "(8, 80, 'Sara', Null, 'Adel')"));
        // Kind 0 is a message, 1 an answer and 2 a patient file. Grade is the sender, Class the
        // recipient, ID1 the patient, and Checked marks the card as seen.
        m_hello = message(0, QStringLiteral("Karrada"), kHere, QStringLiteral("Hello"), 0);
        message(0, QStringLiteral("Karrada"), kHere, QStringLiteral("Seen already"), 0, true);
        // This card goes from here to Karrada, so no opener in this clinic lists it as unseen.
        message(0, kHere, QStringLiteral("Karrada"), QStringLiteral("For them"), 0);
        m_answer = message(1, QStringLiteral("Karrada"), kHere, QStringLiteral("Answer"), 0);
        // A patient-file card for PatID 7. Its text is that patient's three names, ending with a
        // space.
        m_file = message(2, QStringLiteral("Karrada"), kHere,
                         QStringLiteral("Ali Hassan Kareem "), 7);
        // The globals connect to the same file first, and only then is the window built from them.
        m_globals.connectTo(m_db.path());
        m_window = std::make_unique<TfrmSendMessage>(m_globals);
    }
    void TearDown() override
    {
        // The window is destroyed before login state is reset, since it was built while that state
        // was set.
        m_window.reset();
        LoginContext::reset();
    }

    // Returns the new card's ID so tests can locate it or read its columns.
    qlonglong message(int kind, const QString &from, const QString &to, const QString &text,
                      qlonglong patId, bool seen = false)
    {
        m_db.conn().exec(QStringLiteral("Insert Into TableSentNumbers (Kind, Grade, Class, "
                                        "SMSMsg, ID1, Checked) "
                                        "Values (:K, :F, :T, :M, :P, :C)"),
                         {{QStringLiteral("K"), kind}, {QStringLiteral("F"), from},
                          {QStringLiteral("T"), to}, {QStringLiteral("M"), text},
                          {QStringLiteral("P"), patId}, {QStringLiteral("C"), seen}});
        return m_db.conn().lastInsertId();
    }
    // The column name is spliced into the SQL with arg, while the ID is bound as a parameter.
    QVariant column(qlonglong id, const QString &name)
    {
        return m_db.conn().scalar(
            QStringLiteral("Select %1 From TableSentNumbers Where ID=:ID").arg(name),
                                  {{QStringLiteral("ID"), id}});
    }

    TestDatabase m_db;
    TfrmGlobals m_globals;
    ScriptedPrompts m_prompts;
    std::unique_ptr<TfrmSendMessage> m_window;
    qlonglong m_hello = 0, m_answer = 0, m_file = 0;
};

TEST_F(TfrmSendMessageTest, OpenersShowTheUnseenCardsOfOneKindForThisClinicEvenWithAnApostrophe)
{
    TfrmSendMessage &w = *m_window;
    // Of the three kind-0 seeds, only "Hello" shows. "Seen already" is Checked, and "For them" is
    // addressed to Karrada.
    w.showUnseen(TfrmSendMessage::Message);
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(w.messages().rowCount(), 1);
    EXPECT_EQ(w.txtMessage->toPlainText(), QStringLiteral("Hello"));
    EXPECT_EQ(w.cmbFrom->currentText(), QStringLiteral("Karrada"));
    EXPECT_EQ(w.cmbTo->currentText(), kHere);
    EXPECT_FALSE(w.CmdGetPatFile->isEnabled()); // a message has no patient
    EXPECT_TRUE(m_prompts.messages.isEmpty());

    // Only the kind-2 card is unseen here, and it references a patient, so fetching the file is
    // allowed.
    w.showUnseen(TfrmSendMessage::PatFile);
    ASSERT_EQ(w.messages().rowCount(), 1);
    EXPECT_TRUE(w.CmdGetPatFile->isEnabled());

    // The hidden box narrows to one message; a text that is no number says so.
    w.txtID->setText(QString::number(m_answer));
    // The ID box finds the kind-1 answer even though the last opener asked for patient files, so
    // this filter replaces the kind filter rather than adding to it.
    ASSERT_EQ(w.messages().rowCount(), 1);
    EXPECT_EQ(w.txtMessage->toPlainText(), QStringLiteral("Answer"));
    w.txtID->setText(QStringLiteral("x"));
    // A text that is not a number is reported through a prompt, with the text quoted.
    EXPECT_EQ(m_prompts.messages, QStringList{QStringLiteral("'x' is not a valid integer value")});
}

// "Replay" turned the received message itself into the answer, and its text was lost; then it
// kept the message among the new ones, though it had been answered.
TEST_F(TfrmSendMessageTest, ReplayAddsAnAnswerBackToTheSenderAndMarksTheMessageSeen)
{
    TfrmSendMessage &w = *m_window;
    // Joins the received card's columns into one string to compare it whole. Coalesce stops a Null
    // DNumbers from turning the whole concatenation Null.
    const auto received = [this] {
        return m_db.conn()
            .scalar(QStringLiteral("Select Kind || '|' || Grade || '|' || Class || '|' || SMSMsg "
                                   "|| '|' || Coalesce(DNumbers, '') From "
                                   "TableSentNumbers Where ID=:ID"),
                    {{QStringLiteral("ID"), m_hello}})
            .toString();
    };
    const QString asReceived = received();
    const int before =
        m_db.conn().scalar(QStringLiteral("Select Count(*) From TableSentNumbers")).toInt();
    w.showUnseen(TfrmSendMessage::Message);
    w.txtAnswer->setText(QStringLiteral("Tomorrow at 10"));
    // The key press appends '0', so the stored answer below reads "Tomorrow at 100" and not
    // "Tomorrow at 10".
    QTest::keyClick(w.txtAnswer, Qt::Key_0); // typed text is written to the card
    w.CmdReplay->click();
    EXPECT_FALSE(w.isVisible());

    // Kind, sender, recipient, text and DNumbers of the received card are unchanged. Only Checked
    // moves, as the next line shows.
    EXPECT_EQ(received(), asReceived);
    EXPECT_EQ(column(m_hello, QStringLiteral("Checked")).toInt(), 1);
    w.showUnseen(TfrmSendMessage::Message);
    // With "Hello" now Checked, no unseen message is left for this clinic.
    EXPECT_EQ(w.messages().rowCount(), 0);
    w.hide();
    EXPECT_EQ(m_db.conn().scalar(QStringLiteral("Select Count(*) From TableSentNumbers")).toInt(),
              before + 1);
    const qlonglong answer =
        m_db.conn().scalar(QStringLiteral("Select Max(ID) From TableSentNumbers")).toLongLong();
    // The answer swaps the ends: from here (Grade) to Karrada (Class). It carries the original
    // text in SMSMsg, the typed answer in DNumbers, and starts unseen.
    EXPECT_EQ(column(answer, QStringLiteral("Kind")).toInt(), 1);
    EXPECT_EQ(column(answer, QStringLiteral("Grade")).toString(), kHere);
    EXPECT_EQ(column(answer, QStringLiteral("Class")).toString(), QStringLiteral("Karrada"));
    EXPECT_EQ(column(answer, QStringLiteral("SMSMsg")).toString(), QStringLiteral("Hello"));
    EXPECT_EQ(column(answer, QStringLiteral("DNumbers")).toString(),
              QStringLiteral("Tomorrow at 100"));
    EXPECT_EQ(column(answer, QStringLiteral("Checked")).toInt(), 0);

    // An answer typed on a card of its own goes where its "To" says.
    w.show();
    // A new card is inserted through the navigator and addressed by hand, so Replay routes it by
    // its own From and To.
    ASSERT_TRUE(w.navigator()->trigger(DbNavigator::Insert));
    w.cmbFrom->setCurrentText(kHere);
    w.cmbTo->setCurrentText(QStringLiteral("Karrada"));
    w.txtMessage->setPlainText(QStringLiteral("About your call"));
    EXPECT_TRUE(w.CmdReplayClick());
    const qlonglong typed =
        m_db.conn().scalar(QStringLiteral("Select Max(ID) From TableSentNumbers")).toLongLong();
    EXPECT_EQ(column(typed, QStringLiteral("Kind")).toInt(), 1);
    EXPECT_EQ(column(typed, QStringLiteral("Grade")).toString(), kHere);
    EXPECT_EQ(column(typed, QStringLiteral("Class")).toString(), QStringLiteral("Karrada"));
    EXPECT_EQ(column(typed, QStringLiteral("SMSMsg")).toString(),
              QStringLiteral("About your call"));
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();

    // Closing with an answer card current marks that card seen, as checked just below.
    w.showUnseen(TfrmSendMessage::Answer);
    ASSERT_TRUE(w.messages().locate(QStringLiteral("ID"), m_answer));
    w.CmdClose->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(column(m_answer, QStringLiteral("Checked")).toInt(), 1);
}

// Cards made by the buttons were stored without a date or time, so nobody could tell when a
// message had been sent.
TEST_F(TfrmSendMessageTest, SendReplayAndSendPatientFile_StampTheCardWithTheirDateAndTime)
{
    TfrmSendMessage &w = *m_window;
    // Patient 7 becomes current in the shared list for the "Send Patient File" case.
    ASSERT_TRUE(m_globals.FDQueryPatients.locate(QStringLiteral("PatID"), 7));
    // A message sent from here and not answered there stays new for the other clinic.
    const qlonglong forThem = m_db.conn()
                                  .scalar(QStringLiteral("Select ID From TableSentNumbers Where "
                                                         "SMSMsg = 'For them'"))
                                  .toLongLong();
    // Each case names an action and returns that button's result, so one loop can check the stamp
    // of every kind of new card.
    const struct
    {
        const char *what;
        std::function<bool()> press;
    } cases[] = {
        {"Send", [&w] {
             w.show();
             w.navigator()->trigger(DbNavigator::Insert);
             w.cmbTo->setCurrentText(QStringLiteral("Karrada"));
             w.txtMessage->setPlainText(QStringLiteral("Please call"));
             return w.CmdSendClick();
         }},
        {"Replay", [&w, this] {
             w.showUnseen(TfrmSendMessage::Message);
             w.messages().locate(QStringLiteral("ID"), m_hello);
             return w.CmdReplayClick();
         }},
        {"Replay on a message sent from here", [&w, forThem] {
             w.show();
             w.messages().clearFilter();
             // clearFilter is needed first, because no unseen opener lists a card this clinic
             // sent.
             w.messages().locate(QStringLiteral("ID"), forThem);
             return w.CmdReplayClick();
         }},
        {"Send Patient File", [&w] {
             w.show();
             w.navigator()->trigger(DbNavigator::Insert);
             w.cmbTo->setCurrentText(QStringLiteral("Karrada"));
             return w.CmdSentPatIDClick();
         }},
    };
    for (const auto &c : cases) {
        // The lower bound backs off one second because STIME is read to whole seconds. For
        // example, a send at 10:00:00.600 is stored as 10:00:00, which falls before the exact
        // start time but after 09:59:59.600.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
        ASSERT_TRUE(c.press()) << c.what;
        const QDateTime after = QDateTime::currentDateTime();
        // The newest card is taken to be the one with the largest ID.
        const qlonglong card = m_db.conn()
                                   .scalar(QStringLiteral("Select Max(ID) From TableSentNumbers"))
                                   .toLongLong();
        // SDATE is read as an ISO date. Only the first eight characters of STIME are read, as
        // hh:mm:ss.
        const QDateTime stamped(
            QDate::fromString(column(card, QStringLiteral("SDATE")).toString(), Qt::ISODate),
            QTime::fromString(column(card, QStringLiteral("STIME")).toString().left(8),
                              QStringLiteral("hh:mm:ss")));
        EXPECT_TRUE(stamped.isValid()) << c.what;
        EXPECT_TRUE(stamped >= before && stamped <= after)
            << c.what << ' ' << stamped.toString().toStdString();
    }
    // Replying to a card this clinic sent does not mark that card seen.
    EXPECT_EQ(column(forThem, QStringLiteral("Checked")).toInt(), 0);
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

TEST_F(TfrmSendMessageTest, SendAndSendPatientFileWriteANewCard)
{
    TfrmSendMessage &w = *m_window;
    w.show();
    ASSERT_TRUE(w.navigator()->trigger(DbNavigator::Insert));
    w.cmbFrom->setCurrentText(kHere);
    w.cmbTo->setCurrentText(QStringLiteral("Karrada"));
    w.txtMessage->setPlainText(QStringLiteral("Please call"));
    EXPECT_TRUE(w.CmdSendClick());
    const qlonglong sent =
        m_db.conn().scalar(QStringLiteral("Select Max(ID) From TableSentNumbers")).toLongLong();
    EXPECT_EQ(column(sent, QStringLiteral("SMSMsg")).toString(), QStringLiteral("Please call"));
    EXPECT_EQ(column(sent, QStringLiteral("Class")).toString(), QStringLiteral("Karrada"));
    // A plain send stores a kind-0 message to the chosen clinic.
    EXPECT_EQ(column(sent, QStringLiteral("Kind")).toInt(), 0);

    // The current patient, with all three names; a missing name empties the whole name.
    for (const qlonglong patId : {7, 8}) {
        // Each round makes one patient current and starts a new card, so each send writes its own
        // row.
        ASSERT_TRUE(m_globals.FDQueryPatients.locate(QStringLiteral("PatID"), patId));
        w.show();
        ASSERT_TRUE(w.navigator()->trigger(DbNavigator::Insert));
        w.cmbTo->setCurrentText(QStringLiteral("Karrada"));
        EXPECT_TRUE(w.CmdSentPatIDClick());
        const qlonglong id = m_db.conn()
                                 .scalar(QStringLiteral("Select Max(ID) From TableSentNumbers"))
                                 .toLongLong();
        EXPECT_EQ(column(id, QStringLiteral("Kind")).toInt(), 2);
        EXPECT_EQ(column(id, QStringLiteral("ID1")).toLongLong(), patId);
        // DNumbers stores the patient's PatNo. In the seed data that is 70 for PatID 7 and 80 for
        // PatID 8.
        EXPECT_EQ(column(id, QStringLiteral("DNumbers")).toString(), QString::number(patId * 10));
        // Patient 7's stored name keeps a trailing space after the last name.
        if (patId == 7)
            EXPECT_EQ(column(id, QStringLiteral("SMSMsg")).toString(),
                      QStringLiteral("Ali Hassan Kareem "));
        else
            EXPECT_TRUE(column(id, QStringLiteral("SMSMsg")).isNull());
    }
}

TEST_F(TfrmSendMessageTest, SendPatientFileOnAReceivedMessageAddsACardAndKeepsTheMessage)
{
    TfrmSendMessage &w = *m_window;
    ASSERT_TRUE(m_globals.FDQueryPatients.locate(QStringLiteral("PatID"), 7));
    // The received "Hello" card is current when the patient file is sent.
    w.showUnseen(TfrmSendMessage::Message);
    ASSERT_EQ(w.txtMessage->toPlainText(), QStringLiteral("Hello"));
    const int before =
        m_db.conn().scalar(QStringLiteral("Select Count(*) From TableSentNumbers")).toInt();
    EXPECT_TRUE(w.CmdSentPatIDClick());
    // The received card keeps its text, kind and empty patient reference. The file goes on a new
    // card instead.
    EXPECT_EQ(column(m_hello, QStringLiteral("SMSMsg")).toString(), QStringLiteral("Hello"));
    EXPECT_EQ(column(m_hello, QStringLiteral("Kind")).toInt(), 0);
    EXPECT_EQ(column(m_hello, QStringLiteral("ID1")).toLongLong(), 0);
    EXPECT_EQ(m_db.conn().scalar(QStringLiteral("Select Count(*) From TableSentNumbers")).toInt(),
              before + 1);
    const qlonglong sent =
        m_db.conn().scalar(QStringLiteral("Select Max(ID) From TableSentNumbers")).toLongLong();
    EXPECT_EQ(column(sent, QStringLiteral("Kind")).toInt(), 2);
    EXPECT_EQ(column(sent, QStringLiteral("ID1")).toLongLong(), 7);
    EXPECT_EQ(column(sent, QStringLiteral("SMSMsg")).toString(),
              QStringLiteral("Ali Hassan Kareem "));
    // Back to the clinic the message came from.
    EXPECT_EQ(column(sent, QStringLiteral("Grade")).toString(), kHere);
    EXPECT_EQ(column(sent, QStringLiteral("Class")).toString(), QStringLiteral("Karrada"));
}

// "Send" on a received message turned that row into a new unseen message to this clinic itself,
// and text typed on it before "Send Patient File" was written into the received message.
TEST_F(TfrmSendMessageTest, SendingFromAReceivedMessageAddsACardAndLeavesTheMessageAsReceived)
{
    TfrmSendMessage &w = *m_window;
    // A third clinic is added. Refreshing the clinics makes it selectable in "To".
    m_db.conn().exec(QStringLiteral("Insert Into Clinic (ClinicName) Values ('Mansour')"));
    w.clinics().refresh();
    ASSERT_TRUE(m_globals.FDQueryPatients.locate(QStringLiteral("PatID"), 7));
    // This string also includes Checked and ID1, so sending from the card must not mark it seen or
    // attach a patient to it, unlike Replay.
    const auto received = [this] {
        return m_db.conn()
            .scalar(QStringLiteral("Select Kind || '|' || Grade || '|' || Class || '|' || SMSMsg "
                                   "|| '|' || Checked || '|' || Coalesce(ID1, '') From "
                                   "TableSentNumbers Where ID=:ID"),
                    {{QStringLiteral("ID"), m_hello}})
            .toString();
    };
    const QString asReceived = received();
    const struct
    {
        const char *what;
        bool patientFile;
        QString to;       // chosen in "To"; empty: left as received
        QString sentTo;
        QString text;
        int kind;
    } cases[] = {
        {"Send back", false, QString(), QStringLiteral("Karrada"),
         QStringLiteral("Thanks, tomorrow"), 0},
        {"Send elsewhere", false, QStringLiteral("Mansour"), QStringLiteral("Mansour"),
         QStringLiteral("Thanks, tomorrow"), 0},
        {"Send Patient File back", true, QString(), QStringLiteral("Karrada"),
         QStringLiteral("Ali Hassan Kareem "), 2},
        {"Send Patient File elsewhere", true, QStringLiteral("Mansour"),
         QStringLiteral("Mansour"), QStringLiteral("Ali Hassan Kareem "), 2},
    };
    // Each round can find "Hello" again as unseen, because no send here marks it Checked.
    for (const auto &c : cases) {
        w.showUnseen(TfrmSendMessage::Message);
        ASSERT_TRUE(w.messages().locate(QStringLiteral("ID"), m_hello)) << c.what;
        // The typed text reaches the new card only for plain sends. Patient-file cards carry the
        // patient's name instead.
        w.txtMessage->setPlainText(QStringLiteral("Thanks, tomorrow"));
        // When "To" is left as received (this clinic), the card goes back to the sender. For
        // example, "Send back" expects Class Karrada, not kHere.
        if (!c.to.isEmpty())
            w.cmbTo->setCurrentText(c.to);
        const int before =
            m_db.conn().scalar(QStringLiteral("Select Count(*) From TableSentNumbers")).toInt();
        (c.patientFile ? w.CmdSentPatID : w.CmdSend)->click();
        EXPECT_FALSE(w.isVisible()) << c.what;

        EXPECT_EQ(received(), asReceived) << c.what;
        EXPECT_EQ(
            m_db.conn().scalar(QStringLiteral("Select Count(*) From TableSentNumbers")).toInt(),
            before + 1)
            << c.what;
        const qlonglong sent = m_db.conn()
                                   .scalar(QStringLiteral("Select Max(ID) From TableSentNumbers"))
                                   .toLongLong();
        EXPECT_EQ(column(sent, QStringLiteral("Kind")).toInt(), c.kind) << c.what;
        EXPECT_EQ(column(sent, QStringLiteral("Grade")).toString(), kHere) << c.what;
        EXPECT_EQ(column(sent, QStringLiteral("Class")).toString(), c.sentTo) << c.what;
        EXPECT_EQ(column(sent, QStringLiteral("SMSMsg")).toString(), c.text) << c.what;
        // Every new card starts unseen. ID1 is 7 for patient files and 0 for plain messages.
        EXPECT_EQ(column(sent, QStringLiteral("Checked")).toInt(), 0) << c.what;
        EXPECT_EQ(column(sent, QStringLiteral("ID1")).toLongLong(), c.patientFile ? 7 : 0)
            << c.what;
    }
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

TEST_F(TfrmSendMessageTest, SendOrReplayWithoutACardOrPatientSaysSoAndWritesNothing)
{
    TfrmSendMessage &w = *m_window;
    const int before =
        m_db.conn().scalar(QStringLiteral("Select Count(*) From TableSentNumbers")).toInt();
    // No seeded card has the Replay kind, so nothing is current for the three buttons below.
    w.showUnseen(TfrmSendMessage::Replay); // nothing of that kind: no card
    ASSERT_EQ(w.messages().rowCount(), 0);
    EXPECT_FALSE(w.CmdSendClick());
    EXPECT_FALSE(w.CmdSentPatIDClick());
    EXPECT_FALSE(w.CmdReplayClick());
    // Each refused button shows exactly one prompt and leaves the window open.
    EXPECT_EQ(m_prompts.messages.size(), 3);
    EXPECT_TRUE(w.isVisible());

    // A card, but no patient chosen.
    w.messages().clearFilter();
    // With the shared patient list closed, there is no current patient. A new card alone is not
    // enough for a patient-file send.
    m_globals.FDQueryPatients.close();
    ASSERT_TRUE(w.navigator()->trigger(DbNavigator::Insert));
    EXPECT_FALSE(w.CmdSentPatIDClick());
    EXPECT_EQ(m_prompts.messages.size(), 4);
    EXPECT_TRUE(w.isVisible());
    // None of the four refusals wrote a row.
    EXPECT_EQ(m_db.conn().scalar(QStringLiteral("Select Count(*) From TableSentNumbers")).toInt(),
              before);
}

TEST_F(TfrmSendMessageTest, GetPatientFileMakesThePatientCurrentOrLeavesTheCardUnseen)
{
    TfrmSendMessage &w = *m_window;
    // Starting on patient 8 makes the move to patient 7 visible.
    ASSERT_TRUE(m_globals.FDQueryPatients.locate(QStringLiteral("PatID"), 8));
    w.showUnseen(TfrmSendMessage::PatFile);
    // Fetching the file makes the referenced patient current, marks the card seen and hides the
    // window.
    w.CmdGetPatFile->click();
    EXPECT_EQ(m_globals.FDQueryPatients.value(QStringLiteral("PatID")).toInt(), 7);
    EXPECT_EQ(column(m_file, QStringLiteral("Checked")).toInt(), 1);
    EXPECT_FALSE(w.isVisible());

    // The referenced patient was deleted meanwhile.
    const qlonglong gone =
        message(2, QStringLiteral("Karrada"), kHere, QStringLiteral("Gone"), 99);
    // A refresh is needed for the card inserted through SQL to appear in the window's dataset.
    w.messages().refresh();
    w.showUnseen(TfrmSendMessage::PatFile);
    ASSERT_TRUE(w.messages().locate(QStringLiteral("ID"), gone));
    // The card references PatID 99, which has no patient. The fetch fails, the window stays open,
    // the card stays unseen, and the shared list stays on patient 7.
    EXPECT_FALSE(w.CmdGetPatFileClick());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(column(gone, QStringLiteral("Checked")).toInt(), 0);
    EXPECT_EQ(m_globals.FDQueryPatients.value(QStringLiteral("PatID")).toInt(), 7);
}

// The card's search has narrowed the shared list to other patients (or to none): the file asked
// for is still the one that opens, on the card, and never the patient the list is on.
TEST_F(TfrmSendMessageTest, GetPatientFile_OfAPatientOutsideTheCardsFoundList_OpensThatPatient)
{
    // A patient card on the same globals. Its txtFirstName shows whichever patient becomes
    // current.
    TfrmPatientCard card(m_globals);
    int firstNameItem = -1;
    // Looks up the search item for FirstName instead of relying on a fixed index.
    for (int item = 0; item < PatientSearch::fieldBoxItems().size(); ++item) {
        if (PatientSearch::fieldOfItem(item) == QStringLiteral("FirstName"))
            firstNameItem = item;
    }
    ASSERT_GE(firstNameItem, 0);
    TfrmSendMessage &w = *m_window;
    for (const char *found : {"Sara", "Nobody"}) {
        SCOPED_TRACE(found);
        // The previous round marked the file card seen, so it is made unseen again before
        // reopening.
        m_db.conn().exec(QStringLiteral("Update TableSentNumbers Set Checked=0 Where ID=:ID"),
                         {{QStringLiteral("ID"), m_file}});
        // Narrows the shared list by first name. "Sara" leaves only patient 8 and "Nobody" leaves
        // no one, and the next line confirms that patient 7 is absent.
        ASSERT_TRUE(PatientSearch::apply(m_globals, {{firstNameItem, QLatin1String(found)}}));
        ASSERT_EQ(m_globals.FDQueryPatients.find(QStringLiteral("PatID"), 7), -1);
        w.messages().refresh();
        w.showUnseen(TfrmSendMessage::PatFile);
        w.CmdGetPatFile->click();

        // Patient 7 ends up current even though the narrowed list did not hold them.
        EXPECT_EQ(m_globals.FDQueryPatients.value(QStringLiteral("PatID")).toInt(), 7);
        EXPECT_EQ(card.findChild<QLineEdit *>(QStringLiteral("txtFirstName"))->text(),
                  QStringLiteral("Ali"));
        EXPECT_EQ(column(m_file, QStringLiteral("Checked")).toInt(), 1);
        EXPECT_FALSE(w.isVisible());
    }
}

TEST_F(TfrmSendMessageTest, MessageThatCannotBeStoredIsReportedAndStaysOnItsCard)
{
    // The trigger aborts every insert with the given text, so the store fails and the database's
    // error message should reach the prompt.
    m_db.conn().exec(QStringLiteral("Create Trigger NoNewMessages Before Insert On "
                                    "TableSentNumbers Begin Select Raise(Abort, 'disk is full'); "
                                    "End"));
    TfrmSendMessage &w = *m_window;
    w.show();
    ASSERT_TRUE(w.navigator()->trigger(DbNavigator::Insert));
    w.cmbTo->setCurrentText(QStringLiteral("Karrada"));
    w.txtMessage->setPlainText(QStringLiteral("Please call"));
    EXPECT_FALSE(w.CmdSendClick());
    ASSERT_EQ(m_prompts.messages.size(), 1);
    EXPECT_TRUE(m_prompts.messages.first().contains(QStringLiteral("disk is full")));
    EXPECT_TRUE(w.isVisible());
    // The typed text and the Insert state survive the failure, so the card can be sent again.
    EXPECT_EQ(w.txtMessage->toPlainText(), QStringLiteral("Please call"));
    EXPECT_EQ(w.messages().state(), db::Dataset::State::Insert);
}

// The window as the user first sees it: the unseen message's card, every box and button whole
// inside the window and none over another. With CLINIC_SCREENSHOTS set its picture is kept
// there for a look.
TEST_F(TfrmSendMessageTest, Screenshot_ShowsTheWholeCardWithNothingOverlapping)
{
    TfrmSendMessage &w = *m_window;
    w.showUnseen(TfrmSendMessage::Message);
    // Waits until the window is exposed, so the grab and the widget geometry below are real.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QString out = qEnvironmentVariable("CLINIC_SCREENSHOTS");
    if (!out.isEmpty())
        w.grab().save(out + QStringLiteral("/TfrmSendMessage.png"));

    EXPECT_EQ(w.txtMessage->toPlainText(), QStringLiteral("Hello"));
    EXPECT_EQ(w.cmbFrom->currentText(), QStringLiteral("Karrada"));
    const QList<QWidget *> controls = {
        w.cmbKind,   w.cmbFrom,   w.cmbTo,        w.txtMessage,    w.txtAnswer,
        w.txtNote,   w.chkSeen,   w.dateSent,     w.timeSent,      w.txtStatus,
        w.txtSenderName, w.CmdSend, w.CmdReplay,  w.CmdSentPatID,  w.CmdGetPatFile,
        w.CmdClose,  w.navigator()};
    int shown = 0;
    // layoutFaults reports controls that stick out of the window or overlap another, and counts
    // the visible ones into shown. The next lines require no faults and every control visible.
    const QStringList faults = layoutFaults(w, controls, &shown);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_EQ(shown, controls.size());
    const QImage picture = w.grab().toImage();
    // The grab must cover the whole window at the device pixel ratio. For example, a 600x400
    // window at ratio 2 gives a 1200x800 image.
    EXPECT_EQ(picture.size(), w.size() * picture.devicePixelRatio());
}

} // namespace
