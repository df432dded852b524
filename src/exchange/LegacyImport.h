#pragma once

#include "TableImport.h"

#include <QList>
#include <QString>
#include <functional>

namespace db {
class Connection;
}
class ImportSource;

// Brings the previous version's records into the local database, group by group.
//
// Each table's rows are converted as the source reads them and kept in a temporary table, so
// memory does not grow with the table; its local table is then emptied and filled from them
// inside one transaction, so a failure leaves the table as it was before the run. The re-links
// to patients, laboratories and distributors follow their table's import. Messages and
// progress go to the callbacks; nothing here opens a window.
class LegacyImport
{
public:
    struct Groups {
        bool patients = false;
        bool edit = false;
        bool toothInfo = false;
        bool payments = false;
        bool helth = false;
        bool notes = false;
        bool med = false;
        bool mat = false;
        bool works = false;
        bool mainEdit = false;
        bool photos = false; // patient pictures, copied only with the patients
    };
    struct Options {
        Groups groups;
        QString photoPath;   // folder of the previous version's pictures
        QString pictureRoot; // this program's picture root ("<root>Lib/<PatID>")
    };

    LegacyImport(db::Connection &target, ImportSource &source);

    std::function<void(const QString &)> onMessage;
    // One table at a time: the bar moves through reading, writing and re-linking its rows.
    std::function<void(int value, int maximum)> onProgress;
    // After the patients step, whether or not patients were imported: the shared patient list
    // reads the table again.
    std::function<void()> onPatientsStep;

    // Connects the source, checks the tables to be read, and stops the main window's clock.
    // False, with the reason shown, when the file cannot be opened or one of those tables is
    // damaged; nothing local is changed then.
    bool connectSource(const QStringList &tables = {});
    // The source tables the ticked groups read.
    static QStringList sourceTables(const Groups &groups);
    // The whole run: connect, the ticked groups in their order, then "Done". False when the
    // source could not be opened.
    bool run(const Options &options);

    // A column of the imported table looked up while its rows are written, as
    // "Update <table> Set <column> = <value> Where <where>" would right after: the expressions
    // name the row being written by the table's name.
    struct Link
    {
        QString column;
        QString value;
        QString where; // empty: every row
    };
    // "Update <table> Set <set> Where <where>" over the rows of another table, once this one is
    // filled; before runs first (the lookups it needs).
    struct Relink
    {
        QString table;
        QString set;
        QString where; // empty: every row
        QStringList before;
    };

    // One table: read, empty, fill with its links, then the re-links of other tables. Returns
    // the rows written; throws with the table left as it was when reading or writing fails, and
    // with the rows as written when a re-link fails.
    // beforeWrite runs once the rows are read, before the local table changes; afterWrite once
    // they are written, in the same transaction.
    int importTable(const TableImport &table, const std::vector<Link> &links = {},
                    const std::vector<Relink> &relinks = {},
                    const std::function<void()> &beforeWrite = {},
                    const std::function<void()> &afterWrite = {});
    // Copies "P<patNo>_*" from photoPath into the patient's picture folder, never over a file.
    void copyPictures(int patNo, qlonglong patId, const QString &photoPath,
                      const QString &pictureRoot);
    // Gives ledger rows the patient whose name matches the account name as a pattern, unless
    // the row is a laboratory's or a distributor's, has no account name, or several patients
    // match. Returns the rows left without a patient because several match.
    static int relinkAccountsByPattern(db::Connection &target);

    static QString doneText();
    static QString severalPatientsText(int rows);
    // Rows of one of the tables that name a patient (Edit, Med, ToothInfo, Helth, Notes,
    // Works) that found none.
    static QString withoutPatientText(const QString &table, int rows);

private:
    class Stager;
    class Progress;

    void message(const QString &text) const;
    void progress(int value, int maximum) const;
    // Runs the steps of one group; the first failure is shown and ends the group.
    void group(const std::vector<std::function<void()>> &steps);
    // Empties the table and fills it from the staged rows, in one transaction.
    void replaceFromStage(const TableImport &table, const std::vector<Link> &links, int rows,
                          Progress &bar, const std::function<void()> &afterWrite);
    // One header per prescription number and patient of the imported lines, which then point
    // at it, as the prescriptions window reads them.
    void makePrescriptionHeaders();
    // The lookups by which the staged rows find their patients (see patientOf()).
    void lookUpPatients();
    void runRelink(const Relink &relink, qlonglong from, qlonglong to, Progress &bar,
                   qlonglong &done, qlonglong total);
    // Pictures of every patient now in the table, a few patients at a time.
    void copyAllPictures(const QString &photoPath, const QString &pictureRoot);

    db::Connection &m_target;
    ImportSource &m_source;
};
