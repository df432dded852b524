#include "GridRowsModel.h"

#include "DateEdit.h"
#include "DbGrid.h"
#include "GridFormat.h"

#include "db/Dataset.h"
#include "db/DatasetModel.h"
#include "db/Money.h"
#include "db/SqlValue.h"

#include <QTimer>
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

bool GridRowsModel::Key::operator<(const Key &other) const
{
    if (kind != other.kind)
        return kind < other.kind;
    if (kind == 1)
        return number < other.number;
    return text < other.text;
}

GridRowsModel::GridRowsModel(QObject *parent) : QAbstractProxyModel(parent)
{
    static int made = 0;
    m_functionName = QStringLiteral("GridRows%1").arg(++made);
}

GridRowsModel::~GridRowsModel()
{
    // The view calls this model's functions: the list, which may outlive the grid, reads plain.
    if (db::Dataset *rows = dataset(); rows && !rows->view().isEmpty())
        rows->setView({});
    removeFunctions();
}

void GridRowsModel::setSourceModel(QAbstractItemModel *source)
{
    if (m_source) {
        disconnect(m_source, nullptr, this, nullptr);
        disconnect(m_stateConnection);
        // The view calls this model's functions: the list reads plain without it.
        if (db::Dataset *rows = dataset(); rows && !rows->view().isEmpty())
            rows->setView({});
    }
    removeFunctions();
    m_viewCriteria = {};
    m_viewStale = false;
    beginResetModel();
    m_source = qobject_cast<db::DatasetModel *>(source);
    QAbstractProxyModel::setSourceModel(m_source);
    if (m_source) {
        connect(m_source, &QAbstractItemModel::modelReset, this, &GridRowsModel::onSourceReset);
        connect(m_source, &QAbstractItemModel::layoutChanged, this, &GridRowsModel::onSourceReset);
        connect(m_source, &QAbstractItemModel::rowsInserted, this, &GridRowsModel::onSourceReset);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, &GridRowsModel::onSourceReset);
        connect(m_source, &QAbstractItemModel::dataChanged, this,
                &GridRowsModel::onSourceDataChanged);
        connect(m_source, &QAbstractItemModel::headerDataChanged, this,
                &QAbstractItemModel::headerDataChanged);
        if (db::Dataset *rows = dataset())
            m_stateConnection = connect(rows, &db::Dataset::stateChanged, this,
                                        &GridRowsModel::onDatasetStateChanged);
    }
    askWindowSums();
    resetCaches();
    buildEntries();
    endResetModel();
}

void GridRowsModel::setColumns(const std::vector<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    m_sumColumns.clear();
    for (int column = 0; column < int(m_columns.size()); ++column) {
        if (m_columns[column].footer != GridColumn::Footer::None)
            m_sumColumns.push_back(column);
    }
    askWindowSums();
    resetCaches();
    buildEntries();
    endResetModel();
}

void GridRowsModel::setCriteria(const db::ViewCriteria &criteria)
{
    if (criteria == m_criteria)
        return;
    const db::ViewCriteria before = m_criteria;
    m_criteria = criteria;
    if (db::Dataset *rows = dataset(); rows && !rows->cachedUpdates() && rows->canShowView()) {
        // The row being edited stays where it is, as typed, until it is written; reading the
        // view now would drop the typing. The view follows once the row is written.
        if (editingRow() >= 0)
            m_viewStale = true;
        else
            applyView();
        Q_EMIT criteriaChanged();
        return;
    }
    if (criteria.sort != before.sort || criteria.groupFields != before.groupFields)
        m_orderValid = false;
    // Typing on at the end of a find text or a filter only drops rows: test the ones shown.
    bool narrowing = criteria.findFields == before.findFields
                     && criteria.findText.startsWith(before.findText)
                     && criteria.filters.size() >= before.filters.size();
    for (size_t i = 0; narrowing && i < before.filters.size(); ++i) {
        const auto &was = before.filters[i];
        const auto &now = criteria.filters[i];
        narrowing = was.field == now.field && was.match == db::ViewCriteria::Match::Contains
                    && now.match == was.match && now.text.startsWith(was.text);
    }
    computePass(narrowing);
    relayout();
    Q_EMIT criteriaChanged();
}

db::Dataset *GridRowsModel::dataset() const
{
    return m_source ? m_source->dataset() : nullptr;
}

int GridRowsModel::fieldOf(int column) const
{
    const db::Dataset *rows = dataset();
    return rows && column >= 0 && column < int(m_columns.size())
               ? rows->fieldIndex(m_columns[column].field)
               : -1;
}

