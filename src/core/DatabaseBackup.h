#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>
#include <functional>

// Copies of the database in use: the manual copy to a chosen file and the rolling copies into the
// day-of-month and hour-of-day slots under the program folder.
//
// A copy is written to a temporary file beside its destination and renamed over it only when it
// is complete, so a failed copy never destroys the previous one.
class DatabaseBackup
{
public:
    // Slot files: <appFolder>/Backup/Month/DataDD.db (day of the month) and
    // <appFolder>/Backup/Hour/DataHH.db (hour of the day), whatever the locale's formats.
    static QString dailySlot(const QString &appFolder, const QDate &date);
    static QString hourlySlot(const QString &appFolder, const QTime &time);

    // Copies the database file sourcePath into destPath with the engine's online backup.
    // Creates the destination folder when missing. Throws std::runtime_error (db::DbError for
    // the engine's errors) with the reason; refuses a destination that is the source itself.
    // betweenSteps(copied, total), when given, copies in parts and is called after each with
    // the pages copied so far; when it returns false the copy stops, false is returned and
    // destPath is left as it was.
    using Progress = std::function<bool(int copied, int total)>;
    static bool copy(const QString &sourcePath, const QString &destPath,
                     const Progress &betweenSteps = {});
    // Pages copied in one part (about 4 MB): short enough to keep the windows answering.
    static constexpr int pagesPerStep = 1024;

    static bool isSameFile(const QString &a, const QString &b);

    // Removes the part files (and their journals) that earlier copies to destName, or to any
    // slot when destName is one, left in folder when they were cut short: those not written
    // for staleAfterSeconds. copy() does this before it starts.
    static constexpr int staleAfterSeconds = 15 * 60;
    static void removeStaleTemporaries(const QString &folder, const QString &destName,
                                       const QDateTime &now);
};

// Runs one copy on a worker thread with a connection of its own, so the user can go on working;
// finished() is emitted on the caller's thread. A copy asked for while another runs is skipped.
class BackgroundBackup : public QObject
{
    Q_OBJECT
public:
    explicit BackgroundBackup(QObject *parent = nullptr);
    ~BackgroundBackup() override;

    bool start(const QString &sourcePath, const QString &destPath);
    bool isRunning() const { return m_running; }
    // Blocks until the running copy (if any) is done.
    void wait();

Q_SIGNALS:
    void finished(bool ok, const QString &destPath, const QString &error);

private:
    bool m_running = false;
    class Worker;
    Worker *m_worker = nullptr;
};
