#pragma once

#include "RowCells.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {

class Connection;

// Writes a list's rows back to the table they were read from, by the table's key:
//  - a new row with its values that are not Null, so the table's defaults fill the others; its
//    key and whatever the table filled in are read back into it;
//  - a changed row with only the columns that differ from what was read, and only while the
//    stored row still holds what was read (GuardedUpdate): another window's or another desk's
//    change is never written over;
//  - a removed row by its key.
// fields are the list's columns, in the order of the row's cells; only those the table has are
// written.
class TableWriter
{
public:
    TableWriter(Connection &conn, const QString &table, const QString &keyField,
                const QStringList &fields, const QStringList &tableColumns);

    void insert(RowCells &values) const;
    // asRead empty: the row is taken as read with the values it has now, every column written.
    void update(const RowCells &values, const RowCells &asRead) const;
    void remove(const QVariant &key) const;
    // Puts the stored values of the row of key into values; false when it is gone.
    bool reread(const QVariant &key, RowCells &values) const;

private:
    int fieldIndex(const QString &name) const;

    Connection &m_conn;
    QString m_table;
    QString m_keyField;
    QStringList m_fields;
    QStringList m_tableColumns;
    int m_keyCol = -1;
};

} // namespace db
