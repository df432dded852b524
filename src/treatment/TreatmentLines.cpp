/*
 * Creates, changes and deletes one patient's treatment lines in the Edit table. write checks the
 * count and date, then within one transaction confirms the patient, reads the stored line, applies
 * the past-lines lock to both the stored and the new date, and builds the stored values with
 * lineValues. It then either inserts, or runs a GuardedUpdate that compares values built from the
 * window's copy (or the stored line) with the new ones; a changed tooth, item or count then makes
 * WorkOrders follow the line. remove deletes a line's work orders and the line under the same
 * lock. The pens, drawn states and object name that write works out are handed back in
 * Written.filled.
 */
#include "TreatmentLines.h"

#include "chart/drawing/ChartTemplates.h"
#include "TreatmentMenus.h"

#include "treatment/WorkOrders.h"
#include "core/LoginContext.h"
#include "core/PastLinesLock.h"
#include "core/StoredPatient.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/GuardedUpdate.h"
#include "db/StaleRowError.h"
#include "db/SqlValue.h"
#include "db/Statement.h"
#include "widgets/DateEdit.h"

#include <QLocale>

namespace {

// Colour columns left empty are stored as this value.
constexpr int noColour = 255;

const QString kId = QStringLiteral("ID");

// Null or only whitespace.
bool isEmptyCell(const QVariant &v)
{
    return db::SqlValue::isNull(v) || v.toString().trimmed().isEmpty();
}

QString textOf(const QVariant &v)
{
    return db::SqlValue::isNull(v) ? QString() : v.toString();
}

// A cell that does not read as a number, or holds only whitespace, gives the fallback: "" gives
// empty, "12" gives 12.
qlonglong numberOr(const QVariant &v, qlonglong empty)
{
    bool ok = false;
    const qlonglong n = db::SqlValue::toInt(v, &ok);
    return ok && !isEmptyCell(v) ? n : empty;
}

} // namespace

TreatmentLines::TreatmentLines(db::Connection &conn, Patient patient)
    : m_conn(conn), m_patient(std::move(patient))
{
}

// A fresh line has count 1 and Hach 1, zero states, money and flags, colours 255 and empty texts;
// its date is today in stored text and Plan is the given doctor. It carries no ID key.
QVariantMap TreatmentLines::newLine(const Patient &patient, const QString &doctor,
                                    const QDate &today)
{
    QVariantMap line{
        {QStringLiteral("PatID"), patient.PatID},
        {QStringLiteral("PatNo"), patient.PatNo},
        {QStringLiteral("PatName"), patient.name},
        {QStringLiteral("Date"), db::SqlValue::dateText(today)},
        {QStringLiteral("Plan"), doctor},
        {QStringLiteral("DentCount"), 1},
        {QStringLiteral("Hach"), 1},
    };
    for (const char *zero : {"ClrNDX", "TfClrNDX", "TrClrNDX", "MainID", "Price", "Units", "Del",
                             "TotalPrice", "TotalUnits", "Posted", "Checked"})
        line.insert(QLatin1String(zero), 0);
    for (const char *colour : {"Clr", "MasterClr", "Hclr", "TFClr", "TRClr"})
        line.insert(QLatin1String(colour), noColour);
    for (const char *empty : {"Code", "Main", "MatColor", "FirstDentName", "LastDentName", "Sub2",
                              "QurtOfCircle", "DentName", "Note", "ObjectName"})
        line.insert(QLatin1String(empty), QString());
    return line;
}

// Worked case: 12.50 × 3 − 5.00 = 32.50, rounded to the cent.
Money TreatmentLines::totalOf(Money price, qint64 count, Money discount)
{
    return (price * count - discount).roundedToCent();
}

// The inverse of totalOf: (32.50 + 5.00) / 3 = 12.50. A count below 1 gives nothing, so there is
// never a division by zero.
std::optional<Money> TreatmentLines::priceOf(Money total, Money discount, qint64 count)
{
    if (count < 1)
        return std::nullopt;
    return (total + discount).dividedBy(count);
}

// A blank cell counts as 1 and a non-number gives nothing; 0 or a negative number is returned as
// read, and write rejects it.
std::optional<qint64> TreatmentLines::countOf(const QVariant &cell)
{
    if (isEmptyCell(cell))
        return 1;
    bool ok = false;
    const qlonglong count = db::SqlValue::toInt(cell, &ok);
    return ok ? std::optional<qint64>(count) : std::nullopt;
}

// An empty string means the line may be changed. An unreadable stored date is shown as "-" in the
// message.
QString TreatmentLines::lockRefusal(const QVariant &lineDate, const QDate &today)
{
    if (PastLinesLock::mayChange(LoginContext::instance().LockAfter24Hours, lineDate, today))
        return {};
    const QDate date = db::SqlValue::toDate(lineDate);
    return QStringLiteral("This treatment line is dated %1. \"Do not change data after 24 "
                          "hours\" is on: only lines dated today (%2) can be changed or deleted.")
        .arg(date.isValid() ? DateEdit::toText(date) : QStringLiteral("-"),
             DateEdit::toText(today));
}

