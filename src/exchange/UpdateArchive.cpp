/*
 * Unpacks an update ZIP into a folder, keeping every entry inside that folder and away from
 * protected files such as a database and its -journal, -wal and -shm companions. planOf checks
 * every name before anything is written. A name outside the folder refuses the whole archive,
 * while protected names are only listed. extractAll unpacks the kept entries into a temporary
 * folder inside the target. Placement then moves them in one at a time, setting aside each file it
 * replaces, and undoes every move if one fails. A build without libzip throws from plan and
 * extractAll.
 */
#include "UpdateArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

#if __has_include(<zip.h>)
#include <zip.h>
#define CLINIC_HAVE_LIBZIP 1
#endif

// Backslashes count as slashes. An absolute name, a drive-lettered name, or any ".." part or part
// containing a colon gives an empty result, meaning refused. "." parts and repeated slashes are
// dropped, and a trailing slash marking a folder is kept. For example, "a\\.\\b//c/" gives
// "a/b/c/", and "./" gives empty.
QString UpdateArchive::safeRelativePath(const QString &entryName)
{
    QString name = entryName;
    name.replace(u'\\', u'/');
    if (name.startsWith(u'/') || (name.size() >= 2 && name.at(1) == u':'))
        return {};
    QStringList parts;
    for (const QString &part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return {};
        // A colon names a drive or a stream on Windows: the entry would land elsewhere.
        if (part.contains(u':'))
            return {};
        if (part == QLatin1String("."))
            continue;
        parts.append(part);
    }
    if (parts.isEmpty())
        return {};
    QString relative = parts.join(u'/');
    if (name.endsWith(u'/'))
        relative += u'/';
    return relative;
}

namespace {

// The file a path names on the clinics' Windows shares, where "Data.db.", "Data.db " and
// "DATA.DB" are all Data.db: trailing dots and spaces of every part dropped.
QString sharedName(const QString &cleanPath)
{
    QStringList parts = cleanPath.split(u'/');
    for (QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            continue;
        while (part.endsWith(u'.') || part.endsWith(u' '))
            part.chop(1);
    }
    return parts.join(u'/');
}

} // namespace

// A match counts two ways. One compares cleaned absolute paths with trailing dots and spaces
// dropped, ignoring case, so "DATA.DB." in the folder matches a protected "Data.db". The other
// compares canonical paths, which resolve links but exist only for files already present.
bool UpdateArchive::isProtected(const QString &relative, const QString &folder,
                                const QStringList &protectedFiles)
{
    QString path = relative;
    while (path.endsWith(u'/'))
        path.chop(1);
    const QFileInfo target(QDir(folder).absoluteFilePath(path));
    const QString cleanTarget = sharedName(QDir::cleanPath(target.absoluteFilePath()));
    const QString canonicalTarget = target.canonicalFilePath();
    for (const QString &file : protectedFiles) {
        if (file.isEmpty())
            continue;
        const QFileInfo info(file);
        const QString clean = sharedName(QDir::cleanPath(info.absoluteFilePath()));
        if (clean.compare(cleanTarget, Qt::CaseInsensitive) == 0)
            return true;
        // The same file reached through another name of the folder.
        const QString canonical = info.canonicalFilePath();
        // canonicalFilePath is empty for a missing file, so two missing files never match this
        // way.
        if (!canonical.isEmpty() && canonical == canonicalTarget)
            return true;
    }
    return false;
}

QStringList UpdateArchive::databaseFiles(const QString &databasePath)
{
    // An empty path protects nothing. "x/Data.db" gives four names: itself and its -journal, -wal
    // and -shm companions.
    if (databasePath.isEmpty())
        return {};
    return {databasePath, databasePath + QStringLiteral("-journal"),
            databasePath + QStringLiteral("-wal"), databasePath + QStringLiteral("-shm")};
}

#ifdef CLINIC_HAVE_LIBZIP

