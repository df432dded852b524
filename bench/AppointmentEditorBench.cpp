// Opening the appointment editor on a clinic with 100,000 patients: a new appointment for the
// current patient, and narrowing the editor's patient list by a typed last name.
#include "BenchSupport.h"
#include "db/Connection.h"
#include "patients/AppointmentRecord.h"
#include "patients/AppointmentStore.h"
#include "patients/TfrmAddTask.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QTableView>

namespace {

QString sampleDatabase()
{
    SampleData::Options options;
    options.patients = 100000;
    options.linesPerPatient = 0;
    options.ledgerPerPatient = 0;
    options.notesPerPatient = 0;
    return bench::sampleDatabase(QStringLiteral("patients"), options);
}

AppointmentRecord newAppointment(db::Connection &conn)
{
    const AppointmentStore store(conn);
    const QDateTime start(QDate(2024, 6, 3), QTime(9, 0));
    return AppointmentRecord::newAppointment(store.columns(), start, start.addSecs(1800));
}

void OpenAppointmentEditor(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    const AppointmentRecord record = newAppointment(conn);
    for (auto _ : state) {
        TfrmAddTask editor(conn, record, 73215);
        benchmark::DoNotOptimize(editor.record().caption());
    }
}
BENCHMARK(OpenAppointmentEditor)->Unit(benchmark::kMillisecond);

void FilterAppointmentEditor(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    TfrmAddTask editor(conn, newAppointment(conn), 73215);
    // A common name, then one nobody has, which reads every patient.
    bool common = false;
    for (auto _ : state) {
        common = !common;
        editor.txtLastName->setText(common ? QStringLiteral("Brown") : QStringLiteral("Nobody"));
        benchmark::DoNotOptimize(editor.cxGrid1DBTableView1->model()->rowCount());
    }
}
BENCHMARK(FilterAppointmentEditor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
