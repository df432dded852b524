#pragma once

#include "AppointmentStore.h"

#include <QDate>
#include <QDateTime>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;
class QTimeEdit;
class Scheduler;
class TfrmAddTask;
namespace db {
class Connection;
class Dataset;
}

// The scheduler tab: the appointments of Tasks in a day view over several days, with the working
// hours and time scale of Main.ini [App]. Every new or edited appointment goes through the
// appointment editor first and is written at once; moves and resizes are written as dropped.
// A write changes only what the editor or the drop changed, over the booking as it was read;
// when another desk changed those values meanwhile nothing is written, the user is told what the
// booking holds now, and the editor opens again, on the typing or on the booking as stored.
// Only the days shown are read, and they are read again whenever other days are shown.
class TfrmAppointment : public QWidget
{
    Q_OBJECT
public:
    static constexpr int FormID = 2004;
    static constexpr int openingDays = 5;

    struct Context
    {
        db::Connection *conn = nullptr;
        db::Dataset *patients = nullptr; // its current row is the current patient; may be null
        QString appFolder;               // where Main.ini is
        QDate today = QDate::currentDate();
    };

    // On the shared data module's connection and patient list, with the program's Main.ini.
    explicit TfrmAppointment(QWidget *parent);
    explicit TfrmAppointment(const Context &context, QWidget *parent = nullptr);
    ~TfrmAppointment() override;

    // How the appointment editor is run; by default modally. Returns true when it was accepted.
    using EditorRunner = std::function<bool(TfrmAddTask &)>;
    void setEditorRunner(EditorRunner runner) { m_runEditor = std::move(runner); }

    Scheduler *Scheduler1;
    QTimeEdit *CmbOpen;   // "Open Hour"
    QTimeEdit *cmbClose;  // "Close Hour"
    QCheckBox *ChkViewW;  // "View Work Time Only"
    QPushButton *CmdClose;
    // Never shown; the gate enables them with the right to print.
    QPushButton *CmdPrint;
    QPushButton *CmdDesign;

    AppointmentStore &store() { return *m_store; }

    // Each returns false when nothing was written (editor closed, row gone, error shown).
    bool createAppointment(const QDateTime &start, const QDateTime &finish);
    bool editAppointment(qlonglong id);
    bool changeAppointmentTimes(qlonglong id, const QDateTime &start, const QDateTime &finish);
    bool deleteAppointment(qlonglong id);
    // Reads the days shown again, keeping the selected appointment selected.
    void refresh();

    // Writes the settings and closes; hours that close before they open are refused with a
    // message, and the window stays open with nothing written.
    void CmdCloseClick();

private:
    void FormCreate(const QDate &today);
    void readSettings();
    bool runEditor(AppointmentRecord &record);
    QVariant currentPatId() const;
    void showError(const QString &text);

    Context m_context;
    std::unique_ptr<AppointmentStore> m_store;
    EditorRunner m_runEditor;
};
