#include "FuzzTarget.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

void fuzzBroken(const char *target, const char *what, const QString &detail)
{
    std::fprintf(stderr, "%s fuzz: %s%s%s\n", target, what, detail.isEmpty() ? "" : ": ",
                 qPrintable(detail));
    std::abort();
}

QString fuzzScratchFolder()
{
    static QTemporaryDir folder;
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
