// Where the keyboard and the mouse take what the user types in a grid: a click on the selected
// cell, Ctrl+F right after it, Insert from wherever the keyboard was, double clicks, and what
// the find box may search. Driven key by key and click by click, read back from the table.
#include "RecordingPrompts.h"

#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/GridView.h"

#include "db/Dataset.h"
#include "support/TypeKeys.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include <gtest/gtest.h>

using db::Dataset;

namespace {

class GridKeyboardTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        tdb.conn().exec(QStringLiteral(
            "Create Table Typed (ID Integer Primary Key, Name, Secret, Amount, Qty, Done)"));
        tdb.conn().exec(QStringLiteral(
            "Insert Into Typed (ID, Name, Secret, Amount, Qty, Done) Values "
            "(1, 'Ann', 'pw1234', 10, 1, 1), (2, 'Bob', 'x', 20, 2, 0), (3, 'Cy', 'y', 30, 3, 1)"));
        rows.setUpdateTable(QStringLiteral("Typed"), QStringLiteral("ID"));
        rows.open();
        grid = new DbGrid(&window);
        grid->setColumns({
            GridColumn::of(QStringLiteral("Name"), QStringLiteral("Name"), 120),
            GridColumn::of(QStringLiteral("Secret"), QStringLiteral("Pass Word"), 90).secret(),
            GridColumn::of(QStringLiteral("Amount"), QStringLiteral("Amount"), 90).money(),
            GridColumn::of(QStringLiteral("Qty"), QStringLiteral("Qty"), 60).integer(),
            GridColumn::of(QStringLiteral("Done"), QStringLiteral("Done"), 50).check(),
            GridColumn::of(QStringLiteral("ID")).hidden().locked(),
        });
        grid->setDataset(&rows);
        navigator = new DbNavigator(&window);
        navigator->setGrid(grid);
        other = new QLineEdit(&window);
        other->setObjectName(QStringLiteral("other"));
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(navigator);
        layout->addWidget(grid, 1);
        window.resize(700, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        grid->setDataset(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    QTableView *view() { return grid->view(); }
    QModelIndex cell(int viewRow, const char *field)
    {
        return view()->model()->index(viewRow, grid->columnOf(QString::fromLatin1(field)));
    }
    qlonglong idOf(const QString &name)
    {
        return tdb.conn()
            .scalar(QStringLiteral("Select ID From Typed Where Name=:n"),
                    {{QStringLiteral("n"), name}})
            .toLongLong();
    }
    QVariant stored(qlonglong id, const char *field)
    {
        return tdb.conn().scalar(
            QStringLiteral("Select %1 From Typed Where ID=:id").arg(QLatin1String(field)),
            {{QStringLiteral("id"), id}});
    }
    // A click as the user makes it: on whatever is under the mouse in the cell.
    void click(const QModelIndex &at)
    {
        const QPoint point = view()->visualRect(at).center();
        QWidget *under = view()->viewport()->childAt(point);
        QWidget *target = under ? under : view()->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(view()->viewport(), point));
    }
    void doubleClick(const QModelIndex &at)
    {
        const QPoint point = view()->visualRect(at).center();
        QWidget *under = view()->viewport()->childAt(point);
        QWidget *target = under ? under : view()->viewport();
        const QPoint local = target->mapFrom(view()->viewport(), point);
        QTest::mouseClick(target, Qt::LeftButton, {}, local);
        QTest::mouseDClick(target, Qt::LeftButton, {}, local);
    }
    bool editorOpen()
    {
        const QWidget *editor = qobject_cast<GridView *>(view())->openEditor();
        return editor && editor->isVisible();
    }
    void waitPastADoubleClick() { QTest::qWait(QApplication::doubleClickInterval() + 100); }
    // The keyboard on a cell of the view, the cell selected.
    void select(int viewRow, const char *field)
    {
        view()->setFocus();
        view()->setCurrentIndex(cell(viewRow, field));
        QApplication::processEvents();
    }

    TestDatabase tdb;
    Dataset rows{&tdb.conn(), QStringLiteral("Select * From Typed Order By ID")};
    RecordingPrompts prompts;
    QWidget window;
    DbGrid *grid = nullptr;
    DbNavigator *navigator = nullptr;
    QLineEdit *other = nullptr;
};

} // namespace

// A click on the selected cell waited for a possible double click and meanwhile gave the keys to
// the incremental search: "P9" was stored as "9", "50.2" as 0.2.
TEST_F(GridKeyboardTest, KeysTypedRightAfterAClickOnTheSelectedCellAreAllKept)
{
    const struct
    {
        const char *field;
        const char *typed;
        QVariant expected;
    } cases[] = {
        {"Name", "P9", QStringLiteral("P9")},
        {"Amount", "50.2", 50.2},
        {"Qty", "123", 123},
    };
    for (const auto &c : cases) {
        select(1, c.field); // Bob
        click(cell(1, c.field));
        typeKeys(QString::fromLatin1(c.typed) + u'\n', 30);
        ASSERT_TRUE(grid->post()) << c.field;
        EXPECT_EQ(stored(2, c.field).toString(), c.expected.toString()) << c.field;
    }
    EXPECT_EQ(stored(1, "Name").toString(), QStringLiteral("Ann"));
}

