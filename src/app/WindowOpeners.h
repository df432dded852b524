#pragma once

class TMainForm;
class TfrmGlobals;

// Plugs the windows that exist into the main window's commands. A window added to the program
// gets one line here; its identifier and button mapping are already fixed by the command.
class WindowOpeners
{
public:
    // Also provides the windows that areas ask for (provideWindows).
    static void plugInto(TMainForm &mainForm, TfrmGlobals &globals);
    // Provides every window an area may ask for by WindowRequests, each once.
    static void provideWindows();
};
