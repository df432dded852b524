// Runs a fuzz harness over stored inputs: replay_NAME FILE_OR_FOLDER...
// Every file of a folder is one input; a broken property aborts, so a test fails on it.
#include "FuzzTarget.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    // The arguments are copied before fuzzSetUp, which gets argc and argv by pointer and may
    // change them.
    QStringList paths;
    for (int i = 1; i < argc; ++i)
        paths.append(QString::fromLocal8Bit(argv[i]));
    fuzzSetUp(&argc, &argv);

    QStringList files;
    for (const QString &path : std::as_const(paths)) {
        // A folder is walked with its subfolders and the files found are sorted, so the inputs
        // replay in the same order everywhere.
        if (QFileInfo(path).isDir()) {
            QStringList found;
            QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                found.append(it.next());
            found.sort();
            files.append(found);
        } else {
            files.append(path);
        }
    }
    // Finding no inputs is a failure, so an empty or mistyped corpus path cannot pass as a clean
    // run.
    if (files.isEmpty()) {
        std::fprintf(stderr, "No inputs in %s\n", qPrintable(paths.join(u' ')));
        return 1;
    }
    // A finding aborts inside fuzzOne, so the success line prints only when every file has run; an
    // unreadable file returns 1.
    for (const QString &name : std::as_const(files)) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "Cannot read %s: %s\n", qPrintable(name),
                         qPrintable(file.errorString()));
            return 1;
        }
        const QByteArray data = file.readAll();
        fuzzOne(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    }
    std::printf("%lld inputs replayed without a finding\n", static_cast<long long>(files.size()));
    return 0;
}
