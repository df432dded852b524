/*
 * Tests DbGrid over a Dataset backed by a SQLite test database. The grid's sorted view and the
 * dataset's current row follow each other. A typed cell goes into the row, and the row reaches the
 * table only when it is left, focus leaves the grid or post is called. Footers, money and widths
 * are checked under a US English locale that each such test resets to C. Conflicts with rows
 * changed or deleted elsewhere are answered through RecordingPrompts. The windowed tests write the
 * same ledger into two databases, and a grid read in blocks must show, line by line, what a grid
 * over the whole read shows.
 */
#include "RecordingPrompts.h"

#include "widgets/ColumnChooser.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/GridRowsModel.h"

#include "db/Dataset.h"
#include "db/ReadAside.h"
#include "db/Statement.h"
#include "support/TestDatabase.h"
#include "support/CellEditor.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <sqlite3.h>

using db::Dataset;

namespace {

// Fixture with three Notes rows of patient 7, read in ID order. Dataset row 0 is b with VerNo 3,
// row 1 is c with a time part, and row 2 is a with VerNo 2. The grid has six columns: ID is
// hidden, PatName is locked, VerNo is summed and Posted is a check box.
class DbGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The texts b, c, a are out of alphabetical order, so sorting by Notes gives a view order
        // that differs from the dataset's. Row 1's date keeps a time with milliseconds for the
        // date test.
        for (const auto &[date, text, verNo] : {std::tuple{"2024-05-01", "b", 3},
                                                {"2024-05-02 14:05:09.120", "c", 1},
                                                {"2024-05-03", "a", 2}}) {
            tdb.conn().exec(QStringLiteral("Insert Into Notes (PatID, Date, Notes, VerNo) "
                                           "Values (7, :d, :n, :v)"),
                            {{QStringLiteral("d"), QString::fromLatin1(date)},
                             {QStringLiteral("n"), QString::fromLatin1(text)},
                             {QStringLiteral("v"), verNo}});
        }
        notes.setSql(QStringLiteral("Select * From Notes Order By ID"));
        notes.open();
        // The column order sets the editable order that Enter and Tab walk: Date, Notes, VerNo,
        // Posted. ID stays in the model though hidden, so datasetRowOfView can read it.
        grid.setColumns({
            GridColumn::of(QStringLiteral("ID")).hidden(),
            GridColumn::of(QStringLiteral("Date")).date(),
            GridColumn::of(QStringLiteral("PatName"), QStringLiteral("Name")).locked(),
            GridColumn::of(QStringLiteral("Notes"), QStringLiteral("Note")),
            GridColumn::of(QStringLiteral("VerNo"), QStringLiteral("No")).integer().sum(),
            GridColumn::of(QStringLiteral("Posted")).check(),
        });
        grid.setDataset(&notes);
        // The grid is sized and shown so that visualRect, mouse clicks and visible editors work on
        // real cells.
        grid.resize(600, 300);
        grid.show();
    }

    QTableView *view() { return grid.view(); }
    int column(const char *field) { return grid.columnOf(QString::fromLatin1(field)); }
    // Reads the field straight from the table, past the dataset, so a test can tell what was
    // posted from what is only being typed. The field name is pasted into the SQL, so only literal
    // column names are passed here.
    QString stored(qlonglong id, const char *field)
    {
        return tdb.conn()
            .scalar(QStringLiteral("Select %1 From Notes Where ID=:id").arg(QLatin1String(field)),
                    {{QStringLiteral("id"), id}})
            .toString();
    }
    // The dataset row shown in the view's current row.
    int datasetRowOfView()
    {
        // Goes through the hidden ID column because a sorted view's row numbers differ from the
        // dataset's. find then returns the dataset row that holds that ID.
        const QModelIndex current = view()->currentIndex();
        const qlonglong id = current.siblingAtColumn(column("ID")).data(Qt::EditRole).toLongLong();
        return notes.find(QStringLiteral("ID"), id);
    }
    // Makes the cell current, opens its editor and returns the first visible line edit in the
    // viewport whose parent is not a spin box, such as the field inside a spin-box editor. Returns
    // nullptr when no such editor is open.
    QLineEdit *openEditor(int viewRow, const char *field)
    {
        const QModelIndex index = view()->model()->index(viewRow, column(field));
        view()->setCurrentIndex(index);
        view()->edit(index);
        for (QLineEdit *edit : view()->viewport()->findChildren<QLineEdit *>()) {
            if (edit->isVisible() && !qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
                return edit;
        }
        return nullptr;
    }

    // Declared in this order so that members are destroyed in reverse: the grid goes before the
    // dataset it points at, and the dataset before the connection it uses.
    TestDatabase tdb;
    Dataset notes{&tdb.conn()};
    DbGrid grid;
};

} // namespace

TEST_F(DbGridTest, SelectionFollowsTheDatasetBothWaysEvenWhenSorted)
{
    grid.sortBy(QStringLiteral("Notes"), Qt::AscendingOrder); // a, b, c: view order differs
    // Dataset rows 2, 0 and 1 hold a, b and c, so each moveTo lands on a different view row. Each
    // time the view must follow with exactly one selected row.
    for (int row : {2, 0, 1}) {
        notes.moveTo(row);
        EXPECT_EQ(datasetRowOfView(), row);
        EXPECT_EQ(view()->selectionModel()->selectedRows().size(), 1);
    }
    // The other way round: making a view row current must move the dataset to the same record.
    for (int viewRow : {0, 2, 1}) {
        view()->setCurrentIndex(view()->model()->index(viewRow, column("Notes")));
        EXPECT_EQ(notes.value(QStringLiteral("Notes")).toString(),
                  view()->currentIndex().data().toString());
    }
    grid.setMultiSelect(true);
    view()->selectAll();
    // All three view rows are selected and view row 1 (b) is deselected.
    view()->selectionModel()->select(view()->model()->index(1, 0),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    // selectedRows answers in dataset rows, in ascending order: a is dataset row 2 and c is
    // dataset row 1, giving {1, 2}.
    EXPECT_EQ(grid.selectedRows(), (QList<int>{1, 2})); // view rows a and c

    // Sorting is the grid's own: the dataset keeps its order.
    EXPECT_EQ(notes.value(0, QStringLiteral("Notes")).toString(), QStringLiteral("b"));
    EXPECT_EQ(grid.sortField(), QStringLiteral("Notes"));
}

// Return puts the text into the dataset row, which enters Edit, but the table keeps b until the
// row is left.
TEST_F(DbGridTest, EditIsPostedWhenTheRowIsLeftAndWrittenToTheTable)
{
    QSignalSpy posted(&grid, &DbGrid::rowPosted);
    const qlonglong id = notes.value(0, QStringLiteral("ID")).toLongLong();
    QLineEdit *editor = openEditor(0, "Notes");
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("changed"));
    QTest::keyClick(editor, Qt::Key_Return); // into the row, on to the next cell
    EXPECT_EQ(notes.state(), Dataset::State::Edit);
    EXPECT_EQ(stored(id, "Notes"), QStringLiteral("b"));

    // Moving to another row is what posts: the dataset is on row 1 in Browse, the table holds the
    // new text, and rowPosted fired once, for dataset row 0.
    view()->setCurrentIndex(view()->model()->index(1, column("Notes")));
    EXPECT_EQ(notes.state(), Dataset::State::Browse);
    EXPECT_EQ(notes.currentRow(), 1);
    EXPECT_EQ(stored(id, "Notes"), QStringLiteral("changed"));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0][0].toInt(), 0);
}

