// Access files of the previous version: any file opens and reads its tables or is refused
// with a message naming it; nothing else escapes.
#include "FuzzTarget.h"

#include "exchange/ImportError.h"
#include "exchange/MdbImportSource.h"

#include <QCoreApplication>
#include <QDir>

void fuzzSetUp(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
}

void fuzzOne(const uint8_t *data, size_t size)
{
    const QString path = QDir(fuzzScratchFolder()).filePath(QStringLiteral("Old.mdb"));
    fuzzWriteFile("accessfile", path,
                  QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));

    MdbImportSource source(path);
    try {
        source.connect();
    } catch (const ImportError &e) {
        if (!e.message().contains(path))
            fuzzBroken("accessfile", "a refused file is not named", e.message());
        return;
    }
    // The tables the import reads, and the catalog every file has.
    static const char *const tables[] = {"MSysObjects", "Patients", "Edit", "Med", "MainMed",
                                         "ToothInfo", "Accounts", "Helth", "Notes", "MainEdit",
                                         "Works", "Mat"};
    for (const char *name : tables) {
        try {
            const SourceTable table = source.readTable(QLatin1String(name));
            for (int r = 0; r < table.rowCount(); ++r) {
                if (table.row(r).size() != table.columns().size())
                    fuzzBroken("accessfile", "a row does not match its columns", name);
            }
        } catch (const ImportError &e) {
            if (!e.message().contains(path))
                fuzzBroken("accessfile", "a refused table does not name the file", e.message());
        }
    }
}
