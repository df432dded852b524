#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace db {
class StaleRowError;
}

// What a record window says when its save was refused because the stored record is no longer
// the one it read (changed or deleted in another window or at another desk): which record, and
// what it holds now. The typing stays in the window, unsaved; for a changed record the user may
// have it read again.
class StaleRecordPrompt
{
public:
    // record names the record for the user ("The note of 02/03/2024 of Ann Lee"); caption gives
    // a column's name as the window shows it. True when the user wants the record read again
    // (never for one that is gone: it is not written again, under any key).
    static bool readAgain(QWidget *parent, const QString &title, const QString &record,
                          const db::StaleRowError &error,
                          const std::function<QString(const QString &column)> &caption = {});
    // The same for a row of a list, named for the user (empty: "This row"). A row deleted
    // elsewhere is offered to leave the list. True for Yes: read the row again, or take the
    // deleted row out of the list; No keeps the typing, unsaved.
    static bool readAgainInList(QWidget *parent, const QString &rowName,
                                const db::StaleRowError &error,
                                const std::function<QString(const QString &column)> &caption = {});
};
