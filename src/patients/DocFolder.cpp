/*
 * Builds the path of one directory entry's file folder under the program folder and copies chosen
 * files into it. The constructor fixes the path once from the parent code and the code, and of()
 * takes the program folder from the login context. attach() makes the folder first, then copies
 * each source through a QSaveFile, so a failed copy keeps any old file of that name, and it
 * collects one failure line for each file it could not copy.
 */
#include "DocFolder.h"

#include "core/LoginContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString docRoot(const QString &appFolder)
{
    QString root = appFolder;
    // A program folder without a closing slash or backslash gets one, so "C:/App" gives
    // "C:/App/Archive/Doc/"; an empty one gives the relative "Archive/Doc/".
    if (!root.isEmpty() && !root.endsWith(u'/') && !root.endsWith(u'\\'))
        root += u'/';
    return root + QStringLiteral("Archive/Doc/");
}

} // namespace

// Parent code 101 and code 10101 give "<root>101/10101"; a top-level entry (parent -1) lies under
// "<root>-1/".
DocFolder::DocFolder(const QString &appFolder, qlonglong parentCode, qlonglong code)
    : m_path(docRoot(appFolder) + QStringLiteral("%1/%2").arg(parentCode).arg(code))
{
}

DocFolder DocFolder::of(qlonglong parentCode, qlonglong code)
{
    return DocFolder(LoginContext::instance().AppFolder, parentCode, code);
}

QString DocFolder::childrenRoot(const QString &appFolder, qlonglong code)
{
    // The constructor puts a child's folder at "<root><parent code>/<code>", so this path,
    // "<root><code>", is the folder that holds all of its children's folders.
    return docRoot(appFolder) + QString::number(code);
}

QString DocFolder::filePath(const QString &fileName) const
{
    return m_path + u'/' + fileName;
}

QStringList DocFolder::fileNames() const
{
    return QDir(m_path).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList DocFolder::attach(const QStringList &sources, const ReplaceQuestion &replace) const
{
    QStringList failures;
    if (sources.isEmpty())
        return failures;
    // mkpath also succeeds when the folder already exists; when it fails, every source is reported
    // and nothing is copied.
    if (!QDir().mkpath(m_path)) {
        for (const QString &source : sources)
            failures.append(QStringLiteral("%1: cannot create the folder %2")
                                .arg(QDir::toNativeSeparators(source),
                                     QDir::toNativeSeparators(m_path)));
        return failures;
    }
    for (const QString &source : sources) {
        QString name = source;
        name.replace(u'\\', u'/');
        name = name.section(u'/', -1);
        // A file of that name that is kept (replace is empty or answers no) is skipped without a
        // failure line; an empty name, from a source ending in a separator, is reported below.
        if (!name.isEmpty() && QFileInfo::exists(filePath(name)) && !(replace && replace(name)))
            continue;
        QFile in(source);
        if (name.isEmpty() || !in.open(QIODevice::ReadOnly)) {
            failures.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source),
                                                          in.errorString()));
            continue;
        }
        // Written whole or not at all, so a failed copy leaves the old file of that name.
        QSaveFile out(filePath(name));
        bool ok = out.open(QIODevice::WriteOnly);
        while (ok && !in.atEnd()) {
            // Copied in 1 MiB chunks; an empty chunk before the end of the input counts as a
            // failed read.
            const QByteArray chunk = in.read(1 << 20);
            ok = !chunk.isEmpty() || in.atEnd();
            ok = ok && out.write(chunk) == chunk.size();
        }
        if (in.error() != QFileDevice::NoError)
            ok = false;
        if (!ok || !out.commit()) {
            const QString why = in.error() != QFileDevice::NoError ? in.errorString()
                                                                   : out.errorString();
            failures.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source), why));
            out.cancelWriting();
        }
    }
    return failures;
}
