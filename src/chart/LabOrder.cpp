/*
 * Turns a treatment line into a row of Works. AddToLab asks preferredLab for the first LabEdit row
 * of the line's Main and Sub1. It then lets values fill every named parameter of insertSql from
 * the line, that row, the chart date and the patient, runs the insert and returns the new ID.
 * Where no price row exists, or its laboratory or days do not read as numbers, values falls back
 * to DefaultLabID and defaultDays. orderOf and removeOrdersOf find and delete orders through the
 * EditID column that ties each order to its line.
 */
#include "LabOrder.h"

#include "accounts/Money.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Params.h"
#include "db/SqlValue.h"

namespace {

// A SQL null becomes an empty QString, so string fields of an order never carry a null.
QString textOf(const QVariant &v)
{
    return db::SqlValue::isNull(v) ? QString() : v.toString();
}

} // namespace

// Reads one Edit row; ID becomes the order's EditID, and DentCount multiplies the unit price in
// values.
LabOrder::Line LabOrder::Line::fromDataset(const db::Dataset &lines)
{
    Line line;
    line.ID = db::SqlValue::toInt(lines.value(QStringLiteral("ID")));
    line.Main = textOf(lines.value(QStringLiteral("Main")));
    line.Sub1 = textOf(lines.value(QStringLiteral("Sub1")));
    line.DentName = textOf(lines.value(QStringLiteral("DentName")));
    line.DentCount = db::SqlValue::toInt(lines.value(QStringLiteral("DentCount")));
    return line;
}

// Rows come sorted by Checked descending, so the row preferredLab takes with first() is the one
// with the highest Checked value.
QString LabOrder::priceListSql()
{
    return QStringLiteral(
        "Select * From LabEdit Where Main =:P1 And Sub1=:P2 order By Checked desc");
}

// Each :name here must match a key that values sets; a missing key would leave that parameter
// unbound.
QString LabOrder::insertSql()
{
    return QStringLiteral(
        "insert into Works( Drno,LabID,PatID,EditID,PatNo,Note,labName,DentName,Wrktext,"
        "Labprice,GetDate,Date,name,UnitPrice,DentCount,Don,Posted,Checked) Values (:Drno,"
        ":LabID,:PatID,:EditID,:PatNo,:Note,:labName,:DentName,:Wrktext,:Labprice,:GetDate,"
        ":Date,:name,:UnitPrice,:DentCount,:Don,:Posted,:Checked)");
}

LabOrder::PriceRow LabOrder::preferredLab(db::Connection &conn, const QString &main,
                                          const QString &sub1)
{
    // The dataset lives only for this call, and the four wanted columns are copied into a PriceRow
    // before it closes.
    db::Dataset rows(&conn, priceListSql());
    rows.setParam(QStringLiteral("P1"), main);
    rows.setParam(QStringLiteral("P2"), sub1);
    rows.open();
    PriceRow row;
    // No price-list row for this Main and Sub1: the row returns with found false and empty
    // variants, which values turns into the defaults.
    if (!rows.first())
        return row;
    row.found = true;
    row.LabID = rows.value(QStringLiteral("LabID"));
    row.labName = rows.value(QStringLiteral("labName"));
    row.Price = rows.value(QStringLiteral("Price"));
    row.Days = rows.value(QStringLiteral("Days"));
    return row;
}

