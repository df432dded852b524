/*
 * Checks how LayoutStore saves a window's layout to two files named after the window id and reads
 * it back. The grid file (.lt1) holds columns, sort and grouping. The form file (.lt2) holds
 * hidden groups, their order and splitter sizes. Most tests save from a Window in an inner scope,
 * so it is destroyed before a fresh Window restores from the same folder. A RecordingPrompts is
 * created first in each test so every message save or restore shows is counted rather than shown.
 * Missing, damaged, oversized or foreign files must leave the defined layout, with one message for
 * each damaged file.
 */
#include "RecordingPrompts.h"

#include "widgets/ColumnChooser.h"
#include "widgets/DbGrid.h"
#include "widgets/LayoutStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The id that names both files, 1007.lt1 and 1007.lt2, and the section the form file keeps for
// this window.
const int windowId = 1007;

// A window as the notes window builds it: a grid and three groups, two of them in a splitter.
struct Window
{
    Window()
    {
        // In-memory rows whose field names match the three grid columns set below.
        rows = db::Dataset::makeMemoryTable({QStringLiteral("Date"), QStringLiteral("Notes"),
                                             QStringLiteral("Dep")});
        grid = new DbGrid(&widget);
        // Defined widths 90, 200 and 70 with Dep hidden; defined() lists the same states, so a
        // test can tell a restored layout from an untouched one.
        grid->setColumns({GridColumn::of(QStringLiteral("Date"), {}, 90),
                          GridColumn::of(QStringLiteral("Notes"), {}, 200),
                          GridColumn::of(QStringLiteral("Dep"), {}, 70).hidden()});
        grid->setDataset(rows.get());
        auto *layout = new QVBoxLayout(&widget);
        // Object names are the keys the form file uses in its Order and Hidden lines, as the files
        // written in later tests show.
        for (const char *name : {"grpTop", "grpGrid", "grpEdit"}) {
            auto *group = new QGroupBox(QString::fromLatin1(name), &widget);
            group->setObjectName(QString::fromLatin1(name));
            groups.append(group);
        }
        // Only grpGrid and grpEdit go into the splitter, so theirs are the order and sizes saved;
        // grpTop sits in the box layout above it.
        splitter = new QSplitter(Qt::Vertical, &widget);
        splitter->setObjectName(QStringLiteral("split"));
        splitter->addWidget(groups[1]);
        splitter->addWidget(groups[2]);
        layout->addWidget(groups[0]);
        layout->addWidget(splitter, 1);
        // Shown at a fixed size so the splitter has real sizes to save and compare.
        widget.resize(400, 600);
        widget.show();
    }
    // Names of the two splitter panes in their current order.
    QStringList splitterOrder() const
    {
        return {splitter->widget(0)->objectName(), splitter->widget(1)->objectName()};
    }
    // Parented to the widget, so the store goes with the window; grid, container and groups are
    // all set before the caller saves or restores.
    LayoutStore *store(const QString &folder)
    {
        auto *s = new LayoutStore(folder, windowId, &widget);
        s->setGrid(grid);
        s->setContainer(splitter);
        for (QWidget *group : groups)
            s->addGroup(group);
        return s;
    }

    QWidget widget;
    std::unique_ptr<db::Dataset> rows;
    DbGrid *grid;
    QList<QWidget *> groups;
    QSplitter *splitter;
};

// The states the constructor defines, in column order as field, width and visible.
std::vector<DbGrid::ColumnState> defined()
{
    return {{QStringLiteral("Date"), 90, true}, {QStringLiteral("Notes"), 200, true},
            {QStringLiteral("Dep"), 70, false}};
}

} // namespace

