// The clinic cash book: the journal of a range of days with every owner's rows, clinic entries
// typed against the account names, rows edited as rows of their own owner, and the balance of
// each account name.
#include "AccountWindowFixture.h"

#include "accounts/LedgerJournal.h"
#include "accounts/TfrmClinicAcc.h"
#include "db/Money.h"
#include "db/SqlValue.h"
#include "db/Statement.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/GridRowsModel.h"
#include "support/CellEditor.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

class TfrmClinicAccTest : public AccountWindowFixture
{
protected:
    // Lists the ID of every row in dataset order, so tests compare both which rows are listed and
    // their order.
    static QList<qlonglong> ids(const db::Dataset &rows)
    {
        QList<qlonglong> result;
        for (int row = 0; row < rows.rowCount(); ++row)
            result << rows.value(row, QStringLiteral("ID")).toLongLong();
        return result;
    }

    // Adds one ledger row dated today, which is the only row the journal lists when the opening
    // test starts.
    qlonglong todayRow()
    {
        return ledgerRow(0, 0, db::SqlValue::dateText(QDate::currentDate()), 12, 0, "Dr Adel",
                         false, 0);
    }

    // A new journal row with the typed account name, committed as Enter in its cell does.
    static void typeAccount(TfrmClinicAcc &w, const QString &typed)
    {
        // Starts a new row, writes the typed name into its AccName and runs the look-up on the
        // current row without posting. Callers either cancel the row or check it afterwards.
        ASSERT_TRUE(w.journalGrid()->appendRow());
        w.FDMemTableAcc()->setValue(QStringLiteral("AccName"), typed);
        w.lookupAccountName(w.FDMemTableAcc()->currentRow());
    }
};

TEST_F(TfrmClinicAccTest, Opening_ListsTodaysRowsAndACalendarDayListsThatDaysRowsOfEveryOwner)
{
    const qlonglong today = todayRow();
    TfrmClinicAcc w;
    // The fixture's rows are all dated earlier, so only today's row is listed on opening.
    EXPECT_EQ(ids(*w.FDMemTableAcc()), QList<qlonglong>({today}));

    // Both the calendar's selection and its click handler are driven, as a user's click would do.
    // 5 March lists the clinic row and the other row. Widening the last date to 12 March adds the
    // laboratory and distributor rows after them.
    w.MonthCalendar1->setSelectedDate(QDate(2024, 3, 5));
    w.MonthCalendar1Click(QDate(2024, 3, 5));
    EXPECT_EQ(ids(*w.FDMemTableAcc()), QList<qlonglong>({clinic, other}));
    w.CmbLDate->setDate(QDate(2024, 3, 12));
    EXPECT_EQ(ids(*w.FDMemTableAcc()), QList<qlonglong>({clinic, other, lab, dist}));
}

