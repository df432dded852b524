/*
 * Implements the shared data module: one connection, the datasets windows share, switching between
 * database files, and backups. The constructor links the datasets and registers the first instance
 * as the global one. connectTo opens a file, checks its tables and opens the datasets, closing the
 * connection if any step throws. A switch to another file first checks it on a separate connection
 * (probe, or SetDataLocation through findLogin); switchTo then reopens every dataset, falling back
 * to the old file on failure. Backups copy the file through DatabaseBackup while the shared
 * connection is marked busy.
 */
#include "TfrmGlobals.h"

#include "AppSettings.h"
#include "ErrorReporter.h"
#include "LoginContext.h"

#include "db/DbError.h"
#include "db/SqlValue.h"
#include "widgets/Prompts.h"
#include "db/Statement.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>

namespace {
// Set by the first module constructed and cleared only by that same module's destructor.
TfrmGlobals *g_instance = nullptr;
// Used by the constructor, connectStep and patientsSql alike, so the patient list's query is the
// same in all three.
const char *kPatientsSql = "Select * From Patients Order By Date Desc ";
} // namespace

TfrmGlobals *TfrmGlobals::instance()
{
    return g_instance;
}

// Unlike instance(), never returns null; it throws instead.
TfrmGlobals &TfrmGlobals::required()
{
    if (g_instance)
        return *g_instance;
    throw db::DbError(QStringLiteral("The database is not open."));
}

TfrmGlobals::TfrmGlobals(QObject *parent)
    : QObject(parent),
      FDQueryPatients(&FDMyCN, QString::fromLatin1(kPatientsSql)),
      FDQueryUsers(&FDMyCN, QStringLiteral("Select * From TblUsers")),
      FDQueryUser(&FDMyCN, QStringLiteral("Select * From TblUser Where UserID=:ID")),
      FDQueryClinic(&FDMyCN, QStringLiteral("Select * From Clinic")),
      FDQuerySchool(&FDMyCN, QStringLiteral("Select * From TableSchool")),
      FDQueryTasks(&FDMyCN, QStringLiteral("Select * From Tasks")),
      FDQueryHelth(&FDMyCN, QStringLiteral("Select * From helth Where PatID=:PatID Order By Date")),
      m_pump(FDMyCN)
{
    FDQueryPatients.setCachedUpdates(true);
    FDQueryPatients.setUpdateTable(QStringLiteral("Patients"), QStringLiteral("PatID"));
    FDQuerySchool.setCachedUpdates(true);
    // FDQueryUser is linked to FDQueryUsers through the ID parameter, and FDQueryHelth to the
    // patients dataset through PatID.
    FDQueryUser.setMaster(&FDQueryUsers, {{QStringLiteral("ID"), QStringLiteral("ID")}});
    FDQueryHelth.setMaster(&FDQueryPatients, {{QStringLiteral("PatID"), QStringLiteral("PatID")}});
    // A second module made while one exists does not replace it as the global instance.
    if (!g_instance)
        g_instance = this;
}

TfrmGlobals::~TfrmGlobals()
{
    if (g_instance == this)
        g_instance = nullptr;
}

// Throws the same error as required() when no module exists. Folders and the doctor number are
// copied from the login context at call time.
WindowContext TfrmGlobals::windowContext()
{
    TfrmGlobals *globals = instance();
    if (!globals)
        throw db::DbError(QStringLiteral("The database is not open."));
    const LoginContext &login = LoginContext::instance();
    WindowContext context;
    context.conn = &globals->FDMyCN;
    context.clinic = &globals->FDQuerySchool;
    context.appFolder = login.AppFolder;
    context.reportRoot = login.ReportRoot;
    context.drNo = login.CurrentDrNo;
    return context;
}

QString TfrmGlobals::patientsSql()
{
    return QString::fromLatin1(kPatientsSql);
}

