/*
 * Builds test files in one of two page layouts, with 2 KB or 4 KB pages, in memory or onto any
 * QIODevice. The file is a header page, then a map page, then each table's definition page
 * followed by its data pages, with the catalog table MSysObjects first. Writer turns values into
 * row bytes and pages for the chosen Format, and keeps the long memo texts it has already placed.
 * write() builds every row first and works out all page numbers from the row sizes, twice, since
 * the catalog's rows hold those numbers. It then fills in the usage maps and writes the pages in
 * order; sample() gives a small fixed file with two tables.
 */
#include "AccessFileBuilder.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>

#include <algorithm>

#include <cmath>
#include <cstring>

namespace {

// Where each layout keeps its fields; the two differ only in sizes and offsets.
struct Format
{
    // Bytes per page; every page the builder writes, header and map pages included, is exactly
    // this long.
    int pageSize;
    int rowCountAt; // data pages: int16 row count, then the rows' int16 offsets
    quint32 version;
    // Number of header bytes, counted from 0x18, that rc4 masks.
    int headerCryptLength;
    int langIdAt;
    // Table definition page.
    int numRowsAt, tableTypeAt, maxColsAt, numVarColsAt, numColsAt, numIdxAt, numRealIdxAt;
    // Offsets in the definition page of the two map pointers and of the first column entry. Each
    // pointer is a page number shifted left 8 and ored with a row index.
    int usageMapAt, freeMapAt, columnsAt;
    // One column entry.
    int columnEntrySize, colNumAt, varColAt, rowColAt, flagsAt, fixedOffsetAt, sizeAt;
};

// Values in field order: pageSize, rowCountAt, version, headerCryptLength and langIdAt, then the
// ten definition-page offsets, then the seven column-entry offsets.
const Format jet3{2048, 8, 0, 126, 0x3a, 12, 20, 21, 23, 25, 27, 31, 35, 39, 43,
                  18, 1, 3, 5, 13, 14, 16};
const Format jet4{4096, 12, 1, 128, 0x6e, 16, 40, 41, 43, 45, 47, 51, 55, 59, 63,
                  25, 5, 7, 9, 15, 21, 23};

using Type = AccessFileBuilder::Type;

// Stores v little-endian: the low byte at at, the next at at + 1. Bits above 16 are dropped, and b
// must already reach at + 1.
void put16(QByteArray &b, int at, quint32 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

// Stores v as a little-endian 32-bit value over b[at..at + 3]; b must already be that long.
void put32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Grows b by two zero bytes and stores v in them, so appended values are little-endian as well.
void append16(QByteArray &b, quint32 v)
{
    b.append(2, '\0');
    put16(b, int(b.size()) - 2, v);
}

void append32(QByteArray &b, quint32 v)
{
    b.append(4, '\0');
    put32(b, int(b.size()) - 4, v);
}

// Low word first, so the 64 bits come out little-endian: 0x0000000100000002 appends 02 00 00 00 01
// 00 00 00.
void append64(QByteArray &b, quint64 v)
{
    append32(b, quint32(v));
    append32(b, quint32(v >> 32));
}

// Copies the double's bit pattern through memcpy, with no conversion, and appends it as eight
// little-endian bytes.
void appendDouble(QByteArray &b, double d)
{
    quint64 v;
    std::memcpy(&v, &d, sizeof v);
    append64(b, v);
}

// The header's settings are kept under a fixed stream-cipher key.
void rc4(QByteArray &data, int at, int length)
{
    const unsigned char key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    unsigned char s[256];
    // Key scheduling: s starts as the identity permutation and is mixed with the four key bytes in
    // turn.
    for (int i = 0; i < 256; ++i)
        s[i] = (unsigned char)i;
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    // Each byte in [at, at + length) is XORed with the next keystream byte. Because XOR undoes
    // itself, running this twice over the same range restores the bytes.
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[at + n] = char(quint8(data[at + n]) ^ s[(s[i] + s[j]) & 0xFF]);
    }
}

// Bytes a column takes in a row's fixed part. Bool takes 0, as its value lives only in the null
// mask, and -1 marks the variable-length types.
int fixedSize(Type type)
{
    switch (type) {
    case Type::Bool: return 0;
    case Type::Byte: return 1;
    case Type::Int: return 2;
    case Type::Long: return 4;
    case Type::Money:
    case Type::Double:
    case Type::DateTime: return 8;
    default: return -1;
    }
}

bool isFixed(Type type)
{
    return fixedSize(type) >= 0;
}

QByteArray pageOf(const Format &f)
{
    return QByteArray(f.pageSize, '\0');
}

// Builds rows and pages for one layout. m_f is held by reference, so the Format must outlive the
// Writer, which the file-scope jet3 and jet4 do.
class Writer
{
public:
    Writer(const Format &f, bool wide) : m_f(f), m_wide(wide) {}

