#pragma once

#include "IniFile.h"

#include <QString>
#include <QTime>

// The program's two settings files in its folder: Main.ini (window and login settings) and
// FDConnectionDefs.ini (where the database file is), with every key read or written by name and
// type, and the settings read that sets the start-up values of the login context.
class AppSettings
{
public:
    // The [Login] values that the login window puts into its boxes.
    struct RememberedLogin
    {
        QString UserName;
        QString PassWord;
        int ClinicID = 0;     // 0: no clinic preselected
        bool ChkSave = false; // "Remember Me"
    };

    struct StartupResult
    {
        RememberedLogin login;
        // Why FDConnectionDefs.ini could not be written; empty when it was fine. The database
        // path is set all the same.
        QString writeError;
        // Why FDConnectionDefs.ini, present, could not be read; the database path is left empty
        // then, since the default database is not the one the file names.
        QString connectionError;
    };

    // Fills the start-up values of the login context (SiteURL, AppFolder, DatabasePath,
    // DataFolder, ReportRoot, PictureRoot, ViewerProgram, CurrentSkin) from the settings files in
    // programFolder, writing the default database path when none is stored. A relative stored
    // path is taken from programFolder.
    static StartupResult readAtStartup(const QString &programFolder, const QString &siteUrl);

    // DataFolder, ReportRoot and PictureRoot of the login context for the database file
    // databasePath: its folder, with pictures under Main.ini [Viewer] LibPath when that is set.
    void setDataFolders(const QString &databasePath) const;

    // The files in appFolder (with or without a trailing '/').
    explicit AppSettings(const QString &appFolder);
    // The files in the login context's AppFolder.
    AppSettings();

    IniFile &mainIni() { return m_main; }
    IniFile &connectionDefs() { return m_connectionDefs; }

    // Main.ini [Login]
    RememberedLogin rememberedLogin() const;
    // After a successful login: the typed user and password, "Remember Me" and the clinic chosen,
    // all in one write; IniFile::Error, with the file as it was, when one cannot be stored.
    void writeRememberedLogin(const RememberedLogin &login, const QString &clinicName);
    int showDent() const;
    void writeLoginTimeScal(int value);

    // Main.ini [LookAndFeel] and [Viewer]
    QString skinName() const;
    void writeSkinName(const QString &name);
    QString viewer() const;
    QString libPath() const;

    // Main.ini [App]: the scheduler's day view
    int timeScal() const;
    void writeTimeScal(int value);
    int appLingth() const;
    void writeAppLingth(int minutes);
    QTime openHour() const;
    void writeOpenHour(const QTime &time);
    QTime closeHour() const;
    void writeCloseHour(const QTime &time);
    bool workTime() const;
    void writeWorkTime(bool workingHoursOnly);

    // Main.ini [Srch] Cmb1 to Cmb4: item indexes of the patient search boxes
    int srchCmb(int number) const;
    void writeSrchCmb(int number, int itemIndex);

    // Main.ini [Color] Color0 to Color75: material shade names
    QString color(int index) const;

    // Main.ini [Update] version
    QString updateVersion() const;
    void writeUpdateVersion(const QString &version);

    // FDConnectionDefs.ini [ConnectionDef1]
    QString database() const;
    void writeDatabase(const QString &path);
    // Database and DriverID=SQLite, as on first start.
    void writeDefaultConnection(const QString &path);

    static constexpr int colorCount = 76;
    static constexpr int srchCmbCount = 4;

private:
    IniFile m_main;
    IniFile m_connectionDefs;
};