TEST_F(TfrmClinicAccTest, NewRow_TakesTheCalendarDayAndIsStoredOnceAsAClinicEntry)
{
    TfrmClinicAcc w;
    w.MonthCalendar1->setSelectedDate(QDate(2024, 3, 5));
    w.MonthCalendar1Click(QDate(2024, 3, 5));
    w.CmbPlan->setEditText(QStringLiteral("Dr Sara"));
    const qlonglong before = rowCount();
    ASSERT_TRUE(w.journalGrid()->appendRow());
    db::Dataset *rows = w.FDMemTableAcc();
    // A withdrawal of 75 against Rent is posted by the grid and then committed through the
    // journal.
    rows->setValue(QStringLiteral("Wit"), 75);
    rows->setValue(QStringLiteral("AccName"), QStringLiteral("Rent"));
    ASSERT_TRUE(w.journalGrid()->post());
    w.journal()->commit();

    // The row is stored once, and its new ID is written back into the journal row. It is dated the
    // calendar day, has PatID and MainID 0 as a clinic entry, takes its PatName from the account
    // name and its DrNo from the doctor combo, and has the signed-in admin as DrID.
    ASSERT_EQ(rowCount(), before + 1);
    const qlonglong id = db.conn().scalar("Select max(ID) From Accounts").toLongLong();
    EXPECT_EQ(rows->value(QStringLiteral("ID")).toLongLong(), id);
    EXPECT_EQ(column("Date", id).toString(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(column("PatID", id).toInt(), 0);
    EXPECT_EQ(column("MainID", id).toInt(), 0);
    EXPECT_EQ(column("PatName", id).toString(), QStringLiteral("Rent"));
    EXPECT_EQ(column("DrNo", id).toString(), QStringLiteral("Dr Sara"));
    EXPECT_EQ(column("DrID", id).toInt(), adminId);
}

// Rows another desk stored meanwhile are listed once "Dr." changes; the doctor filters nothing
// out, and a row being typed keeps its typing.
TEST_F(TfrmClinicAccTest, DoctorChange_ReloadsTheJournalKeepingTheRowBeingTyped)
{
    TfrmClinicAcc w;
    w.MonthCalendar1->setSelectedDate(QDate(2024, 3, 5));
    w.MonthCalendar1Click(QDate(2024, 3, 5));
    // first is stored after the journal has loaded, so it is listed only once the doctor text
    // changes and the journal reloads.
    const qlonglong first = ledgerRow(0, 0, "2024-03-05", 0, 0, "Dr Adel", false, 30);
    w.CmbPlan->setEditText(QStringLiteral("Dr Sara"));
    EXPECT_EQ(ids(*w.FDMemTableAcc()), QList<qlonglong>({clinic, other, first}));

    // second is stored meanwhile while a new row holds Rent and 75. Switching the doctor back must
    // keep both typed values in that row.
    const qlonglong second = ledgerRow(0, 0, "2024-03-05", 0, 0, "Dr Adel", false, 40);
    ASSERT_TRUE(w.journalGrid()->appendRow());
    db::Dataset *rows = w.FDMemTableAcc();
    rows->setValue(QStringLiteral("AccName"), QStringLiteral("Rent"));
    rows->setValue(QStringLiteral("Wit"), 75);
    w.CmbPlan->setEditText(QStringLiteral("Dr Adel"));
    EXPECT_EQ(rows->value(QStringLiteral("Wit")).toDouble(), 75.0);
    EXPECT_EQ(rows->value(QStringLiteral("AccName")).toString(), QStringLiteral("Rent"));

    // Posting stores the typed row. Once events have run, the journal lists every row of the day,
    // second and the typed row included, and no message has been raised.
    ASSERT_TRUE(w.journalGrid()->post());
    QCoreApplication::processEvents();
    const qlonglong typed = db.conn().scalar("Select max(ID) From Accounts Where AccName='Rent'")
                                .toLongLong();
    ASSERT_GT(typed, 0);
    EXPECT_EQ(ids(*rows), QList<qlonglong>({clinic, other, first, second, typed}));
    EXPECT_EQ(prompts.messages, QStringList());
}

TEST_F(TfrmClinicAccTest, EditingALaboratoryPayment_KeepsItTheLaboratorysAndItsPeriod)
{
    TfrmClinicAcc w;
    // A range from January to March lists both the laboratory's current row and its older, posted
    // one.
    w.CmbFDate->setDate(QDate(2024, 1, 1));
    w.CmbLDate->setDate(QDate(2024, 3, 31));
    db::Dataset *rows = w.FDMemTableAcc();
    // Each row is edited in the journal and posted. Afterwards nothing is left unsaved, and MainID
    // 10, PatID 7 and Posted stay as the owner's rows had them.
    for (const qlonglong id : {lab, labOld}) {
        ASSERT_TRUE(rows->moveTo(rows->find(QStringLiteral("ID"), id)));
        rows->setValue(QStringLiteral("Wit"), 310);
        ASSERT_TRUE(w.journalGrid()->post());
    }
    EXPECT_FALSE(w.journal()->ledgerGrid()->hasUnsaved());
    EXPECT_EQ(column("Wit", lab).toDouble(), 310.0);
    EXPECT_EQ(column("MainID", lab).toInt(), 10);
    EXPECT_EQ(column("PatID", lab).toInt(), 7);
    EXPECT_EQ(column("Posted", labOld).toInt(), 1);
    EXPECT_EQ(column("MainID", labOld).toInt(), 10);
}

TEST_F(TfrmClinicAccTest, DeletingAnotherOwnersRow_DeletesThatRowOnly)
{
    TfrmClinicAcc w;
    // 10 March lists only the laboratory row. The confirmation answered true lets removeCurrent
    // delete it, and p1 is kept.
    w.MonthCalendar1Click(QDate(2024, 3, 10));
    db::Dataset *rows = w.FDMemTableAcc();
    ASSERT_EQ(ids(*rows), QList<qlonglong>({lab}));
    prompts.confirmAnswers = {true};
    ASSERT_TRUE(w.journal()->removeCurrent(&w));
    EXPECT_EQ(rowCount(QStringLiteral("ID=%1").arg(lab)), 0);
    EXPECT_EQ(rowCount(QStringLiteral("ID=%1").arg(p1)), 1);
}

TEST_F(TfrmClinicAccTest, AccountLookup_CompletesAsksToAddOrOffersTheMatches)
{
    db.conn().exec("Insert Into Acc (AccName) Values ('Electricity'), ('Rent office'), "
                   "('Rent store')");
    TfrmClinicAcc w;
    QStringList offered;
    // This replaces the pick-one dialog: it records what was offered and returns the last item.
    w.chooseFrom = [&](QWidget *, const QStringList &items) -> std::optional<QString> {
        offered = items;
        return items.last();
    };
    db::Dataset *rows = w.FDMemTableAcc();

    // elec matches one name, which is completed into both AccName and PatName with nothing
    // offered.
    typeAccount(w, QStringLiteral("elec"));
    EXPECT_EQ(rows->value(QStringLiteral("AccName")).toString(), QStringLiteral("Electricity"));
    EXPECT_EQ(rows->value(QStringLiteral("PatName")).toString(), QStringLiteral("Electricity"));
    EXPECT_TRUE(offered.isEmpty());
    w.journalGrid()->cancel();

    // Rent matches two names. Both are offered and the last is taken.
    typeAccount(w, QStringLiteral("Rent"));
    EXPECT_EQ(offered, QStringList({"Rent office", "Rent store"}));
    EXPECT_EQ(rows->value(QStringLiteral("AccName")).toString(), QStringLiteral("Rent store"));
    w.journalGrid()->cancel();

    // An unknown name raises one question. Answered yes, the name is added to Acc dated today and
    // kept in the row exactly as typed, percent sign included.
    prompts.confirmAnswers = {true};
    typeAccount(w, QStringLiteral("Water 100%"));
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions.first(),
              QStringLiteral("هذا الحساب غير موجود هل تريد أضافة هذه الحساب "));
    EXPECT_EQ(db.conn().scalar("Select Date From Acc Where AccName='Water 100%'").toString(),
              db::SqlValue::dateText(QDate::currentDate()));
    EXPECT_EQ(rows->value(QStringLiteral("AccName")).toString(), QStringLiteral("Water 100%"));
    // The Accounts page goes on listing every name, the new one included.
    EXPECT_EQ(w.FDQueryAccounts.rowCount(), 4);
}

// Typed into the journal's real editors and committed with Enter and Tab, with the real choice
// dialog and the real question box: each dialog's event loop closes the editor the key was
// typed in, which used to crash the window.
TEST_F(TfrmClinicAccTest, LookupDialogsFromTheEditors_AnswerAndKeepTheWindow)
{
    db.conn().exec("Insert Into Acc (AccName) Values ('Rent office'), ('Rent store')");
    TfrmClinicAcc w;
    w.resize(1100, 600);
    w.show();
    // Real dialogs stand in for the fixture's prompts in this test. The fixture's prompts are put
    // back before the checks.
    QApplication::setActiveWindow(&w);
    DialogPrompts realDialogs;
    Prompts::setInstance(&realDialogs);
    QStringList seen;
    // Every 5 ms the timer looks for a modal dialog. It focuses the dialog's first focusable child
    // and lets pending events and deferred deletions run. It then answers a message box with Yes
    // and any other dialog with accept, recording the text or the title in seen.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The user's focus in the dialog, and what its event loop does meanwhile with the
        // editors that lost it.
        QApplication::setActiveWindow(dialog);
        for (QWidget *child : dialog->findChildren<QWidget *>()) {
            if (child->focusPolicy() != Qt::NoFocus) {
                child->setFocus();
                break;
            }
        }
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            seen << box->text();
            box->button(QMessageBox::Yes)->click();
        } else {
            seen << dialog->windowTitle();
            dialog->accept();
        }
    });
    answerer.start(5);

    QTableView *view = w.journalGrid()->view();
    // Opens the grid's editor on the named column of the current row unless a visible editor is
    // already open there. It then types the text, presses the given key and processes events.
    const auto typeInto = [&](const char *field, const QString &text, Qt::Key key) {
        const QModelIndex cell =
            view->currentIndex().siblingAtColumn(w.journalGrid()->columnOf(QLatin1String(field)));
        const auto openEditor = [view]() -> QLineEdit * {
            for (QLineEdit *edit : view->viewport()->findChildren<QLineEdit *>()) {
                if (edit->isVisible())
                    return edit;
            }
            return nullptr;
        };
        if (view->currentIndex() != cell || !openEditor()) {
            view->setCurrentIndex(cell);
            view->edit(cell);
        }
        QLineEdit *editor = openEditor();
        ASSERT_TRUE(editor) << field;
        editor->setFocus();
        editor->setText(text);
        QTest::keyClick(editor, key);
        QApplication::processEvents();
    };
    ASSERT_TRUE(w.journalGrid()->appendRow());
    db::Dataset *rows = w.FDMemTableAcc();
    // Rent matches two names, so the Search choice dialog comes up. Accepting it takes Rent
    // office.
    typeInto("AccName", QStringLiteral("Rent"), Qt::Key_Return);
    EXPECT_EQ(rows->value(QStringLiteral("AccName")).toString(), QStringLiteral("Rent office"));
    // Leaving Note with Tab raises no dialog, since seen ends up with only two entries.
    typeInto("Note", QStringLiteral("ren"), Qt::Key_Tab);
    // Water is unknown, so the add question comes up. Yes adds the name to Acc exactly once, and
    // the window stays open.
    typeInto("AccName", QStringLiteral("Water"), Qt::Key_Tab);
    answerer.stop();
    Prompts::setInstance(&prompts);

    const QString question = QStringLiteral("هذا الحساب غير موجود هل تريد أضافة هذه الحساب ");
    EXPECT_EQ(seen, QStringList({QStringLiteral("Search"), question}));
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Acc Where AccName='Water'").toInt(), 1);
    EXPECT_EQ(rows->value(QStringLiteral("AccName")).toString(), QStringLiteral("Water"));
    EXPECT_TRUE(w.isVisible());
}

