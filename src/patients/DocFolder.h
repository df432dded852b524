#pragma once

#include <QString>
#include <QStringList>

// The folder of one directory entry's attached files: <program folder>Archive/Doc/<parent code>/
// <code>. Files keep their own names; attaching a file of the same name replaces it.
class DocFolder
{
public:
    DocFolder(const QString &appFolder, int parentCode, int code);
    // Under the login context's program folder.
    static DocFolder of(int parentCode, int code);

    QString path() const { return m_path; }
    // The full name of an attached file.
    QString filePath(const QString &fileName) const;
    // Names of the files directly in the folder, sorted; empty when it is missing.
    QStringList fileNames() const;

    // Copies each file into the folder (made with its missing parents) under the last part of
    // its path, replacing a file of that name. Returns the copies that failed, each with why;
    // the others are copied all the same.
    QStringList attach(const QStringList &sources) const;

private:
    QString m_path;
};
