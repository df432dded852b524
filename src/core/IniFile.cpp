#include "IniFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");
const QByteArray utf16LeBom("\xFF\xFE");
const QByteArray utf16BeBom("\xFE\xFF");

// How the file's text is stored. Files written on Windows by the previous version come in
// UTF-16 with a byte order mark or in the Windows Arabic code page.
enum class Encoding { Utf8, Utf16LE, Utf16BE, Windows1256 };

const char *windows1256 = "windows-1256";

// The file as lines in its own encoding, each with its own line ending, so untouched lines are
// written back byte for byte.
struct Document
{
    Encoding encoding = Encoding::Utf8;
    QByteArray bom;
    QList<QByteArray> lines;
    QByteArray eol; // in the file's encoding
};

enum class LineKind { Other, Section, Key };

struct ParsedLine
{
    LineKind kind = LineKind::Other;
    QString name;  // section name or key
    QString value; // raw value text, for keys
};

bool isWide(Encoding encoding)
{
    return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE;
}

// The code unit at byte offset i of a UTF-16 text; 0 past the end.
char16_t unitAt(const QByteArray &bytes, qsizetype i, Encoding encoding)
{
    if (i < 0 || i + 1 >= bytes.size())
        return 0;
    const auto lo = uchar(bytes[encoding == Encoding::Utf16LE ? i : i + 1]);
    const auto hi = uchar(bytes[encoding == Encoding::Utf16LE ? i + 1 : i]);
    return char16_t(lo | hi << 8);
}

// Cuts the line ending (any run of CR and LF) off the line and returns it.
QByteArray takeEnding(QByteArray &line, Encoding encoding)
{
    const qsizetype unit = isWide(encoding) ? 2 : 1;
    qsizetype end = line.size() - (isWide(encoding) ? line.size() % 2 : 0);
    while (end >= unit) {
        const char16_t c = isWide(encoding) ? unitAt(line, end - 2, encoding)
                                            : char16_t(uchar(line[end - 1]));
        if (c != u'\n' && c != u'\r')
            break;
        end -= unit;
    }
    const QByteArray ending = line.mid(end);
    line.truncate(end);
    return ending;
}

QByteArray encodeText(const QString &text, Encoding encoding, bool *ok = nullptr)
{
    if (ok)
        *ok = true;
    switch (encoding) {
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        QStringEncoder encoder(encoding == Encoding::Utf16LE ? QStringEncoder::Utf16LE
                                                             : QStringEncoder::Utf16BE);
        return encoder(text);
    }
    case Encoding::Windows1256: {
        QStringEncoder encoder(windows1256);
        const QByteArray bytes = encoder(text);
        if (ok)
            *ok = encoder.isValid() && !encoder.hasError();
        return bytes;
    }
    }
    return {};
}

QString encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8: return QStringLiteral("UTF-8");
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: return QStringLiteral("UTF-16");
    case Encoding::Windows1256: return QStringLiteral("the Windows Arabic code page");
    }
    return {};
}

QString decodeLine(const QByteArray &raw, Encoding encoding)
{
    QByteArray bytes = raw;
    takeEnding(bytes, encoding);
    if (isWide(encoding)) {
        QStringDecoder wide(encoding == Encoding::Utf16LE ? QStringDecoder::Utf16LE
                                                          : QStringDecoder::Utf16BE,
                            QStringDecoder::Flag::Stateless);
        return wide(bytes);
    }
    // Line by line, so a UTF-8 line added to an old code-page file still reads.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder arabic(windows1256, QStringDecoder::Flag::Stateless);
    return arabic(bytes);
}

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

