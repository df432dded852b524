/*
 * Creates, reads, updates and deletes laboratory work orders in table Works, each tied to a
 * treatment line through EditID. addForLine turns a chart line into an order, taking the
 * laboratory, unit price and turnaround from LabPriceLists. Both the chart's inserts and the
 * editor's pass through insertFor, which checks the patient and inserts inside one transaction.
 * followLine carries a changed line's teeth, count and work text into its orders. update writes
 * only changed columns through GuardedUpdate against the row as read.
 */
#include "WorkOrders.h"

#include "LabPriceLists.h"

#include "core/StoredPatient.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/GuardedUpdate.h"
#include "db/StaleRowError.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

#include <vector>

namespace {

// PatNo, Don, Posted and Checked are fixed at 0 in the SQL itself, so callers bind only the
// fourteen named parameters.
const QString insertSql = QStringLiteral(
    "Insert Into Works (Drno, LabID, PatID, EditID, PatNo, Note, labName, DentName, WrkText, "
    "LabPrice, GetDate, Date, name, UnitPrice, DentCount, Don, Posted, Checked) "
    "Values (:Drno, :LabID, :PatID, :EditID, 0, :Note, :labName, :DentName, :WrkText, "
    ":LabPrice, :GetDate, :Date, :name, :UnitPrice, :DentCount, 0, 0, 0)");

QString workText(const WorkOrders::Line &line)
{
    // The text is teeth, a colon, main, a dash, then sub1; e.g. dentName "11 12", main "Crown" and
    // sub1 "PFM" give "11 12:Crown-PFM". addForLine and followLine both use it, so an edited line
    // rewrites the text in the same shape.
    return line.dentName + u':' + line.main + u'-' + line.sub1;
}

QVariant dateValue(const QDate &date)
{
    // An invalid date is bound as Null rather than as an invalid QDate.
    return date.isValid() ? QVariant(date) : QVariant();
}

QVariant countValue(const std::optional<int> &count)
{
    return count ? QVariant(*count) : QVariant();
}

QString text(const QVariant &value)
{
    return db::SqlValue::isNull(value) ? QString() : value.toString();
}

// A laboratory identifier that names a laboratory; anything else sends the work to the default
// laboratory.
qlonglong labOf(const QVariant &stored)
{
    bool ok = false;
    const qlonglong id = db::SqlValue::toInt(stored, &ok);
    // Zero, a negative number or a non-number all fall back; e.g. a stored 0 or "abc" gives
    // DefaultLabID, and a stored 12 gives 12.
    return ok && id > 0 ? id : WorkOrders::DefaultLabID;
}

// The laboratory's price of one unit, when the order has one: the chart stores the empty text
// for an item without a price list.
std::optional<Money> unitPriceOf(const QVariant &stored)
{
    // Empty or blank text means there is no unit price, not a price of zero. Such an order
    // therefore keeps its own cost in followLine.
    if (db::SqlValue::isNull(stored) || stored.toString().trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const Money unit = Money::fromStored(stored, &ok);
    return ok ? std::optional<Money>(unit) : std::nullopt;
}

// What the laboratory charges for a count of units at its price.
Money costOf(Money unit, qint64 count)
{
    // followLine compares a stored cost against this same rounded product, so both sides of that
    // comparison come from here; e.g. a unit of 12.50 times 3 gives 37.50.
    return (unit * count).roundedToCent();
}

} // namespace

qlonglong WorkOrders::addForLine(const Line &line)
{
    // No result means no laboratory makes the item, so the defaults below stand: DefaultLabID, an
    // empty name, cost 0 and DefaultDays.
    const std::optional<LabPriceLists::Preferred> lab
        = LabPriceLists(m_conn).preferred(line.main, line.sub1);
    qlonglong labId = DefaultLabID;
    QString labName;
    QVariant unitPrice = QString(); // no price list: the empty text
    Money unit;
    int days = LabPriceLists::DefaultDays;
    if (lab) {
        // The price-list row may lack a laboratory, so labOf still maps a missing or non-positive
        // ID to the default.
        labId = labOf(lab->labId);
        labName = text(lab->labName);
        unit = Money::fromStored(lab->price);
        unitPrice = unit.toStored();
        bool ok = false;
        // A turnaround that is not a number keeps DefaultDays rather than failing the order.
        const qlonglong stored = db::SqlValue::toInt(lab->days, &ok);
        if (ok)
            days = int(stored);
    }
    // GetDate starts as the chart date and Date is that date plus the turnaround; e.g. a line on
    // the 10th with 3 days is due on the 13th. Without a laboratory the cost is 0 times the count.
    return insertFor(line.patId, line.patName,
                {{QStringLiteral("Drno"), QString()},
                 {QStringLiteral("LabID"), labId},
                 {QStringLiteral("PatID"), line.patId},
                 {QStringLiteral("EditID"), line.editId},
                 {QStringLiteral("Note"), QString()},
                 {QStringLiteral("labName"), labName},
                 {QStringLiteral("DentName"), line.dentName},
                 {QStringLiteral("WrkText"), workText(line)},
                 {QStringLiteral("LabPrice"), costOf(unit, line.dentCount).toStored()},
                 {QStringLiteral("GetDate"), dateValue(line.date)},
                 {QStringLiteral("Date"), dateValue(line.date.addDays(days))},
                 {QStringLiteral("name"), line.patName},
                 {QStringLiteral("UnitPrice"), unitPrice},
                 {QStringLiteral("DentCount"), line.dentCount}});
}

qlonglong WorkOrders::orderOfLine(qlonglong editId)
{
    // Ordering by ID with Limit 1 picks the lowest ID when a line has several orders.
    return db::SqlValue::toInt(
        m_conn.scalar(QStringLiteral("Select ID From Works Where EditID = :EditID Order By ID "
                                     "Limit 1"),
                      {{QStringLiteral("EditID"), editId}}));
}

qlonglong WorkOrders::orderOfPatientLine(qlonglong patId, qlonglong editId)
{
    // An ID below 1 names no stored line, so no query is made.
    if (editId <= 0)
        return 0;
    const qlonglong id = orderOfLine(editId);
    const std::optional<Order> order = id > 0 ? read(id) : std::nullopt;
    // Reading the whole order exposes its PatID, so an order that belongs to a different patient
    // yields 0.
    return order && order->patId == patId ? id : 0;
}

WorkOrders::Line WorkOrders::lineOf(const db::Dataset &lines, qlonglong patId,
                                    const QString &patName, const QDate &date)
{
    const auto text = [&lines](const char *column) {
        const QVariant v = lines.value(QLatin1String(column));
        return db::SqlValue::isNull(v) ? QString() : v.toString();
    };
    Line line;
    line.editId = db::SqlValue::toInt(lines.value(QStringLiteral("ID")));
    line.patId = patId;
    line.patName = patName;
    line.main = text("Main");
    line.sub1 = text("Sub1");
    line.dentName = text("DentName");
    line.dentCount = int(db::SqlValue::toInt(lines.value(QStringLiteral("DentCount"))));
    line.date = date;
    return line;
}

int WorkOrders::deleteOfLine(qlonglong editId)
{
    // Deletes by EditID alone, with no patient check, and returns the count of rows the exec
    // reports.
    return m_conn.exec(QStringLiteral("Delete From Works Where EditID = :EditID"),
                       {{QStringLiteral("EditID"), editId}});
}

int WorkOrders::followLine(const Line &line)
{
    // Read before the change: whether an order's cost is the laboratory's price for the line's
    // count of teeth, or a cost of its own.
    struct Followed
    {
        qlonglong id;
        std::optional<Money> cost;
    };
    // The select lives in its own block, so its statement is finished before any update runs
    // against Works.
    std::vector<Followed> followed;
    {
        db::Statement query(m_conn, QStringLiteral("Select ID, UnitPrice, LabPrice, DentCount "
                                                   "From Works Where EditID = :EditID "
                                                   "And PatID = :PatID"));
        query.bind({{QStringLiteral("EditID"), line.editId},
                    {QStringLiteral("PatID"), line.patId}});
        while (query.next()) {
            Followed order{db::SqlValue::toInt(query.value(0)), std::nullopt};
            const std::optional<Money> unit = unitPriceOf(query.value(1));
            // A cost is recalculated only while it still equals unit price times the stored count;
            // e.g. with unit 20, old count 2 and cost 40, a new count of 3 gives 60, while a cost
            // of 35 stays 35.
            if (unit
                && Money::fromStored(query.value(2))
                       == costOf(*unit, db::SqlValue::toInt(query.value(3))))
                order.cost = costOf(*unit, line.dentCount);
            followed.push_back(order);
        }
    }
    for (const Followed &order : followed) {
        db::Params values{{QStringLiteral("DentName"), line.dentName},
                          {QStringLiteral("WrkText"), workText(line)},
                          {QStringLiteral("DentCount"), line.dentCount},
                          {QStringLiteral("ID"), order.id}};
        QString sql = QStringLiteral("Update Works Set DentName = :DentName, WrkText = :WrkText, "
                                     "DentCount = :DentCount");
        // A kept cost leaves LabPrice out of the statement, so its stored value is untouched.
        if (order.cost) {
            sql += QStringLiteral(", LabPrice = :LabPrice");
            values.set(QStringLiteral("LabPrice"), order.cost->toStored());
        }
        m_conn.exec(sql + QStringLiteral(" Where ID = :ID"), values);
    }
    return int(followed.size());
}

std::optional<WorkOrders::Order> WorkOrders::read(qlonglong id)
{
    db::Statement query(m_conn, QStringLiteral("Select * From Works Where ID = :ID"));
    query.bind(QStringLiteral("ID"), id);
    if (!query.next())
        return std::nullopt;
    const auto field = [&query](const char *name) {
        return query.value(QString::fromLatin1(name));
    };
    Order order;
    order.id = id;
    for (int col = 0; col < query.columnCount(); ++col)
        order.asRead.insert(query.columnName(col).toLower(), query.value(col));
    order.labId = labOf(field("LabID"));
    order.labName = text(field("labName"));
    order.patId = db::SqlValue::toInt(field("PatID"));
    order.patName = text(field("name"));
    order.editId = db::SqlValue::toInt(field("EditID"));
    order.dentName = text(field("DentName"));
    order.workText = text(field("WrkText"));
    bool ok = false;
    const qlonglong count = db::SqlValue::toInt(field("DentCount"), &ok);
    if (ok)
        order.dentCount = int(count);
    const QVariant unitPrice = field("UnitPrice");
    // A Null unit price reads as the number 0.0, not as the empty text the chart stores for no
    // price list.
    order.unitPrice = db::SqlValue::isNull(unitPrice) ? QVariant(0.0) : unitPrice;
    order.labPrice = Money::fromStored(field("LabPrice"));
    order.date = db::SqlValue::toDate(field("Date"));
    order.getDate = db::SqlValue::toDate(field("GetDate"));
    order.note = text(field("Note"));
    return order;
}

qlonglong WorkOrders::insert(const Order &order)
{
    // Here Drno is the text "0", whereas addForLine stores empty text.
    return insertFor(order.patId, order.patName,
                {{QStringLiteral("Drno"), QStringLiteral("0")},
                 {QStringLiteral("LabID"), order.labId},
                 {QStringLiteral("PatID"), order.patId},
                 {QStringLiteral("EditID"), order.editId},
                 {QStringLiteral("Note"), order.note},
                 {QStringLiteral("labName"), order.labName},
                 {QStringLiteral("DentName"), order.dentName},
                 {QStringLiteral("WrkText"), order.workText},
                 {QStringLiteral("LabPrice"), order.labPrice.toStored()},
                 {QStringLiteral("GetDate"), dateValue(order.getDate)},
                 {QStringLiteral("Date"), dateValue(order.date)},
                 {QStringLiteral("name"), order.patName},
                 {QStringLiteral("UnitPrice"), order.unitPrice},
                 {QStringLiteral("DentCount"), countValue(order.dentCount)}});
}

qlonglong WorkOrders::insertFor(qlonglong patId, const QString &patName,
                                const db::Params &values)
{
    // The patient check and the insert share one transaction, so no order is committed for a
    // patient the check refused. A throw before commit leaves it uncommitted.
    db::Transaction tx(m_conn);
    // An order without a patient (typed for the laboratory alone) has none to check.
    if (patId != 0)
        StoredPatient::require(m_conn, patId, patName);
    m_conn.exec(insertSql, values);
    // The ID is taken before commit, while this insert is still the connection's last.
    const qlonglong id = m_conn.lastInsertId();
    tx.commit();
    return id;
}

bool WorkOrders::update(const Order &order)
{
    const db::Params values{{QStringLiteral("LabID"), order.labId},
                            {QStringLiteral("labName"), order.labName},
                            {QStringLiteral("EditID"), order.editId},
                            {QStringLiteral("Note"), order.note},
                            {QStringLiteral("DentName"), order.dentName},
                            {QStringLiteral("WrkText"), order.workText},
                            {QStringLiteral("LabPrice"), order.labPrice.toStored()},
                            {QStringLiteral("GetDate"), dateValue(order.getDate)},
                            {QStringLiteral("Date"), dateValue(order.date)},
                            {QStringLiteral("UnitPrice"), order.unitPrice},
                            {QStringLiteral("DentCount"), countValue(order.dentCount)}};
    try {
        // Without the editor's copy, the order as stored now is what the change is made over.
        const QVariantMap read = order.asRead;
        // A non-empty asRead answers by lower-cased column name; otherwise storedRow supplies the
        // current stored row as the baseline.
        const auto asRead = !read.isEmpty()
                                ? std::function<QVariant(const QString &)>(
                                      [read](const QString &column) {
                                          return read.value(column.toLower());
                                      })
                                : db::GuardedUpdate::storedRow(m_conn, QStringLiteral("Works"),
                                                               QStringLiteral("ID"), order.id);
        // A box differing from the stored value is written: a value the user changed, or a
        // blank the editor shows filled in (a laboratory, a date).
        db::Params before;
        // before holds the as-read value of each column being written. GuardedUpdate uses it to
        // write only the differing columns and to refuse when the stored row no longer matches.
        for (const auto &item : values.items())
            before.set(item.first, asRead(item.first));
        db::GuardedUpdate(QStringLiteral("Works"), QStringLiteral("ID"), order.id)
            .changeEach(values, before, asRead)
            .run(m_conn);
    } catch (const db::StaleRowError &e) {
        // A row deleted meanwhile reports false; any other staleness, such as a column changed
        // elsewhere, is rethrown.
        if (e.isGone())
            return false;
        throw;
    }
    return true;
}
