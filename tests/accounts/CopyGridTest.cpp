// The one write-through grid of the account windows: a row nobody typed in is never stored, a
// row is written when the user leaves it, and a row whose write failed stays as typed, marked,
// until the user says to drop it.
#include "AccountWindowFixture.h"

#include "accounts/CopyGrid.h"
#include "accounts/LedgerJournal.h"
#include "accounts/TfrmClinicAcc.h"
#include "accounts/TfrmLabAcc.h"
#include "accounts/TfrmMatAcc.h"
#include "accounts/TfrmPatAcc.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include <functional>
#include <memory>

namespace {

using testing::HasSubstr;

// Opens the cell editor of the current row's column, as a click into the cell does.
QLineEdit *openEditor(DbGrid &grid, const QString &field)
{
    QTableView *view = grid.view();
    const QModelIndex index = view->currentIndex().siblingAtColumn(grid.columnOf(field));
    view->setCurrentIndex(index);
    view->edit(index);
    for (QLineEdit *edit : view->viewport()->findChildren<QLineEdit *>()) {
        if (edit->isVisible() && !qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
            return edit;
    }
    return nullptr;
}

// Work orders typed into a grid of their own, written by a writer that refuses the note "boom".
class CopyGridTest : public AccountWindowFixture
{
protected:
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        grid.setColumns({
            GridColumn::of(QStringLiteral("Date")).date(),
            GridColumn::of(QStringLiteral("Wrktext"), QStringLiteral("Work")),
            GridColumn::of(QStringLiteral("Note")),
            GridColumn::of(QStringLiteral("ID")).hidden().locked(),
        });
        works = std::make_unique<CopyGrid>(db.conn(), &grid, QStringLiteral("ID"));
        works->setWriter([this](const CopyGrid::Row &row, const CopyGrid::Row &) -> qlonglong {
            if (row(QStringLiteral("Note")).toString() == QStringLiteral("boom"))
                throw db::DbError(QStringLiteral("the disk is full"));
            const db::Params values{{QStringLiteral("Date"), row(QStringLiteral("Date"))},
                                    {QStringLiteral("Wrktext"), row(QStringLiteral("Wrktext"))},
                                    {QStringLiteral("Note"), row(QStringLiteral("Note"))}};
            const qlonglong key = row(QStringLiteral("ID")).toLongLong();
            if (key < 1) {
                db.conn().exec(QStringLiteral("Insert Into Works (LabID, Date, Wrktext, Note) "
                                              "Values (7, :Date, :Wrktext, :Note)"),
                               values);
                return db.conn().lastInsertId();
            }
            db::Params update = values;
            update.set(QStringLiteral("ID"), key);
            db.conn().exec(QStringLiteral("Update Works Set Date=:Date, Wrktext=:Wrktext, "
                                          "Note=:Note Where ID=:ID"),
                           update);
            return key;
        });
        works->setDefaults([](db::Dataset &rows) {
            rows.setValue(QStringLiteral("Date"), QStringLiteral("2024-03-01"));
        });
        grid.setAppendOnLastRow(true);
        db.conn().exec(
            "Insert Into Works (LabID, Date, Wrktext) Values (7, '2024-02-01', 'Crown')");
        works->load({QStringLiteral("Select ID, Date, Wrktext, Note From Works Order By ID"), {}});
        grid.resize(500, 200);
        grid.show();
    }

    qlonglong stored()
    {
        return db.conn().scalar("Select Count(*) From Works").toLongLong();
    }

    DbGrid grid;
    std::unique_ptr<CopyGrid> works;
};

TEST_F(CopyGridTest, RowIsWrittenWhenLeftNotCellByCell)
{
    QApplication::setActiveWindow(&grid);
    ASSERT_TRUE(grid.appendRow());
    QLineEdit *editor = openEditor(grid, QStringLiteral("Wrktext"));
    ASSERT_TRUE(editor);
    editor->setFocus();
    editor->setText(QStringLiteral("Bridge"));
    QTest::keyClick(editor, Qt::Key_Tab); // on to the note: the row is still being typed
    EXPECT_EQ(stored(), 1);
    EXPECT_TRUE(grid.isEditing());

    // A click on another row: the cell editor loses the focus, then the row is left.
    grid.view()->setFocus();
    grid.view()->setCurrentIndex(grid.view()->model()->index(0, grid.columnOf("Wrktext")));
    EXPECT_EQ(stored(), 2);
    EXPECT_EQ(db.conn().scalar("Select Wrktext From Works Order By ID Desc").toString(),
              QStringLiteral("Bridge"));
    EXPECT_GE(works->rows()->value(1, QStringLiteral("ID")).toLongLong(), 1);
}

TEST_F(CopyGridTest, FailedWrite_KeepsTheRowAsTypedMarkedAndAReloadAsksFirst)
{
    QLabel *mark = works->makeUnsavedLabel(&grid);
    ASSERT_TRUE(grid.appendRow());
    works->rows()->setValue(QStringLiteral("Wrktext"), QStringLiteral("Veneer"));
    works->rows()->setValue(QStringLiteral("Note"), QStringLiteral("boom"));
    grid.post();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_THAT(prompts.messages.first().toStdString(), HasSubstr("the disk is full"));
    EXPECT_EQ(works->rows()->rowCount(), 2);
    EXPECT_EQ(works->rows()->value(1, QStringLiteral("Wrktext")).toString(), "Veneer");
    EXPECT_EQ(works->unsavedKeys().size(), 1);
    EXPECT_TRUE(mark->isVisibleTo(&grid));
    EXPECT_THAT(mark->text().toStdString(), HasSubstr("Not saved: "));

    // "No" keeps the row and the list; "Yes" drops it and reloads.
    const SqlQuery all{QStringLiteral("Select ID, Date, Wrktext, Note From Works"), {}};
    prompts.confirmAnswers = {false, true};
    EXPECT_FALSE(works->load(all));
    EXPECT_EQ(works->rows()->rowCount(), 2);
    EXPECT_TRUE(works->hasUnsaved());
    EXPECT_TRUE(works->load(all));
    ASSERT_EQ(prompts.questions.size(), 2);
    EXPECT_THAT(prompts.questions.first().toStdString(), HasSubstr("Drop these rows and reload"));
    EXPECT_EQ(works->rows()->rowCount(), 1);
    EXPECT_FALSE(works->hasUnsaved());
    EXPECT_FALSE(mark->isVisibleTo(&grid));
    EXPECT_EQ(stored(), 1);
}

// Every write-through grid of the account windows, given a new row by its navigator's Insert or
// by Enter past the last cell, and left without a key typed: nothing is stored, and the empty
// row leaves the list.
struct UntouchedCase
{
    const char *name;
    std::function<std::unique_ptr<QWidget>()> open;
    std::function<DbGrid *(QWidget *)> grid;
    const char *table;
    bool byNavigator;
};

void PrintTo(const UntouchedCase &c, std::ostream *os)
{
    *os << c.name;
}

class UntouchedRowTest : public AccountWindowFixture,
                         public testing::WithParamInterface<UntouchedCase>
{
protected:
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        db.conn().exec("Insert Into Orders (ID, OrderName, FullName) Values (3, 'Dent Supply', "
                       "'Dent Supply Co.')");
    }
};

