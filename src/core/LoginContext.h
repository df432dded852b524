#pragma once

#include <QString>

// The process-wide values that every window reads: folders, database path, skin, the logged-in
// user and a few flags shared between windows. Created empty (texts empty, numbers 0, flags
// false) and living until the process ends. Main thread only.
//
// Folder values end with '/' once start-up has set them, so a file name is appended directly.
class LoginContext
{
public:
    static LoginContext &instance();
    // Puts every value back to empty; for tests.
    static void reset();

    QString AppFolder;          // the program's folder
    QString DatabasePath;       // full path of the database file
    QString DataFolder;         // folder of DatabasePath at start-up
    QString ReportRoot;         // report templates and clinic logo copies
    QString PictureRoot;        // patients' picture folders; users append "Lib/" directly
    QString ViewerProgram;      // relative to AppFolder
    QString CurrentSkin;
    QString SiteURL;            // the messaging web service
    QString LoginUserName;      // as typed at the last login attempt
    QString LoginPassword;
    int CurrentUserID = 0;
    QString LoginResult;        // "101" no user, "104" success
    QString CurrentClinicName;
    bool ToolsEnabled = false;
    bool Busy = false;          // a toolbar opener is at work
    int HourCounter = 0;        // clock ticks since the last hourly backup
    bool StopClockTimer = false;
    int ShowDentSetting = 0;
    bool LockAfter24Hours = false;
    QString CurrentPriceList;
    bool NewRecordMode = false;
    qlonglong EditedEvent = 0;  // key of the appointment being edited
    QString CurrentDrNo;        // stays empty; written with new rows
};