ParsedLine parseLine(const QByteArray &raw, Encoding encoding)
{
    ParsedLine parsed;
    const QString text = trimBlanks(decodeLine(raw, encoding));
    if (text.isEmpty() || text.startsWith(u';'))
        return parsed;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        parsed.kind = LineKind::Section;
        parsed.name = trimBlanks(QStringView(text).mid(1, close < 0 ? -1 : close - 1));
        return parsed;
    }
    const qsizetype equals = text.indexOf(u'=');
    if (equals <= 0)
        return parsed;
    parsed.kind = LineKind::Key;
    parsed.name = trimBlanks(QStringView(text).left(equals));
    parsed.value = trimBlanks(QStringView(text).mid(equals + 1));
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

// Reads the file. A missing file is an empty document; one that cannot be read, or is not text
// in an encoding the reader knows, is an error, so a write never replaces content it could not
// see.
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
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (data.startsWith(utf8Bom)) {
        doc.bom = utf8Bom;
    } else if (data.startsWith(utf16LeBom)) {
        doc.bom = utf16LeBom;
        doc.encoding = Encoding::Utf16LE;
    } else if (data.startsWith(utf16BeBom)) {
        doc.bom = utf16BeBom;
        doc.encoding = Encoding::Utf16BE;
    } else if (data.contains('\0')) {
        // UTF-16 without its mark, or not a settings file at all: guessing would garble it.
        if (error)
            *error = QStringLiteral("it is not a text file in an encoding the program reads "
                                    "(UTF-8, UTF-16 with a byte order mark or Windows Arabic)");
        return false;
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(data); // decoding is what sets hasError()
        doc.encoding = utf8.hasError() ? Encoding::Windows1256 : Encoding::Utf8;
    }
    data.remove(0, doc.bom.size());

    const bool wide = isWide(doc.encoding);
    // Lines written after a stray byte would be read a byte out of step, that is not at all.
    if (wide && data.size() % 2 != 0) {
        if (error)
            *error = QStringLiteral("it is cut or damaged: its UTF-16 text ends inside a "
                                    "character");
        return false;
    }
    const qsizetype unit = wide ? 2 : 1;
    bool eolSeen = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i + unit <= data.size(); i += unit) {
        const char16_t c = wide ? unitAt(data, i, doc.encoding) : char16_t(uchar(data[i]));
        if (c != u'\n')
            continue;
        if (!eolSeen) {
            const char16_t before = wide ? unitAt(data, i - 2, doc.encoding)
                                         : (i > 0 ? char16_t(uchar(data[i - 1])) : 0);
            doc.eol = encodeText(before == u'\r' ? QStringLiteral("\r\n") : QStringLiteral("\n"),
                                 doc.encoding);
            eolSeen = true;
        }
        doc.lines.append(data.mid(start, i + unit - start));
        start = i + unit;
    }
    if (start < data.size())
        doc.lines.append(data.mid(start));
    if (!eolSeen)
        doc.eol = encodeText(QString::fromLatin1(platformEol()), doc.encoding);
    return true;
}