QStringList TfrmGlobals::requiredTables()
{
    return {QStringLiteral("Patients"), QStringLiteral("TableSchool"), QStringLiteral("Clinic"),
            QStringLiteral("TblUsers"), QStringLiteral("TblUser"),     QStringLiteral("Edit"),
            QStringLiteral("Accounts"), QStringLiteral("PatSumBal")};
}

// Every missing table is gathered before throwing, so the message names all of them, e.g. "it
// lacks Edit, Accounts".
void TfrmGlobals::checkSchema(db::Connection &conn, const QString &path)
{
    QStringList missing;
    for (const QString &table : requiredTables()) {
        if (!conn.hasTable(table))
            missing.append(table);
    }
    if (!missing.isEmpty()) {
        throw db::DbError(QStringLiteral("%1 is not a database of this program: it lacks %2.")
                              .arg(QFileInfo(path).absoluteFilePath(),
                                   missing.join(QStringLiteral(", "))));
    }
}

void TfrmGlobals::connectTo(const QString &databasePath)
{
    FDMyCN.open(databasePath);
    // Any failure after the open closes the connection before rethrowing, so a file that failed
    // its checks is not left open.
    try {
        checkSchema(FDMyCN, databasePath);
        connectStep();
    } catch (...) {
        FDMyCN.close();
        throw;
    }
}

void TfrmGlobals::connectStep()
{
    // The patients query gets its default SQL and update table again on each connect, whatever it
    // held before.
    FDQueryPatients.close();
    FDQueryPatients.setSql(QString::fromLatin1(kPatientsSql));
    FDQueryPatients.setUpdateTable(QStringLiteral("Patients"), QStringLiteral("PatID"));
    FDQueryPatients.open();
    FDQuerySchool.open();
    FDQueryClinic.open();
    FDQueryUser.open();
}

std::optional<TfrmGlobals::Login> TfrmGlobals::findLogin(db::Connection &other,
                                                        const QString &databasePath, QString *why)
{
    const LoginContext &context = LoginContext::instance();
    const QString file = QDir::toNativeSeparators(QFileInfo(databasePath).absoluteFilePath());
    Login login;
    // With nobody logged in (user 0), the user check is skipped and userId stays 0.
    if (context.CurrentUserID != 0) {
        // As the user is stored now: he may have renamed himself since the login.
        QString name = context.LoginUserName;
        QString password = context.LoginPassword;
        db::Statement current(FDMyCN, QStringLiteral("Select UserName, PassWord From TblUsers "
                                                     "Where ID = :ID"));
        current.bind(QStringLiteral("ID"), context.CurrentUserID);
        // If the current file no longer has the user's row, the name and password typed at login
        // are used instead.
        if (current.next()) {
            name = current.value(0).toString();
            password = current.value(1).toString();
        }
        // Compared as the login compares them.
        const QVariant id = other.scalar(
            QStringLiteral("Select ID From TblUsers Where UserName = :UserName Collate NoCase "
                           "And PassWord = :PassWord Order By ID Limit 1"),
            {{QStringLiteral("UserName"), name}, {QStringLiteral("PassWord"), password}});
        // The reason is written only when the caller passed somewhere to put it.
        if (db::SqlValue::isNull(id)) {
            if (why)
                *why = QStringLiteral("%1 has no user \"%2\" with the password you logged in "
                                      "with.")
                           .arg(file, name);
            return std::nullopt;
        }
        login.userId = db::SqlValue::toInt(id);
    }
    // A valid clinic ID parameter means the clinic list is narrowed to one clinic; only then is
    // that clinic looked up by name in the other file.
    const QVariant clinicId = FDQueryClinic.param(QStringLiteral("ID"));
    if (clinicId.isValid()) {
        QString name = context.CurrentClinicName;
        // The name comes from the first open clinic row when there is one, otherwise from the
        // login context.
        if (FDQueryClinic.isActive() && !FDQueryClinic.isEmpty())
            name = FDQueryClinic.value(0, QStringLiteral("ClinicName")).toString();
        const QVariant id = other.scalar(
            QStringLiteral("Select ID From Clinic Where ClinicName = :Name Order By ID Limit 1"),
            {{QStringLiteral("Name"), name}});
        if (db::SqlValue::isNull(id)) {
            if (why)
                *why = QStringLiteral("%1 has no clinic \"%2\".").arg(file, name);
            return std::nullopt;
        }
        login.clinicId = id;
    }
    return login;
}

