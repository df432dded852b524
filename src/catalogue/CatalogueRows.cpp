/*
 * Turns a grid row into the values a MainEdit or SubEdit row is stored with, then inserts it or
 * writes a guarded update. The column tables list each written column with the blank its Null
 * becomes. storedValues walks those tables, and save binds the same names as parameters, so one
 * table sets both the insert's column list and the columns compared for an update. remove deletes
 * by ID and runs nothing for a row never saved.
 */
#include "CatalogueRows.h"

#include "db/Connection.h"
#include "db/GuardedUpdate.h"
#include "db/SqlValue.h"

#include <QStringList>

using db::SqlValue::isNull;

namespace {

// The blank a Null becomes for each kind of column. Flag also rewrites any non-Null value as 1 or
// 0.
enum class Blank { Text, Zero, Colour, Flag };

struct Column
{
    const char *name;
    Blank blank;
};

// The written columns in the order of the table's insert; the key is never written.
const Column itemColumns[] = {
    {"MnuCode", Blank::Text}, {"No", Blank::Text},     {"Code", Blank::Text},
    {"Price", Blank::Zero},   {"Units", Blank::Zero},  {"Main", Blank::Text},
    {"sub1", Blank::Text},    {"sub2", Blank::Text},   {"VerNo", Blank::Zero},
    {"VerFlg", Blank::Zero},  {"Color", Blank::Colour}, {"Clr", Blank::Colour},
    {"TFclr", Blank::Colour}, {"THclr", Blank::Colour}, {"Hach", Blank::Colour},
    {"DrNo", Blank::Text},    {"Posted", Blank::Flag},  {"Checked", Blank::Flag},
};

// SubEdit's written columns. storedNote overwrites SubEditName with empty text after this
// conversion.
const Column noteColumns[] = {
    {"Code", Blank::Text},     {"MainEditName", Blank::Text}, {"SubEditName", Blank::Text},
    {"Notes", Blank::Text},    {"VerNo", Blank::Zero},        {"VerFlg", Blank::Zero},
    {"Clr", Blank::Colour},    {"Hach", Blank::Colour},       {"DrNo", Blank::Text},
    {"Posted", Blank::Flag},   {"Checked", Blank::Flag},
};

QVariant stored(const QVariant &value, Blank blank)
{
    switch (blank) {
    case Blank::Text:
        return isNull(value) ? QVariant(QString()) : value;
    case Blank::Zero:
        return isNull(value) ? QVariant(0) : value;
    case Blank::Colour:
        // Example: a Null Hach becomes 255, while a Hach of 3 stays 3.
        return isNull(value) ? QVariant(255) : value;
    case Blank::Flag:
        // Flags are rewritten whatever the value: 1 when toFlag takes it as true, otherwise 0.
        return QVariant(db::SqlValue::toFlag(value) ? 1 : 0);
    }
    return value;
}

// Keys the result by the table's own spelling, even when the row's names differ in case. A column
// missing from the row reads as an empty QVariant before stored() is applied.
template <size_t N>
CatalogueRows::Values storedValues(const CatalogueRows::Values &row, const Column (&columns)[N])
{
    CatalogueRows::Values result;
    for (const Column &column : columns) {
        const QString name = QString::fromLatin1(column.name);
        result.insert(name, stored(CatalogueRows::value(row, name), column.blank));
    }
    return result;
}

template <size_t N>
QStringList columnNames(const Column (&columns)[N])
{
    QStringList names;
    for (const Column &column : columns)
        names.append(QString::fromLatin1(column.name));
    return names;
}

} // namespace

// Linear scan with a case-insensitive match, so the first matching key in QMap's sorted order
// wins. A missing field gives an invalid QVariant.
QVariant CatalogueRows::value(const Values &row, const QString &field)
{
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

CatalogueRows::Values CatalogueRows::storedItem(const Values &row)
{
    return storedValues(row, itemColumns);
}

CatalogueRows::Values CatalogueRows::storedNote(const Values &row)
{
    Values values = storedValues(row, noteColumns);
    // Note names were never used; the column is kept blank.
    values.insert(QStringLiteral("SubEditName"), QString());
    return values;
}

// Example: an ID of 0, -5, or text that is not a number counts as new; 12 does not.
bool CatalogueRows::isNew(const QVariant &id)
{
    bool ok = false;
    const qlonglong key = db::SqlValue::toInt(id, &ok);
    return !ok || key < 1;
}

qlonglong CatalogueRows::saveItem(const Values &row, const Values &asRead)
{
    // The ID is taken from the unconverted row, because storedItem leaves the key out.
    return save(QStringLiteral("MainEdit"), storedItem(row), storedItem(asRead), asRead,
                value(row, QStringLiteral("ID")));
}

qlonglong CatalogueRows::saveNote(const Values &row, const Values &asRead)
{
    return save(QStringLiteral("SubEdit"), storedNote(row), storedNote(asRead), asRead,
                value(row, QStringLiteral("ID")));
}

int CatalogueRows::deleteItem(const QVariant &id)
{
    return remove(QStringLiteral("MainEdit"), id);
}

int CatalogueRows::deleteNote(const QVariant &id)
{
    return remove(QStringLiteral("SubEdit"), id);
}

qlonglong CatalogueRows::save(const QString &table, const Values &stored,
                              const Values &storedAsRead, const Values &asRead,
                              const QVariant &id)
{
    // Any table name other than MainEdit gets the note columns.
    const QStringList names = table == QLatin1String("MainEdit") ? columnNames(itemColumns)
                                                                  : columnNames(noteColumns);
    db::Params now;
    // Each written column is bound as a parameter of the same name, so the insert's marks and the
    // update's values line up with the column table.
    for (const QString &name : names)
        now.set(name, stored.value(name));
    if (isNew(id)) {
        QStringList marks;
        for (const QString &name : names)
            marks.append(u':' + name);
        // Example: for SubEdit this gives Insert Into SubEdit (Code, MainEditName, ...) Values
        // (:Code, :MainEditName, ...).
        m_conn.exec(QStringLiteral("Insert Into %1 (%2) Values (%3)")
                        .arg(table, names.join(QStringLiteral(", ")),
                             marks.join(QStringLiteral(", "))),
                    now);
        // The new key is the connection's last inserted ID, so it is read straight after this
        // insert.
        return m_conn.lastInsertId();
    }
    // Both sides as they would be stored, so that a Null read and the blank typed over it are
    // no change; each change is guarded by the cell exactly as it was read.
    db::Params before;
    for (const QString &name : names)
        before.set(name, storedAsRead.value(name));
    // before, with blanks applied, decides which columns changed. The lambda gives GuardedUpdate
    // each column's raw value as read, Null included.
    db::GuardedUpdate update(table, QStringLiteral("ID"), id);
    update.changeEach(now, before, [&asRead](const QString &column) {
        return value(asRead, column);
    });
    update.run(m_conn);
    // A saved row keeps the ID it was read with.
    return db::SqlValue::toInt(id);
}

int CatalogueRows::remove(const QString &table, const QVariant &id)
{
    // No statement runs for a row never saved, so the count is 0.
    if (isNew(id))
        return 0;
    return m_conn.exec(QStringLiteral("Delete From %1 Where ID = :ID").arg(table),
                       {{QStringLiteral("ID"), id}});
}
