/*
 * Drives the laboratory work-order editor against a test database and reads the Works table back
 * column by column after each action. SetUp adds laboratory 33 and order 57 for patient 8, with
 * its sent and posted flags set, on top of what the fixture creates. Each test opens the editor
 * with openOn, which writes an order ID into TxtID. It then changes boxes and calls a save path:
 * SaveRecord, CmdSaveClick, cmdSaveNewClick or the buttons. The fixture's prompts object holds the
 * messages and questions the editor raises, and the tests compare those instead of showing
 * dialogs.
 */
#include "AccountWindowFixture.h"

#include "accounts/TfrmAddLab.h"
#include "treatment/WorkOrders.h"

#include "db/Connection.h"
#include "db/SqlValue.h"
#include "support/CellEditor.h"
#include "widgets/DbGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/LookupCombo.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <functional>

namespace {

class TfrmAddLabTest : public AccountWindowFixture
{
protected:
    // The fixture's SetUp must run first so that db is open before the inserts. Laboratory 33 is
    // the one an order without a LabID falls back to. Order 57 names laboratory 7, which is not
    // inserted here.
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        auto &c = db.conn();
        c.exec("Insert Into Labs (ID, LabName) Values (33, 'Any Lab')");
        // Order 57 belongs to patient 8 and was marked sent and old in the laboratory account.
        c.exec("Insert Into Works (ID, LabID, labName, PatID, PatNo, name, EditID, DentName, "
               "WrkText, DentCount, UnitPrice, LabPrice, Date, GetDate, Don, Drno, Posted, "
               "Note) Values (57, 7, 'Lab7', 8, 4411, 'Bob Jones', 300, '11-13', "
               "'11-13:Crowns-Zirconia crown', 3, 40, 120, '2024-04-05', '2024-03-29', 1, "
               "'Dr Adel', 1, 'shade A2')");
    }

    // Writing the ID into TxtID is the whole load step, because the tests expect the boxes to be
    // filled from that text change alone. Switching to another order later is done the same way.
    // The caller owns the returned editor, and it is destroyed at the end of the caller's scope.
    std::unique_ptr<TfrmAddLab> openOn(qlonglong id)
    {
        auto editor = std::make_unique<TfrmAddLab>();
        editor->TxtID->setText(QString::number(id));
        return editor;
    }

    // The column name is spliced into the SQL text with arg, so it must be a plain column name.
    // The row ID goes in as the bound :ID parameter.
    QVariant works(const QString &name, qlonglong id)
    {
        return db.conn().scalar(QStringLiteral("Select %1 From Works Where ID=:ID").arg(name),
                                {{"ID", id}});
    }
    // Tests use this count to tell a save that updated in place (the count stays 1) from one that
    // inserted (the count becomes 2).
    int worksCount() { return db.conn().scalar("Select Count(*) From Works").toInt(); }
};

