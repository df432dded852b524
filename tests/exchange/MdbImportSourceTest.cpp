#include "exchange/ImportError.h"
#include "exchange/MdbImportSource.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString connectError(const QString &fileName)
{
    MdbImportSource source(fileName);
    try {
        source.connect();
    } catch (const ImportError &e) {
        EXPECT_FALSE(source.isConnected());
        return e.message();
    }
    return {};
}

// No tool on this system writes an Access file, so the reader is checked on the files it must
// refuse: each refusal names the file and says why.
TEST(MdbImportSource, RefusesMissingEmptyAndForeignFilesNamingThem)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.mdb");
    const QString foreign = dir.filePath("notes.mdb");
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("This is a text file, not a database.\n").repeated(200));
    file.close();

    const QString missingError = connectError(missing);
    EXPECT_TRUE(missingError.contains(missing));
    EXPECT_TRUE(missingError.contains("does not exist"));

    const QString foreignError = connectError(foreign);
    EXPECT_TRUE(foreignError.contains(foreign));
    EXPECT_FALSE(foreignError.isEmpty());

    EXPECT_TRUE(connectError(dir.path()).contains("cannot be read"));
    EXPECT_FALSE(connectError("").isEmpty());
}

TEST(MdbImportSource, ReadingBeforeConnecting_Fails)
{
    MdbImportSource source("nowhere.mdb");
    EXPECT_THROW(source.readTable("Patients"), ImportError);
}

} // namespace
