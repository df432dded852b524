/*
 * Fills an in-memory previous-version source with rows for every table the import reads, runs the
 * import with ten of its eleven groups switched on, and compares the result with a stored golden
 * text. fillSource builds the source and dump renders every local table, including the tables the
 * import creates, as one text. expected reads the golden file, and the test joins the dump with
 * the collected messages before comparing. LoginContext is reset before and after the run so the
 * login state does not carry into other tests.
 */
#include "LegacySource.h"

#include "exchange/LegacyImport.h"
#include "exchange/MemoryImportSource.h"

#include "core/LoginContext.h"
#include "db/Statement.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using LegacySource::table;

// Every group of a small previous-version file, with Nulls, texts where numbers belong, dates
// with and without a time, ranges of teeth and names that the re-links look for.
void fillSource(MemoryImportSource &source)
{
    // Kept with a time of day so its rows can be compared with the plain QDate values stored
    // elsewhere.
    const QDateTime noon(QDate(2021, 3, 4), QTime(12, 30, 15));
    // Patients 500 and 502 share the name Sami Haddad, so a lookup by name finds two patients. The
    // last patient has no PatID and can only be reached through its number 15.
    source.addTable(table("Patients", {
        {{"PatID", 500}, {"MainID", 7}, {"PatNo", 12}, {"FirstName", "Sami"},
         {"LastName", "Haddad"}, {"Phone", "0791"}, {"BirthDay", QDate(1980, 1, 2)},
         {"FirstVisit", noon}, {"Posted", true}, {"EndEdit", "1"}},
        {{"PatID", 501}, {"PatNo", 13}, {"FirstName", "رنا"}, {"LastName", "عودة"},
         {"BirthDay", "not a date"}, {"Checked", 1}},
        {{"PatID", 502}, {"PatNo", 14}, {"FirstName", "Sami"}, {"LastName", "Haddad"}},
        {{"PatNo", 15}, {"FirstName", "Lone"}, {"Sex", "F"}, {"City", "Irbid"}},
    }));
    // PatNo 7 is a number no old patient had, only the MainID of patient 500, so this row reaches
    // the patient who now wears 7. PatNo 99 reaches nobody.
    source.addTable(table("Edit", {
        {{"PatNo", 13}, {"PatID", 501}, {"ObjectName", "CR12"}, {"Date", noon},
         {"DentName", "14-11"}, {"FirstDentName", "14"}, {"LastDentName", "11"},
         {"Price", 12.5}, {"TotalPrice", "25"}, {"MainID", "x"}, {"Clr", 99}},
        {{"PatNo", 7}, {"DentName", "38 - 35"}, {"FirstDentName", "38"},
         {"LastDentName", "35"}, {"Hach", 3}, {"ClrNDX", 3}},
        {{"PatNo", 15}, {"DentName", "11"}, {"FirstDentName", "11"}, {"LastDentName", "21"}},
        {{"PatNo", 13}, {"Price", "cheap"}},
        {{"PatNo", 99}, {"DentName", "11-41"}, {"FirstDentName", "11"},
         {"LastDentName", "41"}, {"TFClr", 5}},
    }));
    // The last argument gives the column layout, so columns no row fills, such as Notes, still
    // exist in the source table.
    source.addTable(table("Med", {{{"ListID", 3}, {"ListDate", QDate(2020, 5, 6)},
                                   {"MedName", "Amoxil"}, {"PatName", "Sami Haddad"}},
                                  {{"ListID", "three"}, {"MedName", "Bad"}},
                                  {{"MedName", "Brufen"}},
                                  {{"ListID", 1}, {"ListDate", noon}, {"MedName", "Zinnat"},
                                   {"PatName", "رنا عودة"}}},
                          {"ListID", "ListDate", "MedName", "Notes", "PatName"}));
    source.addTable(table("MainMed", {{{"MedName", "Amoxil"}, {"MedNo", 1}},
                                      {{"MedName", "Brufen"}, {"MedDesc", "400"}}},
                          {"MedName", "MedNotes", "PatName", "MedDesc", "MedCom", "Sub2",
                           "MedNo"}));
    source.addTable(table("ToothInfo", {{{"PatName", "رنا عودة"}, {"Canal1", "21"},
                                         {"canal1Note", "curved"}, {"Date", noon}},
                                        {{"PatName", "Nobody"}}},
                          {"PatName", "Date", "Canal1", "Canal2", "Canal3", "Canal4",
                           "canal1Note", "canal2Note", "canal3Note", "canal4Note",
                           "CanalCounts", "CountNote"}));
    // The last row has no AccName at all, and "much" is text where an amount belongs.
    source.addTable(table("Accounts", {
        {{"AccName", "رنا عودة"}, {"Dep", 40}, {"Date", QDate(2022, 1, 1)}, {"No", 5}},
        {{"AccName", "Sami Haddad"}, {"Dep", 10}, {"Posted", true}},
        {{"AccName", "Smile Lab"}, {"Wit", 15.25}, {"Date", noon}},
        {{"AccName", "Dental Supply"}, {"Wit", 9}, {"Del", "2"}},
        {{"AccName", "Lone"}, {"Dep", "much"}},
        {{"Dep", 1}},
    }));
    // h15 is an explicit Null rather than a missing key.
    source.addTable(table("Helth", {{{"PatNo", 7}, {"h1", true}, {"h15", QVariant()},
                                     {"Notes", "asthma"}, {"Date", QDate(2019, 9, 9)}},
                                    {{"PatNo", 13}, {"Date", "someday"}, {"h2", "yes"}}}));
    // PatNo 40 belongs to no patient, so this row only adds to the count of rows without a
    // patient.
    source.addTable(table("Notes", {{{"PatNo", 7}, {"Notes", "first"}, {"Date", noon}},
                                    {{"PatNo", 14}, {"Notes", "second"}},
                                    {{"PatNo", 40}, {"PatName", "Gone"}}}));
    source.addTable(table("MainEdit", {{{"MnuCode", "1"}, {"Code", "CR"}, {"Price", 30},
                                        {"Sub1", "Crown"}, {"No", "2"}},
                                       {{"Code", "FL"}, {"Hach", 1}, {"Color", "red"}}}));
    source.addTable(table("Works", {
        {{"LabName", "Smile Lab"}, {"PatNo", 7}, {"LabPrice", 20}, {"Don", true},
         {"GetDate", QDate(2023, 2, 2)}},
        {{"LabName", "Bright Lab"}, {"PatNo", 13}, {"DentName", "11-"}},
        {{"LabName", "Smile Lab"}, {"PatNo", 14}, {"LabPrice", "dear"}},
        {{"LabName", QVariant()}, {"PatNo", 15}},
    }));
    // The last row has no MatName and a text quantity under a second distributor name.
    source.addTable(table("Mat", {{{"OrderName", "Dental Supply"}, {"MatName", "Gloves"},
                                   {"Qnty", 3}, {"UnitPrice", 1.5}, {"ExpDate", noon}},
                                  {{"OrderName", "Dental Supply"}, {"MatName", "Masks"}},
                                  {{"OrderName", "Other Depot"}, {"Qnty", "many"}}}));
}