// Index of the line holding the key, or -1. The first match wins, as readers of these files do.
qsizetype findKey(const Document &doc, const QString &section, const QString &key)
{
    bool inSection = false;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const ParsedLine parsed = parseLine(doc.lines[i], doc.encoding);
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
    if (!loadDocument(path, doc, nullptr))
        return false;
    const qsizetype index = findKey(doc, section, key);
    if (index < 0)
        return false;
    value = parseLine(doc.lines[index], doc.encoding).value;
    return true;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

void checkNames(const QString &section, const QString &key, const QString &value)
{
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
    if (value.isEmpty())
        return value;
    if (isBlank(value.front()) || isBlank(value.back()) || isQuoted(value))
        return u'"' + value + u'"';
    return value;
}

void ensureTerminated(Document &doc, qsizetype index)
{
    if (index < 0)
        return;
    // Only a line feed ends a line for the reader; a lone carriage return does not.
    QByteArray &line = doc.lines[index];
    const char16_t last = isWide(doc.encoding) ? unitAt(line, line.size() - 2, doc.encoding)
                          : line.isEmpty()     ? char16_t(0)
                                               : char16_t(uchar(line.back()));
    if (last != u'\n')
        line.append(doc.eol);
}

// The line in the file's encoding; throws when the encoding cannot hold the text.
QByteArray encodedLine(const QString &text, const Document &doc, const QString &path,
                       const QString &key)
{
    bool ok = false;
    const QByteArray bytes = encodeText(text, doc.encoding, &ok);
    if (!ok) {
        throw IniFile::Error(QStringLiteral("The value of %1 cannot be stored in %2: the file is "
                                            "written in %3, which has no letters for some of its "
                                            "characters.")
                                 .arg(key, path, encodingName(doc.encoding)));
    }
    return bytes;
}

// Puts key=value into the document's lines: over the key's line, after the last key of the
// section, or in a new section at the end. Throws when the file's encoding cannot hold it.
void setValue(Document &doc, const QString &path, const QString &section, const QString &key,
              const QString &value)
{
    const qsizetype existing = findKey(doc, section, key);
    if (existing >= 0) {
        // Keep the key as spelled in the file and the line's own ending.
        QByteArray &line = doc.lines[existing];
        const ParsedLine parsed = parseLine(line, doc.encoding);
        const QByteArray ending = takeEnding(line, doc.encoding);
        line = encodedLine(parsed.name + u'=' + storedValue(value), doc, path, key) + ending;
    } else {
        const QByteArray keyLine =
            encodedLine(key + u'=' + storedValue(value), doc, path, key);
        // After the last key of the first matching section, or a new section at the end.
        qsizetype insertAfter = -1;
        bool inSection = false;
        bool sectionFound = false;
        for (qsizetype i = 0; i < doc.lines.size(); ++i) {
            const ParsedLine parsed = parseLine(doc.lines[i], doc.encoding);
            if (parsed.kind == LineKind::Section) {
                if (sectionFound)
                    break;
                inSection = sameName(parsed.name, section);
                if (inSection) {
                    sectionFound = true;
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
            doc.lines.append(encodedLine(u'[' + section + u']', doc, path, key) + doc.eol);
            doc.lines.append(keyLine + doc.eol);
        }
    }
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
}

QString IniFile::readError() const
{
    Document doc;
    QString error;
    return loadDocument(m_path, doc, &error) ? QString() : error;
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
    const int value = readString(section, key).trimmed().toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    bool ok = false;
    const int value = readString(section, key).trimmed().toInt(&ok, 10);
    return ok ? value != 0 : defaultValue;
}

QTime IniFile::readTime(const QString &section, const QString &key,
                        const QTime &defaultValue) const
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:\\s*([AaPp])[Mm])?$"));
    const QRegularExpressionMatch match = pattern.match(readString(section, key).trimmed());
    if (!match.hasMatch())
        return defaultValue;
    int hour = match.captured(1).toInt();
    const QString half = match.captured(4).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return defaultValue;
        hour = hour % 12 + (half == u"P" ? 12 : 0);
    }
    const QTime time(hour, match.captured(2).toInt(), match.captured(3).toInt());
    return time.isValid() ? time : defaultValue;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    writeStrings(section, {{key, value}});
}

void IniFile::writeStrings(const QString &section,
                           const QList<std::pair<QString, QString>> &values)
{
    for (const auto &[key, value] : values)
        checkNames(section, key, value);

    Document doc;
    QString error;
    if (!loadDocument(m_path, doc, &error))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(m_path, error));
    // Every value goes into the lines first, so one the encoding cannot hold leaves the file
    // untouched.
    for (const auto &[key, value] : values)
        setValue(doc, m_path, section, key, value);

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(m_path, file.errorString()));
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
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeTime(const QString &section, const QString &key, const QTime &value)
{
    if (!value.isValid())
        throw Error(QStringLiteral("The time for %1 is not valid").arg(key));
    writeString(section, key, value.toString(QStringLiteral("HH:mm:ss")));
}
