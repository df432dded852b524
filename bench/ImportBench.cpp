// The import of a previous-version Access file of 20,000 patients, 200,000 treatment lines and
// 100,000 ledger rows, against exporting the same three tables as text with the Access tools
// (mdb-export, each table once to /dev/null) in the same run.
//
// The file is a real Access file, written by the tests' own writer, so the import reads it
// through libmdb's page decoding as it reads a clinic's file.
#include "AccessFileBuilder.h"
#include "BenchSupport.h"
#include "DatabaseCreator.h"

#include "core/LoginContext.h"
#include "db/Connection.h"
#include "db/Statement.h"
#include "exchange/LegacyImport.h"
#include "exchange/MdbImportSource.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using Builder = AccessFileBuilder;

const char *const kFirstNames[] = {"Sami", "Rana", "Omar", "Lina", "محمد", "فاطمة", "Yousef",
                                   "Huda"};
const char *const kLastNames[] = {"Haddad", "Odeh", "Khalil", "Nasser", "العلي", "الخطيب",
                                  "Saleh", "Mansour"};

struct GeneratedColumn
{
    const char *name;
    Builder::Type type;
};

// The value of row r, column c of a table of the given rows; the same on every call.
QVariant valueOf(const std::vector<GeneratedColumn> &columns, int rows, int patients, int r,
                 int c)
{
    const GeneratedColumn &column = columns[std::size_t(c)];
    const unsigned hash = unsigned(r) * 2654435761u + unsigned(c) * 40503u;
    const int patient = rows == patients ? r : int(hash % unsigned(patients));
    const std::string name = column.name;
    if (hash % 17 == 0 && name != "PatNo" && name != "AccName")
        return column.type == Builder::Bool ? QVariant(false) : QVariant();
    switch (column.type) {
    case Builder::Bool:
        return bool((hash >> 7) & 1);
    case Builder::Long:
        if (name == "PatNo" || name == "PatID" || name == "MainID")
            return patient + 1;
        if (name.find("Clr") != std::string::npos)
            return int(hash % 16777216u);
        return int(hash % 6);
    case Builder::Double:
        return double(hash % 100000) / 100.0;
    case Builder::DateTime:
        return QDateTime(QDate(2005 + int(hash % 20), 1 + int(hash % 12), 1 + int(hash % 28)),
                         QTime(8 + int(hash % 10), int(hash % 60)));
    default:
        break;
    }
    const QString first = QString::fromUtf8(kFirstNames[patient % 8]);
    const QString last = QString::fromUtf8(kLastNames[(patient / 8) % 8]);
    if (name == "FirstName")
        return first + QString::number(patient);
    if (name == "LastName")
        return last;
    if (name == "PatName" || name == "AccName")
        return QStringLiteral("%1%2 %3").arg(first).arg(patient).arg(last);
    if (name == "DentName")
        return QStringLiteral("%1-%2").arg(11 + hash % 8).arg(21 + hash % 8);
    if (name == "FirstDentName")
        return QString::number(11 + hash % 8);
    if (name == "LastDentName")
        return QString::number(21 + hash % 8);
    if (name == "ObjectName" || name == "Code")
        return QStringLiteral("CR%1").arg(hash % 90);
    if (name == "Phone")
        return QStringLiteral("07%1").arg(hash % 100000000u, 8, 10, QLatin1Char('0'));
    // Memos short enough to be kept in the row.
    if (name == "Notes" || name == "Note")
        return QStringLiteral("Note %1 about the visit").arg(hash % 1000);
    if (name == "Address")
        return QStringLiteral("Street %1, next to the pharmacy").arg(hash % 1000);
    return QStringLiteral("%1 %2").arg(QLatin1String(column.name)).arg(hash % 50);
}

struct GeneratedTable
{
    const char *name;
    int rows;
    std::vector<GeneratedColumn> columns;
};

