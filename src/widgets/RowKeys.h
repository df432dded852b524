#pragma once

#include "GridColumn.h"

#include "db/PackedRow.h"
#include "db/ViewCriteria.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace db {
class Dataset;
}

// How a grid's rows are keyed and matched under its columns: the keys that ordering and
// grouping compare, and whether a cell, as its column shows it, holds a typed text. The rows
// held by the grid and the engine's view of a list read in blocks go through the same rules.
class RowKeys
{
public:
    // What ordering and grouping compare: Null first, then numbers, then texts (case folded,
    // as UTF-8, whose byte order is the characters' order).
    struct Key
    {
        quint8 kind = 0;
        double number = 0;
        QByteArray text;
        bool operator==(const Key &other) const
        {
            return kind == other.kind && number == other.number && text == other.text;
        }
        bool operator<(const Key &other) const;
    };
    // A cell to key or match: in place, as a row was read or the engine passes it, or as a
    // value when the row was changed here.
    struct CellValue
    {
        bool hasCell = false;
        db::PackedRow::Cell cell;
        QVariant value;
        QVariant get() const;
    };
    using CellOf = std::function<CellValue(int field)>;
    // A typed text to look for, folded once.
    struct Needle
    {
        QString folded;
        QByteArray utf8;
        bool ascii = true;
        bool hasZero = false; // a zero byte, which no find text can hold
    };
    // What the find text and the filters look for, in which columns and fields.
    struct Matching
    {
        std::vector<std::pair<int, int>> findColumns; // column, field
        Needle find;
        std::vector<db::ViewCriteria::Filter> filters;
        std::vector<Needle> filterNeedles;
        std::vector<std::pair<int, int>> filterColumns; // column, field, by filter
    };

    RowKeys();
    ~RowKeys();

    void setColumns(const std::vector<GridColumn> &columns);
    const std::vector<GridColumn> &columns() const { return m_columns; }
    int fieldOf(const db::Dataset *rows, int column) const;
    int columnOfField(const QString &field) const;
    // Forgets the texts made of the rows held: the list or the columns changed.
    void clear();
    // Keys and matches as these do, with texts and caches of its own: for a part of a list
    // keyed on another thread. A look-up column still reads this thread's look-up list.
    std::shared_ptr<const RowKeys> forPart() const;

    static CellValue cellAt(const db::Dataset &rows, int row, int field);
    QString shownText(int column, const QVariant &value) const;

    Key sortKeyOf(int column, const CellValue &cell) const;
    Key groupKeyOf(int column, const CellValue &cell) const;

    static Needle needleOf(const QString &text);
    Matching matchingOf(const db::ViewCriteria &criteria, const db::Dataset *rows) const;
    // Whether a cell, as shown, contains the needle; reads the stored bytes where it can, so a
    // keystroke over a hundred thousand rows makes no string of each cell.
    bool cellContains(const CellValue &cell, int column, const Needle &needle) const;
    bool matchesFilters(const Matching &matching, const CellOf &cellOf) const;
    bool matchesFind(const Matching &matching, const CellOf &cellOf) const;
    // Whether a row of the list passes the find text and the filters, through the find texts
    // when they serve.
    bool matches(const db::Dataset &rows, int row, const Matching &matching) const;
    // Clears pass (by dataset row) for the rows that do not pass; a row already cleared stays
    // so. The find texts, when they serve, are looked through in one search per part.
    void narrow(const db::Dataset &rows, const Matching &matching, std::vector<char> &pass) const;

    // Builds the find texts for the matching's find columns and needle, when they are not.
    void ensureFindTexts(const db::Dataset *rows, const Matching &matching) const;
    // Starts making the find texts of a long list for these find columns on other threads,
    // for the script typed last: the first keystroke then finds them made, or waits for the
    // rest only. The list may change meanwhile: they are made from a copy of its rows as read.
    void prepareFindTexts(const db::Dataset *rows,
                          const std::vector<std::pair<int, int>> &findColumns);
    // A row changed since the find texts were made: it is matched from its cells.
    void rowChanged(int row);

private:
    QString dayText(int yyyymmdd) const;
    // A text's key, folded; those of other scripts kept once made.
    QByteArray foldedKeyOf(QByteArrayView utf8) const;