TEST_F(TfrmAddLabTest, Opening_LoadsTheOrderAndItsLaboratory)
{
    // Row 58 sets only PatID and DentName, so it exercises the defaults: it has no laboratory, no
    // prices and no GetDate.
    db.conn().exec("Insert Into Works (ID, PatID, DentName) Values (58, 7, '7')");
    auto editor = openOn(57);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Add Labratory Work"));
    EXPECT_EQ(editor->cmbLab->value().toInt(), 7);
    EXPECT_EQ(editor->txtWorkTxt->text(), QStringLiteral("11-13:Crowns-Zirconia crown"));
    EXPECT_EQ(editor->TxtDentCount->text(), QStringLiteral("3"));
    EXPECT_EQ(editor->txtLabprice->text(), QStringLiteral("120"));
    EXPECT_EQ(editor->CmbDate->date(), QDate(2024, 4, 5));
    EXPECT_EQ(editor->CmbGetDate->date(), QDate(2024, 3, 29));
    // The order's patient, not the one the card is on.
    EXPECT_EQ(editor->FirstName->text(), QStringLiteral("Bob"));
    EXPECT_EQ(editor->LastName->text(), QStringLiteral("Jones"));

    // An order without a laboratory, or with a null price and cost.
    editor->TxtID->setText(QStringLiteral("58"));
    // Changing TxtID on an open editor reloads it. Order 58 has no LabID, so the combo shows
    // laboratory 33 from SetUp, the null prices show 0 and the null GetDate shows today.
    EXPECT_EQ(editor->cmbLab->value().toInt(), 33);
    EXPECT_EQ(editor->txtUnitPrice->text(), QStringLiteral("0"));
    EXPECT_EQ(editor->txtLabprice->text(), QStringLiteral("0"));
    EXPECT_EQ(editor->CmbGetDate->date(), QDate::currentDate());
    // Row 58 has no count, and an empty Count box stops the save (as the not-a-number test shows),
    // so a count is typed first.
    editor->TxtDentCount->setText(QStringLiteral("1"));
    ASSERT_TRUE(editor->SaveRecord());
    // Saving writes the shown defaults back instead of leaving nulls: prices 0, today as GetDate,
    // and LabID 33.
    EXPECT_EQ(works("UnitPrice", 58).toDouble(), 0.0);
    EXPECT_EQ(works("LabPrice", 58).toDouble(), 0.0);
    EXPECT_EQ(db::SqlValue::toDate(works("GetDate", 58)), QDate::currentDate());
    EXPECT_EQ(works("LabID", 58).toInt(), 33);
}

TEST_F(TfrmAddLabTest, Save_WritesTheBoxesAndKeepsWhatTheLaboratoryAccountSet)
{
    // Only the cost and the note are edited. The other checks show that the order is updated in
    // place, with the count still 1, and that its patient, PatNo, Don, Posted and Drno stay as
    // SetUp stored them.
    auto editor = openOn(57);
    editor->txtLabprice->setText(QStringLiteral("135.5"));
    editor->txtNote->setText(QStringLiteral("rush"));
    editor->CmdSaveClick();

    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("The work order was saved.")});
    EXPECT_EQ(works("LabPrice", 57).toDouble(), 135.5);
    EXPECT_EQ(works("Note", 57).toString(), QStringLiteral("rush"));
    EXPECT_EQ(db::SqlValue::toDate(works("GetDate", 57)), QDate(2024, 3, 29));
    EXPECT_EQ(works("PatID", 57).toInt(), 8);
    EXPECT_EQ(works("PatNo", 57).toInt(), 4411);
    EXPECT_EQ(works("Don", 57).toInt(), 1);
    EXPECT_EQ(works("Posted", 57).toInt(), 1);
    EXPECT_EQ(works("Drno", 57).toString(), QStringLiteral("Dr Adel"));
    EXPECT_EQ(worksCount(), 1);
}

// The order's cost is money, kept to the cent as typed; the unit price keeps every decimal
// typed, and shows them again when the order is opened.
TEST_F(TfrmAddLabTest, Save_KeepsTheCostToTheCentAndTheUnitPriceAsTyped)
{
    // Each case pairs the typed cost and unit price with the values expected in Works. 10.005
    // rounds up to 10.01, 10.0049 rounds to 10.0, and 123456789.995 rounds to 123456790.0. Unit
    // prices such as 0.0125 and 3.3335 are stored unrounded.
    const struct
    {
        const char *cost;
        const char *unit;
        double storedCost;
        double storedUnit;
    } cases[] = {
        {"10.005", "0.0125", 10.01, 0.0125},
        {"10.0049", "3.3335", 10.0, 3.3335},
        {"123456789.995", "41", 123456790.0, 41.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cost);
        // Each case opens a fresh editor that saves over row 57 again, so the cases share one row
        // and the last save wins.
        auto editor = openOn(57);
        editor->txtLabprice->setText(QString::fromLatin1(c.cost));
        editor->txtUnitPrice->setText(QString::fromLatin1(c.unit));
        ASSERT_TRUE(editor->SaveRecord());
        EXPECT_DOUBLE_EQ(works("LabPrice", 57).toDouble(), c.storedCost);
        EXPECT_DOUBLE_EQ(works("UnitPrice", 57).toDouble(), c.storedUnit);
        // A second editor opened on 57 must show the unit price exactly as typed, for example
        // 0.0125, not a rounded or reformatted number.
        EXPECT_EQ(openOn(57)->txtUnitPrice->text(), QString::fromLatin1(c.unit));
    }
}

