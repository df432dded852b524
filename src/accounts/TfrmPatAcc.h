#pragma once

#include "AccountFrame.h"
#include "LedgerEntry.h"
#include "PatientStatement.h"

#include "core/PatientRef.h"
#include "treatment/TreatmentLines.h"

#include "db/Dataset.h"

#include <memory>

class CopyGrid;
class DbGrid;
class LedgerGrid;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace reports {
class Report;
}

// "Patient Account": a patient's treatment lines and payments with the totals and balance of
// the open and the closed period. Opened from the card or the toolbar it follows the card,
// taking each patient the card moves to afresh; opened from a chart it keeps to the chart's
// patient. The state buttons, the doctor box and the date range narrow what is listed.
// Payments and treatment lines are edited in place; each row is written as the user leaves it,
// only what was typed, over what was read. Rows the program's other windows write are read again.
//
//     new TfrmPatAcc(nullptr);   // follows the patient card
//     new TfrmPatAcc(chartPatient, TfrmPatAcc::Binding::Fixed);
class TfrmPatAcc : public AccountFrame
{
    Q_OBJECT
public:
    static constexpr int FormID = 1002;
    static constexpr int BarcodeLabelID = 10021;
    static constexpr ReportCommands kReport{"Print Report", "cmdPrint", "Repor Design ",
                                            "CmdDesign"};
    static constexpr ReportCommands kBarcode{"Print Barcode", "CmdPrintBarCode",
                                             "Barcode Design ", "CmdDesignBarCode"};

    enum class Binding { FollowsCard, Fixed };

    // For the card's current patient, following the card.
    explicit TfrmPatAcc(QWidget *parent = nullptr);
    TfrmPatAcc(const PatientRef &patient, Binding binding, QWidget *parent = nullptr);
    ~TfrmPatAcc() override;

    // The loader: re-binds to the card's current patient and shows the full view, with
    // "View All" ticked. Nothing of the patient shown before stays.
    void DataSourcePatientsDataChange();
    void ViewAll();
    void DoView();
    void DoSum();
    void CmdPrintClick();
    void CmdDesignClick();
    void CmdPrintBarCodeClick();
    void CmdDesignBarCodeClick();
    // "Post ": reads the lists again and, after a Yes that names the rows they then show (count
    // and sums), moves exactly those open payments and new treatment lines, by their keys, into
    // the old period.
    void CmdPostClick();

    // The statement (FormID) or the barcode label (BarcodeLabelID) with its datasets and, for
    // the statement, its total memos, as the print buttons preview them.
    void prepareReport(reports::Report &report, int templateId);
    static QString templatePath(int templateId);

    // The patient shown; 0 when there is none.
    qlonglong patientId() const { return m_patId; }
    // The view the buttons, the doctor box and the range choose now.
    StatementView currentView() const;
    // The view whose rows the lists hold.
    const StatementView &shownView() const { return m_shownView; }

    LedgerGrid *payments() const { return m_payments; }
    CopyGrid *lines() const { return m_lines; }
    db::Dataset *FDMemTableAcc() const;
    db::Dataset *FDMemTableEdit() const;
    DbGrid *paymentsGrid() const { return m_paymentsGrid; }
    DbGrid *linesGrid() const { return m_linesGrid; }

    // The focus left a cell of the treatment line being edited: a price, count or discount
    // gives the total, a total gives the price.
    void lineCellLeft(const QString &field);

    db::Dataset FDQueryPatient;

    QRadioButton *Opt0 = nullptr;
    QRadioButton *Opt1 = nullptr;
    QRadioButton *Opt2 = nullptr;
    QRadioButton *Opt3 = nullptr;
    QRadioButton *Opt4 = nullptr;
    QRadioButton *Opt5 = nullptr;
    QRadioButton *OptAll = nullptr;
    QComboBox *CmbPlan = nullptr;
    QLabel *lblUnsaved = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *CmdDesign = nullptr;
    QPushButton *CmdPrintBarCode = nullptr;
    QPushButton *CmdDesignBarCode = nullptr;
    QPushButton *CmdPost = nullptr;

private:
    void buildWindow();
    // Takes the patient and shows their full view; false when the user kept unsaved rows of
    // the patient shown, who then stays.
    bool bindTo(qlonglong patId);
    bool showAll(const QString &action, bool anotherPatient = false);
    void onPatientMoving();
    void onPatientChanged();
    // The totals of the view shown, after a row was written.
    void refreshTotals();
    // Puts the buttons, the doctor box and the range back to the view shown.
    void showViewControls(const StatementView &view);
    // Loads both lists for the view; false when the user kept unsaved payments instead.
    bool loadLists(const StatementView &view, const QString &action);
    PatientStatement statement() const;
    std::optional<TreatState> checkedState() const;
    // The patient as stored now, whom a row typed here is written with: a rename made since the
    // rows were loaded counts. Throws db::DbError when the patient is gone.
    TreatmentLines::Patient storedPatient(qlonglong patId) const;

    db::Connection &m_conn;
    Binding m_binding;
    qlonglong m_patId = 0;
    bool m_loaded = false;
    StatementView m_shownView;
    QString m_patientName;
    LedgerGrid *m_payments = nullptr;
    CopyGrid *m_lines = nullptr;
    // The patient the listed lines were loaded for, whom typed lines belong to.
    TreatmentLines::Patient m_linesPatient;
    qlonglong m_patNo = 0;
    DbGrid *m_paymentsGrid = nullptr;
    DbGrid *m_linesGrid = nullptr;
    DbNavigator *m_paymentsNavigator = nullptr;
    DbNavigator *m_linesNavigator = nullptr;
};