TEST_F(DbGridTest, FocusLeavingTheGridPostsTheRow)
{
    // A second focus target in the same window. The window is made active so that setFocus really
    // moves focus in the test.
    QLineEdit other(&grid);
    other.show();
    QApplication::setActiveWindow(&grid);
    const qlonglong id = notes.value(0, QStringLiteral("ID")).toLongLong();
    QLineEdit *editor = openEditor(0, "Notes");
    ASSERT_TRUE(editor);
    editor->setFocus();
    editor->setText(QStringLiteral("by focus"));
    // Focus leaves the editor without any key being pressed. The grid must commit the text and
    // post the row on its own.
    other.setFocus();
    // If the platform gives no focus, the later checks would prove nothing, so the test stops
    // here.
    ASSERT_EQ(QApplication::focusWidget(), &other) << "the platform gave no focus";
    EXPECT_EQ(stored(id, "Notes"), QStringLiteral("by focus"));
    EXPECT_EQ(notes.state(), Dataset::State::Browse);
}

TEST_F(DbGridTest, EscCancelsTheRowsEdit)
{
    const qlonglong id = notes.value(0, QStringLiteral("ID")).toLongLong();
    QLineEdit *editor = openEditor(0, "Notes");
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("first"));
    // Tab commits the cell and moves on, leaving the row in Edit with no editor open. Esc on the
    // view then cancels the whole row back to b.
    QTest::keyClick(editor, Qt::Key_Tab);
    QTest::keyClick(view(), Qt::Key_Escape);
    EXPECT_EQ(notes.state(), Dataset::State::Browse);
    EXPECT_EQ(notes.value(QStringLiteral("Notes")).toString(), QStringLiteral("b"));

    editor = openEditor(0, "Notes"); // and inside an open editor
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("second"));
    // This time Esc is pressed inside the editor, and the row had no other change. So the row
    // returns to Browse and nothing reaches the table.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(notes.state(), Dataset::State::Browse);
    EXPECT_EQ(notes.value(QStringLiteral("Notes")).toString(), QStringLiteral("b"));
    EXPECT_EQ(stored(id, "Notes"), QStringLiteral("b"));
}

TEST_F(DbGridTest, EscInAnEditorDropsThatCellOnlyAndASecondEscTheRow)
{
    QLineEdit *editor = openEditor(0, "Notes");
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("kept"));
    QTest::keyClick(editor, Qt::Key_Tab);
    // Tab from Notes goes to VerNo, the next editable column.
    ASSERT_EQ(view()->currentIndex().column(), column("VerNo"));
    editor = openEditor(0, "VerNo");
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("99"));
    // The first Esc drops only the 99 typed in VerNo. Notes keeps kept, VerNo stays 3 and the row
    // stays in Edit.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(notes.state(), Dataset::State::Edit);
    EXPECT_EQ(notes.value(QStringLiteral("Notes")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(notes.value(QStringLiteral("VerNo")).toInt(), 3);

    // A second Esc, on the view with no editor open, cancels the row and brings back b.
    QTest::keyClick(view(), Qt::Key_Escape);
    EXPECT_EQ(notes.state(), Dataset::State::Browse);
    EXPECT_EQ(notes.value(QStringLiteral("Notes")).toString(), QStringLiteral("b"));
}

// A window that answers a committed cell with a modal dialog (a look-up's choice, a question):
// the dialog takes the focus, and its event loop closes the editor the key was typed in.
TEST_F(DbGridTest, DialogOpenedWhileCommittingACellNeverUsesTheClosedEditor)
{
    QApplication::setActiveWindow(&grid);
    int dialogs = 0;
    // Runs a modal dialog nested inside whatever signal calls it. The zero timer moves focus into
    // the dialog's line edit, lets events run so the cell editor loses focus, and then accepts, so
    // exec returns.
    const auto ask = [&] {
        QDialog dialog(&grid);
        QLineEdit answer(&dialog);
        QTimer::singleShot(0, &dialog, [&] {
            dialog.activateWindow();
            QApplication::setActiveWindow(&dialog);
            answer.setFocus();
            QApplication::processEvents();
            dialog.accept();
        });
        dialog.exec();
        ++dialogs;
    };
    // First hooked to the delegate's commitData, so the dialog opens in the middle of the editor's
    // own commit.
    const QMetaObject::Connection onCommit =
        QObject::connect(view()->itemDelegate(), &QAbstractItemDelegate::commitData, &grid, ask);
    QSignalSpy committed(&grid, &DbGrid::cellCommitted);

    struct Case {
        Qt::Key key;
        const char *typed;
        const char *nextField;
    };
    // For Return and Tab alike, the typed text must reach the row and the current cell must move
    // on to VerNo, although the dialog took the focus mid-commit.
    for (const Case &c : {Case{Qt::Key_Return, "by enter", "VerNo"},
                          Case{Qt::Key_Tab, "by tab", "VerNo"}}) {
        QLineEdit *editor = openEditor(0, "Notes");
        ASSERT_TRUE(editor);
        editor->setFocus();
        editor->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(editor, c.key);
        QApplication::processEvents();
        EXPECT_EQ(notes.value(QStringLiteral("Notes")).toString(), QString::fromLatin1(c.typed));
        EXPECT_EQ(view()->currentIndex().column(), column(c.nextField));
    }
    // Dialogs are only bounded below, as commitData may fire more than once for a key.
    // cellCommitted must fire exactly once per key, and its second argument names the field.
    EXPECT_GE(dialogs, 2);
    ASSERT_EQ(committed.size(), 2);
    EXPECT_EQ(committed[1][1].toString(), QStringLiteral("Notes"));

    // The look-up's hook: a dialog opened there meets a closed editor.
    QObject::disconnect(onCommit);
    // Now the dialog opens from cellCommitted, after the grid has closed the editor.
    QObject::connect(&grid, &DbGrid::cellCommitted, &grid, ask);
    QLineEdit *editor = openEditor(1, "Notes");
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("looked up"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(notes.value(QStringLiteral("Notes")).toString(), QStringLiteral("looked up"));
    // The row that was typed in this way must still post cleanly.
    ASSERT_TRUE(grid.post());
}

TEST_F(DbGridTest, EnterAndTabMoveThroughEditableCellsAndPostAtTheRowsEnd)
{
    // Editable cells in order: Date, Notes, VerNo, Posted (ID hidden, PatName read-only).
    struct Case {
        const char *from;
        Qt::Key key;
        int expectRowDelta;
        const char *expectField;
    };
    // Each case starts on view row 0 in Browse, and the key goes to the view with no editor open.
    const Case cases[] = {
        {"Date", Qt::Key_Return, 0, "Notes"},
        {"Notes", Qt::Key_Tab, 0, "VerNo"},
        {"VerNo", Qt::Key_Return, 0, "Posted"},
        {"Posted", Qt::Key_Tab, 1, "Date"},
        {"Notes", Qt::Key_Backtab, 0, "Date"},
    };
    for (const Case &c : cases) {
        view()->setCurrentIndex(view()->model()->index(0, column(c.from)));
        // Backtab comes as Shift with the key, as a keyboard sends it.
        QTest::keyClick(view(), c.key,
                        c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        // Because every case starts on row 0, expectRowDelta is also the expected row. Only Tab
        // from Posted, the last editable cell, wraps to Date of row 1 and moves the dataset with
        // it.
        EXPECT_EQ(view()->currentIndex().row(), c.expectRowDelta) << c.from;
        EXPECT_EQ(view()->currentIndex().column(), column(c.expectField)) << c.from;
        EXPECT_EQ(notes.currentRow(), c.expectRowDelta) << c.from;
    }

    // Past the last cell of an edited row: posted, then the next row.
    QLineEdit *editor = openEditor(1, "VerNo");
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("42"));
    // Return commits 42 and moves to Posted. Tab from Posted passes the row's end, which posts row
    // 1 to the table and moves on to row 2.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(view(), Qt::Key_Tab);
    EXPECT_EQ(notes.currentRow(), 2);
    EXPECT_EQ(stored(notes.value(1, QStringLiteral("ID")).toLongLong(), "VerNo"),
              QStringLiteral("42"));
}

TEST_F(DbGridTest, AppendOnLastRowOnlyWhenTheConditionAllows)
{
    QSignalSpy appended(&grid, &DbGrid::rowAppended);
    // Return on the last row's last cell appends only when the condition allows. The first pass
    // refuses and leaves three rows; the second adds a fourth row.
    for (bool allowed : {false, true}) {
        grid.setAppendOnLastRow(true, [&] { return allowed; });
        view()->setCurrentIndex(view()->model()->index(2, column("Posted")));
        QTest::keyClick(view(), Qt::Key_Return);
        EXPECT_EQ(notes.rowCount(), allowed ? 4 : 3);
    }
    // rowAppended fires once, for the allowed pass. That row is then in Insert with its Date cell
    // current.
    ASSERT_EQ(appended.size(), 1);
    EXPECT_EQ(notes.state(), Dataset::State::Insert);
    EXPECT_EQ(view()->currentIndex().row(), 3);
    EXPECT_EQ(view()->currentIndex().column(), column("Date"));
}

// A row appended and left without typing stores nothing, however it is left; the window's own
// defaults (here the patient) do not make it a record, a typed cell does.
TEST_F(DbGridTest, AppendedRowIsStoredOnlyWhenTyped)
{
    // A second focus target, used by the case that leaves the appended row by focus.
    QLineEdit other(&grid);
    other.show();
    QApplication::setActiveWindow(&grid);
    // Fills PatID on every append, as a window's own defaults would. The test checks that this
    // alone does not make the row a record.
    QObject::connect(&grid, &DbGrid::rowAppended, &grid,
            [this] { notes.setValue(QStringLiteral("PatID"), 7); });
    // Clicks the Notes cell of a row with the real mouse, then processes events so the grid reacts
    // to the row change.
    const auto clickRow = [this](int row) {
        const QRect cell = view()->visualRect(view()->model()->index(row, column("Notes")));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
    };
    // Three ways of leaving an untouched appended row, each of which must drop it, and one typed
    // row, which must be stored.
    const struct
    {
        const char *how;
        const char *typed;
        std::function<void()> leave;
    } cases[] = {
        {"click on another row", nullptr, [&] { clickRow(1); }},
        {"focus out of the grid", nullptr, [&] { other.setFocus(); }},
        {"append again", nullptr, [&] { grid.appendRow(); grid.cancel(); }},
        {"typed, then click on another row", "typed", [&] { clickRow(1); }},
    };
    // The number of rows expected both in the table and in the dataset: three to start, plus one
    // for each typed case.
    int stored = 3;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        // Focus goes to the view in every round, so that leaving by focusing the other edit is a
        // real change of focus.
        view()->setFocus();
        ASSERT_TRUE(grid.appendRow());
        if (c.typed) {
            QLineEdit *editor = openEditor(3, "Notes");
            ASSERT_TRUE(editor);
            editor->setText(QString::fromLatin1(c.typed));
            QTest::keyClick(editor, Qt::Key_Return);
            ++stored;
        }
        c.leave();
        EXPECT_EQ(notes.state(), Dataset::State::Browse);
        EXPECT_EQ(tdb.conn().scalar(QStringLiteral("Select Count(*) From Notes")).toInt(), stored);
        EXPECT_EQ(notes.rowCount(), stored);
        // After a row is dropped, the view's current row must still map to the dataset's current
        // row.
        EXPECT_EQ(datasetRowOfView(), notes.currentRow());
    }
    // Row 1 is still c, so no dropped row took its place. The typed row was stored with PatID 7
    // from the rowAppended handler.
    EXPECT_EQ(notes.value(1, QStringLiteral("Notes")).toString(), QStringLiteral("c"));
    EXPECT_EQ(tdb.conn().scalar(QStringLiteral("Select PatID From Notes Where Notes='typed'"))
                  .toInt(),
              7);
}

// Enter (or Tab) past the last row appends a row with its first editor open; keying on through
// its cells without typing leaves it a row nobody typed in. Past its last cell it is dropped,
// and the grid rests on the last stored row: it never jumps to another row with an editor open,
// where the next thing typed would land.
TEST_F(DbGridTest, KeyingThroughAnAppendedRowWithoutTyping_StoresNothingAndStaysAtTheEnd)
{
    QApplication::setActiveWindow(&grid);
    grid.setAppendOnLastRow(true);
    QSignalSpy posted(&grid, &DbGrid::rowPosted);
    // Once for each key. Each round must leave three stored rows, so that row 2 is again the last
    // row in the next round.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Enter");
        view()->setFocus();
        // Posted on row 2 is the last editable cell of the last row, so the key appends a row.
        view()->setCurrentIndex(view()->model()->index(2, column("Posted")));
        QTest::keyClick(view(), key);
        ASSERT_EQ(notes.state(), Dataset::State::Insert);
        // Date, Note, No and Posted of the new row, then past its end.
        for (int cell = 0; cell < 4; ++cell) {
            // The key goes to whatever holds focus, an open editor if there is one, as a typed key
            // would.
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : view(), key);
            QApplication::processEvents();
        }
        EXPECT_EQ(posted.size(), 0);
        EXPECT_EQ(tdb.conn().scalar(QStringLiteral("Select Count(*) From Notes")).toInt(), 3);
        EXPECT_EQ(notes.rowCount(), 3);
        EXPECT_EQ(notes.state(), Dataset::State::Browse);
        EXPECT_EQ(notes.currentRow(), 2);
        EXPECT_EQ(datasetRowOfView(), 2);
        EXPECT_EQ(QApplication::focusWidget(), view()); // no cell editor open
    }
}

