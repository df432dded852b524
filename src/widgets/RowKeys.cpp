#include "RowKeys.h"

#include "DateEdit.h"
#include "GridFormat.h"

#include "db/Dataset.h"
#include "db/Money.h"
#include "db/SideBySide.h"
#include "db/SqlValue.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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


void RowKeys::setColumns(const std::vector<GridColumn> &columns)
{
    // The threads making find texts read the columns.
    stopMaking();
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
    stopMaking();
    m_textCache.clear();
    m_foldedTexts.clear();
    m_findTexts = FindTexts();
}

std::shared_ptr<const RowKeys> RowKeys::forPart() const
{
    auto part = std::make_shared<RowKeys>();
    part->m_columns = m_columns;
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
    // A day not in the calendar (which has no year 0) is shown as it is stored, and found and
    // ordered so.
    if (!QDate::isValid(parts[0], parts[1], parts[2]))
        return 0;
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

// Where needle (of at least one byte) first stands in text, or text's length. A list's find
// texts are searched at every keystroke: sixteen places are tested at once for the needle's
// first and last bytes, and only where both stand are the bytes between compared.
qsizetype findIn(QByteArrayView text, QByteArrayView needle)
{
    const char *at = text.data();
    const qsizetype size = text.size();
    const qsizetype length = needle.size();
    if (length == 1) {
        const void *found = std::memchr(at, needle[0], size_t(size));
        return found ? static_cast<const char *>(found) - at : size;
    }
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[length - 1]);
    for (; i + length - 1 + 16 <= size; i += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + i));
        const __m128i ends = _mm_loadu_si128(
            reinterpret_cast<const __m128i *>(at + i + length - 1));
        unsigned both = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
        while (both != 0) {
            const int bit = __builtin_ctz(both);
            if (std::memcmp(at + i + bit + 1, needle.data() + 1, size_t(length - 2)) == 0)
                return i + bit;
            both &= both - 1;
        }
    }
#endif
    for (; i + length <= size; ++i) {
        if (at[i] == needle[0] && std::memcmp(at + i, needle.data(), size_t(length)) == 0)
            return i;
    }
    return size;
}

// An amount read in place from its stored number; none for a cell that holds no number.
std::optional<Money> storedMoney(const db::PackedRow::Cell &cell)
{
    using Type = db::PackedRow::Cell::Type;
    if (cell.type != Type::Integer && cell.type != Type::Real)
        return std::nullopt;
    bool ok = false;
    const Money money = Money::fromStored(cell.type == Type::Integer
                                              ? QVariant(qlonglong(cell.integer))
                                              : QVariant(cell.real),
                                          &ok);
    return ok ? std::optional<Money>(money) : std::nullopt;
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
        m_years.resize(size_t(kYears));
        m_texts.reserve(1 << 16);
    }

    QByteArrayView of(int yyyymmdd)
    {
        const int year = yyyymmdd / 10000;
        const int month = yyyymmdd / 100 % 100;
        const int day = yyyymmdd % 100;
        Slot *slot = nullptr;
        if (year >= kFirstYear && year < kFirstYear + kYears) {
            // A year's slots are made when one of its days is first asked for: a list's days
            // fall in few of the years.
            std::unique_ptr<Slot[]> &ofYear = m_years[size_t(year - kFirstYear)];
            if (!ofYear)
                ofYear = std::make_unique<Slot[]>(size_t(13 * 32));
            slot = &ofYear[size_t(month * 32 + day)];
            if (slot->length >= 0)
                return QByteArrayView(m_texts.constData() + slot->from, slot->length);
        } else if (const auto found = m_other.constFind(yyyymmdd); found != m_other.constEnd()) {
            return *found;
        }
        // Written here when the format allows; length -1 leaves it to the locale.
        char written[64];
        const bool plain = m_plain && year >= 1000 && year <= 9999
                           && QDate::isValid(year, month, day);
        qsizetype length = plain ? 0 : -1;
        const auto put = [&](QByteArrayView piece) {
            if (length < 0 || length + piece.size() > qsizetype(sizeof(written))) {
                length = -1; // a locale's names too long to write here
                return;
            }
            std::memcpy(written + length, piece.data(), size_t(piece.size()));
            length += piece.size();
        };
        for (const Token &token : m_tokens) {
            if (length < 0)
                break;
            if (token.kind == 'D') {
                put(token.names[size_t(QDate(year, month, day).dayOfWeek() - 1)]);
            } else if (token.kind == 'N') {
                put(token.names[size_t(month - 1)]);
            } else if (token.kind == 0) {
                put(token.literal);
            } else {
                const int number = token.kind == 'd' ? day : token.kind == 'M' ? month : year;
                char digits[8];
                const auto end = std::to_chars(digits, digits + sizeof(digits), number).ptr;
                if (end - digits < token.width)
                    put("0");
                put(QByteArrayView(digits, end - digits));
            }
        }
        QByteArray text;
        if (length < 0) {
            const QDate date(year, month, day);
            text = m_locale.toString(date, m_format).toCaseFolded().toUtf8();
        }
        const QByteArrayView made = length < 0 ? QByteArrayView(text)
                                               : QByteArrayView(written, length);
        if (slot) {
            slot->from = int(m_texts.size());
            slot->length = int(made.size());
            m_texts.append(made);
            return QByteArrayView(m_texts.constData() + slot->from, slot->length);
        }
        return *m_other.insert(yyyymmdd, made.toByteArray());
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
    struct Slot
    {
        int from = 0;
        int length = -1; // not made
    };
    std::vector<std::unique_ptr<Slot[]>> m_years; // by year, then month and day: where in m_texts
    QByteArray m_texts;       // one after another, so that a list's days stay near each other
    QHash<int, QByteArray> m_other;
};

