/*
 * Builds the message of an error raised when a row to be written was deleted or changed elsewhere.
 * The message lists the row's current values column by column, and those values can be listed
 * again later under captions the caller supplies.
 */
#include "StaleRowError.h"

#include "SqlValue.h"

#include <QRegularExpression>
#include <QStringList>

namespace db {

namespace {

QString shown(const QVariant &value)
{
    if (SqlValue::isNull(value))
        return QStringLiteral("(empty)");
    // Three decimals are kept, then trailing zeros and a bare point are stripped: 65.00000000001
    // gives 65, 1.250 gives 1.25, and 100.0 gives 100, because the point always comes before the
    // zeros removed.
    if (value.typeId() == QMetaType::Double) {
        // Amounts are kept to the thousandth: 65 rather than 65.00000000001.
        return QString::number(value.toDouble(), 'f', 3)
            .remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    }
    const QString text = value.toString();
    return text.isEmpty() ? QStringLiteral("(empty)") : text;
}

} // namespace

// The base class is initialized first, so describe reads now before it is moved into m_now.
StaleRowError::StaleRowError(const QString &table, const QVariant &key, bool gone, Values now)
    : DbError(describe(table, key, gone, now)),
      m_table(table),
      m_key(key),
      m_gone(gone),
      m_now(std::move(now))
{
}

QString StaleRowError::storedText(const std::function<QString(const QString &)> &caption) const
{
    QStringList parts;
    for (const auto &[column, value] : m_now) {
        // A caption that is unset or returns an empty name falls back to the column's own name.
        QString name = caption ? caption(column) : QString();
        if (name.isEmpty())
            name = column;
        parts << QStringLiteral("%1 %2").arg(name, shown(value));
    }
    return parts.join(QStringLiteral("; "));
}

QString StaleRowError::describe(const QString &table, const QVariant &key, bool gone,
                                const Values &now)
{
    const QString row = QStringLiteral("Row %1 of %2").arg(key.toString(), table);
    if (gone)
        return QStringLiteral("%1 was deleted in another window or at another desk; nothing was "
                              "written.")
            .arg(row);
    QStringList parts;
    for (const auto &[column, value] : now)
        parts << QStringLiteral("%1 %2").arg(column, shown(value));
    return QStringLiteral("%1 was changed in another window or at another desk after it was "
                          "read; nothing was written. It now holds: %2.")
        .arg(row, parts.join(QStringLiteral("; ")));
}

} // namespace db
