/*
 * The main window of the program. Toolbar and menu actions each carry a Command into run(), and a
 * static table gives each command its window, whether it is busy-guarded and whether it opens as a
 * tab. refreshCommands enables only the commands whose window or service is provided. The first
 * show is deferred to FormShow, which runs the login and opens the patient card. A one-second
 * clock updates the label and drives the hourly backup through the shared LoginContext. Closing
 * the program and switching data files both settle unsaved typing in the card and the tabs before
 * any window goes.
 */
#include "TMainForm.h"

#include "core/AppSettings.h"
#include "core/ErrorReporter.h"
#include "core/LoginContext.h"
#include "core/PermissionGate.h"
#include "core/TfrmGlobals.h"
#include "TfrmLogin.h"
#include "core/PatientRef.h"
#include "core/WindowIds.h"

#include "patients/PictureFolder.h"
#include "patients/TfrmPatientCard.h"
#include "widgets/Prompts.h"
#include "widgets/Skins.h"
#include "widgets/TabHost.h"
#include "widgets/TypingHolder.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

struct TMainForm::CommandInfo
{
    Command command;
    std::optional<WindowRequest::Window> window; // none: the command opens no window by request
    bool busyGuard; // a toolbar opener that must not run twice before its tab is added
    // True opens the command's window as a tab in the tab host, false as a separate window;
    // openWindow reads it only for commands that fall through to the table.
    bool asTab;
};

