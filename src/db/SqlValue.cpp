/*
 * Converts between Qt values and SQLite's stored values. Dates and times are written as
 * fixed-pattern text and parsed back by trying patterns in turn. Numbers and blobs are bound
 * natively, and other types are bound as UTF-8 text. The to* readers accept what column returns as
 * well as text, and report failure through an optional ok flag.
 */
#include "SqlValue.h"

#include <sqlite3.h>

#include <QTime>
#include <cmath>

namespace db::SqlValue {

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString dateTimeText(const QDateTime &dateTime)
{
    // zzz keeps the milliseconds, so a time written here and read back through toDateTime keeps
    // them.
    return dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

QDate toDate(const QVariant &stored)
{
    if (isNull(stored))
        return {};
    if (stored.typeId() == QMetaType::QDate)
        return stored.toDate();
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime().date();
    // The text is trimmed, and only its first ten characters are read as the date, so whatever
    // follows them is ignored here.
    const QString text = stored.toString().trimmed();
    if (text.size() < 10)
        return {};
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

QDateTime toDateTime(const QVariant &stored)
{
    if (isNull(stored))
        return {};
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime();
    if (stored.typeId() == QMetaType::QDate)
        return QDateTime(stored.toDate(), QTime(0, 0));
    const QString text = stored.toString().trimmed();
    // toDate checks the first ten characters again; an invalid date makes the whole value invalid,
    // even if a time follows.
    const QDate date = toDate(text);
    if (!date.isValid())
        return {};
    if (text.size() <= 11)
        return QDateTime(date, QTime(0, 0));
    // Skips the date and the one separator character after it, whichever character that is.
    QString timePart = text.mid(11);
    // The patterns are tried from longest to shortest; a time part that matches none of them gives
    // midnight rather than an invalid value.
    QTime time = QTime::fromString(timePart, QStringLiteral("hh:mm:ss.zzz"));
    if (!time.isValid())
        time = QTime::fromString(timePart, QStringLiteral("hh:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(timePart, QStringLiteral("hh:mm"));
    return QDateTime(date, time.isValid() ? time : QTime(0, 0));
}

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool toFlag(const QVariant &stored)
{
    if (isNull(stored))
        return false;
    switch (stored.typeId()) {
    case QMetaType::Bool:
        return stored.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Any nonzero whole number is true, so 2 and -1 count as true as well as 1.
        return stored.toLongLong() != 0;
    case QMetaType::Double:
        return stored.toDouble() != 0.0;
    default:
        break;
    }
    const QString text = stored.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    // Any other text is true when it parses as a nonzero number: "1" and "0.5" are true, while "0"
    // and "no" are false.
    bool ok = false;
    const double n = text.toDouble(&ok);
    return ok && n != 0.0;
}

qlonglong toInt(const QVariant &stored, bool *ok)
{
    bool good = false;
    qlonglong result = 0;
    if (!isNull(stored)) {
        if (stored.typeId() == QMetaType::LongLong || stored.typeId() == QMetaType::Int) {
            // What the engine gives for a whole number: no detour through its text.
            result = stored.toLongLong();
            good = true;
        } else if (stored.typeId() == QMetaType::Double) {
            const double d = stored.toDouble();
            // A real counts only when it is finite and has no fraction: 3.0 gives 3, while 3.5
            // gives 0 with ok false.
            good = std::isfinite(d) && d == std::floor(d);
            result = good ? static_cast<qlonglong>(d) : 0;
        } else {
            result = stored.toString().trimmed().toLongLong(&good);
            // A bool's text is "true" or "false", which never parses as a number, so the value is
            // read from the bool itself as 1 or 0.
            if (stored.typeId() == QMetaType::Bool) {
                result = stored.toBool() ? 1 : 0;
                good = true;
            }
        }
    }
    if (ok)
        *ok = good;
    // A failed read always yields 0, whatever the parse left in result.
    return good ? result : 0;
}

double toDouble(const QVariant &stored, bool *ok)
{
    bool good = false;
    double result = 0;
    if (!isNull(stored)) {
        if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::LongLong
            || stored.typeId() == QMetaType::Int) {
            result = stored.toDouble();
            good = true;
        } else {
            // Everything else, bools included, goes through its trimmed text, so a bool reads as
            // not ok here.
            result = stored.toString().trimmed().toDouble(&good);
        }
    }
    if (ok)
        *ok = good;
    return good ? result : 0.0;
}

void bind(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (isNull(value)) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        return;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(value.toULongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        return;
    case QMetaType::QDate: {
        const QByteArray text = dateText(value.toDate()).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, which is needed because
        // text is destroyed when this case ends.
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime: {
        const QByteArray text = dateTimeText(value.toDateTime()).toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QTime: {
        const QByteArray text = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        // Types not listed, such as QString, are bound as their UTF-8 text.
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

QVariant column(sqlite3_stmt *stmt, int col)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, col));
    case SQLITE_TEXT: {
        // The text pointer is fetched before its byte count, the order SQLite asks for so that the
        // count matches the converted text.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, col)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, col));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, col)));
    }
    default:
        // SQLITE_NULL, and any type not listed, gives an invalid QVariant, which isNull treats as
        // Null.
        return QVariant();
    }
}

} // namespace db::SqlValue
