// The patient card, the appointment editor and the directory of documents against a record that
// another desk or another window changed since it was read: only what the user changed is
// written, and never over a value the user did not see.

#include "AppointmentFixture.h"

#include "core/ClinicSession.h"
#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "patients/DocFolder.h"
#include "patients/TfrmAddDoc.h"
#include "patients/TfrmAddTask.h"
#include "patients/TfrmAppointment.h"
#include "patients/TfrmPatientCard.h"
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// ---------------------------------------------------------------- the patient card

// Two desks, each with its own connection, patient list and card, on one database file.
class PatientCardDesksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_session.logInAs(m_session.adminId());
        m_session.db.conn().exec(
            QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName, Fax, "
                           "Address) Values (1, 10, 'Ann', 'Lee', '0770 000', 'Old Street')"));
        m_session.globals.FDQueryPatients.refresh();
        m_deskB.connectTo(m_session.db.path());
        m_cardA = std::make_unique<TfrmPatientCard>(m_session.globals);
        m_cardB = std::make_unique<TfrmPatientCard>(m_deskB);
    }

    static QLineEdit *box(TfrmPatientCard &card, const char *name)
    {
        return card.findChild<QLineEdit *>(QLatin1String(name));
    }
    QString stored(const char *column)
    {
        return m_session.db.conn()
            .scalar(QStringLiteral("Select %1 From Patients Where PatID=1")
                        .arg(QLatin1String(column)))
            .toString();
    }
    // "Save" on a card, with Yes to its "Save Record" question.
    void save(TfrmPatientCard &card, std::deque<bool> furtherAnswers = {})
    {
        m_prompts.confirmAnswers = {true};
        for (bool answer : furtherAnswers)
            m_prompts.confirmAnswers.push_back(answer);
        card.CmdSaveClick();
    }

    ClinicSession m_session;
    TfrmGlobals m_deskB;
    ScriptedPrompts m_prompts;
    std::unique_ptr<TfrmPatientCard> m_cardA;
    std::unique_ptr<TfrmPatientCard> m_cardB;
};

// Desk B saved the whole card it had read: the mobile number desk A had just saved went back.
TEST_F(PatientCardDesksTest, EachDeskWritesOnlyWhatItChanged)
{
    box(*m_cardA, "txtFax")->setText(QStringLiteral("0799 111"));
    save(*m_cardA);
    ASSERT_EQ(stored("Fax"), QStringLiteral("0799 111"));

    box(*m_cardB, "txtAddress")->setText(QStringLiteral("New Street"));
    save(*m_cardB);
    EXPECT_EQ(stored("Address"), QStringLiteral("New Street"));
    EXPECT_EQ(stored("Fax"), QStringLiteral("0799 111"));
    EXPECT_EQ(stored("FirstName"), QStringLiteral("Ann"));
    // Desk B's card shows the patient as stored once saved.
    EXPECT_EQ(box(*m_cardB, "txtFax")->text(), QStringLiteral("0799 111"));
    EXPECT_TRUE(m_prompts.messages.isEmpty()) << m_prompts.messages.join(u'\n').toStdString();
}