namespace {

// Holds the first main form constructed. It is set only while empty and cleared only by that same
// form's destructor, so instance() is null before construction and after destruction.
TMainForm *g_mainForm = nullptr;

QString endText()
{
    return QStringLiteral("The program is about to end.");
}

// Keeps the Busy flag for the length of a toolbar command, cleared also after an error.
class BusyScope
{
public:
    BusyScope() { LoginContext::instance().Busy = true; }
    // Clears the flag unconditionally, so scopes must not nest: an inner scope's end would clear
    // it while the outer one still runs.
    ~BusyScope() { LoginContext::instance().Busy = false; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

// The style's picture at the toolbar's size; pictures that come only small are scaled up so that
// every button has the same size.
QIcon toolbarIcon(QStyle::StandardPixmap which)
{
    // The style may return a smaller pixmap than asked. For example, a 16x16 picture is scaled to
    // 32x32 keeping its aspect, while a null pixmap or one already 32 wide keeps the original
    // icon.
    const QIcon icon = QApplication::style()->standardIcon(which);
    const QPixmap pixmap = icon.pixmap(QSize(32, 32));
    if (pixmap.isNull() || pixmap.width() >= 32)
        return icon;
    return QIcon(pixmap.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

// Finds the command's row by a linear scan of a table built on the first call. Every Command must
// have a row, because leaving the loop is marked unreachable. For example, Treatments gives
// TfrmDent, busy-guarded, as a tab.
const TMainForm::CommandInfo &TMainForm::info(Command command)
{
    using Window = WindowRequest::Window;
    static const std::vector<CommandInfo> table = {
        {Command::PatientCard, std::nullopt, false, false},
        {Command::Treatments, Window::TfrmDent, true, true},
        {Command::PatientAcc, Window::TfrmPatAcc, true, true},
        {Command::Schedule, Window::TfrmAppointment, true, true},
        {Command::Photos, std::nullopt, true, false},
        {Command::Recipe, Window::TfrmMed, true, true},
        {Command::Distributors, Window::TfrmMatAcc, true, true},
        {Command::OralCam, Window::TfrmCamera, true, false},
        {Command::Laboratories, Window::TfrmLabAcc, true, true},
        {Command::ClinicAcc, Window::TfrmClinicAcc, true, true},
        {Command::Statistics, std::nullopt, false, false},
        {Command::Exit, std::nullopt, false, false},
        {Command::SetDataLocation, std::nullopt, false, false},
        {Command::BackupData, std::nullopt, false, false},
        {Command::ImportData, Window::TfrmImport, false, false},
        {Command::UsersPermissions, Window::TfrmUserPer, false, true},
        {Command::FileExit, std::nullopt, false, false},
        {Command::TreatmentsSetup, Window::TfrmMainEdt, false, true},
        {Command::LaboratoriesSetup, Window::TfrmLabEdit, false, true},
        {Command::ClinicInfo, Window::Tfrminfo, false, false},
    };
    for (const CommandInfo &entry : table) {
        if (entry.command == command)
            return entry;
    }
    Q_UNREACHABLE();
}

std::optional<WindowRequest::Window> TMainForm::windowOf(Command command)
{
    return info(command).window;
}

TMainForm *TMainForm::instance()
{
    return g_mainForm;
}

// Order matters here. m_now must be set before showTime, refreshCommands needs m_actions filled by
// buildToolbar and buildMenus, and setToolsEnabled needs m_toolbar and m_editMenu.
TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Molarix Dental Ver 9.5.2"));
    setLayoutDirection(Qt::LeftToRight);
    resize(1200, 800);

    // The clock and quit hooks; showTime and closeEvent call them through these members.
    m_now = [] { return QTime::currentTime(); };
    m_quit = [] { QCoreApplication::quit(); };

    m_tabs = new TabHost(this);
    // The tab host gets a predicate that is true only for windows whose object name is frmSumPat.
    m_tabs->setKeepOpen([](const QWidget *window) {
        return window->objectName() == u"frmSumPat";
    });
    // onTabAdded hides the card and clears the Busy flag as soon as a tab arrives.
    connect(m_tabs, &TabHost::windowAdded, this, &TMainForm::onTabAdded);
    setCentralWidget(m_tabs);

    buildToolbar();
    buildMenus();
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(true);
    refreshCommands();
    // The toolbar and Edit menu stay disabled until FormShow applies the login's ToolsEnabled.
    setToolsEnabled(false);
    showTime();

    // Ticks once a second; tick counts these ticks toward the hourly backup.
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &TMainForm::tick);
    m_clock.start();

    if (!g_mainForm)
        g_mainForm = this;
}

TMainForm::~TMainForm()
{
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

// Registers the action under its command in m_actions, replacing any earlier entry for that
// command. Triggering goes through run, which checks that the action is enabled and applies the
// busy guard.
QAction *TMainForm::makeAction(Command command, const QString &caption)
{
    auto *action = new QAction(caption, this);
    m_actions[command] = action;
    connect(action, &QAction::triggered, this, [this, command] { run(command); });
    return action;
}

void TMainForm::buildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("RzToolbar1"));
    m_toolbar->setObjectName(QStringLiteral("RzToolbar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(32, 32));

    // Records each action with its style picture, so applyToolbarIcons can redraw every picture
    // when the palette changes.
    const auto add = [this](Command command, const QString &caption, QStyle::StandardPixmap icon) {
        QAction *action = makeAction(command, caption);
        m_toolbarIcons.emplace_back(action, icon);
        m_toolbar->addAction(action);
        return action;
    };
    add(Command::PatientCard, QStringLiteral("Patient Card"), QStyle::SP_FileDialogContentsView);
    add(Command::Treatments, QStringLiteral("Treatments"), QStyle::SP_FileDialogDetailedView);
    add(Command::PatientAcc, QStringLiteral("Patient Acc"), QStyle::SP_FileDialogInfoView);
    add(Command::Schedule, QStringLiteral("schedule"), QStyle::SP_FileDialogListView);
    add(Command::Photos, QStringLiteral("Photos"), QStyle::SP_DirOpenIcon);
    m_toolbar->addSeparator();
    add(Command::Recipe, QStringLiteral("the recipe"), QStyle::SP_FileIcon);
    add(Command::Distributors, QStringLiteral("Distriputers"), QStyle::SP_DriveNetIcon);
    m_toolbar->addSeparator();
    add(Command::OralCam, QStringLiteral("Oral Cam"), QStyle::SP_ComputerIcon);
    add(Command::Laboratories, QStringLiteral("Labrotaries"), QStyle::SP_DriveHDIcon);
    add(Command::ClinicAcc, QStringLiteral("Clinic Acc"), QStyle::SP_DialogSaveButton);

    // "Statistics" is a drop-down with nothing in it.
    QAction *statistics = add(Command::Statistics, QStringLiteral("Statistics"),
                              QStyle::SP_FileDialogStart);
    // The empty menu gives the button a drop-down, and InstantPopup makes a click open it instead
    // of triggering the action.
    statistics->setMenu(new QMenu(this));
    if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(statistics)))
        button->setPopupMode(QToolButton::InstantPopup);

    m_skinsMenu = new QMenu(QStringLiteral("Skins"), this);
    m_skinsMenu->setObjectName(QStringLiteral("SkinsMenu"));
    // The Skins entry is not a Command and has no place in m_actions, so refreshCommands and run
    // never touch it. Its picture still follows the palette through m_toolbarIcons.
    for (const QString &name : Skins::toolbarNames()) {
        m_skinsMenu->addAction(name, this, [this, name] { applySkin(name); });
    }
    QAction *skins = m_skinsMenu->menuAction();
    m_toolbarIcons.emplace_back(skins, QStyle::SP_DesktopIcon);
    m_toolbar->addAction(skins);
    if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(skins)))
        button->setPopupMode(QToolButton::InstantPopup);

