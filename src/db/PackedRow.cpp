#include "PackedRow.h"

#include <sqlite3.h>

#include <cstring>
#include <memory>

namespace db {

namespace {

enum CellType : char { Null = 0, Integer = 1, Real = 2, Text = 3, Blob = 4 };

template <typename T>
T read(const char *at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

} // namespace

QByteArray PackedRow::pack(sqlite3_stmt *stmt, int columns, std::string &scratch)
{
    // First each cell's kind and size, then one block of exactly the row's size written in
    // place: a long list costs one allocation and one copy of each value per row. A connection
    // serves one thread at a time, so the cells are read as the engine holds them.
    struct Seen
    {
        int type;
        int bytes;
        const void *data;
        sqlite3_value *value;
    };
    scratch.resize(sizeof(Seen) * size_t(columns) + alignof(Seen));
    void *room = scratch.data();
    size_t space = scratch.size();
    Seen *seen = static_cast<Seen *>(std::align(alignof(Seen), sizeof(Seen) * size_t(columns),
                                                room, space));
    size_t size = sizeof(quint32) * size_t(columns + 1);
    for (int col = 0; col < columns; ++col) {
        Seen &cell = seen[col];
        cell.value = sqlite3_column_value(stmt, col);
        cell.type = sqlite3_value_type(cell.value);
        cell.bytes = 0;
        cell.data = nullptr;
        size += 1;
        switch (cell.type) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            size += 8;
            break;
        case SQLITE_TEXT:
            cell.data = sqlite3_value_text(cell.value);
            cell.bytes = sqlite3_value_bytes(cell.value);
            size += sizeof(quint32) + size_t(cell.bytes);
            break;
        case SQLITE_BLOB:
            cell.data = sqlite3_value_blob(cell.value);
            cell.bytes = sqlite3_value_bytes(cell.value);
            size += sizeof(quint32) + size_t(cell.bytes);
            break;
        default:
            break;
        }
    }
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    char *const base = packed.data();
    const quint32 count = quint32(columns);
    std::memcpy(base, &count, sizeof(count));
    char *at = base + sizeof(quint32) * size_t(columns + 1);
    for (int col = 0; col < columns; ++col) {
        const Seen &cell = seen[col];
        const quint32 offset = quint32(at - base);
        std::memcpy(base + sizeof(quint32) * size_t(col + 1), &offset, sizeof(offset));
        switch (cell.type) {
        case SQLITE_INTEGER: {
            *at++ = Integer;
            const qint64 value = sqlite3_value_int64(cell.value);
            std::memcpy(at, &value, sizeof(value));
            at += sizeof(value);
            break;
        }
        case SQLITE_FLOAT: {
            *at++ = Real;
            const double value = sqlite3_value_double(cell.value);
            std::memcpy(at, &value, sizeof(value));
            at += sizeof(value);
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            *at++ = cell.type == SQLITE_TEXT ? Text : Blob;
            const quint32 bytes = quint32(cell.bytes);
            std::memcpy(at, &bytes, sizeof(bytes));
            at += sizeof(bytes);
            if (bytes > 0)
                std::memcpy(at, cell.data, bytes);
            at += bytes;
            break;
        }
        default:
            *at++ = Null;
            break;
        }
    }
    return packed;
}

int PackedRow::columnCount(const QByteArray &packed)
{
    return packed.size() < qsizetype(sizeof(quint32)) ? 0 : int(read<quint32>(packed.constData()));
}

QVariant PackedRow::value(const QByteArray &packed, int col)
{
    if (col < 0 || col >= columnCount(packed))
        return {};
    const char *base = packed.constData();
    const char *cell = base + read<quint32>(base + sizeof(quint32) * (col + 1));
    switch (*cell) {
    case Integer:
        return QVariant(qlonglong(read<qint64>(cell + 1)));
    case Real:
        return QVariant(read<double>(cell + 1));
    case Text:
        return QVariant(QString::fromUtf8(cell + 5, qsizetype(read<quint32>(cell + 1))));
    case Blob:
        return QVariant(QByteArray(cell + 5, qsizetype(read<quint32>(cell + 1))));
    default:
        return QVariant();
    }
}

PackedRow::Cell PackedRow::cell(const QByteArray &packed, int col)
{
    Cell made;
    if (col < 0 || col >= columnCount(packed))
        return made;
    const char *base = packed.constData();
    const char *at = base + read<quint32>(base + sizeof(quint32) * (col + 1));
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

} // namespace db
