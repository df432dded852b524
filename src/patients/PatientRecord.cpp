/*
 * Turns a Patients row into the card's text boxes and back. fromRow fills Boxes through textOf and
 * dateOf; save parses the numeric boxes with wholeNumber, then, inside one transaction, either
 * inserts, giving or checking the patient number, or builds a GuardedUpdate of only the columns
 * whose shown text differs from what was read, comparing shownValues of both sides.
 * refuseTakenNumber and proposePatNo serve both branches; remove, stamp and correctChart are
 * single-purpose writes keyed by PatID.
 */
#include "PatientRecord.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/GuardedUpdate.h"
#include "db/SqlValue.h"
#include "db/StaleRowError.h"
#include "db/Statement.h"

namespace {

QString textOf(const db::Dataset &patients, const char *field)
{
    // A Null column gives an empty box; any value that is not both whole and a Double is shown
    // through QVariant::toString.
    const QVariant value = patients.value(QLatin1String(field));
    if (db::SqlValue::isNull(value))
        return {};
    bool whole = false;
    const qlonglong number = db::SqlValue::toInt(value, &whole);
    // Whole numbers stored as REAL (1.0) show as 1, as the user typed them.
    if (whole && value.typeId() == QMetaType::Double)
        return QString::number(number);
    return value.toString();
}

QVariant dateOf(const db::Dataset &patients, const char *field)
{
    const QDate date = db::SqlValue::toDate(patients.value(QLatin1String(field)));
    // An unreadable or Null date becomes a Null QVariant, so the date box is empty rather than
    // holding an invalid QDate.
    return date.isValid() ? QVariant(date) : QVariant();
}

QVariant dateValue(const QVariant &box)
{
    // Whatever the date box holds that toDate cannot turn into a valid date is saved as Null.
    const QDate date = box.toDate();
    return date.isValid() ? QVariant(date) : QVariant();
}

qlonglong wholeNumber(const QString &text, const QString &what)
{
    // Blank text counts as 0, meaning not given; otherwise the trimmed text must parse whole, e.g.
    // " 12 " gives 12 and "12a" throws InputError naming what.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    if (!ok)
        throw PatientRecord::InputError(
            QStringLiteral("%1 must be a whole number: \"%2\".").arg(what, trimmed));
    return number;
}

// The boxes as the card shows them, by the column each is saved to.
db::Params shownValues(const PatientRecord::Boxes &b)
{
    // Holds the boxes' texts, not the parsed numbers that save writes: PatNo and MainID stay
    // strings here, so comparing two of these finds exactly what the user typed over. Checked and
    // Posted are absent, so they never count as a change.
    return {{QStringLiteral("PatNo"), b.patNo},
            {QStringLiteral("EditNo"), b.editNo},
            {QStringLiteral("FirstName"), b.firstName},
            {QStringLiteral("LastName"), b.lastName},
            {QStringLiteral("FatherName"), b.fatherName},
            {QStringLiteral("MatherName"), b.matherName},
            {QStringLiteral("GrandFather"), b.grandFather},
            {QStringLiteral("MainID"), b.mainId},
            {QStringLiteral("Fax"), b.fax},
            {QStringLiteral("Phone"), b.phone},
            {QStringLiteral("Work"), b.work},
            {QStringLiteral("Address"), b.address},
            {QStringLiteral("PicFileName"), b.picFileName},
            {QStringLiteral("PasNo"), b.pasNo},
            {QStringLiteral("Notes"), b.notes},
            {QStringLiteral("Sex"), b.sex},
            {QStringLiteral("Country"), b.country},
            {QStringLiteral("FirstDR"), b.firstDr},
            {QStringLiteral("TrDr"), b.trDr},
            {QStringLiteral("Sub2"), b.sub2},
            {QStringLiteral("PatKind"), b.patKind},
            {QStringLiteral("BirthDay"), dateValue(b.birthDay)},
            {QStringLiteral("FirstVisit"), dateValue(b.firstVisit)},
            {QStringLiteral("LastVisit"), dateValue(b.lastVisit)},
            {QStringLiteral("EndEdit"), b.endEdit}};
}

} // namespace

