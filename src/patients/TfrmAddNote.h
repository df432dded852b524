#pragma once

#include "SingleRecordEditor.h"

class DateEdit;
class QLabel;
class QPlainTextEdit;

// "genral Note": the current patient's dated notes. Opened by the patient card's "Add Note",
// normally in new-record mode; closing only hides it.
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

private:
    void showPatient();

    DateEdit *cmbDate = nullptr;
    QPlainTextEdit *txtNote = nullptr;
    QLabel *m_patNo = nullptr;
    QLabel *m_firstName = nullptr;
    QLabel *m_lastName = nullptr;
};
