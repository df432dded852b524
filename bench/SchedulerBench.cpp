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
#include <sqlite3.h>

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

// The same days read by the engine alone, each column of each row taken as the step takes it:
// the least a step can take for the rows it shows.
void BareEngineWeek(benchmark::State &state)
{
    db::Connection conn;
    conn.open(sampleDatabase());
    db::Dataset patients(&conn, QStringLiteral("Select * From Patients Where PatID = 1"));
    TfrmAppointment window(context(conn, patients));
    // The days of the two weeks StepWeek goes between, and how far back a booking may start.
    std::vector<std::pair<QDate, QDate>> weeks;
    for (int i = 0; i < 2; ++i) {
        const QDate first = window.Scheduler1->firstDay();
        weeks.emplace_back(first, first.addDays(window.Scheduler1->dayCount()));
        window.Scheduler1->stepForward();
    }
    const double longest = conn.scalar(QStringLiteral(
        "Select Max(julianday(Coalesce(Finish, Start)) - julianday(Start)) From Tasks")).toDouble();
    if (longest * 1440 >= 1439) {
        state.SkipWithError("the sample holds bookings of a day or longer");
        return;
    }
    sqlite3_stmt *read = nullptr;
    sqlite3_prepare_v2(conn.handle(),
                       "Select ID, Start, Finish, Caption, Location, LabelColor From Tasks "
                       "Where Start >= ?1 And Start < ?2 "
                       "And Coalesce(Finish, Start) >= ?3 Order By Start, ID",
                       -1, &read, nullptr);
    size_t week = 0;
    size_t rows = 0;
    for (auto _ : state) {
        const auto &[first, end] = weeks[week];
        week = 1 - week;
        const QByteArray earliest = first.addDays(-1).toString(Qt::ISODate).toUtf8();
        const QByteArray from = first.toString(Qt::ISODate).toUtf8();
        const QByteArray to = end.toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(read, 1, earliest.constData(), int(earliest.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(read, 2, to.constData(), int(to.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(read, 3, from.constData(), int(from.size()), SQLITE_TRANSIENT);
        rows = 0;
        while (sqlite3_step(read) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(read, 0));
            for (int c = 1; c < 5; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(read, c));
            benchmark::DoNotOptimize(sqlite3_column_int64(read, 5));
            ++rows;
        }
        sqlite3_reset(read);
    }
    sqlite3_finalize(read);
    state.counters["appointments shown"] = double(rows);
}
BENCHMARK(BareEngineWeek)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::run(argc, argv);
}
