// The patient search on a clinic of 100,000 patients: narrowing the shared patient list by a
// part of the last name, with a detail dataset bound to the list re-queried for the first match,
// as every patient window follows it.
#include "DatabaseCreator.h"
#include "SampleData.h"
#include "BenchSupport.h"
#include "core/TfrmGlobals.h"
#include "db/Dataset.h"
#include "db/Statement.h"
#include "patients/PatientSearch.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

constexpr int kLastNameItem = 23;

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
        options.linesPerPatient = 1;
        options.ledgerPerPatient = 1;
        options.notesPerPatient = 0;
        SampleData::fill(conn, options);
        // Two health rows per patient, so the follower has rows to read for every match.
        conn.exec(QStringLiteral("Insert Into Helth (PatID, Date, h1) "
                                 "Select PatID, '2023-01-01', 1 From Patients"));
        conn.exec(QStringLiteral("Insert Into Helth (PatID, Date, h3) "
                                 "Select PatID, '2024-01-01', 1 From Patients"));
    }
    return path;
}

// What is looked for: the most common last name of the sample (about one patient in twenty), a
// name that no patient has (the cost of the scan alone), and that last name with a first name, as
// a receptionist narrows a list.
std::vector<PatientSearch::Pair> probe(int which)
{
    constexpr int kFirstNameItem = 24;
    db::Connection conn;
    conn.open(sampleDatabase());
    const QString common =
        conn.scalar(QStringLiteral("Select LastName From Patients Group By LastName "
                                   "Order By count(*) Desc, LastName Limit 1"))
            .toString();
    switch (which) {
    case 0:
        return {{kLastNameItem, common}};
    case 1:
        return {{kLastNameItem, QStringLiteral("no such name")}};
    default: {
        const QString first =
            conn.scalar(QStringLiteral("Select FirstName From Patients Where LastName=:L "
                                       "Group By FirstName Order By count(*) Desc Limit 1"),
                        {{QStringLiteral("L"), common}})
                .toString();
        return {{kLastNameItem, common}, {kFirstNameItem, first}};
    }
    }
}

void search(benchmark::State &state, bool mapped)
{
    const std::vector<PatientSearch::Pair> pairs = probe(int(state.range(0)));
    TfrmGlobals globals;
    globals.connectTo(sampleDatabase());
    if (mapped)
        globals.FDMyCN.exec(QStringLiteral("PRAGMA mmap_size=1073741824"));
    globals.FDQueryHelth.open();
    qint64 followerRows = 0;
    for (auto _ : state) {
        QString why;
        if (!PatientSearch::apply(globals, pairs, &why))
            throw std::runtime_error(why.toStdString());
        followerRows += globals.FDQueryHelth.rowCount();
    }
    state.counters["matches"] = globals.FDQueryPatients.rowCount();
    state.counters["followerRows"] = benchmark::Counter(double(followerRows),
                                                        benchmark::Counter::kAvgIterations);
}

void SearchByLastName(benchmark::State &state)
{
    search(state, false);
}
BENCHMARK(SearchByLastName)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same with the database file mapped into memory: what a larger page cache on the
// connection would save on the scan.
void SearchByLastNameMappedFile(benchmark::State &state)
{
    search(state, true);
}
BENCHMARK(SearchByLastNameMappedFile)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The bare engine over the same statement, for comparison: what the scan alone costs.
void BareEngineScan(benchmark::State &state)
{
    const auto query = PatientSearch::buildQuery(probe(int(state.range(0))));
    db::Connection conn;
    conn.open(sampleDatabase());
    for (auto _ : state) {
        db::Statement statement(conn, query.sql);
        statement.bind(query.params);
        qint64 rows = 0;
        while (statement.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BareEngineScan)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