// The copy went to the patient the card was on by then, not to the order's patient.
TEST_F(TfrmAddLabTest, SaveNew_StoresACopyForTheOrdersPatient)
{
    auto editor = openOn(57);
    editor->cmdSaveNewClick();

    ASSERT_EQ(worksCount(), 2);
    const qlonglong copy = db.conn().scalar("Select Max(ID) From Works").toLongLong();
    // After Save New, the editor has moved on to the copy: TxtID holds the new highest ID in
    // Works.
    EXPECT_EQ(editor->TxtID->text(), QString::number(copy));
    // These columns are copied unchanged and are compared as text against order 57.
    for (const char *same : {"LabID", "labName", "EditID", "DentName", "WrkText", "DentCount",
                             "UnitPrice", "LabPrice", "Date", "GetDate", "Note"})
        EXPECT_EQ(works(QString::fromLatin1(same), copy).toString(),
                  works(QString::fromLatin1(same), 57).toString())
            << same;
    // The copy keeps the order's patient and name. PatNo becomes 0, Drno the text 0, and the sent,
    // posted and checked flags are summed and expected to total 0.
    EXPECT_EQ(works("PatID", copy).toInt(), 8);
    EXPECT_EQ(works("name", copy).toString(), QStringLiteral("Bob Jones"));
    EXPECT_EQ(works("PatNo", copy).toInt(), 0);
    EXPECT_EQ(works("Drno", copy).toString(), QStringLiteral("0"));
    EXPECT_EQ(works("Don", copy).toInt() + works("Posted", copy).toInt()
                  + works("Checked", copy).toInt(),
              0);

    // What was typed before "Save New" is what the copy holds.
    editor->TxtID->setText(QStringLiteral("57"));
    // TxtID is set back to 57 so the second copy starts from the reloaded order 57, with only its
    // work text changed. The newest row by ID must carry that text.
    editor->txtWorkTxt->setText(QStringLiteral("Second crown"));
    editor->cmdSaveNewClick();
    EXPECT_EQ(db.conn().scalar("Select WrkText From Works Order By ID Desc Limit 1").toString(),
              QStringLiteral("Second crown"));
}

// "Save" after "Save New" inserted the order a second time, and the laboratory's cost was
// counted twice.
TEST_F(TfrmAddLabTest, SaveAfterSaveNew_UpdatesTheNewOrder)
{
    auto editor = openOn(57);
    // The selected patient moves from 8 to Owner while the editor is open. The copy must still go
    // to patient 8.
    selectPatient(8);
    selectPatient(Owner); // the card moves on while the editor is open
    // The buttons are clicked rather than the slots being called, so the buttons' connections are
    // covered too.
    editor->cmdSaveNew->click();
    ASSERT_EQ(worksCount(), 2);
    const qlonglong copy = db.conn().scalar("Select Max(ID) From Works").toLongLong();

    editor->txtNote->setText(QStringLiteral("second fitting"));
    editor->CmdSave->click();
    // Save after Save New updates the copy. There are still two rows, the new note is on the copy
    // only, and order 57 keeps its note. The cost is counted once per row (120 + 120 = 240), and
    // both rows belong to patient 8.
    EXPECT_EQ(worksCount(), 2);
    EXPECT_EQ(works("Note", copy).toString(), QStringLiteral("second fitting"));
    EXPECT_EQ(works("Note", 57).toString(), QStringLiteral("shade A2"));
    EXPECT_EQ(db.conn().scalar("Select Sum(LabPrice) From Works").toDouble(), 240.0);
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Works Where PatID=8").toInt(), 2);
}