    // Texts of the 4 KB layout: UTF-16, or the one-byte "compressed" form for Latin-1 texts of
    // odd length, so that fixtures hold both forms.
    QByteArray text(const QString &s) const
    {
        // The 2 KB layout stores texts as Latin-1 bytes.
        if (!m_wide)
            return s.toLatin1();
        // A text counts as Latin only when every char is in 1..255; a zero char or any char above
        // 255 forces UTF-16.
        bool latin = true;
        for (QChar c : s)
            latin = latin && c.unicode() > 0 && c.unicode() < 256;
        // The form follows the length's parity. "Samir" (5 chars) becomes FF FE plus 5 bytes,
        // while "Lina" (4) becomes 8 bytes of UTF-16; an empty text is even and comes out empty.
        if (latin && s.size() % 2 == 1)
            return QByteArray("\xFF\xFE") + s.toLatin1();
        QByteArray out;
        // One 16-bit little-endian unit per QChar, so a surrogate pair goes out as two units.
        for (QChar c : s)
            append16(out, c.unicode());
        return out;
    }

    QByteArray fixedValue(Type type, const QVariant &v) const
    {
        QByteArray b;
        switch (type) {
        // Byte and Int keep only the low 8 and 16 bits of the number.
        case Type::Byte: b.append(char(v.toInt())); break;
        case Type::Int: append16(b, quint32(v.toInt())); break;
        case Type::Long: append32(b, quint32(v.toLongLong())); break;
        // Money is a rounded count of ten-thousandths: 150.25 is stored as 1502500.
        case Type::Money: append64(b, quint64(qint64(std::llround(v.toDouble() * 10000)))); break;
        case Type::Double: appendDouble(b, v.toDouble()); break;
        case Type::DateTime: {
            // Days since 30 December 1899, the time of day as the fraction.
            const QDateTime t = v.toDateTime();
            // For 2001-01-02 10:30 this is the day count plus 37800000 / 86400000, that is 0.4375.
            appendDouble(b, double(QDate(1899, 12, 30).daysTo(t.date()))
                                + t.time().msecsSinceStartOfDay() / 86400000.0);
            break;
        }
        default: break;
        }
        return b;
    }

    // A memo: twelve bytes that say where the text is, then the text when it is short.
    QByteArray memo(const QString &s, QByteArray &mapPage, int mapPageNo, int &mapRows)
    {
        // The 40 limit counts characters, while the length written in the header counts the bytes
        // of the stored form.
        const QByteArray data = text(s);
        QByteArray b;
        if (s.size() <= 40) {
            // The top bit flags the text as inline; two zero words follow, then the text itself
            // inside the row.
            append32(b, quint32(data.size()) | 0x80000000u);
            append32(b, 0);
            append32(b, 0);
            b.append(data);
        } else {
            // The same long text is stored once and pointed at from every row that holds it,
            // as no honest file does: tests build damaged files that way.
            if (!m_longTexts.contains(data))
                m_longTexts.insert(data, addRow(mapPage, data, mapRows));
            // addRow gave the row's index on the map page. That index, ored with mapPageNo shifted
            // left 8, forms the pointer.
            const int row = m_longTexts.value(data);
            // Bit 30 flags the text as stored in a row elsewhere; the third word stays zero.
            append32(b, quint32(data.size()) | 0x40000000u);
            append32(b, quint32(mapPageNo) << 8 | quint32(row));
            append32(b, 0);
        }
        return b;
    }

