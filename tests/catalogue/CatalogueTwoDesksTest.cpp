#include "catalogue/PriceLists.h"
#include "catalogue/TfrmMainEdt.h"

#include "db/Connection.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "widgets/DbGrid.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// The treatments window and another desk on one file: the window writes only what was typed in
// a row, and only over what it read there.
namespace {

struct DeskCase
{
    const char *name;
    bool notes;             // the notes grid, else the items grid
    const char *deskColumn; // what the other desk changes after the window read the row
    QVariant deskValue;
    const char *hereColumn; // what is typed in the window then
    QVariant hereValue;
    const char *storedNow;  // what the question names; null when both changes stand
};

void PrintTo(const DeskCase &c, std::ostream *out)
{
    *out << c.name;
}

class CatalogueTwoDesksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        desk.open(tdb.path());
        TfrmMainEdt::Context context;
        context.conn = &tdb.conn();
        context.appFolder = tdb.dir().path() + u'/';
        context.reportRoot = tdb.dir().path() + u'/';
        window = std::make_unique<TfrmMainEdt>(context);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(window->chooseGroup(QStringLiteral("Crowns"), QStringLiteral("c0")));
    }

    db::Dataset &rows(bool notes)
    {
        return notes ? *window->FDMemTableSubEdit : *window->FDMemTableEdit;
    }
    DbGrid *grid(bool notes) { return notes ? window->cxGrid2 : window->grdNumbers; }
    static QString table(bool notes)
    {
        return notes ? QStringLiteral("SubEdit") : QStringLiteral("MainEdit");
    }

    QVariant stored(bool notes, qlonglong id, const char *column)
    {
        return tdb.conn().scalar(QStringLiteral("Select %1 From %2 Where ID = :ID")
                                     .arg(QLatin1String(column), table(notes)),
                                 {{QStringLiteral("ID"), id}});
    }
    int count(bool notes)
    {
        return tdb.conn().scalar(QStringLiteral("Select Count(*) From ") + table(notes)).toInt();
    }
    int named(const char *main)
    {
        return tdb.conn()
            .scalar(QStringLiteral("Select Count(*) From MainEdit Where Main = :M"),
                    {{QStringLiteral("M"), QLatin1String(main)}})
            .toInt();
    }

    // Types a value into the current row of a grid and leaves it as the user does: an item is
    // posted, a note posts itself once the cell is written.
    bool type(bool notes, const char *column, const QVariant &value)
    {
        rows(notes).setValue(QLatin1String(column), value);
        if (notes) {
            QCoreApplication::processEvents();
            return rows(notes).state() == db::Dataset::State::Browse;
        }
        return grid(notes)->post();
    }

    TestDatabase tdb;
    db::Connection desk;
    ScriptedPrompts prompts;
    std::unique_ptr<TfrmMainEdt> window;
};

class CatalogueDeskCases : public CatalogueTwoDesksTest,
                           public ::testing::WithParamInterface<DeskCase>
{};

TEST_P(CatalogueDeskCases, WritesOnlyTheTypedColumnAndOnlyOverWhatWasRead)
{
    const DeskCase &c = GetParam();
    db::Dataset &shown = rows(c.notes);
    ASSERT_GT(shown.rowCount(), 0);
    const qlonglong id = shown.value(QStringLiteral("ID")).toLongLong();
    const int rowsBefore = count(c.notes);
    desk.exec(QStringLiteral("Update %1 Set %2 = :v Where ID = :ID")
                  .arg(table(c.notes), QLatin1String(c.deskColumn)),
              {{QStringLiteral("v"), c.deskValue}, {QStringLiteral("ID"), id}});

    if (!c.storedNow) {
        EXPECT_TRUE(type(c.notes, c.hereColumn, c.hereValue))
            << prompts.messages.join(u'\n').toStdString()
            << prompts.questions.join(u'\n').toStdString();
        EXPECT_EQ(stored(c.notes, id, c.deskColumn).toString(), c.deskValue.toString());
        EXPECT_EQ(stored(c.notes, id, c.hereColumn).toString(), c.hereValue.toString());
        // The row shows what is stored now, so its next change is made over that.
        EXPECT_EQ(shown.value(QLatin1String(c.deskColumn)).toString(), c.deskValue.toString());
        EXPECT_TRUE(prompts.questions.isEmpty());
        EXPECT_TRUE(prompts.messages.isEmpty());
        EXPECT_EQ(count(c.notes), rowsBefore);
        return;
    }

    // No: nothing is written and the typing stays.
    EXPECT_FALSE(type(c.notes, c.hereColumn, c.hereValue));
    ASSERT_EQ(prompts.questions.size(), 1) << prompts.messages.join(u'\n').toStdString();
    EXPECT_TRUE(prompts.questions[0].contains(QLatin1String(c.storedNow)))
        << prompts.questions[0].toStdString();
    EXPECT_EQ(stored(c.notes, id, c.deskColumn).toString(), c.deskValue.toString());
    EXPECT_EQ(shown.value(QLatin1String(c.hereColumn)).toString(), c.hereValue.toString());
    EXPECT_EQ(shown.state(), db::Dataset::State::Edit);

    // Yes: the row is read again as the desk left it.
    prompts.confirmAnswers = {true};
    EXPECT_FALSE(grid(c.notes)->post());
    EXPECT_EQ(prompts.questions.size(), 2);
    EXPECT_EQ(shown.state(), db::Dataset::State::Browse);
    EXPECT_EQ(shown.value(QStringLiteral("ID")).toLongLong(), id);
    EXPECT_EQ(shown.value(QLatin1String(c.deskColumn)).toString(), c.deskValue.toString());
    EXPECT_EQ(stored(c.notes, id, c.deskColumn).toString(), c.deskValue.toString());
    EXPECT_EQ(count(c.notes), rowsBefore);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, CatalogueDeskCases,
    ::testing::Values(
        DeskCase{"DeskRenamesItem_HerePriced", false, "sub1", QStringLiteral("Bonded crown"),
                 "Price", 99, nullptr},
        DeskCase{"DeskPricesItem_HereRenamed", false, "Price", 150, "sub1",
                 QStringLiteral("Metal-ceramic crown"), nullptr},
        DeskCase{"BothPriceTheItem", false, "Price", 150, "Price", 99, "Price 150"},
        DeskCase{"BothRenameTheItem", false, "sub1", QStringLiteral("Bonded crown"), "sub1",
                 QStringLiteral("Metal-ceramic crown"), "Kind Bonded crown"},
        DeskCase{"DeskColoursNote_HereRewritten", true, "Clr", 65280, "Notes",
                 QStringLiteral("Crown placed for two weeks"), nullptr},
        DeskCase{"BothRewriteTheNote", true, "Notes", QStringLiteral("Temporary crown, 2 weeks"),
                 "Notes", QStringLiteral("Crown placed for two weeks"),
                 "Note Temporary crown, 2 weeks"}),
    [](const ::testing::TestParamInfo<DeskCase> &info) { return std::string(info.param.name); });

