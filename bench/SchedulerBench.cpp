// The scheduler on a clinic with 100,000 appointments: opening the window on today's five days,
// and stepping a week forward and back, each reading only the days shown.
#include "BenchSupport.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "patients/TfrmAppointment.h"
#include "widgets/Prompts.h"
#include "widgets/Scheduler.h"
#include "widgets/SchedulerDayView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>

namespace {

// The newest day of the sample appointments, which run from half a year before it to a month
// after; the window opens a month before it, where the clinic is as busy as anywhere.
const QDate kEndDate(2024, 6, 30);
const QDate kToday = kEndDate.addDays(-30);

QString sampleDatabase()
{
    SampleData::Options options;
    options.patients = 2000;
    options.linesPerPatient = 0;
    options.ledgerPerPatient = 0;
    options.notesPerPatient = 0;
    options.tasks = 100000;
    options.endDate = kEndDate;
    return bench::sampleDatabase(QStringLiteral("appointments"), options);
}

TfrmAppointment::Context context(db::Connection &conn, db::Dataset &patients)
{
    TfrmAppointment::Context context;
    context.conn = &conn;
    context.patients = &patients;
    context.appFolder = QFileInfo(sampleDatabase()).absolutePath();
    context.today = kToday;
    return context;
}

// What a step leaves to be seen: the events handed to the day view, laid out on its days as
// painting them would lay them out. The number of events shown.
size_t shownEvents(TfrmAppointment &window)
{
    const SchedulerDayView *view = window.Scheduler1->dayView();
    const SchedulerEvents &events = view->events();
    if (!events.empty())
        benchmark::DoNotOptimize(view->eventRect(events.back().id));
    return events.size();
}

void OpenScheduler(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    db::Dataset patients(&conn, QStringLiteral("Select * From Patients Where PatID = 1"));
    patients.open();
    size_t shown = 0;
    for (auto _ : state) {
        TfrmAppointment window(context(conn, patients));
        shown = shownEvents(window);
        benchmark::DoNotOptimize(shown);
    }
    state.counters["appointments shown"] = double(shown);
    state.counters["rows"] = conn.scalar(QStringLiteral("Select Count(*) From Tasks")).toDouble();
}
BENCHMARK(OpenScheduler)->Unit(benchmark::kMillisecond);

void StepWeek(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    db::Dataset patients(&conn, QStringLiteral("Select * From Patients Where PatID = 1"));
    TfrmAppointment window(context(conn, patients));
    bool forward = true;
    for (auto _ : state) {
        if (forward)
            window.Scheduler1->stepForward();
        else
            window.Scheduler1->stepBack();
        forward = !forward;
        benchmark::DoNotOptimize(shownEvents(window));
    }
    state.counters["appointments shown"] = double(window.Scheduler1->dayView()->events().size());
}
BENCHMARK(StepWeek)->Unit(benchmark::kMillisecond);

// Stepping back half a year, where every earlier appointment lies before the days shown.
void StepWeekInThePast(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    db::Dataset patients(&conn, QStringLiteral("Select * From Patients Where PatID = 1"));
    TfrmAppointment window(context(conn, patients));
    window.Scheduler1->setDays(kEndDate.addDays(-180), TfrmAppointment::openingDays);
    bool forward = true;
    for (auto _ : state) {
        if (forward)
            window.Scheduler1->stepForward();
        else
            window.Scheduler1->stepBack();
        forward = !forward;
        benchmark::DoNotOptimize(shownEvents(window));
    }
}
BENCHMARK(StepWeekInThePast)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
