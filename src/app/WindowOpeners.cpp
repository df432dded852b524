/*
 * Registers, with WindowRequests, how each window of the program is made: the window kind, its ID,
 * a factory taking the request and the asking widget, and the window's rights list pairing each
 * PermissionGate right with a name. Factories that need the shared data module return null when
 * TfrmGlobals::instance() has none. plugInto registers the windows, then refreshes the main
 * window's commands and installs the patient search factory, which ties the search to the patient
 * card.
 */
#include "WindowOpeners.h"

#include "TMainForm.h"
#include "core/ErrorReporter.h"
#include "core/TfrmGlobals.h"
#include "core/WindowIds.h"
#include "core/WindowRequests.h"
#include "TfrmUserPer.h"
#include "Tfrminfo.h"

#include "chart/TfrmAddToothInfo.h"
#include "chart/TfrmDent.h"
#include "accounts/TfrmAddLab.h"
#include "accounts/TfrmAddPayment.h"
#include "catalogue/TfrmMainEdt.h"
#include "exchange/TfrmImport.h"
#include "accounts/TfrmPatAcc.h"
#include "accounts/TfrmLabEdit.h"
#include "accounts/TfrmClinicAcc.h"
#include "accounts/TfrmLabAcc.h"
#include "accounts/TfrmMatAcc.h"
#include "patients/TfrmAddNote.h"
#include "patients/TfrmAppointment.h"
#include "patients/TfrmCamera.h"
#include "patients/TfrmHelth.h"
#include "patients/TfrmPatSearch.h"
#include "patients/TfrmPatientCard.h"
#include "patients/TfrmMed.h"
#include "widgets/TabHost.h"

#include <QLineEdit>
#include <QPointer>

#include <memory>

