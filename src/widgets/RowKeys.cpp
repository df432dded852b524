#include "RowKeys.h"

#include "DateEdit.h"
#include "GridFormat.h"

#include "db/Dataset.h"
#include "db/Money.h"
#include "db/SqlValue.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <thread>

using db::SqlValue::isNull;
using Editor = GridColumn::Editor;

namespace {

bool isNumberEditor(Editor editor)
{
    return editor == Editor::Integer || editor == Editor::Money || editor == Editor::Check;
}

} // namespace

bool RowKeys::Key::operator<(const Key &other) const
{
    if (kind != other.kind)
        return kind < other.kind;
    if (kind == 1)
        return number < other.number;
    return text < other.text;
}

RowKeys::RowKeys() = default;

RowKeys::~RowKeys() = default;

void RowKeys::setColumns(const std::vector<GridColumn> &columns)
{
    m_columns = columns;
}

int RowKeys::fieldOf(const db::Dataset *rows, int column) const
{
    return rows && column >= 0 && column < int(m_columns.size())
               ? rows->fieldIndex(m_columns[column].field)
               : -1;
}

int RowKeys::columnOfField(const QString &field) const
{
    for (int column = 0; column < int(m_columns.size()); ++column) {
        if (m_columns[column].field.compare(field, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

void RowKeys::clear()
{
    m_textCache.clear();
    m_foldedTexts.clear();
    m_findTexts = FindTexts();
}

RowKeys RowKeys::forPart() const
{
    RowKeys part;
    part.m_columns = m_columns;
    return part;
}

// ---------------------------------------------------------------- columns and cells

QString RowKeys::shownText(int column, const QVariant &value) const
{
    if (isNull(value))
        return {};
    const GridColumn &definition = m_columns[column];
    // Formatting a date or finding a look-up's text costs far more than a hash look-up, and
    // a list holds the same few days and keys many times over.
    if (definition.editor == Editor::Date || definition.editor == Editor::Lookup) {
        const QString stored = value.toString();
        const QString key = QString::number(column) + QLatin1Char(':')
                            + (definition.editor == Editor::Date ? stored.left(10) : stored);
        const auto found = m_textCache.constFind(key);
        if (found != m_textCache.constEnd())
            return *found;
        const QString text = GridFormat::text(definition, value);
        m_textCache.insert(key, text);
        return text;
    }
    return GridFormat::text(definition, value);
}

namespace {

// Byte to its lower case, for ASCII letters; every other byte to itself.
struct AsciiFold
{
    char to[256];
    constexpr AsciiFold() : to()
    {
        for (int c = 0; c < 256; ++c)
            to[c] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
};
constexpr AsciiFold kFold;

char foldAscii(char c)
{
    return kFold.to[uchar(c)];
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

// A text's key: folded; ASCII folded in place, other scripts through QString's folding.
QByteArray foldedKey(QByteArrayView utf8)
{
    if (!isAscii(utf8))
        return QString::fromUtf8(utf8).toCaseFolded().toUtf8();
    QByteArray key(utf8.data(), utf8.size());
    for (char &c : key)
        c = foldAscii(c);
    return key;
}

// The day of a stored ISO date ("2024-03-05", with or without a time) as yyyymmdd; 0 when
// it is none.
int isoDay(QByteArrayView text)
{
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return 0;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < lengths[p]; ++i) {
            const char c = text[starts[p] + i];
            if (c < '0' || c > '9')
                return 0;
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31)
        return 0;
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

QDate dayOf(int yyyymmdd)
{
    return QDate(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

// Whether folded needle bytes occur in the text, ASCII letters compared without case.
bool bytesContain(QByteArrayView text, const QByteArray &needle)
{
    const qsizetype length = needle.size();
    if (length == 0)
        return true;
    const char *at = text.data();
    const char *wanted = needle.constData();
    const char first = wanted[0];
    for (qsizetype i = 0, last = text.size() - length; i <= last; ++i) {
        if (foldAscii(at[i]) != first)
            continue;
        qsizetype j = 1;
        while (j < length && foldAscii(at[i + j]) == wanted[j])
            ++j;
        if (j == length)
            return true;
    }
    return false;
}

} // namespace

// The days of a list as the find box matches them (DateEdit's text, folded), each made once.
// A format of day, month and year numbers and names, in a locale of plain digits, is written
// here directly: the locale's own writing of it costs more than the rest of a row.
class RowKeys::DayTexts
{
public:
    DayTexts() : m_format(DateEdit::shortFormat())
    {
        m_plain = m_locale.zeroDigit() == QStringLiteral("0");
        const QString format = m_format;
        for (qsizetype i = 0; m_plain && i < format.size();) {
            const QChar c = format[i];
            qsizetype run = 1;
            while (i + run < format.size() && format[i + run] == c)
                ++run;
            if ((c == u'd' || c == u'M') && run <= 2) {
                m_tokens.push_back({c == u'd' ? 'd' : 'M', int(run), {}});
            } else if ((c == u'd' || c == u'M') && run <= 4) {
                // Names of the weekday or the month, as the locale writes each of them.
                Token token{c == u'd' ? 'D' : 'N', int(run), {}};
                const QString pattern(run, c);
                for (int i = 1; i <= (c == u'd' ? 7 : 12); ++i) {
                    const QDate sample = c == u'd' ? QDate(2024, 1, i) : QDate(2024, i, 1);
                    token.names.push_back(
                        m_locale.toString(sample, pattern).toCaseFolded().toUtf8());
                }
                m_tokens.push_back(std::move(token));
            } else if (c == u'y') {
                m_plain = run == 4;
                m_tokens.push_back({'y', 4, {}});
            } else if (c.isLetter() || c == u'\'') {
                m_plain = false;
            } else {
                m_tokens.push_back({0, 0, format.mid(i, run).toCaseFolded().toUtf8()});
            }
            i += run;
        }
        m_slot.assign(size_t(kYears) * 512, -1);
    }

    QByteArrayView of(int yyyymmdd)
    {
        const int year = yyyymmdd / 10000;
        int *slot = nullptr;
        if (year >= kFirstYear && year < kFirstYear + kYears) {
            slot = &m_slot[size_t(year - kFirstYear) * 512 + size_t(yyyymmdd % 10000 / 100 * 32)
                           + size_t(yyyymmdd % 100)];
            if (*slot >= 0)
                return m_texts[size_t(*slot)];
        } else if (const auto found = m_other.constFind(yyyymmdd); found != m_other.constEnd()) {
            return *found;
        }
        const QDate date(year, yyyymmdd / 100 % 100, yyyymmdd % 100);
        QByteArray text;
        if (m_plain && year >= 1000 && year <= 9999 && date.isValid()) {
            for (const Token &token : m_tokens) {
                if (token.kind == 'D' || token.kind == 'N') {
                    text.append(token.names[size_t(token.kind == 'D' ? date.dayOfWeek() - 1
                                                                   : date.month() - 1)]);
                    continue;
                }
                const int number = token.kind == 'd' ? date.day()
                                   : token.kind == 'M' ? date.month()
                                                      : year;
                if (token.kind == 0) {
                    text.append(token.literal);
                    continue;
                }
                char digits[8];
                const auto written = std::to_chars(digits, digits + sizeof(digits), number);
                if (written.ptr - digits < token.width)
                    text.append('0');
                text.append(digits, written.ptr - digits);
            }
        } else {
            text = m_locale.toString(date, m_format).toCaseFolded().toUtf8();
        }
        if (slot) {
            *slot = int(m_texts.size());
            m_texts.push_back(text);
            return m_texts.back();
        }
        return *m_other.insert(yyyymmdd, text);
    }

private:
    static constexpr int kFirstYear = 1800;
    static constexpr int kYears = 400;
    struct Token
    {
        char kind; // 'd', 'M', 'y', 'D' (weekday name), 'N' (month name), or 0 for a literal
        int width;
        QByteArray literal;
        std::vector<QByteArray> names = {};
    };
    QLocale m_locale;
    QString m_format;
    bool m_plain = false;
    std::vector<Token> m_tokens;
    std::vector<int> m_slot; // by year, month and day: index in m_texts, -1 when not made
    std::deque<QByteArray> m_texts;
    QHash<int, QByteArray> m_other;
};

QVariant RowKeys::CellValue::get() const
{
    using Type = db::PackedRow::Cell::Type;
    if (!hasCell)
        return value;
    switch (cell.type) {
    case Type::Integer:
        return QVariant(qlonglong(cell.integer));
    case Type::Real:
        return QVariant(cell.real);
    case Type::Text:
        return QVariant(QString::fromUtf8(cell.bytes));
    case Type::Blob:
        return QVariant(cell.bytes.toByteArray());
    case Type::Null:
        break;
    }
    return {};
}

RowKeys::CellValue RowKeys::cellAt(const db::Dataset &rows, int row, int field)
{
    CellValue at;
    if (const QByteArray *packed = rows.packedRow(row)) {
        at.cell = db::PackedRow::cell(*packed, field);
        at.hasCell = true;
    } else {
        at.value = rows.valueAt(row, field);
    }
    return at;
}

QByteArray RowKeys::foldedKeyOf(QByteArrayView utf8) const
{
    if (isAscii(utf8))
        return foldedKey(utf8);
    // Folding a text of another script makes a string of it; a list holds the same few names
    // many times over.
    const QByteArray stored = QByteArray::fromRawData(utf8.data(), utf8.size());
    const auto found = m_foldedTexts.constFind(stored);
    if (found != m_foldedTexts.constEnd())
        return *found;
    const QByteArray folded = foldedKey(utf8);
    if (m_foldedTexts.size() < kFoldedTexts)
        m_foldedTexts.insert(QByteArray(utf8.data(), utf8.size()), folded);
    return folded;
}

RowKeys::Key RowKeys::sortKeyOf(int column, const CellValue &at) const
{
    Key key;
    const GridColumn &definition = m_columns[column];
    if (definition.editor == Editor::Lookup) {
        const QString shown = shownText(column, at.get());
        if (!shown.isEmpty()) {
            key.kind = 2;
            key.text = shown.toCaseFolded().toUtf8();
        }
        return key;
    }
    // A row as it was read is keyed from its stored bytes.
    if (at.hasCell) {
        using Type = db::PackedRow::Cell::Type;
        const db::PackedRow::Cell &cell = at.cell;
        switch (cell.type) {
        case Type::Null:
            return key;
        case Type::Integer:
            key.kind = 1;
            key.number = definition.editor == Editor::Money
                             ? double(Money::fromUnits(cell.integer).minor())
                             : double(cell.integer);
            return key;
        case Type::Real:
            key.kind = 1;
            key.number = cell.real;
            if (definition.editor == Editor::Money) {
                bool ok = false;
                const Money money = Money::fromStored(QVariant(cell.real), &ok);
                if (ok)
                    key.number = double(money.minor());
            }
            return key;
        default:
            if (isNumberEditor(definition.editor))
                break; // a number stored as text: read as a value below
            key.kind = 2;
            key.text = definition.editor == Editor::Date
                           ? QByteArray(cell.bytes.data(), cell.bytes.size())
                           : foldedKeyOf(cell.bytes);
            return key;
        }
    }
    const QVariant value = at.get();
    if (isNull(value))
        return key;
    bool ok = false;
    if (definition.editor == Editor::Money) {
        const Money money = Money::fromStored(value, &ok);
        if (ok) {
            key.kind = 1;
            key.number = double(money.minor());
            return key;
        }
    } else if (isNumberEditor(definition.editor) || value.typeId() == QMetaType::LongLong
               || value.typeId() == QMetaType::Double) {
        const double number = db::SqlValue::toDouble(value, &ok);
        if (ok) {
            key.kind = 1;
            key.number = number;
            return key;
        }
    }
    key.kind = 2;
    key.text = definition.editor == Editor::Date ? value.toString().toUtf8()
                                                 : value.toString().toCaseFolded().toUtf8();
    return key;
}

RowKeys::Key RowKeys::groupKeyOf(int column, const CellValue &at) const
{
    if (m_columns[column].editor != Editor::Date)
        return sortKeyOf(column, at);
    // A day's rows make one group, whatever their times.
    Key key;
    int day = 0;
    if (at.hasCell && at.cell.type == db::PackedRow::Cell::Type::Text)
        day = isoDay(at.cell.bytes);
    const QVariant value = day == 0 ? at.get() : QVariant();
    if (day == 0) {
        const QDate date = db::SqlValue::toDate(value);
        day = date.isValid() ? date.year() * 10000 + date.month() * 100 + date.day() : 0;
    }
    if (day != 0) {
        key.kind = 1;
        key.number = double(day);
    } else if (const QString text = shownText(column, value); !text.isEmpty()) {
        key.kind = 2;
        key.text = text.toCaseFolded().toUtf8();
    }
    return key;
}

// ---------------------------------------------------------------- narrowing

RowKeys::Needle RowKeys::needleOf(const QString &text)
{
    Needle needle;
    needle.folded = text.toCaseFolded();
    needle.utf8 = needle.folded.toUtf8();
    needle.ascii = isAscii(needle.utf8);
    needle.hasZero = needle.utf8.contains('\0');
    return needle;
}

QString RowKeys::dayText(int yyyymmdd) const
{
    const auto found = m_dayTexts.constFind(yyyymmdd);
    if (found != m_dayTexts.constEnd())
        return *found;
    const QString text = DateEdit::toText(dayOf(yyyymmdd)).toCaseFolded();
    m_dayTexts.insert(yyyymmdd, text);
    return text;
}

bool RowKeys::cellContains(const CellValue &at, int column, const Needle &needle) const
{
    const GridColumn &definition = m_columns[column];
    if (at.hasCell) {
        using Type = db::PackedRow::Cell::Type;
        const db::PackedRow::Cell &cell = at.cell;
        if (cell.type == Type::Null)
            return false;
        const bool plainText = definition.editor == Editor::Text
                               || definition.editor == Editor::Combo;
        if (cell.type == Type::Text && plainText) {
            if (needle.ascii)
                return bytesContain(cell.bytes, needle.utf8);
            return !isAscii(cell.bytes)
                   && QString::fromUtf8(cell.bytes).toCaseFolded().contains(needle.folded);
        }
        if (cell.type == Type::Integer && definition.editor != Editor::Money
            && definition.editor != Editor::Lookup) {
            char digits[24];
            const auto written = std::to_chars(digits, digits + sizeof(digits), cell.integer);
            return bytesContain(QByteArrayView(digits, written.ptr - digits), needle.utf8);
        }
        if (cell.type == Type::Text && definition.editor == Editor::Date) {
            if (const int day = isoDay(cell.bytes)) {
                // The days of a list repeat: each is tested once per needle.
                const auto known = m_dayMatches.constFind(day);
                if (known != m_dayMatches.constEnd() && m_dayMatchNeedle == needle.folded)
                    return *known;
                if (m_dayMatchNeedle != needle.folded) {
                    m_dayMatches.clear();
                    m_dayMatchNeedle = needle.folded;
                }
                const bool found = dayText(day).contains(needle.folded);
                m_dayMatches.insert(day, found);
                return found;
            }
        }
    }
    // An amount as shown and as typed: a list holds the same amounts many times over.
    using Type = db::PackedRow::Cell::Type;
    if (definition.editor == Editor::Money && at.hasCell
        && (at.cell.type == Type::Integer || at.cell.type == Type::Real)) {
        bool ok = false;
        const Money money = Money::fromStored(at.cell.type == Type::Integer
                                                  ? QVariant(qlonglong(at.cell.integer))
                                                  : QVariant(at.cell.real),
                                              &ok);
        if (ok) {
            if (m_moneyMatchNeedle != needle.folded) {
                m_moneyMatches.clear();
                m_moneyMatchNeedle = needle.folded;
            }
            const auto known = m_moneyMatches.constFind(money.minor());
            if (known != m_moneyMatches.constEnd())
                return *known;
            const bool found = money.displayText().toCaseFolded().contains(needle.folded)
                               || money.toString().contains(needle.folded);
            m_moneyMatches.insert(money.minor(), found);
            return found;
        }
    }
    // Look-ups and anything stored unlike its column: as the cell shows it.
    const QVariant value = at.get();
    const QString shown = shownText(column, value);
    if (shown.isEmpty())
        return false;
    if (shown.toCaseFolded().contains(needle.folded))
        return true;
    // An amount is found as typed too, without the thousands separators.
    if (definition.editor == Editor::Money) {
        bool ok = false;
        const Money money = Money::fromStored(value, &ok);
        return ok && money.toString().contains(needle.folded);
    }
    return false;
}

bool RowKeys::matchesFind(const Matching &matching, const CellOf &cellOf) const
{
    if (matching.find.utf8.isEmpty())
        return true;
    for (const auto &[column, field] : matching.findColumns) {
        if (cellContains(cellOf(field), column, matching.find))
            return true;
    }
    return false;
}

bool RowKeys::matchesFilters(const Matching &matching, const CellOf &cellOf) const
{
    for (size_t i = 0; i < matching.filters.size(); ++i) {
        const db::ViewCriteria::Filter &filter = matching.filters[i];
        const auto [column, field] = matching.filterColumns[i];
        if (field < 0)
            return false;
        if (filter.match == db::ViewCriteria::Match::Contains) {
            if (!cellContains(cellOf(field), column, matching.filterNeedles[i]))
                return false;
            continue;
        }
        const QVariant value = cellOf(field).get();
        switch (filter.match) {
        case db::ViewCriteria::Match::Contains:
            break;
        case db::ViewCriteria::Match::Number: {
            if (!filter.number || isNull(value))
                return false;
            bool ok = false;
            if (m_columns[column].editor == Editor::Money) {
                const Money stored = Money::fromStored(value, &ok);
                if (!ok || stored != Money::fromDouble(*filter.number))
                    return false;
            } else if (db::SqlValue::toDouble(value, &ok) != *filter.number || !ok) {
                return false;
            }
            break;
        }
        case db::ViewCriteria::Match::Day:
            if (!filter.day.isValid() || db::SqlValue::toDate(value) != filter.day)
                return false;
            break;
        }
    }
    return true;
}

bool RowKeys::appendFindTexts(QByteArray &out, const CellValue &at, int column, bool ascii,
                                    DayTexts &days, QHash<qint64, QByteArray> &amounts,
                                    bool shownToo) const
{
    // The same texts, in the same order of tests, as cellContains() matches.
    const GridColumn &definition = m_columns[column];
    using Type = db::PackedRow::Cell::Type;
    const auto add = [&out](QByteArrayView text) {
        out.append(text);
        out.append('\0');
    };
    if (at.hasCell) {
        const db::PackedRow::Cell &cell = at.cell;
        if (cell.type == Type::Null)
            return true;
        const bool plainText = definition.editor == Editor::Text
                               || definition.editor == Editor::Combo;
        if (cell.type == Type::Text && plainText) {
            if (ascii) {
                const qsizetype from = out.size();
                out.append(cell.bytes);
                for (char *c = out.data() + from, *end = out.data() + out.size(); c != end; ++c)
                    *c = foldAscii(*c);
                out.append('\0');
            } else if (!isAscii(cell.bytes)) {
                add(QString::fromUtf8(cell.bytes).toCaseFolded().toUtf8());
            }
            return true;
        }
        if (cell.type == Type::Integer && definition.editor != Editor::Money
            && definition.editor != Editor::Lookup) {
            char digits[24];
            const auto written = std::to_chars(digits, digits + sizeof(digits), cell.integer);
            add(QByteArrayView(digits, written.ptr - digits));
            return true;
        }
        if (cell.type == Type::Text && definition.editor == Editor::Date) {
            if (const int day = isoDay(cell.bytes)) {
                add(days.of(day));
                return true;
            }
        }
    }
    if (definition.editor == Editor::Money && at.hasCell
        && (at.cell.type == Type::Integer || at.cell.type == Type::Real)) {
        bool ok = false;
        const Money money = Money::fromStored(at.cell.type == Type::Integer
                                                  ? QVariant(qlonglong(at.cell.integer))
                                                  : QVariant(at.cell.real),
                                              &ok);
        if (ok) {
            auto found = amounts.constFind(money.minor());
            if (found == amounts.constEnd()) {
                QByteArray texts = money.displayText().toCaseFolded().toUtf8();
                texts.append('\0');
                texts.append(money.toString().toUtf8());
                found = amounts.insert(money.minor(), texts);
            }
            add(*found);
            return true;
        }
    }
    // The text as the cell shows it goes through the grid's own caches.
    if (!shownToo)
        return false;
    const QVariant value = at.get();
    const QString shown = shownText(column, value);
    if (shown.isEmpty())
        return true;
    add(shown.toCaseFolded().toUtf8());
    if (definition.editor == Editor::Money) {
        bool ok = false;
        const Money money = Money::fromStored(value, &ok);
        if (ok)
            add(money.toString().toUtf8());
    }
    return true;
}

void RowKeys::ensureFindTexts(const db::Dataset *rows, const Matching &matching) const
{
    const int count = rows ? rows->rowCount() : 0;
    FindTexts &texts = m_findTexts;
    if (texts.built && texts.ascii == matching.find.ascii
        && texts.columns == matching.findColumns && int(texts.starts.size()) == count + 1)
        return;
    texts = FindTexts();
    texts.ascii = matching.find.ascii;
    texts.columns = matching.findColumns;
    texts.changed.assign(size_t(count), 0);
    // A long list held whole is made in shares side by side, each from the rows as they were
    // read; a cell shown through the grid's own caches (a look-up, a number stored as a text)
    // leaves its row to be matched from its cells. A list read in blocks reads them here.
    const int shares = rows && !rows->isWindowed() && count >= 20000
                          ? std::clamp(int(std::thread::hardware_concurrency()), 1, 8)
                          : 1;
    struct Share
    {
        QByteArray bytes;
        std::vector<qsizetype> starts;
    };
    std::vector<Share> made(static_cast<size_t>(shares));
    const auto build = [&](int share) {
        const int first = int(qint64(count) * share / shares);
        const int end = int(qint64(count) * (share + 1) / shares);
        Share &into = made[size_t(share)];
        into.starts.reserve(size_t(end - first));
        into.bytes.reserve(qsizetype(end - first) * 8 * qsizetype(texts.columns.size() + 1));
        // Days and amounts repeat over a list: each is made into its texts once.
        DayTexts days;
        QHash<qint64, QByteArray> amounts;
        CellValue at;
        for (int row = first; row < end; ++row) {
            into.starts.push_back(into.bytes.size());
            const QByteArray *packed = rows->packedRow(row);
            if (!packed && shares > 1) {
                texts.changed[size_t(row)] = 1;
                continue;
            }
            for (const auto &[column, field] : texts.columns) {
                if (packed) {
                    at.cell = db::PackedRow::cell(*packed, field);
                    at.hasCell = true;
                } else {
                    at = CellValue();
                    at.value = rows->valueAt(row, field);
                }
                if (!appendFindTexts(into.bytes, at, column, texts.ascii, days, amounts,
                                     shares == 1)) {
                    texts.changed[size_t(row)] = 1;
                    break;
                }
            }
        }
    };
    if (shares == 1) {
        build(0);
    } else {
        std::vector<std::thread> others;
        for (int share = 1; share < shares; ++share)
            others.emplace_back(build, share);
        build(0);
        for (std::thread &other : others)
            other.join();
    }
    qsizetype size = 0;
    for (const Share &share : made)
        size += share.bytes.size();
    texts.bytes.reserve(size);
    texts.starts.reserve(size_t(count) + 1);
    for (Share &share : made) {
        const qsizetype offset = texts.bytes.size();
        for (const qsizetype start : share.starts)
            texts.starts.push_back(offset + start);
        texts.bytes.append(share.bytes);
        share = Share();
    }
    texts.starts.push_back(texts.bytes.size());
    texts.built = true;
}

std::optional<bool> RowKeys::findTextsContain(int row, const Needle &needle) const
{
    const FindTexts &texts = m_findTexts;
    if (!texts.built || texts.ascii != needle.ascii || row < 0
        || row + 1 >= int(texts.starts.size()) || texts.changed[size_t(row)] || needle.hasZero)
        return std::nullopt;
    const char *from = texts.bytes.constData() + texts.starts[size_t(row)];
    const size_t length = size_t(texts.starts[size_t(row) + 1] - texts.starts[size_t(row)]);
    return memmem(from, length, needle.utf8.constData(), size_t(needle.utf8.size())) != nullptr;
}

bool RowKeys::matches(const db::Dataset &rows, int row, const Matching &matching) const
{
    const QByteArray *packed = rows.packedRow(row);
    const CellOf cellOf = [&](int field) {
        CellValue at;
        if (packed) {
            at.cell = db::PackedRow::cell(*packed, field);
            at.hasCell = true;
        } else {
            at.value = rows.valueAt(row, field);
        }
        return at;
    };
    if (!matching.find.utf8.isEmpty() && matching.findColumns == m_findTexts.columns) {
        if (const std::optional<bool> found = findTextsContain(row, matching.find)) {
            if (!*found)
                return false;
            return matchesFilters(matching, cellOf);
        }
    }
    return matchesFind(matching, cellOf) && matchesFilters(matching, cellOf);
}

RowKeys::Matching RowKeys::matchingOf(const db::ViewCriteria &criteria,
                                      const db::Dataset *rows) const
{
    Matching matching;
    matching.find = needleOf(criteria.findText);
    for (const QString &name : criteria.findFields) {
        const int column = columnOfField(name);
        const int field = fieldOf(rows, column);
        if (field >= 0 && m_columns[column].editor != Editor::Check)
            matching.findColumns.emplace_back(column, field);
    }
    matching.filters = criteria.filters;
    for (const db::ViewCriteria::Filter &filter : criteria.filters) {
        matching.filterNeedles.push_back(needleOf(filter.text));
        const int column = columnOfField(filter.field);
        matching.filterColumns.emplace_back(column, fieldOf(rows, column));
    }
    return matching;
}


void RowKeys::rowChanged(int row)
{
    if (row >= 0 && row < int(m_findTexts.changed.size()))
        m_findTexts.changed[size_t(row)] = 1;
}