    add(Command::Exit, QStringLiteral("Exit"), QStyle::SP_DialogCloseButton);
    applyToolbarIcons();

    // The clock stands beside the toolbar, so it keeps its look while the toolbar is disabled.
    m_clockBar = addToolBar(QStringLiteral("Clock"));
    m_clockBar->setObjectName(QStringLiteral("ClockBar"));
    m_clockBar->setMovable(false);
    m_clockLabel = new QLabel(m_clockBar);
    m_clockLabel->setObjectName(QStringLiteral("cxClock1"));
    m_clockLabel->setAlignment(Qt::AlignCenter);
    m_clockLabel->setMinimumWidth(120);
    QFont font = m_clockLabel->font();
    // The clock text is 1.8 times the label's default point size, in bold.
    font.setPointSizeF(font.pointSizeF() * 1.8);
    font.setBold(true);
    m_clockLabel->setFont(font);
    m_clockBar->addWidget(m_clockLabel);
}

void TMainForm::applyToolbarIcons()
{
    // Each picture is passed through Skins::readableIcon with the window's current palette.
    for (const auto &[action, icon] : m_toolbarIcons)
        action->setIcon(Skins::readableIcon(toolbarIcon(icon), palette()));
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Dark pictures such as the Exit cross are redrawn in the skin's text colour.
    if (event->type() == QEvent::PaletteChange && !m_toolbarIcons.empty())
        applyToolbarIcons();
}

void TMainForm::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->addAction(makeAction(Command::SetDataLocation, QStringLiteral("Set Data Location")));
    file->addAction(makeAction(Command::BackupData, QStringLiteral("Backup Data")));
    file->addSeparator();
    file->addAction(makeAction(Command::ImportData, QStringLiteral("Import Data")));
    file->addAction(makeAction(Command::UsersPermissions, QStringLiteral("Users Permissions")));
    file->addAction(makeAction(Command::FileExit, QStringLiteral("E&xit")));

    m_editMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    m_editMenu->setObjectName(QStringLiteral("EditMenu"));
    m_editMenu->addAction(makeAction(Command::TreatmentsSetup, QStringLiteral("Treatments Setup")));
    m_editMenu->addAction(
        makeAction(Command::LaboratoriesSetup, QStringLiteral("Laboratories Setup")));
    m_editMenu->addAction(makeAction(Command::ClinicInfo, QStringLiteral("Clinic Info")));

    m_viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    m_viewMenu->setObjectName(QStringLiteral("ViewMenu"));
    // A QActionGroup is exclusive by default, so checking one skin entry unchecks the others.
    auto *skinGroup = new QActionGroup(m_viewMenu);
    for (const QString &name : Skins::viewMenuNames()) {
        QAction *skin = m_viewMenu->addAction(name, this, [this, name] { applySkin(name); });
        skin->setCheckable(true);
        skinGroup->addAction(skin);
    }
    // Checks the entry whose text equals the remembered skin; if none matches, none is checked.
    markSkin(LoginContext::instance().CurrentSkin);

    // Ctrl+O asks for a file that nothing uses yet.
    auto *open = new QShortcut(QKeySequence::Open, this);
    // The chosen file name is not used.
    connect(open, &QShortcut::activated, this, &TMainForm::chooseFile);
}

