// A payment the ledger refused stays in the statement, marked "Not saved". Closing the window,
// or opening another tab (which closes it), must not drop that row without a word, and a print
// must not show it as a payment made.
#include "AccountWindowFixture.h"

#include "accounts/LedgerGrid.h"
#include "accounts/TfrmPatAcc.h"
#include "reports/PreparedReport.h"
#include "reports/Report.h"
#include "widgets/DbGrid.h"
#include "widgets/TabHost.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>

#include <functional>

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

} // namespace
