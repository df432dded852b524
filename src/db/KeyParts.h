#pragma once

#include "Params.h"
#include "SideBySide.h"

#include <QString>
#include <QVariantList>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace db {

class Connection;

// A table's rows split into stretches of its whole-number key, so that one long pass over the
// table can be read as several shorter ones side by side (ReadAside), each the same statement
// narrowed to its stretch. The first stretch is open downwards and the last one upwards: every
// row, one written meanwhile too, falls in exactly one.
class KeyParts
{
public:
    // About one stretch for every perPart keys of the table's span, at most most; one
    // (nothing narrowed) for a small table. The key should be the table's own row key, which
    // the engine reads a stretch of without passing the rest.
    static KeyParts of(Connection &conn, const QString &table, const QString &key,
                       int most = SideBySide::threads(), qint64 perPart = rowsPerPart);
    // parts stretches of about the same width over the table's keys as they are now; one for
    // an empty table or keys that are not whole numbers.
    static KeyParts over(Connection &conn, const QString &table, const QString &key, int parts);
    // parts stretches of about the same width over first..last of key.
    static KeyParts evenly(qint64 first, qint64 last, int parts, const QString &key = {});

    static constexpr qint64 rowsPerPart = 50000;

    int count() const { return int(m_bounds.size()) + 1; }
    // Part i's stretch: key > first and key <= second, the open ends as the extremes of qint64.
    std::pair<qint64, qint64> stretch(int part) const;
    // Part i's condition on the key, written with its numbers; empty for a single part. Over
    // column when given (a qualified name where several tables have the key's name).
    QString condition(int part, const QString &column = {}) const;

    // The first row of sqlOf(condition) for each part, the parts read side by side (ReadAside)
    // and in their order; a single part is read on conn itself. Empty for a part without rows.
    std::vector<QVariantList> readEach(Connection &conn,
                                       const std::function<QString(const QString &)> &sqlOf,
                                       const Params &params = {}) const;

private:
    // The table's lowest and highest key, when it has whole-number keys.
    static std::optional<std::pair<qint64, qint64>> spanOf(Connection &conn, const QString &table,
                                                           const QString &key);

    QString m_key;
    std::vector<qint64> m_bounds; // the upper bound of each stretch but the last
};

} // namespace db
