// Choosing a patient on the patient card of a clinic with 100,000 patients: the shared list moves,
// the card's balance and health rows follow, the card reads the patient into its boxes and stamps
// it as the most recently selected.
#include "DatabaseCreator.h"
#include "SampleData.h"
#include "core/TfrmGlobals.h"
#include "db/Dataset.h"
#include "patients/PatientRecord.h"
#include "patients/TfrmPatientCard.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>

namespace {

QString sampleDatabase()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("Data.db"));
        DatabaseCreator::create(path);
        db::Connection conn;
        conn.open(path);
        SampleData::Options options;
        options.patients = 100000;
        options.linesPerPatient = 3;
        options.ledgerPerPatient = 2;
        options.notesPerPatient = 0;
        SampleData::fill(conn, options);
        // Health rows for every other patient, so half the selections show warnings.
        conn.exec(
            QStringLiteral("Insert Into Helth (PatID, Date, h1) "
                           "Select PatID, '2023-01-01', 1 From Patients Where PatID % 2 = 0"));
        conn.exec(
            QStringLiteral("Insert Into Helth (PatID, Date, h3) "
                           "Select PatID, '2024-01-01', 1 From Patients Where PatID % 2 = 0"));
    }
    return path;
}

void SelectPatientOnCard(benchmark::State &state)
{
    TfrmGlobals globals;
    globals.connectTo(sampleDatabase());
    TfrmPatientCard card(globals);
    db::Dataset &patients = globals.FDQueryPatients;
    const int rows = patients.rowCount();
    // Patients spread over the whole list, so each selection reads rows of another patient.
    int row = 0;
    for (auto _ : state) {
        row = (row + 7919) % rows;
        patients.moveTo(row);
        benchmark::DoNotOptimize(card.balance().rowCount());
    }
    state.counters["patients"] = rows;
}
BENCHMARK(SelectPatientOnCard)->Unit(benchmark::kMillisecond);

// The part of a selection that is the recency stamp alone: one row updated and committed to the
// file, which waits for the disk to hold it.
void StampPatientOnly(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    qlonglong patId = 0;
    for (auto _ : state) {
        patId = (patId + 7919) % 100000 + 1;
        PatientRecord::stamp(conn, patId);
    }
}
BENCHMARK(StampPatientOnly)->Unit(benchmark::kMillisecond);

// The same update committed by the engine alone: the least a selection that stamps can take on
// this disk.
void BareEngineStamp(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(conn.handle(), "Update Patients Set Date=?1 Where PatID=?2 ", -1, &update,
                       nullptr);
    qlonglong patId = 0;
    for (auto _ : state) {
        patId = (patId + 7919) % 100000 + 1;
        const QByteArray now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
        sqlite3_bind_text(update, 1, now.constData(), int(now.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, patId);
        if (sqlite3_step(update) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(conn.handle()));
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
}
BENCHMARK(BareEngineStamp)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
