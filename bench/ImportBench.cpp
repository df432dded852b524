// The import of a previous-version file of 20,000 patients, 200,000 treatment lines and 100,000
// ledger rows, against reading the same rows alone.
//
// No tool on Debian writes Access files, so the file is made up as it is read: each value is
// written out as text, the way libmdb hands it over, and turned into the import's value by the
// reader's own conversion (MdbImportSource::valueOfText). What this leaves out is libmdb's
// decoding of the file's pages, so the reading measured here is cheaper than the real reader's,
// and the ratio reported is if anything too high.
#include "BenchSupport.h"
#include "DatabaseCreator.h"

#include "core/LoginContext.h"
#include "db/Connection.h"
#include "db/Statement.h"
#include "exchange/ImportError.h"
#include "exchange/ImportSource.h"
#include "exchange/LegacyImport.h"
#include "exchange/MdbImportSource.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using Kind = MdbImportSource::TextKind;

struct GeneratedColumn
{
    const char *name;
    Kind kind;
};

struct GeneratedTable
{
    const char *name;
    int rows;
    std::vector<GeneratedColumn> columns;
};

const char *const kFirstNames[] = {"Sami", "Rana", "Omar", "Lina", "محمد", "فاطمة", "Yousef",
                                   "Huda"};
const char *const kLastNames[] = {"Haddad", "Odeh", "Khalil", "Nasser", "العلي", "الخطيب",
                                  "Saleh", "Mansour"};

// A previous-version file whose rows are made as they are read, the same on every read.
class GeneratedSource : public ImportSource
{
public:
    explicit GeneratedSource(double scale)
    {
        const int patients = int(20000 * scale);
        m_tables = {
            {"Patients", patients,
             {{"PatID", Kind::Integer}, {"PatNo", Kind::Integer}, {"MainID", Kind::Integer},
              {"EditNo", Kind::Text}, {"FirstName", Kind::Text}, {"LastName", Kind::Text},
              {"FatherName", Kind::Text}, {"Fax", Kind::Text}, {"Phone", Kind::Text},
              {"Work", Kind::Text}, {"Address", Kind::Text}, {"PicFileName", Kind::Text},
              {"PasNo", Kind::Text}, {"Notes", Kind::Text}, {"Sex", Kind::Text},
              {"Country", Kind::Text}, {"City", Kind::Text}, {"FirstDR", Kind::Text},
              {"TrDr", Kind::Text}, {"Sub2", Kind::Text}, {"PatKind", Kind::Text},
              {"BirthDay", Kind::DateTime}, {"FirstVisit", Kind::DateTime},
              {"LastVisit", Kind::DateTime}, {"Checked", Kind::Flag}, {"Posted", Kind::Flag},
              {"EndEdit", Kind::Flag}}},
            {"Edit", patients * 10,
             {{"PatNo", Kind::Integer}, {"PatID", Kind::Integer}, {"Code", Kind::Text},
              {"Date", Kind::DateTime}, {"Main", Kind::Text}, {"Plan", Kind::Text},
              {"Sub1", Kind::Text}, {"MatColor", Kind::Text}, {"Sub2", Kind::Text},
              {"Note", Kind::Text}, {"ObjectName", Kind::Text}, {"PatName", Kind::Text},
              {"MainID", Kind::Integer}, {"Price", Kind::Number}, {"Units", Kind::Number},
              {"TotalPrice", Kind::Number}, {"TotalUnits", Kind::Number},
              {"DentCount", Kind::Integer}, {"QurtOfCircle", Kind::Integer},
              {"DentName", Kind::Text}, {"FirstDentName", Kind::Text},
              {"LastDentName", Kind::Text}, {"Clr", Kind::Integer}, {"TFClr", Kind::Integer},
              {"TRClr", Kind::Integer}, {"ClrNDX", Kind::Integer}, {"TfClrNDX", Kind::Integer},
              {"TrClrNDX", Kind::Integer}, {"Hach", Kind::Integer}}},
            {"Accounts", patients * 5,
             {{"Date", Kind::DateTime}, {"Wit", Kind::Number}, {"Dep", Kind::Number},
              {"Del", Kind::Number}, {"AccName", Kind::Text}, {"Note", Kind::Text},
              {"DrNo", Kind::Text}, {"No", Kind::Text}, {"Posted", Kind::Flag},
              {"Checked", Kind::Flag}, {"PatNo", Kind::Integer}}},
        };
    }

