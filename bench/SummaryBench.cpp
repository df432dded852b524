// The patients' balance summary on a clinic of 100,000 patients (with 5 treatment lines and
// 10 ledger rows each): opening the window's list, which reads every patient's row of the
// balance view (whole, and in parts side by side as the window reads it), and the sums of the
// clinic's summary window under each grouping.
#include "BenchSupport.h"
#include "accounts/ClinicSummary.h"
#include "accounts/PatientBalanceSummary.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/SideBySide.h"

#include <benchmark/benchmark.h>

#include <QDate>

namespace {

QString sampleDatabase()
{
    SampleData::Options options;
    options.patients = 100000;
    options.linesPerPatient = 5;
    options.ledgerPerPatient = 10;
    options.notesPerPatient = 0;
    options.endDate = QDate(2025, 6, 30);
    return bench::sampleDatabase(QStringLiteral("summary"), options);
}

void open(benchmark::State &state, const SqlQuery &query)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    db::Dataset rows(&conn);
    query.applyTo(rows);
    for (auto _ : state) {
        rows.close();
        rows.open();
        benchmark::DoNotOptimize(rows.rowCount());
    }
    state.counters["rows"] = rows.rowCount();
}

void OpenBalanceView(benchmark::State &state)
{
    open(state, PatientBalanceSummary::viewQuery());
}
BENCHMARK(OpenBalanceView)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows as the window reads them: in parts of the patients side by side.
void ReadBalanceViewInParts(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    size_t rows = 0;
    for (auto _ : state)
        rows = PatientBalanceSummary::readSideBySide(conn, db::SideBySide::threads()).rows.size();
    state.counters["rows"] = double(rows);
}
BENCHMARK(ReadBalanceViewInParts)->Unit(benchmark::kMillisecond)->Iterations(3);

void SummaryResults(benchmark::State &state)
{
    const auto grouping = SummaryGrouping(state.range(0));
    db::Connection conn;
    conn.open(sampleDatabase());
    for (auto _ : state) {
        for (const SummaryResult result : ClinicSummary::results()) {
            db::Dataset rows(&conn);
            ClinicSummary::resultQuery(result, grouping).applyTo(rows);
            rows.open();
            benchmark::DoNotOptimize(rows.rowCount());
        }
    }
}
BENCHMARK(SummaryResults)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
