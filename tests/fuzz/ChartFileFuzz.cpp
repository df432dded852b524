#include "ChartFileFuzz.h"

#include "FuzzTarget.h"

#include "chart/file/ChartDrawing.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

void ignoreQtMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

[[noreturn]] void broken(const char *what, const QString &reason)
{
    std::fprintf(stderr, "chartfile fuzz: %s: %s\n", what, qPrintable(reason));
    std::abort();
}

} // namespace

void chartFileFuzzQuiet()
{
    // The image reader warns about every damaged picture; millions of lines hide the findings.
    qInstallMessageHandler(ignoreQtMessage);
}

void chartFileFuzzOne(const uint8_t *data, size_t size)
{
    ChartDrawing drawing;
    if (!drawing.LoadFromBytes(QByteArrayView(data, qsizetype(size)))) {
        if (drawing.lastError().isEmpty())
            broken("failed load without a reason", QString());
        return;
    }
    // Whatever the reader accepts the writer can store.
    QByteArray first;
    if (!drawing.SaveToBytes(first))
        broken("cannot write a loaded drawing", drawing.lastError());
    ChartDrawing second;
    if (!second.LoadFromBytes(first))
        broken("cannot read back a written drawing", second.lastError());
    QByteArray secondBytes;
    if (!second.SaveToBytes(secondBytes))
        broken("cannot write a drawing read back", second.lastError());
    // Pictures may change their pixel format once; from there the bytes are stable.
    ChartDrawing third;
    if (!third.LoadFromBytes(secondBytes))
        broken("cannot read back the second writing", third.lastError());
    QByteArray thirdBytes;
    if (!third.SaveToBytes(thirdBytes) || thirdBytes != secondBytes)
        broken("writing is not stable", third.lastError());
}

void fuzzSetUp(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    chartFileFuzzQuiet();
}

void fuzzOne(const uint8_t *data, size_t size)
{
    chartFileFuzzOne(data, size);
}
