/*
 * Drives the laboratory setup window against a per-test database: opening with no laboratory
 * chosen, adding catalogue items to a laboratory's price list by double-click, editing and
 * deleting those rows, adding and deleting laboratories, and building the printed price list. Each
 * test builds its own window through makeWindow, which hands it the fixture's connection, the
 * clinic dataset and the temporary folder that SetUp fills with the report template. Dialogs are
 * answered from the scripted queues in prompts, and the messages and questions it records are
 * checked afterwards, while stored results are read back from the tables through count and
 * labEdit.
 */
#include "accounts/TfrmLabEdit.h"

#include "db/Connection.h"
#include "reports/Report.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "widgets/DbGrid.h"
#include "widgets/LookupCombo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class TfrmLabEditTest : public testing::Test
{
protected:
    // makeWindow gives the temporary folder as both app and report root, so the template is copied
    // into its Rep folder. The clinic name is set and laboratories 5 and 6 are added before the
    // clinic dataset is opened, so the opened dataset already holds the new name.
    void SetUp() override
    {
        QDir(tdb.dir().path()).mkpath(QStringLiteral("Rep"));
        QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/resources/rep/MainEdit.fr3"),
                    tdb.filePath(QStringLiteral("Rep/MainEdit.fr3")));
        auto &c = tdb.conn();
        c.exec("Update TableSchool Set SchoolName = 'Smile Dental Clinic'");
        c.exec("Insert Into Labs (ID, LabName) Values (5, 'Crown Lab'), (6, 'Denture Lab')");
        clinic.open();
    }

    // Each call builds a fresh window. WA_DeleteOnClose is turned off so that closing the window
    // cannot delete an object the returned unique_ptr still owns.
    std::unique_ptr<TfrmLabEdit> makeWindow()
    {
        TfrmLabEdit::Context context;
        context.conn = &tdb.conn();
        context.clinic = &clinic;
        context.appFolder = tdb.dir().path() + u'/';
        context.reportRoot = tdb.dir().path() + u'/';
        auto window = std::make_unique<TfrmLabEdit>(context);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(1200, 640);
        return window;
    }

    // Double-clicks the catalogue item with this name.
    void addItem(TfrmLabEdit &window, const QString &sub1)
    {
        // A failed ASSERT here returns only from this helper, not from the calling test; the
        // double-click handler then acts on whichever row is current.
        ASSERT_TRUE(window.FDMemTableEdit->locate(QStringLiteral("sub1"), sub1));
        window.grdNumbersDBTableView1CellDblClick();
    }

    // Binds :ID to id, which defaults to 0, and returns the first value of the result as an int.
    int count(const QString &sql, qlonglong id = 0)
    {
        return tdb.conn().scalar(sql, {{"ID", id}}).toInt();
    }
    QVariant labEdit(const QString &column, qlonglong id)
    {
        // The column name is spliced into the SQL text rather than bound, so only fixed column
        // names from the tests belong here.
        return tdb.conn().scalar(
            QStringLiteral("Select %1 From LabEdit Where ID = :ID").arg(column), {{"ID", id}});
    }

    TestDatabase tdb;
    // Declared after tdb so that tdb is already constructed when its connection is taken, since
    // members are built in declaration order.
    db::Dataset clinic{&tdb.conn(), QStringLiteral("Select * From TableSchool")};
    ScriptedPrompts prompts;
};

