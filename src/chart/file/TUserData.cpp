/*
 * Keeps records in insertion order with a hash from key to position, so lookups and duplicate
 * checks need no list scan.
 */
#include "TUserData.h"

bool TUserData::Add(const QString &key, const QString &value)
{
    if (m_index.contains(key))
        return false;
    // The position is the list size before the append, which is the new record's index.
    m_index.insert(key, m_records.size());
    m_records.append({key, value});
    return true;
}

bool TUserData::contains(const QString &key) const
{
    return m_index.contains(key);
}

QString TUserData::value(const QString &key) const
{
    const auto it = m_index.constFind(key);
    return it == m_index.constEnd() ? QString() : m_records.at(*it).Value;
}

void TUserData::clear()
{
    // Both are cleared together so that no index entry outlives its record.
    m_records.clear();
    m_index.clear();
}