TEST_F(DbGridTest, CheckBoxStoresZeroAndOne)
{
    const qlonglong id = notes.value(0, QStringLiteral("ID")).toLongLong();
    view()->setCurrentIndex(view()->model()->index(0, column("Posted")));
    // From the empty starting value, three presses of Space give 1, 0, 1. Each value must be held
    // as a LongLong, not as a bool.
    for (int expected : {1, 0, 1}) {
        QTest::keyClick(view(), Qt::Key_Space);
        const QVariant value = notes.value(QStringLiteral("Posted"));
        EXPECT_EQ(value.typeId(), QMetaType::LongLong);
        EXPECT_EQ(value.toLongLong(), expected);
    }
    ASSERT_TRUE(grid.post());
    // SQLite's typeof confirms that the column stored an integer 1, not text or a real.
    EXPECT_EQ(tdb.conn()
                  .scalar(QStringLiteral("Select typeof(Posted) || ':' || Posted From Notes "
                                         "Where ID=:id"),
                          {{QStringLiteral("id"), id}})
                  .toString(),
              QStringLiteral("integer:1"));
}

TEST_F(DbGridTest, FooterSumFollowsFilterAndEdits)
{
    // VerNo sums to 3 + 1 + 2 = 6.
    EXPECT_EQ(grid.footerText(QStringLiteral("VerNo")), QStringLiteral("6"));
    notes.setFilter([](const Dataset::RowView &row) {
        return row.value(QStringLiteral("VerNo")).toInt() > 1;
    });
    // The filter keeps VerNo 3 and 2, so the sum is 5.
    EXPECT_EQ(grid.footerText(QStringLiteral("VerNo")), QStringLiteral("5"));
    // setValue changes the current row, b with VerNo 3, to 10. The footer follows before any post:
    // 10 + 2 = 12.
    notes.setValue(QStringLiteral("VerNo"), 10);
    EXPECT_EQ(grid.footerText(QStringLiteral("VerNo")), QStringLiteral("12"));
    // Notes has no sum, so its footer text is empty.
    EXPECT_TRUE(grid.footerText(QStringLiteral("Notes")).isEmpty());
}

