#pragma once

#include "AccountFrame.h"
#include "LabAccount.h"

#include "db/Dataset.h"

class CopyGrid;
class DbGrid;
class LedgerGrid;
class LookupCombo;
class QPushButton;
class QRadioButton;

namespace reports {
class Report;
}

// "Labrotary Account": one laboratory's payments and work orders for a period, with the
// totals and the balance owed. Payments and work orders are edited in place and written to
// their tables as each row is finished; new payments are ledger rows of the laboratory kind.
//
//     WindowRequests::open({WindowRequest::Window::TfrmLabAcc}, mainForm, tabHost);
class TfrmLabAcc : public AccountFrame
{
    Q_OBJECT
public:
    static constexpr int FormID = 4002;
    static constexpr ReportCommands kReport{"Report Print", "CmdPrint", "Report Design",
                                            "CmdDesign", true};

    explicit TfrmLabAcc(QWidget *parent = nullptr);
    ~TfrmLabAcc() override;

    // Reloads both grids and the eight boxes for the chosen laboratory, period and view.
    void DoSum();
    // "View All": the period widened to the laboratory's first and last rows.
    void RadioButton1Click();
    void CmdNewClick();
    void CmdLabSetupClick();
    void CmdPrintClick();
    void CmdDesignClick();

    void prepareReport(reports::Report &report);
    static QString templatePath();

    // The laboratory whose rows are shown, printed and typed; 0 when there is none.
    qlonglong labId() const { return m_labId; }
    // The period the radio buttons choose: closed for "Works Old" and "Not Finished".
    PostState shownPeriod() const;

    LedgerGrid *payments() const { return m_payments; }
    CopyGrid *works() const { return m_works; }
    db::Dataset *FDMemTableDep() const;
    db::Dataset *FDMemTableEdit() const;
    DbGrid *paymentsGrid() const { return m_paymentsGrid; }
    DbGrid *worksGrid() const { return m_worksGrid; }

    db::Dataset FDQueryLabs;
    db::Dataset FDQueryLabs2;

    LookupCombo *cmbLab = nullptr;
    QRadioButton *Opt0 = nullptr;
    QRadioButton *Opt1 = nullptr;
    QRadioButton *Opt2 = nullptr;
    QRadioButton *Opt3 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QPushButton *CmdNew = nullptr;
    QPushButton *CmdDelete = nullptr;
    QPushButton *CmdLabSetup = nullptr;
    QPushButton *CmdPrint = nullptr;
    QPushButton *CmdDesign = nullptr;

Q_SIGNALS:
    // "Labrotary Setup": the program shell opens the laboratories' set-up beside this window,
    // without the permission gate of its own command.
    void labSetupRequested();

private:
    void buildWindow();
    void chooseLab(const QVariant &key);
    void showLabInCombo();
    // Puts the laboratory box, the view and the period back to what the lists show.
    void showShownView();
    // The shown laboratory's totals for the shown view and period, after a row was written.
    void refreshTotals();
    // The laboratory the lists show, as its new payments name it.
    PaymentOwner shownLab() const;
    void fillWorkDefaults(db::Dataset &rows);
    void showTotals(const LabAccountTotals &totals);
    QString labText(const QString &field) const;

    db::Connection &m_conn;
    // What the lists were loaded for: rows typed there belong to it until a reload succeeds.
    qlonglong m_labId = 0;
    QString m_labName;
    QString m_labFullName;
    QRadioButton *m_shownOption = nullptr;
    DateRange m_shownRange;
    LedgerGrid *m_payments = nullptr;
    CopyGrid *m_works = nullptr;
    DbGrid *m_paymentsGrid = nullptr;
    DbGrid *m_worksGrid = nullptr;
    DbNavigator *m_paymentsNavigator = nullptr;
    DbNavigator *m_worksNavigator = nullptr;
};
