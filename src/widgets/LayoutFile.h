#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// A small ini-style text file of sections and key=value lines, written whole through a save
// file. Several windows may keep their sections in one file, and other programs theirs: a
// window reads its own section strictly, so that a damaged one is reported rather than half
// applied, while a write carries every other section through line for line, comments and lines
// this reader cannot take included.
class LayoutFile
{
public:
    using Entries = QList<std::pair<QString, QString>>;

    // Far more than the layouts of every window together; a larger file is refused unread.
    static constexpr qint64 largestFile = 1024 * 1024;

    // False with *error naming the file when it cannot be read or is not text.
    bool read(const QString &path, QString *error);
    bool write(const QString &path, QString *error) const;

    bool hasSection(const QString &section) const;
    Entries section(const QString &section) const;
    // The number (from 1) of the section's first line that is not a key=value line, or 0.
    int damagedLine(const QString &section) const;
    // Replaces a section's entries (adds the section when new); a later section of the same
    // name, which no reader would reach, goes with it.
    void setSection(const QString &section, const Entries &entries);
    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;

private:
    struct Section
    {
        QString name;
        Entries entries;
        QStringList lines; // as read, the heading first; written back unless rewritten
        QList<int> damaged;
        bool rewritten = false;
    };
    const Section *find(const QString &section) const;

    QStringList m_preamble; // lines before the first heading
    QList<Section> m_sections;
};
