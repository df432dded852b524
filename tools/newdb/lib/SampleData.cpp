/*
 * Adds made-up patients and their treatment lines, payments, notes and appointments to an open
 * clinic database, taking every choice from one seeded generator. fill first reads the catalogue,
 * the lowest clinic and user IDs and the highest patient number. It then prepares one insert
 * statement per table and reuses each for every row through run. Each patient's lines set how much
 * is owed in the open period and in the closed period, and those sums set the payment amounts
 * written after them. Appointments are drawn last from the patients kept during the loop, and
 * everything is committed once at the end.
 */
#include "SampleData.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

#include <QDateTime>
#include <QTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// A small generator of our own, so that a seed gives the same rows on every platform.
class Random
{
public:
    // The state starts as the seed, so two generators with the same seed return the same sequence.
    explicit Random(quint64 seed) : m_state(seed) {}

    // Each call advances the state by a fixed step and scrambles the result with shifts, XORs and
    // multiplies; unsigned arithmetic wraps, so the overflow is defined.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    // Both ends are included: between(3, 85) calls below(83) and gives 3 to 85.
    int between(int low, int high) { return low + below(high - low + 1); }
    // True for percent of the 100 equally likely values: chance(60) is true on 0..59, chance(0)
    // never and chance(100) always.
    bool chance(int percent) { return below(100) < percent; }
    // A uniform choice over the whole vector that returns a reference into it, so the vector must
    // outlive the reference.
    template<typename T>
    const T &pick(const std::vector<T> &items) { return items[size_t(below(int(items.size())))]; }

private:
    quint64 m_state;
};

// Fills store from items only while store is empty, so a later call with the same store keeps the
// first contents; it returns store either way.
const std::vector<QString> &list(std::initializer_list<const char *> items,
                                 std::vector<QString> &store)
{
    if (store.empty()) {
        for (const char *item : items)
            store.push_back(QString::fromUtf8(item));
    }
    return store;
}

// The word lists for the made-up rows, built once per fill call; pick indexes them, so changing
// the order of entries changes the rows a seed gives.
struct Names
{
    std::vector<QString> arabicMale, arabicFemale, arabicFamily;
    std::vector<QString> englishMale, englishFemale, englishFamily;
    std::vector<QString> doctors, arabicCities, englishCities, notes, kinds, receiptNotes;

    Names()
    {
        list({"محمد", "أحمد", "علي", "حسن", "حسين", "عمر", "خالد", "يوسف", "إبراهيم", "مصطفى",
              "كريم", "سامي", "زيد", "مهدي", "عباس", "ياسر"}, arabicMale);
        list({"فاطمة", "زينب", "مريم", "نور", "سارة", "هدى", "رنا", "ليلى", "آية", "دعاء", "رقية",
              "شهد", "هبة", "سلمى"}, arabicFemale);
        list({"الحسيني", "العبيدي", "الجبوري", "التميمي", "الربيعي", "السامرائي", "الدليمي",
              "الخفاجي", "الموسوي", "الزبيدي", "الشمري", "الكعبي"}, arabicFamily);
        list({"James", "John", "Robert", "Michael", "David", "William", "Thomas", "Daniel",
              "Adam", "Samuel", "Peter", "George"}, englishMale);
        list({"Mary", "Emma", "Olivia", "Sarah", "Emily", "Anna", "Laura", "Grace", "Lucy",
              "Hannah", "Julia", "Rose"}, englishFemale);
        list({"Smith", "Johnson", "Brown", "Taylor", "Wilson", "Clark", "Walker", "Hall", "Young",
              "King", "Wright", "Green"}, englishFamily);
        list({"Dr. Ahmed Karim", "Dr. Sarah Lewis", "د. علي حسن", "Dr. Omar Said"}, doctors);
        list({"بغداد", "البصرة", "النجف", "أربيل", "الموصل", "كربلاء", "Baghdad", "Basra"},
             arabicCities);
        list({"London", "Manchester", "Leeds", "Bristol", "Glasgow", "Cardiff"}, englishCities);
        list({"Patient prefers morning appointments.", "Anxious patient; explain each step.",
              "Allergic to penicillin.", "Asked for a written estimate.",
              "Called to confirm the next visit.", "يرجى الاتصال قبل الموعد بيوم.",
              "المريض يعاني من حساسية في الأسنان.", "Brought previous X-rays.",
              "Payment by instalments agreed.", "Review in six months."}, notes);
        list({"Regular", "Insurance", "Staff", "VIP", "عادي"}, kinds);
        list({"", "", "Cash", "Card", "Instalment", "نقدا"}, receiptNotes);
    }
};