TEST(DbGridMoney, CellsToTheCentGroupedAndFootersAddedExactly)
{
    // A fixed locale makes the grouping commas and the decimal point known. The last line of the
    // test puts the default back to C.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A two-field table in memory, filled by field position.
    auto rows = Dataset::makeMemoryTable({QStringLiteral("Dep"), QStringLiteral("Units")});
    // Doubles whose plain sum carries binary noise: 1242950.9900000002.
    for (const double dep : {1234567.89, 0.1, 0.2, 8382.8}) {
        rows->append();
        rows->setValue(0, dep);
        rows->setValue(1, 0.1);
        rows->post();
    }
    DbGrid grid;
    grid.setColumns(
        {GridColumn::of(QStringLiteral("Dep"), QStringLiteral("Deposit"), 40).money().sum(),
         GridColumn::of(QStringLiteral("Units")).sum()});
    grid.setDataset(rows.get());

    EXPECT_EQ(grid.displayText(0, QStringLiteral("Dep")), QStringLiteral("1,234,567.89"));
    // The money footer shows the total to the cent, 1,242,950.99, without the double's noise.
    EXPECT_EQ(grid.footerText(QStringLiteral("Dep")), QStringLiteral("1,242,950.99"));
    EXPECT_EQ(grid.footerText(QStringLiteral("Units")), QStringLiteral("0.4"));
    // The defined 40 pixels give way to a nine-digit amount.
    const int needed =
        grid.view()->fontMetrics().horizontalAdvance(QStringLiteral("-999,999,999.99"));
    // needed is the width of a nine-digit negative amount in the view's font. The Dep section must
    // be wider than that, although the column was defined as 40 pixels.
    EXPECT_GT(grid.view()->horizontalHeader()->sectionSize(0), needed);
    QLocale::setDefault(QLocale::c());
}

// A footer whose sum is wider than its column widens the column, also after the user narrowed
// it, and so does a group's footer where the grand total is small: a sum is shown whole, never as
// its last digits.
TEST(DbGridMoney, FooterWiderThanItsColumn_WidensTheColumn)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Grand total: five rows of 999,999,999,999.99 make 4,999,999,999,999.95. Grouped: group b's
    // three negative rows make -2,999,999,999,999.97, while the grand total is only
    // -999,999,999,999.99, so group b's footer is the widest.
    const struct
    {
        const char *name;
        double second; // the Dep of the second group's rows
        bool grouped;
        const char *widest;
    } cases[] = {
        {"grand total", 999999999999.99, false, "4,999,999,999,999.95"},
        {"group total", -999999999999.99, true, "-2,999,999,999,999.97"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto rows = Dataset::makeMemoryTable(
            {QStringLiteral("Dep"), QStringLiteral("Units"), QStringLiteral("Kind")});
        for (int i = 0; i < 5; ++i) {
            rows->append();
            rows->setValue(0, i < 2 ? 999999999999.99 : c.second);
            rows->setValue(1, 1);
            rows->setValue(2, i < 2 ? QStringLiteral("a") : QStringLiteral("b"));
            rows->post();
        }
        DbGrid grid;
        grid.setColumns(
            {GridColumn::of(QStringLiteral("Dep"), QStringLiteral("Deposit"), 40).money().sum(),
             GridColumn::of(QStringLiteral("Units"), QStringLiteral("Units"), 30).sum(),
             GridColumn::of(QStringLiteral("Kind"))});
        grid.setDataset(rows.get());
        if (c.grouped)
            grid.setGroupFields({QStringLiteral("Kind")});
        grid.resize(600, 300);
        grid.show();
        // Waits until the window is on screen, so the header sections have been laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        QHeaderView *header = grid.view()->horizontalHeader();
        const int unitsWidth = header->sectionSize(1);
        QFont bold = grid.font();
        bold.setBold(true);
        // The widest footer text is measured in the grid's font made bold, plus 9 pixels.
        const int needed =
            QFontMetrics(bold).horizontalAdvance(QString::fromLatin1(c.widest)) + 9;
        // Polls up to 100 times, 20 ms apart, because the widening may happen only after later
        // events.
        const auto widened = [&] {
            for (int wait = 0; wait < 100 && header->sectionSize(0) < needed; ++wait)
                QTest::qWait(20);
            return header->sectionSize(0) >= needed;
        };
        // Checked once when the grid is shown, and again after the user narrows the column back to
        // 40: the grid must widen it again.
        for (const char *step : {"shown", "narrowed by the user"}) {
            SCOPED_TRACE(step);
            EXPECT_TRUE(widened()) << header->sectionSize(0) << " < " << needed;
            header->resizeSection(0, 40);
        }
        // A sum that fits leaves its column as it was.
        EXPECT_EQ(header->sectionSize(1), unitsWidth);
    }
    QLocale::setDefault(QLocale::c());
}

// A total typed by hand is kept to the cent, rounded once from every digit typed; a price per
// tooth and a quantity keep what was typed.
TEST(DbGridMoney, TypedTotalsKeptToTheCentPricesAndQuantitiesAsTyped)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto rows = Dataset::makeMemoryTable(
        {QStringLiteral("Total"), QStringLiteral("Price"), QStringLiteral("Qnty")});
    // One empty row, posted, to type into.
    rows->append();
    rows->post();
    DbGrid grid;
    grid.setColumns({GridColumn::of(QStringLiteral("Total")).money().sum(),
                     GridColumn::of(QStringLiteral("Price")).price(),
                     GridColumn::of(QStringLiteral("Qnty")).number()});
    grid.setDataset(rows.get());
    grid.show();
    // 10.005 as a double lies just below 10.005, so rounding the double would give 10.0. The typed
    // digits give 10.01. -2.675 becomes -2.68 and 123456789.995 becomes 123456790.0. Empty text
    // stores null, and Price and Qnty keep every digit typed.
    const struct
    {
        const char *field;
        const char *typed;
        QVariant kept;
    } cases[] = {
        {"Total", "10.005", 10.01},       {"Total", "10.0049", 10.0},
        {"Total", "-2.675", -2.68},       {"Total", "123456789.995", 123456790.0},
        {"Total", "", QVariant()},        {"Price", "0.0125", 0.0125},
        {"Price", "10.005", 10.005},      {"Qnty", "1000.5", 1000.5},
    };
    QTableView *view = grid.view();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        const QModelIndex index =
            view->model()->index(0, grid.columnOf(QString::fromLatin1(c.field)));
        QLineEdit *editor = openCellEditor(view, index);
        ASSERT_TRUE(editor);
        editor->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        const QVariant kept = rows->value(0, QString::fromLatin1(c.field));
        EXPECT_EQ(kept.isNull(), c.kept.isNull());
        if (!c.kept.isNull()) {
            EXPECT_DOUBLE_EQ(kept.toDouble(), c.kept.toDouble());
        }
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(DbGridTest, RowDeletedElsewhereIsSaidToBeGoneAndIsNeverInsertedAgain)
{
    RecordingPrompts prompts;
    prompts.answer = false; // keep the typing
    const qlonglong id = notes.value(0, QStringLiteral("ID")).toLongLong();
    QLineEdit *editor = openEditor(0, "Notes");
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("kept"));
    // Return leaves the row in Edit. The row is then deleted from the table behind the dataset.
    QTest::keyClick(editor, Qt::Key_Return);
    tdb.conn().exec(QStringLiteral("Delete From Notes Where ID=:id"), {{QStringLiteral("id"), id}});

    // Clicking another row tries to post row 0, finds it gone and asks once. Answered false, the
    // grid stays on row 0 in Edit, with the typing and the selection kept.
    const QRect other = view()->visualRect(view()->model()->index(2, column("Notes")));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, other.center());
    QApplication::processEvents();
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("deleted")))
        << prompts.questions[0].toStdString();
    EXPECT_EQ(notes.state(), Dataset::State::Edit);
    EXPECT_EQ(notes.currentRow(), 0);
    EXPECT_EQ(datasetRowOfView(), 0);
    EXPECT_EQ(grid.selectedRows(), QList<int>{0});
    EXPECT_EQ(notes.value(QStringLiteral("Notes")).toString(), QStringLiteral("kept"));

    EXPECT_FALSE(grid.post()); // an explicit post says so too, and this time the row leaves
    prompts.answer = true;
    // Answered true, the post still fails but drops the row. That makes three questions in all,
    // one for each attempt; the dataset and the table both hold two rows, and kept was never
    // inserted.
    EXPECT_FALSE(grid.post());
    EXPECT_EQ(prompts.questions.size(), 3);
    EXPECT_EQ(notes.state(), Dataset::State::Browse);
    EXPECT_EQ(notes.rowCount(), 2);
    EXPECT_EQ(tdb.conn().scalar(QStringLiteral("Select Count(*) From Notes")).toInt(), 2);
    EXPECT_EQ(
        tdb.conn().scalar(QStringLiteral("Select Count(*) From Notes Where Notes='kept'")).toInt(),
        0);
}

