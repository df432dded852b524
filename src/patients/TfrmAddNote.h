#pragma once

#include "SingleRecordEditor.h"

class DateEdit;
class QLabel;
class QPlainTextEdit;

// "genral Note": a patient's dated notes. Opened by the patient card's "Add Note" for the card's
// patient, normally in new-record mode, and going with the card to the next patient it shows;
// closing only hides it.
class TfrmAddNote : public SingleRecordEditor
{
    Q_OBJECT
public:
    static constexpr int FormID = 1007;

    explicit TfrmAddNote(TfrmGlobals &globals, bool newRecordMode, QWidget *parent = nullptr);

    DateEdit *dateBox() const { return cmbDate; }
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
    QPlainTextEdit *txtNote = nullptr;
    QLabel *m_patNo = nullptr;
    QLabel *m_firstName = nullptr;
    QLabel *m_lastName = nullptr;
};
