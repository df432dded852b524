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
// Each table is read whole from the source before anything local changes; its local table is
// then emptied and filled again inside one transaction, so a failure leaves the table as it
// was before the run. The re-links to patients, laboratories and distributors follow their
// table's import. Messages and progress go to the callbacks; nothing here opens a window.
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
    std::function<void(int value, int maximum)> onProgress;
    // After the patients step, whether or not patients were imported: the shared patient list
    // reads the table again.
    std::function<void()> onPatientsStep;

    // Connects the source and stops the main window's clock. False, with the reason shown,
    // when the file cannot be opened; nothing local is changed then.
    bool connectSource();
    // The whole run: connect, the ticked groups in their order, then "Done". False when the
    // source could not be opened.
    bool run(const Options &options);

    // One table: read, empty, fill. Returns the rows written; throws with the table left as it
    // was. Patients with an imported row are listed in *imported (PatNo, PatID).
    int importTable(const TableImport &table,
                    QList<std::pair<int, qlonglong>> *imported = nullptr);
    // Copies "P<patNo>_*" from photoPath into the patient's picture folder, never over a file.
    void copyPictures(int patNo, qlonglong patId, const QString &photoPath,
                      const QString &pictureRoot);
    // Gives ledger rows the patient whose name matches the account name as a pattern, unless
    // the row is a laboratory's or a distributor's or several patients match. Returns the
    // rows left without a patient because several match.
    static int relinkAccountsByPattern(db::Connection &target);

    static QString doneText();
    static QString severalPatientsText(int rows);

private:
    void message(const QString &text) const;
    void progress(int value, int maximum) const;
    // Runs the steps of one group; the first failure is shown and ends the group.
    void group(const std::vector<std::function<void()>> &steps);
    std::function<void()> relink(const QString &sql);

    db::Connection &m_target;
    ImportSource &m_source;
};
