#pragma once

#include "core/PatientRef.h"
#include "db/Dataset.h"
#include "widgets/GridColumn.h"

#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class DbGrid;
class DbNavigator;
class LayoutStore;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TfrmGlobals;

namespace db {
class GuardedUpdate;
class StaleRowError;
} // namespace db

namespace reports {
class Report;
}

// The record windows' shared pattern: a grid of one patient's rows of one table above boxes
// that hold one row, a hidden identifier box, and ReadRecord / NewRecord / SaveRecord.
//
//  - The window is bound to the patient it was opened for; rows are read and written for that
//    patient only. A window that follows the card re-binds when the card's patient changes:
//    the rows are read for the new patient and the identifier and every box are cleared, so a
//    "Save" then writes a new record of the new patient. A row typed into the grid starts dated
//    today for the bound patient, and is written first, for its own patient. When the boxes
//    hold typing not saved, the user is asked first whether to save it for the patient it was
//    typed for.
//  - Whenever the rows' current row moves or is re-read, the boxes are emptied and then filled
//    from it (NewRecord, then ReadRecord).
//  - "Save" writes the boxes to the row in the identifier box (an empty box or one below 1
//    inserts); "Save New" always inserts. After a save the saved row is current, so its key
//    is in the identifier box and a second "Save" updates it.
//  - An update writes only the columns whose boxes differ from the record as the boxes were
//    filled from it, and only while the stored record still holds those values. When it no
//    longer does (another window or desk changed it), nothing is written, the user is told
//    what it holds now, the typing stays, and the record is read again if the user says so. A
//    record deleted elsewhere is said to be gone and is never inserted again by "Save".
//  - Opened in new-record mode (a constructor argument) the first showing leaves the boxes
//    empty, the dates today, with identifier 0; otherwise it re-reads the rows and shows the
//    last one.
//  - "Close" hides the window; typing not saved is first saved for the bound patient,
//    discarded, or kept with the window left open, as the user answers.
//  - "Print" prints the record selected in the grid, and waits while the grid shows none (the
//    find box may hide every row). "Print" and "Design" use the template Rep/<identifier>.fr3
//    under the report root; the grid and the groups keep their stored layouts under the
//    identifier.
//
// A window built on it adds its boxes to boxArea() in its constructor, implements the four
// row operations and calls start() at the end of its constructor.
class SingleRecordEditor : public QWidget
{
    Q_OBJECT
public:
    struct Definition
    {
        int formId = 0;
        QString caption;
        QString rowsSql; // the patient's rows: a query with the parameter :PatID
        std::vector<GridColumn> columns;
    };

    // The current patient as the rows are written with.
    struct Patient
    {
        qlonglong patId = 0;
        qlonglong patNo = 0;
        QString name; // first name, a space and last name; empty when either is Null
    };

    // A save that cannot go ahead (no saved patient, an identifier that is not a number).
    class Refusal : public std::runtime_error
    {
    public:
        explicit Refusal(const QString &text)
            : std::runtime_error(text.toStdString()),
              m_text(text)
        {}
        QString text() const { return m_text; }

    private:
        QString m_text;
    };

    // Whether the window goes with the card to another patient or keeps to the one it was
    // opened for (a chart's tooth records keep to the chart's patient).
    enum class Binding { FollowsCard, Fixed };

    SingleRecordEditor(TfrmGlobals &globals, const Definition &definition,
                       const PatientRef &patient, Binding binding, bool newRecordMode,
                       QWidget *parent = nullptr);
    ~SingleRecordEditor() override;

    int formId() const { return m_definition.formId; }
    db::Dataset &rows() { return FDQuery1; }
    DbGrid *grid() const { return m_grid; }
    DbNavigator *navigator() const { return m_navigator; }
    QLineEdit *idBox() const { return txtID; }
    LayoutStore *layouts() const { return m_layouts; }

    // Boxes from the current row (ID always, the others only from non-Null columns).
    void ReadRecord();
    // Dates to today, value boxes empty; the identifier box keeps its text.
    void NewRecord();
    // Inserts (id below 1) or updates the row with that id from the boxes, then shows the saved
    // row. False after showing why when nothing was saved.
    bool SaveRecord(qlonglong id);

