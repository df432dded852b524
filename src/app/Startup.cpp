#include "Startup.h"

#include "core/AppSettings.h"
#include "core/ErrorReporter.h"
#include "core/LoginContext.h"
#include "TMainForm.h"
#include "core/TfrmGlobals.h"
#include "TfrmLogin.h"
#include "WindowOpeners.h"

#include "exchange/SmsClient.h"
#include "widgets/Prompts.h"

#include <QApplication>

bool Startup::connectDatabase(TfrmGlobals &globals)
{
    const QString path = LoginContext::instance().DatabasePath;
    try {
        globals.connectTo(path);
        return true;
    } catch (const std::exception &error) {
        Prompts::instance().message(nullptr,
                                    QStringLiteral("The program cannot open its database.\n\n"
                                                   "File: %1\n\n%2")
                                        .arg(path, ErrorReporter::textOf(error)),
                                    QStringLiteral("Dental Clinic"), Prompts::Icon::Critical);
        return false;
    }
}

void Startup::plugServices(TMainForm &mainForm, TfrmGlobals &globals)
{
    mainForm.setHourlyBackup([&globals] { globals.BackupHour(); });
    mainForm.setDailyBackup([&globals] { globals.BackupDaily(); });
    mainForm.setManualBackup([&globals, &mainForm] { globals.Backup(&mainForm); });
    mainForm.setDataLocation([&globals, &mainForm] {
        // The open windows hold rows of the file in use; left open, they showed that file's rows
        // and wrote their edits by key into the next one. The card stays, and reads the new
        // file: what is typed on it, and in the tabs, is kept or dropped as the user says first.
        // A file that does not know the user's password or the clinic's name (a backup made
        // before either changed) is opened through the login window on that file.
        globals.SetDataLocation(
            &mainForm,
            [&mainForm] {
                return mainForm.settleTyping(QStringLiteral("The program is about to switch to "
                                                            "another data file."))
                       && mainForm.closeDataWindows();
            },
            [&mainForm](db::Connection &file,
                        const QString &why) -> std::optional<TfrmGlobals::Login> {
                TfrmLogin login(file, why, &mainForm);
                if (login.exec() != QDialog::Accepted)
                    return std::nullopt;
                return login.fileLogin();
            });
    });
}

int Startup::run(QApplication &app, const QString &programFolder)
{
    const QString folder =
        programFolder.isEmpty() ? QApplication::applicationDirPath() : programFolder;
    TMainForm mainForm;
    // The login window's creation reads the settings files: folders, database path, skin and
    // the remembered login.
    TfrmLogin login(folder);
    if (!login.connectionError().isEmpty()) {
        Prompts::instance().message(nullptr, login.connectionError(),
                                    QStringLiteral("Dental Clinic"), Prompts::Icon::Critical);
        return 2;
    }
    if (!login.settingsWriteError().isEmpty()) {
        Prompts::instance().message(nullptr, login.settingsWriteError(),
                                    QStringLiteral("Dental Clinic"), Prompts::Icon::Warning);
    }
    TfrmGlobals globals;
    SmsClient sms;
    globals.setSms(&sms);
    if (!connectDatabase(globals))
        return 2;
    mainForm.setLoginWindow(&login);
    WindowOpeners::plugInto(mainForm, globals);
    plugServices(mainForm, globals);
    // "Close" on the login ends the program once the first show has run to its end.
    QObject::connect(&login, &TfrmLogin::programEndRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    mainForm.showMaximized();
    return app.exec();
}
