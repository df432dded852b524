#pragma once

#include <QList>
#include <QString>
#include <QTime>
#include <stdexcept>
#include <utility>

// A Windows-style settings file: "[Section]" lines, each followed by "Key=Value" lines.
//
// Sections and keys are matched without regard to case; values come back exactly as written
// (backslashes, commas, inner spaces and Arabic are never escaped). Every read looks at the file
// as it is now and every write goes to the file at once, through a temporary file in the same
// folder, keeping all other lines (other sections, keys, comments and their order).
//
// The encoding is taken from the file: UTF-8 (with or without its byte order mark), UTF-16 with a
// byte order mark, and otherwise the Windows Arabic code page (windows-1256), as the previous
// version wrote on Windows; a line that is valid UTF-8 reads as UTF-8 in any 8-bit file. Writes
// keep the file's encoding; a new file is UTF-8. A missing or unreadable file reads as empty; the
// first write creates a missing one, and a write never replaces a file it cannot read.
class IniFile
{
public:
    // A write that could not be done; the file is left as it was.
    class Error : public std::runtime_error
    {
    public:
        explicit Error(const QString &message)
            : std::runtime_error(message.toStdString()), m_message(message) {}
        QString message() const { return m_message; }

    private:
        QString m_message;
    };

    explicit IniFile(const QString &path);

    QString path() const { return m_path; }
    // Why the file cannot be read (it cannot be opened, or is not text in one of the encodings
    // above); empty when it reads or does not exist.
    QString readError() const;

    bool hasKey(const QString &section, const QString &key) const;

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = {}) const;
    // The default when the key is absent, empty or not a whole number.
    int readInteger(const QString &section, const QString &key, int defaultValue = 0) const;
    // A whole number, non-zero meaning true; the default for anything else.
    bool readBool(const QString &section, const QString &key, bool defaultValue = false) const;
    // "hh:mm" or "hh:mm:ss" (also "h:mm:ss AM"); the default for anything else.
    QTime readTime(const QString &section, const QString &key,
                   const QTime &defaultValue = QTime(0, 0)) const;

    // The writers throw Error with the reason when the file cannot be read or written, when a name
    // or value cannot be stored on one line, or when the file's encoding cannot hold it.
    void writeString(const QString &section, const QString &key, const QString &value);
    // Several keys of one section in one write: all of them are stored, or, when one cannot be,
    // none and the file stays as it was.
    void writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void writeTime(const QString &section, const QString &key, const QTime &value);

private:
    QString m_path;
};