namespace {

struct ArchiveCloser
{
    // zip_discard closes the archive without writing, which suits an archive opened read-only.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct EntryCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

QString archiveError(zip_t *archive)
{
    return QString::fromLocal8Bit(zip_strerror(archive));
}

QString openError(const QString &label, zip_error_t *error)
{
    return QStringLiteral("Cannot open the update archive %1: %2")
        .arg(label, QString::fromLocal8Bit(zip_error_strerror(error)));
}

Archive openFile(const QString &zipPath)
{
    int code = 0;
    // ZIP_CHECKCONS asks libzip to check the archive's consistency on open. The failure code
    // becomes the thrown message.
    Archive archive(
        zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString message = openError(zipPath, &error);
        zip_error_fini(&error);
        throw UpdateArchive::Error(message);
    }
    return archive;
}

// Every name is checked before anything is written.
UpdateArchive::Plan planOf(zip_t *archive, const QString &label, const QString &folder,
                           const QStringList &protectedFiles)
{
    UpdateArchive::Plan plan;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // Protected names are only collected. Just an unsafe name throws, and it does so before any
    // file is touched.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(archive, zip_uint64_t(i), 0);
        if (!raw)
            throw UpdateArchive::Error(QStringLiteral("The update archive %1 is damaged: %2")
                                           .arg(label, archiveError(archive)));
        const QString name = QString::fromUtf8(raw);
        const QString relative = UpdateArchive::safeRelativePath(name);
        if (relative.isEmpty())
            throw UpdateArchive::Error(QStringLiteral("The update archive %1 was refused: its "
                                                      "entry \"%2\" lies outside the folder %3.")
                                           .arg(label, name, folder));
        if (UpdateArchive::isProtected(relative, folder, protectedFiles))
            plan.refused.append(name);
        else
            plan.entries.push_back({int(i), relative});
    }
    return plan;
}

void unpackEntry(zip_t *archive, const UpdateArchive::Entry &entry, const QString &zipPath,
                 const QString &path)
{
    // The entry is streamed in 64 KiB chunks. A read error, a short write or a failed flush
    // throws. The entry handle and the file close on scope exit even then.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw UpdateArchive::Error(QStringLiteral("Cannot create the folder %1.")
                                       .arg(QFileInfo(path).absolutePath()));
    std::unique_ptr<zip_file_t, EntryCloser> in(zip_fopen_index(archive, zip_uint64_t(entry.index),
                                                                0));
    if (!in)
        throw UpdateArchive::Error(QStringLiteral("Cannot read %1 from the update archive %2: %3")
                                       .arg(entry.relative, zipPath, archiveError(archive)));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UpdateArchive::Error(
            QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(in.get(), buffer, sizeof buffer);
        if (got < 0)
            throw UpdateArchive::Error(
                QStringLiteral("The entry %1 of the update archive %2 is damaged: %3")
                    .arg(entry.relative, zipPath,
                         QString::fromLocal8Bit(zip_file_strerror(in.get()))));
        if (got == 0)
            break;
        if (out.write(buffer, got) != got)
            throw UpdateArchive::Error(
                QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
    }
    if (!out.flush())
        throw UpdateArchive::Error(
            QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
}

// Puts the unpacked files in place one by one and, when one cannot be, takes back every step.
class Placement
{
public:
    Placement(const QString &folder, const QString &staged, const QString &old)
        : m_folder(folder), m_staged(staged), m_old(old) {}

    // An empty relative path means the folder itself. Missing ancestors are listed outermost
    // first, so for existing "a" and target "a/b/c" the list is "a/b", "a/b/c". They are recorded
    // only after mkpath succeeds, so takeBack removes only folders this update created.
    void makeFolder(const QString &relative)
    {
        QString path = relative;
        while (path.endsWith(u'/'))
            path.chop(1);
        const QString target = m_folder.filePath(path);
        const QFileInfo info(target);
        if (info.exists() && !info.isDir())
            throw UpdateArchive::Error(
                QStringLiteral("Cannot create the folder %1: a file has that name.").arg(target));
        QStringList missing;
        for (QString at = target; !QFileInfo::exists(at);
             at = QFileInfo(at).absolutePath())
            missing.prepend(at);
        if (!QDir().mkpath(target))
            throw UpdateArchive::Error(QStringLiteral("Cannot create the folder %1.").arg(target));
        m_createdFolders += missing;
    }

    void placeFile(const QString &relative)
    {
        const QString target = m_folder.filePath(relative);
        const QFileInfo info(target);
        makeFolder(QFileInfo(relative).path() == QLatin1String(".")
                       ? QString()
                       : QFileInfo(relative).path());
        Step step{target, {}};
        // isSymLink also catches a dangling link, which exists() reports as missing.
        if (info.exists() || info.isSymLink()) {
            if (info.isDir())
                throw UpdateArchive::Error(
                    QStringLiteral("Cannot replace the folder %1 with a file.").arg(target));
            step.kept = m_old.filePath(relative);
            if (!QDir().mkpath(QFileInfo(step.kept).absolutePath())
                || !QFile::rename(target, step.kept))
                throw UpdateArchive::Error(QStringLiteral("Cannot replace %1.").arg(target));
        }
        // If the new file cannot be moved in, the set-aside file is put back before throwing. A
        // step is recorded only after it succeeds.
        if (!QFile::rename(m_staged.filePath(relative), target)) {
            if (!step.kept.isEmpty())
                QFile::rename(step.kept, target);
            throw UpdateArchive::Error(QStringLiteral("Cannot write %1.").arg(target));
        }
        m_steps.push_back(step);
    }

    void takeBack()
    {
        // Steps are undone newest first: the new file is removed and the old one restored.
        // Failures are ignored.
        for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step) {
            QFile::remove(step->target);
            if (!step->kept.isEmpty())
                QFile::rename(step->kept, step->target);
        }
        m_steps.clear();
        // Removed deepest and newest first. rmdir fails on a non-empty folder, so folders that
        // hold anything else stay.
        for (auto folder = m_createdFolders.crbegin(); folder != m_createdFolders.crend();
             ++folder)
            QDir().rmdir(*folder);
        m_createdFolders.clear();
    }

private:
    struct Step
    {
        QString target;
        QString kept; // where the file it replaced waits until the whole update is in place
    };
    QDir m_folder;
    QDir m_staged;
    QDir m_old;
    std::vector<Step> m_steps;
    QStringList m_createdFolders;
};

} // namespace

