// What a grid shows of its rows: the find box, the filter row, incremental search and grouping
// with exact group sums, on rows of known content.
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/GridRowsModel.h"

#include "db/Dataset.h"
#include "db/Money.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <functional>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <vector>

using db::Dataset;

namespace {

// A list of many rows of names (Latin, Arabic, empty), days, numbers and amounts.
void makeLongList(db::Connection &c, int rows)
{
    c.exec(QStringLiteral("Create Table Long (ID Integer Primary Key, Name, Date, No, Dep)"));
    c.exec(QStringLiteral(
               "With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < %1) "
               "Insert Into Long (ID, Name, Date, No, Dep) Select i, "
               "Case i % 4 When 0 Then 'Kh' || i When 1 Then 'سلمى ' || i When 2 Then Null "
               "Else 'ALI' End, "
               "Case When i % 5 = 0 Then Null "
               "Else date('2020-01-01', '+' || (i % 900) || ' days') End, "
               "i % 97, (i % 13) * 1.25 From n")
               .arg(rows));
}

// Locales that write a day in numbers, with month and weekday names, or in digits of another
// script.
std::vector<QLocale> dayLocales()
{
    return {QLocale(QLocale::English, QLocale::UnitedStates),
            QLocale(QLocale::German, QLocale::Germany), QLocale::c(),
            QLocale(QLocale::Arabic, QLocale::Iraq), QLocale(QLocale::French, QLocale::France)};
}

void setLongListColumns(DbGrid &shown)
{
    shown.setColumns({GridColumn::of(QStringLiteral("Name"), QStringLiteral("Name"), 120),
                      GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 90).date(),
                      GridColumn::of(QStringLiteral("No"), QStringLiteral("No"), 50).integer(),
                      GridColumn::of(QStringLiteral("Dep"), QStringLiteral("Dep"), 80).money()});
}


struct Row
{
    const char *name;
    const char *account;
    double dep;
    const char *date;
    int no;
};

// Names with the characters a Like pattern or a quoted SQL text would take for its own.
const Row kRows[] = {
    {"أحمد علي", "Rent", 10.1, "2024-03-05 09:15:00", 1},
    {"O'Brien", "Rent", 20.2, "2024-03-05 16:40:00", 2},
    {"100% paid", "Lab", 1234567.89, "2024-03-06", 3},
    {"a_b", "Lab", 0.1, "2024-03-06", 4},
    {"ali", "", 0.2, "2024-03-07", 7},
    {"ALI baba", "Rent", 100, "2024-03-07", 7},
    {"abc", "Water", 100, "", 9},
};

class GridRowsModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Read from the engine, as windows read their lists: cells are matched as stored.
        tdb.conn().exec(QStringLiteral(
            "Create Table Shown (ID Integer Primary Key, Name, AccName, Dep, Date, No)"));
        int id = 9000;
        for (const Row &row : kRows) {
            tdb.conn().exec(QStringLiteral("Insert Into Shown (ID, Name, AccName, Dep, Date, No) "
                                           "Values (:I, :N, :A, :D, :T, :O)"),
                            {{QStringLiteral("I"), ++id},
                             {QStringLiteral("N"), QString::fromUtf8(row.name)},
                             {QStringLiteral("A"), QString::fromLatin1(row.account)},
                             {QStringLiteral("D"), row.dep},
                             {QStringLiteral("T"),
                              *row.date ? QVariant(QString::fromLatin1(row.date)) : QVariant()},
                             {QStringLiteral("O"), row.no}});
        }
        rows = std::make_unique<Dataset>(&tdb.conn(),
                                         QStringLiteral("Select Name, AccName, Dep, Date, No, ID "
                                                        "From Shown Order By ID"));
        rows->open();
        grid.setColumns({
            GridColumn::of(QStringLiteral("Name"), QStringLiteral("Name"), 120),
            GridColumn::of(QStringLiteral("AccName"), QStringLiteral("Account Name"), 100),
            GridColumn::of(QStringLiteral("Dep"), QStringLiteral("Deposit"), 100).money().sum(),
            GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 90).date(),
            GridColumn::of(QStringLiteral("No"), QStringLiteral("No"), 50).integer().counted(),
            GridColumn::of(QStringLiteral("ID")).hidden(),
        });
        grid.setDataset(rows.get());
        grid.resize(700, 400);
        grid.show();
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    QStringList shownNames() const
    {
        QStringList names;
        for (int row : grid.shownRows())
            names << rows->value(row, QStringLiteral("Name")).toString();
        return names;
    }
    QStringList names(std::initializer_list<const char *> list) const
    {
        QStringList result;
        for (const char *name : list)
            result << QString::fromUtf8(name);
        return result;
    }
    // Each row of the view as a line: captions and footers as the user sees them.
    QStringList viewLines() const
    {
        QStringList lines;
        const GridRowsModel *model = grid.rows();
        for (int row = 0; row < model->rowCount(); ++row) {
            switch (model->kind(row)) {
            case GridRowsModel::Kind::GroupCaption:
                lines << QStringLiteral("# ") + model->captionText(row);
                break;
            case GridRowsModel::Kind::GroupFooter:
                lines << QStringLiteral("= %1 | %2").arg(model->footerText(row, 2),
                                                         model->footerText(row, 4));
                break;
            case GridRowsModel::Kind::Data:
                lines << model->index(row, 0).data().toString();
                break;
            }
        }
        return lines;
    }

    TestDatabase tdb;
    std::unique_ptr<Dataset> rows;
    DbGrid grid;
};

} // namespace