TEST_P(UntouchedRowTest, NewRowNobodyTypedIn_IsNeverStored)
{
    const UntouchedCase &c = GetParam();
    std::unique_ptr<QWidget> window = c.open();
    window->show();
    DbGrid *grid = c.grid(window.get());
    const QString count = QStringLiteral("Select Count(*) From ") + QLatin1String(c.table);
    const qlonglong before = db.conn().scalar(count).toLongLong();
    const int listed = grid->dataset()->rowCount();

    if (c.byNavigator) {
        DbNavigator *navigator = nullptr;
        for (DbNavigator *candidate : window->findChildren<DbNavigator *>()) {
            if (candidate->parentWidget() == grid->parentWidget())
                navigator = candidate;
        }
        ASSERT_TRUE(navigator);
        navigator->button(DbNavigator::Insert)->click();
    } else {
        ASSERT_TRUE(grid->appendRow());
    }
    EXPECT_EQ(grid->dataset()->rowCount(), listed + 1);
    ASSERT_TRUE(grid->post()); // as leaving the row does

    EXPECT_EQ(db.conn().scalar(count).toLongLong(), before);
    EXPECT_EQ(grid->dataset()->rowCount(), listed);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Windows, UntouchedRowTest, testing::Values(
    UntouchedCase{"StatementPayments", [] { return std::make_unique<TfrmPatAcc>(); },
                  [](QWidget *w) { return static_cast<TfrmPatAcc *>(w)->paymentsGrid(); },
                  "Accounts", true},
    UntouchedCase{"DistributorLines", [] { return std::make_unique<TfrmMatAcc>(); },
                  [](QWidget *w) { return static_cast<TfrmMatAcc *>(w)->linesGrid(); },
                  "Mat", true},
    UntouchedCase{"DistributorPayments", [] { return std::make_unique<TfrmMatAcc>(); },
                  [](QWidget *w) { return static_cast<TfrmMatAcc *>(w)->paymentsGrid(); },
                  "Accounts", false},
    UntouchedCase{"LaboratoryWorks", [] { return std::make_unique<TfrmLabAcc>(); },
                  [](QWidget *w) { return static_cast<TfrmLabAcc *>(w)->worksGrid(); },
                  "Works", true},
    UntouchedCase{"LaboratoryPayments", [] { return std::make_unique<TfrmLabAcc>(); },
                  [](QWidget *w) { return static_cast<TfrmLabAcc *>(w)->paymentsGrid(); },
                  "Accounts", false},
    UntouchedCase{"CashBookJournal", [] { return std::make_unique<TfrmClinicAcc>(); },
                  [](QWidget *w) { return static_cast<TfrmClinicAcc *>(w)->journalGrid(); },
                  "Accounts", true}),
    [](const testing::TestParamInfo<UntouchedCase> &info) { return info.param.name; });

