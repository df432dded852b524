/*
 * Makes copies of a database file and runs them off the user's thread. copy() clears old part
 * files, writes the new copy into a fresh part file beside the destination through the
 * connection's online backup, then renames it over the destination, so the earlier copy survives a
 * failure or a stop. dailySlot() and hourlySlot() name the rolling destinations. BackgroundBackup
 * starts one Worker thread at a time, which calls copy() without progress, and reports its outcome
 * through finished() on the owner's thread.
 */
#include "DatabaseBackup.h"

#include "db/Connection.h"
#include "db/DbError.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>
#include <stdexcept>

QString DatabaseBackup::dailySlot(const QString &appFolder, const QDate &date)
{
    // The day is padded to two digits, so the 7th gives Backup/Month/Data07.db and the month has
    // at most 31 slots, each overwritten a month later.
    return QDir(appFolder).filePath(
        QStringLiteral("Backup/Month/Data%1.db").arg(date.day(), 2, 10, QLatin1Char('0')));
}

QString DatabaseBackup::hourlySlot(const QString &appFolder, const QTime &time)
{
    return QDir(appFolder).filePath(
        QStringLiteral("Backup/Hour/Data%1.db").arg(time.hour(), 2, 10, QLatin1Char('0')));
}

bool DatabaseBackup::isSameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist yet, such as a new destination;
    // the cleaned absolute paths are compared then instead.
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

void DatabaseBackup::removeStaleTemporaries(const QString &folder, const QString &destName,
                                            const QDateTime &now)
{
    // A copy cut short (the program ended, the power went) leaves its part file, as large as
    // the database. In a folder the user chose only those of the same name are touched; one
    // that another copy is still writing is recent and stays.
    static const QRegularExpression partName(
        QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}\\.part(-journal|-wal|-shm)?$"));
    static const QRegularExpression slotName(QStringLiteral("^Data\\d\\d\\.db$"));
    const QDir dir(folder);
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = partName.match(file.fileName());
        if (!match.hasMatch())
            continue;
        // The name the part file was written for: "Data05.db.a1B2c3.part-journal" gives
        // "Data05.db".
        const QString of = match.captured(1);
        // Slot files share one folder, so a copy into any DataNN.db slot also clears parts left by
        // copies into the other slots there.
        const bool bothSlots =
            slotName.match(destName).hasMatch() && slotName.match(of).hasMatch();
        const bool ours = of == destName || bothSlots;
        // With 900 seconds, a part last written 16 minutes ago goes and one written 5 minutes ago
        // stays.
        if (ours && file.lastModified().secsTo(now) > staleAfterSeconds)
            QFile::remove(file.absoluteFilePath());
    }
}

bool DatabaseBackup::copy(const QString &sourcePath, const QString &destPath,
                          const Progress &betweenSteps)
{
    if (destPath.trimmed().isEmpty())
        throw std::runtime_error("No backup file was given.");
    if (isSameFile(sourcePath, destPath))
        throw std::runtime_error(
            QStringLiteral("The backup cannot be written over the database in use (%1).")
                .arg(destPath)
                .toStdString());
    const QFileInfo dest(destPath);
    QDir folder = dest.absoluteDir();
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath()))
        throw std::runtime_error(QStringLiteral("The folder %1 cannot be created.")
                                     .arg(folder.absolutePath())
                                     .toStdString());

    // Runs before the new part file is made, so that file is never a candidate.
    removeStaleTemporaries(folder.absolutePath(), dest.fileName(), QDateTime::currentDateTime());

    QString tempPath;
    {
        // The name fits the pattern removeStaleTemporaries() looks for, so a part this copy leaves
        // behind is found by a later copy.
        QTemporaryFile temp(folder.filePath(dest.fileName() + QStringLiteral(".XXXXXX.part")));
        // The file must outlive this scope: the block only reserves a unique name, and closes the
        // handle before the backup writes to that path.
        temp.setAutoRemove(false);
        if (!temp.open())
            throw std::runtime_error(QStringLiteral("Cannot write in %1: %2")
                                         .arg(folder.absolutePath(), temp.errorString())
                                         .toStdString());
        tempPath = temp.fileName();
    }
    try {
        db::Connection source;
        source.open(sourcePath);
        const bool whole = betweenSteps
                               ? source.backupTo(tempPath, pagesPerStep,
                                                 [&](int remaining, int total) {
                                                     // The connection reports pages still to copy; the
                                                     // caller gets pages copied, e.g. total 3000 with
                                                     // 1976 remaining gives 1024.
                                                     return betweenSteps(total - remaining,
                                                                         total);
                                                 })
                               : source.backupTo(tempPath);
        source.close();
        if (!whole) {
            // Stopped by the user: the previous copy stays, and no part of this one.
            QFile::remove(tempPath);
            return false;
        }
        // The part file is made private; the copy is as readable as the database it copies.
        QFile::setPermissions(tempPath, QFile::permissions(sourcePath));
        // rename() replaces the old slot in one step.
        if (std::rename(QFile::encodeName(tempPath).constData(),
                        QFile::encodeName(dest.absoluteFilePath()).constData())
            != 0)
            throw std::runtime_error(
                QStringLiteral("Cannot replace %1.").arg(destPath).toStdString());
    } catch (...) {
        // Any failure, including a rename that did not happen, removes the part file before the
        // error goes on to the caller.
        QFile::remove(tempPath);
        throw;
    }
    return true;
}

class BackgroundBackup::Worker : public QThread
{
public:
    // Written on the worker thread and read by the finished handler in start() only after run()
    // has returned.
    QString source, dest, error;
    bool ok = false;
    void run() override
    {
        try {
            DatabaseBackup::copy(source, dest);
            ok = true;
        } catch (const db::DbError &e) {
            error = e.displayText();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
    }
};

BackgroundBackup::BackgroundBackup(QObject *parent) : QObject(parent) {}

BackgroundBackup::~BackgroundBackup()
{
    // A running thread must not be destroyed with its owner, so destruction blocks until the copy
    // ends.
    wait();
}

bool BackgroundBackup::start(const QString &sourcePath, const QString &destPath)
{
    // Only one copy at a time; the request is dropped, not queued.
    if (m_running)
        return false;
    m_running = true;
    m_worker = new Worker;
    m_worker->source = sourcePath;
    m_worker->dest = destPath;
    // The context object makes the handler run on this object's thread, after run() has returned.
    connect(m_worker, &QThread::finished, this, [this] {
        // State is cleared before the signal so a slot connected to finished() can start the next
        // copy.
        Worker *done = m_worker;
        m_worker = nullptr;
        m_running = false;
        const bool ok = done->ok;
        const QString dest = done->dest, error = done->error;
        done->deleteLater();
        Q_EMIT finished(ok, dest, error);
    });
    m_worker->start(QThread::LowPriority);
    return true;
}

void BackgroundBackup::wait()
{
    if (m_worker) {
        m_worker->wait();
        // Deliver the finished signal now rather than from the event loop.
        QCoreApplication::sendPostedEvents(m_worker);
        QCoreApplication::sendPostedEvents(this);
    }
}