TEST_F(GridRowsModelTest, FindBoxMatchesTheShownTextOfAnyVisibleColumnLiterally)
{
    struct Case
    {
        const char *typed;
        QStringList expected;
    };
    const Case cases[] = {
        {"ali", names({"ali", "ALI baba"})},
        {"علي", names({"أحمد علي"})},
        {"'", names({"O'Brien"})},
        {"%", names({"100% paid"})},
        {"_", names({"a_b"})},
        {"rent", names({"أحمد علي", "O'Brien", "ALI baba"})},
        {"1,234,567.89", names({"100% paid"})}, // money as shown
        {"1234567.89", names({"100% paid"})},   // and as typed
        {"3/6/2024", names({"100% paid", "a_b"})},
        {"  WATER ", names({"abc"})},
        {"zzz", {}},
        {"", names({"أحمد علي", "O'Brien", "100% paid", "a_b", "ali", "ALI baba", "abc"})},
    };
    for (const Case &c : cases) {
        grid.findBox()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(shownNames(), c.expected) << c.typed;
        EXPECT_EQ(grid.criteria().findText, QString::fromUtf8(c.typed).trimmed());
    }
    // The hidden ID column is not searched.
    grid.setFindText(QStringLiteral("9006"));
    EXPECT_EQ(shownNames(), QStringList());
}

// A day is found as the date column shows it in the user's locale: numbers, month and weekday
// names, or digits of another script.
TEST_F(GridRowsModelTest, FindBoxFindsTheDayAsShownInEachLocale)
{
    for (const QLocale &locale : dayLocales()) {
        QLocale::setDefault(locale);
        DbGrid shown;
        shown.setColumns({GridColumn::of(QStringLiteral("Name"), QStringLiteral("Name"), 120),
                          GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 90)
                              .date()});
        shown.setDataset(rows.get());
        const QString day = DateEdit::toText(QDate(2024, 3, 6));
        shown.setFindText(day.toUpper());
        QStringList found;
        for (int row : shown.shownRows())
            found << rows->value(row, QStringLiteral("Name")).toString();
        EXPECT_EQ(found, names({"100% paid", "a_b"})) << locale.name().toStdString() << " "
                                                      << day.toStdString();
    }
}

// Every stored day is found as its column shows it, in each locale: leap days, days that are
// not in the calendar, and years far from today's.
TEST_F(GridRowsModelTest, FindBoxFindsEveryStoredDayAsItsColumnShowsIt)
{
    auto &c = tdb.conn();
    c.exec(QStringLiteral("Create Table Days (ID Integer Primary Key, Date)"));
    const char *const stored[] = {"2024-02-29", "2000-02-29", "2023-02-29", "1900-02-29",
                                  "2024-04-31", "2024-12-31", "2024-01-01", "2024-03-06 16:40",
                                  "1799-12-31", "1800-01-01", "2199-12-31", "2200-01-01",
                                  "0999-06-15", "0000-01-01", "9999-12-31", "2024-00-10",
                                  "2024-01-00"};
    for (const char *day : stored)
        c.exec(QStringLiteral("Insert Into Days (Date) Values (:d)"),
               {{QStringLiteral("d"), QString::fromLatin1(day)}});
    Dataset days(&c, QStringLiteral("Select * From Days Order By ID"));
    days.open();
    for (const QLocale &locale : dayLocales()) {
        QLocale::setDefault(locale);
        DbGrid shown;
        shown.setColumns({GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 90)
                              .date()});
        shown.setDataset(&days);
        for (int row = 0; row < days.rowCount(); ++row) {
            const QString text = shown.rows()->cellText(row, 0);
            if (text.isEmpty())
                continue;
            shown.setFindText(text);
            QList<int> expected;
            for (int other = 0; other < days.rowCount(); ++other) {
                if (shown.rows()->cellText(other, 0).toCaseFolded().contains(
                        text.toCaseFolded()))
                    expected << other;
            }
            EXPECT_EQ(shown.shownRows(), expected)
                << locale.name().toStdString() << " " << stored[row] << " " << text.toStdString();
        }
    }
}