// Works on a buffer in memory and writes nothing. The source is freed here only when opening
// fails, because libzip's archive takes ownership of the source on success. The returned plan
// holds only names, so nothing refers to the buffer after return.
UpdateArchive::Plan UpdateArchive::plan(const QByteArray &archive, const QString &folder,
                                        const QStringList &protectedFiles)
{
    const QString label = QStringLiteral("(in memory)");
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(archive.constData(),
                                                    zip_uint64_t(archive.size()), 0, &error);
    if (!source) {
        const QString message = openError(label, &error);
        zip_error_fini(&error);
        throw Error(message);
    }
    Archive opened(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!opened) {
        zip_source_free(source);
        const QString message = openError(label, &error);
        zip_error_fini(&error);
        throw Error(message);
    }
    zip_error_fini(&error);
    return planOf(opened.get(), label, folder, protectedFiles);
}

UpdateArchive::Result UpdateArchive::extractAll(const QString &zipPath, const QString &folder,
                                                const QStringList &protectedFiles)
{
    const Archive archive = openFile(zipPath);
    // Planning comes first, so an unsafe name throws before the folder is created or touched.
    const Plan plan = planOf(archive.get(), zipPath, folder, protectedFiles);

    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create the folder %1.").arg(folder));
    // Kept inside the target so that renames stay on one volume. QTemporaryDir deletes it on
    // return or throw, taking the replaced files in "old" with it after a successful run.
    QTemporaryDir work(QDir(folder).filePath(QStringLiteral(".update-XXXXXX")));
    if (!work.isValid())
        throw Error(QStringLiteral("Cannot write in %1: %2").arg(folder, work.errorString()));
    const QDir staged(work.filePath(QStringLiteral("new")));
    const QDir old(work.filePath(QStringLiteral("old")));

    // A name that comes twice is unpacked once, from its last entry.
    std::vector<Entry> entries;
    QSet<QString> seen;
    // Walking backwards and inserting at the front keeps archive order and the last copy. For
    // entries a, b, a', the kept list is b, a'.
    for (auto entry = plan.entries.crbegin(); entry != plan.entries.crend(); ++entry) {
        if (!seen.contains(entry->relative)) {
            seen.insert(entry->relative);
            entries.insert(entries.begin(), *entry);
        }
    }

    // Everything is unpacked before anything is placed, so a damaged entry throws while the target
    // folder is still unchanged.
    for (const Entry &entry : entries) {
        if (entry.relative.endsWith(u'/')) {
            if (!QDir().mkpath(staged.filePath(entry.relative)))
                throw Error(QStringLiteral("Cannot write in %1.").arg(work.path()));
        } else {
            unpackEntry(archive.get(), entry, zipPath, staged.filePath(entry.relative));
        }
    }

    Placement placement(folder, staged.path(), old.path());
    Result result;
    result.refused = plan.refused;
    try {
        for (const Entry &entry : entries) {
            if (entry.relative.endsWith(u'/')) {
                placement.makeFolder(entry.relative);
            } else {
                placement.placeFile(entry.relative);
                // Counts only files; folder entries are not counted.
                ++result.written;
            }
        }
    } catch (const Error &) {
        // On the first failure, every placed file and created folder is taken back before the
        // error goes up.
        placement.takeBack();
        throw;
    }
    return result;
}

#else

// Without libzip, both entry points only throw.
UpdateArchive::Plan UpdateArchive::plan(const QByteArray &, const QString &, const QStringList &)
{
    throw Error(QStringLiteral("This build reads no ZIP archives."));
}

UpdateArchive::Result UpdateArchive::extractAll(const QString &zipPath, const QString &,
                                                const QStringList &)
{
    throw Error(QStringLiteral("Cannot open the update archive %1: this build reads no ZIP "
                               "archives.").arg(zipPath));
}

#endif
