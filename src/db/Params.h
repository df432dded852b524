#pragma once

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>
#include <vector>

namespace db {

// Named statement parameters. Names are matched without regard to case and may be given
// with or without the leading colon: {{"PatID", id}, {":Date", QDate::currentDate()}}.
class Params
{
public:
    Params() = default;
    Params(std::initializer_list<std::pair<QString, QVariant>> items)
    {
        for (const auto &item : items)
            set(item.first, item.second);
    }

    void set(const QString &name, const QVariant &value)
    {
        const QString key = normalise(name);
        for (auto &entry : m_items) {
            if (entry.first == key) {
                entry.second = value;
                return;
            }
        }
        m_items.emplace_back(key, value);
    }

    // Returns true and fills value when the parameter is present.
    bool find(const QString &name, QVariant *value) const
    {
        const QString key = normalise(name);
        for (const auto &entry : m_items) {
            if (entry.first == key) {
                *value = entry.second;
                return true;
            }
        }
        return false;
    }

    QVariant value(const QString &name) const
    {
        QVariant v;
        find(name, &v);
        return v;
    }

    bool isEmpty() const { return m_items.empty(); }
    const std::vector<std::pair<QString, QVariant>> &items() const { return m_items; }

    static QString normalise(const QString &name)
    {
        QString n = name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1Char('@'))
                        || name.startsWith(QLatin1Char('$'))
                        ? name.mid(1)
                        : name;
        return n.toLower();
    }

private:
    std::vector<std::pair<QString, QVariant>> m_items;
};

} // namespace db
