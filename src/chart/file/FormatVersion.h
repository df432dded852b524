#pragma once

#include <QString>

// The version of a drawing file, which decides the layout of its shape records.
// Known versions are ordered oldest first; any other text carries none of the fields that
// came with a version.
class FormatVersion
{
public:
    enum Known { XP2, XP3, XP4, XP5, XP6, XP7, XP8, XP9, XPa, XPe, XPh, XPi, XPj, Unknown };

    FormatVersion() = default;
    explicit FormatVersion(Known known) : m_known(known) {}

    // The trimmed version text of a file header.
    static FormatVersion fromText(const QString &text);
    static QString text(Known known);

    Known known() const { return m_known; }
    bool isKnown() const { return m_known != Unknown; }
    // This version or any later known one.
    bool from(Known first) const { return isKnown() && m_known >= first; }
    // A known version from first to last, both included.
    bool within(Known first, Known last) const
    {
        return isKnown() && m_known >= first && m_known <= last;
    }

private:
    Known m_known = Unknown;
};
