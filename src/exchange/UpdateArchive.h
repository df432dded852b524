#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

// An update archive (ZIP, stored or deflated entries) unpacked into a folder.
//
// Every entry must land inside the folder: an archive with an entry named with an absolute path,
// a drive letter, a colon or a ".." step is refused as a whole before anything is written. Entries
// that would land on a protected file (the database in use and the files SQLite keeps beside it)
// are left out and named in the result; the rest unpack. The archive is unpacked into a temporary
// folder inside the target first and then moved into place, so a failure at any point leaves
// every file of the folder as it was.
class UpdateArchive
{
public:
    class Error : public std::runtime_error
    {
    public:
        explicit Error(const QString &message)
            : std::runtime_error(message.toStdString()), m_message(message) {}
        QString message() const { return m_message; }

    private:
        QString m_message;
    };

    struct Entry
    {
        int index = 0;    // in the archive
        QString relative; // with '/' separators; a folder ends with '/'
    };
    struct Plan
    {
        std::vector<Entry> entries; // to unpack, in archive order
        QStringList refused;        // entry names left out because they name a protected file
    };
    struct Result
    {
        int written = 0;     // files
        QStringList refused; // as in Plan
    };

    // Unpacks every entry of zipPath into folder except those naming a protected file. Throws
    // Error naming the archive and the reason when it is missing, damaged or unsafe, or when a
    // file cannot be put in place; nothing in the folder has changed then.
    static Result extractAll(const QString &zipPath, const QString &folder,
                             const QStringList &protectedFiles = {});

    // The checks of extractAll on an archive held in memory, without writing anything. Throws
    // Error as extractAll does.
    static Plan plan(const QByteArray &archive, const QString &folder,
                     const QStringList &protectedFiles = {});

    // The entry's path relative to the folder with '/' separators, or an empty text when the
    // name would leave the folder (or names nothing).
    static QString safeRelativePath(const QString &entryName);
    // Whether a relative path inside folder is one of the protected files. Compared as the
    // workstations' file systems do: without regard to case, and without the trailing dots and
    // spaces of each part of the path.
    static bool isProtected(const QString &relative, const QString &folder,
                            const QStringList &protectedFiles);
    // The database file and the journal and shared-memory files SQLite keeps beside it.
    static QStringList databaseFiles(const QString &databasePath);
};
