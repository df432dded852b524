#include "AppointmentFixture.h"
#include "db/ReadAside.h"
#include "patients/AppointmentStore.h"

#include <atomic>

namespace {

class AppointmentStoreTest : public AppointmentFixture
{
protected:
    // The scheduler's events of the days from first up to end are those of the records read
    // whole, in the same order.
    static void expectShownAsStored(AppointmentStore &store, const QDate &first, const QDate &end,
                                    const char *step)
    {
        const SchedulerEvents events = store.loadEvents(first, end);
        const SchedulerEvents stored = AppointmentStore::toEvents(store.load(first, end));
        ASSERT_EQ(events.size(), stored.size()) << step;
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].id, stored[i].id) << step << ' ' << i;
            EXPECT_EQ(events[i].start, stored[i].start) << step << ' ' << i;
            EXPECT_EQ(events[i].finish, stored[i].finish) << step << ' ' << i;
            EXPECT_EQ(events[i].caption, stored[i].caption) << step << ' ' << i;
            EXPECT_EQ(events[i].caption.isNull(), stored[i].caption.isNull()) << step << ' ' << i;
            EXPECT_EQ(events[i].location, stored[i].location) << step << ' ' << i;
            EXPECT_EQ(events[i].label, stored[i].label) << step << ' ' << i;
        }
    }
};

TEST_F(AppointmentStoreTest, RoundTrip_KeepsColumnsTheProgramDoesNotInterpret)
{
    const QByteArray recurrence("\x01\x02\x00\xffrule", 8);
    db.conn().exec(
        QStringLiteral(
            "Insert Into Tasks (Caption, Location, Message, Type, State, Options, LabelColor, "
            "ParentID, RecurrenceIndex, ReminderMinutes, Start, Finish, ActualStart, ActualFinish, "
            "ReminderDate, RecurrenceInfo, ResourceID, SyncIDField, PatID) Values ('Old', NULL, "
            "'note', 1, 2, 5, 16711680, 7, 3, 15, '2024-06-01T09:00:00', '2024-06-01T09:30:00', "
            "'2024-06-01 09:05:00', '2024-06-01 09:40:00', '2024-06-01 08:45:00', :Rec, 4, 'sync', "
            "12)"),
        {{QStringLiteral("Rec"), recurrence}});
    const auto before = tasks();

    AppointmentStore store(db.conn());
    auto records = store.load(today, today.addDays(1));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].hasRecurrence());
    EXPECT_EQ(records[0].labelColor(), QColor(255, 0, 0));
    // Setting the values it already has changes nothing stored, not even the form of the times.
    records[0].setStart(QDateTime(today, QTime(9, 0)));
    records[0].setFinish(QDateTime(today, QTime(9, 30)));
    records[0].setLocation(QString());
    records[0].setLabelColor(QColor(255, 0, 0));
    store.update(records[0]);
    EXPECT_EQ(tasks(), before);

    records[0].setCaption(QStringLiteral("New"));
    records[0].setFinish(QDateTime(today, QTime(10, 0)));
    store.update(records[0]);
    const auto after = tasks();
    const QStringList columns = db.conn().columnsOf(QStringLiteral("Tasks"));
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c] == QLatin1String("Caption") || columns[c] == QLatin1String("Finish"))
            continue;
        EXPECT_EQ(after[0][c], before[0][c]) << columns[c].toStdString();
    }
    EXPECT_EQ(after[0][columns.indexOf(QLatin1String("Caption"))].toString(),
              QStringLiteral("New"));
    EXPECT_EQ(
        db.conn().scalar(QStringLiteral("Select typeof(RecurrenceInfo) From Tasks")).toString(),
        QStringLiteral("blob"));
}

TEST_F(AppointmentStoreTest, Load_ReadsOnlyTheDaysAsked)
{
    const qlonglong before = addTask(QDateTime(today.addDays(-1), QTime(9, 0)), 30, "day before");
    const qlonglong overnight =
        addTask(QDateTime(today.addDays(-1), QTime(23, 0)), 120, "overnight");
    const qlonglong endsAtMidnight =
        addTask(QDateTime(today.addDays(-1), QTime(22, 0)), 120, "to 0:00");
    const qlonglong first = addTask(QDateTime(today, QTime(0, 0)), 30, "first");
    const qlonglong last = addTask(QDateTime(today.addDays(4), QTime(23, 30)), 30, "last");
    const qlonglong after = addTask(QDateTime(today.addDays(5), QTime(0, 0)), 30, "after");
    db.conn().exec(QStringLiteral("Insert Into Tasks (Caption, Start, Finish) Values "
                                  "('iso T', '2024-06-02T10:00', '2024-06-02T10:30')"));
    const qlonglong isoT = db.conn().lastInsertId();

    AppointmentStore store(db.conn());
    std::vector<qlonglong> ids;
    for (const auto &record : store.load(today, today.addDays(5)))
        ids.push_back(record.id());
    // The one ending exactly at midnight is read too; the day view shows it on no day.
    EXPECT_EQ(ids, (std::vector<qlonglong>{endsAtMidnight, overnight, first, isoT, last}));
    Q_UNUSED(before);
    Q_UNUSED(after);
}

