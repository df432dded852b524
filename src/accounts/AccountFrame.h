#pragma once

#include "LedgerKind.h"
#include "SqlWhere.h"
#include "TotalBoxes.h"

#include "core/PermissionGate.h"
#include "widgets/DbNavigator.h"

#include <QWidget>
#include <functional>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

class CopyGrid;
class DateEdit;
class DbGrid;
class LedgerGrid;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
struct StatementTotals;

namespace db {
class Connection;
class Dataset;
}

namespace reports {
class Report;
}

// The frame the account windows are built on: the view box across the top, below it the lists
// and, beside them, the eight total boxes over a column of commands with Close at its foot. A
// window puts its own choices into the view row, fills its lists and commands, and shows its
// figures through showTotals(). The cash book lays its page out itself and has no total boxes.
//
//     viewRow()->addWidget(cmbLab);
//     addRangeToView();
//     QWidget *payments = listBox(QStringLiteral("Payments"));
//     ... fillList(payments, grid, unsavedLabel, navigator);
//     setTotals(new TotalBoxes(QStringLiteral("Works"), QStringLiteral("Descounts"), this));
//     std::tie(CmdPrint, CmdDesign) = addReportCommands(kReport, [this] { CmdPrintClick(); },
//                                                       [this] { CmdDesignClick(); });
//     checkOnClose({m_payments, m_works});
//     layOut({payments, works}, 1);
class AccountFrame : public QWidget
{
    Q_OBJECT
public:
    using Figures = TotalBoxes::Figures;

    // A window's Print and Design commands, as the command column shows them. The user's print
    // right enables both; the program shell gives the gate rights() with the window's other
    // rules.
    struct ReportCommands
    {
        const char *printCaption;
        const char *printName;
        const char *designCaption;
        const char *designName;
        // Design stands above Print.
        bool designFirst = false;

        PermissionGate::ButtonMapping rights(PermissionGate::ButtonMapping others = {}) const;
    };

    // The period the lists are chosen by.
    DateEdit *CmbFDate = nullptr;
    DateEdit *CmbLDate = nullptr;
    // The shown period's figures beside the closed one's; null in the cash book.
    QLineEdit *txtTotEditNew = nullptr;
    QLineEdit *txtTotDep = nullptr;
    QLineEdit *txtTotDel = nullptr;
    QLineEdit *txtBalance = nullptr;
    QLineEdit *txtTotEditOld = nullptr;
    QLineEdit *txtTotDepOld = nullptr;
    QLineEdit *txtTotDelOld = nullptr;
    QLineEdit *txtOldBalance = nullptr;
    QPushButton *CmdClose = nullptr;

protected:
    AccountFrame(const QString &objectName, const QString &title, QWidget *parent);

    // The view box across the top and its row, for the window's own choices; the box is made
    // on the first call.
    QGroupBox *viewBox();
    QHBoxLayout *viewRow();
    // "Treat Dr." and an editable doctor box, into the view row.
    QComboBox *addDoctorBox();
    // "From Date" and "To" with the two pickers, into the view row.
    void addRangeToView();
    // The two pickers, for a window that places them itself.
    void makeRangePickers(QWidget *parent);
    DateRange pickedRange() const;
    // Puts a range into the pickers without their signals: the caller reloads once.
    void setPickedRange(const DateRange &range);
    // The day the day book's and the summary's pickers are stored with, before anything loads.
    static QDate storedPickerDate() { return {2014, 10, 19}; }
    // Fills the doctor box's list and keeps what is typed in it, without its signals.
    static void fillDoctors(QComboBox *box, const QStringList &doctors);

    // A navigator with the buttons the account windows' lists use.
    static DbNavigator *makeNavigator(QWidget *parent,
                                      DbNavigator::Buttons buttons = editingButtons());
    static DbNavigator::Buttons editingButtons();
    // An empty box for one list, with its caption on top when given.
    QWidget *listBox(const QString &caption = {});
    // The grid taking the height, then the mark of unsaved rows (when given) and the navigator.
    static void fillList(QWidget *box, DbGrid *grid, QWidget *unsaved, DbNavigator *navigator);

    void setTotals(TotalBoxes *totals);
    QPushButton *addCommand(const QString &caption, const char *name);
    void addCommandSpacing(int size);
    // The Close button, which closes the window.
    QPushButton *makeCloseButton(QWidget *parent);

    // Where the side column's spare height goes: below the commands, or shared between that
    // space and the total boxes.
    enum class SpareHeight { BelowCommands, SharedWithTotals };

    // Lays the frame out with the lists one above the other; larger takes two parts of the
    // height, the others one (-1: the splitter shares it as the lists ask).
    void layOut(std::initializer_list<QWidget *> lists, int larger,
                SpareHeight spare = SpareHeight::BelowCommands);
    // ... or with the lists in a layout of the window's own.
    void layOut(QLayout *lists, SpareHeight spare = SpareHeight::BelowCommands);

    void showTotals(const Figures &shown, const Figures &old);
    void showTotals(const StatementTotals &totals);

    // A template of the report folder: "Rep/<fileName>".
    static QString reportPath(const QString &fileName);

    // Loads the window's report template and gives it its data.
    using ReportFiller = std::function<void(reports::Report &report)>;
    // The two commands, into the command column (or, with a parent, made for the window to
    // place); a click runs print or design. Returns Print, then Design.
    std::pair<QPushButton *, QPushButton *> addReportCommands(const ReportCommands &commands,
                                                              std::function<void()> print,
                                                              std::function<void()> design);
    std::pair<QPushButton *, QPushButton *> makeReportCommands(const ReportCommands &commands,
                                                               QWidget *parent,
                                                               std::function<void()> print,
                                                               std::function<void()> design);
    // Opens the report fill loads: in its preview, or in the designer. A failure is told.
    void previewReport(const ReportFiller &fill);
    void designReport(const ReportFiller &fill);

    // The lists whose rows are written as each is finished. Before the window closes what is
    // being typed in them is written, and rows the tables refused are offered for dropping:
    // No keeps the window open.
    void checkOnClose(std::initializer_list<CopyGrid *> lists);
    // Writes what is still being typed in those lists. The windows call it from their
    // destructors, while what the lists tell of a written row still exists.
    void postTyping();
    void closeEvent(QCloseEvent *event) override;

    // The laboratory or distributor whose payments a list shows and takes.
    struct PaymentOwner
    {
        LedgerKind kind = LedgerKind::Laboratory;
        qlonglong id = 0;
        QString name;
        QString fullName;
    };

    // A laboratory's or distributor's payments, in box: the grid ("cxGrid1"), its rows and its
    // navigator. A new payment starts as one of owner() at the time: today, its names, open.
    struct PaymentsList
    {
        DbGrid *grid = nullptr;
        LedgerGrid *rows = nullptr;
        DbNavigator *navigator = nullptr;
    };
    PaymentsList addPaymentsList(QWidget *box, db::Connection &conn,
                                 std::function<PaymentOwner()> owner);
    // Lists owner's payments; a listed row without names or doctor is given the owner's.
    static void loadPayments(LedgerGrid *payments, const SqlQuery &query,
                             const PaymentOwner &owner);

private:
    QVBoxLayout *side();
    void layOutBody(QHBoxLayout *body, SpareHeight spare);

    QGroupBox *m_viewBox = nullptr;
    QHBoxLayout *m_viewRow = nullptr;
    TotalBoxes *m_totals = nullptr;
    // The totals column: the total boxes, then the commands.
    QVBoxLayout *m_side = nullptr;
    std::vector<CopyGrid *> m_closeChecked;
};
