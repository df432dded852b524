/*
 * Stores and searches the material lines of table Mat. Writes go through db::GuardedUpdate, and
 * lineValues normalises each column group: texts become empty instead of Null, numbers become
 * doubles, money takes its stored form, missing dates become today, flags become 0 or 1, and
 * unused columns are blanked. lineTotal prices a line exactly by recovering quantity and price as
 * the decimals typed and rounding their product to the cent once. The lookups share matches();
 * findByCode and namesContaining try the given order's lines first, then all lines.
 */
#include "MaterialLines.h"

#include "db/GuardedUpdate.h"
#include "db/Money.h"
#include "SqlWhere.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

#include <QLocale>
#include <QStringList>
#include <cmath>
#include <vector>

namespace {

// Null, and text that is blank after trimming, both count as empty, so a cell of spaces is stored
// as an empty string and prices nothing.
bool isEmpty(const QVariant &value)
{
    return db::SqlValue::isNull(value) || value.toString().trimmed().isEmpty();
}

const QStringList kTexts = {QStringLiteral("OrderName"), QStringLiteral("MatNo"),
                            QStringLiteral("MatName"), QStringLiteral("unit"),
                            QStringLiteral("rem")};
// Quantities and unit prices keep every decimal typed; only money is held to its unit.
const QStringList kNumbers = {QStringLiteral("totIn"), QStringLiteral("totout"),
                              QStringLiteral("Qnty"), QStringLiteral("UnitPrice")};
const QStringList kMoney = {QStringLiteral("TotPrice"), QStringLiteral("Del")};
const QStringList kDates = {QStringLiteral("Date"), QStringLiteral("ExpDate")};
const QStringList kFlags = {QStringLiteral("Posted"), QStringLiteral("Checked")};
// Kept by other parts of the program; this window writes them empty.
const QStringList kUnusedNumbers = {QStringLiteral("VerNo"), QStringLiteral("VerFlg"),
                                    QStringLiteral("MainID"), QStringLiteral("PatNo")};
const QStringList kUnusedTexts = {QStringLiteral("DrNo"), QStringLiteral("PatName"),
                                  QStringLiteral("Sub2"), QStringLiteral("DispKind")};

// A number as the decimal it was typed as: the shortest text that reads back as the same
// double, as digits and the count of them after the point. Nothing when it does not fit.
struct Decimal
{
    qint64 digits = 0;
    int scale = 0;
};

std::optional<Decimal> decimalOf(double value)
{
    // Gives the shortest fixed-point text that reads back as the same double. For example, 0.1
    // gives "0.1" rather than its binary expansion, so digits 1 and scale 1.
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Removing the point leaves a signed integer; "-2.5" gives digits -25 with scale 1.
    const QString digits = QString(text).remove(QLatin1Char('.'));
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    // Text that does not parse as a qint64 once the point is gone gives no decimal, for instance a
    // value too large for qint64.
    if (!ok)
        return std::nullopt;
    // The scale counts the characters after the point: "12.345" gives 3, and text with no point
    // gives 0.
    return Decimal{number, point < 0 ? 0 : int(text.size() - point - 1)};
}

// Quantity times unit price, rounded once to the cent, half away from zero.
Money centsOfProduct(double quantity, double price)
{
    // The minor units in one cent, for Money::fromMinor; with minor units in thousandths it is 10.
    constexpr qint64 perCent = Money::Scale / 100;
    const auto q = decimalOf(quantity);
    const auto p = decimalOf(price);
    // A value with no such decimal, or a combined scale above 36, is priced with doubles rounded
    // to the cent instead, so the powers of ten below stay within __int128.
    if (!q || !p || q->scale + p->scale > 36)
        return Money::fromDouble(std::round(quantity * price * 100) / 100);
    // Two qint64 digit counts multiply exactly in __int128. For example, 3 × 1.15 gives 3 × 115 =
    // 345 at scale 2, which is 345 cents.
    __int128 product = __int128(q->digits) * p->digits;
    int scale = q->scale + p->scale;
    // A scale below 2 is raised to cents by multiplying: 1.5 × 2 gives 30 at scale 1, then 300
    // cents.
    for (; scale < 2; ++scale)
        product *= 10;
    __int128 divisor = 1;
    // Places beyond the cent become a divisor: 0.333 × 3 gives 999 at scale 3, so the divisor is
    // 10.
    for (; scale > 2; --scale)
        divisor *= 10;
    const bool negative = product < 0;
    const __int128 magnitude = negative ? -product : product;
    // Rounds the magnitude and then restores the sign. For example, (999 + 5) / 10 gives 100
    // cents, and -0.005 × 1 gives (5 + 5) / 10, so -1 cent.
    const __int128 cents = (magnitude + divisor / 2) / divisor;
    return Money::fromMinor(qint64(negative ? -cents : cents) * perCent);
}

} // namespace

namespace {

// The values a material line is stored with.
db::Params lineValues(const MaterialLines::Row &row)
{
    // Every column of every group is set on each write, so a stored line is complete whatever was
    // typed.
    db::Params params;
    params.set(QStringLiteral("OrdID"), db::SqlValue::toInt(row(QStringLiteral("OrdID"))));
    for (const QString &column : kTexts)
        params.set(column, isEmpty(row(column)) ? QStringLiteral("") : row(column).toString());
    for (const QString &column : kNumbers)
        params.set(column, db::SqlValue::toDouble(row(column)));
    for (const QString &column : kMoney)
        params.set(column, Money::fromStored(row(column)).toStored());
    for (const QString &column : kDates) {
        const QDate date = db::SqlValue::toDate(row(column));
        // An empty or invalid Date or ExpDate is stored as today.
        params.set(column, db::SqlValue::dateText(date.isValid() ? date : QDate::currentDate()));
    }
    for (const QString &column : kFlags)
        params.set(column, db::SqlValue::toFlag(row(column)) ? 1 : 0);
    for (const QString &column : kUnusedNumbers)
        params.set(column, 0);
    for (const QString &column : kUnusedTexts)
        params.set(column, QStringLiteral(""));
    return params;
}

} // namespace

