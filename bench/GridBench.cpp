// The grid's own narrowing and grouping at clinic size: typing in the find box and in the filter
// row over 100,000 patients, and grouping 250,000 ledger rows, each grid shown offscreen and laid
// out after every step. Grouping is reported as a ratio to the bare engine sorting the same rows
// by the same column in the same run.
#include "BenchSupport.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Statement.h"
#include "patients/PatientSearch.h"
#include "widgets/DbGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>
#include <memory>

namespace {

QString patientsDatabase()
{
    SampleData::Options options;
    options.patients = 100000;
    options.linesPerPatient = 0;
    options.ledgerPerPatient = 0;
    options.notesPerPatient = 0;
    return bench::sampleDatabase(QStringLiteral("patients"), options);
}

QString ledgerDatabase()
{
    SampleData::Options options;
    options.patients = 25000;
    options.linesPerPatient = 0;
    options.ledgerPerPatient = 10;
    options.notesPerPatient = 0;
    return bench::sampleDatabase(QStringLiteral("ledger"), options);
}

// A dataset read once per program, as a window holds its list.
struct Rows
{
    db::Connection conn;
    std::unique_ptr<db::Dataset> rows;

    Rows(const QString &path, const QString &sql)
    {
        conn.open(path);
        rows = std::make_unique<db::Dataset>(&conn, sql);
        rows->setReadOnly(true);
        rows->open();
    }
};

Rows &patients()
{
    static Rows rows(patientsDatabase(), QStringLiteral("Select * From Patients"));
    return rows;
}

Rows &ledger()
{
    static Rows rows(ledgerDatabase(), QStringLiteral("Select * From Accounts Order By Date"));
    return rows;
}

std::unique_ptr<DbGrid> patientList()
{
    auto grid = std::make_unique<DbGrid>();
    grid->setColumns(PatientSearch::gridColumns());
    grid->setDataset(patients().rows.get());
    grid->setFindBoxAlwaysShown(true);
    grid->setFilterRowVisible(true);
    grid->setRowIndicatorVisible(true);
    grid->resize(1200, 800);
    grid->show();
    QApplication::processEvents();
    return grid;
}

// What the user sees after a step: the view laid out and painted.
void settle(DbGrid &grid)
{
    QApplication::processEvents();
    grid.view()->viewport()->repaint();
}

// A receptionist types a name, then clears the box: each iteration is one keystroke.
const QStringList kTyping = {QStringLiteral("k"), QStringLiteral("kh"), QStringLiteral("kha"),
                             QStringLiteral("khal"), QStringLiteral("khali"), QString()};

void typeKeys(benchmark::State &state, const std::function<void(DbGrid &, const QString &)> &type)
{
    const auto grid = patientList();
    type(*grid, kTyping.first()); // the find text of the rows built once
    type(*grid, QString());
    settle(*grid);
    int step = 0;
    double slowest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        type(*grid, kTyping[step++ % kTyping.size()]);
        settle(*grid);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        slowest = std::max(slowest, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["rows"] = patients().rows->rowCount();
    state.counters["slowestMs"] = slowest * 1000;
}

void FindBoxKeystroke(benchmark::State &state)
{
    typeKeys(state, [](DbGrid &grid, const QString &text) { grid.findBox()->setText(text); });
}
BENCHMARK(FindBoxKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void FilterRowKeystroke(benchmark::State &state)
{
    typeKeys(state, [](DbGrid &grid, const QString &text) {
        grid.filterBox(QStringLiteral("LastName"))->setText(text);
    });
}
BENCHMARK(FilterRowKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// The first keystroke in a list just opened, which also needs every row's shown text: typed at
// once (the worst case), or as a receptionist types, a moment after the list is shown (the
// argument, in milliseconds, the window handling its events meanwhile).
void FindBoxFirstKeystroke(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const auto grid = patientList();
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < state.range(0))
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        grid->findBox()->setText(QStringLiteral("k"));
        settle(*grid);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        grid->hide();
        state.ResumeTiming();
    }
}
BENCHMARK(FindBoxFirstKeystroke)->Arg(0)->Arg(300)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(5);

// The bare engine sorting the same rows: every row read in the order of the column.
double engineSortSeconds(const QString &orderBy)
{
    db::Connection conn;
    conn.open(ledgerDatabase());
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        db::Statement sorted(conn, QStringLiteral("Select * From Accounts Order By ") + orderBy);
        qint64 rows = 0;
        while (sorted.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
        runs.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

void GroupLedger(benchmark::State &state)
{
    const QStringList groups = state.range(0) == 0
                                   ? QStringList{QStringLiteral("AccName")}
                                   : QStringList{QStringLiteral("DrNo"), QStringLiteral("Date")};
    DbGrid grid;
    grid.setColumns({
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 95).date(),
        GridColumn::of(QStringLiteral("PatName"), QStringLiteral("Name"), 150),
        GridColumn::of(QStringLiteral("AccName"), QStringLiteral("Account Name"), 130),
        GridColumn::of(QStringLiteral("Dep"), QStringLiteral("Deposit"), 90).money().sum(),
        GridColumn::of(QStringLiteral("Wit"), QStringLiteral("Withdraw"), 90).money().sum(),
        GridColumn::of(QStringLiteral("Del"), QStringLiteral("Descount"), 90).money().sum(),
        GridColumn::of(QStringLiteral("Note"), QStringLiteral("Note"), 160),
        GridColumn::of(QStringLiteral("DrNo"), QStringLiteral("Dr."), 90),
    });
    grid.setDataset(ledger().rows.get());
    grid.setGroupingEnabled(true);
    grid.resize(1200, 800);
    grid.show();
    settle(grid);
    const double engine = engineSortSeconds(groups.join(QLatin1Char(',')));
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grid.setGroupFields({});
        settle(grid);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        grid.setGroupFields(groups);
        benchmark::DoNotOptimize(grid.footerText(QStringLiteral("Dep")));
        settle(grid);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["rows"] = ledger().rows->rowCount();
    state.counters["engineSortMs"] = engine * 1000;
    state.counters["ratioToEngineSort"] = total / double(state.iterations()) / engine;
}
BENCHMARK(GroupLedger)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
