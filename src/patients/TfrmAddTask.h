#pragma once

#include "AppointmentRecord.h"
#include "db/Dataset.h"

#include <QDialog>
#include <QVariant>

class DbGrid;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

// The appointment editor, run modally for each new or edited appointment. It attaches a patient
// picked from its patient list (whose name becomes the caption) and sets the times, note,
// location and label colour. A name typed in "Patient Name" is only the caption. A new
// appointment is offered the card's patient; the offer holds while "Patient Name" still shows
// that patient's name, so a booking whose name is replaced by another is nobody's until a
// patient is picked. "Save" accepts the appointment as shown; "Close" leaves it unchanged.
//
// Its patient list holds at most listedPatients rows, read again as its filter row is typed
// in: the most recently selected patients and the current one, or the patients that match.
class TfrmAddTask : public QDialog
{
    Q_OBJECT
public:
    static constexpr int FormID = 2005;
    static constexpr int listedPatients = 200;

    // currentPatId: the patient current on the card, attached to an appointment without caption.
    TfrmAddTask(db::Connection &conn, const AppointmentRecord &event, const QVariant &currentPatId,
                QWidget *parent = nullptr);

    // The appointment as edited so far.
    const AppointmentRecord &record() const { return m_event; }

    db::Dataset FDQueryPatients;
    QLineEdit *txtPaName;
    DbGrid *cxGrid1;
    QTableView *cxGrid1DBTableView1;
    QLineEdit *txtFirstName; // the patient list's filter row
    QLineEdit *txtLastName;
    QLineEdit *txtFatherName;
    QDateTimeEdit *dtStart;
    QDateTimeEdit *dtFinish;
    QLineEdit *txtLocation;
    QComboBox *cmbLabel;
    QPlainTextEdit *txtMessage;
    QComboBox *cmbDr; // "Dr.": offers the doctors; the appointment does not keep it
    QPushButton *Button2; // "Save"
    QPushButton *Button1; // "Close"

    void cxGrid1DBTableView1CellClick(int row);
    void txtPaNameChange(const QString &text);
    void Button2Click();
    void Button1Click();

private:
    void FormShow(const QVariant &currentPatId);
    void readPatients();
    // The list's current patient becomes the appointment's: its name and its PatID.
    void pickCurrentRow();

    AppointmentRecord m_event;
    QVariant m_currentPatId;
    // The card's patient offered to a new appointment, and the name it was offered under;
    // Null once the user picks a patient.
    QVariant m_offeredPatId;
    QString m_offeredName;
};
