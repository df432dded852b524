/*
 * Builds the scheduler window: a day view over openingDays days, with a bar for the opening and
 * closing hours, a "View Work Time Only" box and Close. Construction first reads the hour and
 * time-scale settings, then opens an AppointmentStore on the context's connection and loads the
 * days shown; every later change of shown days reloads them through refresh. Create, edit, move
 * and delete requests from the day view each start from the store, run the editor through
 * runEditor where needed, write, then refresh and reselect. Any failure shows a message and
 * reloads the view. Close checks the hours, writes the settings and deletes the window.
 */
#include "TfrmAppointment.h"

#include "widgets/StaleRecordPrompt.h"
#include "TfrmAddTask.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/StaleRowError.h"
#include "widgets/Prompts.h"
#include "widgets/Scheduler.h"
#include "widgets/SchedulerDayView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Without the global data module, conn and patients stay null, so FormCreate reports the database
// as not open and no store is made; today keeps its default, the current date.
TfrmAppointment::Context sharedContext()
{
    TfrmAppointment::Context context;
    if (TfrmGlobals *globals = TfrmGlobals::instance()) {
        context.conn = &globals->FDMyCN;
        context.patients = &globals->FDQueryPatients;
    }
    context.appFolder = LoginContext::instance().AppFolder;
    return context;
}

// "the appointment of Ann Lee on 01/06/2024 09:00", as the user knows it.
QString described(const AppointmentRecord &record)
{
    // The date follows the user's locale and the time is always 24-hour; a caption of only blanks
    // counts as none, so the sentence then leaves the name out.
    const QString when = QLocale().toString(record.start().date(), QLocale::ShortFormat)
                         + QStringLiteral(" ")
                         + record.start().time().toString(QStringLiteral("HH:mm"));
    return record.caption().trimmed().isEmpty()
               ? QStringLiteral("the appointment on %1").arg(when)
               : QStringLiteral("the appointment of %1 on %2").arg(record.caption().trimmed(),
                                                                   when);
}

// A column of Tasks under the editor's caption for it.
QString columnCaption(const QString &column)
{
    // Used by the stale-row prompt to name changed columns as the editor's fields; names match
    // case-insensitively, so "patid" gives "Patient", and any column not listed comes back as
    // given.
    static const std::pair<const char *, const char *> captions[] = {
        {"Caption", "Patient Name"}, {"Start", "Start"},  {"Finish", "Finish"},
        {"Location", "Location"},    {"LabelColor", "Label"}, {"Message", "Note"},
        {"PatID", "Patient"}};
    for (const auto &[name, caption] : captions) {
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(caption);
    }
    return column;
}

} // namespace

TfrmAppointment::TfrmAppointment(QWidget *parent) : TfrmAppointment(sharedContext(), parent)
{
}

