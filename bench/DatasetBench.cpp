// The shared patient list on a clinic of 100,000 patients: opening it through a dataset against
// the bare engine loop over the same query, and moving its current row with a detail dataset
// bound to it.
#include "BenchSupport.h"
#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>


namespace {

// One query for both the bare loop and the datasets, so their times compare directly.
const char *kPatientsSql = "Select * From Patients Order By Date Desc";

QString sampleDatabase()
{
    SampleData::Options options;
    options.patients = 100000;
    options.linesPerPatient = 2;
    options.ledgerPerPatient = 1;
    options.notesPerPatient = 1;
    return bench::sampleDatabase(QStringLiteral("patients"), options);
}

// The baseline: each round prepares the query again and steps it to its end, reading every column
// of every row as text.
void BareEngineLoop(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    for (auto _ : state) {
        db::Statement statement(conn, QString::fromLatin1(kPatientsSql));
        sqlite3_stmt *handle = statement.handle();
        qint64 rows = 0;
        while (statement.next()) {
            const int columns = sqlite3_column_count(handle);
            for (int i = 0; i < columns; ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(handle, i));
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BareEngineLoop)->Unit(benchmark::kMillisecond);

// Closing before opening makes every round read all 100,000 rows again rather than reuse the ones
// already read.
void DatasetOpen(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    db::Dataset patients(&conn, QString::fromLatin1(kPatientsSql));
    for (auto _ : state) {
        patients.close();
        patients.open();
        benchmark::DoNotOptimize(patients.rowCount());
    }
    state.counters["rows"] = patients.rowCount();
}
BENCHMARK(DatasetOpen)->Unit(benchmark::kMillisecond);

// Notes and treatment lines both take their PatID parameter from the patients' current row; each
// round times one move of that row together with reading both details' row counts.
void MoveCurrentRowWithDetail(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    db::Dataset patients(&conn, QString::fromLatin1(kPatientsSql));
    db::Dataset notes(&conn,
                      QStringLiteral("Select * From Notes Where PatID=:PatID Order By Date"));
    db::Dataset lines(&conn, QStringLiteral("Select * From Edit Where PatID=:PatID"));
    notes.setMaster(&patients, {{QStringLiteral("PatID"), QStringLiteral("PatID")}});
    lines.setMaster(&patients, {{QStringLiteral("PatID"), QStringLiteral("PatID")}});
    patients.open();
    notes.open();
    lines.open();
    int row = 0;
    for (auto _ : state) {
        // Stepping by 7919 modulo the row count jumps far across the list instead of to
        // neighbours; with 100,000 rows the rows are 7919, 15838, and after 13 steps the row wraps
        // to 2947.
        row = (row + 7919) % patients.rowCount();
        patients.moveTo(row);
        benchmark::DoNotOptimize(notes.rowCount() + lines.rowCount());
    }
}
BENCHMARK(MoveCurrentRowWithDetail)->Unit(benchmark::kMicrosecond);

} // namespace

// Startup and running are left to bench::run.
int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