void TMainForm::chooseFile()
{
    Prompts::instance().openFileName(this, QStringLiteral("Open"), {},
                                     QStringLiteral("All files (*.*)"));
}

void TMainForm::markSkin(const QString &name)
{
    // Only the skin entries in the View menu are checkable, and their text must equal the name
    // exactly.
    for (QAction *skin : m_viewMenu->actions()) {
        if (skin->isCheckable())
            skin->setChecked(skin->text() == name);
    }
}

QAction *TMainForm::action(Command command) const
{
    // Returns null for a command that has no action made for it.
    const auto found = m_actions.find(command);
    return found == m_actions.end() ? nullptr : found->second;
}

void TMainForm::setPatientSearchFactory(Factory factory)
{
    m_patientSearchFactory = std::move(factory);
}

// The search window is made once by the factory and reused. If the factory is missing or returns
// null, nothing shows and the next call tries again. Errors are reported by ErrorReporter::guard.
void TMainForm::showPatientSearch()
{
    ErrorReporter::guard(this, [this] {
        if (!m_patientSearch && m_patientSearchFactory)
            m_patientSearch = m_patientSearchFactory();
        if (!m_patientSearch)
            return;
        m_patientSearch->show();
        m_patientSearch->raise();
        m_patientSearch->activateWindow();
    });
}

void TMainForm::openPatientCardFromSearch()
{
    WindowRequest request;
    request.window = WindowRequest::Window::TfrmPatientCard;
    request.display = WindowRequest::Display::Window;
    request.failure = PermissionGate::Failure::Report;
    QPointer<QWidget> card;
    // On failure, or when no card comes back, the current card stays as it is.
    if (!WindowRequests::open(request, this, nullptr, &card) || !card)
        return;
    // One card follows the shared patient list: the new one replaces the old.
    QWidget *previous = m_patientCard;
    m_patientCard = card;
    if (previous && previous != card) {
        previous->hide();
        previous->deleteLater();
    }
}

void TMainForm::setManualBackup(std::function<void()> backup)
{
    m_manualBackup = std::move(backup);
    // Re-evaluates the commands, so Backup Data is enabled as soon as a service is plugged in and
    // disabled when an empty one is set.
    refreshCommands();
}

void TMainForm::setDataLocation(std::function<void()> choose)
{
    m_dataLocation = std::move(choose);
    // Likewise enables or disables Set Data Location as the service is plugged in or emptied.
    refreshCommands();
}

// A command whose window or service is not there yet is disabled rather than faked.
void TMainForm::refreshCommands()
{
    for (const auto &[command, action] : m_actions) {
        bool available = true;
        switch (command) {
        case Command::PatientCard:
            available = WindowRequests::isProvided(WindowRequest::Window::TfrmPatientCard);
            break;
        case Command::SetDataLocation:
            available = bool(m_dataLocation);
            break;
        case Command::BackupData:
            available = bool(m_manualBackup);
            break;
        // These four are always enabled, whatever is provided.
        case Command::Photos:
        case Command::Statistics:
        case Command::Exit:
        case Command::FileExit:
            break;
        default: {
            // Every command left here has a table window. For example, Recipe is enabled only when
            // TfrmMed is provided.
            const std::optional<WindowRequest::Window> window = windowOf(command);
            available = window && WindowRequests::isProvided(*window);
            break;
        }
        }
        action->setEnabled(available);
    }
}

