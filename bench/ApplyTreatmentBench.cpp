// Applying a crown to a range of six teeth (13 to 23, clicked on the chart with "Range" on) as
// the chart's menu does it: the copies pasted and placed, the treatment line inserted, the
// balances read again, and the chart painted at the window's size. Goal: under 10 ms.
#include "BenchPrompts.h"
#include "BenchSupport.h"
#include "DatabaseCreator.h"
#include "chart/ChartController.h"
#include "chart/drawing/ChartDrawingBuilder.h"
#include "chart/drawing/ChartRenderer.h"
#include "chart/drawing/ToothPositions.h"
#include "chart/file/TMyShape.h"
#include "db/Connection.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

void applyCrownToSixTeeth(benchmark::State &state, bool paint)
{
    // A message means the treatment was not applied as measured: say it and stop.
    bench::BenchPrompts prompts(bench::BenchPrompts::Mode::FailOnAny);
    Prompts::setInstance(&prompts);
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("Data.db"));
    DatabaseCreator::create(database);
    const QString drawing = dir.filePath(QStringLiteral("Data.idx"));
    ChartDrawingBuilder::build().SaveToFileold(drawing);

    db::Connection conn;
    conn.open(database);
    conn.exec(QStringLiteral("Insert Into Patients (PatNo, FirstName, LastName, BirthDay) "
                             "Values (1, 'Sara', 'Haddad', '1990-04-02')"));
    const qlonglong patId = conn.lastInsertId();
    // A patient with a history: 200 earlier lines.
    for (int i = 0; i < 200; ++i) {
        conn.exec(QStringLiteral("Insert Into Edit (PatID, Code, DentName, TotalPrice, ClrNDX)"
                                 " Values (:P, 'c0', '11-', 50, 0)"),
                  {{"P", patId}});
    }
    const qlonglong crown = conn.scalar(QStringLiteral(
        "Select ID From MainEdit Where Code = 'c0' And Coalesce(Sub2, '') = '' Order By ID"))
                                .toLongLong();

    ChartController chart(conn);
    chart.setDrawingFile(drawing);
    ChartPatient patient;
    patient.PatID = patId;
    patient.PatNo = 1;
    patient.BirthDay = QDate(1990, 4, 2);
    chart.takePatient(patient);
    const QSize window(1280, 640);
    chart.setViewHeight(window.height());
    chart.DentalCharts();
    chart.inputs().range = true;
    chart.inputs().PrevTooth = 13;
    chart.inputs().LastTooth = 23;
    CanvasModel &canvas = chart.canvas();
    TMyShape *tooth23 = canvas.GetShapeByName(ToothPositions::shapeName(23));
    QImage picture(window, QImage::Format_RGB32);

    for (auto _ : state) {
        canvas.SelectShapeByCode(tooth23->ShapeId, true);
        const TreatmentApplier::Result r = chart.PopUpClick(QStringLiteral("c0"), crown);
        if (paint) {
            QPainter painter(&picture);
            painter.fillRect(picture.rect(), Qt::white);
            ChartRenderer::render(painter, canvas.drawing(), canvas.renderOptions());
            painter.end();
            benchmark::DoNotOptimize(picture.constBits());
        }

        state.PauseTiming();
        if (r.copies.size() != 6) {
            fprintf(stderr, "the crown went on %d teeth\n", int(r.copies.size()));
            std::exit(1);
        }
        // Take the copies off again so that every round paints the same chart.
        for (TMyShape *copy : r.copies) {
            copy->Locked = 0;
            canvas.SelectShapeByCode(copy->ShapeId, false);
        }
        canvas.DeleteSelectedShapes();
        state.ResumeTiming();
    }
    Prompts::setInstance(nullptr);
}

void ApplyCrownToSixTeeth(benchmark::State &state)
{
    applyCrownToSixTeeth(state, true);
}
BENCHMARK(ApplyCrownToSixTeeth)->Unit(benchmark::kMillisecond);

// The same without the paint: copies, line, balances.
void ApplyCrownToSixTeeth_WithoutPaint(benchmark::State &state)
{
    applyCrownToSixTeeth(state, false);
}
BENCHMARK(ApplyCrownToSixTeeth_WithoutPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