// The cash book's journal: an amount typed and left for the next cell is not yet an entry, and
// its "Posted" tick cannot move any owner's row into the closed period.
TEST_F(UntouchedRowTest, CashBookJournal_StoresAnEntryOnceItsRowIsLeftAndKeepsPostedReadOnly)
{
    TfrmClinicAcc w;
    w.show();
    DbGrid *grid = w.journalGrid();
    const qlonglong before = rowCount();
    ASSERT_TRUE(grid->appendRow());
    QLineEdit *editor = openEditor(*grid, QStringLiteral("Wit"));
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("75"));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(rowCount(), before);

    w.journal()->commit(); // as leaving the row does
    EXPECT_EQ(rowCount(), before + 1);
    EXPECT_EQ(db.conn().scalar("Select Wit From Accounts Order By ID Desc").toDouble(), 75.0);

    EXPECT_TRUE(grid->column(grid->columnOf(QStringLiteral("Posted")))->readOnly);
    const QModelIndex posted = grid->view()->currentIndex().siblingAtColumn(
        grid->columnOf(QStringLiteral("Posted")));
    EXPECT_FALSE(grid->view()->model()->flags(posted) & Qt::ItemIsEditable);
}

// The statement asks before dropping a payment it could not write, in words for what happens;
// "No" leaves the view shown on its buttons and in its boxes.
TEST_F(UntouchedRowTest, Statement_KeepsTheViewShownWhenTheUserKeepsUnsavedRows)
{
    db.conn().exec("Create Trigger refuse Before Update On Accounts When new.Note='boom' "
                   "Begin Select raise(ABORT, 'the disk is full'); End");
    TfrmPatAcc w;
    w.Opt0->click();
    w.CmbFDate->setDate(QDate(2024, 1, 1));
    w.CmbLDate->setDate(QDate(2024, 3, 31));
    db::Dataset *rows = w.FDMemTableAcc();
    ASSERT_TRUE(rows->moveTo(rows->find(QStringLiteral("ID"), p2)));
    rows->setValue(QStringLiteral("Note"), QStringLiteral("boom"));
    w.paymentsGrid()->post();
    const int listed = rows->rowCount();

    prompts.confirmAnswers = {false, false};
    w.Opt3->click();
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_THAT(prompts.questions.first().toStdString(), HasSubstr("show the view chosen"));
    EXPECT_THAT(prompts.questions.first().toStdString(), testing::Not(HasSubstr("account")));
    EXPECT_TRUE(w.Opt0->isChecked());
    EXPECT_EQ(rows->rowCount(), listed);

    w.CmbLDate->setDate(QDate(2024, 3, 10));
    EXPECT_EQ(prompts.questions.size(), 2);
    EXPECT_EQ(w.CmbLDate->date(), QDate(2024, 3, 31));
    EXPECT_EQ(w.currentView().range.to, w.shownView().range.to);
    EXPECT_EQ(rows->value(QStringLiteral("Note")).toString(), QStringLiteral("boom"));
}

} // namespace
