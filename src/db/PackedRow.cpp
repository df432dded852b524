#include "PackedRow.h"

#include <sqlite3.h>

#include <cstring>

namespace db {

namespace {

enum CellType : char { Null = 0, Integer = 1, Real = 2, Text = 3, Blob = 4 };

template <typename T>
void append(std::string &out, T value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof(T));
}

template <typename T>
T read(const char *at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

} // namespace

QByteArray PackedRow::pack(sqlite3_stmt *stmt, int columns, std::string &out)
{
    out.clear();
    append<quint32>(out, quint32(columns));
    out.resize(sizeof(quint32) * (columns + 1));
    for (int col = 0; col < columns; ++col) {
        const quint32 offset = quint32(out.size());
        std::memcpy(out.data() + sizeof(quint32) * (col + 1), &offset, sizeof(offset));
        switch (sqlite3_column_type(stmt, col)) {
        case SQLITE_INTEGER:
            out.push_back(Integer);
            append<qint64>(out, sqlite3_column_int64(stmt, col));
            break;
        case SQLITE_FLOAT:
            out.push_back(Real);
            append<double>(out, sqlite3_column_double(stmt, col));
            break;
        case SQLITE_TEXT: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
            const int bytes = sqlite3_column_bytes(stmt, col);
            out.push_back(Text);
            append<quint32>(out, quint32(bytes));
            out.append(text, size_t(bytes));
            break;
        }
        case SQLITE_BLOB: {
            const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, col));
            const int bytes = sqlite3_column_bytes(stmt, col);
            out.push_back(Blob);
            append<quint32>(out, quint32(bytes));
            if (bytes > 0)
                out.append(data, size_t(bytes));
            break;
        }
        default:
            out.push_back(Null);
            break;
        }
    }
    return QByteArray(out.data(), qsizetype(out.size()));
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