    // "Save": the boxes to the record in the identifier box; false after showing why when
    // nothing was saved.
    bool CmdSaveClick();
    void CmdSaveNewClick();
    void CmdPrintClick();
    void CmdDesignClick();

    // Loads the window's template and binds its datasets; false with *error for a damaged
    // template (a missing one gives an empty report and true).
    bool prepareReport(reports::Report &report, QString *error);
    QString templatePath() const;

    const PatientRef &patient() const { return m_patient; }
    // The bound patient as stored now; throws Refusal when there is none saved.
    Patient boundPatient();

protected:
    QWidget *boxArea() const { return m_boxArea; }
    TfrmGlobals &globals() const { return m_globals; }
    // The bound patient's row of Patients, for the window's labels and reports.
    const db::Dataset &patientRow() const { return FDQueryPatient; }
    // Called whenever the window is bound to a patient, to show who it is.
    virtual void showPatient() {}

    // The window's part of the pattern.
    virtual void readBoxes(const db::Dataset &rows) = 0; // only from non-Null columns
    virtual void setDateBoxesToToday() = 0;
    virtual void clearValueBoxes() = 0;
    // Inserts (id below 1) or updates; returns the key of the written row. Throws on failure.
    virtual qlonglong writeRow(db::Connection &conn, qlonglong id, const Patient &patient) = 0;
    // Binds the template's datasets; by default the bound patient and the chosen clinic.
    virtual void bindReport(reports::Report &report);

    // The record with key id of table as the boxes were filled from it, by column name without
    // regard to case: what an update is made over. The record as stored now when the boxes
    // were not filled from it. Throws db::StaleRowError when it is not stored.
    std::function<QVariant(const QString &column)>
    recordAsRead(db::Connection &conn, const QString &table, qlonglong id) const;
    // Writes update, guarded by the record as read; with nothing to change only checks that
    // the record is still stored. Throws db::StaleRowError.
    static void runUpdate(db::Connection &conn, const db::GuardedUpdate &update,
                          const QString &table, qlonglong id);
    // Opens the rows, restores the layouts and reads the current row. Called by the window
    // at the end of its constructor.
    void start();

    void showEvent(QShowEvent *event) override;
    // "Close" and the close box ask first when typing would be lost.
    void closeEvent(QCloseEvent *event) override;

private:
    void followCard();
    // What the user typed after the boxes were last filled would be lost by a re-bind: asks
    // what to do with it. False when the window is to stay with its patient and the typing.
    bool settleTyping();
    // Before closing: save the typing for the bound patient, discard it, or stay. False to stay.
    bool settleTypingBeforeClose();
    void bindTo(const PatientRef &patient);
    QStringList boxTexts() const;
    bool hasUnsavedTyping() const { return boxTexts() != m_filledBoxes; }
    void readPatientRow();
    void onRowsChanged();
    void fillAppendedRow();
    void report(const QString &text);
    // The save of record id was refused as stale: says so and reads it again if asked.
    void settleStaleRecord(qlonglong id, const db::StaleRowError &error);
    QString columnCaption(const QString &column) const;
    void updateRowCommands();

    TfrmGlobals &m_globals;
    Definition m_definition;
    PatientRef m_patient;
    Binding m_binding;
    bool m_newRecordMode;
    bool m_shown = false;
    bool m_rebinding = false;
    bool m_asking = false;
    // The boxes as NewRecord or ReadRecord last left them.
    QStringList m_filledBoxes;
    // The row ReadRecord filled the boxes from, by lower-case column name; none after
    // NewRecord.
    std::optional<QVariantMap> m_asRead;
    db::Dataset FDQueryPatient;
    db::Dataset FDQuery1;
    DbGrid *m_grid = nullptr;
    DbNavigator *m_navigator = nullptr;
    QWidget *m_boxArea = nullptr;
    QLineEdit *txtID = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_saveNew = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_design = nullptr;
    QPushButton *m_close = nullptr;
    LayoutStore *m_layouts = nullptr;
};
