/*
 * Names the application and wraps event delivery: an exception thrown while an event is handled is
 * shown to the user above the active window.
 */
#include "ClinicApplication.h"
#include "core/ErrorReporter.h"

#include "widgets/Prompts.h"

ClinicApplication::ClinicApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("DentalClinic"));
    setApplicationDisplayName(QStringLiteral("Dental Clinic"));
}

bool ClinicApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        // An escaping std::exception goes to ErrorReporter; anything else gets a generic message
        // box.
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ErrorReporter::show(activeWindow(), error);
    } catch (...) {
        Prompts::instance().message(activeWindow(), QStringLiteral("Unknown error"),
                                    QStringLiteral("Error"), Prompts::Icon::Critical);
    }
    // Only reached after an exception, and reports the event as not handled.
    return false;
}