// Every column of every row, exactly as stored (type and value), in key order; today's date
// reads TODAY so the text does not depend on the day it is made.
QString dump(db::Connection &conn)
{
    QStringList out;
    // MedHed, Labs and Orders have no source table here; the import fills them, so they are listed
    // to show what it derives.
    for (const char *name : {"Patients", "Edit", "Med", "MedHed", "MainMed", "ToothInfo",
                             "Accounts", "Helth", "Notes", "MainEdit", "Works", "Labs", "Mat",
                             "Orders"}) {
        const QString table = QString::fromLatin1(name);
        QStringList quoted;
        // SQLite's quote() writes each value as a literal: text in quotes, numbers bare and Null
        // as NULL. A change of stored type therefore changes the text, and no row collapses to
        // Null when the pieces are joined.
        for (const QString &column : conn.columnsOf(table))
            quoted.append(QStringLiteral("quote(\"%1\")").arg(column));
        out.append(QStringLiteral("# ") + table);
        // Ordering by rowid gives the rows in the order they were inserted, which keeps the text
        // stable.
        db::Statement q(conn, QStringLiteral("Select %1 From %2 Order By rowid")
                                  .arg(quoted.join(QStringLiteral(" || '|' || ")), table));
        while (q.next())
            out.append(q.value(0).toString());
    }
    return out.join(QLatin1Char('\n'))
        .replace(QDate::currentDate().toString(Qt::ISODate), QStringLiteral("TODAY"));
}

// Reads a golden file from the source tree. A missing file yields a text naming the path, so the
// comparison fails showing that path instead of an empty string. Trimming makes a trailing newline
// in the file harmless.
QString expected(const QString &name)
{
    QFile file(QStringLiteral(CLINIC_SOURCE_DIR "/tests/exchange/golden/%1").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(missing %1)").arg(file.fileName());
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The rows, links and messages of a run over every group, every column as stored: rows find
// their patients by the old key or old number, and a number no old patient had reaches the
// patient who wears it now; prescriptions get one header each, and the rows that reach no
// patient are counted.
TEST(LegacyImportResults, EveryGroupWritesTheSameRowsLinksAndMessages)
{
    LoginContext::reset();
    TestDatabase db;
    MemoryImportSource source("C:/old/Data.mdb");
    fillSource(source);
    LegacyImport import(db.conn(), source);
    QStringList messages;
    import.onMessage = [&](const QString &text) { messages.append(text); };
    LegacyImport::Options options;
    // Eleven flags, one per group in declaration order; only the eleventh stays off.
    options.groups = {true, true, true, true, true, true, true, true, true, true, false};

    ASSERT_TRUE(import.run(options));

    // The messages follow the tables under their own heading, so the wording and order of messages
    // are part of the golden text too.
    const QString actual = dump(db.conn()) + QStringLiteral("\n# messages\n")
                           + messages.join(QLatin1Char('\n'));
    // The values are compared as std::string so that gtest can print both texts when they differ.
    EXPECT_EQ(actual.toStdString(), expected(QStringLiteral("import.txt")).toStdString());
    LoginContext::reset();
}

} // namespace