std::vector<GeneratedTable> tablesOf(double scale)
{
    using B = Builder;
    const int patients = int(20000 * scale);
    return {
        {"Patients", patients,
         {{"PatID", B::Long}, {"PatNo", B::Long}, {"MainID", B::Long}, {"EditNo", B::Text},
          {"FirstName", B::Text}, {"LastName", B::Text}, {"FatherName", B::Text},
          {"Fax", B::Text}, {"Phone", B::Text}, {"Work", B::Text}, {"Address", B::Text},
          {"PicFileName", B::Text}, {"PasNo", B::Text}, {"Notes", B::Memo}, {"Sex", B::Text},
          {"Country", B::Text}, {"City", B::Text}, {"FirstDR", B::Text}, {"TrDr", B::Text},
          {"Sub2", B::Text}, {"PatKind", B::Text}, {"BirthDay", B::DateTime},
          {"FirstVisit", B::DateTime}, {"LastVisit", B::DateTime}, {"Checked", B::Bool},
          {"Posted", B::Bool}, {"EndEdit", B::Bool}}},
        {"Edit", patients * 10,
         {{"PatNo", B::Long}, {"PatID", B::Long}, {"Code", B::Text}, {"Date", B::DateTime},
          {"Main", B::Text}, {"Plan", B::Text}, {"Sub1", B::Text}, {"MatColor", B::Text},
          {"Sub2", B::Text}, {"Note", B::Memo}, {"ObjectName", B::Text}, {"PatName", B::Text},
          {"MainID", B::Long}, {"Price", B::Money}, {"Units", B::Double},
          {"TotalPrice", B::Money}, {"TotalUnits", B::Double}, {"DentCount", B::Long},
          {"QurtOfCircle", B::Long}, {"DentName", B::Text}, {"FirstDentName", B::Text},
          {"LastDentName", B::Text}, {"Clr", B::Long}, {"TFClr", B::Long}, {"TRClr", B::Long},
          {"ClrNDX", B::Long}, {"TfClrNDX", B::Long}, {"TrClrNDX", B::Long},
          {"Hach", B::Long}}},
        {"Accounts", patients * 5,
         {{"Date", B::DateTime}, {"Wit", B::Money}, {"Dep", B::Money}, {"Del", B::Money},
          {"AccName", B::Text}, {"Note", B::Memo}, {"DrNo", B::Text}, {"No", B::Text},
          {"Posted", B::Bool}, {"Checked", B::Bool}, {"PatNo", B::Long}}},
    };
}

// Writes the file once per scale; the builder's memory is given back before anything is
// measured.
QString accessFile(const QTemporaryDir &dir, double scale)
{
    const QString path = dir.filePath(QStringLiteral("Old%1.mdb").arg(int(scale * 100)));
    if (QFile::exists(path))
        return path;
    Builder builder(Builder::Layout::Jet4);
    const std::vector<GeneratedTable> tables = tablesOf(scale);
    const int patients = tables.front().rows;
    for (const GeneratedTable &t : tables) {
        Builder::Table table{QString::fromLatin1(t.name), {}, {}};
        for (const GeneratedColumn &column : t.columns)
            table.columns.append({QString::fromLatin1(column.name), column.type});
        table.generatedRows = t.rows;
        table.generate = [t, patients](int r) {
            QVariantList row;
            for (int c = 0; c < int(t.columns.size()); ++c)
                row.append(valueOf(t.columns, t.rows, patients, r, c));
            return row;
        };
        builder.addTable(table);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    builder.write(file);
    file.close();
    malloc_trim(0);
    return path;
}

long statusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    }
    return 0;
}

