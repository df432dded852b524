#include "SortedParts.h"

#include "Connection.h"
#include "ReadAside.h"
#include "Statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace db {

namespace {

using Type = PackedRow::Cell::Type;

int classOf(Type type)
{
    switch (type) {
    case Type::Null:
        return 0;
    case Type::Integer:
    case Type::Real:
        return 1;
    case Type::Text:
        return 2;
    case Type::Blob:
        break;
    }
    return 3;
}

// A whole number against a real, exactly, as the engine compares them.
int compareWholeToReal(qint64 whole, double real)
{
    if (real < -9223372036854775808.0)
        return 1;
    if (real >= 9223372036854775808.0)
        return -1;
    const qint64 truncated = qint64(real);
    if (whole != truncated)
        return whole < truncated ? -1 : 1;
    const double asReal = double(whole);
    return asReal < real ? -1 : asReal > real ? 1 : 0;
}

} // namespace

int SortedParts::compare(const Cell &a, const Cell &b)
{
    const int classA = classOf(a.type);
    const int classB = classOf(b.type);
    if (classA != classB)
        return classA < classB ? -1 : 1;
    switch (classA) {
    case 0:
        return 0;
    case 1:
        if (a.type == Type::Integer && b.type == Type::Integer)
            return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
        if (a.type == Type::Real && b.type == Type::Real)
            return a.real < b.real ? -1 : a.real > b.real ? 1 : 0;
        return a.type == Type::Integer ? compareWholeToReal(a.integer, b.real)
                                       : -compareWholeToReal(b.integer, a.real);
    default:
        break;
    }
    // Texts under the binary collation and blobs alike: by their bytes, a shorter one first
    // where it begins the other.
    const qsizetype common = std::min(a.bytes.size(), b.bytes.size());
    const int bytes = common > 0 ? std::memcmp(a.bytes.data(), b.bytes.data(), size_t(common))
                                 : 0;
    if (bytes != 0)
        return bytes;
    return a.bytes.size() < b.bytes.size() ? -1 : a.bytes.size() > b.bytes.size() ? 1 : 0;
}

SortedParts SortedParts::read(Connection &conn, const KeyParts &parts,
                              const std::function<QString(const QString &)> &sqlOf,
                              const Params &params, std::vector<Term> terms)
{
    SortedParts sorted;
    sorted.m_terms = std::move(terms);
    sorted.m_parts.resize(size_t(parts.count()));
    if (parts.count() == 1) {
        readPart(conn, sqlOf(QString()), params, sorted.m_parts.front());
    } else {
        std::vector<std::function<void(Connection &)>> reads;
        for (int i = 0; i < parts.count(); ++i) {
            const QString sql = sqlOf(parts.condition(i));
            Part &into = sorted.m_parts[size_t(i)];
            reads.push_back([sql, &params, &into](Connection &on) {
                readPart(on, sql, params, into);
            });
        }
        // The parts make one list only when they read the same moment of the file.
        ReadAside::sideBySide(conn, reads);
    }
    sorted.m_columns = sorted.m_parts.front().columns;
    return sorted;
}

void SortedParts::readPart(Connection &on, const QString &sql, const Params &params, Part &into)
{
    // Read again from the start when the parts are read again.
    into = Part{};
    Statement statement(on, sql);
    statement.bind(params);
    const int columns = statement.columnCount();
    into.columns = columns;
    sqlite3_stmt *handle = statement.handle();
    while (statement.next()) {
        for (int col = 0; col < columns; ++col) {
            Stored stored;
            switch (sqlite3_column_type(handle, col)) {
            case SQLITE_INTEGER:
                stored.type = Type::Integer;
                stored.bits = sqlite3_column_int64(handle, col);
                break;
            case SQLITE_FLOAT: {
                stored.type = Type::Real;
                const double real = sqlite3_column_double(handle, col);
                std::memcpy(&stored.bits, &real, sizeof real);
                break;
            }
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const bool text = sqlite3_column_type(handle, col) == SQLITE_TEXT;
                stored.type = text ? Type::Text : Type::Blob;
                const void *data = text ? static_cast<const void *>(
                                              sqlite3_column_text(handle, col))
                                        : sqlite3_column_blob(handle, col);
                stored.size = quint32(sqlite3_column_bytes(handle, col));
                stored.bits = qint64(into.bytes.size());
                if (stored.size > 0)
                    into.bytes.append(static_cast<const char *>(data), stored.size);
                break;
            }
            default:
                break;
            }
            into.cells.push_back(stored);
        }
        ++into.rows;
    }
}

qint64 SortedParts::rowCount() const
{
    qint64 rows = 0;
    for (const Part &part : m_parts)
        rows += part.rows;
    return rows;
}

SortedParts::Cell SortedParts::cellOf(const Part &part, qint64 row, int column) const
{
    const Stored &stored = part.cells[size_t(row * m_columns + column)];
    Cell cell;
    cell.type = stored.type;
    switch (stored.type) {
    case Type::Integer:
        cell.integer = stored.bits;
        break;
    case Type::Real:
        std::memcpy(&cell.real, &stored.bits, sizeof cell.real);
        break;
    case Type::Text:
    case Type::Blob:
        cell.bytes = QByteArrayView(part.bytes.data() + stored.bits, qsizetype(stored.size));
        break;
    case Type::Null:
        break;
    }
    return cell;
}

void SortedParts::forEach(const std::function<void(const Cell *cells)> &each) const
{
    std::vector<qint64> next(m_parts.size(), 0);
    // Whether part a's next row comes after part b's: the heap's top is the first of them.
    const auto after = [&](int a, int b) {
        const Part &partA = m_parts[size_t(a)];
        const Part &partB = m_parts[size_t(b)];
        for (const Term &term : m_terms) {
            const int order = compare(cellOf(partA, next[size_t(a)], term.column),
                                      cellOf(partB, next[size_t(b)], term.column));
            if (order != 0)
                return term.descending ? order < 0 : order > 0;
        }
        return a > b;
    };
    std::vector<int> heads;
    for (int i = 0; i < int(m_parts.size()); ++i) {
        if (m_parts[size_t(i)].rows > 0)
            heads.push_back(i);
    }
    std::make_heap(heads.begin(), heads.end(), after);
    std::vector<Cell> cells(static_cast<size_t>(m_columns));
    while (!heads.empty()) {
        std::pop_heap(heads.begin(), heads.end(), after);
        const int part = heads.back();
        const Part &from = m_parts[size_t(part)];
        qint64 &row = next[size_t(part)];
        for (int col = 0; col < m_columns; ++col)
            cells[size_t(col)] = cellOf(from, row, col);
        each(cells.data());
        if (++row < from.rows)
            std::push_heap(heads.begin(), heads.end(), after);
        else
            heads.pop_back();
    }
}

} // namespace db