TEST_F(DbGridTest, RowChangedAtAnotherDeskIsNotWrittenOverAndCanBeReadAgain)
{
    RecordingPrompts prompts;
    const qlonglong id = notes.value(0, QStringLiteral("ID")).toLongLong();
    // A second connection to the same database file changes the row after the dataset has read it,
    // as another desk would.
    db::Connection desk;
    desk.open(tdb.path());
    desk.exec(QStringLiteral("Update Notes Set Notes='from the desk' Where ID=:id"),
              {{QStringLiteral("id"), id}});

    // First answered no: the typing stays, the row stays in Edit and is cancelled here by hand.
    // Then answered yes: the row is read again and returns to Browse with the desk's text.
    for (const bool readAgain : {false, true}) {
        SCOPED_TRACE(readAgain);
        prompts.answer = readAgain;
        QLineEdit *editor = openEditor(0, "Notes");
        ASSERT_TRUE(editor);
        editor->setText(QStringLiteral("typed here"));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_FALSE(grid.post());
        ASSERT_FALSE(prompts.questions.isEmpty());
        // The question quotes the other desk's value after the column's caption, Note.
        EXPECT_TRUE(prompts.questions.last().contains(QStringLiteral("Note from the desk")))
            << prompts.questions.last().toStdString();
        EXPECT_EQ(stored(id, "Notes"), QStringLiteral("from the desk"));
        EXPECT_EQ(notes.value(QStringLiteral("Notes")).toString(),
                  readAgain ? QStringLiteral("from the desk") : QStringLiteral("typed here"));
        EXPECT_EQ(notes.state(), readAgain ? Dataset::State::Browse : Dataset::State::Edit);
        if (!readAgain)
            notes.cancel();
    }
    // Read again, the row takes an edit of its own.
    QLineEdit *editor = openEditor(0, "VerNo");
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("9"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Once read again, the row posts an edit of its own: VerNo becomes 9 and the desk's Notes
    // stays.
    EXPECT_TRUE(grid.post());
    EXPECT_EQ(stored(id, "VerNo"), QStringLiteral("9"));
    EXPECT_EQ(stored(id, "Notes"), QStringLiteral("from the desk"));
}

TEST_F(DbGridTest, DatesShowInTheLocalesShortFormatAndKeepTheirTimeWhenUnchanged)
{
    // Row 1's date in the locale's short format. The format must show a four-digit year.
    const QString expected = QLocale().toString(QDate(2024, 5, 2), DateEdit::shortFormat());
    EXPECT_EQ(grid.displayText(1, QStringLiteral("Date")), expected);
    EXPECT_TRUE(DateEdit::shortFormat().contains(QStringLiteral("yyyy")));

    const QModelIndex index = view()->model()->index(1, column("Date"));
    view()->setCurrentIndex(index);
    view()->edit(index);
    // The Date column opens a DateEdit, found among the viewport's children.
    auto *editor = view()->viewport()->findChild<DateEdit *>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->date(), QDate(2024, 5, 2));
    // Return without changing the date must leave the stored text as it was, time and milliseconds
    // included, and the row in Browse.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(notes.value(1, QStringLiteral("Date")).toString(),
              QStringLiteral("2024-05-02 14:05:09.120"));
    EXPECT_EQ(notes.state(), Dataset::State::Browse);
}

TEST_F(DbGridTest, EmptyGridStillFollowsAndShowsItsText)
{
    grid.setEmptyText(QStringLiteral("No notes"));
    // A filter that refuses every row leaves the view with no rows and a footer of 0.
    notes.setFilter([](const Dataset::RowView &) { return false; });
    EXPECT_EQ(view()->model()->rowCount(), 0);
    EXPECT_EQ(grid.footerText(QStringLiteral("VerNo")), QStringLiteral("0"));
    notes.clearFilter();
    // After the filter is cleared, the view's current row and the dataset's current row agree
    // again.
    EXPECT_EQ(datasetRowOfView(), notes.currentRow());
}

TEST_F(DbGridTest, ColumnChooserHidesAndOrdersColumns)
{
    // The chooser runs modally inside chooseColumns; the timer acts on it once it is open.
    QTimer::singleShot(0, [] {
        auto *chooser = qobject_cast<ColumnChooser *>(QApplication::activeModalWidget());
        ASSERT_TRUE(chooser);
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("اعداد شكل الجدول"));
        // The list follows the column order: ID, Date, PatName, Notes, and so on.
        chooser->list()->item(1)->setCheckState(Qt::Unchecked); // Date
        chooser->list()->setCurrentRow(3);                      // Notes up front
        // Three moves up carry Notes from place 3 to place 0. ID, Date and PatName each move down
        // one place, so Date ends at index 2, hidden and still 100 wide.
        chooser->moveCurrent(-1);
        chooser->moveCurrent(-1);
        chooser->moveCurrent(-1);
        chooser->accept();
    });
    ASSERT_TRUE(grid.chooseColumns());
    const auto states = grid.columnStates();
    ASSERT_EQ(states.size(), 6u);
    EXPECT_EQ(states[0].field, QStringLiteral("Notes"));
    EXPECT_EQ(states[2].field, QStringLiteral("Date"));
    EXPECT_FALSE(states[2].visible);
    EXPECT_EQ(states[2].width, 100);
    EXPECT_TRUE(view()->isColumnHidden(column("Date")));
}

namespace {

// The same ledger rows, each copy in a file of its own, in a grid over the whole read and in one
// over a list read in blocks, whose sort, find text, filters and groups the engine works out.
// Read in parts, the keys are spread wide and the list names its table: a view's keys are then
// read in stretches of the key side by side and merged.
class WindowedGridTest : public ::testing::Test
{
protected:
    // Set by the derived fixture before SetUp. It spreads the keys a hundred apart and names the
    // table in the window.
    bool inParts = false;
    // The key of the n-th row written.
    qint64 id(int n) const { return inParts ? qint64(n) * 100 : n; }

    // One copy of the ledger: its own database file, its Accounts dataset, an in-memory names
    // table for the PatID look-up, and the grid. Each Side is held by unique_ptr, so growing sides
    // never moves a Side that a grid points into.
    struct Side
    {
        TestDatabase tdb;
        Dataset rows{&tdb.conn()};
        std::unique_ptr<Dataset> names = Dataset::makeMemoryTable(
            {QStringLiteral("ID"), QStringLiteral("Name")});
        DbGrid grid;
    };

    static constexpr int Rows = 2000;