PatientRecord::Boxes PatientRecord::fromRow(const db::Dataset &patients, const QDate &today)
{
    Boxes boxes;
    // With no current row (an empty or closed list) the result is default Boxes: all texts empty
    // and the dates Null, unlike blank(), which sets the dates to today.
    if (patients.currentRow() < 0)
        return boxes;
    boxes.patId = textOf(patients, "PatID");
    boxes.patNo = textOf(patients, "PatNo");
    boxes.editNo = textOf(patients, "EditNo");
    boxes.firstName = textOf(patients, "FirstName");
    boxes.lastName = textOf(patients, "LastName");
    boxes.fatherName = textOf(patients, "FatherName");
    boxes.matherName = textOf(patients, "MatherName");
    boxes.grandFather = textOf(patients, "GrandFather");
    boxes.mainId = textOf(patients, "MainID");
    boxes.fax = textOf(patients, "Fax");
    boxes.phone = textOf(patients, "Phone");
    boxes.work = textOf(patients, "Work");
    boxes.address = textOf(patients, "Address");
    boxes.pasNo = textOf(patients, "PasNo");
    boxes.notes = textOf(patients, "Notes");
    boxes.sex = textOf(patients, "Sex");
    boxes.country = textOf(patients, "Country");
    boxes.firstDr = textOf(patients, "FirstDR");
    boxes.trDr = textOf(patients, "TrDr");
    boxes.sub2 = textOf(patients, "Sub2");
    boxes.patKind = textOf(patients, "PatKind");
    boxes.picFileName = textOf(patients, "PicFileName");
    boxes.birthDay = dateOf(patients, "BirthDay");
    boxes.firstVisit = dateOf(patients, "FirstVisit");
    boxes.lastVisit = dateOf(patients, "LastVisit");
    boxes.endEdit = db::SqlValue::toFlag(patients.value(QStringLiteral("EndEdit")));
    // The age is derived from the date just read, so it always agrees with the BirthDay box.
    boxes.age = ageOf(boxes.birthDay, today);
    return boxes;
}

PatientRecord::Boxes PatientRecord::blank(const QDate &today)
{
    Boxes boxes;
    boxes.birthDay = today;
    boxes.firstVisit = today;
    boxes.lastVisit = today;
    return boxes;
}

qlonglong PatientRecord::idOf(const QString &idBox)
{
    return wholeNumber(idBox, QStringLiteral("The patient's identifier"));
}

bool PatientRecord::isNew(const QString &idBox)
{
    try {
        // Anything that is not a whole number counts as new here instead of throwing, e.g. "abc"
        // gives true, as do 0 and -3.
        return idOf(idBox) < 1;
    } catch (const InputError &) {
        return true;
    }
}

qlonglong PatientRecord::proposePatNo(db::Connection &conn)
{
    const QVariant max
        = conn.scalar(QStringLiteral("Select max(PatNo) as MaxPatNo From Patients"));
    bool ok = false;
    const qlonglong number = db::SqlValue::toInt(max, &ok);
    // An empty table gives a Null maximum that toInt rejects, so the first patient gets 1; a
    // maximum of 41 gives 42.
    return ok ? number + 1 : 1;
}