qlonglong MaterialLines::write(const Row &row, const Row &asRead) const
{
    // db::GuardedUpdate::writeRow writes to Mat, keyed by id, and calls lineValues to build the
    // stored values; its result is returned unchanged.
    return db::GuardedUpdate::writeRow(m_conn, QStringLiteral("Mat"), QStringLiteral("id"), row,
                                       asRead, lineValues);
}

void MaterialLines::remove(qlonglong id) const
{
    m_conn.exec(QStringLiteral("Delete From Mat Where id=:ID"), {{QStringLiteral("ID"), id}});
}

QVariant MaterialLines::lineTotal(const QVariant &quantityIn, const QVariant &quantityOut,
                                  const QVariant &unitPrice)
{
    bool inOk = false;
    const double in = db::SqlValue::toDouble(quantityIn, &inOk);
    // The in quantity is priced when it parses as a number above 0; otherwise the out quantity is
    // priced, so in 0 and out 4 prices 4.
    const QVariant &quantity = inOk && !isEmpty(quantityIn) && in > 0 ? quantityIn : quantityOut;
    bool quantityOk = false;
    bool priceOk = false;
    const double count = db::SqlValue::toDouble(quantity, &quantityOk);
    const double price = db::SqlValue::toDouble(unitPrice, &priceOk);
    // An empty, non-numeric, infinite or NaN quantity or price gives a Null total, not 0.
    if (isEmpty(quantity) || isEmpty(unitPrice) || !quantityOk || !priceOk
        || !std::isfinite(count) || !std::isfinite(price))
        return {};
    return centsOfProduct(count, price).toStored();
}

std::vector<MaterialMatch> MaterialLines::matches(const QString &condition,
                                                  const QVariant &value,
                                                  std::optional<qlonglong> ordId,
                                                  const QString &order) const
{
    // condition carries one %1, filled with the placeholder that where.bind returns for value.
    SqlWhere where;
    where.add(condition.arg(where.bind(value)));
    // With no ordId, the lines of every order are searched.
    if (ordId)
        where.addEquals(QStringLiteral("OrdID"), *ordId);
    const SqlQuery query = where.query(
        QStringLiteral("Select id, MatNo, MatName, unit, UnitPrice From Mat"), order);
    db::Statement statement(m_conn, query.sql);
    statement.bind(query.params);
    std::vector<MaterialMatch> result;
    // Columns are read by position in the select list's order; the unit price stays as the stored
    // QVariant.
    while (statement.next()) {
        result.push_back({statement.value(0).toLongLong(), statement.value(1).toString(),
                          statement.value(2).toString(), statement.value(3).toString(),
                          statement.value(4)});
    }
    return result;
}

std::optional<MaterialMatch> MaterialLines::findByCode(const QString &code, qlonglong ordId) const
{
    // A blank code matches nothing and runs no query.
    if (code.trimmed().isEmpty())
        return std::nullopt;
    // The code matches whole, without regard to case; the latest line gives today's price.
    const QString condition = QStringLiteral("MatNo=%1 Collate NoCase");
    const QString latest = QStringLiteral("Order By id Desc Limit 1");
    // Searches the order's own lines first; only when none match does the second pass, an empty
    // optional, search every order.
    for (const std::optional<qlonglong> owner : {std::optional<qlonglong>(ordId),
                                                 std::optional<qlonglong>()}) {
        const auto found = matches(condition, code, owner, latest);
        if (!found.empty())
            return found.front();
    }
    return std::nullopt;
}

MaterialNames MaterialLines::namesContaining(const QString &text, qlonglong ordId) const
{
    if (text.trimmed().isEmpty())
        return {};
    // The pattern addContains builds is taken from its first bound parameter. It is reused in a
    // Like with backslash as the escape character.
    SqlWhere escaper;
    escaper.addContains(QStringLiteral("MatName"), text);
    const QString pattern = escaper.params().items().front().second.toString();
    const QString condition = QStringLiteral("MatName Like %1 Escape '\\'");
    const QString order = QStringLiteral("Order By id");
    for (const std::optional<qlonglong> owner : {std::optional<qlonglong>(ordId),
                                                 std::optional<qlonglong>()}) {
        const auto found = matches(condition, pattern, owner, order);
        // A single match offers no choice, so the search moves on to every order, and ends with an
        // empty result.
        if (found.size() < 2)
            continue;
        // The owner recorded is the scope that gave the names: the order's id, or none for every
        // order.
        MaterialNames result{owner, {}};
        for (const MaterialMatch &match : found) {
            // Repeated names are dropped, keeping the first, so the list stays in id order.
            if (!result.names.contains(match.name))
                result.names.append(match.name);
        }
        return result;
    }
    return {};
}

std::optional<MaterialMatch> MaterialLines::latestNamed(const QString &name,
                                                        std::optional<qlonglong> ordId) const
{
    // Unlike findByCode, this has no Collate NoCase and no retry over every order.
    const auto found = matches(QStringLiteral("MatName=%1"), name, ordId,
                               QStringLiteral("Order By id Desc Limit 1"));
    if (found.empty())
        return std::nullopt;
    return found.front();
}