TEST_F(AppointmentStoreTest, Load_FindsLongAppointmentsStartedDaysBefore)
{
    const qlonglong long3 = addTask(QDateTime(today.addDays(-3), QTime(10, 0)), 3 * 1440, "3 days");
    addTask(QDateTime(today.addDays(-3), QTime(8, 0)), 60, "short");
    AppointmentStore store(db.conn());
    std::vector<qlonglong> ids;
    for (const auto &record : store.load(today, today.addDays(1)))
        ids.push_back(record.id());
    EXPECT_EQ(ids, (std::vector<qlonglong>{long3}));

    // An appointment the store writes that lasts longer than any it has seen is found too.
    AppointmentRecord record = AppointmentRecord::newAppointment(
        store.columns(), QDateTime(today.addDays(-30), QTime(9, 0)),
        QDateTime(today, QTime(12, 0)));
    const qlonglong month = store.insert(record);
    ids.clear();
    for (const auto &record : store.load(today, today.addDays(1)))
        ids.push_back(record.id());
    EXPECT_EQ(ids, (std::vector<qlonglong>{month, long3}));
}

// The rows before the days asked are read only as far back as an appointment may start and
// still reach them: times with seconds, a 'T', or no time at all reach exactly as far as the
// engine counts, and a booking of up to a day written elsewhere after the first load still shows.
TEST_F(AppointmentStoreTest, Load_FindsWhatReachesTheFirstDayFromTheDaysBefore)
{
    const auto insert = [this](const char *caption, const char *start, const char *finish) {
        db.conn().exec(QStringLiteral("Insert Into Tasks (Caption, Start, Finish) Values "
                                      "(:Caption, :Start, :Finish)"),
                       {{QStringLiteral("Caption"), QString::fromLatin1(caption)},
                        {QStringLiteral("Start"), QString::fromLatin1(start)},
                        {QStringLiteral("Finish"), QString::fromLatin1(finish)}});
        return db.conn().lastInsertId();
    };
    const qlonglong seconds = insert("seconds", "2024-05-31 22:59:30.500", "2024-06-01 00:00:10");
    insert("ends before", "2024-05-31 22:00:00.000", "2024-05-31 23:00:00.000");
    const qlonglong isoT = insert("iso T", "2024-05-31T23:30", "2024-06-01T00:30");
    insert("day only", "2024-05-31", "2024-05-31 01:00");

    AppointmentStore store(db.conn());
    const auto idsShown = [&store] {
        std::vector<qlonglong> ids;
        for (const SchedulerEvent &event : store.loadEvents(today, today.addDays(1)))
            ids.push_back(event.id);
        return ids;
    };
    EXPECT_EQ(idsShown(), (std::vector<qlonglong>{seconds, isoT}));

    // Longer than any the store has seen, and not written by it.
    const qlonglong evening = insert("evening", "2024-05-31 06:00:00.000", "2024-06-01 02:00:00");
    const qlonglong dayOnly = insert("from midnight", "2024-05-31", "2024-06-01 00:00:01");
    EXPECT_EQ(idsShown(), (std::vector<qlonglong>{dayOnly, evening, seconds, isoT}));
}