// The grid names the row whose cell was committed; by the time the look-up runs the current row
// may be another one (a dialog or Tab moved it). The completion goes into the committed row.
TEST_F(TfrmClinicAccTest, CommittedCell_LookupCompletesTheRowItWasTypedInWhereverTheGridIs)
{
    // The other row holds text its own look-up would complete too.
    db.conn().exec("Insert Into Acc (AccName) Values ('Electricity')");
    // p1 carries the note that the Note case expects the typed row to be completed to.
    db.conn().exec("Update Accounts Set Note='Power bill' Where ID=:ID", {{"ID", p1}});
    db.conn().exec("Update Accounts Set AccName='electric', Note='powe' Where ID=:ID",
                   {{"ID", other}});
    struct Case
    {
        const char *field;
        const char *typed;
        const char *completed;
    };
    for (const Case &c : {Case{"AccName", "elec", "Electricity"},
                          Case{"Note", "power", "Power bill"}}) {
        SCOPED_TRACE(c.field);
        TfrmClinicAcc w;
        // The choice stub takes the first match.
        w.chooseFrom = [](QWidget *, const QStringList &items) -> std::optional<QString> {
            return items.first();
        };
        w.MonthCalendar1Click(QDate(2024, 3, 5));
        db::Dataset *rows = w.FDMemTableAcc();
        // typedIn is the clinic row. After its text is posted, the current row moves to the other
        // row before the signal names typedIn.
        const int typedIn = rows->find(QStringLiteral("ID"), clinic);
        ASSERT_TRUE(rows->moveTo(typedIn));
        rows->setValue(QString::fromLatin1(c.field), QString::fromLatin1(c.typed));
        ASSERT_TRUE(w.journalGrid()->post());
        ASSERT_TRUE(rows->moveTo(rows->find(QStringLiteral("ID"), other)));
        const QString otherBefore = column(QString::fromLatin1(c.field), other).toString();

        // The signal is emitted by hand with the typed row's index, as the grid does for a
        // committed cell. The commit must then store the completion on clinic and leave the other
        // row's field and its PatID 8 unchanged.
        Q_EMIT w.journalGrid()->cellCommitted(typedIn, QString::fromLatin1(c.field));
        ASSERT_TRUE(w.journal()->commit());

        EXPECT_EQ(column(QString::fromLatin1(c.field), clinic).toString(),
                  QString::fromLatin1(c.completed));
        EXPECT_EQ(column(QString::fromLatin1(c.field), other).toString(), otherBefore);
        EXPECT_EQ(column("PatID", other).toInt(), 8);
    }
}