    void SetUp() override
    {
        // Names that differ only in case, including a letter beyond ASCII, and names in another
        // script, for the case-folded sorts and finds.
        const QString accounts[] = {QStringLiteral("name 3"), QStringLiteral("Name 3"),
                                    QStringLiteral("NAME 1"), QStringLiteral("حساب"),
                                    QStringLiteral("حساب نقدي"), QStringLiteral("Ärzte"),
                                    QStringLiteral("ärzte"), QStringLiteral("rent")};
        const QString patients[] = {QStringLiteral("Zed"), QStringLiteral("alpha"),
                                    QStringLiteral("Бета")};
        // The same rows are written into two databases. The first is read whole and the second
        // through a window.
        for (const bool windowed : {false, true}) {
            auto side = std::make_unique<Side>();
            db::Connection &conn = side->tdb.conn();
            // All 2000 inserts go into one transaction.
            db::Transaction tx(conn);
            for (int i = 0; i < Rows; ++i) {
                QVariant dep;
                // Every ninth row has a null Dep. Every fifth row adds 1234.4, so some amounts
                // have four digits: for i = 5, Dep is 5 + 0.5 + 1234.4 = 1239.9.
                if (i % 9 != 0)
                    dep = double(i % 41) + 0.1 * (i % 10) + (i % 5 == 0 ? 1234.4 : 0.0);
                QString date = QDate(2020, 1, 1).addDays(i % 300).toString(Qt::ISODate);
                // Every 13th date carries a time and every 97th is null. Every 11th account name
                // is null. PatID runs 0 to 3, and 3 has no name in the look-up. Date1 is filled on
                // every third row.
                if (i % 13 == 0)
                    date += QStringLiteral(" 10:15:00");
                conn.exec(QStringLiteral("Insert Into Accounts (ID, Date, Dep, Wit, AccName, "
                                         "PatID, PatNo, Date1) "
                                         "Values (:id, :d, :dep, :wit, :n, :p, :no, :d1)"),
                          {{QStringLiteral("id"), id(i + 1)},
                           {QStringLiteral("d"), i % 97 == 0 ? QVariant() : QVariant(date)},
                           {QStringLiteral("dep"), dep},
                           {QStringLiteral("wit"), 0.01 * (i % 7)},
                           {QStringLiteral("n"), i % 11 == 0 ? QVariant()
                                                             : QVariant(accounts[i % 8])},
                           {QStringLiteral("p"), i % 4}, // 3: no such patient
                           {QStringLiteral("no"), 100 + i % 37},
                           {QStringLiteral("d1"), i % 3 == 0 ? QVariant(date) : QVariant()}});
            }
            tx.commit();
            for (int id = 0; id < 3; ++id) {
                side->names->append();
                side->names->setValue(QStringLiteral("ID"), id);
                side->names->setValue(QStringLiteral("Name"), patients[id]);
                side->names->post();
            }
            Dataset &rows = side->rows;
            // Ordered by Date, then ID, so both copies list the same rows in the same order.
            rows.setSql(QStringLiteral("Select * From Accounts Order By Date, ID"));
            if (windowed)
                rows.setWindow({QStringLiteral("From Accounts"), QStringLiteral("ID"), {},
                                inParts ? QStringLiteral("Accounts") : QString()});
            DbGrid &grid = side->grid;
            grid.setColumns({
                GridColumn::of(QStringLiteral("ID")).hidden(),
                GridColumn::of(QStringLiteral("Date")).date(),
                GridColumn::of(QStringLiteral("AccName"), QStringLiteral("Account")),
                GridColumn::of(QStringLiteral("PatID"), QStringLiteral("Patient"))
                    .lookupIn(side->names.get(), QStringLiteral("ID"), QStringLiteral("Name")),
                GridColumn::of(QStringLiteral("PatNo")).integer().sum(),
                GridColumn::of(QStringLiteral("Dep")).money().sum(),
                GridColumn::of(QStringLiteral("Wit")).money().sum(),
                GridColumn::of(QStringLiteral("Date1")).counted(),
            });
            // Grouping and the filter row are turned on for both grids.
            grid.setGroupingEnabled(true);
            grid.setFilterRowVisible(true);
            grid.setDataset(&rows);
            rows.open();
            sides.push_back(std::move(side));
        }
    }

    // sides[0] reads the whole list and sides[1] reads through the window, in the order SetUp's
    // loop pushed them.
    DbGrid &whole() { return sides[0]->grid; }
    DbGrid &window() { return sides[1]->grid; }

    // A line as a grid shows it: a row's key, a group's caption or its footer's sums.
    static QString line(const DbGrid &grid, int row)
    {
        // Group captions and group footers come from the rows model. A data row is named by the
        // hidden ID in column 0.
        const GridRowsModel *rows = grid.rows();
        switch (rows->kind(row)) {
        case GridRowsModel::Kind::GroupCaption:
            return rows->captionText(row);
        case GridRowsModel::Kind::GroupFooter: {
            QStringList footer;
            for (const QString &field : sumFields())
                footer << rows->footerText(row, grid.columnOf(field));
            // The group's footer sums are joined with slashes, in the order of sumFields.
            return footer.join(u'/');
        }
        case GridRowsModel::Kind::Data:
            break;
        }
        return rows->index(row, 0).data(Qt::EditRole).toString();
    }

    // The footer columns: the three sums and the counted Date1.
    static QStringList sumFields()
    {
        return {QStringLiteral("PatNo"), QStringLiteral("Dep"), QStringLiteral("Wit"),
                QStringLiteral("Date1")};
    }

    // Every line a grid shows, then the footer.
    static QStringList shown(const DbGrid &grid)
    {
        QStringList lines;
        for (int row = 0; row < grid.rows()->rowCount(); ++row)
            lines << line(grid, row);
        QStringList footer;
        for (const QString &field : sumFields())
            footer << grid.footerText(field);
        lines << footer.join(u'/');
        return lines;
    }

    // Each sort, find text, filter and grouping shows in the grid over the list read in blocks
    // what it shows over the whole read.
    void showWhatTheWholeReadShows();

    std::vector<std::unique_ptr<Side>> sides;
};

} // namespace

class WindowedGridInPartsTest : public WindowedGridTest
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp, which reads it when it writes the keys and sets the window.
        inParts = true;
        WindowedGridTest::SetUp();
    }
};