// The scheduler takes its events straight from the rows: each as the record read whole shows it,
// whatever the row holds.
TEST_F(AppointmentStoreTest, LoadEvents_ShowEachRowAsItsRecordDoes)
{
    addTask(QDateTime(today, QTime(9, 0)), 30, "plain");
    addTask(QDateTime(today.addDays(1), QTime(23, 0)), 120, "overnight");
    db.conn().exec(QStringLiteral(
        "Insert Into Tasks (Caption, Location, LabelColor, Start, Finish) Values "
        "(NULL, 'room 2', 255, '2024-06-02T10:00', NULL), "
        "('odd forms', NULL, 'red', '2024-06-02 11:00:00.250', '2024-06-02 12:00'), "
        "(12, 3.5, -1, '2024-06-03', '2024-06-03 00:30'), "
        "('سارة حداد', 'room 2', 255, '2024-06-02T10:00', '2024-06-02 10:30'), "
        "('سارة حداد', '', 65280, '2024-06-02T10:00', '2024-06-02 10:30')"));
    addTask(QDateTime(today.addDays(9), QTime(9, 0)), 30, "not shown");

    AppointmentStore store(db.conn());
    const SchedulerEvents events = store.loadEvents(today, today.addDays(5));
    const SchedulerEvents expected =
        AppointmentStore::toEvents(store.load(today, today.addDays(5)));
    ASSERT_EQ(events.size(), 7u);
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < events.size(); ++i) {
        const SchedulerEvent &got = events[i];
        const SchedulerEvent &want = expected[i];
        EXPECT_EQ(got.id, want.id) << i;
        EXPECT_EQ(got.start, want.start) << i;
        EXPECT_EQ(got.finish, want.finish) << i;
        EXPECT_EQ(got.caption, want.caption) << i;
        EXPECT_EQ(got.location, want.location) << i;
        EXPECT_EQ(got.label, want.label) << i;
    }
}

// A store reads the same days again and again while other desks change the rows: each read
// shows the rows as they are stored then, whatever an earlier read made of the texts before.
TEST_F(AppointmentStoreTest, LoadEvents_ShowRowsChangedElsewhereSinceTheLastRead)
{
    const qlonglong a = addTask(QDateTime(today, QTime(9, 0)), 30, "Sara");
    const qlonglong b = addTask(QDateTime(today, QTime(9, 0)), 30, "Ahmad");
    AppointmentStore store(db.conn());
    const auto expectShownAsStored = [&store](const char *step) {
        AppointmentStoreTest::expectShownAsStored(store, today, today.addDays(2), step);
    };
    expectShownAsStored("first read");

    const struct {
        const char *step;
        const char *sql;
    } changes[] = {
        {"caption taken from the other row", "Update Tasks Set Caption = 'Ahmad' Where ID = :A"},
        {"caption changed back", "Update Tasks Set Caption = 'Sara' Where ID = :A"},
        {"number for a caption", "Update Tasks Set Caption = 12 Where ID = :B"},
        {"text of that number", "Update Tasks Set Caption = '12' Where ID = :B"},
        {"no caption", "Update Tasks Set Caption = NULL Where ID = :B"},
        {"place set", "Update Tasks Set Location = 'room 2' Where ID In (:A, :B)"},
        {"place emptied", "Update Tasks Set Location = '' Where ID = :A"},
        {"same start in another form",
         "Update Tasks Set Start = '2024-06-01T09:00', Finish = '2024-06-01 09:30' Where ID = :A"},
        {"start moved, the text of the other row's finish",
         "Update Tasks Set Start = '2024-06-01 09:30:00.000' Where ID = :B"},
        {"finish moved a day on",
         "Update Tasks Set Finish = '2024-06-02 10:00:00.000' Where ID = :B"},
        {"label changed", "Update Tasks Set LabelColor = 255 Where ID = :A"},
        {"label of another kind", "Update Tasks Set LabelColor = 'red' Where ID = :A"},
    };
    for (const auto &change : changes) {
        db.conn().exec(QString::fromLatin1(change.sql),
                       {{QStringLiteral("A"), a}, {QStringLiteral("B"), b}});
        expectShownAsStored(change.step);
    }
}

