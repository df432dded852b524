/*
 * Turns an exception into the text and title shown to the user, giving database errors their own
 * message text and title; guard() wraps a handler so anything it throws ends in a message box
 * instead of escaping.
 */
#include "ErrorReporter.h"

#include "db/DbError.h"
#include "widgets/Prompts.h"

QString ErrorReporter::textOf(const std::exception &error)
{
    if (const auto *dbError = dynamic_cast<const db::DbError *>(&error))
        return dbError->displayText();
    return QString::fromLocal8Bit(error.what());
}

void ErrorReporter::show(QWidget *parent, const std::exception &error)
{
    // Only the title depends on the type; textOf() picks the text.
    const bool isDb = dynamic_cast<const db::DbError *>(&error) != nullptr;
    Prompts::instance().message(parent, textOf(error),
                                isDb ? QStringLiteral("Database Error") : QStringLiteral("Error"),
                                Prompts::Icon::Critical);
}

bool ErrorReporter::guard(QWidget *parent, const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception &error) {
        show(parent, error);
    } catch (...) {
        // An exception of no std::exception type has no text to show, so a fixed one is used.
        Prompts::instance().message(parent, QStringLiteral("Unknown error"),
                                    QStringLiteral("Error"), Prompts::Icon::Critical);
    }
    return false;
}
