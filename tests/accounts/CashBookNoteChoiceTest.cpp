// The cash book's note look-up: a note typed into a journal row that matches several stored
// notes opens the choice; cancelling it keeps the row as it was before the typing.
#include "AccountWindowFixture.h"

#include "accounts/LedgerJournal.h"
#include "accounts/TfrmClinicAcc.h"
#include "widgets/DbGrid.h"
#include "support/CellEditor.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

class CashBookNoteChoiceTest : public AccountWindowFixture
{
protected:
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        // Three distinct notes; of them, 'pay later' and 'card' contain the letter 'a' typed
        // later, while 'rent' stays on the stored row to be checked.
        db.conn().exec("Update Accounts Set Note='pay later' Where ID=:ID", {{"ID", p1}});
        db.conn().exec("Update Accounts Set Note='card' Where ID=:ID", {{"ID", p2}});
        db.conn().exec("Update Accounts Set Note='rent' Where ID=:ID", {{"ID", clinic}});
    }
};

TEST_F(CashBookNoteChoiceTest, ChoiceCancelled_StoresNothingOfTheTypedNote)
{
    struct Case
    {
        const char *name;
        bool newRow;
        bool escape; // Esc rather than the Cancel button
    };
    // Every combination of a new or a stored row with Cancel or Esc.
    for (const Case &c : {Case{"NewRowCancel", true, false}, Case{"NewRowEsc", true, true},
                          Case{"StoredRowCancel", false, false},
                          Case{"StoredRowEsc", false, true}}) {
        SCOPED_TRACE(c.name);
        const qlonglong rowsBefore = rowCount();
        TfrmClinicAcc w;
        w.resize(1100, 600);
        // Shown and made active so the key clicks and the modal choice reach this window.
        w.show();
        QApplication::setActiveWindow(&w);
        w.MonthCalendar1Click(QDate(2024, 3, 5));
        db::Dataset *rows = w.FDMemTableAcc();
        if (c.newRow)
            ASSERT_TRUE(w.journalGrid()->appendRow());
        else
            ASSERT_TRUE(rows->moveTo(rows->find(QStringLiteral("ID"), clinic)));

        QStringList offered;
        QTimer answerer;
        // The choice runs modally inside the Return key press. This timer, firing every 5 ms,
        // answers it from within that loop.
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Records the row count of each list in the dialog; the test expects exactly one list,
            // with two rows.
            for (auto *list : dialog->findChildren<QAbstractItemView *>())
                offered << QString::number(list->model()->rowCount());
            if (c.escape) {
                QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog,
                                Qt::Key_Escape);
            } else {
                dialog->findChild<QDialogButtonBox *>()
                    ->button(QDialogButtonBox::Cancel)
                    ->click();
            }
        });
        answerer.start(5);

        QTableView *view = w.journalGrid()->view();
        // Grid rows and view rows can differ, so the dataset row is mapped through shownRows.
        const int viewRow = w.journalGrid()->shownRows().indexOf(rows->currentRow());
        QLineEdit *editor = openCellEditor(
            view, view->model()->index(viewRow, w.journalGrid()->columnOf(QStringLiteral("Note"))));
        ASSERT_TRUE(editor);
        // Selecting all first makes "a" replace the existing note, e.g. 'rent', rather than extend
        // it.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("a"));
        QTest::keyClick(editor, Qt::Key_Return);
        answerer.stop();
        EXPECT_EQ(offered, QStringList{QStringLiteral("2")});

        // The user moves on to another row.
        const int otherRow = w.journalGrid()->shownRows().indexOf(
            rows->find(QStringLiteral("ID"), other));
        // Moving to another row and committing is the step where a kept typed note would have been
        // stored.
        view->setCurrentIndex(view->model()->index(otherRow, 0));
        ASSERT_TRUE(w.journal()->commit());

        // No row added, no 'a' stored anywhere, the stored row still 'rent', and nothing left
        // marked unsaved.
        EXPECT_EQ(rowCount(), rowsBefore);
        EXPECT_EQ(rowCount("Note='a'"), 0);
        EXPECT_EQ(column("Note", clinic).toString(), QStringLiteral("rent"));
        EXPECT_EQ(rows->find(QStringLiteral("Note"), QStringLiteral("a")), -1);
        EXPECT_FALSE(w.journal()->ledgerGrid()->hasUnsaved());
    }
}

} // namespace
