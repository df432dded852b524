// A payment the ledger refused stays in the statement, marked "Not saved". Closing the window,
// or opening another tab (which closes it), must not drop that row without a word, and a print
// must not show it as a payment made.
#include "AccountWindowFixture.h"

#include "accounts/LedgerGrid.h"
#include "accounts/TfrmClinicAcc.h"
#include "accounts/TfrmDayAcc.h"
#include "accounts/TfrmLabAcc.h"
#include "accounts/TfrmMatAcc.h"
#include "accounts/TfrmPatAcc.h"
#include "reports/PreparedReport.h"
#include "reports/Report.h"
#include "widgets/DbGrid.h"
#include "widgets/TabHost.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>

#include <functional>

#include <gmock/gmock.h>

namespace {

class UnsavedRowOnCloseTest : public AccountWindowFixture
{
};

TEST_F(UnsavedRowOnCloseTest, RefusedPayment_IsNotDroppedSilentlyWhenTheWindowGoes)
{
    db.conn().exec("Create Trigger refuse Before Insert On Accounts When new.Dep=77 "
                   "Begin Select raise(ABORT, 'the disk is full'); End");
    const struct
    {
        const char *how;
        std::function<void(TabHost &, TfrmPatAcc *)> leave;
    } cases[] = {
        {"Close", [](TabHost &, TfrmPatAcc *w) { w->CmdClose->click(); }},
        {"another tab", [](TabHost &host, TfrmPatAcc *) { host.addWindow(new QWidget); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        TabHost host;
        QPointer<TfrmPatAcc> w = new TfrmPatAcc;
        host.addWindow(w);
        ASSERT_TRUE(w->paymentsGrid()->appendRow());
        w->FDMemTableAcc()->setValue(QStringLiteral("Dep"), 77);
        w->paymentsGrid()->post();
        ASSERT_TRUE(w->payments()->hasUnsaved());
        prompts.messages.clear();
        prompts.questions.clear();

        c.leave(host, w);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Either the window stays with its row, or the user was told the row is lost.
        EXPECT_TRUE(w || !prompts.questions.isEmpty() || !prompts.messages.isEmpty());
        delete w.data();
    }
}

// The same refused payment and "Print Report": the printed statement lists a payment of 77 that
// the ledger does not hold, beside totals that leave it out, and nothing says so.
TEST_F(UnsavedRowOnCloseTest, RefusedPayment_IsNotPrintedAsIfStored)
{
    db.conn().exec("Create Trigger refuse Before Insert On Accounts When new.Dep=77 "
                   "Begin Select raise(ABORT, 'the disk is full'); End");
    TfrmPatAcc w;
    ASSERT_TRUE(w.paymentsGrid()->appendRow());
    w.FDMemTableAcc()->setValue(QStringLiteral("Dep"), 77);
    w.paymentsGrid()->post();
    ASSERT_TRUE(w.payments()->hasUnsaved());
    prompts.messages.clear();

    reports::Report statement;
    w.prepareReport(statement, TfrmPatAcc::FormID);
    const reports::PreparedReport pages = statement.prepare();
    QStringList texts;
    for (int i = 0; i < pages.pageCount(); ++i)
        texts << pages.pageTexts(i);
    EXPECT_FALSE(texts.contains(QStringLiteral("77")) && prompts.messages.isEmpty())
        << texts.join(u'|').toStdString();
}

// Every window on the write-through grid: a row the ledger refused keeps its window open when
// the user answers No to dropping it; Yes closes the window and nothing is stored.
TEST_F(UnsavedRowOnCloseTest, EveryAccountWindow_AsksBeforeClosingOverARefusedRow)
{
    db.conn().exec("Create Trigger refuse Before Insert On Accounts When new.Note='boom' "
                   "Begin Select raise(ABORT, 'the disk is full'); End");
    const struct
    {
        const char *name;
        std::function<QWidget *()> open;
        std::function<DbGrid *(QWidget *)> grid;
        std::function<QPushButton *(QWidget *)> close;
    } windows[] = {
        {"statement", [] { return new TfrmPatAcc; },
         [](QWidget *w) { return static_cast<TfrmPatAcc *>(w)->paymentsGrid(); },
         [](QWidget *w) { return static_cast<TfrmPatAcc *>(w)->CmdClose; }},
        {"laboratory", [] { return new TfrmLabAcc; },
         [](QWidget *w) { return static_cast<TfrmLabAcc *>(w)->paymentsGrid(); },
         [](QWidget *w) { return static_cast<TfrmLabAcc *>(w)->CmdClose; }},
        {"distributor", [] { return new TfrmMatAcc; },
         [](QWidget *w) { return static_cast<TfrmMatAcc *>(w)->paymentsGrid(); },
         [](QWidget *w) { return static_cast<TfrmMatAcc *>(w)->CmdClose; }},
        {"cash book", [] { return new TfrmClinicAcc; },
         [](QWidget *w) { return static_cast<TfrmClinicAcc *>(w)->journalGrid(); },
         [](QWidget *w) { return static_cast<TfrmClinicAcc *>(w)->CmdClose; }},
        {"day book", [] { return new TfrmDayAcc; },
         [](QWidget *w) { return static_cast<TfrmDayAcc *>(w)->paymentsGrid(); },
         [](QWidget *w) { return static_cast<TfrmDayAcc *>(w)->CmdClose; }},
    };
    for (const auto &window : windows) {
        SCOPED_TRACE(window.name);
        const qlonglong rows = rowCount();
        QPointer<QWidget> w = window.open();
        DbGrid *grid = window.grid(w);
        ASSERT_TRUE(grid->appendRow());
        grid->dataset()->setValue(QStringLiteral("Note"), QStringLiteral("boom"));
        grid->post();
        prompts.questions.clear();

        prompts.confirmAnswers = {false};
        window.close(w)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(w);
        EXPECT_THAT(prompts.questions.join(u'|').toStdString(),
                    testing::HasSubstr("close the window"));
        EXPECT_GE(grid->dataset()->find(QStringLiteral("Note"), QStringLiteral("boom")), 0);

        prompts.confirmAnswers = {true};
        window.close(w)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w);
        delete w.data();
        EXPECT_EQ(rowCount(), rows);
    }
}

// A window that goes without being closed (the program ends, its tab is dropped) writes the row
// still being typed in each of its lists first.
TEST_F(UnsavedRowOnCloseTest, EveryAccountList_WritesTheRowBeingTypedWhenTheWindowGoes)
{
    const struct
    {
        const char *name;
        std::function<QWidget *()> open;
        std::function<DbGrid *(QWidget *)> grid;
        const char *field;
        const char *stored; // the table and column the typed text goes to
    } lists[] = {
        {"statement payments", [] { return new TfrmPatAcc; },
         [](QWidget *w) { return static_cast<TfrmPatAcc *>(w)->paymentsGrid(); }, "Note",
         "Accounts Where Note"},
        {"statement lines", [] { return new TfrmPatAcc; },
         [](QWidget *w) { return static_cast<TfrmPatAcc *>(w)->linesGrid(); }, "DentName",
         "Edit Where DentName"},
        {"laboratory payments", [] { return new TfrmLabAcc; },
         [](QWidget *w) { return static_cast<TfrmLabAcc *>(w)->paymentsGrid(); }, "Note",
         "Accounts Where Note"},
        {"laboratory works", [] { return new TfrmLabAcc; },
         [](QWidget *w) { return static_cast<TfrmLabAcc *>(w)->worksGrid(); }, "WrkText",
         "Works Where WrkText"},
        {"distributor lines", [] { return new TfrmMatAcc; },
         [](QWidget *w) { return static_cast<TfrmMatAcc *>(w)->linesGrid(); }, "rem",
         "Mat Where rem"},
        {"distributor payments", [] { return new TfrmMatAcc; },
         [](QWidget *w) { return static_cast<TfrmMatAcc *>(w)->paymentsGrid(); }, "Note",
         "Accounts Where Note"},
        {"cash book", [] { return new TfrmClinicAcc; },
         [](QWidget *w) { return static_cast<TfrmClinicAcc *>(w)->journalGrid(); }, "Note",
         "Accounts Where Note"},
        {"day book", [] { return new TfrmDayAcc; },
         [](QWidget *w) { return static_cast<TfrmDayAcc *>(w)->paymentsGrid(); }, "Note",
         "Accounts Where Note"},
    };
    for (const auto &list : lists) {
        SCOPED_TRACE(list.name);
        const QString typed = QStringLiteral("typed in %1").arg(QLatin1String(list.name));
        const QString count = QStringLiteral("Select Count(*) From %1=:T")
                                  .arg(QLatin1String(list.stored));
        QWidget *w = list.open();
        DbGrid *grid = list.grid(w);
        ASSERT_TRUE(grid->appendRow());
        grid->dataset()->setValue(QLatin1String(list.field), typed);
        ASSERT_EQ(db.conn().scalar(count, {{"T", typed}}).toInt(), 0);

        delete w;
        EXPECT_EQ(db.conn().scalar(count, {{"T", typed}}).toInt(), 1);
    }
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
}

// A correction the ledger refused: the print shows the payment as the ledger holds it, as its
// totals count it, and says that the correction is left out.
TEST_F(UnsavedRowOnCloseTest, RefusedCorrection_IsPrintedAsStored)
{
    db.conn().exec("Create Trigger refuse Before Update On Accounts When new.Dep=77 "
                   "Begin Select raise(ABORT, 'the disk is full'); End");
    TfrmPatAcc w;
    db::Dataset *rows = w.FDMemTableAcc();
    ASSERT_TRUE(rows->moveTo(rows->find(QStringLiteral("ID"), p2)));
    rows->setValue(QStringLiteral("Dep"), 77);
    w.paymentsGrid()->post();
    ASSERT_TRUE(w.payments()->hasUnsaved());
    prompts.messages.clear();

    reports::Report statement;
    w.prepareReport(statement, TfrmPatAcc::FormID);
    const reports::PreparedReport pages = statement.prepare();
    QStringList texts;
    for (int i = 0; i < pages.pageCount(); ++i)
        texts << pages.pageTexts(i);
    EXPECT_TRUE(texts.contains(QStringLiteral("20.2"))) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("77")));
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(rows->value(rows->find(QStringLiteral("ID"), p2), QStringLiteral("Dep")).toInt(),
              77); // the screen keeps what was typed
}

} // namespace
