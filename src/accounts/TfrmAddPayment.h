#pragma once

#include "core/PatientRef.h"
#include "LedgerEntry.h"
#include "db/Dataset.h"

#include <QDialog>
#include <QVariant>
#include <memory>
#include <optional>

namespace db {
class StaleRowError;
}

class DateEdit;
class DbGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace reports {
class Report;
}

// "Add Paymnet": one payment of a patient, new or picked from the patient's list for
// correction. "Save" writes the boxes over the picked payment, keeping its refund and its
// period, or as a new one; "Save New" always as a new payment of the open period. The patient is
// the one the dialog was made for, for the list and for every save.
//
//     TfrmAddPayment::openModal(this, patient);  // through the gate, as the card opens it
class TfrmAddPayment : public QDialog
{
    Q_OBJECT
public:
    static constexpr int FormID = 1004;

    // newRecordMode: the opener's flag, raised while the dialog lives and cleared when it
    // closes. For the shared current patient, or for the patient a window opened it for.
    TfrmAddPayment(QWidget *parent, bool newRecordMode);
    TfrmAddPayment(QWidget *parent, bool newRecordMode, const PatientRef &patient);
    ~TfrmAddPayment() override;

    // Opens the dialog for the patient through the gate: "Save" needs the right to edit,
    // "Print" and "Design" the right to print. Without the right to view, says so and returns
    // QDialog::Rejected.
    static int openModal(QWidget *parent, const PatientRef &patient);

    // Loads a row of the list into the boxes, also the one already current (a click on it).
    void pickPayment(int row);
    void NewRecord();
    void ReadRecord();
    // Saves the boxes and closes; false (after the message) when a box is not a number or the
    // write failed, and the dialog stays open as typed.
    bool SaveRecord();
    void CmdSaveClick();
    void cmdSaveNewClick();
    void cmdPrintClick();
    void CmdDesignClick();

    // The receipt with its datasets, as "Print" previews it.
    void prepareReceipt(reports::Report &report);
    static QString templatePath();

    qlonglong patientId() const { return m_patId; }
    DbGrid *grid() const { return m_grid; }

    db::Dataset FDQueryAccounts;
    // The payment as the boxes were filled from it; none for a new one.
    std::optional<LedgerEntry> m_asRead;
    db::Dataset FDQueryTrDr;
    db::Dataset FDQueryPatient;

    DateEdit *CmbDate = nullptr;
    QLineEdit *txtDep = nullptr;
    QLineEdit *txtDel = nullptr;
    QLineEdit *txtNo = nullptr;
    QComboBox *CmbTrDr = nullptr;
    QLineEdit *txtNote = nullptr;
    QLineEdit *TxtID = nullptr;
    QLabel *txtPatNo = nullptr;
    QLabel *txtFirstName = nullptr;
    QLabel *txtLastName = nullptr;
    QPushButton *CmdSave = nullptr;
    QPushButton *cmdSaveNew = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *CmdDesign = nullptr;
    QPushButton *Button2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void buildWindow();
    // A save refused because the payment changed or went elsewhere since it was read: says so,
    // and on Yes fills the boxes from the payment as stored now.
    void offerReread(qlonglong id, const db::StaleRowError &stale);
    void DataSourceAccountsDataChange();
    void fail(const QString &text);

    qlonglong m_patId = 0;
    QString m_patientName;
    bool m_newRecordMode = false;
    DbGrid *m_grid = nullptr;
};