    // The texts the find box matches, of every row held, folded and built once: a keystroke
    // then looks through them instead of reading each cell again. Each cell gives the texts
    // cellContains() matches it by (for needles of ASCII only, or of other scripts), each
    // followed by a zero byte, so that a needle found in a row's texts is found in one of them.
    // A long list's texts are made in parts on several threads side by side, each thread taking
    // the next part no other has taken, and kept so.
    class DayTexts;
    class TextsOut;
    struct FindTexts
    {
        struct Part
        {
            int firstRow = 0;
            QByteArray bytes;
            std::vector<qsizetype> starts; // by row from firstRow, then the end
        };
        bool built = false;
        bool ascii = true;
        std::vector<std::pair<int, int>> columns; // column, field
        int rows = 0;
        int threads = 1;           // that make the parts, and look through them
        std::vector<Part> parts;   // in the order of their rows
        std::vector<char> changed; // by dataset row: changed since, matched from the cells
        // Cuts the rows into parts for threads threads: one for one thread, else several for
        // each, so that a thread held up meanwhile leaves its other parts to the rest.
        void cut(int rowCount, int threadCount);
        int endOf(size_t part) const; // the row after the part's last
    };
    // Makes a part's texts, from into.firstRow to end, with the days and amounts made before;
    // a row that cannot be made without valuesOf is marked in unmade (by dataset row).
    void makeFindTexts(FindTexts::Part &into, int end, const FindTexts &kind,
                       const std::function<const QByteArray *(int)> &packedOf,
                       const db::Dataset *valuesOf, char *unmade,
                       const std::atomic<bool> *cancel, DayTexts &days,
                       QHash<qint64, QByteArray> &amounts) const;
    // What each thread making texts' parts runs: makes the next part not taken (next) until
    // none is left, calling made(part) after each.
    void makeNextFindTexts(FindTexts &texts, std::atomic<int> &next,
                           const std::function<const QByteArray *(int)> &packedOf,
                           const db::Dataset *valuesOf, char *unmade,
                           const std::atomic<bool> *cancel,
                           const std::function<void(int part)> &made) const;
    struct Making;
    void stopMaking() const;
    // False, with the cell's texts left unfinished, when it would go through the grid's own
    // caches and shownToo is not set.
    bool appendFindTexts(TextsOut &out, const CellValue &at, int column, bool ascii,
                         DayTexts &days, QHash<qint64, QByteArray> &amounts,
                         bool shownToo) const;
    // Whether the find texts were made for the matching's find columns and needle.
    bool findTextsServe(const Matching &matching) const;
    // Whether row's find texts hold the needle; nullopt when they do not serve for it.
    std::optional<bool> findTextsContain(int row, const Needle &needle) const;
    // Clears pass for the rows whose find texts lack the needle; rows changed since are left.
    void findInTexts(const Needle &needle, std::vector<char> &pass) const;

    std::vector<GridColumn> m_columns;
    // Texts of dates and look-ups already formatted, by stored value; folded days by day.
    mutable QHash<QString, QString> m_textCache;
    mutable QHash<int, QString> m_dayTexts;
    mutable QHash<int, bool> m_dayMatches; // of the days, for m_dayMatchNeedle
    mutable QString m_dayMatchNeedle;
    mutable QHash<qint64, bool> m_moneyMatches; // of the amounts, for m_moneyMatchNeedle
    mutable QString m_moneyMatchNeedle;
    mutable FindTexts m_findTexts;
    mutable std::unique_ptr<Making> m_making;
    mutable bool m_asciiTyped = true; // the script of the find text typed last
    static constexpr qsizetype kFoldedTexts = 100000;
    mutable QHash<QByteArray, QByteArray> m_foldedTexts; // by stored text, of other scripts
};
