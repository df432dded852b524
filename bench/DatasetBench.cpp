// The shared patient list on a clinic of 100,000 patients: opening it through a dataset against
// the bare engine loop over the same query, and moving its current row with a detail dataset
// bound to it.
#include "DatabaseCreator.h"
#include "SampleData.h"
#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>

namespace {

const char *kPatientsSql = "Select * From Patients Order By Date Desc";

QString sampleDatabase()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("Data.db"));
        DatabaseCreator::create(path);
        db::Connection conn;
        conn.open(path);
        SampleData::Options options;
        options.patients = 100000;
        options.linesPerPatient = 2;
        options.ledgerPerPatient = 1;
        options.notesPerPatient = 1;
        SampleData::fill(conn, options);
    }
    return path;
}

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

void MoveCurrentRowWithDetail(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    db::Dataset patients(&conn, QString::fromLatin1(kPatientsSql));
    db::Dataset notes(&conn, QStringLiteral("Select * From Notes Where PatID=:PatID Order By Date"));
    db::Dataset lines(&conn, QStringLiteral("Select * From Edit Where PatID=:PatID"));
    notes.setMaster(&patients, {{QStringLiteral("PatID"), QStringLiteral("PatID")}});
    lines.setMaster(&patients, {{QStringLiteral("PatID"), QStringLiteral("PatID")}});
    patients.open();
    notes.open();
    lines.open();
    int row = 0;
    for (auto _ : state) {
        row = (row + 7919) % patients.rowCount();
        patients.moveTo(row);
        benchmark::DoNotOptimize(notes.rowCount() + lines.rowCount());
    }
}
BENCHMARK(MoveCurrentRowWithDetail)->Unit(benchmark::kMicrosecond);

long peakMemoryKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peak memory: %ld MB\n", peakMemoryKb() / 1024);
    return 0;
}