// A busy clinic's days are read in stretches side by side once the days before held many
// bookings. What is shown is what one read of the days shows, whatever stretch a booking starts
// in and however its time is written, and a change another desk made since shows as stored.
TEST_F(AppointmentStoreTest, LoadEvents_ManyBookingsReadSideBySideShowWhatOneReadShows)
{
    auto &conn = db.conn();
    // 175 bookings a day, every three minutes from eight, from the day before the days shown.
    conn.exec(QStringLiteral(
        "With Recursive n(i) As (Select 0 Union All Select i + 1 From n Where i < 1574) "
        "Insert Into Tasks (Caption, Location, LabelColor, Start, Finish) "
        "Select 'patient ' || (i % 97), 'room ' || (i % 3), i % 5, "
        "strftime('%Y-%m-%d %H:%M:%S.000', '2024-05-31 08:00', (i / 175) || ' days', "
        "((i % 175) * 3) || ' minutes'), "
        "strftime('%Y-%m-%d %H:%M:%S.000', '2024-05-31 08:30', (i / 175) || ' days', "
        "((i % 175) * 3) || ' minutes') From n"));
    // Around each midnight, where the stretches meet: starts in every stored form, bookings
    // that reach over it, and one lasting days.
    for (QDate day = today.addDays(-1); day <= today.addDays(8); day = day.addDays(1)) {
        const QString d = day.toString(Qt::ISODate);
        const QString before = day.addDays(-1).toString(Qt::ISODate);
        conn.exec(QStringLiteral(
                      "Insert Into Tasks (Caption, Location, LabelColor, Start, Finish) Values "
                      "('day only', NULL, 1, :D, :D || ' 00:30'), "
                      "('midnight', 'room 1', 2, :D || ' 00:00:00.000', :D || ' 00:10'), "
                      "('with T', '', 3, :D || 'T00:00', NULL), "
                      "('over midnight', 'room 2', 4, :B || ' 23:50:00.000', :D || ' 00:20'), "
                      "('days long', 'room 3', 'red', :B || ' 10:00', :D || ' 10:00'), "
                      "(12, 3.5, -1, :D || ' 23:59:59.999', :D || ' 23:59:59.999')"),
                  {{QStringLiteral("D"), d}, {QStringLiteral("B"), before}});
    }
    conn.exec(QStringLiteral("Insert Into Tasks (Caption, Start, Finish) Values "
                             "('a number for a start', 45444.5, 45444.6)"));

    std::atomic<int> readsAside{0};
    db::ReadAside::setWatcher([&readsAside](db::Connection &) { ++readsAside; });
    struct Unwatch
    {
        ~Unwatch() { db::ReadAside::setWatcher({}); }
    } unwatch;

    AppointmentStore store(conn);
    const QDate end = today.addDays(7);
    expectShownAsStored(store, today, end, "first read");
    EXPECT_EQ(readsAside.load(), 0) << "a read after none is read whole";
    expectShownAsStored(store, today, end, "read again");
    EXPECT_GT(readsAside.load(), 0) << "many bookings are read side by side";
    expectShownAsStored(store, today.addDays(1), end.addDays(1), "a day on");

    db::Connection otherDesk;
    otherDesk.open(db.path());
    otherDesk.exec(QStringLiteral(
        "Update Tasks Set Caption = 'moved', Start = '2024-06-04', Finish = '2024-06-04 01:00' "
        "Where ID In (Select ID From Tasks Where Start Like '2024-06-02 1%' Limit 20)"));
    otherDesk.exec(QStringLiteral("Delete From Tasks Where Start Like '2024-06-05 09%'"));
    expectShownAsStored(store, today, end, "after another desk's changes");
}

TEST(AppointmentRecordTest, DateTimeOf_ReadsEveryStoredForm)
{
    const QDateTime nine(QDate(2024, 6, 1), QTime(9, 0));
    const struct {
        QVariant stored;
        QDateTime expected;
    } cases[] = {
        {QStringLiteral("2024-06-01 09:00:00.000"), nine},
        {QStringLiteral("2024-06-01T09:00:00"), nine},
        {QStringLiteral("2024-06-01 09:00"), nine},
        {QStringLiteral("2024-06-01 09:00:30.250"), nine.addMSecs(30250)},
        {QStringLiteral("2024-06-01"), QDateTime(QDate(2024, 6, 1), QTime(0, 0))},
        {QStringLiteral("2024-02-30 09:00"), QDateTime()},
        {QStringLiteral("tomorrow"), QDateTime()},
        {QVariant(), QDateTime()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppointmentRecord::dateTimeOf(c.stored), c.expected)
            << c.stored.toString().toStdString();
}

TEST_F(AppointmentStoreTest, Writes_TouchOnlyTheRowOfTheirId)
{
    const qlonglong a = addTask(QDateTime(today, QTime(9, 0)), 30, "A", 5);
    addTask(QDateTime(today, QTime(9, 0)), 30, "A", 5); // the same values, another row
    AppointmentStore store(db.conn());
    auto before = tasks();
    auto record = store.read(a);
    ASSERT_TRUE(record);
    record->setCaption(QStringLiteral("B"));
    store.update(*record);
    EXPECT_EQ(rowsChanged(before, tasks()), 1);

    before = tasks();
    store.remove(a);
    EXPECT_EQ(rowsChanged(before, tasks()), 1);
    EXPECT_FALSE(store.read(a));
    EXPECT_THROW(store.update(*record), db::DbError);
}

} // namespace
