/*
 * Reads and writes the laboratories and their price-list rows through the connection the object
 * holds. The columns table fixes, for each written column, how a blank value is filled, and
 * storedRow builds the full set of written columns from any row. saveRow runs both the window's
 * row and its copy as read through that same filling before GuardedUpdate::writeRow compares and
 * writes them. deleteLab removes a laboratory's price list and the laboratory in one transaction,
 * and preferred picks one row per catalogue item, flagged rows first.
 */
#include "LabPriceLists.h"

#include "db/Connection.h"
#include "db/GuardedUpdate.h"
#include "db/Statement.h"
#include "db/SqlValue.h"

#include <QStringList>
#include <functional>

using db::SqlValue::isNull;

namespace {

// How a column's empty value is filled when stored; AlwaysZero ignores whatever the column held.
enum class Blank { Text, Zero, Days, Colour, Flag, AlwaysZero };

struct Column
{
    const char *name;
    Blank blank;
};

// The written columns in the order of the insert; the key is never written.
const Column columns[] = {
    {"LabID", Blank::Zero},    {"LabName", Blank::Text}, {"Days", Blank::Days},
    {"MnuCode", Blank::Text},  {"No", Blank::Zero},      {"Code", Blank::Text},
    {"Price", Blank::Zero},    {"Units", Blank::AlwaysZero}, {"Main", Blank::Text},
    {"sub1", Blank::Text},     {"sub2", Blank::Text},    {"VerNo", Blank::Zero},
    {"VerFlg", Blank::Zero},   {"Color", Blank::Colour}, {"Clr", Blank::Colour},
    {"TFclr", Blank::Colour},  {"THclr", Blank::Colour}, {"Hach", Blank::AlwaysZero},
    {"DrNo", Blank::Text},     {"Posted", Blank::Flag},  {"Checked", Blank::Flag},
};

// Blank is Null, as db::SqlValue::isNull judges it, or an empty string; a string of spaces or a
// stored 0 is not blank.
bool isBlank(const QVariant &value)
{
    return isNull(value) || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

// Text columns replace only Null, so an empty string stays as it is, while the numeric fills also
// treat "" as blank: a Days of "" is stored as 3 and a Days of 5 stays 5. A Flag is always
// rewritten as 1 or 0, and AlwaysZero as 0.
QVariant stored(const QVariant &value, Blank blank)
{
    switch (blank) {
    case Blank::Text:
        return isNull(value) ? QVariant(QString()) : value;
    case Blank::Zero:
        return isBlank(value) ? QVariant(0) : value;
    case Blank::Days:
        return isBlank(value) ? QVariant(LabPriceLists::DefaultDays) : value;
    case Blank::Colour:
        return isBlank(value) ? QVariant(255) : value;
    case Blank::Flag:
        return QVariant(db::SqlValue::toFlag(value) ? 1 : 0);
    case Blank::AlwaysZero:
        return QVariant(0);
    }
    // Reached only with a value outside the enumerators, since the switch handles every one.
    return value;
}

QStringList columnNames()
{
    QStringList names;
    for (const Column &column : columns)
        names.append(QString::fromLatin1(column.name));
    return names;
}

} // namespace

QString LabPriceLists::labsSql()
{
    return QStringLiteral("Select * From Labs Order By ID");
}

QString LabPriceLists::labItemsSql()
{
    return QStringLiteral("Select * From MainEdit Where Posted Order By MnuCode, VerNo");
}

// Posted is in the grouping only so that Having can keep the posted groups.
QString LabPriceLists::labGroupsSql()
{
    return QStringLiteral("Select Main, MnuCode, Posted From MainEdit "
                          "Group By Main, MnuCode, Posted Having Posted");
}

QString LabPriceLists::priceListSql()
{
    return QStringLiteral("Select * From LabEdit Where LabID = :LabID Order By ID");
}

// A linear scan with a case-blind compare, because an exact QMap lookup would miss "labid" against
// "LabID"; the first match in key order wins, and no match gives an invalid QVariant.
QVariant LabPriceLists::value(const Values &row, const QString &field)
{
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

qlonglong LabPriceLists::addLab(const QString &name)
{
    m_conn.exec(QStringLiteral("Insert Into Labs (LabName) Values (:LabName)"),
                {{QStringLiteral("LabName"), name}});
    return m_conn.lastInsertId();
}

// The commit is reached only when both deletes succeed. The count returned is that of the
// price-list rows; the count of the Labs delete is dropped.
int LabPriceLists::deleteLab(qlonglong labId)
{
    db::Transaction tx(m_conn);
    const db::Params params{{QStringLiteral("ID"), labId}};
    const int rows = m_conn.exec(QStringLiteral("Delete From LabEdit Where LabID = :ID"), params);
    m_conn.exec(QStringLiteral("Delete From Labs Where ID = :ID"), params);
    tx.commit();
    return rows;
}

// Every column of the table is present even when the row lacks it, and keys take the table's
// spelling whatever case the row used; ID is not among them.
LabPriceLists::Values LabPriceLists::storedRow(const Values &row)
{
    Values result;
    for (const Column &column : columns) {
        const QString name = QString::fromLatin1(column.name);
        result.insert(name, stored(value(row, name), column.blank));
    }
    return result;
}

// A row is new when its ID does not read as a number (Null, text) or is 0 or negative: 0 and -1
// are new, 7 is saved.
bool LabPriceLists::isNew(const QVariant &id)
{
    bool ok = false;
    const qlonglong key = db::SqlValue::toInt(id, &ok);
    return !ok || key < 1;
}

qlonglong LabPriceLists::saveRow(const Values &row, const Values &asRead)
{
    // An empty asRead becomes an empty Row, which writeRow receives as no copy at all.
    const auto cellsOf = [](const Values &values) -> db::GuardedUpdate::Row {
        if (values.isEmpty())
            return {}; // no copy kept: the row as stored now is what the change is made over
        return [values](const QString &column) { return value(values, column); };
    };
    // Used for both the new row and the row as read, so both are compared in stored form: a Days
    // blank in both reads as 3 on each side and is not a change.
    const auto valuesOf = [](const db::GuardedUpdate::Row &cells) {
        Values read;
        for (const QString &name : columnNames())
            read.insert(name, cells(name));
        const Values values = storedRow(read);
        db::Params params;
        for (const QString &name : columnNames())
            params.set(name, values.value(name));
        return params;
    };
    return db::GuardedUpdate::writeRow(m_conn, QStringLiteral("LabEdit"), QStringLiteral("ID"),
                                       cellsOf(row), cellsOf(asRead), valuesOf);
}

// Only the first matching row is read; keys are the column names as the query reports them.
LabPriceLists::Values LabPriceLists::readRow(qlonglong id)
{
    db::Statement query(m_conn, QStringLiteral("Select * From LabEdit Where ID = :ID"));
    query.bind(QStringLiteral("ID"), id);
    Values row;
    if (!query.next())
        return row;
    for (int col = 0; col < query.columnCount(); ++col)
        row.insert(query.columnName(col), query.value(col));
    return row;
}

// A new ID returns 0 without touching the database.
int LabPriceLists::deleteRow(const QVariant &id)
{
    if (isNew(id))
        return 0;
    return m_conn.exec(QStringLiteral("Delete From LabEdit Where ID = :ID"),
                       {{QStringLiteral("ID"), id}});
}

// Main and sub1 must match exactly. Checked Desc puts flagged rows first and ID breaks ties in
// favour of the oldest. Values are taken by position, so the select list must keep the order
// LabID, LabName, Price, Days.
std::optional<LabPriceLists::Preferred> LabPriceLists::preferred(const QString &main,
                                                                  const QString &sub1)
{
    db::Statement query(m_conn,
                        QStringLiteral("Select LabID, LabName, Price, Days From LabEdit "
                                       "Where Main = :Main And sub1 = :Sub1 "
                                       "Order By Checked Desc, ID Limit 1"));
    query.bind({{QStringLiteral("Main"), main}, {QStringLiteral("Sub1"), sub1}});
    if (!query.next())
        return std::nullopt;
    return Preferred{query.value(0), query.value(1), query.value(2), query.value(3)};
}