    // Adds a row to a data page, rows growing down from the page's end; its index.
    int addRow(QByteArray &page, const QByteArray &row, int &rows)
    {
        // The offset table starts right after the 16-bit row count. Its entries are row starts, in
        // the order the rows were added.
        const int table = m_f.rowCountAt + 2;
        // Rows are packed downward, so the newest row's start, the last entry, is the top of free
        // space; an empty page starts at the page's end. For example, a 100-byte row on an empty 4
        // KB page lands at 3996..4095.
        const int top = rows == 0 ? m_f.pageSize
                                  : int(quint8(page[table + 2 * (rows - 1)])
                                        | (quint8(page[table + 2 * (rows - 1) + 1]) << 8));
        const int start = top - int(row.size());
        // The row must end above the offset table once that table has grown by one entry;
        // otherwise the build stops.
        if (start < table + 2 * (rows + 1))
            qFatal("AccessFileBuilder: a page overflows");
        std::memcpy(page.data() + start, row.constData(), size_t(row.size()));
        put16(page, table + 2 * rows, quint32(start));
        ++rows;
        put16(page, m_f.rowCountAt, quint32(rows));
        // Offset 2 gets the free bytes between the table's end and the lowest row: 3996 - (14 + 2)
        // = 3980 in the example above.
        put16(page, 2, quint32(start - (table + 2 * rows)));
        return rows - 1;
    }

    QByteArray row(const AccessFileBuilder::Table &t, const QVariantList &values,
                   QByteArray &mapPage, int mapPageNo, int &mapRows)
    {
        const int columns = int(t.columns.size());
        QByteArray fixed;
        QList<QByteArray> vars;
        // One bit per column, rounded up to whole bytes; a set bit means the value is present.
        QByteArray nulls((columns + 7) / 8, '\0');
        for (int i = 0; i < columns; ++i) {
            const Type type = t.columns[i].type;
            const QVariant v = values.value(i);
            // A Bool's value is its bit: true sets it, while false and null both leave it clear.
            const bool present = type == Type::Bool ? v.toBool() : !v.isNull();
            if (present)
                nulls[i / 8] = char(quint8(nulls[i / 8]) | (1 << (i % 8)));
            if (isFixed(type)) {
                // A null fixed value still takes its bytes, zeroed, so each fixed offset stays the
                // one the definition page gives.
                fixed.append(v.isNull() ? QByteArray(fixedSize(type), '\0')
                                        : fixedValue(type, v));
            } else if (v.isNull()) {
                // A null variable value takes no bytes, so its offset equals the next one's.
                vars.append(QByteArray());
            } else if (type == Type::Memo) {
                // This may add a row to mapPage and raise mapRows, so later long memos get later
                // indexes.
                vars.append(memo(v.toString(), mapPage, mapPageNo, mapRows));
            } else if (type == Type::Ole) {
                vars.append(v.toByteArray());
            } else {
                vars.append(text(v.toString()));
            }
        }
        // Row layout: column count, fixed part, variable values, their offsets from the row's
        // start written last-first behind an end offset, variable count, then the null mask.
        // Counts and offsets take one byte in the 2 KB layout and two in the 4 KB.
        QByteArray r;
        if (m_wide)
            append16(r, quint32(columns));
        else
            r.append(char(columns));
        r.append(fixed);
        QList<int> offsets;
        for (const QByteArray &v : vars) {
            offsets.append(int(r.size()));
            r.append(v);
        }
        offsets.append(int(r.size()));
        for (qsizetype k = offsets.size() - 1; k >= 0; --k) {
            if (m_wide)
                append16(r, quint32(offsets[k]));
            else
                r.append(char(offsets[k]));
        }
        if (m_wide)
            append16(r, quint32(vars.size()));
        else
            r.append(char(vars.size()));
        r.append(nulls);
        // Example in the 2 KB layout, with a Long and the text "ab": 1 + 4 + 2 data bytes, offsets
        // 7 and 5, one count byte and one mask byte make 11.
        if (!m_wide && r.size() > 256)
            qFatal("AccessFileBuilder: rows of the 2 KB layout are kept under 256 bytes");
        return r;
    }