// The ok flags decide each fallback separately: a found row whose LabID is null still goes to
// DefaultLabID, but its Days can still be used.
db::Params LabOrder::values(const Line &line, const PriceRow &price, const QDate &chartDate,
                            const Patient &patient)
{
    bool labOk = false;
    const qlonglong labId = db::SqlValue::toInt(price.LabID, &labOk);
    bool daysOk = false;
    const qlonglong days = db::SqlValue::toInt(price.Days, &daysOk);
    // With no price row, Price is an empty variant; the cost written then depends on what
    // Money::fromStored makes of it, so Labprice and UnitPrice are worth checking together.
    const Money unitPrice = Money::fromStored(price.Price);

    db::Params p;
    p.set(QStringLiteral("Drno"), QString());
    p.set(QStringLiteral("LabID"), price.found && labOk ? labId : DefaultLabID);
    p.set(QStringLiteral("PatID"), patient.PatID);
    p.set(QStringLiteral("EditID"), line.ID);
    p.set(QStringLiteral("PatNo"), 0);
    p.set(QStringLiteral("Note"), QString());
    // The laboratory name is written only when a price row was found; a defaulted order carries an
    // empty name.
    p.set(QStringLiteral("labName"), price.found ? textOf(price.labName) : QString());
    p.set(QStringLiteral("DentName"), line.DentName);
    // Builds the work text as tooth, colon, Main, dash, Sub1. For example, DentName "11,12", Main
    // "Crown" and Sub1 "Zirconia" give "11,12:Crown-Zirconia".
    p.set(QStringLiteral("Wrktext"), line.DentName + QLatin1Char(':') + line.Main
                                         + QLatin1Char('-') + line.Sub1);
    // Laboratory price is the unit price times the line's tooth count, stored in Money's stored
    // form; a unit price of 50 for 3 teeth stores the form of 150.
    p.set(QStringLiteral("Labprice"), (unitPrice * line.DentCount).toStored());
    p.set(QStringLiteral("GetDate"), chartDate);
    // Due date is the chart date plus the row's Days, or plus defaultDays (3) when there is no
    // usable row. A chart date of the 10th with no row gives the 13th.
    p.set(QStringLiteral("Date"), chartDate.addDays(price.found && daysOk ? days : defaultDays));
    p.set(QStringLiteral("name"), patient.name);
    // The unit price is written as text in the C locale, so the decimal separator does not follow
    // the user's locale; it is empty when no price row was found.
    p.set(QStringLiteral("UnitPrice"),
          price.found ? unitPrice.toString(QLocale::c()) : QString());
    p.set(QStringLiteral("DentCount"), line.DentCount);
    p.set(QStringLiteral("Don"), 0);
    p.set(QStringLiteral("Posted"), 0);
    p.set(QStringLiteral("Checked"), 0);
    return p;
}

qlonglong LabOrder::AddToLab(db::Connection &conn, const Line &line, const QDate &chartDate,
                             const Patient &patient)
{
    // Runs the lookup and the insert on the same connection, so lastInsertId reads the ID of the
    // order just inserted.
    const PriceRow price = preferredLab(conn, line.Main, line.Sub1);
    conn.exec(insertSql(), values(line, price, chartDate, patient));
    return conn.lastInsertId();
}

qlonglong LabOrder::orderOf(db::Connection &conn, qlonglong lineId, qlonglong patId)
{
    // A copy still carrying a template's tag (0 or another number) is no line of this
    // patient, so the lookup keeps to the patient's orders.
    if (lineId <= 0)
        return 0;
    // Any std::exception from the query, a DbError included, is turned into 0, so callers cannot
    // tell a failure from an absent order.
    try {
        const QVariant id = conn.scalar(
            QStringLiteral("Select ID From Works Where EditID =:EditID And PatID =:PatID"),
            {{QStringLiteral("EditID"), lineId}, {QStringLiteral("PatID"), patId}});
        bool ok = false;
        const qlonglong order = db::SqlValue::toInt(id, &ok);
        // A null result, which the scalar gives when no row matches, fails the conversion and
        // reads as 0.
        return ok ? order : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

void LabOrder::removeOrdersOf(db::Connection &conn, qlonglong lineId)
{
    // Matches on EditID alone, so every order made from the line goes, whatever patient it
    // carries.
    conn.exec(QStringLiteral("Delete from Works Where EditID =:P1  "),
              {{QStringLiteral("P1"), lineId}});
}