// Each call below registers one window kind; a later request for that kind is served by the
// factory given here.
void WindowOpeners::provideWindows()
{
    using Window = WindowRequest::Window;
    using Right = PermissionGate::Right;

    using Binding = WindowRequest::Binding;

    // The chart always opens on the card's patient.
    WindowRequests::provide(
        Window::TfrmDent, WindowIds::TfrmDent,
        [](const WindowRequest &, QWidget *) { return new TfrmDent; },
        {{Right::Edit, QStringLiteral("CmdSave")},
         {Right::Print, QStringLiteral("CmdDesign")},
         {Right::Print, QStringLiteral("CmdPrint")},
         {Right::Delete, QStringLiteral("cmdDelete")}});
    WindowRequests::provide(
        Window::TfrmPatAcc, WindowIds::TfrmPatAcc,
        [](const WindowRequest &request, QWidget *) {
            // A window that follows the card is built with no patient; otherwise it is fixed to
            // the request's patient.
            if (request.binding == Binding::FollowsCard)
                return new TfrmPatAcc(nullptr);
            return new TfrmPatAcc(request.patient, TfrmPatAcc::Binding::Fixed);
        },
        TfrmPatAcc::kReport.rights());
    WindowRequests::provide(
        Window::TfrmAddPayment, WindowIds::TfrmAddPayment,
        [](const WindowRequest &request, QWidget *asker) {
            // The same choice as for the patient account: follow the card, or keep to
            // request.patient.
            if (request.binding == Binding::FollowsCard)
                return new TfrmAddPayment(asker, true);
            return new TfrmAddPayment(asker, true, request.patient);
        },
        {{Right::Edit, QStringLiteral("CmdSave")},
         {Right::Print, QStringLiteral("CmdDesign")},
         {Right::Print, QStringLiteral("cmdPrint")}});
    // One order: the editor keeps to the order's patient.
    WindowRequests::provide(
        Window::TfrmAddLab, WindowIds::TfrmAddLab,
        [](const WindowRequest &request, QWidget *asker) {
            // The order's row ID is put into the editor's ID box as text, e.g. rowId 42 becomes
            // "42".
            auto *editor = new TfrmAddLab(asker);
            editor->TxtID->setText(QString::number(request.rowId));
            return editor;
        },
        {});
    WindowRequests::provide(
        Window::TfrmMainEdt, WindowIds::TfrmMainEdt,
        [](const WindowRequest &, QWidget *) { return new TfrmMainEdt(nullptr); }, {});
    // The card's own windows, for its current patient.
    WindowRequests::provide(
        Window::TfrmAddNote, WindowIds::TfrmAddNote,
        [](const WindowRequest &, QWidget *asker) -> QWidget * {
            // No shared data module means no window: the factory returns null instead of building
            // one.
            TfrmGlobals *globals = TfrmGlobals::instance();
            return globals ? new TfrmAddNote(*globals, true, asker) : nullptr;
        },
        {{Right::Edit, QStringLiteral("CmdSave")},
         {Right::Print, QStringLiteral("CmdDesign")},
         {Right::Print, QStringLiteral("cmdPrint")}});
    WindowRequests::provide(
        Window::TfrmHelth, WindowIds::TfrmHelth,
        [](const WindowRequest &, QWidget *asker) { return new TfrmHelth(asker); }, {});
    // A tooth's records, for the chart's patient and the marker clicked.
    WindowRequests::provide(
        Window::TfrmAddToothInfo, WindowIds::TfrmAddToothInfo,
        [](const WindowRequest &request, QWidget *asker) -> QWidget * {
            TfrmGlobals *globals = TfrmGlobals::instance();
            // The records window is built for the request's patient and marker.
            return globals ? new TfrmAddToothInfo(*globals, request.patient, request.marker,
                                                  false, asker)
                           : nullptr;
        },
        {{Right::Edit, QStringLiteral("CmdSave")},
         {Right::Edit, QStringLiteral("CmdSaveNew")},
         {Right::Print, QStringLiteral("CmdDesign")},
         {Right::Print, QStringLiteral("cmdPrint")}});

    // The patient card, a window of its own beside the main window, which keeps one: a new
    // card replaces the one before.
    WindowRequests::provide(
        Window::TfrmPatientCard, WindowIds::TfrmPatientCard,
        [](const WindowRequest &, QWidget *asker) -> QWidget * {
            // Returns null when the shared data module is missing, before any card is built.
            TfrmGlobals *globals = TfrmGlobals::instance();
            if (!globals)
                return nullptr;
            auto *card = new TfrmPatientCard(*globals, asker);
            // Only a card asked for by the main window gets its tab host; a card asked for by any
            // other widget has none.
            if (auto *mainForm = qobject_cast<TMainForm *>(asker))
                card->setTabHost(mainForm->tabHost());
            return card;
        },
        {{Right::Add, QStringLiteral("CmdNew")},
         {Right::Edit, QStringLiteral("CmdSave")},
         {Right::Delete, QStringLiteral("cmdDelete")}});

    // The main window's own windows.
    WindowRequests::provide(
        Window::TfrmAppointment, WindowIds::TfrmAppointment,
        [](const WindowRequest &, QWidget *) { return new TfrmAppointment(nullptr); },
        {{Right::Print, QStringLiteral("تصميم الطباعة")},
         {Right::Print, QStringLiteral("طباعة")}});
    WindowRequests::provide(
        Window::TfrmMed, WindowIds::TfrmMed,
        [](const WindowRequest &, QWidget *) { return new TfrmMed(nullptr); },
        {{Right::Add, QStringLiteral("Add New recipe")},
         {Right::Print, QStringLiteral("Report Design")},
         {Right::Print, QStringLiteral("Report Print")},
         {Right::Delete, QStringLiteral("Delete  recipe")}});
    // The report's rights are joined with the rights of the distributor buttons.
    WindowRequests::provide(
        Window::TfrmMatAcc, WindowIds::TfrmMatAcc,
        [](const WindowRequest &, QWidget *) { return new TfrmMatAcc(nullptr); },
        TfrmMatAcc::kReport.rights({{Right::Add, QStringLiteral("Add Ditributer")},
                                    {Right::Delete, QStringLiteral("Delete Ditributer")}}));
    WindowRequests::provide(
        Window::TfrmLabAcc, WindowIds::TfrmLabAcc,
        [](const WindowRequest &, QWidget *asker) {
            // The lab account is always built; the set-up link is added only when the asker is the
            // main window.
            auto *account = new TfrmLabAcc(nullptr);
            // The account's own button opens the set-up beside it, without the gate of the
            // menu's command.
            if (auto *mainForm = qobject_cast<TMainForm *>(asker)) {
                QObject::connect(account, &TfrmLabAcc::labSetupRequested, mainForm, [mainForm] {
                    // An error while opening the set-up is reported against the main window rather
                    // than thrown out of the signal.
                    ErrorReporter::guard(mainForm, [mainForm] {
                        mainForm->tabHost()->addWindowBeside(new TfrmLabEdit(nullptr));
                    });
                });
            }
            return account;
        },
        TfrmLabAcc::kReport.rights({{Right::Add, QStringLiteral("Add Labrotary")}}));
    WindowRequests::provide(
        Window::TfrmClinicAcc, WindowIds::TfrmClinicAcc,
        [](const WindowRequest &, QWidget *) { return new TfrmClinicAcc(nullptr); }, {});
    WindowRequests::provide(
        Window::TfrmImport, WindowIds::TfrmImport,
        [](const WindowRequest &, QWidget *asker) {
            // The import is built for any asker, but the check before the run is set only when the
            // asker is the main window.
            auto *import = new TfrmImport(asker);
            if (auto *mainForm = qobject_cast<TMainForm *>(asker)) {
                import->setBeforeRun([mainForm = QPointer<TMainForm>(mainForm)] {
                    return !mainForm
                           || mainForm->settleTyping(
                               QStringLiteral("The import is about to start."));
                });
            }
            return import;
        },
        {});
    // No rights are listed for the users window.
    WindowRequests::provide(
        Window::TfrmUserPer, WindowIds::TfrmUserPer,
        [](const WindowRequest &, QWidget *) { return new TfrmUserPer; }, {});
    WindowRequests::provide(
        Window::TfrmLabEdit, WindowIds::TfrmLabEdit,
        [](const WindowRequest &, QWidget *) { return new TfrmLabEdit(nullptr); }, {});
    WindowRequests::provide(
        Window::Tfrminfo, WindowIds::Tfrminfo,
        [](const WindowRequest &, QWidget *asker) { return new Tfrminfo(asker); }, {});
    // A new camera window each time, so a camera connected meanwhile is found and the captures
    // go to the card's patient of this opening; the one before goes first and lets go of its
    // device.
    WindowRequests::provide(
        Window::TfrmCamera, WindowIds::None,
        [camera = std::make_shared<QPointer<TfrmCamera>>()](const WindowRequest &,
                                                            QWidget *asker) -> QWidget * {
            // Deleting the camera window made last clears the QPointer; when there is none,
            // deleting null does nothing.
            delete camera->data();
            // With no shared data module the QPointer is set to null and no camera window is made.
            TfrmGlobals *globals = TfrmGlobals::instance();
            *camera = globals ? TfrmCamera::openFor(globals->FDQueryPatients, asker) : nullptr;
            // The factory returns whatever the QPointer now holds: the new camera window, or null.
            return camera->data();
        },
        {});
}

// Both references are captured by the search factory below, so the main window and the globals
// must outlive every search it makes.
void WindowOpeners::plugInto(TMainForm &mainForm, TfrmGlobals &globals)
{
    provideWindows();
    // Commands are refreshed only after every window above has been registered.
    mainForm.refreshCommands();

    mainForm.setPatientSearchFactory([&mainForm, &globals]() -> QWidget * {
        auto *search = new TfrmPatSearch(globals, &mainForm);
        // The pick replaces the card: what is typed on it is saved, dropped or kept first.
        search->setBeforePick([&mainForm] {
            auto *card = qobject_cast<TfrmPatientCard *>(mainForm.patientCard());
            return !card
                   || card->settleUnsavedEdits(QStringLiteral(
                       "The card is about to show the patient chosen in the search."));
        });
        // The choice reaches the card only through the main window's openPatientCardFromSearch.
        QObject::connect(search, &TfrmPatSearch::patientChosen, &mainForm,
                         [&mainForm] { mainForm.openPatientCardFromSearch(); });
        return search;
    });
}