    // rows is the table's row count. The usage map is row mapRow of map page mapPageNo, and the
    // free-space map is the row after it.
    QByteArray definition(const AccessFileBuilder::Table &t, int rows, int mapPageNo,
                          int mapRow) const
    {
        QByteArray page = pageOf(m_f);
        page[0] = 0x02;
        page[1] = 0x01;
        page[2] = 'V';
        page[3] = 'C';
        put32(page, m_f.numRowsAt, quint32(rows));
        // Names starting with MSys are marked 'S', all others 'N'.
        page[m_f.tableTypeAt] = t.name.startsWith(QLatin1String("MSys")) ? 'S' : 'N';
        int varCount = 0;
        for (const auto &c : t.columns)
            varCount += isFixed(c.type) ? 0 : 1;
        put16(page, m_f.maxColsAt, quint32(t.columns.size()));
        put16(page, m_f.numVarColsAt, quint32(varCount));
        put16(page, m_f.numColsAt, quint32(t.columns.size()));
        put32(page, m_f.usageMapAt, quint32(mapPageNo) << 8 | quint32(mapRow));
        put32(page, m_f.freeMapAt, quint32(mapPageNo) << 8 | quint32(mapRow + 1));
        int at = m_f.columnsAt;
        // Fixed columns get offsets in column order, each after the previous one's size, which is
        // the order row() appends them in. Variable columns are numbered 0, 1, ... in that order
        // too.
        int fixedOffset = 0;
        int var = 0;
        for (int i = 0; i < t.columns.size(); ++i) {
            const Type type = t.columns[i].type;
            page[at] = char(type);
            page[at + m_f.colNumAt] = char(i);
            put16(page, at + m_f.rowColAt, quint32(i));
            if (isFixed(type)) {
                page[at + m_f.flagsAt] = 0x03;
                put16(page, at + m_f.fixedOffsetAt, quint32(fixedOffset));
                put16(page, at + m_f.sizeAt, quint32(fixedSize(type)));
                fixedOffset += fixedSize(type);
            } else {
                page[at + m_f.flagsAt] = 0x02;
                put16(page, at + m_f.varColAt, quint32(var++));
                // Text declares 255 bytes, or 510 in the 4 KB layout; other variable types declare
                // 0.
                put16(page, at + m_f.sizeAt, type == Type::Text ? (m_wide ? 510 : 255) : 0);
            }
            at += m_f.columnEntrySize;
        }
        // Names follow all the column entries, each after its length in bytes. The 4 KB layout
        // uses a 16-bit length and UTF-16, the 2 KB layout one byte and Latin-1.
        for (const auto &c : t.columns) {
            QByteArray name;
            if (m_wide) {
                for (QChar ch : c.name)
                    append16(name, ch.unicode());
                put16(page, at, quint32(name.size()));
                at += 2;
            } else {
                name = c.name.toLatin1();
                page[at++] = char(name.size());
            }
            std::memcpy(page.data() + at, name.constData(), size_t(name.size()));
            at += int(name.size());
        }
        // The 32-bit word at offset 8 holds the definition's length, counted from byte 8.
        put32(page, 8, quint32(at - 8));
        return page;
    }

private:
    const Format &m_f;
    bool m_wide;
    // Maps long memo bytes to their row index on the map page, shared by every row of every table
    // this Writer builds.
    QHash<QByteArray, int> m_longTexts;
};

} // namespace

// Goes through write() into an in-memory buffer, so both give the same bytes.
QByteArray AccessFileBuilder::bytes() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return buffer.data();
}