// Rows of a laboratory, a distributor or a patient listed in the journal stay their owner's
// when an account name is typed into them: only a clinic entry is named after its account.
TEST_F(TfrmClinicAccTest, AccountTypedIntoAnotherOwnersRow_KeepsItsKindOwnerAndNames)
{
    db.conn().exec("Insert Into Acc (AccName) Values ('Rent office')");
    // The laboratory, distributor and patient rows get names that differ from their accounts, so
    // any rename of them would show.
    db.conn().exec("Update Accounts Set PatName='Laboratory Seven', AccName='Lab7', DrNo='Lab7', "
                   "Date1='2024-03-10' Where ID=:ID", {{"ID", lab}});
    db.conn().exec("Update Accounts Set PatName='Dist. 7', AccName='Dist7', DrNo='Dist7', "
                   "Date1='2024-03-12' Where ID=:ID", {{"ID", dist}});
    db.conn().exec("Update Accounts Set PatName='Bob Jones', AccName='Bob Jones' Where ID=:ID",
                   {{"ID", other}});
    TfrmClinicAcc w;
    w.resize(1100, 600);
    w.show();
    QApplication::setActiveWindow(&w);
    w.CmbFDate->setDate(QDate(2024, 3, 1));
    w.CmbLDate->setDate(QDate(2024, 3, 31));
    db::Dataset *rows = w.FDMemTableAcc();
    QTableView *view = w.journalGrid()->view();
    // Gathers the columns that identify a row's owner and kind: MainID, PatID, PatName, DrNo and
    // Date1.
    const auto ownerOf = [this](qlonglong id) {
        return QStringList{column("MainID", id).toString(), column("PatID", id).toString(),
                           column("PatName", id).toString(), column("DrNo", id).toString(),
                           column("Date1", id).toString()};
    };
    for (const qlonglong id : {lab, dist, other}) {
        SCOPED_TRACE(id);
        const QStringList before = ownerOf(id);
        // The dataset row is mapped through shownRows to the row the view shows.
        const int viewRow = w.journalGrid()->shownRows().indexOf(rows->find("ID", id));
        const QModelIndex cell =
            view->model()->index(viewRow, w.journalGrid()->columnOf(QStringLiteral("AccName")));
        QLineEdit *editor = openCellEditor(view, cell);
        ASSERT_TRUE(editor);
        editor->setText(QStringLiteral("rent"));
        // Return commits rent, which completes to its single match, Rent office. Only AccName
        // changes, nothing is left unsaved, and the owner columns match their earlier values.
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(w.journalGrid()->post());

        EXPECT_FALSE(w.journal()->ledgerGrid()->hasUnsaved());
        EXPECT_EQ(column("AccName", id).toString(), QStringLiteral("Rent office"));
        EXPECT_EQ(ownerOf(id), before);
    }
}