// A long list's find texts are made in parts side by side: every row is found as matching its
// cells one by one finds it, a row changed since included.
TEST_F(GridRowsModelTest, FindBoxOverALongListFindsWhatEachRowsCellsShow)
{
    auto &c = tdb.conn();
    makeLongList(c, 30000);
    Dataset longRows(&c, QStringLiteral("Select * From Long Order By ID"));
    longRows.open();
    DbGrid shown;
    setLongListColumns(shown);
    shown.setDataset(&longRows);
    shown.setFindText(QStringLiteral("k"));
    // A row changed after the texts were made is matched by its values now.
    ASSERT_TRUE(longRows.moveTo(2));
    longRows.setValue(QStringLiteral("Name"), QStringLiteral("Okra"));
    longRows.post();
    const auto expected = [&](const QString &typed) {
        std::vector<int> rowsFound;
        const QString needle = typed.toCaseFolded();
        for (int row = 0; row < longRows.rowCount(); ++row) {
            for (int column = 0; column < 4; ++column) {
                if (shown.rows()->cellText(row, column).toCaseFolded().contains(needle)
                    || (column == 3 && !longRows.value(row, QStringLiteral("Dep")).isNull()
                        && Money::fromStored(longRows.value(row, QStringLiteral("Dep")))
                               .toString()
                               .contains(needle))) {
                    rowsFound.push_back(row);
                    break;
                }
            }
        }
        return rowsFound;
    };
    for (const char *typed : {"kh", "k", "ok", "17", "2.5", "سلمى 1", "ali", "1/3/", "zz"}) {
        const QString text = QString::fromUtf8(typed);
        shown.setFindText(text);
        const QList<int> found = shown.shownRows();
        EXPECT_EQ(std::vector<int>(found.begin(), found.end()), expected(text)) << typed;
    }
}

// The footers of a long list held whole add every row shown, to the last thousandth: as read,
// with a row changed here, and narrowed by the find box.
TEST_F(GridRowsModelTest, FootersOfALongListAddEveryRowShownExactly)
{
    auto &c = tdb.conn();
    makeLongList(c, 9001);
    c.exec(QStringLiteral("Update Long Set Dep = -Dep - 0.001 Where ID % 7 = 0"));
    c.exec(QStringLiteral("Update Long Set Dep = Null, No = Null Where ID % 11 = 0"));
    Dataset longRows(&c, QStringLiteral("Select * From Long Order By ID"));
    longRows.open();
    DbGrid shown;
    shown.setColumns(
        {GridColumn::of(QStringLiteral("Name"), QStringLiteral("Name"), 120),
         GridColumn::of(QStringLiteral("No"), QStringLiteral("No"), 50).integer().sum(),
         GridColumn::of(QStringLiteral("Dep"), QStringLiteral("Dep"), 80).money().sum()});
    shown.setDataset(&longRows);
    ASSERT_TRUE(longRows.moveTo(4000));
    longRows.setValue(QStringLiteral("Dep"), 1000000.125);
    longRows.post();
    const auto expected = [&](const QString &where) {
        const QString from = QStringLiteral(" From Long Where ") + where;
        const qint64 thousandths =
            c.scalar(QStringLiteral("Select sum(Case When ID = 4001 Then 1000000125 Else "
                                    "cast(round(Dep * 1000) As Integer) End)")
                     + from)
                .toLongLong();
        return std::pair{c.scalar(QStringLiteral("Select sum(No)") + from).toString(),
                         Money::fromMinor(thousandths).displayText()};
    };
    struct Case
    {
        const char *find;
        const char *where;
    };
    for (const Case &cs : {Case{"", "1"}, Case{"kh", "Name Like '%kh%'"}}) {
        shown.setFindText(QString::fromUtf8(cs.find));
        const auto [no, dep] = expected(QString::fromUtf8(cs.where));
        EXPECT_EQ(shown.footerText(QStringLiteral("No")), no) << cs.find;
        EXPECT_EQ(shown.footerText(QStringLiteral("Dep")), dep) << cs.find;
    }
}

