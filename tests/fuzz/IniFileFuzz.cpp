// Settings files: any bytes read without a fault; a file that cannot be read is never written
// over; a written value reads back as written and leaves the values of the other keys as they
// were.
#include "FuzzTarget.h"

#include "core/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringDecoder>

#include <utility>

namespace {

using Key = std::pair<QString, QString>;

[[noreturn]] void broken(const char *what, const QString &detail = {})
{
    fuzzBroken("inifile", what, detail);
}

// Section and key names as a person would see them in the file; a rough scan is enough,
// the reader's answers are compared only with themselves.
QList<Key> keysOf(const QByteArray &bytes)
{
    QList<Key> keys{{QStringLiteral("Login"), QStringLiteral("UserName")},
                    {QStringLiteral("App"), QStringLiteral("OpenHour")}};
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16)(bytes);
    else
        text = QString::fromUtf8(bytes);
    QString section;
    for (const QString &raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            section = line.mid(1, line.indexOf(u']') - 1).trimmed();
        } else if (line.indexOf(u'=') > 0 && !section.isEmpty() && keys.size() < 10) {
            keys.append({section, line.left(line.indexOf(u'=')).trimmed()});
        }
    }
    return keys;
}

bool sameKey(const Key &a, const Key &b)
{
    return a.first.compare(b.first, Qt::CaseInsensitive) == 0
           && a.second.compare(b.second, Qt::CaseInsensitive) == 0;
}

} // namespace

void fuzzSetUp(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
}

void fuzzOne(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = QDir(fuzzScratchFolder()).filePath(QStringLiteral("Main.ini"));
    fuzzWriteFile("inifile", path, bytes);

    IniFile ini(path);
    const QList<Key> keys = keysOf(bytes);
    QStringList before;
    for (const Key &k : keys)
        before.append(ini.readString(k.first, k.second));
    // Each read opens the file again; the typed readers only parse the same text further.
    const Key &last = keys.last();
    ini.readInteger(last.first, last.second);
    ini.readBool(last.first, last.second);
    ini.readTime(last.first, last.second);
    ini.hasKey(last.first, last.second);

    // The last key of the file that the reader finds too (the scan above is rough), or a new
    // one when there is none.
    Key target = keys.first();
    for (qsizetype i = keys.size() - 1; i >= 2; --i) {
        if (!before[i].isNull() && ini.hasKey(keys[i].first, keys[i].second)) {
            target = keys[i];
            break;
        }
    }
    const QString value = QStringLiteral(" \"سمير\" = [x] ; ");
    const QString readError = ini.readError();
    try {
        ini.writeString(target.first, target.second, value);
    } catch (const IniFile::Error &e) {
        if (e.message().isEmpty())
            broken("a refused write without a reason");
        return;
    }
    if (!readError.isEmpty())
        broken("a write replaced a file that cannot be read", readError);
    const QString readBack = ini.readString(target.first, target.second);
    if (readBack != value)
        broken("a written value reads back differently", readBack);
    for (int i = 0; i < keys.size(); ++i) {
        if (sameKey(keys[i], target))
            continue;
        if (ini.readString(keys[i].first, keys[i].second) != before[i])
            broken("a write changed another key", keys[i].first + u'/' + keys[i].second);
    }
}
