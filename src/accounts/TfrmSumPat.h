#pragma once

#include "AccountFrame.h"

#include "db/Dataset.h"

class DbGrid;
class QLineEdit;
class QPushButton;

namespace reports {
class Report;
}

// "Patients Summary Accounts": every patient's treatments, payments and balances of the open
// period, the closed period and in all, with their totals, read once when the window opens.
// The grid's find box narrows the list shown to the patients whose row contains the typed
// text; its grouping gives each group's totals.
class TfrmSumPat : public AccountFrame
{
    Q_OBJECT
public:
    static constexpr int FormID = 6002;
    static constexpr ReportCommands kReport{"Print Report", "CmdPrint", "Repor Design ",
                                            "CmdDesign"};

    explicit TfrmSumPat(QWidget *parent = nullptr);

    void CmdPrintClick();
    void CmdDesignClick();
    void prepareReport(reports::Report &report);
    static QString templatePath();

    DbGrid *grid() const { return m_grid; }

    db::Dataset FDQueryBal;

    QLineEdit *txtFind = nullptr; // the grid's find box
    QPushButton *CmdPrint = nullptr;
    QPushButton *CmdDesign = nullptr;

private:
    DbGrid *m_grid = nullptr;
};
