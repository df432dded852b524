#pragma once

#include <QString>
#include <stdexcept>

// An update archive (ZIP, stored or deflated entries) unpacked into a folder.
//
// Every entry must land inside the folder: an archive with an entry named with an absolute path,
// a drive letter or a ".." step is refused as a whole before anything is written. Files of the
// same names are replaced; each file is written whole or not at all.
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

    // Unpacks every entry of zipPath into folder; returns the number of files written. Throws
    // Error naming the archive and the reason when it is missing, damaged or unsafe.
    static int extractAll(const QString &zipPath, const QString &folder);

    // The entry's path relative to the folder with '/' separators, or an empty text when the
    // name would leave the folder (or names nothing).
    static QString safeRelativePath(const QString &entryName);
};