void TMainForm::setToolsEnabled(bool enabled)
{
    // Disables the whole toolbar, including Skins and Exit, and the Edit menu with its menu-bar
    // title; File and View stay usable.
    m_toolbar->setEnabled(enabled);
    m_editMenu->setEnabled(enabled);
    m_editMenu->menuAction()->setEnabled(enabled);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A re-show of the window schedules nothing more.
    if (m_firstShowStarted)
        return;
    m_firstShowStarted = true;
    // After the window has painted, so the login shows over a drawn main window.
    QTimer::singleShot(0, this, &TMainForm::FormShow);
}

void TMainForm::FormShow()
{
    // Runs only once, even when called directly. It also marks the first show as started, so a
    // later showEvent schedules nothing.
    if (m_firstShowDone)
        return;
    m_firstShowDone = true;
    m_firstShowStarted = true;

    LoginContext &context = LoginContext::instance();
    try {
        // The skin is applied before the login, so the login window is drawn in it.
        Skins::apply(context.CurrentSkin);
        markSkin(context.CurrentSkin);
        showTime();

        // The login runner hook takes precedence over m_login; either one blocks until the login
        // is done.
        if (m_loginRunner)
            m_loginRunner();
        else if (m_login)
            m_login->exec();

        TfrmGlobals *globals = TfrmGlobals::instance();
        if (globals)
            globals->FDQueryTasks.close();
        // While this scope lives, busy-guarded toolbar commands do nothing. On an exception its
        // destructor clears the flag during unwinding.
        BusyScope busy;
        context.ShowDentSetting = AppSettings(context.AppFolder).showDent();
        // The card is optional at start-up; "Patient Card" then has nothing to show.
        QPointer<QWidget> card;
        // Opened as a separate window with no permission gate; when no card is provided,
        // m_patientCard stays as it was.
        WindowRequests::open({WindowRequest::Window::TfrmPatientCard, {}, 0,
                              WindowRequest::Display::Window, WindowRequest::Gate::None},
                             this, nullptr, &card);
        if (card)
            m_patientCard = card;
        // Without a data module the lock stays false.
        context.LockAfter24Hours = globals && globals->GetMonyName();
        setToolsEnabled(context.ToolsEnabled);
        if (!context.ToolsEnabled && m_patientCard)
            m_patientCard->hide();
    } catch (const std::exception &error) {
        Prompts::instance().message(this, ErrorReporter::textOf(error), QString(),
                                    Prompts::Icon::Critical);
    }
}

// Setting StopClockTimer stops the timer for good; nothing here restarts it.
void TMainForm::tick()
{
    LoginContext &context = LoginContext::instance();
    if (context.StopClockTimer) {
        m_clock.stop();
        return;
    }
    // The shared counter rises once per tick, and the backup runs on the 3601st tick. The counter
    // is reset to 0 whether the backup ran, was missing or threw.
    if (++context.HourCounter > 3600) {
        try {
            if (m_hourlyBackup)
                m_hourlyBackup();
        } catch (...) {
            // A missed hourly copy is made again at the next hour.
        }
        context.HourCounter = 0;
    }
    showTime();
}

void TMainForm::showTime()
{
    // Shows 24-hour time; for example 14:05:09.
    m_clockLabel->setText(m_now().toString(QStringLiteral("hh:mm:ss")));
}

void TMainForm::run(Command command)
{
    QAction *commandAction = action(command);
    // A disabled action is ignored even when run is called directly.
    if (commandAction && !commandAction->isEnabled())
        return;
    const CommandInfo &entry = info(command);
    // A guarded command does nothing while Busy is set. Otherwise its scope spans openWindow, and
    // onTabAdded may clear the flag earlier, once the tab is added.
    if (entry.busyGuard) {
        if (LoginContext::instance().Busy)
            return;
        BusyScope busy;
        ErrorReporter::guard(this, [&] { openWindow(command); });
        return;
    }
    ErrorReporter::guard(this, [&] { openWindow(command); });
}

