/*
 * Builds and caches one filled sample database per name, reads the process's peak resident memory
 * from /proc, and wraps the benchmark library's run inside an application object.
 */
#include "BenchSupport.h"

#include "DatabaseCreator.h"
#include "db/Connection.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

namespace bench {

QString sampleDatabase(const QString &name, const SampleData::Options &options)
{
    static QTemporaryDir dir;
    static QHash<QString, QString> made;
    // A later call with a name already made returns the cached path, even when its options differ
    // from the first call.
    const auto found = made.constFind(name);
    if (found != made.constEnd())
        return *found;
    const QString path = dir.filePath(name + QStringLiteral(".db"));
    DatabaseCreator::create(path);
    db::Connection conn;
    conn.open(path);
    SampleData::fill(conn, options);
    made.insert(name, path);
    return path;
}

long peakMemoryMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kB value after "VmHWM:" is read by stol, which skips the spaces and stops at " kB";
        // for example, 204800 kB gives 200 MB. Without the file or the line the result is 0.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    }
    return 0;
}

int run(int argc, char **argv)
{
    // Only sets offscreen when the variable is unset, so a real platform can still be chosen from
    // the environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peak memory: %ld MB\n", peakMemoryMb());
    return 0;
}

} // namespace bench
