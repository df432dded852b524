// The laboratory account, the distributor account, the day book and the cash book show what the
// program's other windows write to their rows, without a reload; a row being typed keeps the
// typing, and is stored as typed.
#include "AccountWindowFixture.h"

#include "accounts/LedgerJournal.h"
#include "accounts/TfrmAddLab.h"
#include "accounts/TfrmAddPayment.h"
#include "accounts/TfrmClinicAcc.h"
#include "accounts/TfrmDayAcc.h"
#include "accounts/TfrmLabAcc.h"
#include "accounts/TfrmMatAcc.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/LookupCombo.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <functional>
#include <memory>

namespace {

class BooksFollowWritesTest : public AccountWindowFixture
{
protected:
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        auto &c = db.conn();
        // Two unposted works for lab 7, priced 120 and 80. The totals test below relies on these
        // sums.
        c.exec("Insert Into Works (ID, LabID, labName, PatID, name, WrkText, DentCount, "
               "LabPrice, Date, GetDate, Posted) Values "
               "(57, 7, 'Lab7', 8, 'Bob Jones', 'Crown', 1, 120, '2024-03-10', '2024-03-08', 0), "
               "(58, 7, 'Lab7', 7, 'Ann Smith', 'Bridge', 2, 80, '2024-03-11', '2024-03-09', 0)");
        // Keeps what ledgerRow returns; the lab and distributor payment cases use these as the row
        // being typed.
        labNext = ledgerRow(10, Owner, "2024-03-11", 0, 0, "Lab7", false, 50);
        distNext = ledgerRow(20, Owner, "2024-03-13", 0, 0, "Dist7", false, 60);
    }

    // A window and the grid of the rows it shows.
    struct Shown
    {
        // Shared so that copies of a Shown keep the window alive; grid and rows point into that
        // window.
        std::shared_ptr<QWidget> window;
        DbGrid *grid = nullptr;
        db::Dataset *rows = nullptr;
    };

    // Each opener takes the fixture only to fit the Shown (*)(BooksFollowWritesTest &) pointer
    // type used by the cases; the argument is unused.
    static Shown dayBook(BooksFollowWritesTest &)
    {
        auto w = std::make_shared<TfrmDayAcc>();
        return {w, w->paymentsGrid(), w->FDQueryDep()};
    }
    static Shown dayBookLines(BooksFollowWritesTest &)
    {
        auto w = std::make_shared<TfrmDayAcc>();
        return {w, w->linesGrid(), &w->FDQueryEdit};
    }
    static Shown cashBook(BooksFollowWritesTest &)
    {
        auto w = std::make_shared<TfrmClinicAcc>();
        // The range covers all of March 2024, the month of the fixture's ledger rows.
        w->CmbFDate->setDate(QDate(2024, 3, 1));
        w->CmbLDate->setDate(QDate(2024, 3, 31));
        return {w, w->journalGrid(), w->FDMemTableAcc()};
    }
    // Returns the window itself rather than a Shown, because the totals test reads a text box of
    // it.
    static std::shared_ptr<TfrmLabAcc> labAccount()
    {
        auto w = std::make_shared<TfrmLabAcc>();
        w->cmbLab->setValue(Owner);
        w->CmbFDate->setDate(QDate(2024, 1, 1));
        return w;
    }
    static Shown labWorks(BooksFollowWritesTest &)
    {
        auto w = labAccount();
        return {w, w->worksGrid(), w->FDMemTableEdit()};
    }
    static Shown labPayments(BooksFollowWritesTest &)
    {
        auto w = labAccount();
        return {w, w->paymentsGrid(), w->FDMemTableDep()};
    }
    static Shown distributorPayments(BooksFollowWritesTest &)
    {
        auto w = std::make_shared<TfrmMatAcc>();
        w->cmbOrders->setValue(Owner);
        w->CmbFDate->setDate(QDate(2024, 1, 1));
        return {w, w->paymentsGrid(), w->FDMemTableDep()};
    }

