// The rolling backup of a clinic database of about 100 MB: the copy itself (on the worker
// thread) and the time the user's thread is held when the hourly copy starts.
#include "DatabaseBackup.h"
#include "BenchSupport.h"
#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "db/Connection.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString sampleDatabase()
{
    SampleData::Options options;
    options.patients = 60000;
    options.linesPerPatient = 6;
    options.ledgerPerPatient = 6;
    options.notesPerPatient = 2;
    options.tasks = 50000;
    return bench::sampleDatabase(QStringLiteral("backup"), options);
}

void CopyToSlot(benchmark::State &state)
{
    const QString source = sampleDatabase();
    const QString slot = DatabaseBackup::hourlySlot(folder().path(), QTime(9, 0));
    for (auto _ : state)
        DatabaseBackup::copy(source, slot);
    state.counters["MB"] = double(QFileInfo(source).size()) / (1024.0 * 1024.0);
}
BENCHMARK(CopyToSlot)->Unit(benchmark::kMillisecond)->Iterations(3);

void HourlyBackupStartOnUserThread(benchmark::State &state)
{
    LoginContext::instance().AppFolder = folder().path() + QLatin1Char('/');
    TfrmGlobals globals;
    globals.connectTo(sampleDatabase());
    for (auto _ : state) {
        globals.BackupHour(QTime(10, 0));
        state.PauseTiming();
        globals.hourlyBackup().wait();
        state.ResumeTiming();
    }
}
BENCHMARK(HourlyBackupStartOnUserThread)->Unit(benchmark::kMicrosecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
