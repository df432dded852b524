#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

namespace db {
class Connection;
}

// The laboratories (Labs) and their price lists (LabEdit): one row per laboratory and catalogue
// item with the laboratory's price, its turnaround in days and the "Defoalt" flag that makes
// the laboratory the preferred one for the item.
class LabPriceLists
{
public:
    // A price-list row's values by column name; names are matched without regard to case.
    using Values = QMap<QString, QVariant>;

    // Turnaround of a new row, and of a row whose days were cleared.
    static constexpr int DefaultDays = 3;

    // The price-list row the chart takes for a catalogue item.
    struct Preferred
    {
        QVariant labId;   // as stored: may be Null or 0
        QVariant labName;
        QVariant price;
        QVariant days;
    };

    explicit LabPriceLists(db::Connection &conn) : m_conn(conn) {}

    // Statements of the set-up window's lists.
    static QString labsSql();           // every laboratory
    static QString labItemsSql();       // catalogue items marked for the laboratory
    static QString labGroupsSql();      // their main groups
    static QString priceListSql();      // one laboratory's rows, :LabID

    // Adds a laboratory with only its name; returns its ID. Throws db::DbError.
    qlonglong addLab(const QString &name);
    // Deletes the laboratory and its price list together; its work orders and ledger rows stay.
    // Returns the price-list rows deleted. Throws db::DbError; then nothing is deleted.
    int deleteLab(qlonglong labId);

    // The values a price-list row is stored with: every written column, blanks filled (days 3,
    // colours 255, texts empty, numbers 0, flags false; Units and Hach always 0).
    static Values storedRow(const Values &row);
    static bool isNew(const QVariant &id);
    // Inserts the row (ID Null or below 1), or writes the columns whose stored values differ
    // from the row as read, only while the stored row still holds those as read (without
    // asRead, as stored now); returns its ID. Throws db::StaleRowError when another window or
    // desk changed those columns or deleted the row since, db::DbError for any other failure;
    // nothing is written then.
    qlonglong saveRow(const Values &row, const Values &asRead = {});
    // The stored row by its ID, every column; empty when there is none.
    Values readRow(qlonglong id);
    // Deletes a saved row; a row never saved deletes nothing. Returns the rows deleted.
    int deleteRow(const QVariant &id);

    // The preferred laboratory's row for a catalogue item: a row flagged "Defoalt" first, then
    // the oldest. Nothing when no laboratory makes the item.
    std::optional<Preferred> preferred(const QString &main, const QString &sub1);

    static QVariant value(const Values &row, const QString &field);

private:
    db::Connection &m_conn;
};