qlonglong PatientRecord::save(db::Connection &conn, const Boxes &boxes,
                              const std::optional<Boxes> &asRead)
{
    // idOf runs first, so a bad ID box throws before any statement; the number box is parsed next,
    // and a non-number there throws even for a new patient.
    const qlonglong patId = idOf(boxes.patId);
    qlonglong patNo = wholeNumber(boxes.patNo, QStringLiteral("The patient number"));
    if (boxes.patNo.trimmed().isEmpty() && patId >= 1) {
        // A stored patient keeps the number it has rather than losing it to 0.
        throw InputError(QStringLiteral("\"Patient No.\" is empty. Type the patient's "
                                        "number; nothing was saved."));
    }
    qlonglong mainId = 0;
    try {
        mainId = wholeNumber(boxes.mainId, QString());
    } catch (const InputError &) {
        mainId = 0; // the family account number is optional: anything else counts as none
    }

    // params carries the values actually written: PatNo and MainID as numbers, dates as QDate or
    // Null, and Checked and Posted always false.
    db::Params params{{QStringLiteral("PatNo"), patNo},
                      {QStringLiteral("EditNo"), boxes.editNo},
                      {QStringLiteral("FirstName"), boxes.firstName},
                      {QStringLiteral("LastName"), boxes.lastName},
                      {QStringLiteral("FatherName"), boxes.fatherName},
                      {QStringLiteral("MatherName"), boxes.matherName},
                      {QStringLiteral("GrandFather"), boxes.grandFather},
                      {QStringLiteral("MainID"), mainId},
                      {QStringLiteral("Fax"), boxes.fax},
                      {QStringLiteral("Phone"), boxes.phone},
                      {QStringLiteral("Work"), boxes.work},
                      {QStringLiteral("Address"), boxes.address},
                      {QStringLiteral("PicFileName"), boxes.picFileName},
                      {QStringLiteral("PasNo"), boxes.pasNo},
                      {QStringLiteral("Notes"), boxes.notes},
                      {QStringLiteral("Sex"), boxes.sex},
                      {QStringLiteral("Country"), boxes.country},
                      {QStringLiteral("FirstDR"), boxes.firstDr},
                      {QStringLiteral("TrDr"), boxes.trDr},
                      {QStringLiteral("Sub2"), boxes.sub2},
                      {QStringLiteral("PatKind"), boxes.patKind},
                      {QStringLiteral("BirthDay"), dateValue(boxes.birthDay)},
                      {QStringLiteral("FirstVisit"), dateValue(boxes.firstVisit)},
                      {QStringLiteral("LastVisit"), dateValue(boxes.lastVisit)},
                      {QStringLiteral("Checked"), false},
                      {QStringLiteral("Posted"), false},
                      {QStringLiteral("EndEdit"), boxes.endEdit}};

    // Numbers are given and checked in the write's transaction, so that two desks saving at
    // once cannot both take the same one.
    db::Transaction tx(conn);
    if (patId < 1) {
        if (boxes.patNo.trimmed().isEmpty()) {
            // A new patient typed into an empty card gets the next number.
            patNo = proposePatNo(conn);
            params.set(QStringLiteral("PatNo"), patNo);
        } else {
            // A typed number for a new patient must be free: patId is below 1 here, so
            // refuseTakenNumber skips its own-number check and looks for any holder.
            refuseTakenNumber(conn, patId, patNo);
        }
        conn.exec(
            QStringLiteral(
                "insert into Patients (PatNo,EditNo,FirstName,LastName ,FatherName,MatherName,"
                "GrandFather,MainID,Fax,Phone,Work,Address,PicFileName,PasNo,Notes,Sex,"
                "Country,FirstDR,TrDr,Sub2,PatKind,BirthDay,FirstVisit, LastVisit,Checked,"
                "Posted,EndEdit  ) values ( :PatNo,:EditNo,:FirstName,:LastName ,:FatherName,"
                ":MatherName,:GrandFather,:MainID,:Fax,:Phone,:Work,:Address,:PicFileName,"
                ":PasNo,:Notes,:Sex,:Country,:FirstDR,:TrDr,:Sub2,:PatKind,:BirthDay,"
                ":FirstVisit, :LastVisit,:Checked,:Posted,:EndEdit ) "),
            params);
        // The key is read before the commit, on the same connection that ran the insert.
        const qlonglong id = conn.lastInsertId();
        tx.commit();
        return id;
    }

    const QString gone = QStringLiteral("The patient was not found (ID %1): another workstation "
                                        "may have deleted it. Nothing was saved.")
                             .arg(patId);
    // What the card read: only the boxes typed over since are written, over what they showed.
    std::optional<Boxes> read = asRead;
    // Without asRead the stored row stands in for what the card read, so every box that differs
    // from the stored row is written; a row that no longer exists is reported as gone.
    if (!read) {
        db::Dataset stored(&conn, QStringLiteral("Select * From Patients Where PatID=:PatID"));
        stored.setParam(QStringLiteral("PatID"), patId);
        stored.open();
        if (stored.currentRow() < 0)
            throw InputError(gone);
        read = fromRow(stored);
    }
    const db::Params shownNow = shownValues(boxes);
    const db::Params shownRead = shownValues(*read);
    db::GuardedUpdate update(QStringLiteral("Patients"), QStringLiteral("PatID"), patId);
    // Example: if only Phone went from "555" to "556", the update changes Phone alone, with "555"
    // as the value the row must still hold and params' "556" as the new one.
    for (const auto &[column, shown] : shownNow.items()) {
        const QVariant before = shownRead.value(column);
        if (!db::GuardedUpdate::sameValue(before, shown))
            update.change(column, before, params.value(column));
    }
    // The number is checked only when PatNo itself is among the changes, so an untouched number
    // shared with another patient does not block other edits.
    if (update.changedColumns().contains(QStringLiteral("PatNo"), Qt::CaseInsensitive))
        refuseTakenNumber(conn, patId, patNo);
    update.stamp(QStringLiteral("Checked"), false).stamp(QStringLiteral("Posted"), false);
    try {
        // With no changed column storedRow is called instead of run; a StaleRowError from either
        // that reports isGone() becomes InputError(gone), and any other is rethrown unchanged.
        if (update.isEmpty())
            db::GuardedUpdate::storedRow(conn, QStringLiteral("Patients"),
                                         QStringLiteral("PatID"), patId);
        else
            update.run(conn);
    } catch (const db::StaleRowError &error) {
        if (error.isGone())
            throw InputError(gone);
        throw;
    }
    tx.commit();
    return patId;
}