// The find box of a long list: its texts are made on other threads once the list is shown,
// from a copy of the rows as read. A row changed before, while or after they are made, and the
// list read anew meanwhile: the rows shown are those whose cells, as shown, hold the text.
TEST_F(GridRowsModelTest, FindBoxOverALongListMadeOnceShownFindsWhatEachRowsCellsShow)
{
    auto &c = tdb.conn();
    makeLongList(c, 24000);
    Dataset longRows(&c, QStringLiteral("Select * From Long Order By ID"));
    longRows.open();
    const auto rename = [&](int row, const char *name) {
        ASSERT_TRUE(longRows.moveTo(row));
        longRows.setValue(QStringLiteral("Name"), QString::fromUtf8(name));
        longRows.post();
    };
    rename(1, "Okra before");
    DbGrid shown;
    setLongListColumns(shown);
    shown.setDataset(&longRows);
    shown.setFindBoxAlwaysShown(true);
    shown.show();
    QApplication::processEvents(); // the texts are being made
    rename(3, "Okra while");
    rename(23998, "سلمى okra");
    // Each row's cells as shown, folded, and its amount as typed.
    std::vector<QStringList> cells;
    const auto readCells = [&] {
        cells.assign(size_t(longRows.rowCount()), {});
        for (int row = 0; row < longRows.rowCount(); ++row) {
            for (int column = 0; column < 4; ++column)
                cells[size_t(row)] << shown.rows()->cellText(row, column).toCaseFolded();
            const QVariant dep = longRows.value(row, QStringLiteral("Dep"));
            if (!dep.isNull())
                cells[size_t(row)] << Money::fromStored(dep).toString();
        }
    };
    const auto expected = [&](const QString &typed) {
        std::vector<int> rowsFound;
        const QString needle = typed.trimmed().toCaseFolded();
        for (int row = 0; row < int(cells.size()); ++row) {
            if (std::any_of(cells[size_t(row)].begin(), cells[size_t(row)].end(),
                            [&](const QString &cell) { return cell.contains(needle); }))
                rowsFound.push_back(row);
        }
        return rowsFound;
    };
    const auto typeAll = [&](std::initializer_list<const char *> typing) {
        readCells();
        for (const char *typed : typing) {
            const QString text = QString::fromUtf8(typed);
            shown.findBox()->setText(text);
            const QList<int> found = shown.shownRows();
            EXPECT_EQ(std::vector<int>(found.begin(), found.end()), expected(text)) << typed;
        }
    };
    // Typed on, each letter narrowing what the one before showed; a needle of one byte, and
    // needles of many that stand at the start, the end or across the texts of a row's cells.
    typeAll({"o", "ok", "okr", "okra", "okra w", "", "1", "12", "123", "1/1", "1/1/2020",
             "2.5", "kh2", "ali", "zz", "سلمى", "سلمى 2", "OKRA", "a"});
    rename(5, "Okra after");
    typeAll({"okra", "ok", "k"});
    // The list read anew while its texts are being made: they are made again.
    longRows.refresh();
    QApplication::processEvents();
    longRows.refresh();
    typeAll({"okra", "kh", "سلمى 1", ""});
}