// One catalogue row as fill uses it; the clr and hach defaults match the values loadCatalogue
// writes for NULL columns.
struct CatalogueItem
{
    qlonglong id = 0;
    QString code, no, main, sub1;
    double price = 0, units = 0;
    qlonglong clr = 255;
    qlonglong hach = 1;
};

// Takes only rows with no sub2 and drops codes n0, n1 and n2 in any case; ordering by ID fixes
// which item a given draw picks on the same catalogue.
std::vector<CatalogueItem> loadCatalogue(db::Connection &conn)
{
    std::vector<CatalogueItem> items;
    db::Statement q(conn, QStringLiteral(
        "Select ID, Code, No, Main, sub1, Price, Units, Clr, Hach From MainEdit "
        "Where (sub2 = '' Or sub2 Is Null) And Lower(Code) Not In ('n0', 'n1', 'n2') "
        "Order By ID"));
    while (q.next()) {
        CatalogueItem item;
        item.id = q.value(0).toLongLong();
        // Lowercased so the later comparisons with "a0" and "b0" work whatever case the catalogue
        // uses; f1 is then folded into f0.
        item.code = q.value(1).toString().toLower();
        if (item.code == QLatin1String("f1"))
            item.code = QStringLiteral("f0");
        item.no = q.value(2).toString();
        item.main = q.value(3).toString();
        item.sub1 = q.value(4).toString();
        item.price = q.value(5).toDouble();
        item.units = q.value(6).toDouble();
        item.clr = q.value(7).isNull() ? 255 : q.value(7).toLongLong();
        item.hach = q.value(8).isNull() ? 1 : q.value(8).toLongLong();
        items.push_back(item);
    }
    return items;
}

// Binds the values by position and runs the statement; it stays prepared for the next row.
void run(db::Statement &q, std::initializer_list<QVariant> values)
{
    // Positions start at 1 and follow the order of values, so each list must match its statement's
    // question marks one for one; literal columns such as the fixed 0s take no value.
    int index = 1;
    for (const QVariant &value : values)
        db::SqlValue::bind(q.handle(), index++, value);
    q.execute();
    q.reset();
}

// Each arch lists its sixteen tooth numbers in order across the mouth, so neighbouring entries are
// neighbouring teeth and any run of three entries is a bridge span.
const int upperArch[16] = {18, 17, 16, 15, 14, 13, 12, 11, 21, 22, 23, 24, 25, 26, 27, 28};
const int lowerArch[16] = {48, 47, 46, 45, 44, 43, 42, 41, 31, 32, 33, 34, 35, 36, 37, 38};

// Pen colours of the treatment states, as the chart writes them.
qlonglong penColour(int state)
{
    // Indexed by the treatment state; fill passes only states 0 to 4.
    static const qlonglong colours[6] = {255, 16711680, 32768, 128, 65280, 8421376};
    return colours[state];
}

// below(900000000) gives 0..899999999, so the added number always has nine digits; with prefix
// "07" the result has eleven characters.
QString phone(Random &random, const char *prefix)
{
    return QString::fromLatin1(prefix) + QString::number(100000000 + random.below(900000000));
}

// Both ends are included; when to is before from, the span is clamped to 0 and from itself is
// returned.
QDate dateBetween(Random &random, const QDate &from, const QDate &to)
{
    const qint64 span = std::max<qint64>(0, from.daysTo(to));
    return from.addDays(random.below(int(span) + 1));
}

} // namespace