void PatientRecord::refuseTakenNumber(db::Connection &conn, qlonglong patId, qlonglong patNo)
{
    // A stored patient keeps the number he has, even one that an older version let two
    // patients share; only a number newly given must be free.
    if (patId >= 1) {
        // Example: patient 7 stored with PatNo 30 saving 30 again returns here even if patient 9
        // also has 30; moving 7 to 31 while patient 12 holds 31 throws, naming patient 12 and
        // proposing max(PatNo) + 1.
        const QVariant own = conn.scalar(QStringLiteral("Select PatNo From Patients "
                                                        "Where PatID=:PatID"),
                                         {{QStringLiteral("PatID"), patId}});
        bool ok = false;
        // toInt is evaluated before ok is tested, so the test uses the flag it has just set; an
        // unreadable stored number never matches.
        if (db::SqlValue::toInt(own, &ok) == patNo && ok)
            return;
    }
    db::Statement holder(conn, QStringLiteral("Select FirstName, LastName From Patients "
                                              "Where PatNo=:PatNo And PatID<>:PatID Limit 1"));
    holder.bind({{QStringLiteral("PatNo"), patNo}, {QStringLiteral("PatID"), patId}});
    if (!holder.next())
        return;
    // nameOf gives a single space for two empty names; trimming it lets the message fall back to
    // "another patient".
    const QString name = nameOf(holder.value(0).toString(), holder.value(1).toString()).trimmed();
    throw InputError(QStringLiteral("\"Patient No.\" %1 is already the number of %2 (saved "
                                    "meanwhile, perhaps at another desk). Type another number, "
                                    "or empty the box to take the next free one (%3). Nothing "
                                    "was saved.")
                         .arg(patNo)
                         .arg(name.isEmpty() ? QStringLiteral("another patient") : name)
                         .arg(proposePatNo(conn)));
}

void PatientRecord::stamp(db::Connection &conn, qlonglong patId, const QDateTime &now)
{
    // A patient not saved yet (ID below 1) has no row to stamp, so nothing is run.
    if (patId < 1)
        return;
    conn.exec(QStringLiteral("Update Patients Set Date=:P1 Where PatID=:P2 "),
              {{QStringLiteral("P1"), now}, {QStringLiteral("P2"), patId}});
}

void PatientRecord::remove(db::Connection &conn, qlonglong patId)
{
    if (patId < 1)
        return; // PatID 0 marks the clinic's own ledger rows: never a patient to delete
    // The statements run in this order inside one transaction, and commit is reached only when
    // every delete has succeeded.
    static const char *const statements[] = {
        "Delete From Patients Where PatID=:PatID",
        "Delete From Edit Where PatID=:PatID",
        // MainID tells the owner kind: laboratories and distributors share the numbers.
        "Delete From Accounts Where PatID=:PatID And coalesce(MainID, 0) = 0",
        "Delete From Works Where PatID=:PatID",
        "Delete From Notes Where PatID=:PatID",
        "Delete From Helth Where PatID=:PatID",
        "Delete From Med Where PatID=:PatID",
        "Delete From PatPlans  Where PatID=:PatID",
        // Prescription headers, tooth records and appointments stay. PatID is AUTOINCREMENT, so
        // no later patient is given this key and takes them over.
    };
    db::Transaction transaction(conn);
    for (const char *sql : statements)
        conn.exec(QLatin1String(sql), {{QStringLiteral("PatID"), patId}});
    transaction.commit();
}

void PatientRecord::correctChart(db::Connection &conn, qlonglong patId)
{
    // Deletes every PatPlans row of patId in one statement, with no check on patId and no
    // transaction of its own.
    conn.exec(QStringLiteral("Delete From PatPlans Where PatID=:PatID"),
              {{QStringLiteral("PatID"), patId}});
}

QString PatientRecord::ageOf(const QVariant &birthDay, const QDate &today)
{
    // A QDate is used as it is; any other variant, such as a stored text, goes through
    // SqlValue::toDate.
    const QDate date = birthDay.typeId() == QMetaType::QDate ? birthDay.toDate()
                                                             : db::SqlValue::toDate(birthDay);
    if (!date.isValid())
        return {};
    // Only the years are subtracted, so a birthday still to come this year is already counted:
    // born late in a year and asked early in the year ten later gives 10.
    return QString::number(today.year() - date.year());
}

QDate PatientRecord::birthDayFromAge(const QString &age, const QDate &today)
{
    bool ok = false;
    // The text is trimmed before parsing, so " 30 " is accepted; in year Y an age of 30 gives 1
    // January of Y-30, and ageOf of that date gives 30 back.
    const int years = age.trimmed().toInt(&ok);
    if (!ok)
        throw InputError(QStringLiteral("\"%1\" is not a valid age.").arg(age.trimmed()));
    return QDate(today.year() - years, 1, 1);
}

QString PatientRecord::nameOf(const QString &firstName, const QString &lastName)
{
    // No trimming is done: an empty part leaves the space, e.g. "Ann" and "" give "Ann ".
    return firstName + u' ' + lastName;
}
