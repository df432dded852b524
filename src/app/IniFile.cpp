/*
 * Reads and writes single values in an INI-style file, line by line. Every call loads the file
 * again. Sections and keys are matched without regard to case, and the first match counts. A write
 * changes or inserts one line and writes the rest back byte for byte, along with any leading
 * utf8Bom. The new content goes through QSaveFile, so the file on disk is replaced whole or not at
 * all. Readers fall back to their default when the file, key or value is missing or unreadable;
 * writers throw IniFile::Error.
 */
#include "IniFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");

// The file as lines, each with its own line ending, so untouched lines are written back byte
// for byte whatever their encoding or ending.
struct Document
{
    // Removed from the data on load and written again before the first line.
    QByteArray bom;
    // Each entry keeps its own ending bytes; a final line without a newline is kept without one.
    QList<QByteArray> lines;
    // The ending used for lines this code adds: the first line ending in the file, or the
    // platform's for a new file or one with no newline.
    QByteArray eol;
};

enum class LineKind { Other, Section, Key };

struct ParsedLine
{
    LineKind kind = LineKind::Other;
    QString name;  // section name or key
    QString value; // raw value text, for keys
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

bool isQuoted(const QString &text)
{
    return text.size() >= 2 && isQuote(text.front()) && text.front() == text.back();
}

// Lines are decoded one at a time: a line that is valid UTF-8 is read as UTF-8, and any other line
// as Latin-1. A file in an older single-byte encoding still parses, and the bytes are never
// changed by reading.
QString decodeLine(const QByteArray &raw)
{
    QByteArray bytes = raw;
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

ParsedLine parseLine(const QByteArray &raw)
{
    ParsedLine parsed;
    const QString text = trimBlanks(decodeLine(raw));
    // Blank lines and lines starting with ';' are Other, so they never end a section or match a
    // key.
    if (text.isEmpty() || text.startsWith(u';'))
        return parsed;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        parsed.kind = LineKind::Section;
        // The name runs to the first ']', or to the line's end when there is none. Trace: "[ Main
        // ]" has close 7, so mid(1, 6) gives " Main ", trimmed to "Main".
        parsed.name = trimBlanks(QStringView(text).mid(1, close < 0 ? -1 : close - 1));
        return parsed;
    }
    const qsizetype equals = text.indexOf(u'=');
    // No '=' at all, or '=' as the first character (a key with no name), makes the line Other.
    if (equals <= 0)
        return parsed;
    parsed.kind = LineKind::Key;
    parsed.name = trimBlanks(QStringView(text).left(equals));
    parsed.value = trimBlanks(QStringView(text).mid(equals + 1));
    // One pair of matching quotes is removed after trimming. Trace: the line x = " a " gives the
    // value " a " with its blanks kept.
    if (isQuoted(parsed.value))
        parsed.value = parsed.value.mid(1, parsed.value.size() - 2);
    return parsed;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray platformEol()
{
#ifdef Q_OS_WIN
    return "\r\n";
#else
    return "\n";
#endif
}

// Reads the file. A missing file is an empty document; an unreadable one is an error, so a write
// never replaces content it could not see.
bool loadDocument(const QString &path, Document &doc, QString *error)
{
    doc = Document();
    doc.eol = platformEol();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray data = file.readAll();
    if (data.startsWith(utf8Bom)) {
        doc.bom = utf8Bom;
        data.remove(0, utf8Bom.size());
    }
    bool eolSeen = false;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype newline = data.indexOf('\n', start);
        const qsizetype end = newline < 0 ? data.size() : newline + 1;
        const QByteArray line = data.mid(start, end - start);
        if (!eolSeen && newline >= 0) {
            doc.eol = line.endsWith("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
            eolSeen = true;
        }
        doc.lines.append(line);
        start = end;
    }
    return true;
}

// Index of the line holding the key, or -1. The first match wins, as readers of these files do.
qsizetype findKey(const Document &doc, const QString &section, const QString &key)
{
    // Keys above the first section header belong to no section and never match.
    bool inSection = false;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const ParsedLine parsed = parseLine(doc.lines[i]);
        if (parsed.kind == LineKind::Section)
            inSection = sameName(parsed.name, section);
        else if (inSection && parsed.kind == LineKind::Key && sameName(parsed.name, key))
            return i;
    }
    return -1;
}

bool readValue(const QString &path, const QString &section, const QString &key, QString &value)
{
    Document doc;
    // No error text is asked for: an unreadable file reads as a missing key, and the caller gets
    // its default.
    if (!loadDocument(path, doc, nullptr))
        return false;
    const qsizetype index = findKey(doc, section, key);
    if (index < 0)
        return false;
    value = parseLine(doc.lines[index]).value;
    return true;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

void checkNames(const QString &section, const QString &key, const QString &value)
{
    // Names must be exactly what a read would parse back. Surrounding blanks would be trimmed
    // away. A ']' would end the section header early, and '=' would split the key. A leading '['
    // or ';' would turn the key into a section or a comment, and a line break would split the
    // line.
    if (section.isEmpty() || section != trimBlanks(section) || section.contains(u']')
        || hasLineBreak(section))
        throw IniFile::Error(QStringLiteral("Invalid section name \"%1\"").arg(section));
    if (key.isEmpty() || key != trimBlanks(key) || key.contains(u'=') || key.startsWith(u'[')
        || key.startsWith(u';') || hasLineBreak(key))
        throw IniFile::Error(QStringLiteral("Invalid key name \"%1\"").arg(key));
    if (hasLineBreak(value))
        throw IniFile::Error(QStringLiteral("The value of %1 cannot hold a line break").arg(key));
}

// Quotes a value that readers would otherwise trim or unquote, so it reads back unchanged.
QString storedValue(const QString &value)
{
    // An empty value is written as key= and reads back empty.
    if (value.isEmpty())
        return value;
    // Trace: a value starting with a blank would lose it to trimming, so it is wrapped in double
    // quotes. The value 'x', quotes included, is written as "'x'". On read one pair is removed,
    // which gives 'x' again.
    if (isBlank(value.front()) || isBlank(value.back()) || isQuoted(value))
        return u'"' + value + u'"';
    return value;
}

void ensureTerminated(Document &doc, qsizetype index)
{
    // A last line without a newline would join onto the line added after it; index -1 (an empty
    // document) is left alone.
    if (index >= 0 && !doc.lines[index].endsWith('\n'))
        doc.lines[index].append(doc.eol);
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    QString value;
    return readValue(m_path, section, key, value);
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    QString value;
    return readValue(m_path, section, key, value) ? value : defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    // Parsed as base 10 after trimming: " 42 " gives 42, while "0x2A" or "" give defaultValue.
    const int value = readString(section, key).trimmed().toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    bool ok = false;
    const int value = readString(section, key).trimmed().toInt(&ok, 10);
    // Any integer other than 0 reads as true; a word such as "true" is not a number and gives
    // defaultValue.
    return ok ? value != 0 : defaultValue;
}

QTime IniFile::readTime(const QString &section, const QString &key,
                        const QTime &defaultValue) const
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:\\s*([AaPp])[Mm])?$"));
    // Accepts H:MM or HH:MM, optional :SS, and an optional AM/PM suffix in any case. Missing
    // seconds read as 0.
    const QRegularExpressionMatch match = pattern.match(readString(section, key).trimmed());
    if (!match.hasMatch())
        return defaultValue;
    int hour = match.captured(1).toInt();
    const QString half = match.captured(4).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return defaultValue;
        // The 12-hour suffix is turned into a 24-hour hour. "12:15 AM" gives 12 % 12 + 0 = 0, so
        // 00:15. "1:05 pm" gives 1 + 12 = 13, so 13:05.
        hour = hour % 12 + (half == u"P" ? 12 : 0);
    }
    const QTime time(hour, match.captured(2).toInt(), match.captured(3).toInt());
    // Without a suffix the hour is not range-checked here. A value like "25:00" makes an invalid
    // QTime and returns defaultValue.
    return time.isValid() ? time : defaultValue;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    checkNames(section, key, value);

    Document doc;
    QString error;
    // A file that exists but cannot be read stops the write here, before anything could replace
    // it.
    if (!loadDocument(m_path, doc, &error))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(m_path, error));

    const QByteArray keyLine = (key + u'=' + storedValue(value)).toUtf8();
    const qsizetype existing = findKey(doc, section, key);
    if (existing >= 0) {
        // Keep the key as spelled in the file and the line's own ending.
        QByteArray &line = doc.lines[existing];
        const ParsedLine parsed = parseLine(line);
        QByteArray ending;
        while (line.endsWith('\n') || line.endsWith('\r')) {
            // Ending bytes are collected from the back and prepended, so "\r\n" stays in that
            // order.
            ending.prepend(line.back());
            line.chop(1);
        }
        line = (parsed.name + u'=' + storedValue(value)).toUtf8() + ending;
    } else {
        // After the last key of the first matching section, or a new section at the end.
        qsizetype insertAfter = -1;
        bool inSection = false;
        bool sectionFound = false;
        for (qsizetype i = 0; i < doc.lines.size(); ++i) {
            const ParsedLine parsed = parseLine(doc.lines[i]);
            if (parsed.kind == LineKind::Section) {
                // Only the first section of that name is used; the scan stops at the next header
                // after it.
                if (sectionFound)
                    break;
                inSection = sameName(parsed.name, section);
                if (inSection) {
                    sectionFound = true;
                    // With no keys in the section, the new key goes right under its header.
                    insertAfter = i;
                }
            } else if (inSection && parsed.kind == LineKind::Key) {
                insertAfter = i;
            }
        }
        if (sectionFound) {
            ensureTerminated(doc, insertAfter);
            doc.lines.insert(insertAfter + 1, keyLine + doc.eol);
        } else {
            ensureTerminated(doc, doc.lines.size() - 1);
            // The new section and key use the document's line ending, so an added section matches
            // the file's other lines.
            doc.lines.append('[' + section.toUtf8() + ']' + doc.eol);
            doc.lines.append(keyLine + doc.eol);
        }
    }

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(m_path, file.errorString()));
    // Nothing reaches the real file until commit; a failed write leaves the old file as it was.
    file.write(doc.bom);
    for (const QByteArray &line : std::as_const(doc.lines))
        file.write(line);
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(m_path, file.errorString()));
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    // Stored as "1" or "0", which readBool reads back as true or false.
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeTime(const QString &section, const QString &key, const QTime &value)
{
    // An invalid time throws before the file is read or written.
    if (!value.isValid())
        throw Error(QStringLiteral("The time for %1 is not valid").arg(key));
    // Stored in 24-hour form with seconds, which readTime reads back without the AM/PM branch.
    writeString(section, key, value.toString(QStringLiteral("HH:mm:ss")));
}