void TMainForm::openWindow(Command command)
{
    switch (command) {
    case Command::PatientCard:
        showPatientCard();
        return;
    case Command::Photos:
        openPhotos();
        return;
    case Command::Statistics:
        return;
    case Command::Exit:
        exitWithBackup();
        return;
    case Command::FileExit:
        close();
        return;
    case Command::SetDataLocation:
        if (m_dataLocation)
            m_dataLocation();
        return;
    case Command::BackupData:
        backupData();
        return;
    case Command::OralCam: {
        // The camera is optional: a failure to start it leaves the program as it was, unsaid.
        WindowRequest camera{WindowRequest::Window::TfrmCamera};
        camera.display = WindowRequest::Display::Window;
        camera.gate = WindowRequest::Gate::None;
        WindowRequests::open(camera, this);
        return;
    }
    default:
        break;
    }
    // Commands not handled above open their table window; the ones without a window do nothing.
    const CommandInfo &entry = info(command);
    if (!entry.window)
        return;
    // The card's patient: the windows follow the card as it moves.
    WindowRequest request{*entry.window};
    request.display = entry.asTab ? WindowRequest::Display::Tab : WindowRequest::Display::Window;
    request.binding = WindowRequest::Binding::FollowsCard;
    request.failure = PermissionGate::Failure::Report;
    // Tabs go to m_tabs; the window follows the card's patient, and permission failures are
    // reported to the user.
    WindowRequests::open(request, this, m_tabs);
}

void TMainForm::showPatientCard()
{
    // Does nothing when no card was opened.
    if (!m_patientCard)
        return;
    m_patientCard->show();
    m_patientCard->raise();
    m_patientCard->activateWindow();
}

void TMainForm::openPhotos()
{
    // The card's saved patient, as for the other patient commands; never the folder of all.
    PatientRef patient;
    bool unsaved = false;
    if (TfrmGlobals *globals = TfrmGlobals::instance()) {
        const db::Dataset &patients = globals->FDQueryPatients;
        patient = PatientRef::fromCurrent(patients);
        // A valid patient ref is wanted. An active dataset with a current row but no valid ref
        // means a new, unsaved patient. With no data module, the user is asked to choose a
        // patient.
        unsaved = patients.isActive() && patients.currentRow() >= 0;
    }
    if (!patient.isValid()) {
        Prompts::instance().message(
            this,
            unsaved ? QStringLiteral("Save the new patient on the patient card before opening "
                                     "the pictures.")
                    : QStringLiteral("Choose a patient on the patient card before opening the "
                                     "pictures."),
            QStringLiteral("Photos"), Prompts::Icon::Warning);
        return;
    }
    const QString folder = PictureFolder::forPatient(patient.patId).path();
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
    // A viewer that is missing or not set is not worth a message.
    const LoginContext &context = LoginContext::instance();
    // The two strings are joined as they are, so any separator must already be in one of them.
    Prompts::instance().startProgram(context.AppFolder + context.ViewerProgram,
                                     {QDir::toNativeSeparators(folder)});
}

void TMainForm::exitWithBackup()
{
    // Before the copy, so that what the user chooses to save is in it; staying copies nothing.
    if (!settleTyping(endText()))
        return;
    try {
        if (m_dailyBackup)
            m_dailyBackup();
    } catch (...) {
        // The question still comes: a failed daily copy must not keep the user in.
    }
    // close() runs closeEvent, which checks the separate windows and tabs once more before the
    // program ends.
    if (Prompts::instance().confirm(this, QStringLiteral(" Exit Program ...\r\n")))
        close();
}

void TMainForm::backupData()
{
    if (!m_manualBackup)
        return;
    // The manual backup needs the right to view the TfrmMatAcc window; mayView is given this
    // window for its report.
    if (PermissionGate::mayView(WindowIds::TfrmMatAcc, this))
        m_manualBackup();
}

