#pragma once

#include "AccountFrame.h"

#include "db/Dataset.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class DbGrid;
class LayoutStore;
class LedgerJournal;
class QCalendarWidget;
class QComboBox;
class QTabWidget;

// "Clinic Account", the clinic cash book: every ledger row of a range of days, whoever owns
// it, where the clinic's own income and expense entries are typed against the account names
// of table Acc; with all ledger rows, the balance of each account name and the account names
// on pages of their own; the pages over the whole ledger are read when first shown.
//
//     WindowRequests::open({WindowRequest::Window::TfrmClinicAcc}, mainForm, tabHost);
class TfrmClinicAcc : public AccountFrame
{
    Q_OBJECT
public:
    static constexpr int FormID = 3001;

    explicit TfrmClinicAcc(QWidget *parent = nullptr);
    ~TfrmClinicAcc() override;

    // Reloads the journal for the range.
    void DoSum();
    // Reads a page over the whole ledger the first time it is shown.
    void showPage(int page);
    void MonthCalendar1Click(const QDate &day);
    // The look-ups of the journal's "Account Name" and "Note" cells of a row, run when the
    // typed text is committed (Enter or Tab). The completion goes into that row, wherever the
    // grid's current row is by then.
    void lookupAccountName(int row);
    void lookupNote(int row);

    LedgerJournal *journal() const { return m_journal; }
    LedgerJournal *allRows() const { return m_allRows; }
    db::Dataset *FDMemTableAcc() const;
    DbGrid *journalGrid() const { return m_journalGrid; }

    // Picks one of several matches; nullopt when the user cancels. Tests put their own here.
    std::function<std::optional<QString>(QWidget *parent, const QStringList &items)> chooseFrom;

    db::Dataset FDQueryBalance;
    db::Dataset FDQueryAccounts;

    QCalendarWidget *MonthCalendar1 = nullptr;
    QComboBox *CmbPlan = nullptr;
    QTabWidget *pages = nullptr;

private:
    void buildWindow();
    QWidget *buildJournalPage();
    QWidget *buildSummaryPage();
    QWidget *buildBalancePage();
    QWidget *buildAccountsPage();
    void onRowAppended(int row);
    void onCellCommitted(int row, const QString &field);
    // Sets values of the journal row with this key, which becomes the current row (the row
    // left is posted through the grid first) and stays in edit. False when the row is gone or
    // the row left could not be posted.
    bool setRowValues(const QVariant &key, const QVariantMap &values);

    db::Connection &m_conn;
    LedgerJournal *m_journal = nullptr;
    LedgerJournal *m_allRows = nullptr;
    DbGrid *m_journalGrid = nullptr;
    DbNavigator *m_journalNavigator = nullptr;
    LayoutStore *m_layouts = nullptr;
    QWidget *m_summaryPage = nullptr;
    QWidget *m_balancePage = nullptr;
    bool m_summaryLoaded = false;
    bool m_lookingUp = false;
    // The current journal row's note when its edit began; none while no row is edited.
    std::optional<QVariant> m_noteAtEdit;
};
