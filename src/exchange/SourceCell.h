#pragma once

#include <QString>
#include <QVariant>

#include <vector>

// One value of a source row as the reader hands it over, not boxed: Null, a flag, a whole
// number, a number, an Access date (days since 30 December 1899, the time of day as the
// fraction) or a text. Readers fill the same cells row after row, so a text keeps its room.
struct SourceCell
{
    enum class Kind : quint8 { Null, Flag, Integer, Number, Date, Text };

    Kind kind = Kind::Null;
    qint64 integer = 0; // Flag (0 or 1), Integer
    double number = 0;  // Number; Date: the Access day number
    QString text;       // Text

    bool isNull() const { return kind == Kind::Null; }
    void setNull() { kind = Kind::Null; }
    void setFlag(bool value) { kind = Kind::Flag; integer = value ? 1 : 0; }
    void setInteger(qint64 value) { kind = Kind::Integer; integer = value; }
    void setNumber(double value) { kind = Kind::Number; number = value; }
    void setDate(double day) { kind = Kind::Date; number = day; }
    void setText(const QString &value) { kind = Kind::Text; text = value; }

    // Null for a null or invalid QVariant; dates and date-times become Access day numbers.
    static SourceCell fromVariant(const QVariant &value);
    // A date comes back as a QDateTime of that day and time.
    QVariant toVariant() const;
    // The Access day number of a date and a time of day (seconds since midnight).
    static double accessDay(int year, int month, int day, int seconds = 0);
    static double accessDay(const QDateTime &stamp);
    // The day and time of an Access day number, to the second; false when it is no date
    // Access can hold (before the year 100 or after 9999).
    static bool calendarOf(double accessDay, int &year, int &month, int &day, int &seconds);
    // The text the connection stores for the date: "yyyy-MM-dd", or with its time of day
    // "yyyy-MM-dd hh:mm:ss.zzz"; its length, 0 when it is no date. out holds 24 bytes.
    static int dateText(double accessDay, char *out);
};

using SourceCells = std::vector<SourceCell>;
