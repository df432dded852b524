#pragma once

#include <QHash>
#include <QList>
#include <QString>

// Ordered key/value texts attached to a drawing or a shape. Keys are unique, compared exactly.
class TUserData
{
public:
    struct Record
    {
        QString Key;
        QString Value;
        bool operator==(const Record &) const = default;
    };

    // Appends the record; false (and the old value kept) when the key is already present.
    bool Add(const QString &key, const QString &value);
    bool contains(const QString &key) const;
    QString value(const QString &key) const;
    const QList<Record> &records() const { return m_records; }
    int count() const { return int(m_records.size()); }
    void clear();

    bool operator==(const TUserData &other) const { return m_records == other.m_records; }

private:
    QList<Record> m_records;
    QHash<QString, qsizetype> m_index; // key -> position, so that long lists load in linear time
};
