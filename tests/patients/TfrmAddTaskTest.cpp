/*
 * Tests the task editor TfrmAddTask, built from a database connection, an appointment record and
 * an optional current patient id, against the patients and tasks seeded by AppointmentFixture. The
 * editor's patient list (FDQueryPatients shown in cxGrid1DBTableView1) and its name box txtPaName
 * both feed the record it returns: a clicked row sets the caption and the patient link, and typing
 * sets the caption only. The tests call the editor's public handlers, such as
 * cxGrid1DBTableView1CellClick and Button2Click, and read record() and result() instead of running
 * the dialog modally.
 */
#include "AppointmentFixture.h"
#include "db/Statement.h"
#include "patients/AppointmentStore.h"
#include "patients/TfrmAddTask.h"
#include "widgets/DbGrid.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

namespace {

class TfrmAddTaskTest : public AppointmentFixture
{
protected:
    // Builds an unsaved appointment from the store's column list for today, 9:00 to 9:30. Each
    // call opens its own AppointmentStore on the fixture connection.
    AppointmentRecord newRecord()
    {
        AppointmentStore store(db.conn());
        return AppointmentRecord::newAppointment(store.columns(), QDateTime(today, QTime(9, 0)),
                                                 QDateTime(today, QTime(9, 30)));
    }