void TMainForm::applySkin(const QString &name)
{
    // The skin is applied and marked even when writing the setting fails. Only IniFile::Error is
    // caught here, so any other error goes to the caller.
    LoginContext::instance().CurrentSkin = name;
    Skins::apply(name);
    try {
        AppSettings(LoginContext::instance().AppFolder).writeSkinName(name);
    } catch (const IniFile::Error &) {
        // The skin applies now; it is only not remembered for the next start.
    }
    markSkin(name);
    Q_EMIT skinChanged(name);
}

bool TMainForm::closeDataWindows()
{
    QList<QPointer<QWidget>> separate;
    QStringList shown;
    // Collects every top-level window and dialog except the card and the login, hidden ones
    // included. Only the visible ones are named in the question; hidden ones are deleted without
    // asking.
    for (QWidget *child : findChildren<QWidget *>()) {
        if (!child->isWindow() || child == m_patientCard || child == m_login)
            continue;
        // Menus, pop-ups and tool tips are windows too, and hold no rows.
        const Qt::WindowType type = child->windowType();
        if (type != Qt::Window && type != Qt::Dialog)
            continue;
        separate.append(child);
        if (child->isVisible())
            shown.append(QStringLiteral("  ") + child->windowTitle());
    }
    if (!shown.isEmpty()
        && !Prompts::instance().confirm(
            this,
            QStringLiteral("These windows are closed before the switch:\n%1\nAnything typed in "
                           "them and not saved is lost. Go on?")
                .arg(shown.join(u'\n')),
            QStringLiteral("Set Data Location")))
        return false;
    m_tabs->closeAll();
    // The QPointer is null for a window already deleted by closeAll or with a parent deleted
    // earlier in this loop, and delete on null does nothing.
    for (const QPointer<QWidget> &window : separate)
        delete window.data(); // at once: a later delete would let it act on the next file
    return true;
}

bool TMainForm::settleTyping(const QString &what)
{
    auto *card = qobject_cast<TfrmPatientCard *>(m_patientCard.data());
    // The card settles first, then each tab that is a TypingHolder. The first refusal stops the
    // loop, and the remaining tabs are not asked.
    if (card && !card->settleUnsavedEdits(what))
        return false;
    // A question's event loop may close a tab.
    QList<QPointer<QWidget>> tabs;
    for (QWidget *window : m_tabs->windows())
        tabs.append(window);
    for (const QPointer<QWidget> &window : tabs) {
        // A tab that can lose typing without being closed settles it here; the others write or
        // ask about theirs when they close.
        auto *holder = dynamic_cast<TypingHolder *>(window.data());
        if (!holder)
            continue;
        const bool settled = holder->settleTyping(what);
        if (!settled)
            return false;
    }
    return true;
}

void TMainForm::onTabAdded()
{
    // Hides the card so the new tab is in view. It clears Busy so the next toolbar opener may run;
    // the caller's BusyScope clears it again when it ends.
    if (m_patientCard)
        m_patientCard->hide();
    LoginContext::instance().Busy = false;
}

bool TMainForm::closeSeparateWindows()
{
    // Before the tabs: a tooth record opened from a chart tab would go with its chart unasked.
    QList<QPointer<QWidget>> shown;
    for (QWidget *child : findChildren<QWidget *>()) {
        // Only visible windows are closed here; hidden ones are skipped.
        if (!child->isWindow() || child == m_patientCard || child == m_login
            || !child->isVisible())
            continue;
        const Qt::WindowType type = child->windowType();
        if (type == Qt::Window || type == Qt::Dialog)
            shown.append(child);
    }
    for (const QPointer<QWidget> &window : shown) {
        // Each asks about its own typing, as when the user closes it: Cancel keeps it open.
        if (window && window->isVisible() && !window->close())
            return false;
    }
    return true;
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // What is typed is kept or dropped as the user says, as before a data-file switch.
    if (!closeSeparateWindows() || !settleTyping(endText()) || !m_tabs->closeWindows()) {
        event->ignore();
        return;
    }
    if (m_login)
        m_login->close();
    // The clock is stopped before the quit hook, which by default calls QCoreApplication::quit.
    m_clock.stop();
    event->accept();
    if (m_quit)
        m_quit();
}