    void connect() override { m_connected = true; }
    bool isConnected() const override { return m_connected; }
    bool hasTable(const QString &name) override
    {
        for (const GeneratedTable &table : m_tables) {
            if (name.compare(QLatin1String(table.name), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    QString fileName() const override { return QStringLiteral("generated.mdb"); }

    void readRows(const QString &name, SourceRowSink &sink) override
    {
        for (const GeneratedTable &table : m_tables) {
            if (name.compare(QLatin1String(table.name), Qt::CaseInsensitive) != 0)
                continue;
            QStringList columns;
            for (const GeneratedColumn &column : table.columns)
                columns.append(QString::fromLatin1(column.name));
            sink.begin(SourceTable(QString::fromLatin1(table.name), columns), table.rows);
            QVariantList row;
            char text[256];
            for (int r = 0; r < table.rows; ++r) {
                row.clear();
                row.reserve(int(table.columns.size()));
                for (int c = 0; c < int(table.columns.size()); ++c) {
                    const int length = write(text, sizeof text, table, r, c);
                    row.append(length < 0 ? QVariant()
                                          : MdbImportSource::valueOfText(
                                              table.columns[c].kind,
                                              QString::fromUtf8(text, length)));
                }
                sink.row(row);
            }
            return;
        }
        throw ImportError(QStringLiteral("The table \"%1\" was not found.").arg(name));
    }

private:
    // The value of row r, column c as libmdb would write it; -1 for Null.
    int write(char *text, std::size_t size, const GeneratedTable &table, int r, int c) const
    {
        const GeneratedColumn &column = table.columns[c];
        const unsigned hash = unsigned(r) * 2654435761u + unsigned(c) * 40503u;
        const int patients = m_tables[0].rows;
        const int patient = table.rows == patients ? r : int(hash % unsigned(patients));
        const std::string name = column.name;
        if (hash % 17 == 0 && name != "PatNo" && name != "AccName")
            return -1;
        switch (column.kind) {
        case Kind::Flag:
            return std::snprintf(text, size, "%d", int(hash >> 7) & 1);
        case Kind::Integer: {
            if (name == "PatNo" || name == "PatID" || name == "MainID")
                return std::snprintf(text, size, "%d", patient + 1);
            if (name.find("Clr") != std::string::npos)
                return std::snprintf(text, size, "%u", hash % 16777216u);
            return std::snprintf(text, size, "%u", hash % 6);
        }
        case Kind::Number:
            return std::snprintf(text, size, "%.2f", double(hash % 100000) / 100.0);
        case Kind::DateTime:
            return std::snprintf(text, size, "%04u-%02u-%02u %02u:%02u:00", 2005 + hash % 20,
                                 1 + hash % 12, 1 + hash % 28, 8 + hash % 10, hash % 60);
        case Kind::Text:
            break;
        }
        const char *first = kFirstNames[patient % 8];
        const char *last = kLastNames[(patient / 8) % 8];
        if (name == "FirstName")
            return std::snprintf(text, size, "%s%d", first, patient);
        if (name == "LastName")
            return std::snprintf(text, size, "%s", last);
        if (name == "PatName" || name == "AccName")
            return std::snprintf(text, size, "%s%d %s", first, patient, last);
        if (name == "DentName")
            return std::snprintf(text, size, "%u-%u", 11 + hash % 8, 21 + hash % 8);
        if (name == "FirstDentName")
            return std::snprintf(text, size, "%u", 11 + hash % 8);
        if (name == "LastDentName")
            return std::snprintf(text, size, "%u", 21 + hash % 8);
        if (name == "ObjectName" || name == "Code")
            return std::snprintf(text, size, "CR%u", hash % 90);
        if (name == "Phone")
            return std::snprintf(text, size, "07%08u", hash % 100000000u);
        if (name == "Notes" || name == "Note" || name == "Address")
            return std::snprintf(text, size, "Note %u about the visit and what comes next",
                                 hash % 1000);
        return std::snprintf(text, size, "%s %u", column.name, hash % 50);
    }

    bool m_connected = false;
    std::vector<GeneratedTable> m_tables;
};

// Touches every value, so that reading alone does what the import's reading does.
class ReadingSink : public SourceRowSink
{
public:
    void begin(const SourceTable &, int) override {}
    void row(const QVariantList &values) override
    {
        for (const QVariant &value : values)
            bytes += value.isNull() ? 0 : 1;
        ++rows;
    }
    qint64 rows = 0;
    qint64 bytes = 0;
};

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

double readOnlySeconds(GeneratedSource &source)
{
    QElapsedTimer timer;
    timer.start();
    ReadingSink sink;
    for (const char *table : {"Patients", "Edit", "Accounts"})
        source.readRows(QString::fromLatin1(table), sink);
    benchmark::DoNotOptimize(sink.bytes);
    return timer.nsecsElapsed() / 1e9;
}

// Each iteration reads the three tables alone, then imports them into a new clinic database;
// the time reported is the import's, the counters its ratio to reading and its memory.
void ImportPatientsLinesAndLedger(benchmark::State &state)
{
    const double scale = state.range(0) / 100.0;
    QTemporaryDir dir;
    GeneratedSource source(scale);
    source.connect();
    LegacyImport::Options options;
    options.groups.patients = true;
    options.groups.edit = true;
    options.groups.payments = true;
    double read = 0, imported = 0;
    long peakAbove = 0, anonAbove = 0, fileAbove = 0;
    int run = 0;
    for (auto _ : state) {
        const QString path = dir.filePath(QStringLiteral("Data%1.db").arg(++run));
        DatabaseCreator::create(path);
        db::Connection conn;
        conn.open(path);
        read += readOnlySeconds(source);

        LoginContext::reset();
        LegacyImport import(conn, source);
        qint64 rows = 0;
        import.onMessage = [&](const QString &) { ++rows; };
        const long anonBefore = statusKb("RssAnon:");
        int calls = 0;
        import.onProgress = [&](int, int) {
            if (++calls % 50 == 0) {
                anonAbove = std::max(anonAbove, statusKb("RssAnon:") - anonBefore);
                fileAbove = std::max(fileAbove, statusKb("RssFile:"));
            }
        };
        const long before = statusKb("VmRSS:");
        resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        import.run(options);
        const double seconds = timer.nsecsElapsed() / 1e9;
        peakAbove = std::max(peakAbove, statusKb("VmHWM:") - before);
        imported += seconds;
        state.SetIterationTime(seconds);
        conn.close();
        QFile::remove(path);
    }
    state.counters["read_s"] = read / double(state.iterations());
    state.counters["import_s"] = imported / double(state.iterations());
    state.counters["ratio"] = imported / read;
    state.counters["peak_MB_above_start"] = double(peakAbove) / 1024.0;
    state.counters["anon_MB_above_start"] = double(anonAbove) / 1024.0;
    state.counters["file_MB"] = double(fileAbove) / 1024.0;
}
BENCHMARK(ImportPatientsLinesAndLedger)
    ->Arg(100)
    ->Arg(200)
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
        GeneratedSource source(scale);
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
