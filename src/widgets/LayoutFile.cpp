/*
 * Parses an ini-style file into a preamble and an ordered list of sections, each holding its raw
 * lines, its key=value entries and the numbers of the lines it could not take. The accessors
 * search that list by name through find. setSection marks a section rewritten; write then builds
 * that section fresh from its entries, while the preamble and every other section go out exactly
 * as read.
 */
#include "LayoutFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

bool LayoutFile::read(const QString &path, QString *error)
{
    // Every failure below comes before parsing, so a failed read leaves the object empty rather
    // than holding an earlier file.
    m_preamble.clear();
    m_sections.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The layout file %1 cannot be read: %2")
                     .arg(path, file.errorString());
        return false;
    }
    // Read no more than a layout can hold, whatever the file claims its size is.
    const QByteArray bytes = file.read(largestFile + 1);
    if (bytes.size() > largestFile) {
        *error = QStringLiteral("The layout file %1 is too large to be a layout (over %2 KB): it "
                                "was not read.")
                     .arg(path)
                     .arg(largestFile / 1024);
        return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        *error = QStringLiteral("The layout file %1 is damaged: it is not text.").arg(path);
        return false;
    }
    // A final newline leaves an empty last item; dropping it keeps write from adding a blank line
    // on every round trip.
    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        const QString &raw = lines[i];
        const QString line = raw.trimmed();
        // A heading needs something between the brackets, so "[]" falls through to the checks
        // below; the raw heading becomes the section's first kept line.
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() > 2) {
            m_sections.append({line.mid(1, line.size() - 2).trimmed(), {}, {raw}, {}, false});
            continue;
        }
        if (m_sections.isEmpty()) {
            m_preamble.append(raw);
            continue;
        }
        Section &section = m_sections.last();
        section.lines.append(raw);
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        const int equals = line.indexOf(u'=');
        // A line without '=', or one starting with it and so without a key, is recorded by its
        // number in the whole file, counted from 1.
        if (equals <= 0)
            section.damaged.append(i + 1);
        else
            section.entries.append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return true;
}

bool LayoutFile::write(const QString &path, QString *error) const
{
    QString text;
    for (const QString &raw : m_preamble)
        text += raw + u'\n';
    for (const Section &section : m_sections) {
        if (!section.rewritten) {
            for (const QString &raw : section.lines)
                text += raw + u'\n';
            continue;
        }
        text += u'[' + section.name + QStringLiteral("]\n");
        for (const auto &[key, value] : section.entries)
            text += key + u'=' + value + u'\n';
        text += u'\n';
    }
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file in
    // place.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        *error = QStringLiteral("The layout file %1 cannot be written: %2")
                     .arg(path, file.errorString());
        return false;
    }
    return true;
}

// The first section of a name wins, so a later duplicate is never seen by the accessors.
const LayoutFile::Section *LayoutFile::find(const QString &section) const
{
    for (const Section &entry : m_sections) {
        if (entry.name == section)
            return &entry;
    }
    return nullptr;
}

bool LayoutFile::hasSection(const QString &section) const
{
    return find(section) != nullptr;
}

LayoutFile::Entries LayoutFile::section(const QString &section) const
{
    const Section *found = find(section);
    return found ? found->entries : Entries();
}

int LayoutFile::damagedLine(const QString &section) const
{
    const Section *found = find(section);
    return found && !found->damaged.isEmpty() ? found->damaged.first() : 0;
}

void LayoutFile::setSection(const QString &section, const Entries &entries)
{
    bool done = false;
    // The first section of the name is replaced where it stands, keeping its place in the file;
    // each later one is removed, and i is not advanced after a removal.
    for (qsizetype i = 0; i < m_sections.size();) {
        Section &entry = m_sections[i];
        if (entry.name != section) {
            ++i;
        } else if (done) {
            m_sections.removeAt(i);
        } else {
            entry = Section{section, entries, {}, {}, true};
            done = true;
            ++i;
        }
    }
    if (!done)
        m_sections.append(Section{section, entries, {}, {}, true});
}

QString LayoutFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    if (const Section *found = find(section)) {
        for (const auto &[k, v] : found->entries) {
            if (k == key)
                return v;
        }
    }
    return fallback;
}
