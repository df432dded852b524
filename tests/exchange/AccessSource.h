/*
 * Turns tables given as named values into builder tables and writes built bytes to disk.
 * accessTypeOf picks each column's type from its name alone, accessTable applies it to every
 * column and lays out each row in column order, and writeFile stores the bytes and hands back the
 * path.
 */
#pragma once

#include "AccessFileBuilder.h"
#include "LegacySource.h"

#include <QFile>
#include <QRegularExpression>

// Tables shaped like the previous version's, written into a real Access file with the column
// types that version gave them.
namespace AccessSource {

// The lists are tried in order and matched case-sensitively; a name in none of them, or matching
// "h" without digits, falls back to Text.
inline AccessFileBuilder::Type accessTypeOf(const QString &column)
{
    using Builder = AccessFileBuilder;
    static const QStringList dates{"Date", "GetDate", "ExpDate", "BirthDay", "FirstVisit",
                                   "LastVisit", "ListDate"};
    static const QStringList flags{"Posted", "Checked", "EndEdit", "Don"};
    static const QStringList whole{"PatID", "PatNo", "MainID", "DentCount", "DayLater",
                                   "ListID"};
    static const QStringList amounts{"Wit", "Dep", "Del", "LabPrice", "PatPrice", "totIn",
                                     "totout", "Qnty", "UnitPrice", "TotPrice"};
    // Names such as "h1" or "h12" become Bool.
    static const QRegularExpression healthFlag(QStringLiteral("^h\\d+$"));
    if (dates.contains(column))
        return Builder::DateTime;
    if (flags.contains(column) || healthFlag.match(column).hasMatch())
        return Builder::Bool;
    if (whole.contains(column))
        return Builder::Long;
    if (amounts.contains(column))
        return Builder::Double;
    return Builder::Text;
}

// The rows, each from a few named values (a value not given is Null), in the table's columns.
inline AccessFileBuilder::Table accessTable(const QString &name, const QList<QVariantMap> &rows,
                                           QStringList columns = {})
{
    // With no columns given, the table takes the column list that LegacySource::columnsOf holds
    // for this name.
    if (columns.isEmpty())
        columns = LegacySource::columnsOf(name);
    AccessFileBuilder::Table result{name, {}, {}};
    for (const QString &column : columns)
        result.columns.append({column, accessTypeOf(column)});
    for (const QVariantMap &values : rows) {
        QVariantList row;
        for (const QString &column : columns)
            row.append(values.value(column));
        result.rows.append(row);
    }
    return result;
}

inline QString writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    // An empty string means the file could not be opened or was only partly written, so callers
    // can test the result.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return fileName;
}

} // namespace AccessSource
