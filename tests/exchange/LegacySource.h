/*
 * Builds SourceTable fixtures shaped like the older database's tables. columnsOf looks up a fixed
 * column list for each known table name, and table lays each row out in that column order from a
 * map of named values. A test therefore names only the values it cares about, and every other
 * column comes out Null. Passing an explicit column list skips the lookup, for tables that are not
 * in the map or that need another order.
 */
#pragma once

#include "exchange/SourceTable.h"

#include <QList>
#include <QVariantMap>

// Tables shaped like the previous version's, filled from a few named values per row (a value
// not given is Null).
namespace LegacySource {

inline QStringList columnsOf(const QString &table)
{
    // The map is built once, on the first call. The order of each list is the column order that
    // table() gives every row.
    static const QMap<QString, QStringList> columns = {
        {"Patients", {"PatID", "PatNo", "MainID", "EditNo", "FirstName", "LastName",
                      "FatherName", "Fax", "Phone", "Work", "Address", "PicFileName", "PasNo",
                      "Notes", "Sex", "Country", "City", "FirstDR", "TrDr", "Sub2", "PatKind",
                      "BirthDay", "FirstVisit", "LastVisit", "Checked", "Posted", "EndEdit"}},
        {"Edit", {"PatNo", "PatID", "Code", "Date", "Main", "Plan", "Sub1", "MatColor", "Sub2",
                  "Note", "ObjectName", "PatName", "MainID", "Price", "Units", "TotalPrice",
                  "TotalUnits", "DentCount", "QurtOfCircle", "DentName", "FirstDentName",
                  "LastDentName", "Clr", "TFClr", "TRClr", "ClrNDX", "TfClrNDX", "TrClrNDX",
                  "Hach"}},
        {"Accounts", {"Date", "Wit", "Dep", "Del", "AccName", "Note", "DrNo", "No", "Posted",
                      "Checked", "PatNo"}},
        {"Helth", {"PatNo", "Date", "h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9", "h10",
                   "h11", "h12", "h13", "h14", "h15", "Notes", "PatName", "Posted",
                   "Checked"}},
        {"Notes", {"PatNo", "PatName", "Notes", "Date"}},
        {"Med", {"ListID", "ListDate", "MedName", "Notes", "PatName"}},
        {"MainMed", {"MedName", "MedNotes", "PatName", "MedDesc", "MedCom", "Sub2", "MedNo"}},
        {"ToothInfo", {"PatID", "PatNo", "PatName", "Date", "ToothNo", "Canal1", "Canal2",
                       "Canal3", "Canal4", "canal1Note", "canal2Note", "canal3Note",
                       "canal4Note", "CanalCounts", "Note", "CountNote"}},
        {"MainEdit", {"MnuCode", "Code", "Main", "DrNo", "Sub1", "Sub2", "No", "VerNo",
                      "VerFlg", "Price", "Units", "Color", "Clr", "TFclr", "THclr", "Hach",
                      "Posted", "Checked"}},
        {"Works", {"LabName", "DentName", "Name", "WrkText", "PatID", "PatNo", "Date",
                   "GetDate", "LabPrice", "PatPrice", "DentCount", "DayLater", "Don", "Posted",
                   "Checked"}},
        {"Mat", {"OrderName", "MatNo", "MatName", "unit", "rem", "totIn", "totout", "Qnty",
                 "UnitPrice", "TotPrice", "Date", "ExpDate", "Posted", "Checked"}},
    };
    // An unknown name gives an empty list. table() then builds a table with no columns, whose rows
    // are all empty.
    return columns.value(table);
}

inline SourceTable table(const QString &name, const QList<QVariantMap> &rows,
                         QStringList columns = {})
{
    // Only an empty list falls back to the lookup by name, so a caller can never ask for a table
    // with zero columns under a known name.
    if (columns.isEmpty())
        columns = columnsOf(name);
    SourceTable result(name, columns);
    for (const QVariantMap &values : rows) {
        QVariantList row;
        // Keys in the map that are not columns are ignored, and a column with no key gets an
        // invalid QVariant. For example, {"PatNo": 5} in "Notes" becomes [5, Null, Null, Null].
        for (const QString &column : columns)
            row.append(values.value(column));
        // Every appended row has exactly columns.size() entries, in column order.
        result.appendRow(row);
    }
    return result;
}

} // namespace LegacySource