TEST_F(TfrmAddLabTest, BoxesThatAreNotNumbers_StopTheSaveWithAMessageNamingTheBox)
{
    const struct
    {
        // A pointer to a member selects which of the editor's boxes each case fills, so one loop
        // covers Count, Cost, Unit Price and Treatment Line.
        QLineEdit *TfrmAddLab::*box;
        const char *typed;
        const char *message;
    } cases[] = {
        {&TfrmAddLab::TxtDentCount, "", R"("Count": "" is not a whole number.)"},
        {&TfrmAddLab::TxtDentCount, "two", R"("Count": "two" is not a whole number.)"},
        {&TfrmAddLab::txtLabprice, "", R"("Cost": "" is not a number.)"},
        {&TfrmAddLab::txtUnitPrice, "4o", R"("Unit Price": "4o" is not a number.)"},
        {&TfrmAddLab::txtEditID, "x1", R"("Treatment Line": "x1" is not a whole number.)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        auto editor = openOn(57);
        (editor.get()->*c.box)->setText(QString::fromLatin1(c.typed));
        // The note is changed as well, so a save that went through would show in Works. It must
        // stay as SetUp stored it.
        editor->txtNote->setText(QStringLiteral("changed"));
        // The messages are cleared for each case, so exactly one message naming the box and the
        // typed text is expected.
        prompts.messages.clear();
        EXPECT_FALSE(editor->SaveRecord());
        EXPECT_EQ(prompts.messages, QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(works("Note", 57).toString(), QStringLiteral("shade A2"));
    }
}

TEST_F(TfrmAddLabTest, OrdersTheChartMadeWithoutPriceListOrLaboratory_CanBeSaved)
{
    WorkOrders orders(db.conn());
    db.conn().exec("Delete From Labs Where ID = 33"); // the default laboratory never set up
    // The order is made from a chart line through WorkOrders, with no price and, now that
    // laboratory 33 is gone, no default laboratory row.
    const qlonglong id = orders.addForLine({900, 7, QStringLiteral("Ann Smith"),
                                            QStringLiteral("Crowns"), QStringLiteral("Other"),
                                            QStringLiteral("21"), 1, QDate(2024, 3, 1)});
    auto editor = openOn(id);
    // This order's unit price shows empty, not 0 as for row 58. Saving keeps it empty while it
    // stores the typed cost and WorkOrders::DefaultLabID.
    EXPECT_EQ(editor->txtUnitPrice->text(), QString());
    editor->txtLabprice->setText(QStringLiteral("60"));
    ASSERT_TRUE(editor->SaveRecord());
    EXPECT_EQ(works("LabPrice", id).toDouble(), 60.0);
    EXPECT_EQ(works("UnitPrice", id).toString(), QString());
    EXPECT_EQ(works("LabID", id).toInt(), WorkOrders::DefaultLabID);
}

TEST_F(TfrmAddLabTest, FailedInsert_IsShownNotSwallowed)
{
    // The trigger aborts every insert into Works with its own text. Save New must fail, the last
    // prompt must carry the database's error text, and the row count must stay 1.
    db.conn().exec("Create Trigger NoNewWorks Before Insert On Works "
                   "Begin Select Raise(Abort, 'works are locked'); End");
    auto editor = openOn(57);
    editor->cmdSaveNewClick();
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_TRUE(prompts.messages.last().contains(QStringLiteral("works are locked")));
    EXPECT_EQ(worksCount(), 1);
}

TEST_F(TfrmAddLabTest, GridDoubleClick_LoadsThePatientsOrder)
{
    WorkOrders orders(db.conn());
    const qlonglong id = orders.addForLine({901, 8, QStringLiteral("Bob Jones"),
                                            QStringLiteral("Crowns"), QStringLiteral("Other"),
                                            QStringLiteral("22"), 2, QDate(2024, 3, 1)});
    orders.addForLine({902, 7, QStringLiteral("Ann Smith"), QStringLiteral("Crowns"),
                       QStringLiteral("Other"), QStringLiteral("23"), 1, QDate(2024, 3, 1)});
    auto editor = openOn(57);
    // After the refresh, the grid query holds two rows: order 57 and the new line for patient 8,
    // but not the line made for patient 7.
    editor->FDQueryWorks1.refresh();
    ASSERT_EQ(editor->FDQueryWorks1.rowCount(), 2); // patient 8's orders only
    ASSERT_TRUE(editor->FDQueryWorks1.locate(QStringLiteral("ID"), id));
    // Double-clicking the row located by ID loads that order into the boxes, including its teeth
    // text 22.
    editor->cxGrid1DBTableView1DblClick();
    EXPECT_EQ(editor->TxtID->text(), QString::number(id));
    EXPECT_EQ(editor->txtDentName->text(), QStringLiteral("22"));
    // When CLINIC_SHOTS names a directory, the editor is shown, pending events are processed, and
    // its image is saved there. Otherwise nothing is shown.
    if (!qEnvironmentVariableIsEmpty("CLINIC_SHOTS")) {
        editor->show();
        QCoreApplication::processEvents();
        editor->grab().save(qEnvironmentVariable("CLINIC_SHOTS") + QStringLiteral("/addlab.png"));
    }
}

// A note typed over an order in the grid, the cell editor still open, and the dialog ends by its
// Close button or its title bar: the note is written. Changed at another desk meanwhile, the
// write is refused and "Read it again?" No keeps the dialog open with the note in it.
TEST_F(TfrmAddLabTest, NoteTypedInTheGrid_IsWrittenOrKeptWhenTheDialogEnds)
{
    // Both ways of ending the dialog run against both desk states, four runs in all.
    const struct
    {
        const char *how;
        std::function<void(TfrmAddLab &)> end;
    } ends[] = {
        {"Close", [](TfrmAddLab &editor) { editor.Button2->click(); }},
        {"title bar", [](TfrmAddLab &editor) { editor.close(); }},
    };
    // A second connection to the same database file stands for the other desk. Its update lands
    // after the cell text is typed and before the dialog ends.
    db::Connection desk;
    desk.open(db.path());
    for (const bool changedAtDesk : {false, true}) {
        for (const auto &e : ends) {
            SCOPED_TRACE(std::string(e.how) + (changedAtDesk ? ", changed at a desk" : ""));
            // Each run restores the note and clears the questions, since the run before may have
            // left shade B1 or C3 and a question behind.
            db.conn().exec("Update Works Set Note = 'shade A2' Where ID = 57");
            prompts.questions.clear();
            auto editor = openOn(57);
            editor->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
            // The grid's current row is moved to order 57 so that currentViewRow gives its view
            // row for the cell editor.
            ASSERT_TRUE(editor->FDQueryWorks1.locate(QStringLiteral("ID"), 57));
            QTableView *view = editor->cxGrid1->view();
            QLineEdit *cell = openCellEditor(
                view, view->model()->index(editor->cxGrid1->currentViewRow(),
                                           editor->cxGrid1->columnOf(QStringLiteral("Note"))));
            ASSERT_TRUE(cell);
            cell->selectAll();
            QTest::keyClicks(cell, QStringLiteral("shade B1"));
            if (changedAtDesk)
                desk.exec("Update Works Set Note = 'shade C3' Where ID = 57");

            e.end(*editor);

            // With nothing changed elsewhere, ending the dialog writes the typed note without
            // asking, and the dialog closes.
            if (!changedAtDesk) {
                EXPECT_FALSE(editor->isVisible());
                EXPECT_EQ(works(QStringLiteral("Note"), 57).toString(), QStringLiteral("shade B1"));
                EXPECT_TRUE(prompts.questions.isEmpty());
                continue;
            }
            // With the note changed elsewhere, exactly one question is asked and it quotes the
            // other desk's C3. The stored note stays C3, and the typed B1 is still in the grid's
            // dataset.
            EXPECT_TRUE(editor->isVisible());
            ASSERT_EQ(prompts.questions.size(), 1);
            EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("shade C3")))
                << prompts.questions[0].toStdString();
            EXPECT_EQ(works(QStringLiteral("Note"), 57).toString(), QStringLiteral("shade C3"));
            EXPECT_EQ(editor->FDQueryWorks1.value(QStringLiteral("Note")).toString(),
                      QStringLiteral("shade B1"));
            // The pending grid edit is cancelled before the next run restores the note.
            editor->cxGrid1->cancel();
        }
    }
}

} // namespace
