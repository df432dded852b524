#include "SortedParts.h"

#include "Connection.h"
#include "ReadAside.h"
#include "SideBySide.h"
#include "Statement.h"

#include <sqlite3.h>

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace db {

namespace {

using Type = PackedRow::Cell::Type;

} // namespace

void SortedParts::appendKey(const Cell &cell, bool descending, std::string &key)
{
    const size_t start = key.size();
    constexpr quint64 sign = quint64(1) << 63;
    switch (cell.type) {
    case Type::Null:
        key.push_back(char(0));
        break;
    case Type::Integer:
    case Type::Real: {
        // The value as a real, its bits turned to compare as unsigned words; then, among
        // numbers of the same real, the whole number itself, so that a whole number beyond a
        // real's precision keeps its exact place.
        double value = cell.type == Type::Integer ? double(cell.integer) : cell.real;
        if (value == 0)
            value = 0; // -0 is 0
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        quint64 exact = 0;
        bool beyond = false;
        if (cell.type == Type::Integer)
            exact = quint64(cell.integer) ^ sign;
        else if (value >= 9223372036854775808.0)
            exact = ~quint64(0), beyond = true;
        else if (value >= -9223372036854775808.0)
            exact = quint64(qint64(value)) ^ sign;
        char made[18];
        made[0] = char(1);
        qToBigEndian((bits & sign) != 0 ? ~bits : bits | sign, made + 1);
        qToBigEndian(exact, made + 9);
        made[17] = char(beyond ? 1 : 0);
        key.append(made, sizeof made);
        break;
    }
    case Type::Text:
    case Type::Blob: {
        // The bytes, a zero byte written as two so that two zero bytes end the value: a value
        // that begins another comes first.
        key.push_back(char(cell.type == Type::Text ? 2 : 3));
        const char *bytes = cell.bytes.data();
        const size_t size = size_t(cell.bytes.size());
        if (size > 0 && std::memchr(bytes, 0, size) == nullptr) {
            key.append(bytes, size);
        } else {
            for (size_t i = 0; i < size; ++i) {
                key.push_back(bytes[i]);
                if (bytes[i] == 0)
                    key.push_back(char(0xff));
            }
        }
        key.append(2, char(0));
        break;
    }
    }
    if (descending) {
        for (size_t i = start; i < key.size(); ++i)
            key[i] = char(~uchar(key[i]));
    }
}

SortedParts SortedParts::read(Connection &conn, const KeyParts &parts,
                              const std::function<QString(const QString &)> &sqlOf,
                              const Params &params, const std::vector<Term> &terms, int kept)
{
    // A column ordered by twice decides only the first time.
    std::vector<Term> deciding;
    for (const Term &term : terms) {
        if (std::none_of(deciding.begin(), deciding.end(),
                         [&term](const Term &t) { return t.column == term.column; }))
            deciding.push_back(term);
    }
    SortedParts sorted;
    sorted.m_kept = kept;
    sorted.m_parts.resize(size_t(parts.count()));
    if (parts.count() == 1) {
        readPart(conn, sqlOf(QString()), params, deciding, kept, sorted.m_parts.front());
        return sorted;
    }
    std::vector<std::function<void(Connection &)>> reads;
    for (int i = 0; i < parts.count(); ++i) {
        const QString sql = sqlOf(parts.condition(i));
        Part &into = sorted.m_parts[size_t(i)];
        reads.push_back([sql, &params, &deciding, kept, &into](Connection &on) {
            readPart(on, sql, params, deciding, kept, into);
        });
    }
    // The parts make one list only when they read the same moment of the file.
    ReadAside::sideBySide(conn, reads);
    return sorted;
}

namespace {

// Up to 16 bytes of a key from offset on, as two words that compare as the bytes do, a key
// shorter than that padded with zero bytes: keys in order have their words in order, and keys
// whose words tie are compared whole.
std::pair<quint64, quint64> wordsOf(std::string_view key, size_t offset)
{
    unsigned char bytes[16] = {};
    if (offset < key.size())
        std::memcpy(bytes, key.data() + offset, std::min<size_t>(16, key.size() - offset));
    return {qFromBigEndian<quint64>(bytes), qFromBigEndian<quint64>(bytes + 8)};
}

} // namespace

void SortedParts::readPart(Connection &on, const QString &sql, const Params &params,
                           const std::vector<Term> &terms, int kept, Part &into)
{
    // Read again from the start when the parts are read again.
    into = Part{};
    Statement statement(on, sql);
    statement.bind(params);
    // Each cell is asked of the engine once, for the row kept and for its sort key alike.
    int columns = kept;
    for (const Term &term : terms)
        columns = std::max(columns, term.column + 1);
    std::vector<Cell> cells(static_cast<size_t>(columns));
    // Where each row's first term ends in its key, when there are terms after it.
    std::vector<quint32> firstEnds;
    while (statement.next()) {
        for (int col = 0; col < columns; ++col)
            cells[size_t(col)] = statement.cell(col);
        for (int col = 0; col < kept; ++col) {
            const Cell &cell = cells[size_t(col)];
            Stored stored;
            stored.type = cell.type;
            switch (cell.type) {
            case Type::Integer:
                stored.bits = cell.integer;
                break;
            case Type::Real:
                std::memcpy(&stored.bits, &cell.real, sizeof cell.real);
                break;
            case Type::Text:
            case Type::Blob:
                stored.size = quint32(cell.bytes.size());
                stored.bits = qint64(into.bytes.size());
                into.bytes.append(cell.bytes.data(), size_t(cell.bytes.size()));
                break;
            case Type::Null:
                break;
            }
            into.cells.push_back(stored);
        }
        const size_t begin = into.keys.size();
        for (size_t t = 0; t < terms.size(); ++t) {
            appendKey(cells[size_t(terms[t].column)], terms[t].descending, into.keys);
            if (t == 0 && terms.size() > 1)
                firstEnds.push_back(quint32(into.keys.size() - begin));
        }
        into.keyEnds.push_back(into.keys.size());
        ++into.rows;
    }
    // Sorted here, by keys made once, rather than by the engine's sorter, which compares its
    // records value by value.
    const auto keyAt = [&into](quint32 row) {
        const size_t begin = row == 0 ? 0 : into.keyEnds[row - 1];
        return std::string_view(into.keys.data() + begin, into.keyEnds[row] - begin);
    };
    // When the first term has few values (a grouping's), the rows sort by its value's rank
    // among them and then by the words of the rest of their keys; otherwise by the words their
    // keys begin with. Rows whose ranks and words tie are compared by their whole keys.
    const quint32 rows = quint32(into.rows);
    std::vector<quint32> rankOf;
    if (!firstEnds.empty()) {
        constexpr size_t kFewValues = 4096;
        std::unordered_map<std::string_view, quint32> values;
        rankOf.resize(rows);
        for (quint32 row = 0; row < rows && values.size() <= kFewValues; ++row)
            rankOf[row] =
                values.emplace(keyAt(row).substr(0, firstEnds[row]), quint32(values.size()))
                    .first->second;
        if (values.size() > kFewValues) {
            rankOf.clear();
        } else {
            std::vector<std::string_view> sorted;
            sorted.reserve(values.size());
            for (const auto &value : values)
                sorted.push_back(value.first);
            std::sort(sorted.begin(), sorted.end());
            std::vector<quint32> rankOfFirst(values.size());
            for (quint32 rank = 0; rank < quint32(sorted.size()); ++rank)
                rankOfFirst[values[sorted[rank]]] = rank;
            for (quint32 &rank : rankOf)
                rank = rankOfFirst[rank];
        }
    }
    struct Entry
    {
        quint32 rank;
        quint32 row;
        quint64 first;
        quint64 second;
    };
    std::vector<Entry> entries(rows);
    for (quint32 row = 0; row < rows; ++row) {
        const bool ranked = !rankOf.empty();
        const auto [first, second] = wordsOf(keyAt(row), ranked ? firstEnds[row] : 0);
        entries[row] = {ranked ? rankOf[row] : 0, row, first, second};
    }
    std::sort(entries.begin(), entries.end(), [&keyAt](const Entry &a, const Entry &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second != b.second)
            return a.second < b.second;
        return keyAt(a.row) < keyAt(b.row);
    });
    into.order.resize(rows);
    for (quint32 i = 0; i < rows; ++i)
        into.order[i] = entries[i].row;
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
    const Stored &stored = part.cells[size_t(row * m_kept + column)];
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

std::string_view SortedParts::keyOf(int part, qint64 row) const
{
    const Part &from = m_parts[size_t(part)];
    const quint32 read = from.order[size_t(row)];
    const size_t begin = read == 0 ? 0 : from.keyEnds[read - 1];
    return std::string_view(from.keys.data() + begin, from.keyEnds[read] - begin);
}

void SortedParts::forEach(const std::function<void(const Cell *cells)> &each) const
{
    std::vector<qint64> to;
    for (const Part &part : m_parts)
        to.push_back(part.rows);
    merge(std::vector<qint64>(m_parts.size(), 0), to, each);
}

void SortedParts::forEachInRanges(
    int ranges, const std::function<void(int range, const Cell *cells)> &each) const
{
    // The ranges are cut at rows of the longest part, evenly; each part's rows before a cut
    // are found by its sort key, which no two rows share.
    int longest = 0;
    for (int i = 1; i < int(m_parts.size()); ++i) {
        if (m_parts[size_t(i)].rows > m_parts[size_t(longest)].rows)
            longest = i;
    }
    const qint64 sample = m_parts.empty() ? 0 : m_parts[size_t(longest)].rows;
    ranges = int(std::clamp<qint64>(ranges, 1, std::max<qint64>(sample, 1)));
    std::vector<std::vector<qint64>> cuts(static_cast<size_t>(ranges) + 1); // by cut, then part
    for (int cut = 0; cut <= ranges; ++cut) {
        for (int part = 0; part < int(m_parts.size()); ++part) {
            const qint64 rows = m_parts[size_t(part)].rows;
            qint64 at = cut == 0 ? 0 : rows;
            if (cut > 0 && cut < ranges) {
                const std::string_view bound = keyOf(longest, sample * cut / ranges);
                qint64 low = 0;
                qint64 high = rows;
                while (low < high) {
                    const qint64 middle = low + (high - low) / 2;
                    if (keyOf(part, middle) < bound)
                        low = middle + 1;
                    else
                        high = middle;
                }
                at = low;
            }
            cuts[size_t(cut)].push_back(at);
        }
    }
    SideBySide::run(ranges, [this, &cuts, &each](int range) {
        merge(cuts[size_t(range)], cuts[size_t(range) + 1],
              [range, &each](const Cell *cells) { each(range, cells); });
    });
}

void SortedParts::merge(std::vector<qint64> next, const std::vector<qint64> &to,
                        const std::function<void(const Cell *cells)> &each) const
{
    // Whether part a's next row comes after part b's: the heap's top is the first of them.
    const auto after = [&](int a, int b) {
        const int order = keyOf(a, next[size_t(a)]).compare(keyOf(b, next[size_t(b)]));
        return order != 0 ? order > 0 : a > b;
    };
    std::vector<int> heads;
    for (int i = 0; i < int(m_parts.size()); ++i) {
        if (next[size_t(i)] < to[size_t(i)])
            heads.push_back(i);
    }
    std::make_heap(heads.begin(), heads.end(), after);
    std::vector<Cell> cells(static_cast<size_t>(m_kept));
    while (!heads.empty()) {
        std::pop_heap(heads.begin(), heads.end(), after);
        const int part = heads.back();
        const Part &from = m_parts[size_t(part)];
        qint64 &row = next[size_t(part)];
        for (int col = 0; col < m_kept; ++col)
            cells[size_t(col)] = cellOf(from, from.order[size_t(row)], col);
        each(cells.data());
        if (++row < to[size_t(part)])
            std::push_heap(heads.begin(), heads.end(), after);
        else
            heads.pop_back();
    }
}

} // namespace db
