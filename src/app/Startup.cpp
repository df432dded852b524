#include "Startup.h"

#include "AppSettings.h"
#include "ErrorReporter.h"
#include "LoginContext.h"
#include "TMainForm.h"
#include "TfrmGlobals.h"

#include "widgets/Prompts.h"

#include <QApplication>

namespace {
// The messaging web service the program would reach; nothing in the user interface calls it.
const char *kSiteUrl = "https://sms.example.invalid/api";
} // namespace

bool Startup::connectDatabase(TfrmGlobals &globals)
{
    const QString path = LoginContext::instance().DatabasePath;
    try {
        globals.connectTo(path);
        return true;
    } catch (const std::exception &error) {
        Prompts::instance().message(nullptr,
                                    QStringLiteral("The program cannot open its database.\n\nFile: %1\n\n%2")
                                        .arg(path, ErrorReporter::textOf(error)),
                                    QStringLiteral("Dental Clinic"), Prompts::Icon::Critical);
        return false;
    }
}

int Startup::run(QApplication &app, const QString &programFolder)
{
    const QString folder = programFolder.isEmpty() ? QApplication::applicationDirPath() : programFolder;
    TMainForm mainForm;
    const AppSettings::StartupResult settings = AppSettings::readAtStartup(folder, QString::fromLatin1(kSiteUrl));
    if (!settings.writeError.isEmpty()) {
        Prompts::instance().message(nullptr, settings.writeError, QStringLiteral("Dental Clinic"),
                                    Prompts::Icon::Warning);
    }
    TfrmGlobals globals;
    if (!connectDatabase(globals))
        return 2;
    mainForm.show();
    return app.exec();
}