int GridRowsModel::columnOfField(const QString &field) const
{
    for (int column = 0; column < int(m_columns.size()); ++column) {
        if (m_columns[column].field.compare(field, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

int GridRowsModel::editingRow() const
{
    const db::Dataset *rows = dataset();
    if (!rows)
        return -1;
    if (rows->state() == db::Dataset::State::Insert)
        return insertingRow();
    return rows->state() == db::Dataset::State::Edit ? rows->currentRow() : -1;
}

int GridRowsModel::insertingRow() const
{
    // A dataset appends its new row last, and tells so before that row becomes current.
    const db::Dataset *rows = dataset();
    return rows && rows->state() == db::Dataset::State::Insert ? rows->rowCount() - 1 : -1;
}

// ---------------------------------------------------------------- cells and keys

QString GridRowsModel::cellText(int sourceRow, int column) const
{
    const db::Dataset *rows = dataset();
    const int field = fieldOf(column);
    if (!rows || field < 0)
        return {};
    return shownText(column, rows->valueAt(sourceRow, field));
}

QString GridRowsModel::shownText(int column, const QVariant &value) const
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
class GridRowsModel::DayTexts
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
                    token.names.push_back(m_locale.toString(sample, pattern).toCaseFolded().toUtf8());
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

QVariant GridRowsModel::CellValue::get() const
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

GridRowsModel::CellValue GridRowsModel::cellAt(int row, int field) const
{
    CellValue at;
    if (const QByteArray *packed = dataset()->packedRow(row)) {
        at.cell = db::PackedRow::cell(*packed, field);
        at.hasCell = true;
    } else {
        at.value = dataset()->valueAt(row, field);
    }
    return at;
}

GridRowsModel::Key GridRowsModel::sortKey(int column, int row) const
{
    const int field = fieldOf(column);
    if (!dataset() || field < 0)
        return {};
    return sortKeyOf(column, cellAt(row, field));
}

GridRowsModel::Key GridRowsModel::sortKeyOf(int column, const CellValue &at) const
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
                           : foldedKey(cell.bytes);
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

GridRowsModel::Key GridRowsModel::groupKey(int column, int row) const
{
    const int field = fieldOf(column);
    if (!dataset() || field < 0)
        return {};
    return groupKeyOf(column, cellAt(row, field));
}

GridRowsModel::Key GridRowsModel::groupKeyOf(int column, const CellValue &at) const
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

GridRowsModel::Needle GridRowsModel::needleOf(const QString &text)
{
    Needle needle;
    needle.folded = text.toCaseFolded();
    needle.utf8 = needle.folded.toUtf8();
    needle.ascii = isAscii(needle.utf8);
    needle.hasZero = needle.utf8.contains('\0');
    return needle;
}

QString GridRowsModel::dayText(int yyyymmdd) const
{
    const auto found = m_dayTexts.constFind(yyyymmdd);
    if (found != m_dayTexts.constEnd())
        return *found;
    const QString text = DateEdit::toText(dayOf(yyyymmdd)).toCaseFolded();
    m_dayTexts.insert(yyyymmdd, text);
    return text;
}

bool GridRowsModel::cellContains(const CellValue &at, int column, const Needle &needle) const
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

bool GridRowsModel::matchesFind(const Matching &matching, const CellOf &cellOf) const
{
    if (matching.find.utf8.isEmpty())
        return true;
    for (const auto &[column, field] : matching.findColumns) {
        if (cellContains(cellOf(field), column, matching.find))
            return true;
    }
    return false;
}

bool GridRowsModel::matchesFilters(const Matching &matching, const CellOf &cellOf) const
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

bool GridRowsModel::appendFindTexts(QByteArray &out, const CellValue &at, int column, bool ascii,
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

void GridRowsModel::ensureFindTexts(const Matching &matching) const
{
    const db::Dataset *rows = dataset();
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

std::optional<bool> GridRowsModel::findTextsContain(int row, const Needle &needle) const
{
    const FindTexts &texts = m_findTexts;
    if (!texts.built || texts.ascii != needle.ascii || row < 0
        || row + 1 >= int(texts.starts.size()) || texts.changed[size_t(row)] || needle.hasZero)
        return std::nullopt;
    const char *from = texts.bytes.constData() + texts.starts[size_t(row)];
    const size_t length = size_t(texts.starts[size_t(row) + 1] - texts.starts[size_t(row)]);
    return memmem(from, length, needle.utf8.constData(), size_t(needle.utf8.size())) != nullptr;
}

bool GridRowsModel::matches(int row) const
{
    const db::Dataset *rows = dataset();
    const QByteArray *packed = rows->packedRow(row);
    const CellOf cellOf = [&](int field) {
        CellValue at;
        if (packed) {
            at.cell = db::PackedRow::cell(*packed, field);
            at.hasCell = true;
        } else {
            at.value = rows->valueAt(row, field);
        }
        return at;
    };
    if (!m_matching.find.utf8.isEmpty() && m_matching.findColumns == m_findTexts.columns) {
        if (const std::optional<bool> found = findTextsContain(row, m_matching.find)) {
            if (!*found)
                return false;
            return matchesFilters(m_matching, cellOf);
        }
    }
    return matchesFind(m_matching, cellOf) && matchesFilters(m_matching, cellOf);
}

bool GridRowsModel::passes(int row) const
{
    if (m_pass.empty() || row == editingRow())
        return true;
    return row >= 0 && row < int(m_pass.size()) && m_pass[row];
}

GridRowsModel::Matching GridRowsModel::matchingOf(const db::ViewCriteria &criteria) const
{
    Matching matching;
    matching.find = needleOf(criteria.findText);
    for (const QString &name : criteria.findFields) {
        const int column = columnOfField(name);
        const int field = fieldOf(column);
        if (field >= 0 && m_columns[column].editor != Editor::Check)
            matching.findColumns.emplace_back(column, field);
    }
    matching.filters = criteria.filters;
    for (const db::ViewCriteria::Filter &filter : criteria.filters) {
        matching.filterNeedles.push_back(needleOf(filter.text));
        const int column = columnOfField(filter.field);
        matching.filterColumns.emplace_back(column, fieldOf(column));
    }
    return matching;
}

void GridRowsModel::computePass(bool onlyNarrowing)
{
    const db::Dataset *rows = dataset();
    const int count = rows ? rows->rowCount() : 0;
    if (!m_criteria.narrows() || pushedDown()) {
        m_pass.clear();
        return;
    }
    m_matching = matchingOf(m_criteria);
    if (!m_matching.find.utf8.isEmpty() && !m_matching.find.hasZero)
        ensureFindTexts(m_matching);
    const bool fromShown = onlyNarrowing && int(m_pass.size()) == count;
    if (!fromShown)
        m_pass.assign(count, 1);
    for (int row = 0; row < count; ++row) {
        if (m_pass[row])
            m_pass[row] = matches(row);
    }
}

// ---------------------------------------------------------------- the engine's view

namespace {

QVariant keyValue(quint8 kind, double number, const QByteArray &text)
{
    // The engine orders Null, then numbers, then texts by their bytes: as Key orders them.
    switch (kind) {
    case 1:
        return QVariant(number);
    case 2:
        return QVariant(text);
    default:
        return {};
    }
}

QString quotedName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

bool GridRowsModel::pushedDown() const
{
    const db::Dataset *rows = dataset();
    return rows && rows->showsView();
}

QString GridRowsModel::keyTerm(int level, int column) const
{
    const db::Dataset *rows = dataset();
    return QStringLiteral("%1Key(%2, %3)")
        .arg(m_functionName)
        .arg(level)
        .arg(quotedName(rows->fieldName(fieldOf(column))));
}

db::Dataset::View GridRowsModel::viewOf(const db::ViewCriteria &criteria) const
{
    const db::Dataset *rows = dataset();
    db::Dataset::View view;
    if (criteria.narrows()) {
        // The fields the find text and the filters read, each passed once.
        QStringList fields;
        const Matching matching = matchingOf(criteria);
        const auto pass = [&](int field) {
            const QString name = quotedName(rows->fieldName(field));
            if (field >= 0 && !fields.contains(name))
                fields << name;
        };
        for (const auto &found : matching.findColumns)
            pass(found.second);
        for (const auto &filtered : matching.filterColumns)
            pass(filtered.second);
        view.where = QStringLiteral("%1Pass(%2)").arg(m_functionName,
                                                      fields.join(QStringLiteral(", ")));
    }
    int level = 0;
    for (const QString &field : criteria.groupFields) {
        const int column = columnOfField(field);
        if (column >= 0 && fieldOf(column) >= 0)
            view.order << keyTerm(level++, column);
    }
    view.groups = level;
    if (!criteria.sort.empty()) {
        const int column = columnOfField(criteria.sort.front().field);
        if (column >= 0 && fieldOf(column) >= 0)
            view.order << keyTerm(-1, column)
                              + (criteria.sort.front().descending ? QStringLiteral(" Desc")
                                                                  : QString());
    }
    return view;
}

void GridRowsModel::addFunctions()
{
    db::Dataset *rows = dataset();
    db::Connection *conn = rows ? rows->windowConnection() : nullptr;
    if (!conn)
        return;
    if (m_functionsOn && m_functionsOn != conn)
        removeFunctions();
    m_functionsOn = conn;
    // What the view was made of, kept as it was: blocks of the view read later match as the
    // first read did, whatever the criteria are by then.
    struct Made
    {
        Matching matching;
        std::vector<int> argOfField; // by dataset field, -1 when not passed
        std::vector<int> groupColumns;
        int sortColumn = -1;
    };
    auto made = std::make_shared<Made>();
    made->matching = matchingOf(m_criteria);
    made->argOfField.assign(size_t(std::max(rows->fieldCount(), 0)), -1);
    int arg = 0;
    const auto pass = [&](int field) {
        if (field >= 0 && field < int(made->argOfField.size()) && made->argOfField[field] < 0)
            made->argOfField[field] = arg++;
    };
    for (const auto &found : made->matching.findColumns)
        pass(found.second);
    for (const auto &filtered : made->matching.filterColumns)
        pass(filtered.second);
    for (const QString &field : m_criteria.groupFields) {
        const int column = columnOfField(field);
        if (column >= 0 && fieldOf(column) >= 0)
            made->groupColumns.push_back(column);
    }
    if (!m_criteria.sort.empty())
        made->sortColumn = columnOfField(m_criteria.sort.front().field);

    conn->addFunction(m_functionName + QStringLiteral("Pass"),
                      [this, made](std::span<const db::PackedRow::Cell> args) {
                          const CellOf cellOf = [&](int field) {
                              CellValue at;
                              const int i = field >= 0 && field < int(made->argOfField.size())
                                                ? made->argOfField[field]
                                                : -1;
                              if (i >= 0 && i < int(args.size())) {
                                  at.cell = args[size_t(i)];
                                  at.hasCell = true;
                              }
                              return at;
                          };
                          return QVariant(matchesFind(made->matching, cellOf)
                                          && matchesFilters(made->matching, cellOf));
                      });
    conn->addFunction(m_functionName + QStringLiteral("Key"),
                      [this, made](std::span<const db::PackedRow::Cell> args) {
                          if (args.size() != 2)
                              return QVariant();
                          const int level = int(args[0].integer);
                          CellValue at;
                          at.cell = args[1];
                          at.hasCell = true;
                          Key key;
                          if (level < 0 && made->sortColumn >= 0)
                              key = sortKeyOf(made->sortColumn, at);
                          else if (level >= 0 && level < int(made->groupColumns.size()))
                              key = groupKeyOf(made->groupColumns[size_t(level)], at);
                          return keyValue(key.kind, key.number, key.text);
                      });
}

void GridRowsModel::removeFunctions()
{
    if (!m_functionsOn)
        return;
    m_functionsOn->removeFunction(m_functionName + QStringLiteral("Pass"));
    m_functionsOn->removeFunction(m_functionName + QStringLiteral("Key"));
    m_functionsOn = nullptr;
}

void GridRowsModel::applyView()
{
    m_viewStale = false;
    m_viewReadScheduled = false;
    db::Dataset *rows = dataset();
    if (!rows)
        return;
    // Until the list has been read once its fields are not known: the view waits for them.
    if (rows->fieldCount() == 0) {
        m_viewStale = true;
        rows->setView({});
        return;
    }
    m_viewCriteria = m_criteria;
    const db::Dataset::View view = viewOf(m_criteria);
    if (!view.isEmpty())
        addFunctions();
    rows->setView(view);
    m_pass.clear();
    m_orderValid = false;
    if (!rows->isActive()) {
        onSourceReset();
        return;
    }
    // Read again: the rows come as the view gives them, and the model is laid out anew. The
    // current record stays current where the view still holds it, as over rows held whole;
    // a list still on its first row stays there.
    const QString keyField = rows->windowKeyField();
    const QVariant key = rows->currentRow() > 0 && !keyField.isEmpty() ? rows->value(keyField)
                                                                       : QVariant();
    rows->rereadWindow();
    if (!isNull(key)) {
        const int row = rows->rowOfKey(key);
        if (row >= 0)
            rows->moveTo(row);
    }
}

bool GridRowsModel::viewMoves(int row) const
{
    const db::Dataset *rows = dataset();
    const QByteArray *asRead = rows->rowAsRead(row);
    if (!asRead)
        return true; // a row added here, or one whose values as read are gone
    const auto before = [asRead](int field) {
        CellValue at;
        at.cell = db::PackedRow::cell(*asRead, field);
        at.hasCell = true;
        return at;
    };
    const auto now = [this, row](int field) { return cellAt(row, field); };
    const db::ViewCriteria &criteria = m_viewCriteria;
    if (criteria.narrows()) {
        const Matching matching = matchingOf(criteria);
        if ((matchesFind(matching, before) && matchesFilters(matching, before))
            != (matchesFind(matching, now) && matchesFilters(matching, now)))
            return true;
    }
    for (const QString &name : criteria.groupFields) {
        const int column = columnOfField(name);
        const int field = fieldOf(column);
        if (field >= 0 && !(groupKeyOf(column, before(field)) == groupKeyOf(column, now(field))))
            return true;
    }
    if (!criteria.sort.empty()) {
        const int column = columnOfField(criteria.sort.front().field);
        const int field = fieldOf(column);
        if (field >= 0 && !(sortKeyOf(column, before(field)) == sortKeyOf(column, now(field))))
            return true;
    }
    // A group's sums are the engine's: a summed value changed in a group is read again.
    if (!criteria.groupFields.isEmpty()) {
        for (const int column : m_sumColumns) {
            const int field = fieldOf(column);
            if (field >= 0 && before(field).get() != now(field).get())
                return true;
        }
    }
    return false;
}

void GridRowsModel::scheduleViewRead()
{
    if (m_viewReadScheduled)
        return;
    m_viewReadScheduled = true;
    // After the handler that wrote the row, as the rows held are laid out again after it.
    QTimer::singleShot(0, this, [this] {
        if (!m_viewReadScheduled || !m_viewStale)
            return;
        m_viewReadScheduled = false;
        if (editingRow() >= 0 || !dataset() || !dataset()->canShowView())
            return;
        applyView();
    });
}

void GridRowsModel::buildPushedEntries()
{
    const db::Dataset *rows = dataset();
    const int count = rows->rowCount();
    const int inserting = insertingRow();
    const int engineRows = inserting >= 0 ? count - 1 : count;
    m_groupColumns.clear();
    QStringList terms;
    for (const QString &field : m_viewCriteria.groupFields) {
        const int column = columnOfField(field);
        if (column >= 0 && fieldOf(column) >= 0) {
            terms << keyTerm(int(m_groupColumns.size()), column);
            m_groupColumns.push_back(column);
        }
    }
    const int levels = int(m_groupColumns.size());
    std::vector<db::Dataset::WindowSum> sums;
    for (size_t i = 0; i < m_sumColumns.size(); ++i) {
        const GridColumn &column = m_columns[m_sumColumns[i]];
        sums.push_back({column.field, sumKind(i), 0, 0, 0,
                        column.footer == GridColumn::Footer::Count});
    }
    const std::vector<std::vector<QVariant>> leaves =
        levels > 0 ? rows->viewGroups(terms, sums) : std::vector<std::vector<QVariant>>();
    const auto keyOf = [](const QVariant &value) {
        Key key;
        if (isNull(value))
            return key;
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong) {
            key.kind = 1;
            key.number = value.toDouble();
        } else {
            key.kind = 2;
            key.text = value.toString().toUtf8();
        }
        return key;
    };
    std::vector<int> open;
    const auto closeTo = [&](int level) { closeGroups(open, level); };
    const auto addRows = [&](int first, int end, int level) {
        for (int row = first; row < end; ++row) {
            m_proxyOf[row] = int(m_entries.size());
            m_entries.push_back({Kind::Data, level, row});
            m_positionOf[row] = int(m_shown.size());
            m_shown.push_back(row);
        }
    };
    m_entries.reserve(size_t(count) + leaves.size() * 2 * size_t(levels) + 2);
    m_shown.reserve(size_t(count));
    int row = 0;
    for (const std::vector<QVariant> &leaf : leaves) {
        int same = 0;
        while (same < int(open.size()) && m_groups[open[same]].key == keyOf(leaf[same]))
            ++same;
        closeTo(same);
        for (int level = same; level < levels; ++level) {
            Group group;
            group.level = level;
            group.key = keyOf(leaf[level]);
            group.firstRow = row;
            group.sums.assign(m_sumColumns.size(), Sum());
            m_groups.push_back(std::move(group));
            open.push_back(int(m_groups.size()) - 1);
            m_entries.push_back({Kind::GroupCaption, level, open.back()});
        }
        // Rows written at another desk since the list was read are not among those held.
        const int size = int(std::clamp<qint64>(leaf[levels].toLongLong(), 0, engineRows - row));
        for (const int group : open) {
            Group &into = m_groups[group];
            into.rows += size;
            for (size_t i = 0; i < sums.size(); ++i) {
                const QVariant &value = leaf[size_t(levels) + 1 + i];
                Sum &sum = into.sums[i];
                if (sums[i].counted)
                    sum.count += int(value.toLongLong());
                else if (sums[i].kind == db::Dataset::SumKind::Real)
                    sum.approx += value.toDouble();
                else
                    sum.exact += value.toLongLong();
            }
        }
        addRows(row, row + size, levels);
        row += size;
    }
    // Rows held beyond the groups (none, unless the table changed since it was read).
    addRows(row, engineRows, levels);
    closeTo(0);
    if (inserting >= 0)
        addRows(inserting, inserting + 1, 0);
    m_shownInserting = inserting;
}

// ---------------------------------------------------------------- order and groups

void GridRowsModel::computeOrder()
{
    m_orderValid = true;
    m_groupColumns.clear();
    for (const QString &field : m_criteria.groupFields) {
        const int column = columnOfField(field);
        if (column >= 0)
            m_groupColumns.push_back(column);
    }
    m_sortColumn = -1;
    bool descending = false;
    if (!m_criteria.sort.empty()) {
        m_sortColumn = columnOfField(m_criteria.sort.front().field);
        descending = m_criteria.sort.front().descending;
    }
    m_order.clear();
    m_groupKeys.clear();
    m_sortKeys.clear();
    const db::Dataset *rows = dataset();
    const int count = rows ? rows->rowCount() : 0;
    if (m_groupColumns.empty() && m_sortColumn < 0)
        return;
    m_groupKeys.resize(m_groupColumns.size());
    for (size_t level = 0; level < m_groupColumns.size(); ++level) {
        m_groupKeys[level].resize(count);
        for (int row = 0; row < count; ++row)
            m_groupKeys[level][row] = groupKey(m_groupColumns[level], row);
    }
    if (m_sortColumn >= 0) {
        m_sortKeys.resize(count);
        for (int row = 0; row < count; ++row)
            m_sortKeys[row] = sortKey(m_sortColumn, row);
    }
    m_order.resize(count);
    for (int row = 0; row < count; ++row)
        m_order[row] = row;
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        for (const std::vector<Key> &keys : m_groupKeys) {
            if (keys[a] < keys[b])
                return true;
            if (keys[b] < keys[a])
                return false;
        }
        if (m_sortKeys.empty())
            return false;
        return descending ? m_sortKeys[b] < m_sortKeys[a] : m_sortKeys[a] < m_sortKeys[b];
    });
}

void GridRowsModel::closeGroups(std::vector<int> &open, int level)
{
    while (int(open.size()) > level) {
        if (!m_sumColumns.empty())
            m_entries.push_back({Kind::GroupFooter, int(open.size()) - 1, open.back()});
        open.pop_back();
    }
}

void GridRowsModel::buildEntries()
{
    m_entries.clear();
    m_shown.clear();
    m_groups.clear();
    m_sumsValid = false;
    const db::Dataset *rows = dataset();
    const int count = rows ? rows->rowCount() : 0;
    m_proxyOf.assign(count, -1);
    m_positionOf.assign(count, -1);
    if (count == 0)
        return;
    if (pushedDown()) {
        buildPushedEntries();
        return;
    }
    if (m_viewStale) {
        // The engine is about to give the rows of the criteria: until then they show as read.
        for (int row = 0; row < count; ++row) {
            m_proxyOf[row] = int(m_entries.size());
            m_entries.push_back({Kind::Data, 0, row});
            m_positionOf[row] = int(m_shown.size());
            m_shown.push_back(row);
        }
        m_shownInserting = insertingRow();
        return;
    }
    // A list read whole, or one whose criteria the engine cannot work out (a copy in memory,
    // or edits held for a later write): sorted, narrowed and grouped over all its rows.
    if (!m_criteria.sort.empty() || !m_criteria.groupFields.isEmpty() || m_criteria.narrows())
        rows->fetchAll();
    if (!m_orderValid)
        computeOrder();
    if (int(m_pass.size()) != count && m_criteria.narrows())
        computePass(false);

    const int inserting = insertingRow();
    const int levels = int(m_groupKeys.size());
    std::vector<int> open;
    const auto closeTo = [&](int level) { closeGroups(open, level); };
    m_entries.reserve(count + 16);
    m_shown.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int row = m_order.empty() ? i : m_order[i];
        if (row == inserting || !passes(row))
            continue;
        int same = 0;
        while (same < int(open.size()) && m_groups[open[same]].key == m_groupKeys[same][row])
            ++same;
        closeTo(same);
        for (int level = same; level < levels; ++level) {
            Group group;
            group.level = level;
            group.key = m_groupKeys[level][row];
            group.firstRow = row;
            m_groups.push_back(std::move(group));
            open.push_back(int(m_groups.size()) - 1);
            m_entries.push_back({Kind::GroupCaption, level, open.back()});
        }
        for (int group : open)
            ++m_groups[group].rows;
        m_proxyOf[row] = int(m_entries.size());
        m_entries.push_back({Kind::Data, levels, row});
        m_positionOf[row] = int(m_shown.size());
        m_shown.push_back(row);
    }
    closeTo(0);
    if (inserting >= 0 && inserting < count) {
        m_proxyOf[inserting] = int(m_entries.size());
        m_entries.push_back({Kind::Data, 0, inserting});
        m_positionOf[inserting] = int(m_shown.size());
        m_shown.push_back(inserting);
    }
    m_shownInserting = inserting;
}

void GridRowsModel::ensureSums() const
{
    if (m_sumsValid)
        return;
    m_sumsValid = true;
    const db::Dataset *rows = dataset();
    const size_t columns = m_sumColumns.size();
    m_totals.assign(columns, Sum());
    // The engine gave each group's sums with the groups.
    const bool pushed = pushedDown();
    if (!pushed) {
        for (Group &group : m_groups)
            group.sums.assign(columns, Sum());
    }
    if (!rows || columns == 0)
        return;
    if (windowTotals() || pushed)
        return;
    std::vector<int> fields(columns);
    for (size_t i = 0; i < columns; ++i)
        fields[i] = fieldOf(m_sumColumns[i]);
    std::vector<int> open;
    for (const Entry &entry : m_entries) {
        if (entry.kind == Kind::GroupCaption) {
            open.resize(entry.level);
            open.push_back(entry.index);
            continue;
        }
        if (entry.kind == Kind::GroupFooter)
            continue;
        for (size_t i = 0; i < columns; ++i) {
            if (fields[i] < 0)
                continue;
            const Sum add = sumOf(i, rows->valueAt(entry.index, fields[i]));
            const auto accumulate = [&add](Sum &sum) {
                sum.exact += add.exact;
                sum.approx += add.approx;
                sum.count += add.count;
            };
            accumulate(m_totals[i]);
            // The new row typed last stands outside the groups until it is posted.
            if (entry.level > 0) {
                for (int group : open)
                    accumulate(m_groups[group].sums[i]);
            }
        }
    }
}

GridRowsModel::Sum GridRowsModel::sumOf(size_t sumIndex, const QVariant &value) const
{
    Sum add;
    add.count = isNull(value) ? 0 : 1;
    switch (m_columns[m_sumColumns[sumIndex]].editor) {
    case Editor::Money:
        add.exact = Money::fromStored(value).minor();
        break;
    case Editor::Integer:
        add.exact = db::SqlValue::toInt(value);
        break;
    default:
        add.approx = db::SqlValue::toDouble(value);
        break;
    }
    return add;
}

db::Dataset::SumKind GridRowsModel::sumKind(size_t sumIndex) const
{
    switch (m_columns[m_sumColumns[sumIndex]].editor) {
    case Editor::Money:
        return db::Dataset::SumKind::Minor;
    case Editor::Integer:
        return db::Dataset::SumKind::Whole;
    default:
        return db::Dataset::SumKind::Real;
    }
}

void GridRowsModel::askWindowSums()
{
    db::Dataset *rows = dataset();
    if (!rows)
        return;
    std::vector<db::Dataset::WindowSum> sums;
    for (size_t i = 0; i < m_sumColumns.size(); ++i) {
        const GridColumn &column = m_columns[m_sumColumns[i]];
        sums.push_back({column.field, sumKind(i), 0, 0, 0,
                        column.footer == GridColumn::Footer::Count});
    }
    rows->setWindowSums(sums);
}

bool GridRowsModel::windowTotals() const
{
    const db::Dataset *rows = dataset();
    if (!rows->isWindowed() || (!pushedDown() && (!m_groups.empty() || !m_pass.empty())))
        return false;
    // The engine's sums over the rows as read, then the rows changed here since: exact as the
    // rows themselves would add.
    const std::vector<db::Dataset::WindowSum> &read = rows->windowSums();
    std::vector<int> fields(m_sumColumns.size());
    for (size_t i = 0; i < m_sumColumns.size(); ++i) {
        const QString &field = m_columns[m_sumColumns[i]].field;
        const auto found = std::find_if(read.begin(), read.end(), [&](const auto &sum) {
            return sum.field.compare(field, Qt::CaseInsensitive) == 0 && sum.kind == sumKind(i)
                   && sum.counted
                          == (m_columns[m_sumColumns[i]].footer == GridColumn::Footer::Count);
        });
        if (found == read.end())
            return false;
        m_totals[i].exact = found->exact;
        m_totals[i].approx = found->approx;
        m_totals[i].count = int(found->count);
        fields[i] = rows->fieldIndex(field);
    }
    for (const db::Dataset::WindowChange &change : rows->windowChanges()) {
        for (size_t i = 0; i < m_sumColumns.size(); ++i) {
            Sum &total = m_totals[i];
            if (change.row >= 0) {
                const Sum now = sumOf(i, rows->valueAt(change.row, fields[i]));
                total.exact += now.exact;
                total.approx += now.approx;
                total.count += now.count;
            }
            if (!change.asRead.isEmpty()) {
                const Sum before = sumOf(i, db::PackedRow::value(change.asRead, fields[i]));
                total.exact -= before.exact;
                total.approx -= before.approx;
                total.count -= before.count;
            }
        }
    }
    return true;
}

QString GridRowsModel::sumText(int sumIndex, const Sum &sum) const
{
    const GridColumn &column = m_columns[m_sumColumns[sumIndex]];
    if (column.footer == GridColumn::Footer::Count)
        return QString::number(sum.count);
    switch (column.editor) {
    case Editor::Money:
        return Money::fromMinor(sum.exact).displayText();
    case Editor::Integer:
        return QString::number(sum.exact);
    default:
        return db::DatasetModel::displayText(QVariant(double(sum.approx)));
    }
}

QString GridRowsModel::totalText(int column) const
{
    const auto found = std::find(m_sumColumns.begin(), m_sumColumns.end(), column);
    if (found == m_sumColumns.end())
        return {};
    ensureSums();
    const int index = int(found - m_sumColumns.begin());
    return index < int(m_totals.size()) ? sumText(index, m_totals[index]) : QString();
}

QString GridRowsModel::footerText(int row, int column) const
{
    if (kind(row) != Kind::GroupFooter)
        return {};
    const auto found = std::find(m_sumColumns.begin(), m_sumColumns.end(), column);
    if (found == m_sumColumns.end())
        return {};
    ensureSums();
    const Group &group = m_groups[m_entries[row].index];
    return sumText(int(found - m_sumColumns.begin()), group.sums[found - m_sumColumns.begin()]);
}

QString GridRowsModel::captionText(int row) const
{
    if (kind(row) != Kind::GroupCaption)
        return {};
    const Group &group = m_groups[m_entries[row].index];
    const int column = m_groupColumns[group.level];
    QString value = cellText(group.firstRow, column);
    if (value.isEmpty())
        value = QStringLiteral("(blank)");
    return QStringLiteral("%1: %2 (%3)").arg(m_columns[column].caption, value).arg(group.rows);
}

// ---------------------------------------------------------------- relayout

void GridRowsModel::resetCaches()
{
    m_pass.clear();
    m_orderValid = false;
    m_pendingRows.clear();
    m_textCache.clear();
    m_findTexts = FindTexts();
}

void GridRowsModel::relayout()
{
    m_relayoutScheduled = false;
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<int, int>> rowsBefore; // dataset row, column
    rowsBefore.reserve(before.size());
    for (const QModelIndex &index : before) {
        const bool data = index.isValid() && index.row() < int(m_entries.size())
                          && m_entries[index.row()].kind == Kind::Data;
        rowsBefore.emplace_back(data ? m_entries[index.row()].index : -1, index.column());
    }
    buildEntries();
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto &[row, column] : rowsBefore) {
        const int shownAt = row >= 0 && row < int(m_proxyOf.size()) ? m_proxyOf[row] : -1;
        after.append(shownAt >= 0 ? index(shownAt, column) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void GridRowsModel::scheduleRelayout()
{
    if (m_relayoutScheduled)
        return;
    m_relayoutScheduled = true;
    // After the handler that changed the row: a post often runs inside a click on another row.
    QTimer::singleShot(0, this, [this] {
        if (m_relayoutScheduled)
            relayout();
    });
}

void GridRowsModel::onSourceReset()
{
    // A list opened after the criteria were set reads their view once it knows its fields.
    const db::Dataset *rows = dataset();
    if (rows && rows->isActive() && !pushedDown() && rows->view().isEmpty()
        && !rows->cachedUpdates() && rows->canShowView()
        && rows->fieldCount() > 0 && !viewOf(m_criteria).isEmpty()) {
        m_viewStale = true;
        scheduleViewRead();
    }
    beginResetModel();
    resetCaches();
    buildEntries();
    endResetModel();
}

void GridRowsModel::recheckRow(int row)
{
    const db::Dataset *rows = dataset();
    if (!rows || row < 0 || row >= rows->rowCount())
        return;
    if (pushedDown()) {
        // A row written that moves, joins or leaves a group, or changes a group's sums: the
        // engine says where it goes.
        if (viewMoves(row)) {
            m_viewStale = true;
            scheduleViewRead();
        }
        return;
    }
    bool moves = false;
    if (!m_pass.empty() && row < int(m_pass.size())) {
        const char now = matches(row);
        moves = now != m_pass[row];
        m_pass[row] = now;
    }
    if (m_orderValid) {
        for (size_t level = 0; level < m_groupKeys.size(); ++level) {
            Key key = groupKey(m_groupColumns[level], row);
            if (!(key == m_groupKeys[level][row])) {
                m_groupKeys[level][row] = std::move(key);
                moves = true;
            }
        }
        if (!m_sortKeys.empty()) {
            Key key = sortKey(m_sortColumn, row);
            if (!(key == m_sortKeys[row])) {
                m_sortKeys[row] = std::move(key);
                moves = true;
            }
        }
        if (moves)
            m_orderValid = false;
    }
    if (moves || row == m_shownInserting)
        scheduleRelayout();
}

void GridRowsModel::onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                        const QList<int> &roles)
{
    m_sumsValid = false;
    const int editing = editingRow();
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        if (row >= 0 && row < int(m_findTexts.changed.size()))
            m_findTexts.changed[size_t(row)] = 1;
        if (row == editing) {
            if (std::find(m_pendingRows.begin(), m_pendingRows.end(), row) == m_pendingRows.end())
                m_pendingRows.push_back(row);
        } else {
            recheckRow(row);
        }
        const int shownAt = row < int(m_proxyOf.size()) ? m_proxyOf[row] : -1;
        if (shownAt >= 0)
            Q_EMIT dataChanged(index(shownAt, topLeft.column()),
                               index(shownAt, bottomRight.column()), roles);
    }
    if (!m_groups.empty() && !m_entries.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_entries.size()) - 1, columnCount() - 1),
                           {Qt::DisplayRole});
}

void GridRowsModel::onDatasetStateChanged()
{
    if (editingRow() >= 0)
        return;
    for (const int row : std::exchange(m_pendingRows, {}))
        recheckRow(row);
    if (m_viewStale)
        scheduleViewRead();
    else if (m_shownInserting >= 0)
        scheduleRelayout();
}

// ---------------------------------------------------------------- sorting

int GridRowsModel::sortColumn() const
{
    return m_criteria.sort.empty() ? -1 : columnOfField(m_criteria.sort.front().field);
}

Qt::SortOrder GridRowsModel::sortOrder() const
{
    return !m_criteria.sort.empty() && m_criteria.sort.front().descending ? Qt::DescendingOrder
                                                                          : Qt::AscendingOrder;
}

void GridRowsModel::sort(int column, Qt::SortOrder order)
{
    db::ViewCriteria criteria = m_criteria;
    criteria.sort.clear();
    if (column >= 0 && column < int(m_columns.size()))
        criteria.sort.push_back({m_columns[column].field, order == Qt::DescendingOrder});
    setCriteria(criteria);
}

// ---------------------------------------------------------------- the model

int GridRowsModel::shownPosition(int sourceRow) const
{
    return sourceRow >= 0 && sourceRow < int(m_positionOf.size()) ? m_positionOf[sourceRow] : -1;
}

GridRowsModel::Kind GridRowsModel::kind(int row) const
{
    return row >= 0 && row < int(m_entries.size()) ? m_entries[row].kind : Kind::Data;
}

int GridRowsModel::level(int row) const
{
    return row >= 0 && row < int(m_entries.size()) ? m_entries[row].level : 0;
}

QModelIndex GridRowsModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!m_source || !proxyIndex.isValid() || proxyIndex.row() >= int(m_entries.size()))
        return {};
    const Entry &entry = m_entries[proxyIndex.row()];
    return entry.kind == Kind::Data ? m_source->index(entry.index, proxyIndex.column())
                                    : QModelIndex();
}

