/*
 * Turns a db::StaleRowError into a warning dialog shown through the Prompts singleton. The wording
 * depends on whether the stored row is gone or was changed. For a changed row, storedText with the
 * caller's caption function writes out what is stored now. readAgain suits a record window: a gone
 * record only gets a message. readAgainInList asks a Yes/No question in both cases.
 */
#include "StaleRecordPrompt.h"

#include "db/StaleRowError.h"
#include "Prompts.h"

bool StaleRecordPrompt::readAgain(QWidget *parent, const QString &title, const QString &record,
                                  const db::StaleRowError &error,
                                  const std::function<QString(const QString &)> &caption)
{
    // A gone record gets only a message, and false comes back, because there is nothing left to
    // read again.
    if (error.isGone()) {
        Prompts::instance().message(
            parent,
            QStringLiteral("%1 was deleted in another window or at another desk, so nothing was "
                           "saved. It is not written again; what is typed stays here, unsaved.")
                .arg(record),
            title, Prompts::Icon::Warning);
        return false;
    }
    return Prompts::instance().confirm(
        parent,
        QStringLiteral("%1 was changed in another window or at another desk after it was read "
                       "here, so nothing was saved.\nIt now holds: %2.\n\nRead it again as it is "
                       "stored now? What is typed here is dropped. (No keeps the typing here, "
                       "unsaved.)")
            .arg(record, error.storedText(caption)),
        title, Prompts::Icon::Warning);
}

bool StaleRecordPrompt::readAgainInList(QWidget *parent, const QString &rowName,
                                        const db::StaleRowError &error,
                                        const std::function<QString(const QString &)> &caption)
{
    // An empty rowName gives "This row"; otherwise the row is named as "The row X".
    const QString row =
        rowName.isEmpty() ? QStringLiteral("This row") : QStringLiteral("The row %1").arg(rowName);
    // Here a gone row also gets a question, and true then means take it out of the list. Callers
    // must check isGone to know which answer they received.
    const QString question =
        error.isGone()
            ? QStringLiteral("%1 was deleted in another window or at another desk, so nothing was "
                             "written.\n\nTake it out of this list? (No keeps it here as typed, "
                             "not saved.)")
                  .arg(row)
            : QStringLiteral("%1 was changed in another window or at another desk after you read "
                             "it, so nothing was written.\nIt now holds: %2.\n\nRead it again as "
                             "it is stored now? Your changes to it are dropped. (No keeps your "
                             "typing, not saved.)")
                  .arg(row, error.storedText(caption));
    // No title is passed for the list prompt.
    return Prompts::instance().confirm(parent, question, {}, Prompts::Icon::Warning);
}
