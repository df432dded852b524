#pragma once

#include <QString>

class QApplication;
class TMainForm;
class TfrmGlobals;

// Start-up in its fixed order: main window, settings read (with the login window), shared data
// module and its connection, then the message loop.
class Startup
{
public:
    // Runs the program from programFolder (the executable's folder by default). Returns the exit
    // status: non-zero, after a message naming the file and the reason, when the database
    // cannot be used.
    static int run(QApplication &app, const QString &programFolder = {});

    // Connects the data module to the database of the login context; on failure shows why and
    // returns false.
    static bool connectDatabase(TfrmGlobals &globals);

    // Plugs the data module's services into the main window's commands: the backups and
    // "Set Data Location".
    static void plugServices(TMainForm &mainForm, TfrmGlobals &globals);
};
