#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The folder of one directory entry's attached files: <program folder>Archive/Doc/<parent code>/
// <code>. Files keep their own names; a file of the same name is replaced only when the user
// says so.
class DocFolder
{
public:
    DocFolder(const QString &appFolder, qlonglong parentCode, qlonglong code);
    // Under the login context's program folder.
    static DocFolder of(qlonglong parentCode, qlonglong code);
    // The folder that holds the folders of the children of the entry with this code.
    static QString childrenRoot(const QString &appFolder, qlonglong code);

    QString path() const { return m_path; }
    // The full name of an attached file.
    QString filePath(const QString &fileName) const;
    // Names of the files directly in the folder, sorted; empty when it is missing.
    QStringList fileNames() const;

    // Asked before a file of the folder is replaced; true replaces it.
    using ReplaceQuestion = std::function<bool(const QString &fileName)>;

    // Copies each file into the folder (made with its missing parents) under the last part of
    // its path. A file of that name already there is replaced only when replace() says yes,
    // else the chosen file is left out. Returns the copies that failed, each with why; the
    // others are copied all the same.
    QStringList attach(const QStringList &sources, const ReplaceQuestion &replace) const;

private:
    QString m_path;
};
