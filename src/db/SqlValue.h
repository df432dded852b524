#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;

namespace db {

// How program values become stored values and back:
//   QDate      -> "2024-05-31"
//   QDateTime  -> "2024-05-31 14:05:09.120"
//   QTime      -> "14:05:09.120"
//   bool       -> 0 / 1
//   null or invalid QVariant -> NULL
// Stored values come back as qlonglong, double, QString, QByteArray or a null QVariant.
namespace SqlValue {

QString dateText(const QDate &date);
QString dateTimeText(const QDateTime &dateTime);

// Reads "yyyy-MM-dd" with or without a time part (space or 'T'); invalid date on anything else.
QDate toDate(const QVariant &stored);
QDateTime toDateTime(const QVariant &stored);

// Stored value as a flag: 1, "1", "True" and any non-zero number are true; Null is false.
bool toFlag(const QVariant &stored);
// Stored value as an integer; *ok tells whether it held a whole number.
qlonglong toInt(const QVariant &stored, bool *ok = nullptr);
double toDouble(const QVariant &stored, bool *ok = nullptr);

bool isNull(const QVariant &v);

void bind(sqlite3_stmt *stmt, int index, const QVariant &value);
QVariant column(sqlite3_stmt *stmt, int col);

} // namespace SqlValue
} // namespace db