// Peak resident memory counts again from here (Linux keeps the peak since the last reset).
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// One table exported as text by the Access tools, to nowhere; its seconds, or -1.
double exportSeconds(const QString &tool, const QString &file, const char *table)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(tool, {file, QString::fromLatin1(table)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

// Each iteration exports the three tables with mdb-export, then imports them into a new
// clinic database; the time reported is the import's, the counters its ratio to the export,
// table by table and whole, and its memory: resident memory not backed by files (anon), at
// its peak and above what the process held before the import.
void ImportPatientsLinesAndLedger(benchmark::State &state)
{
    const double scale = state.range(0) / 100.0;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    if (tool.isEmpty()) {
        state.SkipWithError("mdb-export (Debian package mdbtools) is not installed");
        return;
    }
    QTemporaryDir dir;
    const QString file = accessFile(dir, scale);
    LegacyImport::Options options;
    options.groups.patients = true;
    options.groups.edit = true;
    options.groups.payments = true;
    const char *const tables[] = {"Patients", "Edit", "Accounts"};
    double exported[3] = {0, 0, 0}, imported[3] = {0, 0, 0}, whole = 0;
    long anonPeak = 0, anonAbove = 0, hwmAbove = 0, filePeak = 0;
    int run = 0;
    for (auto _ : state) {
        for (int t = 0; t < 3; ++t)
            exported[t] += exportSeconds(tool, file, tables[t]);

        const QString path = dir.filePath(QStringLiteral("Data%1.db").arg(++run));
        DatabaseCreator::create(path);
        db::Connection conn;
        conn.open(path);
        LoginContext::reset();
        MdbImportSource source(file);
        LegacyImport import(conn, source);
        QElapsedTimer timer;
        // Each table's count message closes its part of the run.
        int table = 0;
        double last = 0;
        import.onMessage = [&](const QString &) {
            const double now = timer.nsecsElapsed() / 1e9;
            if (table < 3)
                imported[table++] += now - last;
            last = now;
        };
        malloc_trim(0);
        const long anonBefore = statusKb("RssAnon:");
        int calls = 0;
        import.onProgress = [&](int, int) {
            if (++calls % 5 == 0) {
                const long anon = statusKb("RssAnon:");
                anonPeak = std::max(anonPeak, anon);
                filePeak = std::max(filePeak, statusKb("RssFile:") + statusKb("RssShmem:"));
                anonAbove = std::max(anonAbove, anon - anonBefore);
            }
        };
        const long before = statusKb("VmRSS:");
        resetPeakMemory();
        timer.start();
        import.run(options);
        const double seconds = timer.nsecsElapsed() / 1e9;
        hwmAbove = std::max(hwmAbove, statusKb("VmHWM:") - before);
        whole += seconds;
        state.SetIterationTime(seconds);
        conn.close();
        QFile::remove(path);
    }
    const double n = double(state.iterations());
    const double exportWhole = exported[0] + exported[1] + exported[2];
    state.counters["export_s"] = exportWhole / n;
    state.counters["import_s"] = whole / n;
    state.counters["ratio"] = whole / exportWhole;
    for (int t = 0; t < 3; ++t) {
        state.counters[std::string("ratio_") + tables[t]] = imported[t] / exported[t];
        state.counters[std::string("export_s_") + tables[t]] = exported[t] / n;
        state.counters[std::string("import_s_") + tables[t]] = imported[t] / n;
    }
    state.counters["file_MB"] = double(QFile(file).size()) / (1024.0 * 1024.0);
    state.counters["anon_MB_peak"] = double(anonPeak) / 1024.0;
    state.counters["anon_MB_above_start"] = double(anonAbove) / 1024.0;
    state.counters["rss_peak_MB_above_start"] = double(hwmAbove) / 1024.0;
    // Pages of files the process maps (the clinic database among them), which the system can
    // drop and read again.
    state.counters["file_backed_MB_peak"] = double(filePeak) / 1024.0;
}
BENCHMARK(ImportPatientsLinesAndLedger)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The "دفعات الموزعين" button's re-link over an imported clinic: each ledger row takes the one
// patient whose name matches its account name as a pattern. One row in fifty carries a
// wildcard ("Sami%"), which matches many patients. Reported beside one bare ordered read of the
// ledger's names and one bare update of every row's owner in the same run.
void RelinkLedgerByPattern(benchmark::State &state)
{
    const double scale = state.range(0) / 100.0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Data.db"));
    DatabaseCreator::create(path);
    db::Connection conn;
    conn.open(path);
    {
        QTemporaryDir files;
        MdbImportSource source(accessFile(files, scale));
        LegacyImport import(conn, source);
        LegacyImport::Options options;
        options.groups.patients = true;
        options.groups.payments = true;
        import.run(options);
        LoginContext::reset();
    }
    conn.exec(QStringLiteral("Update Accounts Set AccName = substr(AccName, 1, 4) || '%' "
                             "Where ID % 50 = 0"));
    double relink = 0, read = 0, update = 0;
    int unlinked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer bare;
        bare.start();
        conn.exec(QStringLiteral("Update Accounts Set PatID = 0"));
        update += bare.nsecsElapsed() / 1e9;
        bare.restart();
        qint64 names = 0;
        {
            db::Statement q(conn, QStringLiteral("Select AccName From Accounts Order By ID"));
            while (q.next())
                names += q.value(0).toString().size();
        }
        benchmark::DoNotOptimize(names);
        read += bare.nsecsElapsed() / 1e9;
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        unlinked = LegacyImport::relinkAccountsByPattern(conn);
        const double seconds = timer.nsecsElapsed() / 1e9;
        relink += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["ledger_rows"] = conn.scalar(QStringLiteral("Select Count(*) From Accounts"))
                                        .toDouble();
    state.counters["linked"] = conn.scalar(QStringLiteral("Select Count(*) From Accounts "
                                                          "Where PatID <> 0")).toDouble();
    state.counters["unlinked_several"] = unlinked;
    state.counters["bare_read_ms"] = 1000 * read / double(state.iterations());
    state.counters["ratio_to_bare_read"] = relink / read;
    state.counters["bare_update_ms"] = 1000 * update / double(state.iterations());
}
BENCHMARK(RelinkLedgerByPattern)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