void AccessFileBuilder::write(QIODevice &out) const
{
    // Any layout but Jet4 uses the 2 KB format.
    const Format &f = m_layout == Layout::Jet4 ? jet4 : jet3;
    Writer w(f, m_layout == Layout::Jet4);

    // Page 0 header, page 1 the usage maps and long memos, then per table its definition page
    // and its data pages; the catalog comes first, on page 2. Maps too large for page 1 have
    // pages of their own after the tables.
    Table catalog{QStringLiteral("MSysObjects"),
                  {{"Id", Long}, {"ParentId", Long}, {"Name", Text}, {"Type", Int},
                   {"Flags", Long}, {"LvProp", Ole}},
                  {}};
    // The catalog is table 0; its rows are built last, once the page numbers are known.
    QList<Table> tables{catalog};
    tables.append(m_tables);

    const int mapPageNo = 1;
    QByteArray mapPage = pageOf(f);
    mapPage[0] = 0x01;
    mapPage[1] = 0x01;
    int mapRows = 0;
    // The usage and free-space maps take the first rows of the map page, two per table.
    QList<QByteArray> placeholders(2 * tables.size());
    // Six bytes: the map kind, a 32-bit first page of 0 and one empty bitmap byte, that is, a
    // kind-0 map of no pages.
    const QByteArray noMap(1 + 4 + 1, '\0');
    // Reserving these rows first gives table t the map rows 2t and 2t + 1. The long memos, added
    // while rows are built, come after them.
    for (int i = 0; i < placeholders.size(); ++i)
        w.addRow(mapPage, noMap, mapRows);

    QList<QList<QByteArray>> rowsOf(tables.size());
    // Starts at 1, because catalog rows need the pages placed first.
    for (int t = 1; t < tables.size(); ++t) {
        for (const QVariantList &values : tables[t].rows)
            rowsOf[t].append(w.row(tables[t], values, mapPage, mapPageNo, mapRows));
        // Generated rows follow the listed ones; generate(i) gives the values of the i-th.
        for (int i = 0; i < tables[t].generatedRows; ++i)
            rowsOf[t].append(w.row(tables[t], tables[t].generate(i), mapPage, mapPageNo, mapRows));
    }
    // Data pages per table, each as full as its rows allow.
    auto pagesNeeded = [&](const QList<QByteArray> &rows) {
        // Same rule as the writing loop below: each row costs its bytes plus a 2-byte offset
        // entry, and a row that would cross the page's end starts a new page. An empty table gets
        // no data pages.
        int pages = rows.isEmpty() ? 0 : 1;
        int used = f.rowCountAt + 2;
        for (const QByteArray &r : rows) {
            if (used + r.size() + 2 > f.pageSize) {
                ++pages;
                used = f.rowCountAt + 2;
            }
            used += int(r.size()) + 2;
        }
        return pages;
    };
    QList<int> dataPages(tables.size());
    for (int t = 1; t < tables.size(); ++t)
        dataPages[t] = pagesNeeded(rowsOf[t]);
    // The catalog's rows are all one size, so their page count does not depend on the ids.
    QList<int> definitionPage(tables.size());
    auto placeTables = [&]() {
        // Page 0 is the header and page 1 the map page, so tables start at 2, each taking its
        // definition page and then its data pages. The value returned is the number of pages
        // before any bitmap page.
        dataPages[0] = pagesNeeded(rowsOf[0]);
        int next = 2;
        for (int t = 0; t < tables.size(); ++t) {
            definitionPage[t] = next;
            next += 1 + dataPages[t];
        }
        return next;
    };
    // Pass one places the tables with the catalog given no data pages and builds catalog rows from
    // those numbers. Pass two places them again with the catalog's real page count and rebuilds
    // the rows. With one table of one data page, pass one puts it at 3; pass two puts it at 4,
    // with the catalog's data on 3.
    for (int pass = 0; pass < 2; ++pass) {
        placeTables();
        rowsOf[0].clear();
        for (int t = 0; t < tables.size(); ++t) {
            const bool system = t == 0;
            // Id is the table's definition page number. Only the catalog's own entry gets the
            // system flags; the rest of the values are the same for every entry.
            const QVariantList values{definitionPage[t], 0x0F000001, tables[t].name, 1,
                                      system ? qlonglong(0x80000002) : 0, QVariant()};
            rowsOf[0].append(w.row(catalog, values, mapPage, mapPageNo, mapRows));
        }
    }
    // Ids are fixed-size Longs, so the rebuilt rows keep their sizes and this placement matches
    // the one the rows were built from.
    const int pageCount = placeTables();

    // Usage maps: a bitmap of the table's pages from its first data page (kind 0), or, when
    // that is long, page numbers of bitmap pages that each cover a run of the file (kind 1).
    QList<QByteArray> bitmapPages;
    for (int t = 0; t < tables.size(); ++t) {
        const int first = definitionPage[t] + 1;
        const int count = dataPages[t];
        QByteArray map;
        // A map of up to 256 bitmap bytes, that is 2048 data pages, is kind 0: byte 0 is zero,
        // then the first data page, then bit p for page first + p. Three pages from 5 give first 5
        // and one byte 0x07.
        if ((count + 7) / 8 <= 256) {
            map = QByteArray(1 + 4 + (count + 7) / 8, '\0');
            put32(map, 1, quint32(count ? first : 0));
            for (int p = 0; p < count; ++p)
                map[5 + p / 8] = char(quint8(map[5 + p / 8]) | (1 << (p % 8)));
        } else {
            // Each bitmap page has pageSize - 4 bytes of bits, covering 32736 pages in the 4 KB
            // layout. The map holds a slot for every run index from 0 to the last one touched, and
            // slots before the table's first run stay 0.
            const int perPage = (f.pageSize - 4) * 8;
            const int last = first + count - 1;
            map = QByteArray(1 + 4 * (last / perPage + 1), '\0');
            map[0] = 0x01;
            for (int index = first / perPage; index <= last / perPage; ++index) {
                QByteArray bits = pageOf(f);
                bits[0] = 0x05;
                bits[1] = 0x01;
                for (int p = std::max(first, index * perPage);
                     p <= std::min(last, (index + 1) * perPage - 1); ++p) {
                    const int bit = p - index * perPage;
                    bits[4 + bit / 8] = char(quint8(bits[4 + bit / 8]) | (1 << (bit % 8)));
                }
                // Bitmap pages are numbered after every table's pages, in the order they are made,
                // which is also the order they are written at the end.
                put32(map, 1 + 4 * index, quint32(pageCount + bitmapPages.size()));
                bitmapPages.append(bits);
            }
        }
        placeholders[2 * t] = map;
        // The free-space map stays empty.
        placeholders[2 * t + 1] = noMap;
    }
    // The maps were sized for "no pages"; now they are written for real, in the same rows.
    QByteArray finalMap = pageOf(f);
    finalMap[0] = 0x01;
    finalMap[1] = 0x01;
    int finalRows = 0;
    QList<QByteArray> mapRowsData;
    for (const QByteArray &m : placeholders)
        mapRowsData.append(m);
    // Rows past the placeholders are the long memos. Since rows grow downward, each is copied out
    // of mapPage from its start to the previous row's start. Re-adding every row in the same order
    // keeps all indexes, so memo pointers and the definitions' 2t map rows stay right.
    for (int r = int(placeholders.size()); r < mapRows; ++r) {
        const int at = f.rowCountAt + 2 + 2 * r;
        const int start = int(quint8(mapPage[at]) | (quint8(mapPage[at + 1]) << 8));
        const int end = r == 0 ? f.pageSize
                               : int(quint8(mapPage[at - 2]) | (quint8(mapPage[at - 1]) << 8));
        mapRowsData.append(mapPage.mid(start, end - start));
    }
    for (const QByteArray &m : mapRowsData)
        w.addRow(finalMap, m, finalRows);

    QByteArray file = pageOf(f);
    file[1] = 0x01;
    std::memcpy(file.data() + 4, "Standard Jet DB", 15);
    put32(file, 0x14, f.version);
    put16(file, 0x3c, 1252);
    put16(file, f.langIdAt, 0x0409);
    if (m_layout == Layout::Jet4) {
        // The later layouts mask the password with the day the file was made.
        const double created = 39934.5;
        QByteArray day;
        appendDouble(day, created);
        std::memcpy(file.data() + 0x72, day.constData(), 8);
        // The mask is the creation value's whole part. Byte k of the password's UTF-16 units, up
        // to 20 characters, is XORed with mask byte k % 4. Characters past the password's end are
        // zero, so they store the mask bytes themselves.
        const quint32 mask = quint32(qint32(created));
        for (int i = 0; i < 20; ++i) {
            const quint32 c = i < m_password.size() ? m_password.at(i).unicode() : 0;
            file[0x42 + 2 * i] = char(quint8(c) ^ quint8(mask >> (8 * ((2 * i) % 4))));
            file[0x42 + 2 * i + 1] =
                char(quint8(c >> 8) ^ quint8(mask >> (8 * ((2 * i + 1) % 4))));
        }
    } else {
        // In the 2 KB layout, up to 20 Latin-1 bytes go in unmasked here and are left to the rc4
        // pass.
        const QByteArray password = m_password.toLatin1().left(20);
        std::memcpy(file.data() + 0x42, password.constData(), size_t(password.size()));
    }
    // Runs after every header field is set, so the password and the settings in this range are all
    // under it.
    rc4(file, 0x18, f.headerCryptLength);

    out.write(file);
    out.write(finalMap);
    for (int t = 0; t < tables.size(); ++t) {
        // Map row 2t matches the placeholder order: usage map first, then the free map.
        out.write(w.definition(tables[t], int(rowsOf[t].size()), mapPageNo, 2 * t));
        QByteArray page;
        int rows = 0;
        int used = 0;
        for (const QByteArray &r : rowsOf[t]) {
            // Splits pages by the same rule as pagesNeeded, so each table fills exactly the pages
            // placed for it and the page numbers in the catalog and maps hold.
            if (page.isEmpty() || used + r.size() + 2 > f.pageSize) {
                if (!page.isEmpty())
                    out.write(page);
                page = pageOf(f);
                page[0] = 0x01;
                page[1] = 0x01;
                // Each data page names its table's definition page at offset 4.
                put32(page, 4, quint32(definitionPage[t]));
                rows = 0;
                used = f.rowCountAt + 2;
            }
            w.addRow(page, r, rows);
            used += int(r.size()) + 2;
        }
        if (!page.isEmpty())
            out.write(page);
        // The table's rows are not needed once they are written.
        rowsOf[t].clear();
    }
    // Written last and numbered from pageCount on, as the kind-1 maps expect.
    for (const QByteArray &bits : bitmapPages)
        out.write(bits);
}

