#include "LayoutFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

bool LayoutFile::read(const QString &path, QString *error)
{
    m_sections.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The layout file %1 cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    if (decoder.hasError()) {
        *error = QStringLiteral("The layout file %1 is damaged: it is not text.").arg(path);
        return false;
    }
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() > 2) {
            m_sections.append({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const int equals = line.indexOf(u'=');
        if (equals <= 0 || m_sections.isEmpty()) {
            *error = QStringLiteral("The layout file %1 is damaged at line %2.").arg(path).arg(i + 1);
            m_sections.clear();
            return false;
        }
        m_sections.last().second.append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return true;
}

bool LayoutFile::write(const QString &path, QString *error) const
{
    QString text;
    for (const auto &[name, entries] : m_sections) {
        text += u'[' + name + QStringLiteral("]\n");
        for (const auto &[key, value] : entries)
            text += key + u'=' + value + u'\n';
        text += u'\n';
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        *error = QStringLiteral("The layout file %1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool LayoutFile::hasSection(const QString &section) const
{
    for (const auto &entry : m_sections) {
        if (entry.first == section)
            return true;
    }
    return false;
}

LayoutFile::Entries LayoutFile::section(const QString &section) const
{
    for (const auto &entry : m_sections) {
        if (entry.first == section)
            return entry.second;
    }
    return {};
}

void LayoutFile::setSection(const QString &section, const Entries &entries)
{
    for (auto &entry : m_sections) {
        if (entry.first == section) {
            entry.second = entries;
            return;
        }
    }
    m_sections.append({section, entries});
}

QString LayoutFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    for (const auto &[name, entries] : m_sections) {
        if (name != section)
            continue;
        for (const auto &[k, v] : entries) {
            if (k == key)
                return v;
        }
    }
    return fallback;
}
