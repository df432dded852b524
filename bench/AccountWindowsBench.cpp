// The windows over the whole ledger on a clinic of 50,000 patients with 1,000,000 ledger rows
// (20 payments and 5 treatment lines each): the day book, the clinic cash book and each of its
// pages, summary accounts under each grouping and the patients' balance summary, opened and
// switched between views as the user does.
//
// Each window's time is reported beside the engine's own time, in the same run, for
//  - one bare ordered read of the whole ledger ("Select * From Accounts Order By Date", every
//    row stepped and every column read), and
//  - the window's own SQL: the statements the window ran, recorded from the connection and from
//    those it read aside on (side by side), and run again bare one after the other, each
//    stepped to its end.
// The counters ledger_ratio and own_sql_ratio are the window's time divided by each of them.
#include "BenchSupport.h"

#include "accounts/SqlWhere.h"
#include "accounts/TfrmClinicAcc.h"
#include "accounts/TfrmDayAcc.h"
#include "accounts/TfrmSumAcc.h"
#include "accounts/TfrmSumPat.h"
#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/ReadAside.h"
#include "widgets/DbGrid.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

QString sampleDatabase()
{
    SampleData::Options options;
    options.patients = 50000;
    options.linesPerPatient = 5;
    options.ledgerPerPatient = 20;
    options.notesPerPatient = 0;
    options.endDate = QDate(2025, 6, 30);
    return bench::sampleDatabase(QStringLiteral("ledger-1m"), options);
}

// Steps a statement to its end, reading every column as the engine gives it.
void stepAll(sqlite3 *handle, const std::string &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        return;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            else
                benchmark::DoNotOptimize(sqlite3_column_double(stmt, c));
        }
    }
    sqlite3_finalize(stmt);
}

double bestOf(int times, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// The statements a piece of work runs on a connection, with their parameters filled in, and
// those it reads aside on connections of their own (db::ReadAside) meanwhile.
class StatementLog
{
public:
    explicit StatementLog(sqlite3 *handle) : m_handle(handle)
    {
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &StatementLog::trace, this);
        db::ReadAside::setWatcher([this](db::Connection &aside) {
            sqlite3_trace_v2(aside.handle(), SQLITE_TRACE_STMT, &StatementLog::trace, this);
        });
    }
    ~StatementLog()
    {
        db::ReadAside::setWatcher({});
        sqlite3_trace_v2(m_handle, 0, nullptr, nullptr);
    }

    // Only reads: the bare re-run must not change the file.
    const std::vector<std::string> &reads() const { return m_reads; }

private:
    static int trace(unsigned, void *self, void *stmt, void *)
    {
        auto *log = static_cast<StatementLog *>(self);
        auto *statement = static_cast<sqlite3_stmt *>(stmt);
        if (!sqlite3_stmt_readonly(statement))
            return 0;
        char *expanded = sqlite3_expanded_sql(statement);
        if (expanded) {
            const std::string text(expanded);
            sqlite3_free(expanded);
            const std::lock_guard<std::mutex> hold(log->m_lock);
            // A statement re-stepped after a reset is traced again; it ran once.
            std::string &last = log->m_last[sqlite3_db_handle(statement)];
            if (last != text)
                log->m_reads.push_back(text);
            last = text;
        }
        return 0;
    }

    sqlite3 *m_handle;
    std::mutex m_lock;
    std::map<sqlite3 *, std::string> m_last;
    std::vector<std::string> m_reads;
};

// The shared data module on the sample clinic, with the folders the windows read.
struct Clinic
{
    Clinic()
    {
        LoginContext &context = LoginContext::instance();
        context.AppFolder = folder.path() + u'/';
        context.ReportRoot = context.AppFolder;
        globals = std::make_unique<TfrmGlobals>();
        globals->connectTo(sampleDatabase());
        sqlite3 *handle = globals->FDMyCN.handle();
        ledgerMs = bestOf(3, [handle] {
            stepAll(handle, "Select * From Accounts Order By Date");
        });
    }

    sqlite3 *handle() const { return globals->FDMyCN.handle(); }

    QTemporaryDir folder;
    std::unique_ptr<TfrmGlobals> globals;
    double ledgerMs = 0;
};

Clinic &clinic()
{
    static Clinic shared;
    return shared;
}

// Times work (one window action, events included), records the SQL it ran and times that SQL
// bare; reports both beside the bare ordered read of the ledger.
void measure(benchmark::State &state, const std::function<void()> &prepare,
             const std::function<void()> &work)
{
    Clinic &shared = clinic();
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        work();
        QCoreApplication::processEvents();
        totalMs += double(timer.nsecsElapsed()) / 1e6;
    }
    const double windowMs = totalMs / double(state.iterations());

    prepare();
    std::vector<std::string> reads;
    {
        StatementLog log(shared.handle());
        work();
        QCoreApplication::processEvents();
        reads = log.reads();
    }
    const double ownMs = bestOf(3, [&] {
        for (const std::string &sql : reads)
            stepAll(shared.handle(), sql);
    });
    // With BENCH_SQL set, each statement of the window and its bare time, for finding the
    // slow one.
    if (qEnvironmentVariableIsSet("BENCH_SQL")) {
        for (const std::string &sql : reads) {
            const double ms = bestOf(1, [&] { stepAll(shared.handle(), sql); });
            std::fprintf(stderr, "%8.1f ms  %.300s\n", ms, sql.c_str());
        }
    }
    state.counters["window_ms"] = windowMs;
    state.counters["ledger_ms"] = shared.ledgerMs;
    state.counters["own_sql_ms"] = ownMs;
    state.counters["ledger_ratio"] = windowMs / shared.ledgerMs;
    state.counters["own_sql_ratio"] = ownMs > 0 ? windowMs / ownMs : 0;
}