TEST_F(GridRowsModelTest, FilterRowNarrowsByTextContainedNumbersAndDaysAllTogether)
{
    grid.setFilterRowVisible(true);
    ASSERT_TRUE(grid.filterBox(QStringLiteral("Name")));
    struct Case
    {
        std::vector<std::pair<const char *, const char *>> filters;
        QStringList expected;
    };
    const Case cases[] = {
        {{{"Name", "ALI"}}, names({"ali", "ALI baba"})},
        {{{"Name", "%"}}, names({"100% paid"})},
        {{{"Dep", "100"}}, names({"ALI baba", "abc"})},
        {{{"Dep", "1234567.89"}}, names({"100% paid"})},
        {{{"Dep", "abc"}}, {}},
        {{{"No", "7"}}, names({"ali", "ALI baba"})},
        {{{"Date", "3/5/2024"}}, names({"أحمد علي", "O'Brien"})}, // the day, whatever the time
        {{{"Date", "2024-03-07"}}, names({"ali", "ALI baba"})},
        {{{"Date", "5/3"}}, {}},
        {{{"Name", "a"}, {"Dep", "100"}}, names({"ALI baba", "abc"})},
        {{{"Name", "a"}, {"Dep", "100"}, {"AccName", "rent"}}, names({"ALI baba"})},
    };
    for (const Case &c : cases) {
        grid.clearFilters();
        for (const auto &[field, text] : c.filters)
            grid.filterBox(QString::fromLatin1(field))->setText(QString::fromUtf8(text));
        EXPECT_EQ(shownNames(), c.expected) << c.filters.front().second;
        EXPECT_EQ(grid.criteria().filters.size(), c.filters.size());
    }
    // Find and filters together; the footer adds what is shown.
    grid.clearFilters();
    grid.setFilterText(QStringLiteral("AccName"), QStringLiteral("Rent"));
    EXPECT_EQ(grid.footerText(QStringLiteral("Dep")), QStringLiteral("130.3"));
    grid.setFindText(QStringLiteral("o'"));
    EXPECT_EQ(shownNames(), names({"O'Brien"}));
    EXPECT_EQ(grid.footerText(QStringLiteral("Dep")), QStringLiteral("20.2"));
    EXPECT_EQ(grid.footerText(QStringLiteral("No")), QStringLiteral("1"));
}

// A row the find box or a filter hides is nobody's choice: the current row moves to the nearest
// one still shown (the next, else the one before), or there is none and Delete waits for one.
TEST_F(GridRowsModelTest, NarrowingKeepsTheCurrentRowOnTheNearestShownRowOrNone)
{
    DbNavigator navigator;
    navigator.setGrid(&grid);
    const QString none;
    struct Case
    {
        const char *current;
        std::function<void(DbGrid &)> narrow;
        QString expected; // empty: no current row
        int moves;
    };
    const auto find = [](const char *text) {
        return [text](DbGrid &g) { g.setFindText(QString::fromUtf8(text)); };
    };
    const Case cases[] = {
        {"O'Brien", find("ali"), QStringLiteral("ali"), 1},
        {"abc", find("ali"), QStringLiteral("ALI baba"), 1},
        {"ali", find("a"), QStringLiteral("ali"), 0}, // still shown: it stays
        {"a_b", [](DbGrid &g) { g.setFilterText(QStringLiteral("Dep"), QStringLiteral("100")); },
         QStringLiteral("ALI baba"), 1},
        {"O'Brien",
         [](DbGrid &g) {
             g.sortBy(QStringLiteral("Name"), Qt::DescendingOrder); // …, ALI baba, ali, abc, a_b, …
             g.setFindText(QStringLiteral("ab"));
         },
         QStringLiteral("ALI baba"), 1},
        {"ali", find("zzz"), none, 0},
    };
    for (const Case &c : cases) {
        grid.sortBy({});
        grid.clearFilters();
        ASSERT_TRUE(rows->moveTo(rows->find(QStringLiteral("Name"), QString::fromUtf8(c.current))));
        QApplication::processEvents();
        QSignalSpy moved(rows.get(), &Dataset::currentChanged);
        c.narrow(grid);
        const QString shown = grid.hasCurrentRow() ? rows->value(QStringLiteral("Name")).toString()
                                                   : QString();
        EXPECT_EQ(shown, c.expected) << c.current;
        EXPECT_EQ(moved.size(), c.moves) << c.current;
        EXPECT_EQ(grid.view()->currentIndex().row(), grid.currentViewRow()) << c.current;
        EXPECT_EQ(navigator.button(DbNavigator::Delete)->isEnabled(), !c.expected.isEmpty())
            << c.current;
        QApplication::processEvents(); // nothing moves later either
        EXPECT_EQ(moved.size(), c.moves) << c.current;
    }
    // Shown again, the row is current again; choosing a shown row moves to it.
    grid.clearFilters();
    EXPECT_EQ(rows->value(QStringLiteral("Name")).toString(), QStringLiteral("ali"));
    EXPECT_TRUE(navigator.button(DbNavigator::Delete)->isEnabled());
    grid.setFindText(QStringLiteral("baba"));
    grid.view()->setCurrentIndex(grid.rows()->index(0, 0));
    EXPECT_EQ(rows->value(QStringLiteral("Name")).toString(), QStringLiteral("ALI baba"));
}

