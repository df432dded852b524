#pragma once

#include <QByteArray>
#include <QVariant>
#include <string>

struct sqlite3_stmt;

namespace db {

// One fetched row kept as a single block of bytes: a table of cell offsets, then each cell as a
// type byte and its value. A large list then costs one allocation per row, and texts become
// QStrings only when something reads them.
class PackedRow
{
public:
    // Packs the statement's current row; scratch is reused between rows.
    static QByteArray pack(sqlite3_stmt *stmt, int columns, std::string &scratch);
    static QVariant value(const QByteArray &packed, int col);
    static int columnCount(const QByteArray &packed);
};

} // namespace db