// "Summary Accounts": every ledger row, a filter row, and grouping by a header dropped on the
// group panel, with group sums added exactly where doubles would drift.
TEST_F(TfrmClinicAccTest, SummaryPage_FiltersAndGroupsWithExactSums)
{
    // Accounts is emptied and three Rent deposits of 10.1, 20.2 and 0.1 are added, whose exact sum
    // is 30.4, plus one large laboratory withdrawal.
    db.conn().exec("Delete From Accounts");
    for (const double dep : {10.1, 20.2, 0.1})
        db.conn().exec("Insert Into Accounts (Date, Dep, Wit, AccName, PatID, MainID) "
                       "Values ('2024-03-05', :D, 0, 'Rent', 0, 0)",
                       {{"D", dep}});
    db.conn().exec("Insert Into Accounts (Date, Dep, Wit, AccName, PatID, MainID) "
                   "Values ('2024-03-06', 0, 1234567.89, 'Lab work', 7, 10)");
    TfrmClinicAcc w;
    w.resize(1100, 600);
    w.show();
    // Page 1 holds the summary grid, which is found by its object name.
    w.pages->setCurrentIndex(1);
    auto *summary = w.findChild<DbGrid *>(QStringLiteral("cxGrid2"));
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->isFilterRowVisible());

    auto *panel = summary->findChild<QWidget *>(QStringLiteral("groupPanel"));
    ASSERT_TRUE(panel && panel->isVisible());
    // The header drag is carried in the grid's own MIME type with the field name. The enter event
    // must be accepted before the drop groups the rows by AccName.
    QMimeData header;
    header.setData(QStringLiteral("application/x-clinic-grid-field"), "AccName");
    // Handed to the panel as the platform's drag would hand them.
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &header, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject *>(panel)->event(&enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &header, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject *>(panel)->event(&drop);
    ASSERT_EQ(summary->groupFields(), QStringList({QStringLiteral("AccName")}));

    const GridRowsModel *rows = summary->rows();
    const int dep = summary->columnOf(QStringLiteral("Dep"));
    const int wit = summary->columnOf(QStringLiteral("Wit"));
    QStringList lines;
    // Caption and footer rows are collected in view order. The groups come out Lab work then Rent,
    // and the footers show thousands separators.
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->kind(row) == GridRowsModel::Kind::GroupCaption)
            lines << rows->captionText(row);
        else if (rows->kind(row) == GridRowsModel::Kind::GroupFooter)
            lines << rows->footerText(row, dep) + QStringLiteral(" / ")
                         + rows->footerText(row, wit);
    }
    EXPECT_EQ(lines, QStringList({QStringLiteral("Account Name: Lab work (1)"),
                                  QStringLiteral("0 / 1,234,567.89"),
                                  QStringLiteral("Account Name: Rent (3)"),
                                  QStringLiteral("30.4 / 0")}));
    EXPECT_EQ(summary->footerText(QStringLiteral("Dep")), QStringLiteral("30.4"));

    // Typing 20.2 into the Dep filter box leaves one row, and both grand footers follow the
    // filter.
    QTest::keyClicks(summary->filterBox(QStringLiteral("Dep")), QStringLiteral("20.2"));
    EXPECT_EQ(summary->shownRows().size(), 1);
    EXPECT_EQ(summary->footerText(QStringLiteral("Dep")), QStringLiteral("20.2"));
    EXPECT_EQ(summary->footerText(QStringLiteral("Wit")), QStringLiteral("0"));
}

