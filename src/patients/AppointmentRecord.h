#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// One row of Tasks with every column as read. The appointment's own values are read and set by
// name; the columns the program does not interpret (type, options, state, recurrence, reminder,
// resource and the rest) travel untouched, so writing the row back keeps them as they were.
class AppointmentRecord
{
public:
    AppointmentRecord() = default;
    AppointmentRecord(const QStringList &columns, const std::vector<QVariant> &values);

    // A new appointment from start to finish, with the columns of the table.
    static AppointmentRecord newAppointment(const QStringList &columns, const QDateTime &start,
                                            const QDateTime &finish);

    const QStringList &columns() const { return m_columns; }
    QVariant value(const QString &column) const;
    void setValue(const QString &column, const QVariant &value);

    qlonglong id() const;            // 0 for a row not yet written
    QDateTime start() const;
    QDateTime finish() const;
    QString caption() const;
    QString location() const;
    QString message() const;
    QVariant patId() const;          // Null when no patient is attached
    QColor labelColor() const;       // invalid when none
    bool hasRecurrence() const;

    // A setter leaves the stored value alone when it already stands for the same value (a Null
    // text stays Null when set to an empty one).
    void setStart(const QDateTime &start);
    void setFinish(const QDateTime &finish);
    void setCaption(const QString &caption);
    void setLocation(const QString &location);
    void setMessage(const QString &message);
    void setPatId(const QVariant &patId);
    void setLabelColor(const QColor &color); // invalid: no label

    // Label colours are stored as 0xRRGGBB.
    static QVariant storedColor(const QColor &color);
    static QColor colorOf(const QVariant &stored);
    static QColor colorOf(qlonglong rgb); // a stored whole number

    // A stored date-time, as the database layer reads it.
    static QDateTime dateTimeOf(const QVariant &stored);

private:
    int indexOf(const QString &column) const;

    QStringList m_columns;
    std::vector<QVariant> m_values;
};
