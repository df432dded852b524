#pragma once

#include <QList>
#include <QString>
#include <utility>

// A small ini-style text file of sections and key=value lines, read strictly so that a
// damaged file is reported rather than half applied, and written whole through a save file.
class LayoutFile
{
public:
    using Entries = QList<std::pair<QString, QString>>;

    // False with *error (naming the file and line) when the file cannot be read or parsed.
    bool read(const QString &path, QString *error);
    bool write(const QString &path, QString *error) const;

    bool hasSection(const QString &section) const;
    Entries section(const QString &section) const;
    // Replaces a section's entries (adds the section when new).
    void setSection(const QString &section, const Entries &entries);
    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;

private:
    QList<std::pair<QString, Entries>> m_sections;
};