TEST_F(GridRowsModelTest, RowBeingEditedStaysShownUntilPostedThenFollowsTheFilter)
{
    grid.setFindText(QStringLiteral("ali"));
    ASSERT_TRUE(rows->moveTo(4)); // ali
    rows->setValue(QStringLiteral("Name"), QStringLiteral("bob"));
    QApplication::processEvents();
    EXPECT_EQ(shownNames(), names({"bob", "ALI baba"}));
    ASSERT_TRUE(grid.post());
    QApplication::processEvents();
    EXPECT_EQ(shownNames(), names({"ALI baba"}));
    EXPECT_EQ(rows->value(4, QStringLiteral("Name")).toString(), QStringLiteral("bob"));
    // Posted out of sight, the row leaves the current row to one shown.
    QApplication::processEvents();
    EXPECT_EQ(rows->value(QStringLiteral("Name")).toString(), QStringLiteral("ALI baba"));

    // A new row stays last, shown, until it is posted.
    ASSERT_TRUE(grid.appendRow());
    EXPECT_EQ(grid.shownRows().size(), 2);
    EXPECT_EQ(grid.currentViewRow(), 1);
    EXPECT_EQ(grid.rowState(), DbGrid::RowState::Inserting);
}

TEST_F(GridRowsModelTest, GroupsShowTheirCountsAndExactSumsNestedWithTheGrandFooterKept)
{
    grid.setGroupingEnabled(true);
    grid.groupBy(QStringLiteral("AccName"));
    EXPECT_EQ(viewLines(), QStringList({
                               QStringLiteral("# Account Name: (blank) (1)"),
                               QStringLiteral("ali"),
                               QStringLiteral("= 0.2 | 1"),
                               QStringLiteral("# Account Name: Lab (2)"),
                               QStringLiteral("100% paid"),
                               QStringLiteral("a_b"),
                               QStringLiteral("= 1,234,567.99 | 2"),
                               QStringLiteral("# Account Name: Rent (3)"),
                               QString::fromUtf8("أحمد علي"),
                               QStringLiteral("O'Brien"),
                               QStringLiteral("ALI baba"),
                               QStringLiteral("= 130.3 | 3"),
                               QStringLiteral("# Account Name: Water (1)"),
                               QStringLiteral("abc"),
                               QStringLiteral("= 100 | 1"),
                           }));
    EXPECT_EQ(grid.footerText(QStringLiteral("Dep")), QStringLiteral("1,234,798.49"));

    // Nested by day: a day's rows make one group whatever their times; sorted within.
    grid.groupBy(QStringLiteral("Date"));
    grid.sortBy(QStringLiteral("Name"), Qt::DescendingOrder);
    grid.setFilterRowVisible(true);
    grid.setFilterText(QStringLiteral("AccName"), QStringLiteral("Rent"));
    EXPECT_EQ(viewLines(), QStringList({
                               QStringLiteral("# Account Name: Rent (3)"),
                               QStringLiteral("# Date: 3/5/2024 (2)"),
                               QString::fromUtf8("أحمد علي"),
                               QStringLiteral("O'Brien"),
                               QStringLiteral("= 30.3 | 2"),
                               QStringLiteral("# Date: 3/7/2024 (1)"),
                               QStringLiteral("ALI baba"),
                               QStringLiteral("= 100 | 1"),
                               QStringLiteral("= 130.3 | 3"),
                           }));
    EXPECT_EQ(grid.footerText(QStringLiteral("Dep")), QStringLiteral("130.3"));
    EXPECT_EQ(grid.criteria().groupFields, QStringList({"AccName", "Date"}));

    // An edit moves the row to its group and the sums follow, once it is posted.
    ASSERT_TRUE(rows->moveTo(rows->find(QStringLiteral("Name"), QStringLiteral("O'Brien"))));
    rows->setValue(QStringLiteral("Dep"), 0.05);
    ASSERT_TRUE(grid.post());
    QApplication::processEvents();
    EXPECT_EQ(viewLines().at(4), QStringLiteral("= 10.15 | 2"));

    // Arrows pass over captions and footers; the current row stays a data row.
    grid.view()->setFocus();
    grid.view()->setCurrentIndex(grid.rows()->index(3, 0)); // O'Brien
    QTest::keyClick(grid.view(), Qt::Key_Down);
    EXPECT_EQ(rows->value(QStringLiteral("Name")).toString(), QStringLiteral("ALI baba"));

    grid.ungroup(QStringLiteral("AccName"));
    grid.ungroup(QStringLiteral("Date"));
    EXPECT_EQ(grid.rows()->rowCount(), 3);
}