// Ctrl+F right after a click on the selected cell: the editor opened late and took the search.
TEST_F(GridKeyboardTest, FindRightAfterAClickTakesTheTypingAndNoEditorOpensLater)
{
    select(0, "Name");
    click(cell(0, "Name"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    typeKeys(QStringLiteral("bo"), 30);
    waitPastADoubleClick();
    EXPECT_EQ(grid->findBox()->text(), QStringLiteral("bo"));
    EXPECT_EQ(QApplication::focusWidget(), grid->findBox());
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(rows.state(), Dataset::State::Browse);
    EXPECT_EQ(stored(1, "Name").toString(), QStringLiteral("Ann"));
    // What is listed is current.
    ASSERT_TRUE(grid->hasCurrentRow());
    EXPECT_EQ(rows.value(QStringLiteral("Name")).toString(), QStringLiteral("Bob"));
}

// After Insert the keyboard stayed where it was: the new row's values went into another row, a
// box beside the grid, or the find box, which then filtered the new row out.
TEST_F(GridKeyboardTest, InsertTakesTheKeyboardToTheNewRowWhereverItWas)
{
    const struct
    {
        const char *where;
        std::function<void(GridKeyboardTest &)> place;
    } cases[] = {
        {"a box beside the grid", [](GridKeyboardTest &t) { t.other->setFocus(); }},
        {"the find box, narrowing",
         [](GridKeyboardTest &t) {
             QTest::keyClick(t.view(), Qt::Key_F, Qt::ControlModifier);
             typeKeys(QStringLiteral("cy"));
         }},
        {"another row's cell", [](GridKeyboardTest &t) { t.select(0, "Amount"); }},
        {"another row's open editor",
         [](GridKeyboardTest &t) {
             t.select(0, "Name");
             t.view()->edit(t.cell(0, "Name"));
         }},
    };
    int made = 0;
    for (const auto &c : cases) {
        grid->clearFilters();
        other->clear();
        c.place(*this);
        const QString findText = grid->findText();
        QTest::mouseClick(navigator->button(DbNavigator::Insert), Qt::LeftButton);
        EXPECT_EQ(grid->rowState(), DbGrid::RowState::Inserting) << c.where;
        EXPECT_TRUE(grid->hasCurrentRow()) << c.where;
        EXPECT_TRUE(editorOpen()) << c.where;
        const QString name = QStringLiteral("Zed%1").arg(++made);
        typeKeys(name + QStringLiteral("\t\t7.5\t4"));
        ASSERT_TRUE(grid->post()) << c.where;
        const qlonglong id = idOf(name);
        EXPECT_GT(id, 3) << c.where;
        EXPECT_EQ(stored(id, "Amount").toDouble(), 7.5) << c.where;
        EXPECT_EQ(stored(id, "Qty").toInt(), 4) << c.where;
        EXPECT_EQ(stored(1, "Name").toString(), QStringLiteral("Ann")) << c.where;
        EXPECT_EQ(stored(1, "Amount").toDouble(), 10) << c.where;
        EXPECT_TRUE(other->text().isEmpty()) << c.where;
        EXPECT_EQ(grid->findText(), findText) << c.where;
    }
}

// A window that fills the new row itself, after the editor opened on it, keeps what it filled.
TEST_F(GridKeyboardTest, RowFilledByTheProgramUnderAnUntouchedEditorKeepsItsValues)
{
    ASSERT_TRUE(grid->appendRow());
    ASSERT_TRUE(editorOpen());
    rows.setValue(QStringLiteral("Name"), QStringLiteral("by the program"));
    ASSERT_TRUE(grid->post());
    EXPECT_GT(idOf(QStringLiteral("by the program")), 3);
}

// A grid whose double click does something else than editing (adding the medicine to the
// prescription): each double click also opened an editor on the cell, which the next typing
// renamed; and a double click on an open editor did nothing.
TEST_F(GridKeyboardTest, DoubleClickThatIsNotAnEditNeverLeavesAnEditorAndWorksOverOne)
{
    view()->setEditTriggers(view()->editTriggers() & ~QAbstractItemView::DoubleClicked);
    QSignalSpy doubleClicked(view(), &QAbstractItemView::doubleClicked);
    select(0, "Name");
    for (int i = 0; i < 2; ++i) {
        doubleClick(cell(0, "Name"));
        waitPastADoubleClick();
        EXPECT_FALSE(editorOpen());
    }
    EXPECT_EQ(doubleClicked.size(), 2);
    EXPECT_EQ(QApplication::focusWidget(), view());
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(rows.state(), Dataset::State::Browse);

    // An editor opened on purpose: a double click on it is still the grid's double click.
    select(0, "Name");
    click(cell(0, "Name"));
    waitPastADoubleClick();
    ASSERT_TRUE(editorOpen());
    doubleClick(cell(0, "Name"));
    EXPECT_EQ(doubleClicked.size(), 3);
    EXPECT_FALSE(editorOpen());
}

TEST_F(GridKeyboardTest, ReadOnlyListNeverOpensACellEditor)
{
    rows.setReadOnly(true);
    select(1, "Name");
    click(cell(1, "Name"));
    waitPastADoubleClick();
    typeKeys(QStringLiteral("x"));
    doubleClick(cell(1, "Name"));
    waitPastADoubleClick();
    ASSERT_TRUE(grid->appendRow() == false);
    QTest::mouseClick(navigator->button(DbNavigator::Insert), Qt::LeftButton);
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(rows.state(), Dataset::State::Browse);
    EXPECT_EQ(stored(2, "Name").toString(), QStringLiteral("Bob"));
}

// Typing "123" in the find box listed the users whose password holds 123.
TEST_F(GridKeyboardTest, FindBoxSearchesOnlyTheColumnsShownAsText)
{
    const struct
    {
        const char *typed;
        QList<int> shown;
    } cases[] = {
        {"123", {}},    // only in a masked password
        {"pw", {}},
        {"bo", {1}},    // a name
        {"20", {1}},    // an amount
        {"1", {0}},     // Ann's amount and quantity, never the check boxes
    };
    for (const auto &c : cases) {
        grid->setFindText(QString::fromLatin1(c.typed));
        EXPECT_EQ(grid->shownRows(), c.shown) << c.typed;
    }
}
