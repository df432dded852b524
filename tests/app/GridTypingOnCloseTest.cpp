// Windows whose grids write each row as it is posted: typing still in a grid (a cell editor open
// or a row in edit) when the window closes, by its own Close or because another tab opens, is
// written first; a row the database refuses keeps the window open with the typing in it.
#include "accounts/TfrmLabEdit.h"
#include "app/Tfrminfo.h"
#include "catalogue/TfrmMainEdt.h"

#include "db/Connection.h"
#include "support/CellEditor.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "widgets/DbGrid.h"
#include "widgets/TabHost.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A window open on the test file, with the grid and the cell the user types in.
struct Opened
{
    QWidget *window = nullptr;
    DbGrid *grid = nullptr;
    QString table;
    QString field;
};

class GridTypingOnCloseTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        desk.open(tdb.path());
        tdb.conn().exec("Insert Into Labs (ID, LabName) Values (5, 'Crown Lab')");
        tdb.conn().exec("Insert Into LabEdit (ID, LabID, Main, sub1, Price, Days) "
                        "Values (40, 5, 'Crowns', 'Zirconia crown', 60, 3)");
        host.resize(1200, 700);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    Opened catalogue(bool notes)
    {
        TfrmMainEdt::Context context;
        context.conn = &tdb.conn();
        context.appFolder = tdb.dir().path() + u'/';
        context.reportRoot = context.appFolder;
        auto *window = new TfrmMainEdt(context);
        window->chooseGroup(QStringLiteral("Crowns"), QStringLiteral("c0"));
        if (notes)
            return {window, window->cxGrid2, QStringLiteral("SubEdit"), QStringLiteral("Notes")};
        return {window, window->grdNumbers, QStringLiteral("MainEdit"), QStringLiteral("sub1")};
    }
    Opened clinics()
    {
        Tfrminfo::Context context;
        context.conn = &tdb.conn();
        context.reportRoot = tdb.dir().path() + u'/';
        auto *window = new Tfrminfo(context);
        return {window, window->cxGrid1, QStringLiteral("Clinic"), QStringLiteral("ClinicName")};
    }
    Opened labPrices()
    {
        TfrmLabEdit::Context context;
        context.conn = &tdb.conn();
        context.appFolder = tdb.dir().path() + u'/';
        context.reportRoot = context.appFolder;
        auto *window = new TfrmLabEdit(context);
        window->chooseLab(5);
        return {window, window->cxGrid2, QStringLiteral("LabEdit"), QStringLiteral("Days")};
    }

    // Opens the window as a tab and types over the cell of its grid's current row, leaving the
    // keyboard in the cell editor (or, with Tab, in the next cell: the row stays in edit).
    Opened openAndType(const std::function<Opened(GridTypingOnCloseTest &)> &open,
                       const QString &keys, bool tabOut)
    {
        Opened opened = open(*this);
        host.addWindow(opened.window);
        return typeInto(opened, keys, tabOut) ? opened : Opened();
    }
    static bool typeInto(const Opened &opened, const QString &keys, bool tabOut)
    {
        QTableView *view = opened.grid->view();
        QLineEdit *editor = openCellEditor(
            view, view->model()->index(opened.grid->currentViewRow(),
                                       opened.grid->columnOf(opened.field)));
        if (!editor)
            return false;
        editor->selectAll();
        QTest::keyClicks(editor, keys);
        if (tabOut)
            QTest::keyClick(editor, Qt::Key_Tab);
        return true;
    }

    qlonglong currentId(const Opened &opened)
    {
        return opened.grid->dataset()->value(QStringLiteral("ID")).toLongLong();
    }
    QString stored(const Opened &opened, qlonglong id)
    {
        return tdb.conn()
            .scalar(QStringLiteral("Select %1 From %2 Where ID = :ID")
                        .arg(opened.field, opened.table),
                    {{QStringLiteral("ID"), id}})
            .toString();
    }

    TestDatabase tdb;
    db::Connection desk;
    ScriptedPrompts prompts;
    TabHost host;
};

const struct WindowCase
{
    const char *name;
    std::function<Opened(GridTypingOnCloseTest &)> open;
    const char *typed;
} windowCases[] = {
    {"treatment items", [](GridTypingOnCloseTest &t) { return t.catalogue(false); }, "Veneer"},
    {"treatment notes", [](GridTypingOnCloseTest &t) { return t.catalogue(true); }, "Shade A2"},
    {"clinics", [](GridTypingOnCloseTest &t) { return t.clinics(); }, "North Branch"},
    {"lab prices", [](GridTypingOnCloseTest &t) { return t.labPrices(); }, "9"},
};