    // Turns a patient id into its row in the editor's patient query. That row number is what the
    // cell-click handler takes, so the tests never depend on the list's sort order.
    static int rowOf(TfrmAddTask &editor, int patId)
    {
        return editor.FDQueryPatients.find(QStringLiteral("PatID"), patId);
    }
};

// The title keeps its trailing space as the editor sets it.
TEST_F(TfrmAddTaskTest, NewAppointment_TakesTheCurrentPatient)
{
    TfrmAddTask editor(db.conn(), newRecord(), 12);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Add Task "));
    EXPECT_EQ(editor.txtPaName->text(), QStringLiteral("Ahmad Khalil"));
    EXPECT_EQ(editor.record().caption(), QStringLiteral("Ahmad Khalil"));
    EXPECT_EQ(editor.record().patId().toLongLong(), 12);
    EXPECT_EQ(editor.FDQueryPatients.value(QStringLiteral("PatID")).toLongLong(), 12);

    // No current patient, or one that is gone: the box stays empty.
    TfrmAddTask none(db.conn(), newRecord(), QVariant());
    EXPECT_TRUE(none.txtPaName->text().isEmpty());
    // An id the editor cannot find in its patient list leaves both the box and the record's
    // caption empty, as with no patient at all.
    TfrmAddTask gone(db.conn(), newRecord(), 99);
    EXPECT_TRUE(gone.txtPaName->text().isEmpty());
    EXPECT_TRUE(gone.record().caption().isEmpty());
}

TEST_F(TfrmAddTaskTest, PatientClickSetsCaptionAndPatient_TypingOnlyTheCaption)
{
    TfrmAddTask editor(db.conn(), newRecord(), 12);
    // A click copies the row's full name into the box and the record, and links the record to that
    // patient.
    editor.cxGrid1DBTableView1CellClick(rowOf(editor, 5));
    EXPECT_EQ(editor.txtPaName->text(), QStringLiteral("Sara Haddad"));
    EXPECT_EQ(editor.record().caption(), QStringLiteral("Sara Haddad"));
    EXPECT_EQ(editor.record().patId().toLongLong(), 5);

    // A typed text is the caption; the patient stays the one picked, wherever the list's
    // cursor has moved since.
    editor.cxGrid1DBTableView1->setCurrentIndex(
        editor.cxGrid1DBTableView1->model()->index(rowOf(editor, 12), 0));
    // The cursor has just been moved to patient 12 without a click, yet after the typing the link
    // stays 5. Moving the cursor alone must not re-link the record.
    editor.txtPaName->clear();
    QTest::keyClicks(editor.txtPaName, QStringLiteral("Walk-in"));
    EXPECT_EQ(editor.record().caption(), QStringLiteral("Walk-in"));
    EXPECT_EQ(editor.record().patId().toLongLong(), 5);

    // A patient without a last name gives no half name.
    editor.cxGrid1DBTableView1CellClick(rowOf(editor, 20));
    // Patient 20 is still linked even though no name is shown.
    EXPECT_TRUE(editor.txtPaName->text().isEmpty());
    EXPECT_EQ(editor.record().patId().toLongLong(), 20);
}

TEST_F(TfrmAddTaskTest, FilterRow_NarrowsThePatientList)
{
    TfrmAddTask editor(db.conn(), newRecord(), QVariant());
    // Unfiltered, the list holds the fixture's three patients.
    EXPECT_EQ(editor.cxGrid1DBTableView1->model()->rowCount(), 3);
    // The boxes are the grid's own filter row, under its column captions.
    ASSERT_EQ(editor.txtLastName, editor.cxGrid1->filterBox(QStringLiteral("LastName")));
    // The lower-case "kha" still matches Khalil, so the filter ignores case. Only patient 12 is
    // left, at row 0.
    QTest::keyClicks(editor.txtLastName, QStringLiteral("kha"));
    ASSERT_EQ(editor.cxGrid1DBTableView1->model()->rowCount(), 1);
    editor.cxGrid1DBTableView1CellClick(0);
    EXPECT_EQ(editor.record().patId().toLongLong(), 12);
    // Emptying the filter box brings the full list back.
    editor.txtLastName->clear();
    EXPECT_EQ(editor.cxGrid1DBTableView1->model()->rowCount(), 3);
}

TEST_F(TfrmAddTaskTest, LargeRegister_ListsRecentPatientsAndFindsOthersByTheFilterRow)
{
    // More patients than the editor lists, selected one after another: 100 the least recent.
    auto &conn = db.conn();
    // One transaction around the bulk insert, committed once at the end.
    db::Transaction tx(conn);
    // The ids run from 100 to 149 + listedPatients. Each Date is one second later than the one
    // before, so 100 is the oldest. Row 0 is expected to be 349, the newest, which holds only when
    // listedPatients is 200; the listed rows are then 150 to 349.
    for (int id = 100; id < 100 + TfrmAddTask::listedPatients + 50; ++id)
        conn.exec(QStringLiteral("Insert Into Patients (PatID, FirstName, LastName, Date) "
                                 "Values (:ID, 'Name', :Last, :Date)"),
                  {{QStringLiteral("ID"), id},
                   {QStringLiteral("Last"), QStringLiteral("L%1").arg(id)},
                   {QStringLiteral("Date"), QDateTime(today, QTime(8, 0)).addSecs(id)}});
    // The doubled quote is SQL's escape. The stored name is O'Neil_%, which holds both LIKE
    // wildcards, and it replaces L101.
    conn.exec(QStringLiteral("Update Patients Set LastName = 'O''Neil_%' Where PatID = 101"));
    tx.commit();

    TfrmAddTask editor(db.conn(), newRecord(), 100);
    QAbstractItemModel *list = editor.cxGrid1DBTableView1->model();
    // The current patient, 100, is too old to be listed, so it is added as one extra row.
    EXPECT_EQ(list->rowCount(), TfrmAddTask::listedPatients + 1); // and the current patient
    EXPECT_EQ(editor.FDQueryPatients.value(0, QStringLiteral("PatID")).toInt(), 349);
    EXPECT_EQ(editor.record().patId().toLongLong(), 100);
    EXPECT_EQ(editor.txtPaName->text(), QStringLiteral("Name L100"));

    // Typed texts are matched literally, anywhere in the field: '_' and '%' are no wildcards.
    const struct
    {
        // The text typed into the LastName filter box.
        QString last;
        // How many rows the list must show for that text.
        int rows;
    } cases[] = {{QStringLiteral("L10"), 9},      {QStringLiteral("l102"), 1},
                 {QStringLiteral("O'Neil_%"), 1}, {QStringLiteral("_"), 1},
                 {QStringLiteral("%"), 1},        {QStringLiteral("Haddad"), 1}};
    // With "L10", ids 100 to 109 match but 101 was renamed, which leaves 9 rows. These rows lie
    // outside the listed recent ones, so the filter searches the whole register. The single rows
    // for "_" and "%" come only from O'Neil_%.
    for (const auto &c : cases) {
        editor.txtLastName->setText(c.last);
        EXPECT_EQ(list->rowCount(), c.rows) << c.last.toStdString();
    }
    // Patient 102 is reachable only through the filter, and after filtering it sits at row 0.
    editor.txtLastName->setText(QStringLiteral("L102"));
    editor.cxGrid1DBTableView1CellClick(0);
    EXPECT_EQ(editor.record().patId().toLongLong(), 102);
    // Neither filtering nor picking may raise a message.
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(TfrmAddTaskTest, ExistingAppointment_KeepsItsCaptionAndPatient)
{
    // Stored with caption "Sara H." and patient 5, which differs from the current patient 12 given
    // to the editor below.
    const qlonglong id = addTask(QDateTime(today, QTime(9, 0)), 30, QStringLiteral("Sara H."), 5);
    AppointmentStore store(db.conn());
    // For an existing record, the current patient passed in must not replace the stored caption or
    // link.
    TfrmAddTask editor(db.conn(), *store.read(id), 12);
    EXPECT_EQ(editor.txtPaName->text(), QStringLiteral("Sara H."));
    EXPECT_EQ(editor.record().patId().toLongLong(), 5);
    EXPECT_EQ(editor.dtStart->dateTime(), QDateTime(today, QTime(9, 0)));

    // The other boxes go into the appointment on "Save"; a finish before the start is refused.
    editor.txtLocation->setText(QStringLiteral("Room 2"));
    // Index 2 is checked below through the colour held in that item's data.
    editor.cmbLabel->setCurrentIndex(2);
    // A finish at 8:00, before the 9:00 start, makes Save show one message and leaves the result
    // Rejected.
    editor.dtFinish->setDateTime(QDateTime(today, QTime(8, 0)));
    editor.Button2Click();
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_EQ(prompts.messages.size(), 1);
    // Once the finish is valid, the same Save is accepted and writes the location, finish and
    // label colour. The patient link stays untouched.
    editor.dtFinish->setDateTime(QDateTime(today, QTime(10, 0)));
    editor.Button2Click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.record().location(), QStringLiteral("Room 2"));
    EXPECT_EQ(editor.record().finish(), QDateTime(today, QTime(10, 0)));
    EXPECT_EQ(editor.record().labelColor(), editor.cmbLabel->itemData(2).value<QColor>());
    EXPECT_EQ(editor.record().patId().toLongLong(), 5);
}

} // namespace
