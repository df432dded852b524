#pragma once

class TMainForm;
class TfrmGlobals;

// Plugs the windows that exist into the main window's commands. A window added to the program
// gets one line here; its identifier and button mapping are already fixed by the command.
class WindowOpeners
{
public:
    static void plugInto(TMainForm &mainForm, TfrmGlobals &globals);
};
