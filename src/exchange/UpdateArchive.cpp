#include "UpdateArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>
#include <vector>

#if __has_include(<zip.h>)
#include <zip.h>
#define CLINIC_HAVE_LIBZIP 1
#endif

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
        if (part == QLatin1String(".") || part.contains(u':'))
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

#ifdef CLINIC_HAVE_LIBZIP

namespace {

struct ArchiveCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct EntryCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

QString archiveError(zip_t *archive)
{
    return QString::fromLocal8Bit(zip_strerror(archive));
}

} // namespace

int UpdateArchive::extractAll(const QString &zipPath, const QString &folder)
{
    int openError = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw Error(QStringLiteral("Cannot open the update archive %1: %2").arg(zipPath, reason));
    }

    // Every name is checked before the first file is written.
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::vector<QString> targets;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(archive.get(), zip_uint64_t(i), 0);
        if (!raw)
            throw Error(QStringLiteral("The update archive %1 is damaged: %2")
                            .arg(zipPath, archiveError(archive.get())));
        const QString name = QString::fromUtf8(raw);
        const QString relative = safeRelativePath(name);
        if (relative.isEmpty())
            throw Error(QStringLiteral("The update archive %1 was refused: its entry \"%2\" "
                                       "lies outside the folder %3.")
                            .arg(zipPath, name, folder));
        targets.push_back(relative);
    }

    const QDir target(folder);
    int written = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString &relative = targets[std::size_t(i)];
        const QString path = target.filePath(relative);
        if (relative.endsWith(u'/')) {
            if (!QDir().mkpath(path))
                throw Error(QStringLiteral("Cannot create the folder %1.").arg(path));
            continue;
        }
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw Error(QStringLiteral("Cannot create the folder %1.")
                            .arg(QFileInfo(path).absolutePath()));

        std::unique_ptr<zip_file_t, EntryCloser> entry(
            zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!entry)
            throw Error(QStringLiteral("Cannot read %1 from the update archive %2: %3")
                            .arg(relative, zipPath, archiveError(archive.get())));
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
        char buffer[64 * 1024];
        for (;;) {
            const zip_int64_t got = zip_fread(entry.get(), buffer, sizeof buffer);
            if (got < 0)
                throw Error(QStringLiteral("The entry %1 of the update archive %2 is damaged: %3")
                                .arg(relative, zipPath,
                                     QString::fromLocal8Bit(zip_file_strerror(entry.get()))));
            if (got == 0)
                break;
            if (out.write(buffer, got) != got)
                throw Error(QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
        }
        if (!out.commit())
            throw Error(QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
        ++written;
    }
    return written;
}

#else

int UpdateArchive::extractAll(const QString &zipPath, const QString &)
{
    throw Error(QStringLiteral("Cannot open the update archive %1: this build reads no ZIP "
                               "archives.").arg(zipPath));
}

#endif