void WindowedGridTest::showWhatTheWholeReadShows()
{
    // A day as the grid shows it, used to find and filter by the text shown.
    const QString shownDay = DateEdit::toText(QDate(2020, 3, 5));
    const struct
    {
        const char *name;
        std::function<void(DbGrid &)> apply;
    } views[] = {
        {"as read", [](DbGrid &) {}},
        {"sorted by money, descending",
         [](DbGrid &g) { g.sortBy(QStringLiteral("Dep"), Qt::DescendingOrder); }},
        {"sorted by text, case folded, with Nulls",
         [](DbGrid &g) { g.sortBy(QStringLiteral("AccName")); }},
        {"sorted by a date with times",
         [](DbGrid &g) { g.sortBy(QStringLiteral("Date"), Qt::DescendingOrder); }},
        {"sorted by a look-up's shown name",
         [](DbGrid &g) { g.sortBy(QStringLiteral("PatID"), Qt::DescendingOrder); }},
        {"found whatever the case", [](DbGrid &g) { g.setFindText(QStringLiteral("NaMe 3")); }},
        {"found in Arabic", [](DbGrid &g) { g.setFindText(QStringLiteral("نقد")); }},
        {"found folded beyond ASCII", [](DbGrid &g) { g.setFindText(QStringLiteral("ÄRZ")); }},
        {"found money as shown", [](DbGrid &g) { g.setFindText(QStringLiteral("1,236.5")); }},
        {"found money as typed", [](DbGrid &g) { g.setFindText(QStringLiteral("1236.5")); }},
        {"found a date as shown", [&](DbGrid &g) { g.setFindText(shownDay); }},
        {"found a look-up by its name", [](DbGrid &g) { g.setFindText(QStringLiteral("бет")); }},
        {"found digits of a whole number",
         [](DbGrid &g) { g.setFindText(QStringLiteral("13")); }},
        {"filtered on text",
         [](DbGrid &g) { g.setFilterText(QStringLiteral("AccName"), QStringLiteral("ame")); }},
        {"filtered on an amount",
         [](DbGrid &g) { g.setFilterText(QStringLiteral("Dep"), QStringLiteral("12.3")); }},
        {"filtered on a day, times included",
         [&](DbGrid &g) { g.setFilterText(QStringLiteral("Date"), shownDay); }},
        {"found and filtered, sorted", [](DbGrid &g) {
             g.sortBy(QStringLiteral("Wit"));
             g.setFindText(QStringLiteral("3"));
             g.setFilterText(QStringLiteral("PatNo"), QStringLiteral("103"));
         }},
        {"grouped", [](DbGrid &g) { g.setGroupFields({QStringLiteral("AccName")}); }},
        {"grouped by day and look-up, sorted, found", [](DbGrid &g) {
             g.sortBy(QStringLiteral("Dep"), Qt::DescendingOrder);
             g.setGroupFields({QStringLiteral("PatID"), QStringLiteral("Date")});
             g.setFindText(QStringLiteral("a"));
         }},
        {"sorted while a row is typed", [this](DbGrid &g) {
             // Sorting while row 40 is being typed must keep the row in Edit with its typed Dep,
             // and only then post it.
             Dataset *rows = g.dataset();
             ASSERT_TRUE(rows->locate(QStringLiteral("ID"), id(40)));
             rows->setValue(QStringLiteral("Dep"), 4321.5);
             g.sortBy(QStringLiteral("Dep"), Qt::DescendingOrder);
             EXPECT_EQ(rows->state(), Dataset::State::Edit);
             EXPECT_EQ(rows->value(QStringLiteral("Dep")).toDouble(), 4321.5);
             rows->post();
         }},
        {"criteria changed while a row is typed", [this](DbGrid &g) {
             // Changing the find text while row 30 is typed keeps the row as typed. The post that
             // follows places it by the new criteria.
             g.sortBy(QStringLiteral("Dep"));
             Dataset *rows = g.dataset();
             ASSERT_TRUE(rows->locate(QStringLiteral("ID"), id(30)));
             rows->setValue(QStringLiteral("AccName"), QStringLiteral("rent, typed"));
             g.setFindText(QStringLiteral("rent"));
             // The row being typed stays as typed until it is written.
             EXPECT_EQ(rows->state(), Dataset::State::Edit);
             EXPECT_EQ(rows->value(QStringLiteral("AccName")).toString(), "rent, typed");
             rows->post();
         }},
        {"edited", [this](DbGrid &g) {
             // Posts a change that moves a row to another group and another place, removes a row,
             // and appends one. Each must land where the whole read puts it.
             g.sortBy(QStringLiteral("Dep"), Qt::DescendingOrder);
             g.setGroupFields({QStringLiteral("AccName")});
             Dataset *rows = g.dataset();
             ASSERT_TRUE(rows->locate(QStringLiteral("ID"), id(1500)));
             rows->setValue(QStringLiteral("Dep"), 1000.005);
             rows->setValue(QStringLiteral("AccName"), QStringLiteral("RENT"));
             rows->post();
             ASSERT_TRUE(rows->locate(QStringLiteral("ID"), id(4)));
             rows->remove();
             rows->append();
             // Placed by its amount: among equal ones a new row held whole stays last.
             rows->setValue(QStringLiteral("Dep"), 777.77);
             rows->setValue(QStringLiteral("Wit"), 0.7);
             rows->setValue(QStringLiteral("AccName"), QStringLiteral("name 3"));
             rows->post();
         }},
    };
    // The whole read with no view applied. Every other view must differ from it.
    const QStringList asRead = shown(whole());
    for (const auto &view : views) {
        SCOPED_TRACE(view.name);
        // The same view is applied to both grids, and then the window's lines are compared with
        // the whole read's lines.
        for (const auto &side : sides)
            view.apply(side->grid);
        // The grids lay out again once the handler that wrote a row is over.
        QCoreApplication::processEvents();
        const QStringList expected = shown(whole());
        const QStringList actual = shown(window());
        EXPECT_EQ(actual.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
        // Every view other than as read must change what is shown, so a view that did nothing
        // would fail.
        if (view.name != std::string("as read")) {
            EXPECT_NE(expected, asRead);
        }
        // Both grids are reset for the next view. The rows written by earlier views stay.
        for (const auto &side : sides) {
            side->grid.clearFilters();
            side->grid.setGroupFields({});
            side->grid.sortBy(QString());
        }
    }
}

TEST_F(WindowedGridTest, SortFindFilterAndGroupShowWhatTheWholeReadShows)
{
    showWhatTheWholeReadShows();
}

// A long list's view is read in parts side by side and merged: the rows, their order (ties,
// Nulls, texts of other scripts), the groups and every sum are those of the whole read. A view
// over a look-up column is read in one statement.
TEST_F(WindowedGridInPartsTest, SortFindFilterAndGroupShowWhatTheWholeReadShows)
{
    // Counts the statements on read-aside connections that call the grid's Key( or Pass(
    // functions. A count above zero shows that views were worked out aside.
    std::atomic<int> viewedAside = 0;
    // The watcher receives each read-aside connection. sqlite3_trace_v2 with SQLITE_TRACE_STMT
    // calls back for each statement run on it, passing the counter as context.
    db::ReadAside::setWatcher([&viewedAside](db::Connection &aside) {
        sqlite3_trace_v2(
            aside.handle(), SQLITE_TRACE_STMT,
            [](unsigned, void *count, void *stmt, void *) {
                const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(stmt));
                // The grid's own functions, keying and matching the rows aside.
                if (sql && (std::strstr(sql, "Key(") || std::strstr(sql, "Pass(")))
                    ++*static_cast<std::atomic<int> *>(count);
                return 0;
            },
            &viewedAside);
    });
    showWhatTheWholeReadShows();
    // Cleared before the counter leaves scope, because the watcher holds it by reference.
    db::ReadAside::setWatcher({});
    EXPECT_GT(viewedAside, 0);
}

// Sorting, finding, filtering and grouping a list read in blocks reads the rows shown, not the
// whole list, and the first screen and the footer are still what the whole read shows.
TEST_F(WindowedGridTest, SortFindFilterAndGroupReadOnlyTheRowsShown)
{
    const struct
    {
        const char *name;
        std::function<void(DbGrid &)> apply;
    } views[] = {
        {"sorted", [](DbGrid &g) { g.sortBy(QStringLiteral("AccName"), Qt::DescendingOrder); }},
        {"found", [](DbGrid &g) { g.setFindText(QStringLiteral("rent")); }},
        {"filtered",
         [](DbGrid &g) { g.setFilterText(QStringLiteral("PatNo"), QStringLiteral("110")); }},
        {"grouped", [](DbGrid &g) {
             g.sortBy(QStringLiteral("Dep"));
             g.setGroupFields({QStringLiteral("AccName"), QStringLiteral("PatID")});
         }},
    };
    // The windowed dataset. windowRowsRead counts the rows it has fetched.
    const Dataset &read = sides[1]->rows;
    for (const auto &view : views) {
        SCOPED_TRACE(view.name);
        const qint64 before = read.windowRowsRead();
        for (const auto &side : sides)
            view.apply(side->grid);
        const QStringList expected = shown(whole());
        const GridRowsModel *rows = window().rows();
        // The model's rows are the expected lines without the last one, which is the grand footer.
        ASSERT_EQ(rows->rowCount(), expected.size() - 1);
        // The first screen, as the grid paints it.
        constexpr int Screen = 60;
        QStringList first;
        for (int row = 0; row < std::min(Screen, rows->rowCount()); ++row)
            first << line(window(), row);
        EXPECT_EQ(first.join(u'\n').toStdString(),
                  expected.mid(0, first.size()).join(u'\n').toStdString());
        for (const QString &field : sumFields())
            EXPECT_EQ(window().footerText(field), whole().footerText(field));
        // Each view may fetch at most 512 rows of the 2000.
        EXPECT_LE(read.windowRowsRead() - before, 2 * 256);
        for (const auto &side : sides) {
            side->grid.clearFilters();
            side->grid.setGroupFields({});
            side->grid.sortBy(QString());
        }
    }
}

