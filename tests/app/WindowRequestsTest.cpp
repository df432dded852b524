// Windows that one area opens in another, asked for by what they are and provided by the
// program shell.
#include "app/WindowOpeners.h"
#include "chart/ChartFixture.h"
#include "core/ClinicSession.h"
#include "core/WindowIds.h"
#include "core/WindowRequests.h"

#include "accounts/TfrmPatAcc.h"
#include "catalogue/TfrmMainEdt.h"
#include "chart/TfrmDent.h"
#include "support/ScriptedPrompts.h"
#include "widgets/TabHost.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Every window test runs with the windows provided as the program provides them at start-up,
// so a window that asks for another gets the real one.
class ProvidedWindows : public ::testing::Environment
{
public:
    void SetUp() override { WindowOpeners::provideWindows(); }
};
[[maybe_unused]] ::testing::Environment *const provided
    = ::testing::AddGlobalTestEnvironment(new ProvidedWindows);

void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class WindowRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.logInAs(session.adminId());
        session.db.conn().exec(QStringLiteral(
            "Insert Into Patients (PatNo, FirstName, LastName, BirthDay) "
            "Values (12, 'Lina', 'Haddad', '1990-04-02')"));
        lina = session.db.conn().lastInsertId();
        session.globals.FDQueryPatients.refresh();
        ASSERT_TRUE(session.globals.FDQueryPatients.locate(QStringLiteral("PatID"), lina));
    }
    void TearDown() override
    {
        WindowOpeners::provideWindows();
        while (host.count() > 0)
            delete host.windows().first();
        processDeferredDeletes();
    }

    // The chart of Lina, as a tab.
    TfrmDent *openChart()
    {
        auto *chart = new TfrmDent(session.db.conn(), session.globals.FDQueryPatients);
        chart->controller().setDrawingFile(generatedDrawingFile());
        host.addWindow(chart);
        return chart;
    }
    void denyView(int formId)
    {
        session.db.conn().exec(
            QStringLiteral("Update TblUser Set CanView = 0 Where FormID = :F"),
            {{QStringLiteral("F"), formId}});
        session.logInAs(session.adminId());
    }

    ClinicSession session;
    ScriptedPrompts prompts;
    TabHost host;
    qlonglong lina = 0;
};

// The chart asks for the statement and the payment editor through the user's rights, and opens
// the catalogue without asking them, as it always did; the statement opens as a tab beside it,
// kept to the chart's patient.
TEST_F(WindowRequestsTest, ChartOpeners_AskTheRightsWhereTheyAlwaysDid)
{
    const struct {
        const char *button;
        int formId;
        bool gated;
    } cases[] = {{"CmdAccounts", WindowIds::TfrmPatAcc, true},
                 {"CmdAddPayments", WindowIds::TfrmAddPayment, true},
                 {"CmdSetting", WindowIds::TfrmMainEdt, false}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        prompts.messages.clear();
        session.db.conn().exec(QStringLiteral("Update TblUser Set CanView = 1"));
        denyView(c.formId);
        TfrmDent *chart = openChart();
        chart->findChild<QPushButton *>(QLatin1String(c.button))->click();
        processDeferredDeletes();

        if (c.gated) {
            EXPECT_EQ(prompts.messages, QStringList{PermissionGate::noPermissionText()});
            EXPECT_EQ(host.currentWidget(), chart);
        } else {
            EXPECT_TRUE(prompts.messages.isEmpty());
            EXPECT_TRUE(qobject_cast<TfrmMainEdt *>(host.currentWidget()));
        }
        while (host.count() > 0)
            delete host.windows().first();
        processDeferredDeletes();
    }

    // Allowed: the statement is the next tab, on Lina's account.
    session.db.conn().exec(QStringLiteral("Update TblUser Set CanView = 1"));
    session.logInAs(session.adminId());
    openChart()->findChild<QPushButton *>(QStringLiteral("CmdAccounts"))->click();
    auto *statement = qobject_cast<TfrmPatAcc *>(host.currentWidget());
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(statement->patientId(), lina);
}

// A window nobody provided, or whose making fails, is not shown and leaves the tabs alone.
TEST_F(WindowRequestsTest, WindowNotProvidedOrNotMade_OpensNothing)
{
    TfrmDent *chart = openChart();
    const WindowRequest catalogue{WindowRequest::Window::TfrmMainEdt, {}, 0,
                                  WindowRequest::Display::Tab, WindowRequest::Gate::None};

    WindowRequests::provide(WindowRequest::Window::TfrmMainEdt, WindowIds::TfrmMainEdt, {}, {});
    EXPECT_FALSE(WindowRequests::isProvided(WindowRequest::Window::TfrmMainEdt));
    EXPECT_FALSE(WindowRequests::open(catalogue, chart));

    WindowRequests::provide(
        WindowRequest::Window::TfrmMainEdt, WindowIds::TfrmMainEdt,
        [](const WindowRequest &, QWidget *) -> QWidget * { throw std::runtime_error("no"); },
        {});
    EXPECT_FALSE(WindowRequests::open(catalogue, chart));
    processDeferredDeletes();

    EXPECT_EQ(host.windows(), QList<QWidget *>{chart});
    EXPECT_TRUE(prompts.messages.isEmpty());
}

} // namespace
