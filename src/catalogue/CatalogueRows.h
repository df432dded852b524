#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

namespace db {
class Connection;
}

// Writes one catalogue item (MainEdit) or one menu note (SubEdit) as the grids post it. A value
// left Null is stored as the column's blank: empty text, 0, colour and pattern 255, false.
// A row whose ID is Null or below 1 has never been saved and is inserted. A saved row changes
// only in the columns whose value differs from the row as the window read it, and only while
// the stored row still holds, in those columns, what was read.
class CatalogueRows
{
public:
    // A row's values by column name; names are matched without regard to case.
    using Values = QMap<QString, QVariant>;

    explicit CatalogueRows(db::Connection &conn) : m_conn(conn) {}

    // The values an item or note is stored with: every written column, Nulls replaced.
    static Values storedItem(const Values &row);
    static Values storedNote(const Values &row);
    static bool isNew(const QVariant &id);

    // Inserts a new row, or writes what changed in a saved one since asRead (the row as the
    // window read it; unused for a new row). Returns the row's ID. Throws db::StaleRowError,
    // writing nothing, when the stored row changed in those columns or is gone; db::DbError for
    // any other failure.
    qlonglong saveItem(const Values &row, const Values &asRead);
    qlonglong saveNote(const Values &row, const Values &asRead);
    // Deletes the saved row with this ID; a row never saved deletes nothing. Returns the rows
    // deleted.
    int deleteItem(const QVariant &id);
    int deleteNote(const QVariant &id);

    static QVariant value(const Values &row, const QString &field);

private:
    qlonglong save(const QString &table, const Values &stored, const Values &storedAsRead,
                   const Values &asRead, const QVariant &id);
    int remove(const QString &table, const QVariant &id);

    db::Connection &m_conn;
};
