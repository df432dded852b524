#pragma once

#include "core/WindowRequests.h"
#include "TfrmLogin.h"

#include <QMainWindow>
#include <QPointer>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>
#include <map>
#include <optional>

class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class TabHost;

// The main window: toolbar, menus, clock and the tab host of the child windows. Its first show
// finishes the start-up (skin, login, patient card, past-lines lock, toolbar).
//
// A command that opens a window asks for it by WindowRequests, which hold how the window is made,
// its identifier and button mapping, and pass it through the permission gate. A command whose
// window is not provided stays disabled.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    enum class Command {
        PatientCard, Treatments, PatientAcc, Schedule, Photos, Recipe, Distributors, OralCam,
        Laboratories, ClinicAcc, Statistics, Exit,
        SetDataLocation, BackupData, ImportData, UsersPermissions, FileExit,
        TreatmentsSetup, LaboratoriesSetup, ClinicInfo
    };
    using Factory = std::function<QWidget *()>;

    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The running program's main window (the first one made); null when there is none.
    static TMainForm *instance();

    // --- what later windows and services plug in ---
    // The window a command asks for, added as a tab or shown on its own; none for a command
    // that opens no window by a request.
    static std::optional<WindowRequest::Window> windowOf(Command command);
    // Enables the commands whose windows are provided; called once the windows are provided.
    void refreshCommands();
    // The patient card (the provided TfrmPatientCard) made at the first show and shown by
    // "Patient Card".
    QWidget *patientCard() const { return m_patientCard; }
    // The patient search window. No control shows it: showPatientSearch() is the main window's
    // two search operations, which show it and make it first when there is none.
    void setPatientSearchFactory(Factory factory);
    void showPatientSearch();
    QWidget *patientSearch() const { return m_patientSearch; }
    // A patient chosen in the search window: a new patient card through the permission gate
    // (1001), which becomes the card "Patient Card" shows.
    void openPatientCardFromSearch();
    void setHourlyBackup(std::function<void()> backup) { m_hourlyBackup = std::move(backup); }
    void setDailyBackup(std::function<void()> backup) { m_dailyBackup = std::move(backup); }
    void setManualBackup(std::function<void()> backup);
    void setDataLocation(std::function<void()> choose);

    // The login window shown modally at the first show.
    void setLoginWindow(TfrmLogin *login) { m_login = login; }
    // Replaces the modal showing of the login window (tests).
    void setLoginRunner(std::function<void()> run) { m_loginRunner = std::move(run); }
    // Where the clock reads the time (tests give a fixed one).
    void setTimeSource(std::function<QTime()> now) { m_now = std::move(now); }
    // What ending the program does; by default the application quits.
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }

    // --- the window's parts ---
    QAction *action(Command command) const;
    QToolBar *toolbar() const { return m_toolbar; }
    QMenu *editMenu() const { return m_editMenu; }
    QMenu *viewMenu() const { return m_viewMenu; }
    QMenu *skinsMenu() const { return m_skinsMenu; }
    QLabel *clock() const { return m_clockLabel; }
    TabHost *tabHost() const { return m_tabs; }
    QTimer *clockTimer() { return &m_clock; }

    // --- behaviour ---
    // The first show's steps; runs once.
    void FormShow();
    // One clock tick (the timer calls it every second).
    void tick();
    // Runs a command as its toolbar button or menu item does.
    void run(Command command);
    // A skin command: applies the skin to every window and remembers it in Main.ini.
    void applySkin(const QString &name);
    // Before the program moves to another database file: closes every window that holds rows of
    // the file in use, the tabs (which write what they still hold) and the separate windows,
    // shown or hidden. The patient card stays; it reads the new file itself. When a separate
    // window is open it first asks, since what is typed there and not saved is lost; false when
    // the user keeps them, and then nothing is closed.
    bool closeDataWindows();
    // Before a step that would lose what is typed and not saved (the program ends, another data
    // file is taken, an import starts): the patient card and every tab holding typing ask Save /
    // Discard / Stay, as each does when it is closed, the card first. what says the step to
    // come. False when the user stays or a save was refused: the step is then not taken.
    bool settleTyping(const QString &what);

Q_SIGNALS:
    void skinChanged(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct CommandInfo;
    static const CommandInfo &info(Command command);

    void buildToolbar();
    void buildMenus();
    QAction *makeAction(Command command, const QString &caption);
    void setToolsEnabled(bool enabled);
    void openWindow(Command command);
    void showPatientCard();
    void openPhotos();
    void exitWithBackup();
    void chooseFile();
    void markSkin(const QString &name);
    void backupData();
    void showTime();
    void onTabAdded();
    // Closes the shown separate windows (notes, tooth records, ...), each asking about what is
    // typed in it; false when one of them stays.
    bool closeSeparateWindows();

    QTimer m_clock;
    void applyToolbarIcons();

    QToolBar *m_toolbar = nullptr;
    // Each toolbar command and the style picture it shows.
    std::vector<std::pair<QAction *, QStyle::StandardPixmap>> m_toolbarIcons;
    QToolBar *m_clockBar = nullptr;
    QLabel *m_clockLabel = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_skinsMenu = nullptr;
    TabHost *m_tabs = nullptr;
    std::map<Command, QAction *> m_actions;

    QPointer<QWidget> m_patientCard;
    Factory m_patientSearchFactory;
    QPointer<QWidget> m_patientSearch;
    QPointer<TfrmLogin> m_login;
    std::function<void()> m_loginRunner;
    std::function<void()> m_hourlyBackup;
    std::function<void()> m_dailyBackup;
    std::function<void()> m_manualBackup;
    std::function<void()> m_dataLocation;
    std::function<QTime()> m_now;
    std::function<void()> m_quit;
    bool m_firstShowStarted = false;
    bool m_firstShowDone = false;
};