TfrmGlobals::Login TfrmGlobals::probe(const QString &databasePath)
{
    // This connection lives only for the check; the shared connection is untouched until switchTo.
    db::Connection other;
    other.open(databasePath);
    checkSchema(other, databasePath);
    QString why;
    const std::optional<Login> login = findLogin(other, databasePath, &why);
    if (!login)
        throw db::DbError(why);
    return *login;
}

void TfrmGlobals::reconnect(const QString &databasePath)
{
    // Check the new file on a connection of its own first, so a wrong choice keeps the old one.
    switchTo(databasePath, probe(databasePath));
}

void TfrmGlobals::switchTo(const QString &databasePath, const Login &login)
{
    // Records the current user and clinic parameter, so a failed switch can reopen the old file as
    // it was.
    const Login before{LoginContext::instance().CurrentUserID,
                       FDQueryClinic.param(QStringLiteral("ID"))};
    // FDQueryUsers is reopened only if it was open before, because connectStep does not open it.
    const bool usersOpen = FDQueryUsers.isActive();
    const QString oldPath = FDMyCN.path();
    const auto reopen = [&](const QString &path, const Login &who) {
        // Every shared dataset is closed before the connection opens another file.
        for (db::Dataset *ds : {&FDQueryPatients, &FDQueryUsers, &FDQueryUser, &FDQueryClinic,
                                &FDQuerySchool, &FDQueryTasks, &FDQueryHelth})
            ds->close();
        FDMyCN.open(path);
        // With a user, FDQueryUsers is narrowed to that user's row by ID; with user 0 its SQL and
        // parameter stay as they were.
        if (who.userId != 0) {
            FDQueryUsers.setSql(QStringLiteral("Select * From TblUsers Where ID = :ID"));
            FDQueryUsers.setParam(QStringLiteral("ID"), who.userId);
        }
        // An invalid clinicId leaves the clinic parameter unchanged.
        if (who.clinicId.isValid())
            FDQueryClinic.setParam(QStringLiteral("ID"), who.clinicId);
        if (usersOpen)
            FDQueryUsers.open();
        connectStep();
    };
    try {
        reopen(databasePath, login);
    } catch (...) {
        if (!oldPath.isEmpty())
            reopen(oldPath, before);
        throw;
    }
    LoginContext &context = LoginContext::instance();
    // CurrentUserID changes only when the new file names a user.
    if (login.userId != 0)
        context.CurrentUserID = int(login.userId);
    // The lock is the option of the file whose lines are changed from now on.
    context.LockAfter24Hours = GetMonyName();
    // Listeners hear of the switch only after the datasets and the lock are in place; a failed
    // switch emits nothing.
    Q_EMIT reconnected();
}

// Reads ISCustSerial from the first clinic record, then moves back to the row the dataset was on,
// so a window on that dataset keeps its row.
bool TfrmGlobals::GetMonyName()
{
    try {
        if (!FDQuerySchool.isActive() || FDQuerySchool.isEmpty())
            return false;
        const int row = FDQuerySchool.currentRow();
        FDQuerySchool.first();
        const QVariant flag = FDQuerySchool.value(QStringLiteral("ISCustSerial"));
        // Row 0 is already the first row. A negative row (none current) leaves the dataset on its
        // first row.
        if (row > 0)
            FDQuerySchool.moveTo(row);
        return db::SqlValue::toFlag(flag);
    } catch (...) {
        return false;
    }
}

