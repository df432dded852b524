// The patient statement on a large clinic (50,000 patients, 1,000,000 ledger rows, 250,000
// treatment lines): everything the statement runs when the current patient changes, and one
// patient's row of the balance view as the card and the chart read it, and the whole view.
//
// The sample database takes a while to make; set LEDGER_BENCH_DB to a file path to keep it
// between runs (it is made there when missing).
#include "DatabaseCreator.h"
#include "SampleData.h"
#include "BenchSupport.h"
#include "accounts/PatientBalance.h"
#include "accounts/PatientStatement.h"
#include "db/Connection.h"
#include "db/Dataset.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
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
    path = qEnvironmentVariable("LEDGER_BENCH_DB");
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

// The patients in a spread-out order, so that each step reads another part of the file.
qlonglong patientAt(qint64 step)
{
    return 1 + (step * 7919) % kPatients;
}

// What the statement runs for a new current patient: the full view with its range, doctor list
// and totals, then the "Owner" view of that range with its totals.
void ChangeCurrentPatient(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    db::Dataset payments(&conn);
    db::Dataset lines(&conn);
    const QDate today(2025, 6, 30);
    qint64 step = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        const PatientStatement statement(conn, patientAt(step++));
        const DateRange range = statement.fullRange(today);
        statement.paymentsQuery(StatementView::all()).applyTo(payments);
        payments.open();
        statement.linesQuery(StatementView::all()).applyTo(lines);
        lines.open();
        benchmark::DoNotOptimize(statement.doctors());
        benchmark::DoNotOptimize(statement.fullTotals());

        const StatementView owner{TreatState::Owner, QString(), range};
        statement.paymentsQuery(owner).applyTo(payments);
        payments.open();
        statement.linesQuery(owner).applyTo(lines);
        lines.open();
        benchmark::DoNotOptimize(statement.totals(owner.doctor, owner.range));
        rows += payments.rowCount() + lines.rowCount();
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(ChangeCurrentPatient)->Unit(benchmark::kMillisecond);

void ReadBalanceRow(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    qint64 step = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(PatientBalance::read(conn, patientAt(step++)));
}
BENCHMARK(ReadBalanceRow)->Unit(benchmark::kMicrosecond);

// The whole balance view, as the patients' balance summary opens it.
void ReadWholeBalanceView(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    db::Dataset balances(&conn, QStringLiteral("Select * From PatSumBal"));
    for (auto _ : state) {
        balances.close();
        balances.open();
        benchmark::DoNotOptimize(balances.rowCount());
    }
}
BENCHMARK(ReadWholeBalanceView)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
