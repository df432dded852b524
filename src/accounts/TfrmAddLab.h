#pragma once

#include "treatment/WorkOrders.h"

#include "core/PatientRef.h"
#include "db/Dataset.h"

#include <QDialog>
#include <optional>

class DateEdit;
class DbGrid;
class DbNavigator;
class LookupCombo;
class QLabel;
class QLineEdit;
class QPushButton;

namespace db {
class StaleRowError;
}

// "Add Labratory Work": one laboratory work order, read into the boxes, changed ("Save") or
// stored as a new order of the same patient ("Save New"), after which the window shows the new
// order. Beside it the patient's orders, which can be corrected in place; a double click loads
// one into the boxes. The window keeps to the patient of the order it shows (before any order,
// the one current when it opened), whatever the card is on by then.
//
//     TfrmAddLab editor(parent);
//     editor.TxtID->setText(QString::number(orderId));   // the order of a treatment line
//     editor.exec();
class TfrmAddLab : public QDialog
{
    Q_OBJECT
public:
    static constexpr int FormID = 1004;

    explicit TfrmAddLab(QWidget *parent = nullptr);
    ~TfrmAddLab() override;

    // Loads the order named by TxtID ("0": the order loaded last) into the boxes.
    void ReadRecord();
    // Writes the boxes over the order named by TxtID, or as a new order when it is 0, and says
    // so. False (after the message) when a box does not hold a number, a new order would have
    // no patient, or the write failed; then nothing is written.
    bool SaveRecord();
    void NewRecord();
    void CmdSaveClick();
    void cmdSaveNewClick();
    void Button2Click();
    void cxGrid1DBTableView1DblClick();

    // The order loaded last, as stored when it was loaded.
    const std::optional<WorkOrders::Order> &loaded() const { return m_loaded; }

    db::Dataset FDQueryLabs;
    db::Dataset FDQueryWorks1; // the current patient's orders

    DateEdit *CmbDate = nullptr;
    DateEdit *CmbGetDate = nullptr;
    QLineEdit *txtWorkTxt = nullptr;
    QLineEdit *txtDentName = nullptr;
    QLineEdit *TxtDentCount = nullptr;
    QLineEdit *txtLabprice = nullptr;
    LookupCombo *cmbLab = nullptr;
    QLineEdit *txtNote = nullptr;
    QLineEdit *TxtID = nullptr;
    QLineEdit *txtEditID = nullptr;
    QLineEdit *txtUnitPrice = nullptr;
    QLabel *PatNO = nullptr;
    QLabel *FirstName = nullptr;
    QLabel *LastName = nullptr;
    DbGrid *cxGrid1 = nullptr;
    DbNavigator *navWorks = nullptr;
    QPushButton *CmdSave = nullptr;
    QPushButton *cmdSaveNew = nullptr;
    QPushButton *Button2 = nullptr;

protected:
    // However the dialog ends, an order still being typed in the grid is posted first; a
    // refused one keeps the dialog open.
    void done(int result) override;

private:
    void buildWindow();
    // The patient the window shows and writes for, with that patient's orders in the grid.
    void bindPatient(qlonglong patId);
    void fail(const QString &text);
    // After a save refused because the order changed elsewhere since it was read: says what
    // it holds now and offers to read it again.
    void offerReread(qlonglong id, const db::StaleRowError &stale);

    PatientRef m_patient;
    std::optional<WorkOrders::Order> m_loaded;
    bool m_reading = false;
};
