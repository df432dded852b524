#pragma once

#include "AccountFrame.h"
#include "DayBook.h"

#include "db/Dataset.h"


class DbGrid;
class LedgerJournal;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace reports {
class Report;
}

// "Daily Account", the day book: the ledger rows of every owner and the treatment lines of
// every patient within a range, of a treatment state and a doctor, with the clinic's totals
// and balances of the open and the closed period. Both lists are edited in place; rows typed
// here belong to the current patient.
class TfrmDayAcc : public AccountFrame
{
    Q_OBJECT
public:
    static constexpr int FormID = 6001;
    static constexpr ReportCommands kReport{"Print Report", "CmdPrint", "Repor Design ",
                                            "CmdDesign"};

    explicit TfrmDayAcc(QWidget *parent = nullptr);
    ~TfrmDayAcc() override;

    // The loader: the range from the oldest stored row to tomorrow, the doctors, then DoSum.
    void DataSourcePatientsDataChange();
    void DoSum();
    void CmdPrintClick();
    void CmdDesignClick();
    void prepareReport(reports::Report &report);
    static QString templatePath();

    DayBookView currentView() const;
    LedgerJournal *payments() const { return m_payments; }
    db::Dataset *FDQueryDep() const;
    DbGrid *paymentsGrid() const { return m_paymentsGrid; }
    DbGrid *linesGrid() const { return m_linesGrid; }

    db::Dataset FDQueryEdit;

    QRadioButton *Opt0 = nullptr;
    QRadioButton *Opt1 = nullptr;
    QRadioButton *Opt2 = nullptr;
    QRadioButton *Opt3 = nullptr;
    QRadioButton *Opt4 = nullptr;
    QRadioButton *Opt5 = nullptr;
    QRadioButton *OptAll = nullptr;
    QComboBox *CmbPlan = nullptr;
    QPushButton *CmdPrint = nullptr;
    QPushButton *CmdDesign = nullptr;

private:
    void buildWindow();
    void onLineAppended(int row);
    void onPatientChanged();
    // Reads the lines again after other windows wrote lines, unless one is being typed.
    void rereadLines();
    // The clinic's totals of the range and doctor, whichever state is listed.
    void showTotals();
    void showTotals(const DayBookView &view, const StatementTotals &totals);


    db::Connection &m_conn;
    LedgerJournal *m_payments = nullptr;
    DbGrid *m_paymentsGrid = nullptr;
    DbGrid *m_linesGrid = nullptr;
    qlonglong m_patId = -1;
    // Whose the payments typed into the listed rows are, as they were loaded.
    qlonglong m_newRowsPatId = 0;
    QString m_newRowsName;
    QString m_newRowsDoctor;
    bool m_lineEditing = false;
    bool m_linesRereadDue = false;
    // What the total boxes were worked out for; a line written since makes them due again.
    bool m_totalsShown = false;
    QString m_totalsDoctor;
    DateRange m_totalsRange;
};