TEST_F(TfrmLabEditTest, Opening_ListsLabsAndLabItemsWithNoLaboratoryChosen)
{
    auto window = makeWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lab Setup"));
    EXPECT_EQ(window->FDQueryLab.rowCount(), 2);
    EXPECT_TRUE(window->chosenLab().isNull());
    EXPECT_EQ(window->FDMemTableLabEdit->rowCount(), 0);
    // The catalogue holds exactly the MainEdit rows that have Posted set.
    EXPECT_EQ(window->FDMemTableEdit->rowCount(),
              count("Select Count(*) From MainEdit Where Posted"));
    // With no laboratory chosen, the price-list grid cannot be edited.
    EXPECT_TRUE(window->FDMemTableLabEdit->isReadOnly());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(TfrmLabEditTest, DoubleClickWithoutLaboratory_SaysSoAndAddsNothing)
{
    auto window = makeWindow();
    addItem(*window, QStringLiteral("Zirconia crown"));
    // The warning is shown once, and nothing is written to LabEdit.
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("يجب اختيار مخبر  ")});
    EXPECT_EQ(count("Select Count(*) From LabEdit"), 0);
}

TEST_F(TfrmLabEditTest, DoubleClick_AddsTheItemAndLaterEditsUpdateThatRow)
{
    auto window = makeWindow();
    ASSERT_TRUE(window->chooseLab(5));
    addItem(*window, QStringLiteral("Zirconia crown"));

    ASSERT_EQ(count("Select Count(*) From LabEdit"), 1);
    const qlonglong id = tdb.conn().scalar("Select ID From LabEdit").toLongLong();
    // Main comes from the chosen catalogue row, and LabID and LabName come from laboratory 5. A
    // new row starts with price 0, 3 days and Checked 0.
    EXPECT_EQ(labEdit("Main", id).toString(), QStringLiteral("Crowns"));
    EXPECT_EQ(labEdit("sub1", id).toString(), QStringLiteral("Zirconia crown"));
    EXPECT_EQ(labEdit("LabID", id).toInt(), 5);
    EXPECT_EQ(labEdit("LabName", id).toString(), QStringLiteral("Crown Lab"));
    EXPECT_EQ(labEdit("Price", id).toDouble(), 0.0);
    EXPECT_EQ(labEdit("Days", id).toInt(), 3);
    EXPECT_EQ(labEdit("Checked", id).toInt(), 0);
    db::Dataset &rows = *window->FDMemTableLabEdit;
    // The grid's current row is the one just inserted, so its ID matches the stored one.
    EXPECT_EQ(rows.value(QStringLiteral("ID")).toLongLong(), id);

    rows.setValue(QStringLiteral("Price"), 55.5);
    // Posting with Days cleared stores 3 again, both in the table and in the grid row. The price
    // of 55.5 updates the same row rather than adding a second one.
    rows.setValue(QStringLiteral("Days"), QVariant());
    ASSERT_TRUE(window->cxGrid2->post());
    EXPECT_EQ(count("Select Count(*) From LabEdit"), 1);
    EXPECT_EQ(labEdit("Price", id).toDouble(), 55.5);
    EXPECT_EQ(labEdit("Days", id).toInt(), 3);
    EXPECT_EQ(rows.value(QStringLiteral("Days")).toInt(), 3);

    // "Defoalt" is written as soon as it is ticked.
    rows.setValue(QStringLiteral("Checked"), 1);
    // The stored flag is checked only after pending events have been processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(labEdit("Checked", id).toInt(), 1);

    // Another laboratory's list does not show the row; choosing this one again does.
    ASSERT_TRUE(window->chooseLab(6));
    EXPECT_EQ(rows.rowCount(), 0);
    ASSERT_TRUE(window->chooseLab(5));
    EXPECT_EQ(rows.rowCount(), 1);

    // A single Yes answer lets deletePriceRow remove the current row.
    prompts.confirmAnswers = {true};
    EXPECT_TRUE(window->deletePriceRow());
    EXPECT_EQ(count("Select Count(*) From LabEdit"), 0);
}

TEST_F(TfrmLabEditTest, AddNewLab_TakesTheTypedNameAndCancelAddsNothing)
{
    auto window = makeWindow();
    // The first answer, nullopt, cancels the name box, so the first click adds nothing. The second
    // click stores the typed name, reports done and reloads the list to three laboratories.
    prompts.inputAnswers = {std::nullopt, QStringLiteral("Labrotary2")};
    window->CmdNewPriceListClick();
    EXPECT_EQ(count("Select Count(*) From Labs"), 2);

    window->CmdNewPriceListClick();
    EXPECT_EQ(count("Select Count(*) From Labs Where LabName = 'Labrotary2'"), 1);
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("  Done    :")});
    EXPECT_EQ(window->FDQueryLab.rowCount(), 3);
}