TEST_F(GridRowsModelTest, TypingInAReadOnlyColumnJumpsToTheFirstRowStartingWithIt)
{
    rows->setReadOnly(true);
    grid.view()->setFocus();
    grid.view()->setCurrentIndex(grid.rows()->index(6, 0)); // abc
    QTest::keyClicks(grid.view(), QStringLiteral("al"));
    EXPECT_EQ(rows->value(QStringLiteral("Name")).toString(), QStringLiteral("ali"));
    QTest::keyClicks(grid.view(), QStringLiteral("i b"));
    EXPECT_EQ(rows->value(QStringLiteral("Name")).toString(), QStringLiteral("ALI baba"));
    QTest::keyClick(grid.view(), Qt::Key_X); // no row starts so: it stays
    EXPECT_EQ(rows->value(QStringLiteral("Name")).toString(), QStringLiteral("ALI baba"));
    QTest::keyClick(grid.view(), Qt::Key_Backspace);
    QTest::keyClick(grid.view(), Qt::Key_Backspace);
    QTest::keyClick(grid.view(), Qt::Key_Backspace);
    EXPECT_EQ(rows->value(QStringLiteral("Name")).toString(), QStringLiteral("ali"));
}

TEST_F(GridRowsModelTest, NavigatorBoundToTheGridWalksTheRowsItShows)
{
    DbNavigator navigator;
    navigator.setGrid(&grid);
    navigator.setButtons(DbNavigator::First | DbNavigator::Prior | DbNavigator::Next
                         | DbNavigator::Last | DbNavigator::Filter);
    QSignalSpy filter(&navigator, &DbNavigator::filterRequested);
    grid.sortBy(QStringLiteral("Name"), Qt::DescendingOrder);
    // ALI baba, ali, abc, a_b, 100% paid: folded, descending
    grid.setFindText(QStringLiteral("a"));
    const auto current = [&] { return rows->value(QStringLiteral("Name")).toString(); };
    // The hidden current row gave its place to the nearest row shown, here the first.
    EXPECT_EQ(current(), shownNames().first());
    ASSERT_TRUE(navigator.trigger(DbNavigator::Last));
    ASSERT_TRUE(navigator.trigger(DbNavigator::First));
    EXPECT_EQ(current(), shownNames().first());
    EXPECT_FALSE(navigator.button(DbNavigator::Prior)->isEnabled());
    ASSERT_TRUE(navigator.trigger(DbNavigator::Next));
    EXPECT_EQ(current(), shownNames().at(1));
    ASSERT_TRUE(navigator.trigger(DbNavigator::Last));
    EXPECT_EQ(current(), QStringLiteral("100% paid"));
    EXPECT_FALSE(navigator.button(DbNavigator::Next)->isEnabled());
    ASSERT_TRUE(navigator.trigger(DbNavigator::Prior));
    EXPECT_EQ(current(), shownNames().at(shownNames().size() - 2));
    EXPECT_TRUE(navigator.trigger(DbNavigator::Filter));
    EXPECT_EQ(filter.size(), 1);
}

TEST_F(GridRowsModelTest, HeaderMenuGroupsAndUngroupsByItsColumn)
{
    grid.setGroupingEnabled(true);
    QHeaderView *header = grid.view()->horizontalHeader();
    const auto choose = [&](const QString &entry) {
        QTimer::singleShot(0, [entry] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            for (QAction *action : menu->actions()) {
                if (action->text() == entry)
                    action->trigger();
            }
            menu->close();
        });
        const QPoint at(header->sectionViewportPosition(1) + 5, 5); // "Account Name"
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->mapToGlobal(at));
        QApplication::sendEvent(header->viewport(), &event);
    };
    choose(QStringLiteral("Group By This Column"));
    EXPECT_EQ(grid.groupFields(), QStringList({QStringLiteral("AccName")}));
    choose(QStringLiteral("Ungroup"));
    EXPECT_TRUE(grid.groupFields().isEmpty());
}