    // Types a value into a row of a grid and leaves the row, as the user does.
    static void typeAndPost(const Shown &shown, qlonglong id, const QString &column,
                            const QVariant &value)
    {
        db::Dataset *rows = shown.rows;
        // A missing ID gives a negative row, so moveTo fails. The ASSERT then returns from this
        // helper only, not from the calling test.
        ASSERT_TRUE(rows->moveTo(rows->find(QStringLiteral("ID"), id)));
        rows->setValue(column, value);
        ASSERT_TRUE(shown.grid->post());
    }

    // Runs the event loop until the condition holds, or the time has passed.
    static bool waitFor(const std::function<bool()> &condition, int ms = 1000)
    {
        // Runs events in 20 ms slices. It returns the condition's final value, so a condition that
        // turns true right at the deadline still counts.
        QDeadlineTimer deadline(ms);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }

    static QVariant shownValue(const Shown &shown, qlonglong id, const QString &column)
    {
        const int row = shown.rows->find(QStringLiteral("ID"), id);
        // A row not listed gives an invalid QVariant, whose toString() is empty, so shows() keeps
        // waiting.
        return row < 0 ? QVariant() : shown.rows->value(row, column);
    }

    qlonglong labNext = 0;
    qlonglong distNext = 0;
};

TEST_F(BooksFollowWritesTest, AnotherWindowsWrite_IsShownAndARowBeingTypedKeepsTheTyping)
{
    using Write = std::function<std::shared_ptr<QWidget>(BooksFollowWritesTest &, qlonglong id,
                                                         const QString &column,
                                                         const QVariant &value)>;
    // Another window's grid writes the row.
    const auto inGrid = [](Shown (*open)(BooksFollowWritesTest &)) -> Write {
        // Opens a second window of the given kind as the writer. It returns that window so it
        // stays open until the caller resets it.
        return [open](BooksFollowWritesTest &f, qlonglong id, const QString &column,
                      const QVariant &value) {
            const Shown writer = open(f);
            typeAndPost(writer, id, column, value);
            return writer.window;
        };
    };
    // The work-order editor saves the order's cost.
    const Write inWorkOrderEditor = [](BooksFollowWritesTest &, qlonglong id, const QString &,
                                       const QVariant &value) {
        // The column argument is ignored: this editor writes the order's cost only.
        auto editor = std::make_shared<TfrmAddLab>();
        editor->TxtID->setText(QString::number(id));
        editor->txtLabprice->setText(value.toString());
        EXPECT_TRUE(editor->SaveRecord());
        return std::shared_ptr<QWidget>(editor);
    };
    // The payment editor corrects a payment's note.
    const Write inPaymentEditor = [](BooksFollowWritesTest &, qlonglong id, const QString &,
                                     const QVariant &value) {
        auto editor = std::make_shared<TfrmAddPayment>(nullptr, true);
        editor->pickPayment(editor->FDQueryAccounts.find(QStringLiteral("ID"), id));
        editor->txtNote->setText(value.toString());
        EXPECT_TRUE(editor->SaveRecord());
        return std::shared_ptr<QWidget>(editor);
    };
    // written and typed are row IDs; 0 for both means the first two rows the follower lists.
    struct Case
    {
        const char *name;
        Shown (*follower)(BooksFollowWritesTest &);
        Write write;
        qlonglong written;
        const char *column;
        QVariant first;
        QVariant second;
        qlonglong typed;
        const char *typedColumn;
    };
    const Case cases[] = {
        {"DayBookFollowsTheCashBook", &dayBook, inGrid(&cashBook), p2, "Note", "cash one",
         "cash two", p1, "Note"},
        {"DayBookFollowsThePaymentEditor", &dayBook, inPaymentEditor, p2, "Note", "paid one",
         "paid two", p1, "Note"},
        {"CashBookFollowsTheDayBook", &cashBook, inGrid(&dayBook), p2, "Note", "day one",
         "day two", p1, "Note"},
        {"LabPaymentsFollowTheCashBook", &labPayments, inGrid(&cashBook), lab, "Note",
         "cash one", "cash two", labNext, "Note"},
        {"DistributorPaymentsFollowTheCashBook", &distributorPayments, inGrid(&cashBook), dist,
         "Note", "cash one", "cash two", distNext, "Note"},
        {"LabWorksFollowTheWorkOrderEditor", &labWorks, inWorkOrderEditor, 57, "LabPrice", 150,
         175, 58, "WrkText"},
        {"DayBookLinesFollowAnotherDayBook", &dayBookLines, inGrid(&dayBookLines), 0, "note",
         "line one", "line two", 0, "note"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Shown follower = c.follower(*this);
        // Copies, because a zero in the case is replaced by listed IDs below.
        qlonglong written = c.written;
        qlonglong typed = c.typed;
        if (!written) { // the first two lines listed
            ASSERT_GE(follower.rows->rowCount(), 2);
            written = follower.rows->value(0, QStringLiteral("ID")).toLongLong();
            typed = follower.rows->value(1, QStringLiteral("ID")).toLongLong();
        }
        const QString column = QString::fromLatin1(c.column);
        // Waits up to the default second. Values are compared as strings, so 150 matches a shown
        // "150".
        const auto shows = [&](const QVariant &value) {
            return waitFor([&] {
                return shownValue(follower, written, column).toString() == value.toString();
            });
        };

        // Nothing typed: the row shows what the other window wrote.
        auto writer = c.write(*this, written, column, c.first);
        EXPECT_TRUE(shows(c.first));

        // A row being typed keeps the typing; the written row follows once it is posted.
        const QString typedColumn = QString::fromLatin1(c.typedColumn);
        // The typed row is edited but not posted, leaving the dataset in an editing state while
        // the second write arrives.
        ASSERT_TRUE(follower.rows->moveTo(follower.rows->find(QStringLiteral("ID"), typed)));
        follower.rows->setValue(typedColumn, QStringLiteral("typed here"));
        // The first writer window is closed before the second opens, so only one writer exists at
        // a time.
        writer.reset();
        writer = c.write(*this, written, column, c.second);
        // The condition is never true, so this waits the full 100 ms, giving the write's notices
        // time to arrive before the typing is checked.
        waitFor([] { return false; }, 100); // the notices are out
        const int typedRow = follower.rows->find(QStringLiteral("ID"), typed);
        ASSERT_GE(typedRow, 0);
        EXPECT_EQ(follower.rows->value(typedRow, typedColumn).toString(),
                  QStringLiteral("typed here"));
        // Still not Browse means the incoming write neither posted nor cancelled the row being
        // typed.
        EXPECT_NE(follower.rows->state(), db::Dataset::State::Browse);
        // Posting the typed row is what lets the held-back write show, checked next.
        ASSERT_TRUE(follower.grid->post());
        EXPECT_TRUE(shows(c.second));
        EXPECT_EQ(shownValue(follower, typed, typedColumn).toString(),
                  QStringLiteral("typed here"));
    }
}

// The totals of the laboratory account follow an order's cost saved in the work-order editor.
TEST_F(BooksFollowWritesTest, WorkOrderSavedInTheEditor_TheLabAccountsTotalsFollow)
{
    auto account = labAccount();
    // Before the save this is the total of both unposted works.
    const QString before = account->txtTotEditNew->text();
    TfrmAddLab editor;
    editor.TxtID->setText(QStringLiteral("57"));
    editor.txtLabprice->setText(QStringLiteral("150"));
    ASSERT_TRUE(editor.SaveRecord());
    // Waiting for any change first, so the exact check does not race the notice.
    EXPECT_TRUE(waitFor([&] { return account->txtTotEditNew->text() != before; }));
    // 230 is 150 for order 57 plus 80 for order 58.
    EXPECT_EQ(account->txtTotEditNew->text(), QStringLiteral("230"));
}

} // namespace