TEST_F(TfrmLabEditTest, DeleteLab_CancelKeepsItAndConfirmDeletesItsPriceListOnly)
{
    auto &c = tdb.conn();
    // Rows for both laboratories, plus a Works row and an Accounts row tied to number 5, show
    // which tables the delete leaves alone.
    c.exec("Insert Into LabEdit (LabID, Main, sub1) Values (5, 'Crowns', 'Zirconia crown'), "
           "(6, 'Crowns', 'Zirconia crown')");
    c.exec("Insert Into Works (LabID, PatID, LabPrice) Values (5, 1, 80)");
    c.exec("Insert Into Accounts (PatID, MainID, Wit) Values (5, 10, 80)");
    auto window = makeWindow();

    window->cmdDeltePriceListClick(); // no laboratory chosen: nothing to ask about
    EXPECT_TRUE(prompts.questions.isEmpty());

    ASSERT_TRUE(window->chooseLab(5));
    // The first two clicks get Cancel and then an empty name, and neither deletes anything. Only
    // the third click, answered with the laboratory's own name, deletes it.
    prompts.inputAnswers = {std::nullopt, QString(), QStringLiteral("Crown Lab")};
    window->cmdDeltePriceListClick();
    window->cmdDeltePriceListClick();
    EXPECT_EQ(count("Select Count(*) From Labs Where ID = 5"), 1);
    EXPECT_EQ(count("Select Count(*) From LabEdit Where LabID = 5"), 1);

    window->cmdDeltePriceListClick();
    EXPECT_EQ(count("Select Count(*) From Labs Where ID = 5"), 0);
    EXPECT_EQ(count("Select Count(*) From LabEdit Where LabID = 5"), 0);
    EXPECT_EQ(count("Select Count(*) From LabEdit Where LabID = 6"), 1);
    // The Works and Accounts rows keyed to 5 survive. Only the Labs row and that laboratory's
    // LabEdit rows are deleted.
    EXPECT_EQ(count("Select Count(*) From Works Where LabID = 5"), 1);
    EXPECT_EQ(count("Select Count(*) From Accounts Where PatID = 5"), 1);
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("    - Done -   :")});
    EXPECT_TRUE(window->chosenLab().isNull());
    // After the delete, no laboratory is chosen and one laboratory remains listed.
    EXPECT_EQ(window->FDQueryLab.rowCount(), 1);
}

TEST_F(TfrmLabEditTest, Print_ListsTheChosenLaboratorysPrices)
{
    auto window = makeWindow();
    ASSERT_TRUE(window->chooseLab(5));
    addItem(*window, QStringLiteral("Zirconia crown"));
    addItem(*window, QStringLiteral("Complete denture, one arch"));

    reports::Report report;
    // prepareReport fills the report from the window's current state, here the two items just
    // added to laboratory 5.
    window->prepareReport(report);
    const QString pdf = tdb.filePath(QStringLiteral("labs.pdf"));
    ASSERT_TRUE(report.exportPdf(pdf));
    EXPECT_GT(QFile(pdf).size(), 1000);
    // When CLINIC_SHOTS names a folder, the PDF and a screenshot of the shown window are copied
    // there. Otherwise the test ends after the size check.
    if (!qEnvironmentVariableIsEmpty("CLINIC_SHOTS")) {
        QFile::copy(pdf, qEnvironmentVariable("CLINIC_SHOTS") + QStringLiteral("/labs.pdf"));
        window->show();
        QCoreApplication::processEvents();
        window->grab().save(qEnvironmentVariable("CLINIC_SHOTS") + QStringLiteral("/labs.png"));
    }
}

} // namespace