void TfrmGlobals::Backup(QWidget *parent)
{
    const QString chosen = Prompts::instance().saveFileName(
        parent, QStringLiteral("Backup Data"),
        QDir(LoginContext::instance().AppFolder).filePath(QStringLiteral("Data.bk")),
        QStringLiteral("HTML files (*.htm);;All files (*)"));
    // An empty name means the dialog was cancelled, so nothing is copied.
    if (chosen.isEmpty())
        return;
    try {
        // False means the user pressed Stop; errors arrive as exceptions instead.
        if (!copyWhileServing(chosen, parent)) {
            Prompts::instance().message(
                parent, QStringLiteral("The backup was stopped; %1 was not written.").arg(chosen),
                QStringLiteral("Backup Data"), Prompts::Icon::Warning);
            return;
        }
    } catch (const std::exception &error) {
        Prompts::instance().message(
            parent,
            QStringLiteral("The backup was not made.\n%1").arg(ErrorReporter::textOf(error)),
            QStringLiteral("Backup Data"), Prompts::Icon::Critical);
        return;
    }
    // The path is isolated left to right, or the Arabic sentence carries its leading slash to
    // the far end and the folder reads wrongly.
    Prompts::instance().message(parent,
                                QStringLiteral("تم حفظ نسخة احتياطية عن البيانات في المسار ")
                                    + QChar(0x2066) + chosen + QChar(0x2069));
}

bool TfrmGlobals::BackupDaily(const QDate &today)
{
    if (!FDMyCN.isOpen())
        return false;
    // A running hourly copy is waited for before the daily copy starts.
    m_hourly.wait();
    try {
        return copyWhileServing(
            DatabaseBackup::dailySlot(LoginContext::instance().AppFolder, today),
            QApplication::activeWindow());
    } catch (...) {
        // Every exception, of any type, becomes false.
        return false;
    }
}

bool TfrmGlobals::copyWhileServing(const QString &destPath, QWidget *parent)
{
    // The copy reads through a connection of its own; the shared one counts as busy meanwhile,
    // so a handler run between its steps cannot start a statement.
    FDMyCN.checkPumping();
    // The busy mark lasts until copy returns, covering every progress callback.
    db::Connection::Busy busy(FDMyCN);
    // The range starts at 0 to 1; each progress callback sets the maximum to the copy's total.
    QProgressDialog progress(QStringLiteral("Copying the database to %1 ...").arg(destPath),
                             QStringLiteral("Stop"), 0, 1, parent);
    progress.setWindowTitle(QStringLiteral("Backup Data"));
    progress.setWindowModality(Qt::ApplicationModal);
    // Auto reset and auto close are off, so reaching the maximum neither hides the dialog nor
    // clears its cancelled state during the copy.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // A copy that finishes within half a second never shows the dialog.
    progress.setMinimumDuration(500);
    return DatabaseBackup::copy(FDMyCN.path(), destPath, [&](int copied, int total) {
        // A modal dialog runs events as it moves on: no handler's statement may land meanwhile.
        FDMyCN.refuseStatementsDuring([&] {
            // A total of 0 still gives a maximum of 1, and copied is clamped to it: copied 7 of
            // total 5 shows 5 of 5.
            progress.setMaximum(std::max(total, 1));
            progress.setValue(std::min(copied, progress.maximum()));
        });
        FDMyCN.serve();
        // Returning false asks DatabaseBackup::copy to stop; its result is returned as it is.
        return !progress.wasCanceled();
    });
}

bool TfrmGlobals::BackupHour(const QTime &now)
{
    if (!FDMyCN.isOpen())
        return false;
    // Returns what start reports; the copy itself goes on in the background.
    return m_hourly.start(FDMyCN.path(),
                          DatabaseBackup::hourlySlot(LoginContext::instance().AppFolder, now));
}

