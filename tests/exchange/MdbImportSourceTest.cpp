#include "AccessFileBuilder.h"

#include "exchange/ImportError.h"
#include "exchange/MdbImportSource.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Builder = AccessFileBuilder;

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

QString readError(const QString &fileName, const QString &table)
{
    MdbImportSource source(fileName);
    source.connect();
    try {
        source.readTable(table);
    } catch (const ImportError &e) {
        return e.message();
    }
    return {};
}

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

// Each refusal names the file and says why.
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
    EXPECT_FALSE(foreignError.contains("password")) << foreignError.toStdString();

    EXPECT_TRUE(connectError(dir.path()).contains("cannot be read"));
    EXPECT_FALSE(connectError("").isEmpty());
}

TEST(MdbImportSource, ReadingBeforeConnecting_Fails)
{
    MdbImportSource source("nowhere.mdb");
    EXPECT_THROW(source.readTable("Patients"), ImportError);
}

TEST(MdbImportSource, ReadsTheRowsOfBothPageLayoutsWithTheirTypes)
{
    QTemporaryDir dir;
    for (const auto layout : {Builder::Layout::Jet3, Builder::Layout::Jet4}) {
        const bool wide = layout == Builder::Layout::Jet4;
        SCOPED_TRACE(wide ? "4 KB pages" : "2 KB pages");
        MdbImportSource source(writeFile(dir, wide ? "new.mdb" : "old.mdb",
                                         Builder::sample(layout)));
        source.connect();
        const SourceTable patients = source.readTable("PATIENTS");
        ASSERT_EQ(patients.rowCount(), 3);
        EXPECT_EQ(patients.columns(), QStringList({"PatID", "PatNO", "FirstName", "LastName",
                                                    "BirthDay", "EndEdit", "Sex", "Notes"}));
        const QVariantList &first = patients.row(0);
        EXPECT_EQ(first[1], QVariant(qlonglong(101)));
        EXPECT_EQ(first[2].toString(), wide ? QStringLiteral("سمير") : QStringLiteral("Samir"));
        EXPECT_EQ(first[4].toDateTime(), QDateTime(QDate(1980, 5, 17), QTime(0, 0)));
        EXPECT_EQ(first[5], QVariant(true));
        EXPECT_EQ(first[7].toString(), "short");
        const QVariantList &second = patients.row(1);
        EXPECT_TRUE(second[3].isNull());
        EXPECT_EQ(second[5], QVariant(false));
        EXPECT_TRUE(second[7].toString().size() > 40);
        const SourceTable accounts = source.readTable("Accounts");
        ASSERT_EQ(accounts.rowCount(), 2);
        EXPECT_DOUBLE_EQ(accounts.row(0)[2].toDouble(), 150.25);
        EXPECT_DOUBLE_EQ(accounts.row(1)[3].toDouble(), 75.5);
    }
}

// A damaged table definition claiming tens of thousands of columns made the reader set aside
// a 16 KB value buffer for each, a gigabyte from a file of a few kilobytes.
TEST(MdbImportSource, TableClaimingMoreColumnsThanAccessHolds_IsRefusedNamingTheFile)
{
    QTemporaryDir dir;
    for (const auto layout : {Builder::Layout::Jet3, Builder::Layout::Jet4}) {
        const bool wide = layout == Builder::Layout::Jet4;
        QByteArray bytes = Builder::sample(layout);
        // The patients' definition is on page 4, its column count at 45 (or 25) in the page;
        // it names itself as its next page, so the reader finds entries for every column.
        const int page = 4 * (wide ? 4096 : 2048);
        const int at = page + (wide ? 45 : 25);
        bytes[at] = char(0xFF);
        bytes[at + 1] = char(0xFF);
        bytes[page + 4] = 4;
        const QString file = writeFile(dir, wide ? "new.mdb" : "old.mdb", bytes);
        const QString error = readError(file, "Patients");
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
        EXPECT_TRUE(error.contains("65535 columns")) << error.toStdString();
    }
}

// A table whose page map is missing crashed the import inside the Access reader.
TEST(MdbImportSource, TableWithoutItsPageMap_IsRefusedNamingTheFile)
{
    QTemporaryDir dir;
    for (const auto layout : {Builder::Layout::Jet3, Builder::Layout::Jet4}) {
        const bool wide = layout == Builder::Layout::Jet4;
        QByteArray bytes = Builder::sample(layout);
        // The patients' map is named at 55 (or 35) of their definition page: row 200 of page 1.
        const int at = 4 * (wide ? 4096 : 2048) + (wide ? 55 : 35);
        bytes[at] = char(200);
        const QString file = writeFile(dir, wide ? "new.mdb" : "old.mdb", bytes);
        const QString error = readError(file, "Patients");
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
        EXPECT_TRUE(error.contains("map of its pages")) << error.toStdString();
    }
}

// Rows that all point at the same long text decode to far more than the file holds; they were
// read whole, taking memory out of all proportion to the file.
TEST(MdbImportSource, RowsDescribingMoreThanTheFileHolds_AreRefusedNamingTheFile)
{
    Builder builder(Builder::Layout::Jet4);
    Builder::Table notes{"Notes", {{"ID", Builder::Long}, {"Notes", Builder::Memo}}, {}};
    const QString longText = QString(1800, QChar(0x0633));
    for (int i = 0; i < 600; ++i)
        notes.rows.append({i, longText});
    builder.addTable(notes);
    QTemporaryDir dir;
    const QString file = writeFile(dir, "shared.mdb", builder.bytes());
    const QString error = readError(file, "Notes");
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_TRUE(error.contains("more than the")) << error.toStdString();

    // The same text in a few rows is what a clinic's notes look like.
    Builder honest(Builder::Layout::Jet4);
    notes.rows.resize(3);
    honest.addTable(notes);
    MdbImportSource source(writeFile(dir, "honest.mdb", honest.bytes()));
    source.connect();
    EXPECT_EQ(source.readTable("Notes").rowCount(), 3);
}

} // namespace
