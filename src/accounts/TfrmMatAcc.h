#pragma once

#include "AccountFrame.h"
#include "DistributorAccount.h"

#include "db/Dataset.h"

#include <functional>
#include <optional>

class CopyGrid;
class DbGrid;
class LedgerGrid;
class LookupCombo;
class QModelIndex;
class QPushButton;
class QRadioButton;

namespace reports {
class Report;
}

// "Distributer Account": one distributor's material lines and payments for a period, with the
// totals of both periods and the balance owed. Lines and payments are edited in place and
// written to their tables as each row is finished; a typed code or name fills the line from
// the latest purchase of that material.
//
//     WindowRequests::open({WindowRequest::Window::TfrmMatAcc}, mainForm, tabHost);
class TfrmMatAcc : public AccountFrame
{
    Q_OBJECT
public:
    static constexpr int FormID = 4001;
    static constexpr ReportCommands kReport{"Print", "CmdPrint", "Design", "CmdDesign", true};

    explicit TfrmMatAcc(QWidget *parent = nullptr);
    ~TfrmMatAcc() override;

    // Loads the lines and payments of the chosen view, then the totals.
    void DoView();
    // The eight boxes for the distributor and range shown.
    void DoSum();
    void CmdNewClick();
    void cmdDeleteClick();
    void CmdPrintClick();
    void CmdDesignClick();
    // Fills the current line from an earlier purchase of the typed code or name.
    void lookUpCode();
    void lookUpName();

    void prepareReport(reports::Report &report);
    static QString templatePath();

    // The distributor whose rows are shown, printed and typed; 0 when there is none.
    qlonglong distributorId() const { return m_ordId; }

    // Picks one of several material names; nullopt when the user cancels. Tests put their own
    // here.
    std::function<std::optional<QString>(QWidget *parent, const QStringList &names)> chooseName;

    LedgerGrid *payments() const { return m_payments; }
    CopyGrid *lines() const { return m_lines; }
    db::Dataset *FDMemTableDep() const;
    db::Dataset *FDMemTableEdit() const;
    DbGrid *paymentsGrid() const { return m_paymentsGrid; }
    DbGrid *linesGrid() const { return m_linesGrid; }

    db::Dataset FDQueryOrders;

    LookupCombo *cmbOrders = nullptr;
    QRadioButton *Opt0 = nullptr;
    QRadioButton *Opt1 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QPushButton *CmdNew = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *CmdPrint = nullptr;
    QPushButton *CmdDesign = nullptr;

private:
    void buildWindow();
    void chooseDistributor(const QVariant &key);
    void reopenDistributors(qlonglong show);
    void showDistributorInCombo();
    // Puts the distributor box, the view and the range back to what the lists show.
    void showShownView();
    // The distributor the lists show, as its new payments name it.
    PaymentOwner shownDistributor() const;
    void fillLineDefaults(db::Dataset &rows);
    void onColumnLeft(const QModelIndex &current, const QModelIndex &previous);
    void onLineChanged(int row);
    void rememberTyped();
    // Fills line row, while it is still the current line, from the latest line named name.
    void fillNamed(int row, const QString &name, std::optional<qlonglong> ordId);
    QString distributorText(const QString &field) const;

    db::Connection &m_conn;
    // What the lists were loaded for: rows typed there belong to it until a reload succeeds.
    qlonglong m_ordId = 0;
    QString m_orderName;
    QString m_orderFullName;
    QRadioButton *m_shownOption = nullptr;
    DateRange m_shownRange;
    LedgerGrid *m_payments = nullptr;
    CopyGrid *m_lines = nullptr;
    DbGrid *m_paymentsGrid = nullptr;
    DbGrid *m_linesGrid = nullptr;
    DbNavigator *m_paymentsNavigator = nullptr;
    DbNavigator *m_linesNavigator = nullptr;
    // The code and name of the current line as last seen, to tell what the user typed.
    int m_typedRow = -1;
    QString m_typedCode;
    QString m_typedName;
    bool m_filling = false;
    bool m_followingLines = false;
};