TEST_F(PatientCardDesksTest, ChangeOverAValueChangedAtTheOtherDesk_IsRefusedAndReadAgainOnYes)
{
    box(*m_cardB, "txtAddress")->setText(QStringLiteral("New Street"));
    save(*m_cardB);
    ASSERT_EQ(stored("Address"), QStringLiteral("New Street"));

    // Desk A still shows the old address: its change of it is not written, and it is told.
    box(*m_cardA, "txtAddress")->setText(QStringLiteral("Third Street"));
    save(*m_cardA, {false});
    EXPECT_EQ(stored("Address"), QStringLiteral("New Street"));
    ASSERT_EQ(m_prompts.questions.size(), 3);
    const QString told = m_prompts.questions.back();
    EXPECT_TRUE(told.contains(QStringLiteral("Ann Lee"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Address New Street"))) << told.toStdString();
    EXPECT_EQ(box(*m_cardA, "txtAddress")->text(), QStringLiteral("Third Street"));

    // Yes: the card shows the patient as stored, and the next save goes over that.
    save(*m_cardA, {true});
    EXPECT_EQ(box(*m_cardA, "txtAddress")->text(), QStringLiteral("New Street"));
    EXPECT_EQ(stored("Address"), QStringLiteral("New Street"));
    box(*m_cardA, "txtAddress")->setText(QStringLiteral("Third Street"));
    save(*m_cardA);
    EXPECT_EQ(stored("Address"), QStringLiteral("Third Street"));
}

// ---------------------------------------------------------------- the appointment editor

class AppointmentDesksTest : public AppointmentFixture
{
protected:
    void SetUp() override
    {
        AppointmentFixture::SetUp();
        LoginContext::reset();
        other.open(db.path());
        booking = addTask(QDateTime(today, QTime(9, 0)), 30, QStringLiteral("Sara Haddad"), 5);
        deskA = open(db.conn());
        deskB = open(other);
    }
    void TearDown() override { LoginContext::reset(); }

    std::unique_ptr<TfrmAppointment> open(db::Connection &conn)
    {
        TfrmAppointment::Context context;
        context.conn = &conn;
        context.appFolder = folder.path();
        context.today = today;
        return std::make_unique<TfrmAppointment>(context);
    }
    // Desk B saves a note on the booking while desk A's editor is open on it.
    void deskBSavesNote(const QString &note)
    {
        deskB->setEditorRunner([note](TfrmAddTask &editor) {
            editor.txtMessage->setPlainText(note);
            editor.Button2Click();
            return editor.result() == QDialog::Accepted;
        });
        ASSERT_TRUE(deskB->editAppointment(booking));
    }
    QString stored(const char *column)
    {
        return db.conn()
            .scalar(QStringLiteral("Select %1 From Tasks Where ID=:ID").arg(QLatin1String(column)),
                    {{QStringLiteral("ID"), booking}})
            .toString();
    }

    QTemporaryDir folder;
    db::Connection other;
    qlonglong booking = 0;
    std::unique_ptr<TfrmAppointment> deskA;
    std::unique_ptr<TfrmAppointment> deskB;
};

// The editor wrote every column of the booking as it had read it: the other desk's note went.
TEST_F(AppointmentDesksTest, EditorLeftOpen_KeepsTheNoteTheOtherDeskSaved)
{
    deskA->setEditorRunner([this](TfrmAddTask &editor) {
        deskBSavesNote(QStringLiteral("bring x-rays"));
        editor.txtLocation->setText(QStringLiteral("Room 2"));
        editor.Button2Click();
        return editor.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(deskA->editAppointment(booking));
    EXPECT_EQ(stored("Message"), QStringLiteral("bring x-rays"));
    EXPECT_EQ(stored("Location"), QStringLiteral("Room 2"));
    EXPECT_EQ(stored("Caption"), QStringLiteral("Sara Haddad"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

TEST_F(AppointmentDesksTest, NoteChangedAtBothDesks_IsNotWrittenOverAndReadAgainOnYes)
{
    std::vector<QString> shownNotes;
    deskA->setEditorRunner([&](TfrmAddTask &editor) {
        shownNotes.push_back(editor.txtMessage->toPlainText());
        if (shownNotes.size() == 1)
            deskBSavesNote(QStringLiteral("bring x-rays"));
        if (shownNotes.size() == 3)
            return false; // the user closes the editor on the booking as stored
        editor.txtMessage->setPlainText(QStringLiteral("fasting"));
        editor.Button2Click();
        return editor.result() == QDialog::Accepted;
    });
    // No, then Yes: the editor opens again first on the typing, then on the stored booking.
    prompts.confirmAnswers = {false, true};
    EXPECT_FALSE(deskA->editAppointment(booking));
    EXPECT_EQ(stored("Message"), QStringLiteral("bring x-rays"));
    ASSERT_EQ(prompts.questions.size(), 2);
    EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("Sara Haddad")))
        << prompts.questions[0].toStdString();
    EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("Note bring x-rays")))
        << prompts.questions[0].toStdString();
    EXPECT_EQ(shownNotes, (std::vector<QString>{QString(), QStringLiteral("fasting"),
                                                QStringLiteral("bring x-rays")}));
}

TEST_F(AppointmentDesksTest, BookingDeletedAtTheOtherDesk_IsSaidToBeGoneAndNotAddedAgain)
{
    deskA->setEditorRunner([this](TfrmAddTask &editor) {
        other.exec(QStringLiteral("Delete From Tasks Where ID=:ID"),
                   {{QStringLiteral("ID"), booking}});
        editor.txtLocation->setText(QStringLiteral("Room 2"));
        editor.Button2Click();
        return editor.result() == QDialog::Accepted;
    });
    EXPECT_FALSE(deskA->editAppointment(booking));
    EXPECT_EQ(db.conn().scalar(QStringLiteral("Select count(*) From Tasks")).toInt(), 0);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("deleted")))
        << prompts.messages[0].toStdString();
}

// ---------------------------------------------------------------- the directory

class DirectoryWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoginContext::reset();
        LoginContext::instance().AppFolder = m_app.path() + u'/';
        m_entry = add(102, -1, QStringLiteral("Laboratories"));
        m_child = add(10201, 102, QStringLiteral("Smile Lab"));
        putFile(DocFolder::of(-1, 102).path(), QStringLiteral("contract.pdf"));
        putFile(DocFolder::of(102, 10201).path(), QStringLiteral("prices.pdf"));
        m_globals.connectTo(m_db.path());
        m_windowA = std::make_unique<TfrmAddDoc>(m_globals);
        m_windowB = std::make_unique<TfrmAddDoc>(m_globals);
        for (TfrmAddDoc *window : {m_windowA.get(), m_windowB.get()})
            window->tree()->setCurrentItem(window->itemOf(m_entry));
    }
    void TearDown() override
    {
        m_windowA.reset();
        m_windowB.reset();
        LoginContext::reset();
    }

    qlonglong add(int code, int parent, const QString &name)
    {
        m_db.conn().exec(QStringLiteral("Insert Into tblDoc (pr_id, pr_parent, pr_name) "
                                        "Values (:C, :P, :N)"),
                         {{QStringLiteral("C"), code}, {QStringLiteral("P"), parent},
                          {QStringLiteral("N"), name}});
        return m_db.conn().lastInsertId();
    }
    static void putFile(const QString &folder, const QString &name)
    {
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    qlonglong stored(qlonglong id, const char *column)
    {
        return m_db.conn()
            .scalar(QStringLiteral("Select %1 From tblDoc Where ID=:ID").arg(QLatin1String(column)),
                    {{QStringLiteral("ID"), id}})
            .toLongLong();
    }

    QTemporaryDir m_app;
    TestDatabase m_db;
    TfrmGlobals m_globals;
    ScriptedPrompts m_prompts;
    std::unique_ptr<TfrmAddDoc> m_windowA;
    std::unique_ptr<TfrmAddDoc> m_windowB;
    qlonglong m_entry = 0;
    qlonglong m_child = 0;
};

// Window A saved the code it had shown: the entry went back to 102, its child and the folders
// of both with it.
TEST_F(DirectoryWindowsTest, SaveOfAnEntryRecodedInAnotherWindow_MovesNothingBack)
{
    m_windowB->txtpr_id->setText(QStringLiteral("160"));
    ASSERT_TRUE(m_windowB->cxButton1Click());
    ASSERT_EQ(stored(m_entry, "pr_id"), 160);

    const struct
    {
        const char *what;
        const char *phone; // typed in window A; null: nothing typed
    } cases[] = {{"boxes as shown", nullptr}, {"a phone typed", "0770 222"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_prompts.questions.clear();
        if (c.phone)
            m_windowA->txtPhone->setText(QLatin1String(c.phone));
        EXPECT_FALSE(m_windowA->cxButton1Click());
        EXPECT_EQ(stored(m_entry, "pr_id"), 160);
        EXPECT_EQ(stored(m_child, "pr_parent"), 160);
        EXPECT_EQ(DocFolder::of(-1, 160).fileNames(), QStringList{QStringLiteral("contract.pdf")});
        EXPECT_EQ(DocFolder::of(160, 10201).fileNames(),
                  QStringList{QStringLiteral("prices.pdf")});
        EXPECT_TRUE(DocFolder::of(-1, 102).fileNames().isEmpty());
        ASSERT_EQ(m_prompts.questions.size(), 1);
        EXPECT_TRUE(m_prompts.questions[0].contains(QStringLiteral("160")))
            << m_prompts.questions[0].toStdString();
        EXPECT_EQ(m_windowA->txtpr_id->text(), QStringLiteral("102"));
    }
    EXPECT_TRUE(m_db.conn().scalar(QStringLiteral("Select Phone From tblDoc")).isNull());

    // Yes: window A shows the entry as stored, and saves over that.
    m_prompts.confirmAnswers = {true};
    EXPECT_FALSE(m_windowA->cxButton1Click());
    EXPECT_EQ(m_windowA->txtpr_id->text(), QStringLiteral("160"));
    m_windowA->txtPhone->setText(QStringLiteral("0770 222"));
    EXPECT_TRUE(m_windowA->cxButton1Click());
    EXPECT_EQ(stored(m_entry, "pr_id"), 160);
    EXPECT_EQ(m_db.conn()
                  .scalar(QStringLiteral("Select Phone From tblDoc Where ID=:ID"),
                          {{QStringLiteral("ID"), m_entry}})
                  .toString(),
              QStringLiteral("0770 222"));
}

} // namespace
