#pragma once

#include "patients/SingleRecordEditor.h"

class DateEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "Tooth Info": a patient's root-canal records of one tooth-record marker of the chart. Opened
// by the chart for its patient and the marker's name, which stays in "Tooth No." and selects
// the rows; it keeps to that patient whatever the card shows later. New-record mode belongs to
// each window, so an earlier window cannot unlink it. Closing only hides it.
class TfrmAddToothInfo : public SingleRecordEditor
{
    Q_OBJECT
public:
    static constexpr int FormID = 2002;

    TfrmAddToothInfo(TfrmGlobals &globals, const PatientRef &patient, const QString &toothNo,
                     bool newRecordMode = false, QWidget *parent = nullptr);

    DateEdit *dateBox() const { return cmbDate; }
    QLineEdit *toothNoBox() const { return txtToothNo; }
    QComboBox *canalCountBox() const { return cmbCanalCounts; }
    QComboBox *canalBox(int i) const { return cmbCanal[i]; }        // 0..3
    QLineEdit *canalNoteBox(int i) const { return txtCanalNote[i]; } // 0..3
    QLineEdit *countNoteBox() const { return txtCountNote; }
    QPlainTextEdit *noteBox() const { return txtNote; }

protected:
    void readBoxes(const db::Dataset &rows) override;
    void setDateBoxesToToday() override;
    void clearValueBoxes() override;
    qlonglong writeRow(db::Connection &conn, qlonglong id, const Patient &patient) override;
    void bindReport(reports::Report &report) override;
    void showPatient() override;

private:
    DateEdit *cmbDate = nullptr;
    QLineEdit *txtToothNo = nullptr;
    QComboBox *cmbCanalCounts = nullptr;
    QLineEdit *txtCountNote = nullptr;
    QComboBox *cmbCanal[4] = {};
    QLineEdit *txtCanalNote[4] = {};
    QPlainTextEdit *txtNote = nullptr;
    QLabel *m_patNo = nullptr;
    QLabel *m_firstName = nullptr;
    QLabel *m_lastName = nullptr;
};