bool TfrmGlobals::SetDataLocation(QWidget *parent, const std::function<bool()> &closeWindows,
                                  const FileLogin &logIn)
{
    LoginContext &context = LoginContext::instance();
    const QString chosen = Prompts::instance().openFileName(
        parent, QStringLiteral("Set Data Location"),
        QDir(context.AppFolder).filePath(QStringLiteral("Data.db")));
    if (chosen.isEmpty())
        return false;
    // Tells the user the chosen file is refused and names the file still in use; it always returns
    // false.
    const auto refuse = [&](const std::exception &error) {
        Prompts::instance().message(parent,
                                    QStringLiteral("%1 cannot be used; "
                                                   "the program goes on with %2.\n%3")
                                        .arg(chosen, FDMyCN.path(), ErrorReporter::textOf(error)),
                                    QStringLiteral("Set Data Location"), Prompts::Icon::Warning);
        return false;
    };
    // A file that cannot be used closes no window; nor does a login on it that is given up.
    std::optional<Login> login;
    try {
        // The chosen file is checked on its own connection, so nothing shared changes until it
        // passes.
        db::Connection other;
        other.open(chosen);
        checkSchema(other, chosen);
        QString why;
        login = findLogin(other, chosen, &why);
        if (!login) {
            // A backup made before a change of password or of the clinic's name.
            if (!logIn)
                throw db::DbError(why);
            // The caller's login runs on the checked file with findLogin's reason. nullopt means
            // the user gave up, which returns false without a message.
            login = logIn(other, why);
            if (!login)
                return false;
        }
    } catch (const std::exception &error) {
        return refuse(error);
    }
    // Windows close only after the file has proved usable. An empty closeWindows skips this step.
    if (closeWindows && !closeWindows())
        return false;
    try {
        // A running hourly copy of the old file finishes before the connection switches.
        m_hourly.wait();
        switchTo(chosen, *login);
    } catch (const std::exception &error) {
        return refuse(error);
    }
    // DatabasePath changes only after a successful switch.
    context.DatabasePath = chosen;
    // Typed name, password and clinic are stored only when the user logged in through logIn. A
    // login found by findLogin keeps the old values.
    if (login->loggedIn) {
        context.LoginUserName = login->userName;
        context.LoginPassword = login->password;
        context.CurrentClinicName = login->clinicName;
    }
    // Pictures and report templates belong with the file: a patient of the new file must not be
    // shown the pictures of the old file's patient with the same PatID.
    AppSettings settings(context.AppFolder);
    settings.setDataFolders(chosen);
    // Failing to keep the path for the next start only warns; the switch stands and true is still
    // returned.
    try {
        settings.writeDatabase(chosen);
    } catch (const std::exception &error) {
        Prompts::instance().message(parent,
                                    QStringLiteral("The program now uses %1, but the choice "
                                                   "could not be kept for the next start.\n%2")
                                        .arg(chosen, ErrorReporter::textOf(error)),
                                    QStringLiteral("Set Data Location"), Prompts::Icon::Warning);
    }
    if (login->loggedIn) {
        // As a login at start-up does: the next start preselects this file's clinic.
        AppSettings::RememberedLogin remembered;
        remembered.ChkSave = login->remember;
        // Name and password are written only when Remember Me was ticked; otherwise they stay
        // empty.
        if (remembered.ChkSave) {
            remembered.UserName = login->userName;
            remembered.PassWord = login->password;
        }
        remembered.ClinicID = int(db::SqlValue::toInt(login->clinicId));
        // A failed write only warns; the switch still succeeds.
        try {
            settings.writeRememberedLogin(remembered, login->clinicName);
        } catch (const std::exception &error) {
            Prompts::instance().message(
                parent,
                QStringLiteral("The program now uses %1, but Main.ini still holds the login "
                               "remembered before, since this one could not be written to it:\n%2")
                    .arg(chosen, ErrorReporter::textOf(error)),
                QStringLiteral("Set Data Location"), Prompts::Icon::Warning);
        }
    }
    return true;
}