SampleData::Counts SampleData::fill(db::Connection &conn, const Options &options)
{
    // An invalid endDate means today, so the same seed gives different dates on different days.
    const QDate endDate = options.endDate.isValid() ? options.endDate : QDate::currentDate();
    // Every choice below is taken in sequence from this one generator; adding, removing or
    // reordering a draw changes every later row for the same seed.
    Random random(options.seed);
    const Names names;
    Counts counts;

    // Read before the transaction starts.
    const std::vector<CatalogueItem> catalogue = loadCatalogue(conn);
    // Only the lines loop and the tasks loop pick from the catalogue; this check covers the lines
    // loop, and the tasks loop tests for an empty catalogue itself.
    if (catalogue.empty() && options.linesPerPatient > 0) {
        throw db::DbError(QStringLiteral("The database has no treatment catalogue to draw sample "
                                         "treatments from."));
    }
    // NULL when the table is empty; the value is written as it is into ClinicID, DrID and
    // ResourceID.
    const QVariant clinicId = conn.scalar(QStringLiteral("Select Min(ID) From Clinic"));
    const QVariant userId = conn.scalar(QStringLiteral("Select Min(ID) From TblUsers"));
    // Max is NULL on an empty Patients table and converts to 0, so numbering starts at 1;
    // otherwise new patients continue after the highest existing number.
    qlonglong patNo = conn.scalar(QStringLiteral("Select Max(PatNo) From Patients")).toLongLong();

    db::Transaction tx(conn);
    // Prepared once and rebound by run for every row instead of being parsed again for each
    // insert.
    db::Statement insertPatient(conn, QStringLiteral(
        "Insert Into Patients (PatNo, EditNo, FirstName, LastName, FatherName, MatherName, "
        "MainID, Fax, Phone, Work, Address, Sex, Country, FirstDR, TrDr, Sub2, PatKind, BirthDay, "
        "FirstVisit, LastVisit, EndEdit, Checked, Posted, Date, City) "
        "Values (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, 0, 0, ?, ?)"));
    db::Statement insertLine(conn, QStringLiteral(
        "Insert Into Edit (PatNo, PatID, Drno, Code, Date, Main, MainID, Plan, patname, Sub1, "
        "Price, Units, MatColor, FirstDentName, LastDentName, DentCount, Sub2, QurtOfCircle, "
        "TotalPrice, TotalUnits, Del, DentName, MasterClr, Clr, Hclr, TFClr, TRClr, ClrNDX, "
        "TfClrNDX, TrClrNDX, Hach, Note, ObjectName, Posted, Checked) "
        "Values (?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"));
    db::Statement insertPayment(conn, QStringLiteral(
        "Insert Into Accounts (Date, Wit, Dep, Del, PatID, MainID, AccName, PatName, Note, DrNo, "
        "Posted, Checked, DrID, ClinicID, No) "
        "Values (?, 0, ?, ?, ?, 0, ?, ?, ?, ?, ?, 0, ?, ?, ?)"));
    db::Statement insertNote(conn, QStringLiteral(
        "Insert Into Notes (PatID, PatNo, PatName, DrNo, Date, Notes, Posted, Checked) "
        "Values (?, ?, ?, ?, ?, ?, 0, 0)"));
    db::Statement insertTask(conn, QStringLiteral(
        "Insert Into Tasks (Caption, Location, Message, Type, State, Options, LabelColor, "
        "ParentID, RecurrenceIndex, ReminderMinutes, Start, Finish, ResourceID, PatID) "
        "Values (?, '', ?, 0, 0, 0, ?, -1, -1, 15, ?, ?, ?, ?)"));

    const QStringList shades = {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"),
                                QStringLiteral("B1"), QStringLiteral("B2"), QString()};
    // Only the ID and name are kept, and only when appointments are asked for.
    struct Booked { qlonglong id; QString name; };
    std::vector<Booked> patients;
    patients.reserve(size_t(std::max(0, options.patients)));

    for (int p = 0; p < options.patients; ++p) {
        const bool arabic = random.chance(60);
        const bool male = random.chance(50);
        const QString first = arabic ? random.pick(male ? names.arabicMale : names.arabicFemale)
                                     : random.pick(male ? names.englishMale : names.englishFemale);
        const QString father = random.pick(arabic ? names.arabicMale : names.englishMale);
        const QString mother = arabic ? random.pick(names.arabicFemale)
                                      : random.pick(names.englishFemale);
        const QString last = random.pick(arabic ? names.arabicFamily : names.englishFamily);
        const QString fullName = first + QLatin1Char(' ') + last;
        // One doctor per patient, reused for all of that patient's lines, payments and notes.
        const QString doctor = random.pick(names.doctors);
        // Age is 3 to 85 years, and birthDay goes back a further 0 to 364 days; with age 3 the
        // birthday lies between 3 years and 3 years 364 days before endDate.
        const int age = random.between(3, 85);
        const QDate birthDay = endDate.addYears(-age).addDays(-random.below(365));
        // The first visit falls 0 to 1825 days before endDate and the last visit between it and
        // endDate, so no visit is later than endDate.
        const QDate firstVisit = endDate.addDays(-random.between(0, 5 * 365));
        const QDate lastVisit = dateBetween(random, firstVisit, endDate);
        // A time from 08:00:00 to 19:59:59 on the last visit day, written to the Date column.
        const QDateTime selected(lastVisit, QTime(random.between(8, 19), random.below(60),
                                                  random.below(60)));
        // Incremented before use, so the first number is one past the maximum read above.
        ++patNo;

        // Values follow the placeholders in order: the "07" number is bound to Fax, the optional
        // "01" number to Phone and the chance(15) flag to EndEdit.
        run(insertPatient,
            {patNo, QStringLiteral("F-%1").arg(patNo), first, last, father, mother,
             phone(random, "07"), random.chance(40) ? phone(random, "01") : QString(),
             random.chance(30) ? QStringLiteral("Teacher") : QString(),
             random.chance(70) ? QStringLiteral("Street %1").arg(random.between(1, 120))
                               : QString(),
             male ? QStringLiteral("Male") : QStringLiteral("FeMale"),
             arabic ? QStringLiteral("العراق") : QStringLiteral("United Kingdom"),
             random.chance(20) ? random.pick(names.doctors) : QString(), doctor,
             random.pick(names.kinds), birthDay, firstVisit, lastVisit,
             random.chance(15) ? 1 : 0, selected,
             random.pick(arabic ? names.arabicCities : names.englishCities)});
        // Read right after the insert, before any other insert changes it.
        const qlonglong patId = conn.lastInsertId();
        ++counts.patients;
        if (options.tasks > 0)
            patients.push_back({patId, fullName});

        // Some patients have had a period closed: what came before it is old.
        const QDate closedUntil = random.chance(40) ? dateBetween(random, firstVisit, lastVisit)
                                                    : QDate();
        // owedNew sums the open lines (state 0) and owedOld the closed lines (state 3); lines in
        // other states add to neither.
        double owedNew = 0;
        double owedOld = 0;
        for (int l = 0; l < options.linesPerPatient; ++l) {
            const CatalogueItem &item = random.pick(catalogue);
            const QDate date = dateBetween(random, firstVisit, lastVisit);
            int state = 0;
            // Lines dated on or before closedUntil are always state 3; the others roll 0..99,
            // where below 80 gives 0, 80..89 gives 2, 90..94 gives 1 and 95..99 gives 4, so state
            // 3 comes only from a closed period.
            if (closedUntil.isValid() && date <= closedUntil) {
                state = 3;
            } else {
                const int roll = random.below(100);
                state = roll < 80 ? 0 : roll < 90 ? 2 : roll < 95 ? 1 : 4;
            }
            const int *arch = random.chance(50) ? upperArch : lowerArch;
            // b0 lines cover three adjacent teeth and every other code covers one; for b0, start
            // is below(14), or 0..13, so arch[start + 2] stays within the sixteen entries.
            const int teeth = item.code == QLatin1String("b0") ? 3 : 1;
            const int start = random.below(16 - teeth + 1);
            QString dentName;
            for (int t = 0; t < teeth; ++t)
                dentName += QString::number(arch[start + t]) + QLatin1Char('-');
            int mask = 0;
            // For a0 only: one bit out of five and, 40% of the time, a second one; when both draws
            // hit the same bit one bit remains, e.g. 1 << 2 | 1 << 2 is 4.
            if (item.code == QLatin1String("a0"))
                mask = 1 << random.below(5) | (random.chance(40) ? 1 << random.below(5) : 0);
            const double discount = random.chance(10) ? 5.0 : 0.0;
            // Priced per tooth less the discount and never below 0: a b0 at 100 with the 5.0
            // discount totals 295.
            const double total = std::max(0.0, teeth * item.price - discount);
            if (state == 0)
                owedNew += total;
            else if (state == 3)
                owedOld += total;
            // Code, an underscore, the line date as dd/MM/yy, an underscore, sub1 and a trailing
            // space.
            const QString objectName = item.code + QLatin1Char('_')
                                       + date.toString(QStringLiteral("dd/MM/yy"))
                                       + QLatin1Char('_') + item.sub1 + QLatin1Char(' ');
            // The discount is bound to Del, the tooth count to DentCount and the mask to
            // QurtOfCircle; the item colour fills the three Clr columns, and the state fills the
            // two pen colours and the three NDX columns.
            run(insertLine,
                {patNo, patId, item.code, date, item.main, item.id, doctor, fullName, item.sub1,
                 item.price, item.units, shades.at(random.below(int(shades.size()))), teeth,
                 item.no, mask, total, teeth * item.units, discount, dentName, item.clr, item.clr,
                 item.clr, penColour(state), penColour(state), state, state, state, item.hach,
                 QString(), objectName});
            ++counts.lines;
        }

        // Payments cover most of what is owed, in a few instalments per period; those of a
        // closed period are posted.
        const int oldPayments = owedOld <= 0 ? 0
                                : owedNew > 0 ? (options.ledgerPerPatient + 1) / 2
                                              : options.ledgerPerPatient;
        // With L payments per patient, none are old when nothing closed is owed; when both periods
        // are owed, old gets (L + 1) / 2, e.g. 2 of 3, and new gets the rest; when only the old
        // period is owed, all L are old.
        const int newPayments = options.ledgerPerPatient - oldPayments;
        // The old payments cover 70 to 100% of owedOld in equal shares: 300 owed, a roll of 80 and
        // two payments give 120 each.
        const double oldShare = oldPayments ? owedOld * random.between(70, 100) / 100.0
                                                  / oldPayments : 0;
        // The new payments cover 40 to 100% of owedNew; the share is 0 when owedNew is 0 but new
        // payments remain.
        const double newShare = newPayments ? owedNew * random.between(40, 100) / 100.0
                                                  / newPayments : 0;
        for (int a = 0; a < options.ledgerPerPatient; ++a) {
            // The first oldPayments instalments are the posted ones; oldPayments is above 0 only
            // when a state 3 line exists, which needs a valid closedUntil.
            const bool posted = a < oldPayments;
            // Open-period payments follow the closed period when there is one; if closedUntil is
            // lastVisit the range is empty, and dateBetween returns the day after lastVisit.
            const QDate date = posted ? dateBetween(random, firstVisit, closedUntil)
                               : closedUntil.isValid()
                                   ? dateBetween(random, closedUntil.addDays(1), lastVisit)
                                   : dateBetween(random, firstVisit, lastVisit);
            const double share = posted ? oldShare : newShare;
            // Rounded to the nearest 5 and never below 5: a share of 123 gives 125, and a share of
            // 0 still gives 5.
            const double amount = std::max(5.0, std::round(share / 5.0) * 5.0);
            const double discount = random.chance(10) ? 10.0 : 0.0;
            // The amount goes to Dep and the discount to Del; the lowest user ID is written as
            // DrID, and No runs from 1000 to 90999.
            run(insertPayment,
                {date, amount, discount, patId, fullName, fullName,
                 random.pick(names.receiptNotes), doctor, posted ? 1 : 0, userId, clinicId,
                 QString::number(1000 + random.below(90000))});
            ++counts.ledger;
        }

        // Each note is dated between the patient's first and last visit.
        for (int n = 0; n < options.notesPerPatient; ++n) {
            run(insertNote,
                {patId, patNo, fullName, doctor, dateBetween(random, firstVisit, lastVisit),
                 random.pick(names.notes)});
            ++counts.notes;
        }
    }

    // Appointments: the last half year and the coming month, in half-hour slots.
    static const qlonglong labels[] = {0x4080FF, 0x80C000, 0xFF8040, 0xC080FF, 0x00C0C0};
    // Stops at once when no patients were kept, so tasks with zero patients writes nothing.
    for (int t = 0; t < options.tasks && !patients.empty(); ++t) {
        // A patient can be drawn for more than one appointment.
        const Booked &patient = patients[size_t(random.below(int(patients.size())))];
        // The day lies from 180 days before endDate to 30 days after it.
        const QDate day = endDate.addDays(random.between(-180, 30));
        // Starts on the hour or half hour from 09:00 to 16:30; 70% last 30 minutes and the rest an
        // hour, so the latest finish is 17:30.
        const QDateTime start(day, QTime(random.between(9, 16), random.chance(50) ? 0 : 30));
        const QDateTime finish = start.addSecs(60 * (random.chance(70) ? 30 : 60));
        // With an empty catalogue the message is left empty.
        const CatalogueItem *item = catalogue.empty() ? nullptr : &random.pick(catalogue);
        // The clinic ID is written as ResourceID, and below(5) indexes the five label colours.
        run(insertTask,
            {patient.name, item ? item->sub1 : QString(), labels[random.below(5)], start, finish,
             clinicId, patient.id});
        ++counts.tasks;
    }

    // Counts are returned only once the commit has gone through.
    tx.commit();
    return counts;
}
