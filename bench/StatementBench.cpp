// The patient statement window on a large clinic (50,000 patients, 1,000,000 ledger rows,
// 250,000 treatment lines): everything the open window runs when the current patient changes
// (its lists copied for editing, the doctor list, the range and the eight boxes), and one
// patient's row of the balance view; and "Post " of a patient with 10,000 open rows (5,000
// open payments and 5,000 treatment lines of state Owner), with the longest time the window
// went without its events (painting included) while it ran.
//
// The sample database takes a while to make; set STATEMENT_BENCH_DB to a file path to keep it
// between runs (it is made there when missing).
#include "BenchPrompts.h"
#include "DatabaseCreator.h"
#include "SampleData.h"
#include "accounts/PatientBalance.h"
#include "accounts/TfrmPatAcc.h"
#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "db/Connection.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kPatients = 50000;

QString sampleDatabase()
{
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    path = qEnvironmentVariable("STATEMENT_BENCH_DB");
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("Data.db"));
    if (!QFileInfo::exists(path)) {
        DatabaseCreator::create(path);
        db::Connection conn;
        conn.open(path);
        SampleData::Options options;
        options.patients = kPatients;
        options.linesPerPatient = 5;
        options.ledgerPerPatient = 20;
        options.notesPerPatient = 0;
        options.endDate = QDate(2025, 6, 30);
        SampleData::fill(conn, options);
    }
    return path;
}

// Rows of the patients list in a spread-out order, so that each step reads another part of
// the file.
int patientRowAt(qint64 step, int rows)
{
    return int((step * 7919) % rows);
}

void ChangePatientWithStatementOpen(benchmark::State &state)
{
    TfrmGlobals globals;
    globals.connectTo(sampleDatabase());
    db::Dataset &patients = globals.FDQueryPatients;
    const int rows = patients.rowCount();
    TfrmPatAcc window;
    window.show();
    qint64 step = 1;
    qint64 listed = 0;
    for (auto _ : state) {
        patients.moveTo(patientRowAt(step++, rows));
        listed += window.FDMemTableAcc()->rowCount() + window.FDMemTableEdit()->rowCount();
    }
    state.counters["rows"] = benchmark::Counter(double(listed), benchmark::Counter::kAvgIterations);
    state.counters["patients"] = rows;
}
BENCHMARK(ChangePatientWithStatementOpen)->Unit(benchmark::kMillisecond);

void ReadPatSumBalRow(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    qint64 step = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(PatientBalance::read(conn, 1 + (step++ * 7919) % kPatients));
}
BENCHMARK(ReadPatSumBalRow)->Unit(benchmark::kMicrosecond);

constexpr int kOpenPayments = 5000;
constexpr int kOpenLines = 5000;

void PostTenThousandOpenRows(benchmark::State &state)
{
    TfrmGlobals globals;
    globals.connectTo(sampleDatabase());
    db::Connection &conn = globals.FDMyCN;
    const qlonglong patId = kPatients + 1;
    if (conn.scalar(QStringLiteral("Select Count(*) From Patients Where PatID=:P"),
                    {{QStringLiteral("P"), patId}})
            .toInt()
        == 0) {
        conn.exec(QStringLiteral("Insert Into Patients (PatID, PatNo, FirstName, LastName) "
                                 "Values (:P, :P, 'Many', 'Rows')"),
                  {{QStringLiteral("P"), patId}});
        conn.exec(QStringLiteral(
                      "With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < "
                      ":N) Insert Into Accounts (Date, Wit, Dep, Del, PatID, MainID, AccName, "
                      "PatName, DrNo, Posted, Checked) Select date('2025-01-01', '+' || (i % 150) "
                      "|| ' days'), 0, 10 + i % 40, i % 3, :P, 0, 'Many Rows', 'Many Rows', "
                      "'Dr Adel', 0, 0 From n"),
                  {{QStringLiteral("P"), patId}, {QStringLiteral("N"), kOpenPayments}});
        conn.exec(QStringLiteral(
                      "With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < "
                      ":N) Insert Into Edit (PatID, PatNo, Date, Main, Price, DentCount, "
                      "TotalPrice, ClrNDX, Plan, Posted, Checked) Select :P, :P, "
                      "date('2025-01-01', '+' || (i % 150) || ' days'), 'Filling', 25, 1, 25, 0, "
                      "'Dr Adel', 0, 0 From n"),
                  {{QStringLiteral("P"), patId}, {QStringLiteral("N"), kOpenLines}});
    }
    db::Dataset &patients = globals.FDQueryPatients;
    patients.refresh();
    // Yes to the question "Post " asks; any message means nothing was closed.
    bench::BenchPrompts prompts(bench::BenchPrompts::Mode::AnswerYes);
    Prompts::setInstance(&prompts);
    TfrmPatAcc window;
    window.show();
    // The longest time between two turns of the event loop while "Post " runs.
    QTimer tick;
    QElapsedTimer sinceTick;
    double longestStallMs = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    qint64 closed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        conn.exec(QStringLiteral("Update Accounts Set Posted=0 Where PatID=:P"),
                  {{QStringLiteral("P"), patId}});
        conn.exec(QStringLiteral("Update Edit Set ClrNDX=0 Where PatID=:P"),
                  {{QStringLiteral("P"), patId}});
        patients.moveTo(0);
        patients.locate(QStringLiteral("PatID"), patId);
        QApplication::processEvents();
        tick.start(1);
        sinceTick.start();
        state.ResumeTiming();
        window.CmdPost->click();
        QApplication::processEvents();
        state.PauseTiming();
        tick.stop();
        closed += conn.scalar(QStringLiteral("Select Count(*) From Accounts Where PatID=:P And "
                                             "Posted=1"),
                              {{QStringLiteral("P"), patId}})
                      .toLongLong();
        state.ResumeTiming();
    }
    Prompts::setInstance(nullptr);
    state.counters["closed_payments"] =
        benchmark::Counter(double(closed), benchmark::Counter::kAvgIterations);
    state.counters["longest_stall_ms"] = longestStallMs;
}
BENCHMARK(PostTenThousandOpenRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