// A row written in a sorted list read in blocks is placed by the engine only when its place
// changes: a write that keeps its place costs no new read of the list.
TEST_F(WindowedGridTest, WritesAreReadAgainOnlyWhenTheRowMoves)
{
    Dataset &rows = sides[1]->rows;
    // Only the windowed grid is sorted, by Dep ascending.
    window().sortBy(QStringLiteral("Dep"));
    // rowsReset counts how often the list is read again.
    QSignalSpy reads(&rows, &Dataset::rowsReset);
    // Wit and AccName leave the Dep order as it is, so they cost no new read. Dep 99999.5 is above
    // every other amount, which tops out near 1275.3, so it moves the row and costs one read.
    const struct
    {
        const char *field;
        QVariant value;
        int reads;
    } writes[] = {{"Wit", 0.55, 0}, {"AccName", "moved nowhere", 0}, {"Dep", 99999.5, 1}};
    for (const auto &write : writes) {
        SCOPED_TRACE(write.field);
        // ID 50 is row 50's key, since inParts is false here and the keys run 1 to 2000.
        ASSERT_TRUE(rows.locate(QStringLiteral("ID"), 50));
        rows.setValue(QString::fromLatin1(write.field), write.value);
        rows.post();
        QCoreApplication::processEvents();
        EXPECT_EQ(reads.count(), write.reads);
        reads.clear();
    }
    const GridRowsModel *shown = window().rows();
    // Sorted ascending, row 50 now shows last.
    EXPECT_EQ(rows.value(shown->shownRows().back(), QStringLiteral("ID")).toInt(), 50);
}

// A copy in memory read in blocks, whose written rows its window stores (or fails to): when the
// criteria change, the engine reads the copy again, and a row changed in the copy and not stored
// keeps its values (in its place where the stored row is among the rows found, else at the end),
// as a row added to the copy does; a row stored as shown follows the criteria.
TEST(WindowedCopyGridTest, CriteriaChangedKeepRowsNotStoredAsTyped)
{
    TestDatabase tdb;
    {
        db::Transaction tx(tdb.conn());
        // 600 rows: odd IDs are rent, even IDs are lab, and Dep equals the ID.
        for (int i = 1; i <= 600; ++i)
            tdb.conn().exec(QStringLiteral("Insert Into Accounts (ID, Date, Dep, AccName) "
                                           "Values (:id, '2024-01-01', :id, :n)"),
                            {{QStringLiteral("id"), i},
                             {QStringLiteral("n"), i % 2 ? QStringLiteral("rent")
                                                         : QStringLiteral("lab")}});
        tx.commit();
    }
    auto copy = Dataset::makeMemoryTable({});
    DbGrid grid;
    grid.setColumns({GridColumn::of(QStringLiteral("ID")),
                     GridColumn::of(QStringLiteral("AccName")),
                     GridColumn::of(QStringLiteral("Dep")).money().sum()});
    copy->loadWindow(&tdb.conn(), QStringLiteral("Select * From Accounts Order By Date, ID"), {},
                     {QStringLiteral("From Accounts"), QStringLiteral("ID"), {}});
    grid.setDataset(copy.get());
    // Changes and posts a row in the copy. With store set, it also writes the same value to the
    // table.
    const auto change = [&](int id, const char *field, const QVariant &value, bool store) {
        ASSERT_TRUE(copy->locate(QStringLiteral("ID"), id));
        copy->setValue(QString::fromLatin1(field), value);
        copy->post();
        if (store)
            tdb.conn().exec(QStringLiteral("Update Accounts Set %1=:v Where ID=:id")
                                .arg(QString::fromLatin1(field)),
                            {{QStringLiteral("v"), value}, {QStringLiteral("id"), id}});
    };
    // Not stored, the stored row still found: kept in its place.
    change(11, "Dep", 9999, false);
    // 13 is odd, so its stored row is still rent and is found: it keeps typed, in its place.
    change(13, "AccName", "typed", false);
    // Not stored, the stored row not found: kept at the end.
    change(14, "AccName", "rent, typed", false);
    // Stored as shown: found or not as stored.
    change(15, "Dep", 5555, true);
    // 17 is stored as lab, so finding rent leaves it out.
    change(17, "AccName", "lab", true);
    copy->append();
    copy->setValue(QStringLiteral("ID"), -1);
    copy->setValue(QStringLiteral("AccName"), QStringLiteral("added"));
    copy->post();

    // A new find text makes the engine read the copy again.
    grid.setFindText(QStringLiteral("rent"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(copy->showsView());
    std::map<qlonglong, QStringList> shown;
    QList<qlonglong> order;
    for (const int row : grid.rows()->shownRows()) {
        const qlonglong id = copy->value(row, QStringLiteral("ID")).toLongLong();
        order << id;
        shown[id] = {copy->value(row, QStringLiteral("AccName")).toString(),
                     copy->value(row, QStringLiteral("Dep")).toString()};
    }
    // The 300 odd IDs, less 17, plus the added row -1 and row 14. Row 14 is kept because it was
    // not stored, though its stored row is lab.
    EXPECT_EQ(order.size(), 300 - 1 + 2);
    // The first nine are odd IDs in ID order, skipping 17.
    EXPECT_EQ(order.mid(0, 9), QList<qlonglong>({1, 3, 5, 7, 9, 11, 13, 15, 19}));
    EXPECT_EQ(order.mid(order.size() - 2), QList<qlonglong>({-1, 14}));
    EXPECT_EQ(shown[11], QStringList({"rent", "9999"}));
    EXPECT_EQ(shown[13], QStringList({"typed", "13"}));
    EXPECT_EQ(shown[14], QStringList({"rent, typed", "14"}));
    EXPECT_EQ(shown[15], QStringList({"rent", "5555"}));
    // The added row has no Dep, so it shows as an empty string.
    EXPECT_EQ(shown[-1], QStringList({"added", ""}));
    EXPECT_FALSE(shown.count(17));

    grid.clearFilters();
    QCoreApplication::processEvents();
    // Cleared, the copy holds all 600 rows again plus the added one, 601 in all. Rows 13 and 14
    // sit at their ID places, rows 12 and 13, with their typed values, and the added row is last
    // at row 600.
    EXPECT_EQ(copy->rowCount(), 601);
    ASSERT_TRUE(copy->locate(QStringLiteral("ID"), 13));
    EXPECT_EQ(copy->value(QStringLiteral("AccName")).toString(), "typed");
    EXPECT_EQ(copy->currentRow(), 12);
    ASSERT_TRUE(copy->locate(QStringLiteral("ID"), 14));
    EXPECT_EQ(copy->value(QStringLiteral("AccName")).toString(), "rent, typed");
    EXPECT_EQ(copy->currentRow(), 13);
    ASSERT_TRUE(copy->locate(QStringLiteral("ID"), 11));
    EXPECT_EQ(copy->value(QStringLiteral("Dep")).toInt(), 9999);
    EXPECT_EQ(copy->value(600, QStringLiteral("ID")).toInt(), -1);
}
