// Drawing a patient's 300 stored treatment lines again, as the chart does after the tooth set
// at every showing and refresh: every code family on one to three teeth, surfaces, per-tooth
// templates, stored orthodontic points and tooth-record captions. Goal: under 50 ms.
#include "BenchPrompts.h"
#include "BenchSupport.h"
#include "DatabaseCreator.h"
#include "chart/ChartController.h"
#include "chart/drawing/ChartDrawingBuilder.h"
#include "chart/drawing/ChartTemplates.h"
#include "chart/drawing/ToothPositions.h"
#include "db/Connection.h"
#include "db/Statement.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QTemporaryDir>


namespace {

// Number of Edit rows inserted for the one patient; with 1 + i % 3 teeth per row, the 300 rows
// cycle 1, 2, 3 and hold 100 × 6 = 600 tooth copies in all.
constexpr int lineCount = 300;

// Builds, in a temporary directory that lives as long as the object, a clinic database with one
// patient, their treatment lines and tooth records, and the chart drawing file the redraw starts
// from.
struct Clinic
{
    QTemporaryDir dir;
    QString database;
    QString drawing;
    qlonglong patient = 0;
    // Sum of every line's tooth count; checkCopies expects the treat layer to hold exactly this
    // many shapes after a redraw.
    int copies = 0;

    Clinic()
    {
        database = dir.filePath(QStringLiteral("Data.db"));
        DatabaseCreator::create(database);
        drawing = dir.filePath(QStringLiteral("Data.idx"));
        // The drawing is written once here; both benchmarks load their chart from this file.
        ChartDrawingBuilder::build().SaveToFileold(drawing);
        db::Connection conn;
        conn.open(database);
        conn.exec(QStringLiteral("Insert Into Patients (PatNo, FirstName, LastName, BirthDay) "
                                 "Values (1, 'Sara', 'Haddad', '1980-04-02')"));
        patient = conn.lastInsertId();
        const QStringList codes = ChartTemplates::codes();
        const QList<int> &teeth = ToothPositions::permanent();
        // All inserts share one transaction and are committed together at the end.
        db::Transaction tx(conn);
        for (int i = 0; i < lineCount; ++i) {
            const QString code = codes[i % codes.size()];
            // For i = 4: count is 2 and the teeth are entries 28 and 29 (mod the list size) of the
            // permanent positions, each followed by '-', so DentName ends with a dash.
            const int count = 1 + i % 3;
            QString dentName;
            for (int k = 0; k < count; ++k)
                dentName += QString::number(teeth[(i * 7 + k) % teeth.size()]) + QLatin1Char('-');
            copies += count;
            conn.exec(QStringLiteral("Insert Into Edit (PatID, PatNo, Code, Date, Sub1, Note, "
                                     "DentCount, DentName, QurtOfCircle, Clr, TFClr, ClrNDX) "
                                     "Values (:P, 1, :Code, '2024-05-07', 'Item', 'note', :N, "
                                     ":Teeth, :Mask, 33023, 255, :State)"),
                      {{"P", patient}, {"Code", code}, {"N", count}, {"Teeth", dentName},
                       {"Mask", i % 32}, {"State", i % 6}});
            // Only single-tooth "m0" lines get the four stored corner point strings.
            if (code == QLatin1String("m0") && count == 1) {
                const qlonglong id = conn.lastInsertId();
                conn.exec(QStringLiteral("Update Edit Set LeftTop='100.5,200.25,', "
                                         "RightTop='140.5,200.25,', RightBottom='140.5,230,', "
                                         "LeftBottom='100.5,230,' Where ID=:ID"),
                          {{"ID", id}});
            }
        }
        // One ToothInfo row per permanent tooth, keyed by its marker name, supplies the
        // tooth-record captions.
        for (int position : teeth) {
            conn.exec(QStringLiteral("Insert Into ToothInfo (PatID, ToothNo, CountNote) "
                                     "Values (:P, :T, '2 canals')"),
                      {{"P", patient}, {"T", ToothPositions::markerName(position)}});
        }
        tx.commit();
    }
};

// Function-local static: the clinic is built on the first call and shared by both benchmarks.
Clinic &clinic()
{
    static Clinic c;
    return c;
}

// Gives a chart on the caller's connection, pointed at the clinic's drawing file and patient, with
// a 640-pixel view height.
std::unique_ptr<ChartController> chartFor(db::Connection &conn)
{
    Clinic &c = clinic();
    auto chart = std::make_unique<ChartController>(conn);
    chart->setDrawingFile(c.drawing);
    ChartPatient patient;
    patient.PatID = c.patient;
    patient.PatNo = 1;
    patient.BirthDay = QDate(1980, 4, 2);
    chart->takePatient(patient);
    chart->setViewHeight(640);
    return chart;
}

// Counts the shapes on the treat layer; a count other than clinic().copies marks the run as failed
// instead of reporting a counter.
void checkCopies(benchmark::State &state, ChartController &chart)
{
    const ChartDrawing &drawing = chart.canvas().drawing();
    const qint32 layer = ChartDrawingBuilder::treatLayerId;
    int copies = 0;
    for (const auto &shape : drawing.MyShapes)
        copies += shape->LayerID == layer;
    if (copies != clinic().copies) {
        state.SkipWithError("the redraw did not draw every copy");
        return;
    }
    state.counters["copies"] = copies;
}

// The redraw alone: the drawing is loaded afresh outside the timing, as the build does before.
void RedrawThreeHundredLines(benchmark::State &state)
{
    db::Connection conn;
    conn.open(clinic().database);
    auto chart = chartFor(conn);
    // Runs once before the loop so the timed part holds only the redraw.
    chart->DentalCharts();
    for (auto _ : state) {
        state.PauseTiming();
        // Reloading outside the timing means each redraw starts from the saved drawing rather than
        // from the previous iteration's result.
        chart->canvas().LoadFromFile(clinic().drawing);
        state.ResumeTiming();
        chart->RedrawTreat();
    }
    // Checks only the drawing left by the last iteration.
    checkCopies(state, *chart);
}
BENCHMARK(RedrawThreeHundredLines)->Unit(benchmark::kMillisecond);

// "Refresh All": the line list read again, the drawing reloaded, the tooth set and the redraw.
void RefreshAllWithThreeHundredLines(benchmark::State &state)
{
    db::Connection conn;
    conn.open(clinic().database);
    auto chart = chartFor(conn);
    chart->DentalCharts();
    // The refresh reloads the drawing itself, so no reload or pause is needed here.
    for (auto _ : state)
        chart->CmdRefreshAllClick();
    checkCopies(state, *chart);
}
BENCHMARK(RefreshAllWithThreeHundredLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // A message means the chart did not draw as measured (a missing template, a database
    // error).
    bench::BenchPrompts prompts(bench::BenchPrompts::Mode::FailOnAny);
    // Installed before any benchmark runs, so a prompt during setup or measurement fails the run.
    Prompts::setInstance(&prompts);
    return bench::run(argc, argv);
}
