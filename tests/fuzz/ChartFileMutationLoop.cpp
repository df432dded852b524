// A deterministic mutation loop over drawing fixtures of every version, for builds without
// libFuzzer: chartfile_fuzz_loop [--seconds N] [--iterations N] [--write-seeds DIR]
#include "ChartFileFuzz.h"

#include "DrawingFileBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QBuffer>

#include <cstdio>
#include <random>

namespace {

using B = DrawingFileBuilder;

// Encodes a 9×5 one-bit picture as BMP with a single set pixel, so the seeds hold a one-bit format
// beside the bitmaps from B::bmp.
QByteArray monoBmp()
{
    QImage image(9, 5, QImage::Format_Mono);
    image.fill(0);
    image.setPixel(3, 2, 1);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return data;
}

// Builds one drawing for each version from B::versions() plus "XP.z". Each drawing holds one shape
// of every listed class, a background bitmap and two layers.
QList<QByteArray> seeds()
{
    const QStringList classes{"TMyRectangle", "TMyEllipse", "TMyGroup", "TMyCombine", "TMyText",
                              "TMyImage", "TMyLinkPoint", "TMyLineLinkLine", "TMyPolyBezier",
                              "TMyBLine", "TMyElliArc", "TMyLine", "TMyPolyLine",
                              "TMyFreeLine", "TMyPolygon", "TMyRuleLine", "TMyLinkLine"};
    QList<QByteArray> out;
    QStringList versions = B::versions();
    versions.append("XP.z");
    for (const QString &version : versions) {
        B b(version);
        b.backgroundBmp = B::bmp(3, 2, 0x405060);
        b.header().layers({{"Dent", 1, 1}, {"Treat", 2, 0}}, 2);
        // The declared shape count comes from the class list before the shapes are added, so it
        // matches the number of shape calls below.
        b.shapeCount(qint32(classes.size()));
        int n = 0;
        for (const QString &className : classes) {
            B::Shape s;
            s.className = className;
            s.name = "S" + QString::number(n++);
            // n is incremented in the name above, so an odd n gives the colour bitmap: S0 gets
            // B::bmp, S1 the one-bit picture, S2 B::bmp again, and so on.
            s.imageBmp = n % 2 ? B::bmp(4, 3, 0x102030) : monoBmp();
            // Only the third shape, S2 of class TMyGroup, carries a brush bitmap.
            if (n == 3)
                s.brushBmp = B::bmp(2, 2, 0x0000FF);
            b.shape(s);
        }
        out.append(b.bytes());
    }
    return out;
}

// Applies one to four random edits to a copy of a seed, so the pool entry stays unchanged. Each
// round picks at from the current size, so it sees the growth or shrinking left by earlier rounds.
QByteArray mutate(QByteArray input, const QList<QByteArray> &pool, std::mt19937_64 &random)
{
    static const qint32 interesting[] = {0, 1, -1, 2, 255, 256, 0x7FFFFFFF, qint32(0x80000000),
                                         0x40000000, 65535, 16};
    const int rounds = 1 + int(random() % 4);
    for (int r = 0; r < rounds; ++r) {
        const qsizetype size = input.size();
        const qsizetype at = size ? qsizetype(random() % quint64(size)) : 0;
        switch (random() % 8) {
        case 0:
            if (size)
                input[at] = char(input[at] ^ char(1 << (random() % 8)));
            break;
        case 1:
            if (size)
                input[at] = char(random());
            break;
        case 2:
            // Writes a 32-bit value little-endian at a p in [0, size-4]; 0x40000000 becomes the
            // bytes 00 00 00 40.
            if (size >= 4) {
                const qint32 v = interesting[random() % std::size(interesting)];
                const qsizetype p = qsizetype(random() % quint64(size - 3));
                for (int i = 0; i < 4; ++i)
                    input[p + i] = char(quint32(v) >> (8 * i));
            }
            break;
        case 3:
            input.truncate(at);
            break;
        case 4:
            input.insert(at, QByteArray(int(1 + random() % 16), char(random())));
            break;
        case 5:
            input.remove(at, qsizetype(1 + random() % 32));
            break;
        // Copies up to 64 bytes starting at at and inserts the copy at the same place; mid clamps
        // the slice at the end of the data.
        case 6: {
            const qsizetype len = qsizetype(1 + random() % 64);
            input.insert(at, input.mid(at, len));
            break;
        }
        // Joins the first at bytes of the input to the tail of a random pool entry, which may be
        // the same seed, starting from a random offset.
        default: {
            const QByteArray &other = pool[qsizetype(random() % quint64(pool.size()))];
            const qsizetype from =
                other.isEmpty() ? 0 : qsizetype(random() % quint64(other.size()));
            input = input.left(at) + other.mid(from);
            break;
        }
        }
    }
    return input;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    chartFileFuzzQuiet();
    double seconds = 3;
    qint64 iterations = -1;
    QString seedDir;
    const QStringList args = app.arguments();
    // Options come as flag and value pairs; an unknown flag skips its value, and a trailing flag
    // with no value is ignored. iterations -1 means no count limit, so only the time limit ends
    // the run.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--seconds")
            seconds = args[i + 1].toDouble();
        else if (args[i] == "--iterations")
            iterations = args[i + 1].toLongLong();
        else if (args[i] == "--write-seeds")
            seedDir = args[i + 1];
    }

    const QList<QByteArray> pool = seeds();
    // --write-seeds only writes the pool as seed0.idx, seed1.idx and so on, then exits; a file
    // that cannot be opened or fully written returns 1.
    if (!seedDir.isEmpty()) {
        QDir().mkpath(seedDir);
        for (int i = 0; i < pool.size(); ++i) {
            QFile f(QDir(seedDir).filePath(QString("seed%1.idx").arg(i)));
            if (!f.open(QIODevice::WriteOnly) || f.write(pool[i]) != pool[i].size())
                return 1;
        }
        std::printf("wrote %d seeds to %s\n", int(pool.size()), qPrintable(seedDir));
        return 0;
    }

    // Every seed runs unmutated first, so a broken seed is reported before any mutation runs.
    for (const QByteArray &seed : pool)
        chartFileFuzzOne(reinterpret_cast<const uint8_t *>(seed.constData()), size_t(seed.size()));

    // A fixed generator seed gives the same sequence of inputs on every run; only the time limit
    // decides how far the run gets.
    std::mt19937_64 random(1209);
    QElapsedTimer timer;
    timer.start();
    qint64 done = 0;
    while ((iterations < 0 || done < iterations) && timer.elapsed() < qint64(seconds * 1000)) {
        // Each input mutates a freshly chosen seed, not the previous input, so damage does not
        // pile up across iterations.
        const QByteArray input = mutate(pool[qsizetype(random() % quint64(pool.size()))], pool,
                                        random);
        chartFileFuzzOne(reinterpret_cast<const uint8_t *>(input.constData()),
                         size_t(input.size()));
        ++done;
    }
    std::printf("chartfile fuzz loop: %lld inputs in %.1f s without a finding\n",
                static_cast<long long>(done), timer.elapsed() / 1000.0);
    return 0;
}
