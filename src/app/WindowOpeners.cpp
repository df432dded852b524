#include "WindowOpeners.h"

#include "TMainForm.h"
#include "TfrmGlobals.h"
#include "TfrmUserPer.h"
#include "Tfrminfo.h"

#include "accounts/TfrmPatAcc.h"
#include "patients/TfrmAppointment.h"
#include "patients/TfrmCamera.h"
#include "patients/TfrmMed.h"

#include <QPointer>

void WindowOpeners::plugInto(TMainForm &mainForm, TfrmGlobals &globals)
{
    using Command = TMainForm::Command;

    mainForm.setOpener(Command::PatientAcc, [] { return new TfrmPatAcc(nullptr); });
    mainForm.setOpener(Command::Schedule, [] { return new TfrmAppointment(nullptr); });
    mainForm.setOpener(Command::UsersPermissions, [] { return new TfrmUserPer; });
    mainForm.setOpener(Command::ClinicInfo, [&mainForm] { return new Tfrminfo(&mainForm); });
    mainForm.setOpener(Command::Recipe, [] { return new TfrmMed(nullptr); });

    // One camera window for the run: its close button only hides it.
    mainForm.setOpener(Command::OralCam, [&mainForm, &globals,
                                          camera = QPointer<TfrmCamera>()]() mutable -> QWidget * {
        if (!camera)
            camera = new TfrmCamera(globals.FDQueryPatients, {}, &mainForm);
        return camera;
    });
}
