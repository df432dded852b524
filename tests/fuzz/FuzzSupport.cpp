/*
 * Shared helpers for the harnesses: fuzzBroken reports a broken property and aborts,
 * fuzzScratchFolder gives one temporary folder per process, and fuzzWriteFile puts an input into
 * it for readers that need a file.
 */
#include "FuzzTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

void fuzzBroken(const char *target, const char *what, const QString &detail)
{
    // Prints the target and what broke, and the detail after a colon when there is one; abort ends
    // the run as a crash, which libFuzzer and the replay test both report.
    std::fprintf(stderr, "%s fuzz: %s%s%s\n", target, what, detail.isEmpty() ? "" : ": ",
                 qPrintable(detail));
    std::abort();
}

namespace {

// In memory where the system offers it: the readers' saves sync their files to disk.
QString scratchTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        return QStringLiteral("/dev/shm/clinic-fuzz-XXXXXX");
    return QDir::temp().filePath(QStringLiteral("clinic-fuzz-XXXXXX"));
}

} // namespace

QString fuzzScratchFolder()
{
    // The folder is made on the first call and reused by every later call; a normal exit removes
    // it, but abort skips static destructors and leaves it behind.
    static QTemporaryDir folder(scratchTemplate());
    if (!folder.isValid())
        fuzzBroken("fuzz", "cannot make a scratch folder", folder.errorString());
    return folder.path();
}

void fuzzWriteFile(const char *target, const QString &path, QByteArrayView bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes.data(), bytes.size()) != bytes.size())
        fuzzBroken(target, "cannot write the input", file.errorString());
}