// A window as the user sees it, kept when closed so that the benchmark owns it.
void showWindow(QWidget &window)
{
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(1200, 800);
    window.show();
}

template <typename Window>
void openWindow(benchmark::State &state)
{
    std::unique_ptr<Window> window;
    measure(state, [&] { window.reset(); },
            [&] {
                window = std::make_unique<Window>();
                showWindow(*window);
            });
}

void OpenDayBook(benchmark::State &state) { openWindow<TfrmDayAcc>(state); }
BENCHMARK(OpenDayBook)->Unit(benchmark::kMillisecond)->Iterations(3);

// A state button of the day book: 0 "Owner", 1 "Other", 3 "Old", 6 "View All".
void DayBookView(benchmark::State &state)
{
    clinic();
    TfrmDayAcc window;
    showWindow(window);
    QRadioButton *const buttons[] = {window.Opt0, window.Opt1, window.Opt2, window.Opt3,
                                     window.Opt4, window.Opt5, window.OptAll};
    QRadioButton *button = buttons[state.range(0)];
    QRadioButton *other = button == window.Opt1 ? window.Opt0 : window.Opt1;
    measure(state, [&] { other->click(); }, [&] { button->click(); });
}
BENCHMARK(DayBookView)->Arg(0)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The day book's payments over the whole ledger ("View All") sorted, found or grouped as the
// user does from the grid: 0 sorted by amount, descending; 1 a find text; 2 grouped by account.
void DayBookSortFindGroup(benchmark::State &state)
{
    clinic();
    TfrmDayAcc window;
    showWindow(window);
    window.OptAll->click();
    QCoreApplication::processEvents();
    DbGrid *grid = window.paymentsGrid();
    const std::function<void()> views[] = {
        [grid] { grid->sortBy(QStringLiteral("Dep"), Qt::DescendingOrder); },
        [grid] { grid->setFindText(QStringLiteral("15")); },
        [grid] { grid->setGroupFields({QStringLiteral("AccName")}); },
    };
    measure(state,
            [grid] {
                grid->clearFilters();
                grid->setGroupFields({});
                grid->sortBy(QString());
                QCoreApplication::processEvents();
            },
            views[state.range(0)]);
}
BENCHMARK(DayBookSortFindGroup)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void OpenClinicCashBook(benchmark::State &state) { openWindow<TfrmClinicAcc>(state); }
BENCHMARK(OpenClinicCashBook)->Unit(benchmark::kMillisecond)->Iterations(3);

// A page of the cash book shown for the first time: 1 "Summary Accounts", 2 "Balance",
// 3 "Accounts".
void ClinicCashBookPage(benchmark::State &state)
{
    std::unique_ptr<TfrmClinicAcc> window;
    measure(state,
            [&] {
                window = std::make_unique<TfrmClinicAcc>();
                showWindow(*window);
                QCoreApplication::processEvents();
            },
            [&] { window->pages->setCurrentIndex(int(state.range(0))); });
}
BENCHMARK(ClinicCashBookPage)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A day clicked in the cash book's calendar: that day's rows.
void ClinicCashBookDay(benchmark::State &state)
{
    clinic();
    TfrmClinicAcc window;
    showWindow(window);
    int step = 0;
    measure(state, [] {},
            [&] { window.MonthCalendar1Click(QDate(2024, 3, 1).addDays(step++)); });
}
BENCHMARK(ClinicCashBookDay)->Unit(benchmark::kMillisecond)->Iterations(3);

void OpenSummaryAccounts(benchmark::State &state) { openWindow<TfrmSumAcc>(state); }
BENCHMARK(OpenSummaryAccounts)->Unit(benchmark::kMillisecond)->Iterations(3);

// A grouping button of summary accounts: 0 "All", 1 "Yearly", 2 "Monthly".
void SummaryAccountsView(benchmark::State &state)
{
    clinic();
    TfrmSumAcc window;
    showWindow(window);
    QRadioButton *const buttons[] = {window.OptAll, window.OptYear, window.OptMonth};
    QRadioButton *button = buttons[state.range(0)];
    QRadioButton *other = button == window.OptAll ? window.OptYear : window.OptAll;
    measure(state, [&] { other->click(); }, [&] { button->click(); });
}
BENCHMARK(SummaryAccountsView)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void OpenPatientsBalanceSummary(benchmark::State &state) { openWindow<TfrmSumPat>(state); }
BENCHMARK(OpenPatientsBalanceSummary)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole ledger's list after a row was written: the first block read afterwards orders the
// keys of the rows not read yet, once.
void LedgerBlockAfterWrite(benchmark::State &state)
{
    db::Connection &conn = clinic().globals->FDMyCN;
    std::unique_ptr<db::Dataset> list;
    measure(state,
            [&] {
                list = std::make_unique<db::Dataset>(&conn);
                SqlWhere()
                    .windowQuery(QStringLiteral("Accounts"), QStringLiteral("Order By Date, ID"),
                                 QStringLiteral("ID"), true)
                    .applyTo(*list);
                list->open();
                conn.exec(QStringLiteral("Update Accounts Set Date=Date Where ID=:id"),
                          {{QStringLiteral("id"), list->valueAt(0, 0)}});
            },
            [&] { benchmark::DoNotOptimize(list->valueAt(list->rowCount() / 2, 0)); });
}
BENCHMARK(LedgerBlockAfterWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