TEST(LayoutStoreTest, SavedLayoutOpensInTheNextWindowOfTheClass)
{
    QTemporaryDir dir;
    RecordingPrompts prompts;
    // Every column differs from its defined state: Dep moves first and is shown, Date is widened
    // and hidden, Notes is narrowed.
    const std::vector<DbGrid::ColumnState> arranged = {
        {QStringLiteral("Dep"), 55, true},
        {QStringLiteral("Date"), 120, false},
        {QStringLiteral("Notes"), 150, true}};
    QList<int> sizes;
    {
        // The first window lives only in this scope, so nothing it holds can reach the second.
        Window first;
        first.grid->applyColumnStates(arranged);
        first.grid->sortBy(QStringLiteral("Notes"), Qt::DescendingOrder);
        first.groups[0]->hide();
        // Moving grpEdit ahead of grpGrid changes the saved order; sizes are read back after
        // setSizes because the splitter may adjust what was asked.
        first.splitter->insertWidget(0, first.groups[2]);
        first.splitter->setSizes({300, 200});
        sizes = first.splitter->sizes();
        EXPECT_TRUE(first.store(dir.path())->save());
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("1007.lt1"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("1007.lt2"))));

    Window second;
    // Before restore the second window shows the defined layout, so the later checks prove the
    // files were read.
    EXPECT_EQ(second.grid->columnStates(), defined());
    second.store(dir.path())->restore();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_EQ(second.grid->columnStates(), arranged);
    EXPECT_EQ(second.grid->sortField(), QStringLiteral("Notes"));
    EXPECT_EQ(second.grid->sortOrder(), Qt::DescendingOrder);
    EXPECT_TRUE(second.groups[0]->isHidden());
    EXPECT_FALSE(second.groups[2]->isHidden());
    EXPECT_EQ(second.splitterOrder(),
              (QStringList{QStringLiteral("grpEdit"), QStringLiteral("grpGrid")}));
    EXPECT_EQ(second.splitter->sizes(), sizes);
    // Makes sure the compared sizes differ, so their match above cannot come from an even split.
    EXPECT_GT(sizes[0], sizes[1]);
}

