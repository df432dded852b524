#pragma once

#include "DbError.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

namespace db {

// A write refused because the stored row is no longer what the window read: another window or
// another desk changed or deleted it since. Nothing was written.
class StaleRowError : public DbError
{
public:
    // The stored values of the columns the write would have changed, by column name, in the
    // order of the write; empty when the row is gone.
    using Values = std::vector<std::pair<QString, QVariant>>;

    StaleRowError(const QString &table, const QVariant &key, bool gone, Values now);

    QString table() const { return m_table; }
    QVariant key() const { return m_key; }
    bool isGone() const { return m_gone; }
    const Values &storedNow() const { return m_now; }

    // "Payments 65; Note x": the values stored now, each under the caption the window gives its
    // column (the column's own name when it gives none).
    QString storedText(const std::function<QString(const QString &column)> &caption = {}) const;

private:
    static QString describe(const QString &table, const QVariant &key, bool gone,
                            const Values &now);

    QString m_table;
    QVariant m_key;
    bool m_gone;
    Values m_now;
};

} // namespace db