TEST_F(TfrmClinicAccTest, BalancePage_GivesEachAccountNamesDepositsLessWithdrawals)
{
    db.conn().exec("Delete From Accounts");
    // Judging by the checks, ledgerRow's fourth argument is the deposit and its last the
    // withdrawal. Both rows are listed under one name, x, so one balance row gives 50 deposited
    // less 300 withdrawn, -250.
    ledgerRow(0, 0, "2024-03-01", 0, 0, "", false, 300);
    ledgerRow(0, 0, "2024-03-02", 50, 9, "", false, 0);
    TfrmClinicAcc w;
    w.pages->setCurrentIndex(2);
    ASSERT_EQ(w.FDQueryBalance.rowCount(), 1);
    EXPECT_EQ(w.FDQueryBalance.value(QStringLiteral("Account_Name")).toString(), "x");
    EXPECT_DOUBLE_EQ(w.FDQueryBalance.value(QStringLiteral("Deposit")).toDouble(), 50);
    EXPECT_DOUBLE_EQ(w.FDQueryBalance.value(QStringLiteral("Withdraw")).toDouble(), 300);
    EXPECT_DOUBLE_EQ(w.FDQueryBalance.value(QStringLiteral("Balance")).toDouble(), -250);
}

} // namespace

// The whole ledger on "Summary Accounts", read as it is shown: its footer is to the cent over
// thousands of small amounts, and follows a row corrected far down the list, which is written
// to that row alone.
TEST_F(TfrmClinicAccTest, SummaryPage_FooterIsExactOverTheWholeLedgerAndFollowsACorrection)
{
    {
        // 3000 rows, each with a deposit of 0.1 and a withdrawal of 0.01, spread over 500 days,
        // are inserted in one transaction.
        db::Transaction tx(db.conn());
        for (int i = 0; i < 3000; ++i)
            ledgerRow(0, 0, QDate(2022, 1, 1).addDays(i % 500).toString(Qt::ISODate), 0.1, 0,
                      "Dr Adel", false, 0.01);
        tx.commit();
    }
    // Sums each column in SQL after scaling every amount by 1000 and rounding it to an integer, so
    // 3000 deposits of 100 give 300000. That total goes through Money::fromMinor to the exact text
    // the footer must show.
    const auto total = [this](const char *column) {
        return Money::fromMinor(
                   db.conn()
                       .scalar(QStringLiteral("Select sum(cast(round(%1*1000) As Integer)) "
                                              "From Accounts")
                                   .arg(QLatin1String(column)))
                       .toLongLong())
            .displayText();
    };
    TfrmClinicAcc w;
    w.pages->setCurrentIndex(1);
    DbGrid *summary = w.allRows()->ledgerGrid()->grid();
    EXPECT_EQ(summary->footerText(QStringLiteral("Dep")), total("Dep"));
    EXPECT_EQ(summary->footerText(QStringLiteral("Wit")), total("Wit"));

    db::Dataset *rows = summary->dataset();
    // Row 2500 lies far down the list. Its Dep is set to 100.35 and posted, exactly one stored row
    // then holds that value, and the footer still matches the total recomputed from the database.
    ASSERT_TRUE(rows->moveTo(2500));
    const qlonglong id = rows->value(QStringLiteral("ID")).toLongLong();
    rows->setValue(QStringLiteral("Dep"), 100.35);
    ASSERT_TRUE(summary->post());
    EXPECT_DOUBLE_EQ(column("Dep", id).toDouble(), 100.35);
    EXPECT_EQ(rowCount("Dep=100.35"), 1);
    EXPECT_EQ(summary->footerText(QStringLiteral("Dep")), total("Dep"));
}
