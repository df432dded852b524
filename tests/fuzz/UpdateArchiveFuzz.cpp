// Update archives: an entry name is taken only when it stays inside the folder it is unpacked
// into and names the same file there, and unpacking any archive writes nothing outside that
// folder and leaves the database in it as it was.
//
// An input starting with a ZIP signature is unpacked whole; any other input is a list of entry
// names, one a line, for the name check alone.
#include "FuzzTarget.h"

#include "exchange/UpdateArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

[[noreturn]] void broken(const char *what, const QString &detail = {})
{
    fuzzBroken("updatearchive", what, detail);
}

void checkName(const QString &name)
{
    const QString relative = UpdateArchive::safeRelativePath(name);
    if (relative.isEmpty())
        return;
    if (relative.startsWith(u'/') || relative.contains(u'\\') || relative.contains(u':'))
        broken("an entry may leave the folder", name);
    const QStringList parts = relative.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        if (parts[i] == QLatin1String("..") || parts[i] == QLatin1String(".")
            || (parts[i].isEmpty() && !(last && i > 0)))
            broken("an entry keeps a step that is not a name", name);
    }
    // The file the archive named, not another one.
    QStringList named;
    for (const QString &part : QString(name).replace(u'\\', u'/').split(u'/')) {
        if (!part.isEmpty() && part != QLatin1String("."))
            named.append(part);
    }
    QString kept = relative;
    if (kept.endsWith(u'/'))
        kept.chop(1);
    if (kept != named.join(u'/'))
        broken("an entry is written under another name", name + QStringLiteral(" -> ") + kept);
    const QString base = QStringLiteral("/clinic/data");
    if (!QDir::cleanPath(base + u'/' + relative).startsWith(base + u'/'))
        broken("an entry lands outside the folder", name);
}

void unpack(const QByteArray &bytes)
{
    const QDir scratch(fuzzScratchFolder());
    const QString zipPath = scratch.filePath(QStringLiteral("update.zip"));
    const QString folder = scratch.filePath(QStringLiteral("data"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString database = QDir(folder).filePath(QStringLiteral("Data.db"));
    const QByteArray records("the clinic's records");
    fuzzWriteFile("updatearchive", database, records);
    fuzzWriteFile("updatearchive", zipPath, bytes);
    const QStringList protectedFiles = UpdateArchive::databaseFiles(database);

    try {
        for (const UpdateArchive::Entry &entry :
             UpdateArchive::plan(bytes, folder, protectedFiles).entries) {
            checkName(entry.relative);
            if (UpdateArchive::isProtected(entry.relative, folder, protectedFiles))
                broken("an entry would replace the database", entry.relative);
        }
    } catch (const UpdateArchive::Error &e) {
        if (e.message().isEmpty())
            broken("an archive refused without a reason");
    }
    try {
        UpdateArchive::extractAll(zipPath, folder, protectedFiles);
    } catch (const UpdateArchive::Error &e) {
        if (!e.message().contains(zipPath) && !e.message().contains(folder))
            broken("a refusal names neither the archive nor the folder", e.message());
    }
    QFile kept(database);
    if (!kept.open(QIODevice::ReadOnly) || kept.readAll() != records)
        broken("the unpacking changed the database");
    QDirIterator it(scratch.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                        | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path != zipPath && path != folder)
            broken("the unpacking wrote outside its folder", path);
    }
}

} // namespace

void fuzzSetUp(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
}

void fuzzOne(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.startsWith("PK\x03\x04")) {
        unpack(bytes);
        return;
    }
    for (const QByteArray &line : bytes.split('\n'))
        checkName(QString::fromUtf8(line));
}
