#pragma once

#include <QByteArray>
#include <QByteArrayView>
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

    // A cell read in place: a text's or blob's bytes point into packed.
    struct Cell
    {
        enum class Type { Null, Integer, Real, Text, Blob };
        Type type = Type::Null;
        qint64 integer = 0;
        double real = 0;
        QByteArrayView bytes; // UTF-8 for a text
    };
    static Cell cell(const QByteArray &packed, int col);
    // The cell as a value of its own, as value() gives it.
    static QVariant valueOf(const Cell &cell);
};

} // namespace db
