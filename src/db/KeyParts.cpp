#include "KeyParts.h"

#include "Connection.h"
#include "ReadAside.h"
#include "Statement.h"

#include <algorithm>
#include <limits>

namespace db {

KeyParts KeyParts::of(Connection &conn, const QString &table, const QString &key, int most,
                      qint64 perPart)
{
    // Only the table's own row key narrows a pass to a stretch without reading the rest; over
    // any other column each part would read the whole table.
    if (conn.primaryKeyOf(table).compare(key, Qt::CaseInsensitive) != 0)
        return evenly(0, 0, 1, key);
    const auto span = spanOf(conn, table, key);
    qint64 width = 0;
    // A span wider than qint64 holds is no table this program writes: read it whole.
    if (!span || __builtin_sub_overflow(span->second, span->first, &width))
        return evenly(0, 0, 1, key);
    const qint64 wanted = width / std::max<qint64>(perPart, 1);
    return evenly(span->first, span->second,
                  int(std::clamp<qint64>(wanted, 1, std::max(most, 1))), key);
}

KeyParts KeyParts::over(Connection &conn, const QString &table, const QString &key, int parts)
{
    const auto span = spanOf(conn, table, key);
    return span ? evenly(span->first, span->second, parts, key) : evenly(0, 0, 1, key);
}

std::optional<std::pair<qint64, qint64>> KeyParts::spanOf(Connection &conn, const QString &table,
                                                          const QString &key)
{
    // min() and max() of a table's row key are read from the ends of its tree.
    const QString quotedKey = QLatin1Char('"') + key + QLatin1Char('"');
    const QString from = QStringLiteral(" From \"%1\"").arg(table);
    const QVariant first = conn.scalar(QStringLiteral("Select min(%1)").arg(quotedKey) + from);
    const QVariant last = conn.scalar(QStringLiteral("Select max(%1)").arg(quotedKey) + from);
    if (first.typeId() != QMetaType::LongLong || last.typeId() != QMetaType::LongLong
        || last.toLongLong() < first.toLongLong())
        return std::nullopt; // empty, or keys that are not whole numbers
    return std::pair{first.toLongLong(), last.toLongLong()};
}

KeyParts KeyParts::evenly(qint64 first, qint64 last, int parts, const QString &key)
{
    KeyParts result;
    result.m_key = key;
    parts = std::max(parts, 1);
    if (last <= first)
        return result;
    // Worked out wider than qint64, so that no key near its ends overflows.
    const __int128 width = (__int128(last) - first) / parts + 1;
    for (int i = 1; i < parts; ++i) {
        const __int128 bound = __int128(first) - 1 + i * width;
        if (bound >= last)
            break;
        result.m_bounds.push_back(qint64(bound));
    }
    return result;
}

std::pair<qint64, qint64> KeyParts::stretch(int part) const
{
    const qint64 from = part == 0 ? std::numeric_limits<qint64>::min()
                                  : m_bounds[size_t(part - 1)];
    const qint64 to = part + 1 >= count() ? std::numeric_limits<qint64>::max()
                                          : m_bounds[size_t(part)];
    return {from, to};
}

QString KeyParts::condition(int part, const QString &column) const
{
    if (count() == 1)
        return {};
    const auto [from, to] = stretch(part);
    const QString quoted = column.isEmpty() ? QLatin1Char('"') + m_key + QLatin1Char('"')
                                            : column;
    if (part == 0)
        return QStringLiteral("%1 <= %2").arg(quoted).arg(to);
    if (part + 1 == count())
        return QStringLiteral("%1 > %2").arg(quoted).arg(from);
    return QStringLiteral("%1 > %2 And %1 <= %3").arg(quoted).arg(from).arg(to);
}

std::vector<QVariantList> KeyParts::readEach(
    Connection &conn, const std::function<QString(const QString &)> &sqlOf,
    const Params &params) const
{
    const auto firstRow = [&params](Connection &on, const QString &sql) {
        Statement statement(on, sql);
        statement.bind(params);
        QVariantList row;
        if (statement.next()) {
            for (int col = 0; col < statement.columnCount(); ++col)
                row.append(statement.value(col));
        }
        return row;
    };
    std::vector<QVariantList> rows(static_cast<size_t>(count()));
    if (count() == 1) {
        rows.front() = firstRow(conn, sqlOf(QString()));
        return rows;
    }
    std::vector<std::function<void(Connection &)>> reads;
    for (int part = 0; part < count(); ++part) {
        const QString sql = sqlOf(condition(part));
        reads.push_back([&rows, &firstRow, sql, part](Connection &aside) {
            rows[size_t(part)] = firstRow(aside, sql);
        });
    }
    // The parts add up to one pass only when they read the same moment of the file.
    ReadAside::sideBySide(conn, reads);
    return rows;
}

} // namespace db