QByteArray AccessFileBuilder::sample(Layout layout)
{
    const bool wide = layout == Layout::Jet4;
    AccessFileBuilder b(layout);
    // The long note is over 40 characters, so it goes out of line onto the map page, while "short"
    // stays inline.
    const QString longNote =
        wide ? QStringLiteral("يراجع بعد أسبوعين لتركيب التاج، مع صورة شعاعية")
             : QStringLiteral("Review in two weeks for the crown, with an X-ray");
    // In the 4 KB layout, "short" (5 Latin characters) takes the compressed form, while the Arabic
    // and even-length names take UTF-16. Row 2 leaves LastName and BirthDay Null, and row 3 leaves
    // Sex and Notes Null.
    b.addTable({QStringLiteral("Patients"),
                {{"PatID", Long}, {"PatNO", Long}, {"FirstName", Text}, {"LastName", Text},
                 {"BirthDay", DateTime}, {"EndEdit", Bool}, {"Sex", Byte}, {"Notes", Memo}},
                {{1, 101, wide ? QStringLiteral("سمير") : QStringLiteral("Samir"),
                  QStringLiteral("Haddad"), QDateTime(QDate(1980, 5, 17), QTime(0, 0)), true, 1,
                  QStringLiteral("short")},
                 {2, 102, QStringLiteral("Lina"), QVariant(), QVariant(), false, 2, longNote},
                 {3, 103, QStringLiteral("Omar"), QStringLiteral("Aziz"),
                  QDateTime(QDate(2001, 1, 2), QTime(10, 30)), false, QVariant(), QVariant()}}});
    // Money 150.25 is stored as ten-thousandths, and the Null Date becomes a zero-filled fixed
    // value.
    b.addTable({QStringLiteral("Accounts"),
                {{"ID", Long}, {"AccName", Text}, {"Dep", Money}, {"Mad", Double},
                 {"Kind", Int}, {"Date", DateTime}},
                {{1, QStringLiteral("Samir Haddad"), 150.25, 0.0, 1,
                  QDateTime(QDate(2023, 3, 4), QTime(9, 0))},
                 {2, QStringLiteral("Lab One"), 0.0, 75.5, 2, QVariant()}}});
    return b.bytes();
}