QVariant RowKeys::CellValue::get() const
{
    return hasCell ? db::PackedRow::valueOf(cell) : value;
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
    if (definition.editor == Editor::Money && at.hasCell) {
        if (const std::optional<Money> money = storedMoney(at.cell)) {
            if (m_moneyMatchNeedle != needle.folded) {
                m_moneyMatches.clear();
                m_moneyMatchNeedle = needle.folded;
            }
            const auto known = m_moneyMatches.constFind(money->minor());
            if (known != m_moneyMatches.constEnd())
                return *known;
            const bool found = money->displayText().toCaseFolded().contains(needle.folded)
                               || money->toString().contains(needle.folded);
            m_moneyMatches.insert(money->minor(), found);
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

// A block of find texts written in place: a list gives millions of short texts, and a call of
// QByteArray::append for each costs more than the bytes it copies.
class RowKeys::TextsOut
{
public:
    explicit TextsOut(qsizetype capacity) { m_bytes.resize(std::max<qsizetype>(capacity, 64)); }

    qsizetype size() const { return m_size; }
    void truncate(qsizetype size) { m_size = size; }
    // A text and its zero byte.
    void add(QByteArrayView text)
    {
        char *to = room(text.size() + 1);
        std::memcpy(to, text.data(), size_t(text.size()));
        to[text.size()] = '\0';
        m_size += text.size() + 1;
    }
    // A text with its ASCII letters folded, and its zero byte.
    void addFolded(QByteArrayView text)
    {
        const qsizetype length = text.size();
        char *to = room(length + 1);
        const char *from = text.data();
        for (qsizetype i = 0; i < length; ++i) {
            const char c = from[i];
            to[i] = char(c + (uchar(c - 'A') < 26 ? 'a' - 'A' : 0));
        }
        to[length] = '\0';
        m_size += length + 1;
    }
    QByteArray take()
    {
        m_bytes.resize(m_size);
        m_size = 0;
        return std::exchange(m_bytes, QByteArray());
    }

private:
    char *room(qsizetype length)
    {
        if (m_size + length > m_bytes.size())
            m_bytes.resize(std::max(m_bytes.size() * 2, m_size + length));
        return m_bytes.data() + m_size;
    }

    QByteArray m_bytes; // written up to m_size; the rest is room
    qsizetype m_size = 0;
};

bool RowKeys::appendFindTexts(TextsOut &out, const CellValue &at, int column, bool ascii,
                              DayTexts &days, QHash<qint64, QByteArray> &amounts,
                              bool shownToo) const
{
    // The same texts, in the same order of tests, as cellContains() matches.
    const GridColumn &definition = m_columns[column];
    using Type = db::PackedRow::Cell::Type;
    if (at.hasCell) {
        const db::PackedRow::Cell &cell = at.cell;
        if (cell.type == Type::Null)
            return true;
        const bool plainText = definition.editor == Editor::Text
                               || definition.editor == Editor::Combo;
        if (cell.type == Type::Text && plainText) {
            if (ascii)
                out.addFolded(cell.bytes);
            else if (!isAscii(cell.bytes))
                out.add(QString::fromUtf8(cell.bytes).toCaseFolded().toUtf8());
            return true;
        }
        if (cell.type == Type::Integer && definition.editor != Editor::Money
            && definition.editor != Editor::Lookup) {
            char digits[24];
            const auto written = std::to_chars(digits, digits + sizeof(digits), cell.integer);
            out.add(QByteArrayView(digits, written.ptr - digits));
            return true;
        }
        if (cell.type == Type::Text && definition.editor == Editor::Date) {
            if (const int day = isoDay(cell.bytes)) {
                out.add(days.of(day));
                return true;
            }
        }
    }
    if (definition.editor == Editor::Money && at.hasCell) {
        if (const std::optional<Money> money = storedMoney(at.cell)) {
            auto found = amounts.constFind(money->minor());
            if (found == amounts.constEnd()) {
                QByteArray texts = money->displayText().toCaseFolded().toUtf8();
                texts.append('\0');
                texts.append(money->toString().toUtf8());
                found = amounts.insert(money->minor(), texts);
            }
            out.add(*found);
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
    out.add(shown.toCaseFolded().toUtf8());
    if (definition.editor == Editor::Money) {
        bool ok = false;
        const Money money = Money::fromStored(value, &ok);
        if (ok)
            out.add(money.toString().toUtf8());
    }
    return true;
}

void RowKeys::makeFindTexts(FindTexts::Part &into, int end, const FindTexts &kind,
                            const std::function<const QByteArray *(int)> &packedOf,
                            const db::Dataset *valuesOf, char *unmade,
                            const std::atomic<bool> *cancel, DayTexts &days,
                            QHash<qint64, QByteArray> &amounts) const
{
    const int first = into.firstRow;
    into.starts.reserve(size_t(end - first) + 1);
    TextsOut out(qsizetype(end - first) * 8 * qsizetype(kind.columns.size() + 1));
    CellValue at;
    for (int row = first; row < end; ++row) {
        if (cancel && (row - first) % 1024 == 0 && cancel->load(std::memory_order_relaxed))
            return;
        const qsizetype start = out.size();
        into.starts.push_back(start);
        const QByteArray *packed = packedOf(row);
        if (!packed && !valuesOf) {
            unmade[row] = 1;
            continue;
        }
        for (const auto &[column, field] : kind.columns) {
            if (packed) {
                at.cell = db::PackedRow::cell(*packed, field);
                at.hasCell = true;
            } else {
                at = CellValue();
                at.value = valuesOf->valueAt(row, field);
            }
            if (!appendFindTexts(out, at, column, kind.ascii, days, amounts,
                                 valuesOf != nullptr)) {
                unmade[row] = 1;
                out.truncate(start);
                break;
            }
        }
    }
    into.starts.push_back(out.size());
    into.bytes = out.take();
}

void RowKeys::makeNextFindTexts(FindTexts &texts, std::atomic<int> &next,
                                const std::function<const QByteArray *(int)> &packedOf,
                                const db::Dataset *valuesOf, char *unmade,
                                const std::atomic<bool> *cancel,
                                const std::function<void(int part)> &made) const
{
    // Days and amounts repeat over a list: each is made into its texts once by each thread.
    DayTexts days;
    QHash<qint64, QByteArray> amounts;
    const int parts = int(texts.parts.size());
    for (int part = next++; part < parts; part = next++) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return;
        makeFindTexts(texts.parts[size_t(part)], texts.endOf(size_t(part)), texts, packedOf,
                      valuesOf, unmade, cancel, days, amounts);
        if (made)
            made(part);
    }
}

void RowKeys::FindTexts::cut(int rowCount, int threadCount)
{
    // Parts of a few thousand rows: small enough for the threads to finish together, big enough
    // that taking one costs nothing beside making it.
    constexpr int kRowsPerPart = 4096;
    rows = rowCount;
    threads = std::max(threadCount, 1);
    const int count =
        threads == 1 ? 1 : std::max(threads, (rowCount + kRowsPerPart - 1) / kRowsPerPart);
    parts.assign(size_t(count), Part());
    for (int part = 0; part < count; ++part)
        parts[size_t(part)].firstRow = int(qint64(rowCount) * part / count);
}

int RowKeys::FindTexts::endOf(size_t part) const
{
    return part + 1 < parts.size() ? parts[part + 1].firstRow : rows;
}

namespace {

// How many threads make a list's find texts: the machine's, for a long list held whole.
int findTextsThreads(const db::Dataset *rows, int count)
{
    return rows && !rows->isWindowed() && count >= 20000
               ? std::clamp(int(std::thread::hardware_concurrency()), 1, 8)
               : 1;
}

} // namespace

// Find texts being made on other threads, from a copy of the rows as read: the list may change
// or go meanwhile, and the texts of a row changed since are not used.
struct RowKeys::Making
{
    FindTexts texts;                // built once the threads are done
    // By dataset row: copies sharing the list's bytes, which stay as read whatever the list does.
    std::vector<QByteArray> packed;
    std::vector<char> changedSince; // by dataset row, marked here while the threads work
    std::atomic<bool> cancel{false};
    std::atomic<int> next{0};       // the first part no thread has taken
    std::vector<std::thread> threads;

    ~Making()
    {
        cancel = true;
        for (std::thread &thread : threads)
            thread.join();
    }
};

void RowKeys::prepareFindTexts(const db::Dataset *rows,
                               const std::vector<std::pair<int, int>> &findColumns)
{
    const int count = rows ? rows->rowCount() : 0;
    const int threads = findTextsThreads(rows, count);
    const FindTexts &texts = m_findTexts;
    if (threads < 2 || findColumns.empty()
        || (texts.built && texts.ascii == m_asciiTyped && texts.columns == findColumns
            && texts.rows == count)
        || (m_making && m_making->texts.ascii == m_asciiTyped
            && m_making->texts.columns == findColumns && m_making->texts.rows == count))
        return;
    auto making = std::make_unique<Making>();
    FindTexts &made = making->texts;
    made.ascii = m_asciiTyped;
    made.columns = findColumns;
    made.cut(count, threads);
    made.changed.assign(size_t(count), 0);
    making->changedSince.assign(size_t(count), 0);
    making->packed.resize(size_t(count));
    for (int row = 0; row < count; ++row) {
        if (const QByteArray *packed = rows->packedRow(row))
            making->packed[size_t(row)] = *packed;
    }
    for (int thread = 0; thread < threads; ++thread) {
        Making *into = making.get();
        making->threads.emplace_back([this, into] {
            std::vector<QByteArray> &packed = into->packed;
            makeNextFindTexts(
                into->texts, into->next,
                [&packed](int row) {
                    return packed[size_t(row)].isEmpty() ? nullptr : &packed[size_t(row)];
                },
                nullptr, into->texts.changed.data(), &into->cancel, [into, &packed](int part) {
                    // The copies are let go here, not by the keystroke that takes the texts.
                    for (int row = into->texts.parts[size_t(part)].firstRow,
                             end = into->texts.endOf(size_t(part));
                         row < end; ++row)
                        packed[size_t(row)] = QByteArray();
                });
        });
    }
    m_making = std::move(making);
}

RowKeys::~RowKeys()
{
    stopMaking();
}

void RowKeys::stopMaking() const
{
    m_making.reset();
}

void RowKeys::ensureFindTexts(const db::Dataset *rows, const Matching &matching) const
{
    const int count = rows ? rows->rowCount() : 0;
    FindTexts &texts = m_findTexts;
    m_asciiTyped = matching.find.ascii;
    if (texts.built && texts.ascii == matching.find.ascii
        && texts.columns == matching.findColumns && texts.rows == count)
        return;
    if (m_making && m_making->texts.ascii == matching.find.ascii
        && m_making->texts.columns == matching.findColumns && m_making->texts.rows == count) {
        // Made away from the window, or being made: what is left is waited for, which is less
        // than making all of it here.
        for (std::thread &thread : m_making->threads)
            thread.join();
        m_making->threads.clear();
        texts = std::move(m_making->texts);
        for (size_t row = 0; row < texts.changed.size(); ++row)
            texts.changed[row] |= m_making->changedSince[row];
        texts.built = true;
        m_making.reset();
        return;
    }
    m_making.reset();
    texts = FindTexts();
    texts.ascii = matching.find.ascii;
    texts.columns = matching.findColumns;
    texts.changed.assign(size_t(count), 0);
    // A long list held whole is made in parts side by side, each from the rows as they were
    // read; a cell shown through the grid's own caches (a look-up, a number stored as a text)
    // leaves its row to be matched from its cells. A list read in blocks reads them here.
    texts.cut(count, findTextsThreads(rows, count));
    const auto packedOf = [rows](int row) { return rows->packedRow(row); };
    std::atomic<int> next{0};
    db::SideBySide::run(texts.threads, [&](int) {
        makeNextFindTexts(texts, next, packedOf, texts.threads == 1 ? rows : nullptr,
                          texts.changed.data(), nullptr, {});
    });
    texts.built = true;
}

bool RowKeys::findTextsServe(const Matching &matching) const
{
    const FindTexts &texts = m_findTexts;
    return texts.built && !matching.find.utf8.isEmpty() && !matching.find.hasZero
           && texts.ascii == matching.find.ascii && texts.columns == matching.findColumns;
}

std::optional<bool> RowKeys::findTextsContain(int row, const Needle &needle) const
{
    const FindTexts &texts = m_findTexts;
    if (!texts.built || texts.ascii != needle.ascii || row < 0 || row >= texts.rows
        || texts.changed[size_t(row)] || needle.hasZero)
        return std::nullopt;
    const auto part = std::upper_bound(
        texts.parts.begin(), texts.parts.end(), row,
        [](int wanted, const FindTexts::Part &each) { return wanted < each.firstRow; });
    if (part == texts.parts.begin())
        return std::nullopt;
    const FindTexts::Part &in = *std::prev(part);
    const size_t at = size_t(row - in.firstRow);
    if (at + 1 >= in.starts.size())
        return std::nullopt;
    const QByteArrayView text(in.bytes.constData() + in.starts[at],
                              in.starts[at + 1] - in.starts[at]);
    return findIn(text, needle.utf8) < text.size();
}

void RowKeys::findInTexts(const Needle &needle, std::vector<char> &pass) const
{
    const FindTexts &texts = m_findTexts;
    // Each run of rows still shown is looked through in one search, each place found mapped to
    // its row by the starts: a text ends with a zero byte, which the needle lacks, so no place
    // spans two rows. Typing on, only the rows the text before found are looked through.
    const auto search = [&](const FindTexts::Part &part) {
        const int partRows = int(part.starts.size()) - 1;
        char *shown = pass.data() + part.firstRow;
        const char *changed = texts.changed.data() + part.firstRow;
        const char *bytes = part.bytes.constData();
        const qsizetype *starts = part.starts.data();
        int row = 0;
        while (row < partRows) {
            while (row < partRows && !shown[row])
                ++row;
            int runEnd = row;
            while (runEnd < partRows && shown[runEnd])
                ++runEnd;
            const qsizetype end = starts[runEnd];
            while (row < runEnd) {
                const qsizetype from = starts[row];
                const qsizetype at
                    = from + findIn(QByteArrayView(bytes + from, end - from), needle.utf8);
                for (; row < runEnd && starts[row + 1] <= at; ++row) {
                    if (!changed[row])
                        shown[row] = 0;
                }
                if (row < runEnd)
                    ++row; // holds the needle
            }
        }
    };
    // Parts with many rows left are looked through side by side, each thread taking the next
    // part no other has taken and clearing that part's rows; with few rows left, here alone.
    int busy = 0;
    for (const FindTexts::Part &in : texts.parts) {
        const int partRows = int(in.starts.size()) - 1;
        const auto from = pass.begin() + in.firstRow;
        if (qint64(std::count(from, from + partRows, 1)) * 8 >= partRows)
            ++busy;
    }
    std::atomic<size_t> next{0};
    db::SideBySide::run(std::clamp(busy, 1, texts.threads), [&](int) {
        for (size_t part = next++; part < texts.parts.size(); part = next++)
            search(texts.parts[part]);
    });
}

void RowKeys::narrow(const db::Dataset &rows, const Matching &matching,
                     std::vector<char> &pass) const
{
    const int count = std::min(rows.rowCount(), int(pass.size()));
    const bool byTexts = findTextsServe(matching) && m_findTexts.rows == count
                         && int(pass.size()) == count;
    if (byTexts)
        findInTexts(matching.find, pass);
    // One pointer captured: the cell reader fits std::function's own room.
    struct At
    {
        const db::Dataset &rows;
        int row;
        const QByteArray *packed;
    } at{rows, 0, nullptr};
    const CellOf cellOf = [&at](int field) {
        CellValue cell;
        if (at.packed) {
            cell.cell = db::PackedRow::cell(*at.packed, field);
            cell.hasCell = true;
        } else {
            cell.value = at.rows.valueAt(at.row, field);
        }
        return cell;
    };
    const bool filters = !matching.filters.empty();
    for (int row = 0; row < count; ++row) {
        if (!pass[size_t(row)])
            continue;
        const bool fromCells = !byTexts || m_findTexts.changed[size_t(row)];
        if (!fromCells && !filters)
            continue;
        at.row = row;
        at.packed = rows.packedRow(row);
        pass[size_t(row)] = (!fromCells || matchesFind(matching, cellOf))
                            && matchesFilters(matching, cellOf);
    }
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
    if (findTextsServe(matching)) {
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
    if (m_making && row >= 0 && row < int(m_making->changedSince.size()))
        m_making->changedSince[size_t(row)] = 1;
}
