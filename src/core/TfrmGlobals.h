#pragma once

#include "db/Connection.h"
#include "db/Dataset.h"
#include "DatabaseBackup.h"
#include "EventPump.h"
#include "widgets/WindowContext.h"

#include <QDate>
#include <QObject>
#include <QTime>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The shared data module: the program's one connection and the datasets several windows share.
// Never shown. Created at start-up, released when the main window closes.
class QWidget;
class SmsClient;

class TfrmGlobals : public QObject
{
    Q_OBJECT
public:
    explicit TfrmGlobals(QObject *parent = nullptr);
    ~TfrmGlobals() override;

    // Opens the database and runs the connect step. Throws db::DbError naming the file and the
    // reason when the file is missing, unreadable or not a database of this program.
    void connectTo(const QString &databasePath);
    // Who works in a database file: the keys of the logged-in user and of the chosen clinic
    // there, and, when the user logged in to that file, what he typed and chose.
    struct Login
    {
        qlonglong userId = 0;  // 0: nobody is logged in
        QVariant clinicId;     // invalid: the clinic list is not narrowed to one clinic
        bool loggedIn = false; // the user logged in to the file; the values below hold
        QString userName;      // as typed
        QString password;
        QString clinicName;
        bool remember = false; // "Remember Me"
    };
    // Logs the user in to another database file before the program switches to it (the login
    // window on that file); why says why it is needed. nullopt when the user gives up.
    using FileLogin =
        std::function<std::optional<Login>(db::Connection &file, const QString &why)>;

    // Switches to another database file (Set Data Location): the shared datasets re-open from it.
    // The logged-in user is looked up there by the same name and password, and the chosen
    // clinic by its name; the file is refused (db::DbError) when it lacks either, so no right or
    // new row carries an identifier of another file. On failure the old connection stays open.
    // The past-lines lock is then the new file's.
    void reconnect(const QString &databasePath);

    // Reads the past-lines lock from the clinic record; false on any error.
    bool GetMonyName();

    // Copies of the database in use (see DatabaseBackup). Backup asks for the file and says
    // where the copy went or why it failed; the rolling copies fail without a message and
    // return false. The hourly copy runs in the background.
    void Backup(QWidget *parent);
    bool BackupDaily(const QDate &today = QDate::currentDate());
    bool BackupHour(const QTime &now = QTime::currentTime());
    // Asks for another database file and switches to it when it is a database of the program;
    // otherwise keeps the current one and says why. When the file does not know the logged-in
    // user by his password, or the chosen clinic by its name (a backup made before a change),
    // logIn lets the user log in to it first; without logIn such a file is refused, and a
    // cancelled login leaves everything as it was. closeWindows runs once the file is found
    // usable and before the switch, so the windows of the old file are gone first; false from it
    // (the user kept them) cancels the switch. True when switched; the data, report and picture
    // folders and the past-lines lock are then those of the new file, and a login on it is
    // remembered in Main.ini as any login is.
    bool SetDataLocation(QWidget *parent, const std::function<bool()> &closeWindows = {},
                         const FileLogin &logIn = {});
    BackgroundBackup &hourlyBackup() { return m_hourly; }

    // The shared patient list as the connection opens it: most recently selected first.
    static QString patientsSql();
    // The shared connection and clinic record with the login context's folders, for a set-up
    // window. Throws db::DbError when the database is not open.
    static WindowContext windowContext();
    // Tables the connect step needs; a file without them is not a database of this program.
    static QStringList requiredTables();
    // Throws when the open database lacks one of the required tables.
    static void checkSchema(db::Connection &conn, const QString &path);

    db::Connection FDMyCN;
    db::Dataset FDQueryPatients;
    db::Dataset FDQueryUsers;
    db::Dataset FDQueryUser;
    db::Dataset FDQueryClinic;
    db::Dataset FDQuerySchool;
    db::Dataset FDQueryTasks;
    db::Dataset FDQueryHelth;

    // The messaging service's client and its lists. The program shell makes it at start-up and
    // keeps it for as long as this module; null until then.
    void setSms(SmsClient *client) { m_sms = client; }
    SmsClient *sms() const { return m_sms; }

    static TfrmGlobals *instance();
    // The running program's data module; throws db::DbError when there is none.
    static TfrmGlobals &required();

    // A window wrote ledger or treatment rows of patient patId, or of patients it cannot name
    // (0): the windows that show a patient's balance read it again.
    void noteBalanceChanged(qlonglong patId) { Q_EMIT balanceChanged(patId); }

Q_SIGNALS:
    void reconnected();
    void balanceChanged(qlonglong patId);

private:
    void connectStep();
    // Opens the file on a connection of its own and checks it. Throws db::DbError.
    Login probe(const QString &databasePath);
    // The logged-in user and the chosen clinic as another database file knows them; nullopt,
    // with why, when it knows either not.
    std::optional<Login> findLogin(db::Connection &other, const QString &databasePath,
                                   QString *why);
    // Re-opens the shared datasets on the file for who, going back to the old file on failure.
    void switchTo(const QString &databasePath, const Login &who);

    // Copies the database in use without freezing the windows, showing how far it is with a
    // button that stops it; throws like DatabaseBackup::copy. False when the user stopped it:
    // destPath is then as it was.
    bool copyWhileServing(const QString &destPath, QWidget *parent);

    BackgroundBackup m_hourly;
    SmsClient *m_sms = nullptr;
    EventPump m_pump;
};

// The shared data module of the running program (null before start-up and in tests that do not
// make one).
#define frmGlobals (TfrmGlobals::instance())
