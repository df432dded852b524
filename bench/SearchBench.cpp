// The patient search on a clinic of 100,000 patients: narrowing the shared patient list by a
// part of the last name, with a detail dataset bound to the list re-queried for the first match,
// as every patient window follows it.
#include "DatabaseCreator.h"
#include "SampleData.h"
#include "app/TfrmGlobals.h"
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
        // Health rows for every tenth patient, so the follower finds rows now and then.
        conn.exec(QStringLiteral("Insert Into Helth (PatID, Date, h1) "
                                 "Select PatID, '2024-01-01', 1 From Patients Where PatID % 10 = 0"));
    }
    return path;
}

// Last names to look for, from rare to common: a part of a real name and a name that no patient
// has, so the cost of the scan shows apart from the cost of the rows fetched.
QString lastNameProbe(int which)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    switch (which) {
    case 0: {
        const QString name = conn.scalar(QStringLiteral("Select LastName From Patients Where PatID=4242"))
                                 .toString();
        return name.left(4);
    }
    case 1:
        return QStringLiteral("no such name");
    default:
        return conn.scalar(QStringLiteral("Select LastName From Patients Group By LastName "
                                          "Order By count(*) Desc Limit 1"))
            .toString();
    }
}

void SearchByLastName(benchmark::State &state)
{
    const QString text = lastNameProbe(int(state.range(0)));
    TfrmGlobals globals;
    globals.connectTo(sampleDatabase());
    globals.FDQueryHelth.open();
    const std::vector<PatientSearch::Pair> pairs = {{kLastNameItem, text}};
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
    state.SetLabel(text.toStdString());
}
BENCHMARK(SearchByLastName)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The bare engine over the same statement, for comparison: what the scan alone costs.
void BareEngineScan(benchmark::State &state)
{
    const QString text = lastNameProbe(int(state.range(0)));
    db::Connection conn;
    conn.open(sampleDatabase());
    const auto query = PatientSearch::buildQuery({{kLastNameItem, text}});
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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