const struct LeaveCase
{
    const char *name;
    std::function<void(TabHost &, QWidget *)> leave;
} leaveCases[] = {
    {"Close", [](TabHost &, QWidget *window) { window->close(); }},
    {"another tab", [](TabHost &host, QWidget *) { host.addWindow(new QWidget); }},
};

TEST_F(GridTypingOnCloseTest, TypingInAGrid_IsWrittenWhenTheWindowCloses)
{
    for (const WindowCase &w : windowCases) {
        for (const LeaveCase &l : leaveCases) {
            for (const bool tabOut : {false, true}) {
                SCOPED_TRACE(std::string(w.name) + ", " + l.name
                             + (tabOut ? ", row in edit" : ", cell editor open"));
                const Opened opened = openAndType(w.open, QLatin1String(w.typed), tabOut);
                ASSERT_TRUE(opened.window);
                const qlonglong id = currentId(opened);
                ASSERT_GT(id, 0);
                const QPointer<QWidget> window = opened.window;

                l.leave(host, window);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

                EXPECT_FALSE(window);
                EXPECT_EQ(stored(opened, id), QLatin1String(w.typed));
                EXPECT_TRUE(prompts.questions.isEmpty())
                    << prompts.questions.join(u'\n').toStdString();
                EXPECT_TRUE(prompts.messages.isEmpty())
                    << prompts.messages.join(u'\n').toStdString();
                host.closeAll();
            }
        }
    }
}

// Another desk changed the same cell after the window read the row: the write is refused and
// the user is asked whether to read the row again. No keeps the typing, and so the window; Yes
// shows the row as stored, to be typed over again.
TEST_F(GridTypingOnCloseTest, RowChangedAtAnotherDesk_NoKeepsTheWindowAndTheTyping_YesRereads)
{
    int desks = 0;
    for (const WindowCase &w : windowCases) {
        for (const LeaveCase &l : leaveCases) {
            SCOPED_TRACE(std::string(w.name) + ", " + l.name);
            // Values of their own, unlike what the cases before left stored.
            const QString deskValue = QString::number(70 + ++desks);
            const QString typed = QLatin1String(w.typed) + QString::number(desks);
            prompts.questions.clear();
            prompts.messages.clear();
            const Opened opened = openAndType(w.open, typed, false);
            ASSERT_TRUE(opened.window);
            const qlonglong id = currentId(opened);
            desk.exec(QStringLiteral("Update %1 Set %2 = :v Where ID = :ID")
                          .arg(opened.table, opened.field),
                      {{QStringLiteral("v"), deskValue}, {QStringLiteral("ID"), id}});
            const QPointer<QWidget> window = opened.window;

            l.leave(host, window); // "Read it again?" No
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

            ASSERT_TRUE(window);
            EXPECT_GE(host.indexOf(window), 0);
            // Asked once, whether the keyboard left the grid first or the window was closed.
            ASSERT_EQ(prompts.questions.size(), 1) << prompts.messages.join(u'\n').toStdString();
            EXPECT_TRUE(prompts.questions[0].contains(deskValue))
                << prompts.questions[0].toStdString();
            EXPECT_EQ(stored(opened, id), deskValue);
            const db::Dataset *rows = opened.grid->dataset();
            EXPECT_EQ(rows->value(opened.field).toString(), typed);
            EXPECT_EQ(rows->state(), db::Dataset::State::Edit);

            // Closing again, later, asks again; the typing is never dropped without a Yes.
            QCoreApplication::processEvents();
            const qsizetype asked = prompts.questions.size();
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(window);
            EXPECT_EQ(prompts.questions.size(), asked + 1);
            EXPECT_EQ(rows->value(opened.field).toString(), typed);

            // Yes reads the row as stored now, and what is typed over that is written.
            prompts.confirmAnswers = {true};
            QCoreApplication::processEvents();
            window->close();
            ASSERT_TRUE(window);
            EXPECT_EQ(rows->value(opened.field).toString(), deskValue);
            host.setCurrentWidget(window);
            ASSERT_TRUE(typeInto(opened, typed, false));
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(window);
            EXPECT_EQ(stored(opened, id), typed);
            host.closeAll();
        }
    }
}

} // namespace
