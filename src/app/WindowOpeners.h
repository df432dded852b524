#pragma once

class TMainForm;
class TfrmGlobals;

// Provides the windows that exist, each once, to whoever asks for them: the main window's
// commands and the areas alike. A window added to the program gets its provision here.
class WindowOpeners
{
public:
    // Provides the windows (provideWindows), enables the main window's commands for them and
    // gives it the patient search.
    static void plugInto(TMainForm &mainForm, TfrmGlobals &globals);
    // Provides every window an area may ask for by WindowRequests, each once.
    static void provideWindows();
};
