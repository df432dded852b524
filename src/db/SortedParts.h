#pragma once

#include "KeyParts.h"
#include "PackedRow.h"
#include "Params.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace db {

class Connection;

// One long ordered statement read as several: each over a stretch of its table's key
// (KeyParts), side by side (ReadAside), each sorted there; the sorted parts are then merged,
// comparing the terms as the engine's Order By does, so that the rows come in the order the
// one statement gives them. A term compares as the engine does without a collation of its own:
// Null first, then numbers by their value, then texts by their bytes, then blobs; a descending
// term the other way round. The terms must order the rows fully (end in the table's key), so
// that no two rows of different parts tie.
class SortedParts
{
public:
    using Cell = PackedRow::Cell;
    struct Term
    {
        int column = 0; // of the statement's result
        bool descending = false;
    };

    // Reads sqlOf(condition) for each of the parts, the condition narrowing the statement to
    // the part's stretch, and sorts each part's rows by the terms, which are among the
    // statement's result columns. The rows keep their first kept columns.
    static SortedParts read(Connection &conn, const KeyParts &parts,
                            const std::function<QString(const QString &)> &sqlOf,
                            const Params &params, const std::vector<Term> &terms, int kept);

    qint64 rowCount() const;
    // Calls each(cells) for every row in the merged order, cells[i] being the row's result
    // column i of those kept; a text's bytes are valid during the call.
    void forEach(const std::function<void(const Cell *cells)> &each) const;

    // The same, the merged rows cut into at most ranges stretches one after another, merged
    // side by side (SideBySide): each(range, cells) is called on the range's thread, for its
    // rows in order.
    void forEachInRanges(int ranges,
                         const std::function<void(int range, const Cell *cells)> &each) const;

    // Appends a term's cell to a row's sort key: bytes that compare (as memcmp, then the
    // shorter first) as the engine orders the cells, term after term.
    static void appendKey(const Cell &cell, bool descending, std::string &key);

private:
    // A part's rows, each as its kept columns' cells one after another, and its sort key; the
    // bytes of texts, blobs and keys kept in blocks of their own, each cell holding its place.
    struct Stored
    {
        qint64 bits = 0; // the whole number, the real's bits, or the bytes' offset
        quint32 size = 0;
        PackedRow::Cell::Type type = PackedRow::Cell::Type::Null;
    };
    struct Part
    {
        std::vector<Stored> cells;
        std::string bytes;
        std::vector<size_t> keyEnds; // by row as read, where its sort key ends in keys
        std::string keys;
        std::vector<quint32> order; // the rows as read, in the order of their sort keys
        qint64 rows = 0;
    };
    static void readPart(Connection &on, const QString &sql, const Params &params,
                         const std::vector<Term> &terms, int kept, Part &into);
    Cell cellOf(const Part &part, qint64 row, int column) const;
    std::string_view keyOf(int part, qint64 row) const;
    // Merges the rows from[part] up to to[part] of each part.
    void merge(std::vector<qint64> from, const std::vector<qint64> &to,
               const std::function<void(const Cell *cells)> &each) const;

    std::vector<Part> m_parts;
    int m_kept = 0;
};

} // namespace db