QModelIndex GridRowsModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.row() >= int(m_proxyOf.size()))
        return {};
    const int row = m_proxyOf[sourceIndex.row()];
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QModelIndex GridRowsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= int(m_entries.size()) || column < 0
        || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex GridRowsModel::parent(const QModelIndex &) const
{
    return {};
}

int GridRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int GridRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->columnCount();
}

QVariant GridRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_entries.size()))
        return {};
    const Entry &entry = m_entries[index.row()];
    if (role == KindRole)
        return int(entry.kind);
    if (role == LevelRole)
        return entry.level;
    switch (entry.kind) {
    case Kind::Data:
        return m_source->data(mapToSource(index), role);
    case Kind::GroupCaption:
        return role == Qt::DisplayRole && index.column() == 0 ? captionText(index.row())
                                                              : QVariant();
    case Kind::GroupFooter:
        return role == Qt::DisplayRole ? footerText(index.row(), index.column()) : QVariant();
    }
    return {};
}

QVariant GridRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return {}; // the row indicator draws its own marks
    return m_source ? m_source->headerData(section, orientation, role) : QVariant();
}

Qt::ItemFlags GridRowsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || kind(index.row()) != Kind::Data)
        return Qt::NoItemFlags;
    return m_source->flags(mapToSource(index));
}
