#pragma once

#include <QAbstractItemView>
#include <QImage>
#include <QWidget>

#include <memory>

class CadCanvas;
class ChartController;
class DbGrid;
class DbNavigator;
class LayoutStore;
class QComboBox;
class QLabel;
class QPushButton;
class QCheckBox;
class QSlider;
class QToolButton;
class TfrmAddToothInfo;
class TreatmentPanel;

namespace db {
class Connection;
class Dataset;
}

namespace reports {
class Report;
}

// The dental chart window (identifier 2001, shown as a tab). It takes the current patient of
// the patients dataset when it opens and keeps to that patient: every line, print and window
// it opens (tooth records, payment, work orders) is for it, whatever the card shows later. The
// work is its ChartController's; the canvas MyCAD1 fills the window's width and its height
// sets the zoom. Below the canvas the grid cxGrid2 lists the patient's treatment lines; a click
// on a treatment's copy loads its line into the editing boxes for "Save" and "Delete".
class TfrmDent : public QWidget
{
    Q_OBJECT
public:
    // On the shared data module's connection and patients. Throws std::runtime_error, and
    // makes no window, when the current patient is not a saved one.
    explicit TfrmDent(QWidget *parent = nullptr);
    TfrmDent(db::Connection &connection, const db::Dataset &patients, QWidget *parent = nullptr);
    ~TfrmDent() override;

    static constexpr int Tag = 2001;

    ChartController &controller() { return *m_controller; }
    CadCanvas *MyCAD1 = nullptr;
    QLabel *Label1 = nullptr; // balance of the open period
    QLabel *Label2 = nullptr; // balance of the closed periods
    QLabel *Label3 = nullptr; // total balance
    QLabel *lblFirstDent = nullptr; // LastTooth
    QLabel *lblLastDent = nullptr;  // PrevTooth
    QSlider *zoom = nullptr;
    // Two boxes the window shows that change nothing.
    QCheckBox *ChkPrice0 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    TreatmentPanel *treatments = nullptr; // the treatment buttons, state radios and "Range"

    // The editing boxes of a selected line (doctor, date and shade are the panel's).
    QComboBox *CmbMain = nullptr;
    QComboBox *CmbSub1 = nullptr;
    QComboBox *CmbNote = nullptr;
    QComboBox *CmbPrice = nullptr;

    DbGrid *cxGrid2 = nullptr;
    DbNavigator *navigator = nullptr;

    QPushButton *CmdRefreshFillter = nullptr; // "Refresh One": the checked state's lines
    QPushButton *CmdRefreshAll = nullptr;
    QPushButton *CmdSave = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *CmdPrint = nullptr;
    QPushButton *CmdDesign = nullptr;
    QPushButton *CmdAccounts = nullptr;
    QPushButton *CmdAddPayments = nullptr;
    QPushButton *CmdSetting = nullptr;
    QPushButton *CmdClose = nullptr;
    QToolButton *CmdSaveGrd = nullptr;
    QToolButton *cmdGrdSetup = nullptr;
    LayoutStore *layouts = nullptr;

    // The records of a tooth-record marker in a window of their own, through the gate; null
    // when refused or when the name is no marker's. A click on a marker opens them.
    TfrmAddToothInfo *openToothInfo(const QString &marker);

    // Rebuilds the chart for its patient (also run by the first show).
    void FormShow();
    QStringList shades() const { return m_shades; }

    void CmdSaveClick();
    void CmdDeleteClick();
    void CmdPrintClick();
    void CmdDesignClick();
    void CmdAccountsClick();
    void CmdAddPaymentsClick();
    void CmdSettingClick();
    void CmdCloseClick();

    // The report "Dental.fr3" with the window's datasets, the clinic's logo and, when asked,
    // the chart's picture (Image1).
    void prepareReport(reports::Report &report, bool withChart);
    QString reportPath() const;
    // The chart as printed: the layers "Dent" and "Treat" at 0.7.
    const QImage &Image1() const { return m_image1; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A line edit still typed is written, and the tooth-record windows that go with the chart
    // each settle their typing first.
    // Typing left in the line boxes is saved, discarded or kept, as the user answers.
    void closeEvent(QCloseEvent *event) override;
    // A past line's tick boxes under the lock do not toggle.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate(const db::Dataset &patients);
    void showBalances();
    void showTeeth();
    void showLine();
    void fillSubs(const QString &main);
    void fitCanvas();
    void showZoom();
    void newLineDefaults();
    // The line boxes' texts, and what they were when last filled from a line or emptied.
    QStringList lineBoxTexts() const;
    // Before closing: the line boxes' typing saved, discarded or kept. False to stay.
    bool settleLineBoxes();
    void lockRowEdits();
    // Lets the card and other charts of the patient read the balance again after a write here.
    void noteBalanceChanged();

    std::unique_ptr<ChartController> m_controller;
    QStringList m_shades;
    QImage m_image1;
    bool m_shown = false;
    QAbstractItemView::EditTriggers m_editTriggers;
    QStringList m_filledLineBoxes;
};