// A row deleted at the other desk is said to be gone; it is never stored again.
TEST_F(CatalogueTwoDesksTest, RowDeletedAtTheOtherDeskIsSaidToBeGoneAndNeverInsertedAgain)
{
    for (const bool notes : {false, true}) {
        SCOPED_TRACE(notes ? "notes" : "items");
        prompts.questions.clear();
        db::Dataset &shown = rows(notes);
        const qlonglong id = shown.value(QStringLiteral("ID")).toLongLong();
        const int listed = shown.rowCount();
        desk.exec(QStringLiteral("Delete From %1 Where ID = :ID").arg(table(notes)),
                  {{QStringLiteral("ID"), id}});
        const int rowsBefore = count(notes);

        EXPECT_FALSE(type(notes, notes ? "Notes" : "sub1", QStringLiteral("Typed here")));
        ASSERT_EQ(prompts.questions.size(), 1);
        EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("deleted")))
            << prompts.questions[0].toStdString();
        EXPECT_EQ(shown.state(), db::Dataset::State::Edit);
        EXPECT_EQ(count(notes), rowsBefore);

        prompts.confirmAnswers = {true};
        EXPECT_FALSE(grid(notes)->post());
        EXPECT_EQ(shown.state(), db::Dataset::State::Browse);
        EXPECT_EQ(shown.rowCount(), listed - 1);
        EXPECT_EQ(count(notes), rowsBefore);
        EXPECT_EQ(tdb.conn()
                      .scalar(QStringLiteral("Select Count(*) From %1 Where %2 = 'Typed here'")
                                  .arg(table(notes), notes ? QStringLiteral("Notes")
                                                           : QStringLiteral("sub1")))
                      .toInt(),
                  0);
    }
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

// Moving to another group or list, or renaming the group, never drops what could not be written.
TEST_F(CatalogueTwoDesksTest, RowThatCouldNotBeWrittenKeepsItsTypingAndItsGroup)
{
    PriceLists(tdb.conn()).copyBaseList(QStringLiteral("1"), QStringLiteral("Gold"));
    window = nullptr;
    SetUp();
    db::Dataset &items = rows(false);
    const qlonglong id = items.value(QStringLiteral("ID")).toLongLong();
    desk.exec(QStringLiteral("Update MainEdit Set Price = 150 Where ID = :ID"),
              {{QStringLiteral("ID"), id}});
    EXPECT_FALSE(type(false, "Price", 99)); // No: the typing stays

    const auto stays = [&](const char *step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(window->FDQueryMainEdit.value(QStringLiteral("Main")).toString(),
                  QStringLiteral("Crowns"));
        EXPECT_EQ(window->currentList(), QString());
        EXPECT_EQ(items.state(), db::Dataset::State::Edit);
        EXPECT_EQ(items.value(QStringLiteral("ID")).toLongLong(), id);
        EXPECT_EQ(items.value(QStringLiteral("Price")).toInt(), 99);
        EXPECT_EQ(stored(false, id, "Price").toInt(), 150);
    };
    window->chooseGroup(QStringLiteral("Endo"), QStringLiteral("f0"));
    stays("another group");
    window->choosePriceList(QStringLiteral("Gold"));
    stays("another list");
    prompts.inputAnswers = {QStringLiteral("Caps")};
    prompts.confirmAnswers = {false, true}; // the row's question comes before the new name
    window->cxGrid1DBTableView1DblClick();
    stays("rename");
    EXPECT_EQ(named("Caps"), 0);
    // Each step asked the row's question once, and nothing else.
    EXPECT_EQ(prompts.questions.size(), 4) << prompts.questions.join(u'\n').toStdString();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

// A group renamed at the other desk since it was read is not renamed again here, and the user
// is told rather than left to find the list unchanged.
TEST_F(CatalogueTwoDesksTest, GroupRenamedAtTheOtherDeskIsSaidAndNothingIsRenamed)
{
    desk.exec(QStringLiteral("Update MainEdit Set Main = 'Caps' Where Main = 'Crowns'"));
    prompts.inputAnswers = {QStringLiteral("Crowns and caps")};
    prompts.confirmAnswers = {true};
    window->cxGrid1DBTableView1DblClick();

    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("\"Crowns\"")))
        << prompts.messages[0].toStdString();
    EXPECT_EQ(named("Crowns and caps"), 0);
    EXPECT_GT(named("Caps"), 0);
}

} // namespace
