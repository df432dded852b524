#include "StaleRecordPrompt.h"

#include "db/StaleRowError.h"
#include "Prompts.h"

bool StaleRecordPrompt::readAgain(QWidget *parent, const QString &title, const QString &record,
                                  const db::StaleRowError &error,
                                  const std::function<QString(const QString &)> &caption)
{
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
