// Building the dental chart for a patient as its window does at every showing and refresh:
// reload the drawing, make sure of the plan row, show the tooth set, read the balances, and
// paint the chart into a picture of the window's size. Goal: under 30 ms.
#include "BenchPrompts.h"
#include "DatabaseCreator.h"
#include "chart/ChartController.h"
#include "chart/drawing/ChartDrawingBuilder.h"
#include "chart/drawing/ChartRenderer.h"
#include "db/Connection.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

struct Clinic
{
    QTemporaryDir dir;
    QString database;
    QString drawing;
    qlonglong patient = 0;

    Clinic()
    {
        database = dir.filePath(QStringLiteral("Data.db"));
        DatabaseCreator::create(database);
        drawing = dir.filePath(QStringLiteral("Data.idx"));
        ChartDrawing d = ChartDrawingBuilder::build();
        d.SaveToFileold(drawing);
        db::Connection conn;
        conn.open(database);
        conn.exec(QStringLiteral("Insert Into Patients (PatNo, FirstName, LastName, BirthDay) "
                                 "Values (1, 'Sara', 'Haddad', :B)"),
                  {{"B", QDate(QDate::currentDate().year() - 9, 4, 2)}});
        patient = conn.lastInsertId();
        for (int i = 0; i < 20; ++i) {
            conn.exec(QStringLiteral("Insert Into Edit (PatID, Code, DentName, TotalPrice, ClrNDX)"
                                     " Values (:P, 'c0', '11-', 50, 0)"),
                      {{"P", patient}});
        }
    }
};

ChartPatient benchPatient()
{
    ChartPatient patient;
    patient.PatNo = 1;
    patient.BirthDay = QDate(QDate::currentDate().year() - 9, 4, 2);
    return patient;
}

Clinic &clinic()
{
    static Clinic c;
    return c;
}

void BuildChartForPatient(benchmark::State &state)
{
    Clinic &c = clinic();
    db::Connection conn;
    conn.open(c.database);
    ChartController chart(conn);
    chart.setDrawingFile(c.drawing);
    ChartPatient patient = benchPatient();
    patient.PatID = c.patient;
    chart.takePatient(patient);
    const QSize window(1280, 640);
    chart.setViewHeight(window.height());
    QImage picture(window, QImage::Format_RGB32);
    for (auto _ : state) {
        chart.DentalCharts();
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), Qt::white);
        ChartRenderer::render(painter, chart.canvas().drawing(), chart.canvas().renderOptions());
        painter.end();
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BuildChartForPatient)->Unit(benchmark::kMillisecond);

// The paint alone, as every repaint of the canvas costs.
void PaintChart(benchmark::State &state)
{
    Clinic &c = clinic();
    db::Connection conn;
    conn.open(c.database);
    ChartController chart(conn);
    chart.setDrawingFile(c.drawing);
    ChartPatient patient = benchPatient();
    patient.PatID = c.patient;
    chart.takePatient(patient);
    chart.setViewHeight(640);
    chart.DentalCharts();
    QImage picture(QSize(1280, 640), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&picture);
        ChartRenderer::render(painter, chart.canvas().drawing(), chart.canvas().renderOptions());
        painter.end();
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(PaintChart)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A message means the chart did not build as measured: say it and stop.
    bench::BenchPrompts prompts(bench::BenchPrompts::Mode::FailOnAny);
    Prompts::setInstance(&prompts);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