namespace {

// What a line is stored with, from its cells; before is the line as the window read it, for the
// columns that follow a change of state, code, date or item.
struct LineValues
{
    db::Params params;
    // The TfClrNDX and TrClrNDX values written, also handed back to the window.
    int drawnState = 0;
    int drawnStateRight = 0;
    QString objectName;
};

// The before row decides the pens. With no before (an insert), or a ClrNDX that differs from it,
// both pens become TreatmentMenus::colorOf(state) and both drawn states become the state. For
// example, ClrNDX going from 0 to 2 writes colorOf(2) to TFClr and TRClr and 2 to TfClrNDX and
// TrClrNDX. Otherwise the row's own values are kept, and a blank drawn state falls back to the
// state.
LineValues lineValues(const TreatmentLines::Row &row, const TreatmentLines::Row &before,
                      const TreatmentLines::Patient &patient, qint64 count, const QDate &date)
{
    const auto text = [&](const char *column) { return textOf(row(QLatin1String(column))); };
    const auto integer = [&](const char *column, qlonglong empty) {
        return numberOr(row(QLatin1String(column)), empty);
    };
    const auto money = [&](const char *column) {
        return Money::fromStored(row(QLatin1String(column))).toStored();
    };
    const int state = int(integer("ClrNDX", 0));
    const QString code = text("Code");
    const QString sub1 = text("Sub1");

    LineValues v;
    // The pen and state columns the chart draws from follow the state, as an application in
    // that state would have written them; a line whose state is unchanged keeps its own.
    QVariant pen = row(QStringLiteral("TFClr"));
    QVariant penRight = row(QStringLiteral("TRClr"));
    v.drawnState = int(integer("TfClrNDX", state));
    v.drawnStateRight = int(integer("TrClrNDX", state));
    if (!before || integer("ClrNDX", 0) != numberOr(before(QStringLiteral("ClrNDX")), 0)) {
        pen = penRight = TreatmentMenus::colorOf(state);
        v.drawnState = v.drawnStateRight = state;
    }
    // The copy's name carries the code, the date and the item, as the chart gives it.
    v.objectName = text("ObjectName");
    // The name is rebuilt only when the code is not empty and the date, Sub1 or code differs from
    // before; otherwise the name the row holds is kept, empty code included.
    if (!code.isEmpty()
        && (!before || date != db::SqlValue::toDate(before(QStringLiteral("Date")))
            || sub1 != textOf(before(QStringLiteral("Sub1")))
            || code != textOf(before(QStringLiteral("Code")))))
        v.objectName = TreatmentLines::objectName(ChartTemplates::normalisedCode(code), date,
                                                  sub1);

    db::Params &p = v.params;
    p.set(QStringLiteral("PatNo"), patient.PatNo);
    p.set(QStringLiteral("PatID"), patient.PatID);
    // Drno is always written empty.
    p.set(QStringLiteral("Drno"), QString());
    p.set(QStringLiteral("Code"), code);
    // The cell keeps its own form; only a Null cell is replaced by the date in stored text.
    p.set(QStringLiteral("Date"), db::SqlValue::isNull(row(QStringLiteral("Date")))
                                      ? QVariant(db::SqlValue::dateText(date))
                                      : row(QStringLiteral("Date")));
    p.set(QStringLiteral("Main"), text("Main"));
    p.set(QStringLiteral("MainID"), integer("MainID", 0));
    // The line's own doctor: what the doctor box filters by is never written into it.
    p.set(QStringLiteral("Plan"), text("Plan"));
    p.set(QStringLiteral("patname"), patient.name);
    p.set(QStringLiteral("Sub1"), sub1);
    // Money goes through Money's stored form, so the new and read values are compared in the same
    // form.
    p.set(QStringLiteral("Price"), money("Price"));
    p.set(QStringLiteral("Units"), money("Units"));
    p.set(QStringLiteral("MatColor"), text("MatColor"));
    p.set(QStringLiteral("FirstDentName"), text("FirstDentName"));
    p.set(QStringLiteral("LastDentName"), text("LastDentName"));
    p.set(QStringLiteral("DentCount"), count);
    p.set(QStringLiteral("Del"), money("Del"));
    p.set(QStringLiteral("Sub2"), text("Sub2"));
    p.set(QStringLiteral("QurtOfCircle"), text("QurtOfCircle"));
    p.set(QStringLiteral("TotalPrice"), money("TotalPrice"));
    p.set(QStringLiteral("TotalUnits"), money("TotalUnits"));
    p.set(QStringLiteral("DentName"), text("DentName"));
    p.set(QStringLiteral("MasterClr"), integer("MasterClr", noColour));
    p.set(QStringLiteral("Clr"), integer("Clr", noColour));
    p.set(QStringLiteral("Hclr"), integer("Hclr", noColour));
    p.set(QStringLiteral("TFClr"), numberOr(pen, noColour));
    p.set(QStringLiteral("TRClr"), numberOr(penRight, noColour));
    p.set(QStringLiteral("ClrNDX"), state);
    p.set(QStringLiteral("TfClrNDX"), v.drawnState);
    p.set(QStringLiteral("TrClrNDX"), v.drawnStateRight);
    p.set(QStringLiteral("Hach"), integer("Hach", 1));
    p.set(QStringLiteral("Note"), text("Note"));
    p.set(QStringLiteral("ObjectName"), v.objectName);
    // The flags are normalised to 1 or 0 whatever the cell held.
    p.set(QStringLiteral("Posted"), db::SqlValue::toFlag(row(QStringLiteral("Posted"))) ? 1 : 0);
    p.set(QStringLiteral("Checked"),
          db::SqlValue::toFlag(row(QStringLiteral("Checked"))) ? 1 : 0);
    return v;
}

} // namespace

