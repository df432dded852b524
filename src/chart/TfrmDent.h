#pragma once

#include <QWidget>

#include <memory>

class CadCanvas;
class ChartController;
class QLabel;
class QPushButton;
class TfrmAddToothInfo;
class TreatmentPanel;

namespace db {
class Connection;
class Dataset;
}

// The dental chart window (identifier 2001, shown as a tab). It takes the current patient of
// the patients dataset when it is first shown and leaves the work to its ChartController; the
// canvas MyCAD1 fills the window's width and its height sets the zoom.
class TfrmDent : public QWidget
{
    Q_OBJECT
public:
    // On the shared data module's connection and patients.
    explicit TfrmDent(QWidget *parent = nullptr);
    TfrmDent(db::Connection &connection, db::Dataset &patients, QWidget *parent = nullptr);
    ~TfrmDent() override;

    static constexpr int Tag = 2001;

    ChartController &controller() { return *m_controller; }
    CadCanvas *MyCAD1 = nullptr;
    QLabel *Label1 = nullptr; // balance of the open period
    QLabel *Label2 = nullptr; // balance of the closed periods
    QLabel *Label3 = nullptr; // total balance
    TreatmentPanel *treatments = nullptr; // the treatment buttons, state radios and "Range"

    QPushButton *CmdRefreshFillter = nullptr; // "Refresh One": the checked state's lines
    QPushButton *CmdRefreshAll = nullptr;

    // The records of a tooth-record marker in a window of their own, through the gate; null
    // when refused or when the name is no marker's. A double click on a marker opens them.
    TfrmAddToothInfo *openToothInfo(const QString &marker);

    // Takes the patient and rebuilds the chart (also run by the first show).
    void FormShow();
    QStringList shades() const { return m_shades; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void showBalances();
    void fitCanvas();

    db::Dataset &m_patients;
    std::unique_ptr<ChartController> m_controller;
    QStringList m_shades;
    bool m_shown = false;
};
