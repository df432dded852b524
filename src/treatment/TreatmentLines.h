#pragma once

#include "db/Money.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace db {
class Connection;
}

// The rules of one patient's stored treatment lines (table Edit) for every window that writes
// them, so that a line typed or corrected outside the chart redraws there exactly as if it had
// been applied there:
//  - a line's state decides its pen colour and the state columns the chart draws from;
//  - its price, count, discount and total agree: total = price x count - discount;
//  - the clinic's past-lines lock keeps lines not dated today from being changed or deleted;
//  - a line is written and deleted only as a line of this patient, and its laboratory work
//    orders follow it in the same transaction.
//
//     TreatmentLines lines(conn, {patId, patNo, name});
//     const CopyGrid::Stored stored = lines.write(row);   // insert or update
//     lines.remove(lineId);                               // with its work orders
class TreatmentLines
{
public:
    struct Patient
    {
        qlonglong PatID = 0;
        qlonglong PatNo = 0;
        QString name; // first name, a space, last name
    };
    // The values of a line by column name, as a grid row holds them.
    using Row = std::function<QVariant(const QString &column)>;

    TreatmentLines(db::Connection &conn, Patient patient);

    // The values a new line starts with before the user types: the patient, today, state
    // Owner, price 0, count 1, the colours 255 and the doctor given.
    static QVariantMap newLine(const Patient &patient, const QString &doctor, const QDate &today);

    // "Total Price" := "Price" x "Count" - "Descount", to the cent.
    static Money totalOf(Money price, qint64 count, Money discount);
    // "Price" := ("Total Price" + "Descount") / "Count", to the nearest thousandth; none for a
    // count below 1.
    static std::optional<Money> priceOf(Money total, Money discount, qint64 count);
    // The count of a cell: an empty cell counts 1; none when it is not a whole number.
    static std::optional<qint64> countOf(const QVariant &cell);

    // Why the lock keeps a line of this date from being changed or deleted; empty when it may.
    static QString lockRefusal(const QVariant &lineDate, const QDate &today = QDate::currentDate());

    // The insert of a whole line, each column a parameter of its own name.
    static QString insertSql();
    // A line's ObjectName: code + "_" + the date as dd/mm/yy with the locale's date separator +
    // "_" + Sub1 + " ".
    static QString objectName(const QString &code, const QDate &date, const QString &sub1,
                              const QLocale &locale = QLocale());

    // Writes the line: inserted when its ID is below 1, otherwise what differs from asRead (the
    // line as the window read it; the stored line when none is given) is written over what was
    // read, and the line's work orders follow its teeth, count and work. Returns the key and the
    // values the chart's columns took from the line's state, code, date and item.
    // Throws db::StaleRowError, writing nothing, when the line changed since it was read or is
    // no longer this patient's; db::DbError: a count below 1, the lock, a patient deleted
    // meanwhile.
    struct Written
    {
        qlonglong id = 0;
        QVariantMap filled;
    };
    Written write(const Row &row, const Row &asRead = {}) const;
    // Deletes the line of this patient and its laboratory work orders, in one transaction.
    // Throws db::DbError: the lock, a line that is not this patient's.
    void remove(qlonglong lineId) const;

private:
    db::Connection &m_conn;
    Patient m_patient;
};