TreatmentLines::Written TreatmentLines::write(const Row &row, const Row &asRead) const
{
    // The checks below run before the transaction, so bad input opens nothing.
    bool numeric = false;
    const qlonglong id = db::SqlValue::toInt(row(kId), &numeric);
    const bool inserting = !numeric || id < 1;
    const std::optional<qint64> count = countOf(row(QStringLiteral("DentCount")));
    if (!count || *count < 1)
        throw db::DbError(QStringLiteral("\"Count\" must be a whole number of 1 or more."));
    const QDate date = db::SqlValue::toDate(row(QStringLiteral("Date")));
    if (!date.isValid())
        throw db::DbError(QStringLiteral("The treatment line has no date."));
    // Read once so that both lock checks use the same day.
    const QDate today = QDate::currentDate();

    // The check of what is stored and the write see one state of the file.
    db::Transaction tx(m_conn);
    StoredPatient::require(m_conn, m_patient.PatID, m_patient.name);
    QVariantMap stored;
    // The stored keys are lower-cased, so later lookups work whatever case a caller uses.
    if (!inserting) {
        db::Statement query(m_conn,
                            QStringLiteral("Select * From Edit Where ID=:ID And PatID=:PatID"));
        query.bind({{kId, id}, {QStringLiteral("PatID"), m_patient.PatID}});
        // Gone, or belonging to another patient: both are reported as a stale row.
        if (!query.next())
            throw db::StaleRowError(QStringLiteral("Edit"), id, true, {});
        for (int col = 0; col < query.columnCount(); ++col)
            stored.insert(query.columnName(col).toLower(), query.value(col));
        // The lock keeps a past line as it is, every column of it.
        const QString refusal = lockRefusal(stored.value(QStringLiteral("date")), today);
        if (!refusal.isEmpty())
            throw db::DbError(refusal);
    }
    const QString refusal = lockRefusal(date, today);
    if (!refusal.isEmpty())
        throw db::DbError(refusal);

    // Without the window's copy, the line as stored now is what the change is made over.
    const Row storedRow = [&stored](const QString &column) {
        return stored.value(column.toLower());
    };
    // Empty for an insert; otherwise the window's copy when one was given, or else the stored
    // line.
    const Row before = inserting ? Row() : (asRead ? asRead : storedRow);
    const LineValues now = lineValues(row, before, m_patient, *count, date);

    Written written{id, {}};
    if (inserting) {
        m_conn.exec(TreatmentLines::insertSql(), now.params);
        // The ID is read before the second statement runs on the connection.
        written.id = m_conn.lastInsertId();
        // The discount is not among the chart's columns: it is the statement's own.
        m_conn.exec(QStringLiteral("Update Edit Set Del=:Del Where ID=:ID"),
                    {{QStringLiteral("Del"), now.params.value(QStringLiteral("Del"))},
                     {kId, written.id}});
    } else {
        // The read values are built like the new ones with before as their own before. An
        // unchanged state therefore gives the same pens on both sides, and a column counts as
        // changed only when its stored form differs.
        const std::optional<qint64> countRead = countOf(before(QStringLiteral("DentCount")));
        const LineValues read =
            lineValues(before, before, m_patient, countRead.value_or(1),
                       db::SqlValue::toDate(before(QStringLiteral("Date"))));
        db::GuardedUpdate(QStringLiteral("Edit"), kId, id)
            .within(QStringLiteral("PatID=:gl_PatID"),
                    {{QStringLiteral("gl_PatID"), m_patient.PatID}})
            .changeEach(now.params, read.params, before)
            .run(m_conn);
        const auto storedText = [&](const char *column) {
            return textOf(stored.value(QString::fromLatin1(column).toLower()));
        };
        // This is compared against the line as stored, not the window's copy. A blank stored count
        // reads as 0, so it differs from any valid count.
        const bool workChanged =
            textOf(row(QStringLiteral("DentName"))) != storedText("DentName")
            || textOf(row(QStringLiteral("Main"))) != storedText("Main")
            || textOf(row(QStringLiteral("Sub1"))) != storedText("Sub1")
            || *count != numberOr(stored.value(QStringLiteral("dentcount")), 0);
        if (workChanged) {
            // Runs inside the same transaction, so a failure here leaves the line unwritten as
            // well.
            WorkOrders(m_conn).followLine({id, m_patient.PatID, m_patient.name,
                                           textOf(row(QStringLiteral("Main"))),
                                           textOf(row(QStringLiteral("Sub1"))),
                                           textOf(row(QStringLiteral("DentName"))), int(*count),
                                           date});
        }
    }
    tx.commit();

    // Values worked out here that the window's cells may not hold; the line's ID is in written.id.
    written.filled = {{QStringLiteral("PatID"), m_patient.PatID},
                      {QStringLiteral("PatNo"), m_patient.PatNo},
                      {QStringLiteral("DentCount"), *count},
                      {QStringLiteral("TFClr"), now.params.value(QStringLiteral("TFClr"))},
                      {QStringLiteral("TRClr"), now.params.value(QStringLiteral("TRClr"))},
                      {QStringLiteral("TfClrNDX"), now.drawnState},
                      {QStringLiteral("TrClrNDX"), now.drawnStateRight},
                      {QStringLiteral("ObjectName"), now.objectName}};
    return written;
}

