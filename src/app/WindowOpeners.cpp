#include "WindowOpeners.h"

#include "TMainForm.h"
#include "core/ErrorReporter.h"
#include "core/TfrmGlobals.h"
#include "core/WindowIds.h"
#include "core/WindowRequests.h"
#include "TfrmUserPer.h"
#include "Tfrminfo.h"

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
            if (request.binding == Binding::FollowsCard)
                return new TfrmPatAcc(nullptr);
            return new TfrmPatAcc(request.patient, TfrmPatAcc::Binding::Fixed);
        },
        TfrmPatAcc::kReport.rights());
    WindowRequests::provide(
        Window::TfrmAddPayment, WindowIds::TfrmAddPayment,
        [](const WindowRequest &request, QWidget *asker) {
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
            TfrmGlobals *globals = TfrmGlobals::instance();
            return globals ? new TfrmAddNote(*globals, true, asker) : nullptr;
        },
        {{Right::Edit, QStringLiteral("CmdSave")},
         {Right::Print, QStringLiteral("CmdDesign")},
         {Right::Print, QStringLiteral("cmdPrint")}});
    WindowRequests::provide(
        Window::TfrmHelth, WindowIds::TfrmHelth,
        [](const WindowRequest &, QWidget *asker) { return new TfrmHelth(asker); }, {});
}

void WindowOpeners::plugInto(TMainForm &mainForm, TfrmGlobals &globals)
{
    using Command = TMainForm::Command;

    provideWindows();

    mainForm.setOpener(Command::PatientAcc, [] { return new TfrmPatAcc(nullptr); });
    mainForm.setPatientCardFactory([&mainForm, &globals]() -> QWidget * {
        auto *card = new TfrmPatientCard(globals, &mainForm);
        card->setTabHost(mainForm.tabHost());
        return card;
    });
    mainForm.setPatientSearchFactory([&mainForm, &globals]() -> QWidget * {
        auto *search = new TfrmPatSearch(globals, &mainForm);
        // The pick replaces the card: what is typed on it is saved, dropped or kept first.
        search->setBeforePick([&mainForm] {
            auto *card = qobject_cast<TfrmPatientCard *>(mainForm.patientCard());
            return !card
                   || card->settleUnsavedEdits(QStringLiteral(
                       "The card is about to show the patient chosen in the search."));
        });
        QObject::connect(search, &TfrmPatSearch::patientChosen, &mainForm,
                         [&mainForm] { mainForm.openPatientCardFromSearch(); });
        return search;
    });
    mainForm.setOpener(Command::Schedule, [] { return new TfrmAppointment(nullptr); });
    mainForm.setOpener(Command::TreatmentsSetup, [] { return new TfrmMainEdt(nullptr); });
    mainForm.setOpener(Command::LaboratoriesSetup, [] { return new TfrmLabEdit(nullptr); });
    mainForm.setOpener(Command::UsersPermissions, [] { return new TfrmUserPer; });
    mainForm.setOpener(Command::ClinicInfo, [&mainForm] { return new Tfrminfo(&mainForm); });
    mainForm.setOpener(Command::Recipe, [] { return new TfrmMed(nullptr); });
    mainForm.setOpener(Command::Treatments, [] { return new TfrmDent; });
    mainForm.setOpener(Command::ImportData, [&mainForm] {
        auto *import = new TfrmImport(&mainForm);
        import->setBeforeRun([&mainForm] {
            return mainForm.settleTyping(QStringLiteral("The import is about to start."));
        });
        return import;
    });
    mainForm.setOpener(Command::ClinicAcc, [] { return new TfrmClinicAcc(nullptr); });
    mainForm.setOpener(Command::Laboratories, [&mainForm] {
        auto *account = new TfrmLabAcc(nullptr);
        // The account's own button opens the set-up beside it, without the gate of the menu's
        // command.
        QObject::connect(account, &TfrmLabAcc::labSetupRequested, &mainForm, [&mainForm] {
            ErrorReporter::guard(&mainForm, [&mainForm] {
                mainForm.tabHost()->addWindowBeside(new TfrmLabEdit(nullptr));
            });
        });
        return account;
    });
    mainForm.setOpener(Command::Distributors, [] { return new TfrmMatAcc(nullptr); });

    // A new camera window each time, so a camera connected meanwhile is found and the captures
    // go to the card's patient of this opening; the one before goes first and lets go of its
    // device.
    mainForm.setOpener(Command::OralCam, [&mainForm, &globals,
                                          camera = QPointer<TfrmCamera>()]() mutable -> QWidget * {
        delete camera.data();
        camera = TfrmCamera::openFor(globals.FDQueryPatients, &mainForm);
        return camera;
    });
}