TEST(LayoutStoreTest, MissingOrDamagedFilesLeaveTheDefinedLayout)
{
    struct Case {
        const char *name;
        QByteArray lt1; // empty: no file
        QByteArray lt2;
        int messages;
    };
    // messages is how many prompts restore shows: one for each damaged file, none when a file is
    // missing or holds only another window's section.
    const Case cases[] = {
        {"no files", {}, {}, 0},
        {"grid file not ini", "garbage without equals\n", {}, 1},
        {"bad column", "[Grid]\nVersion=1\nColumn=Date,wide,1\n", {}, 1},
        {"other program's file", "[Other]\nx=1\n", {}, 1},
        {"bad sizes", {}, "[1007]\nVersion=1\nOrder=grpEdit,grpGrid\nSplitter.split=a,b\n", 1},
        {"both damaged", "[Grid]\nVersion=2\n", "\xff\xfe\x00junk", 2},
        {"other window's section only", {}, "[1004]\nVersion=1\nHidden=grpTop\n", 0},
        // Read whole, one of 144 MB froze the window for seconds and took gigabytes.
        {"larger than any layout",
         "[Grid]\nVersion=1\nSortOrder=Ascending\n"
             + QByteArray("Column=Notes,300,0\n").repeated(80'000),
         {}, 1},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        RecordingPrompts prompts;
        // Writes a file only when the case gives bytes, so an empty entry means that file is
        // absent.
        const auto put = [&](const char *name, const QByteArray &data) {
            if (data.isEmpty())
                return;
            QFile file(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(data);
        };
        put("1007.lt1", c.lt1);
        put("1007.lt2", c.lt2);
        Window window;
        // The one-second bound applies to every case, the 80,000-line grid file included.
        QElapsedTimer took;
        took.start();
        window.store(dir.path())->restore();
        EXPECT_LT(took.elapsed(), 1000) << c.name;
        EXPECT_EQ(prompts.messages.size(), c.messages) << c.name;
        // Whatever went wrong, the whole layout stays defined: columns, no sort, grpTop visible
        // and the splitter in its built order.
        EXPECT_EQ(window.grid->columnStates(), defined()) << c.name;
        EXPECT_TRUE(window.grid->sortField().isEmpty()) << c.name;
        EXPECT_FALSE(window.groups[0]->isHidden()) << c.name;
        EXPECT_EQ(window.splitterOrder(),
                  (QStringList{QStringLiteral("grpGrid"), QStringLiteral("grpEdit")}))
            << c.name;
    }
}

// Grouping stored for a grid that offers none left it grouped with no control to undo it.
TEST(LayoutStoreTest, StoredGroupingIsRestoredOnlyOnAGridThatOffersGrouping)
{
    // Both passes restore the same file; they differ only in whether the grid offers grouping.
    for (const bool offered : {false, true}) {
        QTemporaryDir dir;
        RecordingPrompts prompts;
        QFile file(dir.filePath(QStringLiteral("1007.lt1")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Group=Notes stored together with a width of 250 for Notes.
        file.write("[Grid]\nVersion=1\nSortOrder=Ascending\nColumn=Notes,250,1\nGroup=Notes\n");
        file.close();
        Window window;
        window.grid->setGroupingEnabled(offered);
        window.store(dir.path())->restore();
        EXPECT_EQ(window.grid->groupFields(),
                  offered ? QStringList{QStringLiteral("Notes")} : QStringList())
            << offered;
        EXPECT_EQ(window.grid->columnStates().front().width, 250) << offered; // the rest is kept
        // Dropping unoffered grouping is silent; the file is not treated as damaged.
        EXPECT_TRUE(prompts.messages.isEmpty()) << offered;
    }
}

TEST(LayoutStoreTest, DeletingTheGridFileKeepsTheFormLayoutAndBareNamesAreHonoured)
{
    QTemporaryDir dir;
    RecordingPrompts prompts;
    {
        Window first;
        // Only Notes gets a state; the form file also records grpTop as hidden.
        first.grid->applyColumnStates({{QStringLiteral("Notes"), 100, true}});
        first.groups[0]->hide();
        first.store(dir.path())->save();
    }
    // With the grid file gone, restore still applies the form file: columns fall back to defined
    // while grpTop stays hidden.
    QFile::remove(dir.filePath(QStringLiteral("1007.lt1")));
    Window second;
    second.store(dir.path())->restore();
    EXPECT_EQ(second.grid->columnStates(), defined());
    EXPECT_TRUE(second.groups[0]->isHidden());

    // A store with another id, used only to check file names: Bare drops the extension from the
    // grid file but not from the form file.
    LayoutStore bare(dir.path(), 1001, &second.widget);
    bare.setGrid(second.grid, LayoutStore::GridFileName::Bare);
    EXPECT_EQ(bare.gridFilePath(), dir.filePath(QStringLiteral("1001")));
    EXPECT_EQ(bare.formFilePath(), dir.filePath(QStringLiteral("1001.lt2")));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST(LayoutStoreTest, SavingIntoAnUnwritableFolderSaysSo)
{
    RecordingPrompts prompts;
    Window window;
    // The folder cannot be created, so save fails and its single message names the grid file.
    EXPECT_FALSE(window.store(QStringLiteral("/nonexistent/folder"))->save());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("1007.lt1")));
}

TEST(LayoutStoreTest, GroupsInABoxLayoutTakeTheirSavedOrderAroundOtherControls)
{
    QTemporaryDir dir;
    RecordingPrompts prompts;
    // Three groups around a plain widget that is not a group; group b gets stretch 3.
    const auto build = [](QWidget &window, QList<QWidget *> &groups, QWidget *&fixed) {
        auto *layout = new QVBoxLayout(&window);
        fixed = new QWidget(&window);
        for (const char *name : {"a", "b", "c"}) {
            auto *group = new QGroupBox(&window);
            group->setObjectName(QString::fromLatin1(name));
            groups.append(group);
        }
        layout->addWidget(groups[0]);
        layout->addWidget(fixed); // not a group: stays second
        layout->addWidget(groups[1], 3);
        layout->addWidget(groups[2]);
    };
    // Object names of the layout's items from first to last; the plain widget has no name and
    // shows as an empty string.
    const auto order = [](QWidget &window) {
        QStringList names;
        for (int i = 0; i < window.layout()->count(); ++i)
            names.append(window.layout()->itemAt(i)->widget()->objectName());
        return names;
    };
    {
        QWidget window;
        QList<QWidget *> groups;
        QWidget *fixed = nullptr;
        build(window, groups, fixed);
        LayoutStore store(dir.path(), 2001, &window);
        store.setContainer(&window);
        for (QWidget *group : groups)
            store.addGroup(group);
        // Moves c to the top before saving, so the saved group order is c, a, b.
        auto *box = static_cast<QVBoxLayout *>(window.layout());
        box->removeWidget(groups[2]);
        box->insertWidget(0, groups[2]);
        ASSERT_TRUE(store.save());
    }
    QWidget window;
    QList<QWidget *> groups;
    QWidget *fixed = nullptr;
    build(window, groups, fixed);
    LayoutStore store(dir.path(), 2001, &window);
    store.setContainer(&window);
    for (QWidget *group : groups)
        store.addGroup(group);
    store.restore();
    EXPECT_TRUE(prompts.messages.isEmpty());
    // Groups take their saved order in the slots groups held (first, third, fourth) while the
    // plain widget keeps second place: c, fixed, a, b.
    EXPECT_EQ(order(window), (QStringList{QStringLiteral("c"), QString(), QStringLiteral("a"),
                                          QStringLiteral("b")}));
    auto *box = static_cast<QVBoxLayout *>(window.layout());
    // The stretch of 3 moves with b to its new place.
    EXPECT_EQ(box->stretch(box->indexOf(groups[1])), 3);
}

TEST(LayoutStoreTest, SetupDialogNamesGroupsByWhatTheyShowNeverByObjectName)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    const auto add = [&](QWidget *group, const char *name) {
        group->setObjectName(QString::fromLatin1(name));
        layout->addWidget(group);
        return group;
    };
    // grpTop is a plain widget whose text is only in labels of a nested group box; the dialog
    // lists the first three labels and then an ellipsis.
    auto *grpTop = add(new QWidget(&window), "grpTop");
    auto *fields = new QGroupBox(grpTop);
    new QLabel(QStringLiteral("Patient No."), fields);
    new QLabel(QStringLiteral("File No."), fields);
    new QLabel(QStringLiteral("First Name"), fields);
    new QLabel(QStringLiteral("Last Name"), fields);
    auto *liMatherName = add(new QWidget(&window), "liMatherName");
    new QLabel(QStringLiteral("اسم الام"), liMatherName);
    // Hidden before the dialog opens, so it is listed unchecked.
    liMatherName->hide();
    // Described by its group box title.
    add(new QGroupBox(QStringLiteral("Medicines"), &window), "grpCatalogue");
    auto *grpGrid = add(new QGroupBox(&window), "grpGrid");
    // A group holding a grid is described by its visible columns' captions: Date and Note, not the
    // hidden ID or the field name Notes.
    auto *grid = new DbGrid(grpGrid);
    grid->setColumns({GridColumn::of(QStringLiteral("Date")),
                      GridColumn::of(QStringLiteral("ID")).hidden(),
                      GridColumn::of(QStringLiteral("Notes"), QStringLiteral("Note"))});
    QWidget *given = add(new QWidget(&window), "grpGiven");

    LayoutStore store(QDir::tempPath(), 1001, &window);
    store.setContainer(&window);
    QWidget *catalogue = window.findChild<QWidget *>(QStringLiteral("grpCatalogue"));
    for (QWidget *group : {grpTop, liMatherName, catalogue, static_cast<QWidget *>(grpGrid)})
        store.addGroup(group);
    // A caption given here overrides whatever the group shows.
    store.addGroup(given, QStringLiteral("Balance"));

    std::vector<ColumnChooser::Item> listed;
    // customizeForm runs a modal dialog; the zero-delay timer fires inside its event loop, copies
    // the listed items and cancels.
    QTimer::singleShot(0, [&] {
        auto *chooser = qobject_cast<ColumnChooser *>(QApplication::activeModalWidget());
        ASSERT_TRUE(chooser);
        listed = chooser->items();
        chooser->reject();
    });
    // Cancelled, so customizeForm reports no change.
    EXPECT_FALSE(store.customizeForm());
    const std::vector<ColumnChooser::Item> expected = {
        {QStringLiteral("grpTop"), QStringLiteral("Patient No., File No., First Name, …"), true},
        {QStringLiteral("liMatherName"), QStringLiteral("اسم الام"), false},
        {QStringLiteral("grpCatalogue"), QStringLiteral("Medicines"), true},
        {QStringLiteral("grpGrid"), QStringLiteral("Date, Note"), true},
        {QStringLiteral("grpGiven"), QStringLiteral("Balance"), true},
    };
    EXPECT_EQ(listed, expected);
}

TEST(LayoutStoreTest, GroupingIsKeptAndTheNextWindowOpensWithoutFilters)
{
    QTemporaryDir dir;
    RecordingPrompts prompts;
    {
        Window first;
        first.grid->setGroupingEnabled(true);
        first.grid->groupBy(QStringLiteral("Notes"));
        first.grid->groupBy(QStringLiteral("Date"));
        // Filter row, filter text and find text are all set so the next window can be shown to
        // open without them.
        first.grid->setFilterRowVisible(true);
        first.grid->setFilterText(QStringLiteral("Notes"), QStringLiteral("x"));
        first.grid->setFindText(QStringLiteral("y"));
        EXPECT_TRUE(first.store(dir.path())->save());
    }
    Window second;
    second.grid->setGroupingEnabled(true);
    second.grid->setFilterRowVisible(true);
    second.store(dir.path())->restore();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    // Grouping comes back in the order the fields were added.
    EXPECT_EQ(second.grid->groupFields(), QStringList({"Notes", "Date"}));
    EXPECT_TRUE(second.grid->filterText(QStringLiteral("Notes")).isEmpty());
    EXPECT_TRUE(second.grid->findText().isEmpty());
    // Nothing narrows the rows after restore.
    EXPECT_FALSE(second.grid->criteria().narrows());

    // A layout written before grouping was kept restores no grouping.
    QFile old(dir.filePath(QStringLiteral("1007.lt1")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A grid file with a Column line but no Group line.
    old.write("[Grid]\nVersion=1\nSort=\nSortOrder=Ascending\nColumn=Notes,200,1\n");
    old.close();
    Window third;
    // Grouping is asked for before restore; afterwards groupFields is empty and no message is
    // shown.
    third.grid->groupBy(QStringLiteral("Date"));
    third.store(dir.path())->restore();
    EXPECT_TRUE(third.grid->groupFields().isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// A width of 1e9 pushed every other column off the screen and one of 1 or 0 left a column
// nobody could find; such widths come back within a usable range.
TEST(LayoutStoreTest, AbsurdColumnWidthsAreBroughtIntoAUsableRange)
{
    // Each width is written for Notes in turn. A width that parses is kept or clamped: 120 stays,
    // above 2000 comes back as 2000, and at or below the narrowest comes back as the narrowest.
    // nan and wide refuse the file.
    const struct
    {
        const char *width;
        int shown; // 0: the file is refused as damaged; -1: the narrowest usable width
    } cases[] = {
        {"120", 120}, {"-5", -1},      {"0", -1},  {"1", -1},       {"1000000000", 2000},
        {"1e9", 2000}, {"-1e300", -1}, {"nan", 0}, {"wide", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        QTemporaryDir dir;
        RecordingPrompts prompts;
        QFile file(dir.filePath(QStringLiteral("1007.lt1")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Notes comes first so that states.front() is the column whose width is checked.
        file.write(QByteArray("[Grid]\nVersion=1\nColumn=Notes,") + c.width
                   + ",1\nColumn=Date,90,1\nColumn=Dep,70,0\n");
        file.close();
        Window window;
        window.store(dir.path())->restore();
        if (c.shown == 0) {
            EXPECT_EQ(prompts.messages.size(), 1);
            EXPECT_EQ(window.grid->columnStates(), defined());
            continue;
        }
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
        const auto states = window.grid->columnStates();
        ASSERT_EQ(states.front().field, QStringLiteral("Notes"));
        // The narrowest is 20 or the header's minimum section size, whichever is larger; with a
        // minimum of 30, a width of 1 becomes 30.
        const int narrowest =
            std::max(20, window.grid->view()->horizontalHeader()->minimumSectionSize());
        EXPECT_EQ(states.front().width, c.shown < 0 ? narrowest : c.shown);
    }
}

// Another window's section, and another program's, are kept as they stand when a window saves
// its own: their comments and lines this program cannot read included. A file that is not text
// is left as it is and the save says so.
TEST(LayoutStoreTest, SavingOneWindowKeepsTheOtherSectionsOfItsFiles)
{
    QTemporaryDir dir;
    RecordingPrompts prompts;
    const auto put = [&dir](const char *name, const QByteArray &data) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    };
    const auto read = [&dir](const char *name) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // CRLF line ends, a comment and an unreadable line in the other window's section must all come
    // back byte for byte.
    const QByteArray otherWindow = "[1004]\r\n; kept by hand\r\nVersion=1\r\nHidden=grpTop\r\n"
                                   "a line of an older version\r\n";
    const QByteArray otherProgram = "[Other]\nx=1\n\n";
    // The form file holds two [1007] sections; after saving, only one remains.
    put("1007.lt2", otherWindow + "[1007]\nVersion=1\nOrder=grpEdit,grpGrid\nbroken line\n"
                    + "[1007]\nVersion=1\n");
    put("1007.lt1", "[Grid]\nVersion=1\nColumn=Notes,100,1\n\n" + otherProgram);
    {
        Window first;
        first.groups[0]->hide();
        first.grid->applyColumnStates({{QStringLiteral("Notes"), 150, false}});
        ASSERT_TRUE(first.store(dir.path())->save())
            << prompts.messages.join(u'\n').toStdString();
    }
    // The other window's section stays first and unchanged.
    EXPECT_TRUE(read("1007.lt2").startsWith(otherWindow)) << read("1007.lt2").toStdString();
    EXPECT_EQ(read("1007.lt2").count("[1007]"), 1);
    EXPECT_TRUE(read("1007.lt1").contains(otherProgram)) << read("1007.lt1").toStdString();
    Window second;
    second.store(dir.path())->restore();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_TRUE(second.groups[0]->isHidden());
    EXPECT_TRUE(second.grid->columnStates().front().field == QStringLiteral("Notes")
                && !second.grid->columnStates().front().visible);

    // Bytes that are not text: save refuses, names the form file in its message and leaves the
    // file as it was.
    const QByteArray notText("\xff\xfe\x00[1004]");
    put("1007.lt2", notText);
    EXPECT_FALSE(second.store(dir.path())->save());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(dir.filePath(QStringLiteral("1007.lt2"))));
    EXPECT_EQ(read("1007.lt2"), notText);
}
