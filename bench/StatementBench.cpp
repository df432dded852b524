// The patient statement window on a large clinic (50,000 patients, 1,000,000 ledger rows,
// 250,000 treatment lines): everything the open window runs when the current patient changes
// (its lists copied for editing, the doctor list, the range and the eight boxes), and one
// patient's row of the balance view.
//
// The sample database takes a while to make; set STATEMENT_BENCH_DB to a file path to keep it
// between runs (it is made there when missing).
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
#include <QTemporaryDir>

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
