#include "PackedRow.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace db {

namespace {

enum CellType : char { Null = 0, Integer = 1, Real = 2, Text = 3, Blob = 4 };

// Set in the column count of a row whose table of places has two bytes a place.
constexpr quint32 kNarrow = 0x80000000u;

template <typename T>
T read(const char *at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// A row is its column count, a table of each cell's place after the table, then the cells.
const char *cellAt(const QByteArray &packed, int col)
{
    if (col < 0 || col >= PackedRow::columnCount(packed))
        return nullptr;
    const char *base = packed.constData();
    const quint32 head = read<quint32>(base);
    const size_t columns = head & ~kNarrow;
    if (head & kNarrow) {
        const char *cells = base + sizeof(quint32) + sizeof(quint16) * columns;
        return cells + read<quint16>(base + sizeof(quint32) + sizeof(quint16) * size_t(col));
    }
    const char *cells = base + sizeof(quint32) + sizeof(quint32) * columns;
    return cells + read<quint32>(base + sizeof(quint32) + sizeof(quint32) * size_t(col));
}

} // namespace

QByteArray PackedRow::pack(sqlite3_stmt *stmt, int columns, std::string &scratch)
{
    // The cells are laid out in scratch in one pass, each cell read from the engine once, after a
    // table of their places; the row is then copied into a block of exactly its size, the table
    // narrowed to two bytes a place when the cells fit in 64 KiB, as nearly every row does: a
    // long list costs one allocation per row, and little more than its values. A connection
    // serves one thread at a time, so the cells are read as the engine holds them.
    const size_t start = sizeof(quint32) * size_t(columns);
    size_t size = start;
    const auto room = [&scratch, &size](size_t more) {
        if (size + more > scratch.size())
            scratch.resize(std::max(size + more, scratch.size() * 2));
        return scratch.data();
    };
    char *base = room(size_t(columns) * (1 + sizeof(qint64)));
    // A whole number or a real: its type, then its bytes.
    const auto putNumber = [&base, &size, &room](char type, const auto number) {
        base = room(1 + sizeof(number));
        base[size] = type;
        std::memcpy(base + size + 1, &number, sizeof(number));
        size += 1 + sizeof(number);
    };
    for (int col = 0; col < columns; ++col) {
        const quint32 place = quint32(size - start);
        std::memcpy(base + sizeof(quint32) * size_t(col), &place, sizeof(place));
        sqlite3_value *value = sqlite3_column_value(stmt, col);
        const int type = sqlite3_value_type(value);
        switch (type) {
        case SQLITE_INTEGER:
            putNumber(Integer, qint64(sqlite3_value_int64(value)));
            break;
        case SQLITE_FLOAT:
            putNumber(Real, sqlite3_value_double(value));
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const bool text = type == SQLITE_TEXT;
            const void *data = text ? static_cast<const void *>(sqlite3_value_text(value))
                                    : sqlite3_value_blob(value);
            const quint32 bytes = quint32(sqlite3_value_bytes(value));
            base = room(1 + sizeof(bytes) + bytes);
            base[size] = text ? Text : Blob;
            std::memcpy(base + size + 1, &bytes, sizeof(bytes));
            if (bytes > 0)
                std::memcpy(base + size + 1 + sizeof(bytes), data, bytes);
            size += 1 + sizeof(bytes) + bytes;
            break;
        }
        default:
            base = room(1);
            base[size++] = Null;
            break;
        }
    }
    const size_t cellBytes = size - start;
    const bool narrow = cellBytes <= 0xFFFF;
    const size_t placeSize = narrow ? sizeof(quint16) : sizeof(quint32);
    const size_t head = sizeof(quint32) + placeSize * size_t(columns);
    QByteArray packed(qsizetype(head + cellBytes), Qt::Uninitialized);
    char *out = packed.data();
    const quint32 count = quint32(columns) | (narrow ? kNarrow : 0);
    std::memcpy(out, &count, sizeof(count));
    if (narrow) {
        for (int col = 0; col < columns; ++col) {
            const quint16 place = quint16(read<quint32>(base + sizeof(quint32) * size_t(col)));
            std::memcpy(out + sizeof(quint32) + sizeof(quint16) * size_t(col), &place,
                        sizeof(place));
        }
    } else {
        std::memcpy(out + sizeof(quint32), base, start);
    }
    std::memcpy(out + head, base + start, cellBytes);
    return packed;
}

int PackedRow::columnCount(const QByteArray &packed)
{
    if (packed.size() < qsizetype(sizeof(quint32)))
        return 0;
    return int(read<quint32>(packed.constData()) & ~kNarrow);
}

QVariant PackedRow::value(const QByteArray &packed, int col)
{
    return valueOf(cell(packed, col));
}

PackedRow::Cell PackedRow::cell(const QByteArray &packed, int col)
{
    Cell made;
    const char *at = cellAt(packed, col);
    if (!at)
        return made;
    switch (*at) {
    case Integer:
        made.type = Cell::Type::Integer;
        made.integer = read<qint64>(at + 1);
        break;
    case Real:
        made.type = Cell::Type::Real;
        made.real = read<double>(at + 1);
        break;
    case Text:
    case Blob:
        made.type = *at == Text ? Cell::Type::Text : Cell::Type::Blob;
        made.bytes = QByteArrayView(at + 5, qsizetype(read<quint32>(at + 1)));
        break;
    default:
        break;
    }
    return made;
}

QVariant PackedRow::valueOf(const Cell &cell)
{
    switch (cell.type) {
    case Cell::Type::Integer:
        return QVariant(qlonglong(cell.integer));
    case Cell::Type::Real:
        return QVariant(cell.real);
    case Cell::Type::Text:
        return QVariant(QString::fromUtf8(cell.bytes));
    case Cell::Type::Blob:
        return QVariant(cell.bytes.toByteArray());
    case Cell::Type::Null:
        break;
    }
    return {};
}

} // namespace db
