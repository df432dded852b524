// Loading the chart's drawing: 400 shapes of which 60 are tooth pictures. Goal: under 5 ms.
#include "chart/file/ChartDrawing.h"
#include "chart/file/TMyImage.h"
#include "chart/file/TMyLine.h"
#include "chart/file/TMyText.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Draws one tooth picture, 40 by 70 pixels: a cream ellipse on white, moved down by number % 5
// pixels (0 to 4) so that the pictures are not all alike; tooth(7) puts the ellipse's top at y 6.
QImage tooth(int number)
{
    QImage image(40, 70, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setBrush(QColor(240, 235, 220));
    p.drawEllipse(4, 4 + number % 5, 32, 60);
    return image;
}

// Builds the benchmark drawing in memory and returns it serialized: 60 tooth pictures first, then
// the other 340 shapes taken in turn as text (114), line (113) and rectangle (113) by i % 3.
QByteArray chartFile()
{
    ChartDrawing d;
    d.Width = 1200;
    d.Height = 600;
    d.MyLayers = {{"Dent", 1, true}, {"Treat", 2, true}, {"Edit", 3, true}};
    d.CurrentLayerId = 2;
    for (int i = 0; i < 400; ++i) {
        std::unique_ptr<TMyShape> s;
        if (i < 60) {
            auto image = std::make_unique<TMyImage>(d.CurrentSettings);
            image->Bitmap = tooth(i);
            // The pictures are named D11 to D70.
            image->Name = QStringLiteral("D%1").arg(11 + i);
            s = std::move(image);
        } else if (i % 3 == 0) {
            auto text = std::make_unique<TMyText>(d.CurrentSettings);
            text->Lines = {QStringLiteral("Marker"), QStringLiteral("line")};
            s = std::move(text);
        } else if (i % 3 == 1) {
            s = std::make_unique<TMyLine>(d.CurrentSettings);
        } else {
            // The rectangle comes from the drawing's class-name factory, not a direct constructor,
            // so that path is part of the file too.
            s = d.CreateShapeByClassName(QStringLiteral("TMyRectangle"));
            s->Name = QStringLiteral("E%1").arg(i);
        }
        // Ids and numbers start at 1, so shape i carries i + 1.
        s->ShapeId = quint32(i + 1);
        s->ShapeNo = quint32(i + 1);
        // Layer ids match the drawing's layers: pictures go on 1 ("Dent"), every other shape on 3
        // ("Edit").
        s->LayerID = i < 60 ? 1 : 3;
        s->Caption = QStringLiteral("%1").arg(i);
        // Shapes are laid out 20 to a row, 50 apart across and 30 down; shape 45 sits at x 250, y
        // 60.
        const float x = float(i % 20) * 50;
        const float y = float(i / 20) * 30;
        // Eight points: the four corners of a 40 by 70 box, then the middle of each edge.
        s->ThePoints = {{x, y}, {x + 40, y}, {x + 40, y + 70}, {x, y + 70},
                        {x + 20, y}, {x + 40, y + 35}, {x + 20, y + 70}, {x, y + 35}};
        s->UserData.Add(QStringLiteral("code"), QStringLiteral("n%1").arg(i));
        d.MyShapes.push_back(std::move(s));
    }
    QByteArray bytes;
    // A drawing that cannot be saved ends the program, so no benchmark times a broken file.
    if (!d.SaveToBytes(bytes))
        qFatal("cannot build the benchmark drawing: %s", qPrintable(d.lastError()));
    return bytes;
}

// Times parsing alone, from bytes already in memory, with one drawing object reused every round.
void LoadChartDrawing(benchmark::State &state)
{
    const QByteArray bytes = chartFile();
    ChartDrawing drawing;
    for (auto _ : state) {
        if (!drawing.LoadFromBytes(bytes))
            state.SkipWithError(qPrintable(drawing.lastError()));
        benchmark::DoNotOptimize(drawing.MyShapes.data());
    }
    // Reports the serialized size beside the time.
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(LoadChartDrawing)->Unit(benchmark::kMillisecond);

// The same load with the file read from disk; the temporary folder and its file go when the
// benchmark returns.
void LoadChartDrawingFromFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Data.idx"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(chartFile());
    file.close();
    ChartDrawing drawing;
    for (auto _ : state) {
        if (!drawing.LoadFromFile(path))
            state.SkipWithError(qPrintable(drawing.lastError()));
    }
}
BENCHMARK(LoadChartDrawingFromFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets images and fonts work with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // QPainter on images needs the font database
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