// Members are initialised in declaration order and the widgets are declared before m_context;
// FormCreate runs last because it needs both the widgets and the connections made below.
TfrmAppointment::TfrmAppointment(const Context &context, QWidget *parent)
    : QWidget(parent),
      Scheduler1(new Scheduler(this)),
      CmbOpen(new QTimeEdit(this)),
      cmbClose(new QTimeEdit(this)),
      ChkViewW(new QCheckBox(QStringLiteral("View Work Time Only"), this)),
      CmdClose(new QPushButton(QStringLiteral("Close"), this)),
      CmdPrint(new QPushButton(QStringLiteral("طباعة"), this)),
      CmdDesign(new QPushButton(QStringLiteral("تصميم الطباعة"), this)),
      m_context(context)
{
    CmdPrint->setObjectName(QStringLiteral("CmdPrint"));
    CmdDesign->setObjectName(QStringLiteral("CmdDesign"));
    CmdPrint->hide();
    CmdDesign->hide();
    setWindowTitle(QStringLiteral("Scheduler"));
    // Closing the window frees it, so nothing may keep a pointer to it past close.
    setAttribute(Qt::WA_DeleteOnClose);
    // Working hours are whole hours.
    CmbOpen->setDisplayFormat(QStringLiteral("HH"));
    cmbClose->setDisplayFormat(QStringLiteral("HH"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Open Hour"), this));
    bar->addWidget(CmbOpen);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Close Hour"), this));
    bar->addWidget(cmbClose);
    bar->addSpacing(12);
    bar->addWidget(ChkViewW);
    bar->addStretch(1);
    bar->addWidget(CmdClose);

    auto *layout = new QVBoxLayout(this);
    // The stretch factor 1 gives the scheduler all spare height; the bar keeps its natural height.
    layout->addWidget(Scheduler1, 1);
    layout->addLayout(bar);

    SchedulerDayView *view = Scheduler1->dayView();
    // Each day-view request goes to a handler that returns whether anything was written.
    connect(view, &SchedulerDayView::createRequested, this, &TfrmAppointment::createAppointment);
    connect(view, &SchedulerDayView::editRequested, this, &TfrmAppointment::editAppointment);
    connect(view, &SchedulerDayView::changeRequested, this,
            &TfrmAppointment::changeAppointmentTimes);
    connect(view, &SchedulerDayView::deleteRequested, this, &TfrmAppointment::deleteAppointment);
    connect(CmdClose, &QPushButton::clicked, this, &TfrmAppointment::CmdCloseClick);

    FormCreate(context.today);
}

TfrmAppointment::~TfrmAppointment() = default;

void TfrmAppointment::FormCreate(const QDate &today)
{
    // The settings first: the days are laid out in the time scale and hours they give.
    try {
        // A settings failure only shows a message; the view keeps its defaults and the store is
        // still opened below.
        readSettings();
    } catch (const std::exception &error) {
        showError(QString::fromStdString(error.what()));
    }
    try {
        if (!m_context.conn)
            throw db::DbError(QStringLiteral("The database is not open."));
        // m_store stays null when this fails, and every handler and refresh then returns early.
        m_store = std::make_unique<AppointmentStore>(*m_context.conn);
        SchedulerDayView *view = Scheduler1->dayView();
        Scheduler1->setDays(today, openingDays);
        // The work start and the time scale are multiplied by 60000, so both are taken as minutes
        // and turned into milliseconds after today's midnight: a start of 480 with a scale of 15
        // selects 08:00 to 08:15.
        const qint64 start = qint64(view->workHours().start) * 60000;
        view->selectSlots(SchedulerGeometry::wallClock(today, start),
                          SchedulerGeometry::wallClock(today, start + view->timeScale() * 60000));
        // Connected only after the first setDays, so the first load is the single explicit refresh
        // below.
        connect(Scheduler1, &Scheduler::daysChanged, this, &TfrmAppointment::refresh);
        refresh();
    } catch (const std::exception &error) {
        showError(QString::fromStdString(error.what()) + QStringLiteral("      ن"));
    }
}

void TfrmAppointment::readSettings()
{
    const AppSettings settings(m_context.appFolder);
    // Minutes are dropped and an invalid time becomes midnight: 08:30 gives 08:00.
    const auto wholeHour = [](const QTime &time) {
        return time.isValid() ? QTime(time.hour(), 0) : QTime(0, 0);
    };
    CmbOpen->setTime(wholeHour(settings.openHour()));
    cmbClose->setTime(wholeHour(settings.closeHour()));
    ChkViewW->setChecked(settings.workTime());
    SchedulerDayView *view = Scheduler1->dayView();
    // appLingth is used only while timeScal is nonzero; otherwise the default scale applies.
    view->setTimeScale(settings.timeScal() != 0 ? settings.appLingth()
                                                : SchedulerGeometry::defaultTimeScale);
    // The view takes the rounded times from the boxes, so view and boxes agree.
    view->setWorkHours(CmbOpen->time(), cmbClose->time());
    view->setWorkTimeOnly(ChkViewW->isChecked());
}

void TfrmAppointment::refresh()
{
    if (!m_store)
        return;
    try {
        const QDate first = Scheduler1->firstDay();
        // Loads from the first shown day to dayCount days later; with five days from a Monday the
        // range ends on Saturday.
        Scheduler1->dayView()->setEvents(
            m_store->loadEvents(first, first.addDays(Scheduler1->dayCount())));
    } catch (const std::exception &error) {
        showError(QString::fromStdString(error.what()));
    }
}

QVariant TfrmAppointment::currentPatId() const
{
    const db::Dataset *patients = m_context.patients;
    // No list, an inactive list or no current row all give a null id, so the editor offers no
    // patient.
    if (!patients || !patients->isActive() || patients->currentRow() < 0)
        return {};
    return patients->value(QStringLiteral("PatID"));
}

bool TfrmAppointment::runEditor(AppointmentRecord &record)
{
    TfrmAddTask editor(*m_context.conn, record, currentPatId(), this);
    // A runner set with setEditorRunner replaces the modal exec; the record is copied back only on
    // acceptance, so a closed editor leaves the caller's record as it was.
    const bool accepted = m_runEditor ? m_runEditor(editor) : editor.exec() == QDialog::Accepted;
    if (accepted)
        record = editor.record();
    return accepted;
}

bool TfrmAppointment::createAppointment(const QDateTime &start, const QDateTime &finish)
{
    if (!m_store)
        return false;
    try {
        AppointmentRecord record =
            AppointmentRecord::newAppointment(m_store->columns(), start, finish);
        // Zero marks that no stored appointment is being edited; editAppointment sets the real id
        // instead.
        LoginContext::instance().EditedEvent = 0;
        if (!runEditor(record))
            return false;
        // insert gives the new row's id, used to reselect it after the reload.
        const qlonglong id = m_store->insert(record);
        refresh();
        Scheduler1->dayView()->selectEvent(id);
        return true;
    } catch (const std::exception &error) {
        showError(QString::fromStdString(error.what()));
        // Reloading after a failure makes the view show what the store holds, not what was dropped
        // or typed.
        refresh();
        return false;
    }
}

bool TfrmAppointment::editAppointment(qlonglong id)
{
    if (!m_store)
        return false;
    try {
        // The row is read afresh; a row already gone reloads the view and writes nothing.
        std::optional<AppointmentRecord> asRead = m_store->read(id);
        if (!asRead) {
            refresh();
            return false;
        }
        LoginContext::instance().EditedEvent = id;
        AppointmentRecord record = *asRead;
        // The editor runs again until a write succeeds, the user closes it, or the row is gone.
        for (;;) {
            if (!runEditor(record))
                return false;
            try {
                // Only what was changed in the editor, over the booking as it was read.
                m_store->update(record, *asRead);
                break;
            } catch (const db::StaleRowError &error) {
                QString which = described(*asRead);
                which[0] = which[0].toUpper();
                // Declining to read again keeps the user's typing, unless the row was deleted,
                // which ends the edit.
                if (!StaleRecordPrompt::readAgain(this, windowTitle(), which, error,
                                                  columnCaption)) {
                    if (error.isGone()) {
                        refresh();
                        return false;
                    }
                    continue; // the editor opens again on what was typed, unsaved
                }
                // Reading again replaces both the baseline and the editor's content with the
                // stored row, so the next write compares against it.
                asRead = m_store->read(id);
                if (!asRead) {
                    refresh();
                    return false;
                }
                record = *asRead; // the editor opens again on the booking as stored
            }
        }
        refresh();
        Scheduler1->dayView()->selectEvent(id);
        return true;
    } catch (const std::exception &error) {
        showError(QString::fromStdString(error.what()));
        refresh();
        return false;
    }
}

bool TfrmAppointment::changeAppointmentTimes(qlonglong id, const QDateTime &start,
                                             const QDateTime &finish)
{
    if (!m_store)
        return false;
    try {
        const std::optional<AppointmentRecord> asRead = m_store->read(id);
        // A missing row, an invalid start, or a finish not strictly after the start (equal times
        // included) is refused, and the reload puts the dropped block back where the store has it.
        if (!asRead || !start.isValid() || !(finish > start)) {
            refresh();
            return false;
        }
        // Only start and finish differ from the baseline, so only the times are written.
        AppointmentRecord record = *asRead;
        record.setStart(start);
        record.setFinish(finish);
        m_store->update(record, *asRead);
        refresh();
        Scheduler1->dayView()->selectEvent(id);
        return true;
    } catch (const std::exception &error) {
        showError(QString::fromStdString(error.what()));
        refresh();
        return false;
    }
}

bool TfrmAppointment::deleteAppointment(qlonglong id)
{
    if (!m_store)
        return false;
    try {
        // Read first so the question names the booking as stored now; a row already gone just
        // reloads.
        const std::optional<AppointmentRecord> record = m_store->read(id);
        if (!record) {
            refresh();
            return false;
        }
        const QString question = QStringLiteral("Delete %1?").arg(described(*record));
        // Declining writes nothing and leaves the view as it is.
        if (!Prompts::instance().confirm(this, question, windowTitle()))
            return false;
        m_store->remove(id);
        refresh();
        return true;
    } catch (const std::exception &error) {
        showError(QString::fromStdString(error.what()));
        refresh();
        return false;
    }
}

void TfrmAppointment::CmdCloseClick()
{
    // A closing hour of 00 is midnight, the end of the day.
    const QTime open = CmbOpen->time();
    const QTime close = cmbClose->time();
    // Open 20 with close 00 passes; open 08 with close 08 or 06 is refused.
    if (close != QTime(0, 0) && close <= open) {
        Prompts::instance().message(
            this,
            QStringLiteral("\"Close Hour\" %1 is not after \"Open Hour\" %2. Choose a closing "
                           "hour after the opening hour (00 closes at midnight); nothing was "
                           "saved.")
                .arg(close.toString(QStringLiteral("HH")), open.toString(QStringLiteral("HH"))),
            windowTitle(), Prompts::Icon::Warning);
        cmbClose->setFocus();
        return;
    }
    try {
        AppSettings settings(m_context.appFolder);
        // The one time scale of the view is written to all three keys.
        const int scale = Scheduler1->dayView()->timeScale();
        settings.writeLoginTimeScal(scale);
        settings.writeTimeScal(scale);
        settings.writeAppLingth(scale);
        settings.writeOpenHour(CmbOpen->time());
        settings.writeCloseHour(cmbClose->time());
        settings.writeWorkTime(ChkViewW->isChecked());
    } catch (const std::exception &) {
        // The window closes all the same; the settings keep their old values.
    }
    // deleteLater, not delete, because this runs inside the Close button's click handler.
    deleteLater();
}

void TfrmAppointment::showError(const QString &text)
{
    Prompts::instance().message(this, text, windowTitle(), Prompts::Icon::Critical);
}