// The date check, the work-order delete and the line delete share one transaction, and PatID
// limits both statements to this patient.
void TreatmentLines::remove(qlonglong lineId) const
{
    db::Transaction tx(m_conn);
    db::Statement query(m_conn,
                        QStringLiteral("Select Date From Edit Where ID=:ID And PatID=:PatID"));
    query.bind({{kId, lineId}, {QStringLiteral("PatID"), m_patient.PatID}});
    if (!query.next())
        throw db::DbError(QStringLiteral("This treatment line is no longer stored for %1: it was "
                                         "deleted or belongs to another patient.")
                              .arg(m_patient.name));
    const QString refusal = lockRefusal(query.value(0));
    if (!refusal.isEmpty())
        throw db::DbError(refusal);
    WorkOrders(m_conn).deleteOfLine(lineId);
    m_conn.exec(QStringLiteral("Delete From Edit Where ID=:ID And PatID=:PatID"),
                {{kId, lineId}, {QStringLiteral("PatID"), m_patient.PatID}});
    tx.commit();
}

// Lists every parameter lineValues sets; Del is left out because write sets it with its own
// statement after the insert.
QString TreatmentLines::insertSql()
{
    return QStringLiteral(
        "Insert Into Edit (PatNo, PatID, Drno, Code, Date, Main, MainID, Plan, patname, Sub1, "
        "Price, Units, MatColor, FirstDentName, LastDentName, DentCount, Sub2, QurtOfCircle, "
        "TotalPrice, TotalUnits, DentName, MasterClr, Clr, Hclr, TFClr, TRClr, ClrNDX, "
        "TfClrNDX, TrClrNDX, Hach, Note, ObjectName, Posted, Checked) Values (:PatNo, :PatID, "
        ":Drno, :Code, :Date, :Main, :MainID, :Plan, :patname, :Sub1, :Price, :Units, "
        ":MatColor, :FirstDentName, :LastDentName, :DentCount, :Sub2, :QurtOfCircle, "
        ":TotalPrice, :TotalUnits, :DentName, :MasterClr, :Clr, :Hclr, :TFClr, :TRClr, "
        ":ClrNDX, :TfClrNDX, :TrClrNDX, :Hach, :Note, :ObjectName, :Posted, :Checked)");
}

// Builds code, "_", day, month and two-digit year joined by the locale's separator from
// ChartTemplates, "_", Sub1 and a trailing space; with "/" that is "C_dd/MM/yy_S ".
QString TreatmentLines::objectName(const QString &code, const QDate &date, const QString &sub1,
                                   const QLocale &locale)
{
    const QChar sep = ChartTemplates::dateSeparator(locale);
    const QString day = date.toString(QStringLiteral("dd")) + sep
                        + date.toString(QStringLiteral("MM")) + sep
                        + date.toString(QStringLiteral("yy"));
    return code + QLatin1Char('_') + day + QLatin1Char('_') + sub1 + QLatin1Char(' ');
}
