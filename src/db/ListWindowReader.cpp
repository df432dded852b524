/*
 * Reads a memory Dataset's list in blocks of rows as they are shown. fetch counts the rows once,
 * works out the wanted sums and the highest key, and makes one pending Row per place. fetchBlock
 * later fills the block around a place through readRows. While the database is as it was at open,
 * blocks are read by Limit and Offset. Once anything was written, or when a view is shown on a
 * keyed list, rows are read by the keys held per place in m_w.keys. Rows removed here stay in the
 * sorted m_w.removed and keep their places, and storeIndexOfPlace maps a place to its index in
 * m_ds.m_rows by skipping them.
 */
#include "ListWindowReader.h"
#include "Connection.h"
#include "DbError.h"
#include "KeyParts.h"
#include "PackedRow.h"
#include "SideBySide.h"
#include "SortedParts.h"
#include "SqlValue.h"
#include "Statement.h"

#include <sqlite3.h>

#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <unordered_set>

namespace db {

namespace {

// Rows per block: fetchBlock reads the block that holds a place, e.g. place 600 is in block 2,
// places 512..767.
constexpr int kBlockRows = 256;
// Blocks read one after another: past this many the whole rest is read in one pass, which costs
// less than reading it block by block.
constexpr int kSequentialBlocks = 8;

// Names of the parameters bound beside the list's own: the key cap of a read, and the Limit and
// Offset of a block.
const QString kWindowKey = QStringLiteral("dataset_window_key");
const QString kWindowRows = QStringLiteral("dataset_window_rows");
const QString kWindowOffset = QStringLiteral("dataset_window_offset");

// What tells whether the database changed: the engine's count of commits by other connections,
// and of rows changed through this one.
std::pair<qint64, qint64> changeMarks(Connection &conn)
{
    // Compared with m_w.openedAt, which fetch takes: any difference means places may no longer
    // match the engine's Offset, so readRows switches to reading by key.
    return {conn.commitsByOthers(), qint64(sqlite3_total_changes64(conn.handle()))};
}

// The engine's aggregate for one wanted sum over the quoted field: MoneySum for Minor; for Whole
// an integer sum that coalesce turns into 0 over no rows; total() for Real and any other kind.
QString sumExpression(const Dataset::WindowSum &sum)
{
    const QString quoted = QLatin1Char('"') + sum.field + QLatin1Char('"');
    switch (sum.kind) {
    case Dataset::SumKind::Minor:
        return QStringLiteral("MoneySum(%1)").arg(quoted);
    case Dataset::SumKind::Whole:
        return QStringLiteral("coalesce(sum(cast(%1 As Integer)),0)").arg(quoted);
    case Dataset::SumKind::Real:
        break;
    }
    return QStringLiteral("total(%1)").arg(quoted);
}

} // namespace

ListWindowReader::~ListWindowReader() = default;

// Empties the window's state but keeps the sums asked for, so the next fetch reads them again. The
// queued missed-rows connection is dropped first, so it does not fire on a window that was reset.
void ListWindowReader::reset()
{
    QObject::disconnect(m_w.missedConnection);
    std::vector<WindowSum> wanted = std::move(m_w.wantedSums);
    m_w = Window{};
    m_w.wantedSums = std::move(wanted);
}

// Only a memory dataset with a connection is loaded this way; anything else throws DbError. fetch
// leaves every row pending, so the visible list is built over unread rows and the cursor is put on
// the first. When the count is zero there is no current row and both bof and eof are set.
void ListWindowReader::load(Connection *conn, const QString &sql, const Params &params,
                            const ListWindow &window)
{
    if (!m_ds.m_memory || !conn)
        throw DbError(QStringLiteral("Only a memory table is loaded from a window."));
    m_ds.m_sql = sql;
    m_ds.m_params = params;
    m_w.setup = window;
    fetch(*conn);
    m_ds.m_editRow = -1;
    m_ds.rebuildVisible();
    m_ds.m_current = m_ds.m_visible.empty() ? -1 : 0;
    m_ds.m_bof = m_ds.m_eof = m_ds.m_visible.empty();
}

// A view can be shown only on a windowed list that can still read (a memory one needs its
// connection) and whose SQL has an Order By part.
bool ListWindowReader::canShowView() const
{
    return isWindowed() && (!m_ds.m_memory || m_w.conn)
           && !ViewQuery::splitOrder(m_ds.m_sql).second.isEmpty();
}

// Reads the list again while keeping what was changed here. fetch empties every row, so the rows
// made here (windowIndex below 0) and the rows holding values rather than a packed read are copied
// first. Each is then dropped if it was stored, kept to replace its row by key, or carried to the
// end as a changed row.
void ListWindowReader::rereadWindow()
{
    if (!isWindowed())
        return;
    if (!m_ds.m_memory) {
        m_ds.refresh();
        return;
    }
    if (!m_w.conn)
        return;
    // An edit or insert in progress is cancelled, since fetch replaces the row it works on.
    if (m_ds.m_state == Dataset::State::Edit || m_ds.m_state == Dataset::State::Insert)
        m_ds.cancel();
    Connection &conn = *m_w.conn;
    const int keyCol = m_ds.fieldIndex(m_w.setup.keyField);
    const int columns = int(m_ds.m_fields.size());
    // The rows changed or added in the copy, as they are now.
    std::vector<std::vector<QVariant>> held;
    for (const Row &row : m_ds.m_rows) {
        if (row.windowIndex < 0 || (!row.pending() && row.packed.isEmpty()))
            held.push_back(row.values);
    }
    // base is the SQL without its Order By; the held rows are looked up there by their keys.
    const auto [base, order] = ViewQuery::splitOrder(m_ds.m_sql);
    fetch(conn);
    std::vector<std::vector<QVariant>> carried;
    QStringList keys;
    std::unordered_map<qint64, size_t> heldOfKey;
    std::map<size_t, qint64> keyOfHeld; // the rows kept at the end stay in the copy's order
    // Only a held row with a whole, positive key seen for the first time is looked up. A row
    // without a key, with a key below 1, or with a key already taken goes straight to carried.
    for (size_t i = 0; i < held.size(); ++i) {
        bool whole = false;
        const qint64 key = keyCol >= 0 && keyCol < int(held[i].size())
                               ? SqlValue::toInt(held[i][size_t(keyCol)], &whole)
                               : 0;
        if (!whole || key < 1 || heldOfKey.count(key)) {
            carried.push_back(std::move(held[i]));
            continue;
        }
        heldOfKey.emplace(key, i);
        keys << QString::number(key);
    }
    if (!keys.isEmpty()) {
        const QString quotedKey = QLatin1Char('"') + m_w.setup.keyField + QLatin1Char('"');
        const QString inKeys = quotedKey + QStringLiteral(" In (") + keys.join(QLatin1Char(','))
                               + QLatin1Char(')');
        // Rows the list holds as the copy shows them were stored: they follow the view.
        std::unordered_set<qint64> stored;
        {
            // A held row whose every column now equals what the engine gives (nulls matched on
            // their own, values with valuesEqual) was stored since. Its key goes into stored, and
            // the fresh read shows the row.
            Statement statement(conn, QStringLiteral("Select * From (") + base
                                          + QStringLiteral(") Where ") + inKeys);
            statement.bind(m_ds.m_params);
            while (statement.next()) {
                const qint64 key = statement.value(keyCol).toLongLong();
                const auto found = heldOfKey.find(key);
                if (found == heldOfKey.end())
                    continue;
                const std::vector<QVariant> &values = held[found->second];
                bool same = int(values.size()) == columns;
                for (int col = 0; same && col < columns; ++col) {
                    const QVariant now = statement.value(col);
                    same = SqlValue::isNull(now) == SqlValue::isNull(values[size_t(col)])
                           && Dataset::valuesEqual(now, values[size_t(col)], false);
                }
                if (same)
                    stored.insert(key);
            }
        }
        std::unordered_set<qint64> inView;
        {
            const QString &viewWhere = m_ds.m_view.where;
            // With a view shown, its filter joins the key test, so inView holds the held keys the
            // view still keeps.
            const QString where = m_w.viewShown && !viewWhere.isEmpty()
                                      ? QLatin1Char('(') + viewWhere + QStringLiteral(") And ")
                                      : QString();
            Statement statement(conn, QStringLiteral("Select ") + quotedKey
                                          + QStringLiteral(" From (") + base
                                          + QStringLiteral(") Where ") + where + inKeys);
            statement.bind(m_ds.m_params);
            while (statement.next())
                inView.insert(statement.value(0).toLongLong());
        }
        // keyOfHeld orders the held keys by their index in held, so kept and carried rows follow
        // the copy's order rather than the hash map's.
        for (const auto &[key, index] : heldOfKey)
            keyOfHeld.emplace(index, key);
        // A held row that was not stored is kept by key when the view still shows it:
        // takeKeptValues puts its values back when that row's block is read. Otherwise it is
        // carried to the end.
        for (const auto &[index, key] : keyOfHeld) {
            if (stored.count(key))
                continue;
            if (inView.count(key))
                m_w.kept.emplace(key, std::move(held[index]));
            else
                carried.push_back(std::move(held[index]));
        }
    }
    // Carried rows are padded or cut to the new column count and marked Modified, and the dataset
    // is marked as holding changes.
    for (std::vector<QVariant> &values : carried) {
        Row row;
        row.values = std::move(values);
        row.values.resize(size_t(columns));
        row.status = Dataset::RowStatus::Modified;
        m_ds.m_changesHeld = true;
        m_ds.m_rows.push_back(std::move(row));
    }
    m_ds.m_editRow = -1;
    m_ds.rebuildVisible();
    Q_EMIT m_ds.rowsReset();
    // -2 is a place setCurrent is never given, so the call below is never a move to the place
    // already current.
    m_ds.m_current = -2;
    m_ds.setCurrent(m_ds.m_visible.empty() ? -1 : 0, true);
}

// Gives the visible row that holds key. Without a window connection, or for a null key, it uses
// m_ds.find. Otherwise it searches the rows read or made here first. With no rows removed here, it
// then walks the window's SQL for the key's place and maps that place to a store index and then to
// a visible row.
int ListWindowReader::rowOfKey(const QVariant &key) const
{
    if (!isWindowed() || !m_w.conn || SqlValue::isNull(key))
        return m_ds.find(m_w.setup.keyField, key);
    const int keyCol = m_ds.fieldIndex(m_w.setup.keyField);
    if (keyCol < 0)
        return -1;
    // Among the rows read, or made here, first.
    for (int row = 0; row < int(m_ds.m_visible.size()); ++row) {
        const Row &stored = m_ds.m_rows[m_ds.m_visible[row]];
        if (!stored.pending() && Dataset::valuesEqual(stored.get(keyCol), key, false))
            return row;
    }
    // With rows removed here, the place walk below is not used and find searches the rows as held.
    if (!m_w.removed.empty())
        return m_ds.find(m_w.setup.keyField, key);
    Statement statement(*m_w.conn,
                        QStringLiteral("Select \"%1\" From (%2)")
                            .arg(m_w.setup.keyField, windowSql()));
    statement.bind(m_ds.m_params);
    const qint64 wanted = key.toLongLong();
    // place is the row number in the window's SQL. The first match decides: -1 when that place is
    // removed or its row is not visible.
    for (int place = 0; statement.next(); ++place) {
        if (sqlite3_column_int64(statement.handle(), 0) != wanted)
            continue;
        const int index = storeIndexOfPlace(place);
        for (int row = 0; index >= 0 && row < int(m_ds.m_visible.size()); ++row) {
            if (m_ds.m_visible[row] == index)
                return row;
        }
        return -1;
    }
    return -1;
}

// Called when a pending row is read. If rereadWindow kept values for its key, those values replace
// the read, and the packed read moves to asRead so windowChanges can report the row as changed
// from it. Each kept entry is used once and then erased.
void ListWindowReader::takeKeptValues(Row &row)
{
    auto &kept = m_w.kept;
    if (kept.empty())
        return;
    const PackedRow::Cell key = PackedRow::cell(row.packed, m_ds.fieldIndex(m_w.setup.keyField));
    const auto found = kept.find(key.integer);
    // The found entry counts only when the key cell is an integer: a key cell of another type
    // never takes kept values.
    if (key.type != PackedRow::Cell::Type::Integer || found == kept.end())
        return;
    row.asRead = std::move(row.packed);
    row.packed.clear();
    row.values = std::move(found->second);
    row.status = Dataset::RowStatus::Modified;
    m_ds.m_changesHeld = true;
    kept.erase(found);
}

// The view's SQL when composeView built one, else the dataset's own.
QString ListWindowReader::windowSql() const
{
    return m_w.viewShown ? m_w.view.sql : m_ds.m_sql;
}

// One row per group of the terms, ordered by them: the terms' values, the row count, then each
// sum, as a whole number or as a real for an uncounted Real sum. Empty when no view is shown,
// there is no connection, or there are no terms.
std::vector<std::vector<QVariant>>
ListWindowReader::viewGroups(const QStringList &terms, const std::vector<WindowSum> &sums) const
{
    std::vector<std::vector<QVariant>> groups;
    if (!m_w.viewShown || !m_w.conn || terms.isEmpty())
        return groups;
    // Sums match when they are as many and each has the same field (ignoring case), kind and
    // counted flag.
    const auto sameSums = [&sums](const std::vector<WindowSum> &read) {
        if (read.size() != sums.size())
            return false;
        for (size_t i = 0; i < sums.size(); ++i) {
            if (read[i].field.compare(sums[i].field, Qt::CaseInsensitive) != 0
                || read[i].kind != sums[i].kind || read[i].counted != sums[i].counted)
                return false;
        }
        return true;
    };
    // Counted with the keys when the list was read, unless rows were written since.
    if (m_w.groupsRead && terms == m_w.view.groupTerms && sameSums(m_w.sums)
        && m_w.removed.empty() && changeMarks(*m_w.conn) == m_w.openedAt)
        return m_w.groupRows;
    // Otherwise the engine counts the groups: e.g. terms a and b with one counted sum on x give
    // Select a, b, count(*), count("x") <from> Group By 1, 2 Order By 1, 2, grouping and ordering
    // by the terms' places.
    QStringList select = terms;
    select << QStringLiteral("count(*)");
    for (const WindowSum &sum : sums)
        select << (sum.counted ? QStringLiteral("count(\"%1\")").arg(sum.field)
                               : sumExpression(sum));
    QStringList places;
    for (int i = 1; i <= terms.size(); ++i)
        places << QString::number(i);
    const QString byTerms = places.join(QStringLiteral(", "));
    Statement statement(*m_w.conn,
                        QStringLiteral("Select ") + select.join(QStringLiteral(", "))
                            + QLatin1Char(' ') + m_w.view.from + QStringLiteral(" Group By ")
                            + byTerms + QStringLiteral(" Order By ") + byTerms);
    statement.bind(m_ds.m_params);
    while (statement.next()) {
        std::vector<QVariant> group;
        group.reserve(size_t(select.size()));
        for (int col = 0; col < int(terms.size()); ++col)
            group.push_back(statement.value(col));
        int col = int(terms.size());
        // The row count is always stored as a whole number.
        group.push_back(statement.value(col++).toLongLong());
        for (const WindowSum &sum : sums) {
            const QVariant value = statement.value(col++);
            if (sum.counted || sum.kind != Dataset::SumKind::Real)
                group.push_back(value.toLongLong());
            else
                group.push_back(value.toDouble());
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// Builds the view's query from the dataset's SQL, its view and the setup. viewShown stays false
// when that yields no SQL, and the window then reads the plain list.
void ListWindowReader::composeView()
{
    m_w.viewShown = false;
    m_w.view = ViewQuery{};
    if (m_ds.m_view.isEmpty())
        return;
    m_w.view = ViewQuery::of(m_ds.m_sql, m_ds.m_view, m_w.setup);
    m_w.viewShown = !m_w.view.sql.isEmpty();
}

// Opens the list: reads the column names, counts the rows and works out the sums and the highest
// key, then sets every row back to pending in place. With a view shown on a keyed list, the count
// is the number of keys readKeysOfView read. In all other cases it comes from countAndSum, which
// also sums when the keyed read could not sum exactly.
void ListWindowReader::fetch(Connection &conn)
{
    m_w.kept.clear();
    composeView();
    QStringList fields;
    {
        Statement statement(conn, windowSql());
        for (int i = 0; i < statement.columnCount(); ++i)
            fields.append(statement.columnName(i));
    }
    m_w.maxKey = QVariant();
    m_w.keys.clear();
    m_w.placeOfKey.clear();
    const ListWindow &setup = m_w.setup;
    QStringList select{QStringLiteral("count(*)")};
    // Keyed only when the key field is among the query's columns, compared ignoring case. The
    // count select then also takes max of the key, the cap on rows read later.
    const bool keyed = !setup.keyField.isEmpty()
                       && fields.contains(setup.keyField, Qt::CaseInsensitive);
    if (keyed)
        select << QStringLiteral("max(\"%1\")").arg(setup.keyField);
    std::vector<WindowSum> sums;
    // Sums over fields the query no longer gives are dropped. The others start from zero, since
    // the reads below add onto them.
    for (const WindowSum &wanted : m_w.wantedSums) {
        if (!fields.contains(wanted.field, Qt::CaseInsensitive))
            continue;
        sums.push_back(wanted);
        sums.back().exact = 0;
        sums.back().approx = 0;
        sums.back().count = 0;
        select << (wanted.counted ? QStringLiteral("count(\"%1\")").arg(wanted.field)
                                  : sumExpression(wanted));
    }
    qint64 count = 0;
    bool summed = false;
    m_w.groupRows.clear();
    m_w.groupsRead = false;
    if (m_w.viewShown && keyed) {
        summed = readKeysOfView(conn, sums);
        count = qint64(m_w.keys.size());
    }
    // When the keys were read but a sum was not exact, countAndSum sums over the view. Its count
    // is then ignored, as the key count already stands.
    if (!summed) {
        const qint64 counted = countAndSum(conn, select, keyed, sums);
        if (!m_w.viewShown || !keyed)
            count = counted;
    }
    // Change marks as of this open, which readRows, viewGroups and isWindowAsRead compare against.
    m_w.openedAt = changeMarks(conn);
    m_w.keyed = keyed;
    m_w.conn = &conn;
    m_w.sums = std::move(sums);
    m_w.removed.clear();
    m_w.removedAsRead.clear();
    m_w.missed.clear();
    // -2 so that not even block 0 counts as following the last block read.
    m_w.lastBlock = -2;
    m_w.sequentialBlocks = 0;
    m_ds.m_fields = fields;
    // A long list read again keeps the room of its rows, unless it is far shorter now: making
    // that room anew costs more than filling it.
    std::vector<Row> &rows = m_ds.m_rows;
    // e.g. a capacity of 100000 rows and a count of 20000: 20000 is below a quarter, so the vector
    // is freed and grown anew.
    const size_t places = size_t(std::max<qint64>(count, 0));
    if (places < rows.capacity() / 4)
        std::vector<Row>().swap(rows);
    if (rows.size() > places)
        rows.erase(rows.begin() + std::ptrdiff_t(places), rows.end());
    // The rows kept are emptied in place, those of a long list in stretches side by side.
    const size_t kept = rows.size();
    const auto empty = [&rows](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            rows[i] = Row{};
            rows[i].windowIndex = int(i);
        }
    };
    // Below 65536 kept rows the emptying runs as one stretch. Otherwise it runs in
    // SideBySide::threads() stretches, stretch s covering kept*s/n up to kept*(s+1)/n, e.g. 100000
    // rows in 4 give 0..25000, 25000..50000 and so on.
    constexpr size_t kLongList = 65536;
    const size_t stretches = kept < kLongList ? 1 : size_t(SideBySide::threads());
    SideBySide::run(int(stretches), [&empty, kept, stretches](int stretch) {
        empty(kept * size_t(stretch) / stretches, kept * size_t(stretch + 1) / stretches);
    });
    // Rows past those kept are new default rows and only get their place.
    rows.resize(places);
    for (size_t i = kept; i < places; ++i)
        rows[i].windowIndex = int(i);
}

namespace {

// A key cell as a whole number, as the engine reads one.
qint64 wholeOfCell(const PackedRow::Cell &cell)
{
    using Type = PackedRow::Cell::Type;
    // Reals are clamped to the extremes of qint64 before the cast. Texts are trimmed and parsed,
    // and toLongLong gives 0 when the text is no number. Null and other cells give 0.
    switch (cell.type) {
    case Type::Integer:
        return cell.integer;
    case Type::Real:
        return cell.real <= -9.2233720368547758e18 ? LLONG_MIN
               : cell.real >= 9.2233720368547758e18 ? LLONG_MAX
                                                     : qint64(cell.real);
    case Type::Text:
        return cell.bytes.toByteArray().trimmed().toLongLong();
    default:
        break;
    }
    return 0;
}

} // namespace

// The stretches of the table's key in which the view's keys may be read side by side and merged.
// Any case below that cannot be read or merged that way gets one whole part instead.
KeyParts ListWindowReader::partsOfView(Connection &conn) const
{
    const ListWindow &setup = m_w.setup;
    // One part over everything: its condition is empty, so its reader runs the statement
    // unnarrowed.
    const KeyParts whole = KeyParts::evenly(0, 0, 1);
    // Within a transaction the reads aside would all run on conn, one after another; a view
    // calling a function that works only on conn's thread cannot be read aside at all.
    if (setup.table.isEmpty() || conn.inTransaction() || !conn.runsAside(m_w.view.sql))
        return whole;
    const KeyParts parts = KeyParts::of(conn, setup.table, setup.keyField);
    if (parts.count() == 1)
        return parts;
    // The parts are merged comparing texts by their bytes: a collation in the list's query or
    // in the file's tables could order them otherwise.
    if (m_w.view.sql.contains(QStringLiteral("collate"), Qt::CaseInsensitive)
        || conn.scalar(QStringLiteral("Select count(*) From sqlite_master "
                                      "Where sql Like '%collate%'"))
                   .toLongLong()
               > 0)
        return whole;
    // A term whose order termOrder cannot split into an expression gives no column to merge by, so
    // the view is read as one part.
    for (const QString &term : m_w.view.terms) {
        if (ViewQuery::termOrder(term).first.isEmpty())
            return whole;
    }
    return parts;
}

namespace {

// The view's keys in its order with the count and sums, and each group's, as rows are taken
// in that order. A stretch of the rows taken on its own joins the one before it.
class KeysOfView
{
public:
    using Cell = PackedRow::Cell;
    using Type = Cell::Type;
    using WindowSum = Dataset::WindowSum;

    // m_totals starts from the sums as given, which fetch zeroed, and m_lastGroup has one slot per
    // group term. m_sums points at the caller's vector, which must outlive this object.
    KeysOfView(int groups, const std::vector<WindowSum> &sums)
        : m_groups(groups), m_sums(&sums), m_totals(sums), m_lastGroup(size_t(groups))
    {
    }

    // A row: its key, the values of the group terms, the amounts.
    void take(const Cell *cells)
    {
        // Column 0 is the key, read as the engine would read it as a whole number. The highest one
        // becomes the list's key cap.
        keys.push_back(wholeOfCell(cells[0]));
        maxKey = std::max(maxKey, keys.back());
        // A row starts a new group when it is the first one, or when any term differs from the
        // last group's by type or bytes. From the first differing term on, m_lastGroup takes the
        // row's values.
        bool same = !groupRows.empty();
        for (int g = 0; g < m_groups; ++g) {
            const Cell &cell = cells[1 + g];
            const QByteArrayView value = groupBytes(cell);
            if (same && (m_lastGroup[size_t(g)].first != cell.type
                         || m_lastGroup[size_t(g)].second != value))
                same = false;
            if (!same)
                m_lastGroup[size_t(g)] = {cell.type, value.toByteArray()};
        }
        // Closing writes the previous group's count and sums. The new group's row starts with
        // count 0 and null sums, which closeGroup fills. m_firstGroup records the first group's
        // terms for append.
        if (m_groups > 0 && !same) {
            closeGroup();
            if (groupRows.empty())
                m_firstGroup = m_lastGroup;
            m_groupCount = 0;
            std::vector<QVariant> row;
            row.reserve(size_t(m_groups) + 1 + m_sums->size());
            for (int g = 0; g < m_groups; ++g)
                row.push_back(PackedRow::valueOf(cells[1 + g]));
            row.push_back(qint64(0));
            for (size_t i = 0; i < m_sums->size(); ++i)
                row.push_back(QVariant());
            groupRows.push_back(std::move(row));
            m_groupTotals.assign(m_sums->size(), WindowSum());
            for (size_t i = 0; i < m_sums->size(); ++i) {
                m_groupTotals[i].kind = (*m_sums)[i].kind;
                m_groupTotals[i].counted = (*m_sums)[i].counted;
            }
        }
        // The amounts follow the key and the terms: sum i is cell 1 + groups + i.
        for (size_t i = 0; i < m_sums->size(); ++i) {
            const Cell &amount = cells[1 + m_groups + int(i)];
            add(m_totals[i], amount);
            if (m_groups > 0)
                add(m_groupTotals[i], amount);
        }
        ++m_groupCount;
    }

    // Once every row is taken: the last group's row takes its count and sums.
    void finish()
    {
        if (m_groups > 0)
            closeGroup();
    }

    // Joins the finished rows taken after these, a group they both hold made one. Only for sums
    // the order of adding does not change: whole numbers and counts.
    void append(KeysOfView &&after)
    {
        // Keys are joined in order, and the totals' counts and exact sums are added. Real approx
        // is not added, since readKeysOfView splits into several stretches only when no Real sum
        // is asked for.
        keys.insert(keys.end(), after.keys.begin(), after.keys.end());
        maxKey = std::max(maxKey, after.maxKey);
        exact = exact && after.exact;
        for (size_t i = 0; i < m_totals.size(); ++i) {
            m_totals[i].count += after.m_totals[i].count;
            m_totals[i].exact += after.m_totals[i].exact;
        }
        if (after.groupRows.empty())
            return;
        auto first = after.groupRows.begin();
        // When this stretch ends in the group the next one starts with, their rows are made one.
        // E.g. a last group x with count 3 plus a first group x with count 2 gives count 5, and
        // the second row is dropped.
        if (!groupRows.empty() && m_lastGroup == after.m_firstGroup) {
            std::vector<QVariant> &row = groupRows.back();
            for (size_t col = size_t(m_groups); col < row.size(); ++col)
                row[col] = row[col].toLongLong() + (*first)[col].toLongLong();
            ++first;
        }
        groupRows.insert(groupRows.end(), std::make_move_iterator(first),
                         std::make_move_iterator(after.groupRows.end()));
        // The joined stretch now ends where after ended, for the next append.
        m_lastGroup = std::move(after.m_lastGroup);
    }

    const std::vector<WindowSum> &totals() const { return m_totals; }

    std::vector<qint64> keys;
    qint64 maxKey = LLONG_MIN;
    std::vector<std::vector<QVariant>> groupRows; // as viewGroups() gives them
    bool exact = true; // false once a sum is not the engine's exactly

private:
    // Integers and reals are compared by their raw bytes, and their type is compared beside them,
    // so 1 and 1.0 are different groups. Null has no bytes.
    static QByteArrayView groupBytes(const Cell &cell)
    {
        if (cell.type == Type::Integer)
            return QByteArrayView(reinterpret_cast<const char *>(&cell.integer),
                                  sizeof cell.integer);
        if (cell.type == Type::Real)
            return QByteArrayView(reinterpret_cast<const char *>(&cell.real), sizeof cell.real);
        return cell.type == Type::Null ? QByteArrayView() : cell.bytes;
    }

    // A null adds nothing. Any other amount adds to the count, which is all a counted sum needs.
    // Minor sums add moneySumPart's share. Whole sums cut reals to integers, and a real at or past
    // 9.2e18 marks the totals as not exact. Real sums add to approx.
    void add(WindowSum &sum, const Cell &amount)
    {
        if (amount.type == Type::Null)
            return;
        ++sum.count;
        if (sum.counted)
            return;
        if (amount.type != Type::Integer && amount.type != Type::Real) {
            exact = false; // a text is the engine's to read as a number
            return;
        }
        const bool integer = amount.type == Type::Integer;
        const double real = integer ? double(amount.integer) : amount.real;
        switch (sum.kind) {
        case Dataset::SumKind::Minor:
            sum.exact += moneySumPart(integer, amount.integer, real);
            break;
        case Dataset::SumKind::Whole:
            if (!integer && std::abs(real) >= 9.2e18)
                exact = false;
            sum.exact += integer ? amount.integer : qint64(real);
            break;
        case Dataset::SumKind::Real:
            sum.approx += real;
            break;
        }
    }

    // Writes the last group's count and sums into its row: the count for a counted sum, approx for
    // Real, exact otherwise.
    void closeGroup()
    {
        if (groupRows.empty())
            return;
        std::vector<QVariant> &row = groupRows.back();
        row[size_t(m_groups)] = m_groupCount;
        for (size_t i = 0; i < m_sums->size(); ++i) {
            const WindowSum &sum = m_groupTotals[i];
            row[size_t(m_groups) + 1 + i] =
                sum.counted ? QVariant(sum.count)
                            : sum.kind == Dataset::SumKind::Real ? QVariant(sum.approx)
                                                                 : QVariant(sum.exact);
        }
    }

    int m_groups;
    const std::vector<WindowSum> *m_sums;
    std::vector<WindowSum> m_totals;
    // The group terms' values of the first and the last group, as compared.
    std::vector<std::pair<Type, QByteArray>> m_firstGroup;
    std::vector<std::pair<Type, QByteArray>> m_lastGroup;
    std::vector<WindowSum> m_groupTotals;
    qint64 m_groupCount = 0;
};

} // namespace

// Reads the view's keys in its order into m_w.keys, with the highest key, counting and summing in
// the same pass. When a sum could not match the engine's exactly, it returns false: the keys stay,
// and the sums are left for countAndSum. When it returns true, sums and the group rows come from
// this read.
bool ListWindowReader::readKeysOfView(Connection &conn, std::vector<WindowSum> &sums)
{
    using Cell = PackedRow::Cell;
    const ListWindow &setup = m_w.setup;
    // The view's keys in its order, in one pass that sorts only them: each block is then
    // read by its keys instead of ordering the whole view again for its place. The same
    // pass counts and sums the rows, and each group's, as the engine's aggregates do.
    const QStringList &groupTerms = m_w.view.groupTerms;
    // Columns: the key first, then the group terms, then the summed fields. This is the layout
    // KeysOfView::take reads.
    QStringList keysSelect{QStringLiteral("\"%1\"").arg(setup.keyField)};
    keysSelect << groupTerms;
    for (const WindowSum &sum : sums)
        keysSelect << QStringLiteral("\"%1\"").arg(sum.field);
    const int groups = int(groupTerms.size());
    KeysOfView read(groups, sums);
    const KeyParts parts = partsOfView(conn);
    if (parts.count() > 1) {
        // A long list's keys are read in stretches of the table's key side by side, each
        // sorted there, and merged in the view's order: each term is among the columns read,
        // so that the sorts compare what the engine's order compares.
        QStringList select = keysSelect;
        std::vector<SortedParts::Term> terms;
        // Each order term points at a column of select by its index. An expression that is not
        // there yet is added after the others.
        for (const QString &term : m_w.view.terms) {
            const auto [expression, descending] = ViewQuery::termOrder(term);
            qsizetype column = select.indexOf(expression);
            if (column < 0) {
                select << expression;
                column = select.size() - 1;
            }
            terms.push_back({int(column), descending});
        }
        const SortedParts sorted = SortedParts::read(
            conn, parts,
            [&](const QString &condition) {
                return QStringLiteral("Select ") + select.join(QStringLiteral(", "))
                       + QLatin1Char(' ') + m_w.view.fromWithin(condition);
            },
            m_ds.m_params, terms, int(keysSelect.size()));
        // The merged rows are taken in stretches side by side too, where adding the sums in
        // stretches gives what adding them in order does.
        const bool wholeSums = std::none_of(sums.begin(), sums.end(), [](const WindowSum &sum) {
            return !sum.counted && sum.kind == Dataset::SumKind::Real;
        });
        const int ranges = wholeSums ? parts.count() : 1;
        std::vector<KeysOfView> stretches(static_cast<size_t>(ranges), KeysOfView(groups, sums));
        for (KeysOfView &stretch : stretches)
            stretch.keys.reserve(size_t(sorted.rowCount() / ranges + 1));
        if (ranges == 1) {
            sorted.forEach([&stretches](const Cell *cells) { stretches.front().take(cells); });
        } else {
            sorted.forEachInRanges(ranges, [&stretches](int range, const Cell *cells) {
                stretches[size_t(range)].take(cells);
            });
        }
        // The first stretch becomes the result. Every other stretch is finished and appended in
        // order, so groups that span two stretches are joined.
        read = std::move(stretches.front());
        read.finish();
        for (size_t i = 1; i < stretches.size(); ++i) {
            stretches[i].finish();
            read.append(std::move(stretches[i]));
        }
    } else {
        // One part: a single statement over the view's rows in the view's order.
        Statement keysOf(conn, QStringLiteral("Select ") + keysSelect.join(QStringLiteral(", "))
                                   + QLatin1Char(' ') + m_w.view.from + m_w.view.order);
        keysOf.bind(m_ds.m_params);
        std::vector<Cell> cells(static_cast<size_t>(keysSelect.size()));
        while (keysOf.next()) {
            for (int col = 0; col < int(cells.size()); ++col)
                cells[size_t(col)] = keysOf.cell(col);
            read.take(cells.data());
        }
        read.finish();
    }
    // maxKey stays null when the view has no rows, so later reads set no key cap.
    m_w.maxKey = read.keys.empty() ? QVariant() : QVariant(read.maxKey);
    m_w.keys = std::move(read.keys);
    if (!read.exact)
        return false;
    sums = read.totals();
    m_w.groupRows = std::move(read.groupRows);
    // Group rows count as read only when there are group terms; viewGroups reuses them while
    // nothing changes.
    m_w.groupsRead = groups > 0;
    return true;
}

// Runs select over the list's rows and adds up the count and the sums. Without a view, on a keyed
// list over a named table, it reads in KeyParts stretches side by side; otherwise in one part. It
// returns the count, and sets m_w.maxKey only when keyed and no view is shown.
qint64 ListWindowReader::countAndSum(Connection &conn, const QStringList &select, bool keyed,
                                     std::vector<WindowSum> &sums)
{
    const ListWindow &setup = m_w.setup;
    qint64 count = 0;
    const QString from = m_w.viewShown ? m_w.view.from : setup.totalsFrom;
    const QString head = QStringLiteral("Select ") + select.join(QStringLiteral(", "))
                         + QLatin1Char(' ');
    // Over a long table the count and sums are read in stretches of its key side by side
    // and added up: the same numbers as one pass, exactly for the money and whole sums.
    const KeyParts parts = !m_w.viewShown && keyed && !setup.table.isEmpty()
                               ? KeyParts::of(conn, setup.table, setup.keyField)
                               : KeyParts::evenly(0, 0, 1);
    const std::vector<QVariantList> read =
        parts.readEach(conn,
                       [&](const QString &condition) {
                           // An empty condition means a single part run on from itself. Otherwise
                           // the rows are wrapped as Select * from, narrowed by the part's key
                           // condition.
                           return condition.isEmpty()
                                      ? head + from
                                      : head + QStringLiteral("From (Select * ") + from
                                            + QStringLiteral(") Where ") + condition;
                       },
                       m_ds.m_params);
    QVariant maxKey;
    for (const QVariantList &row : read) {
        // An empty row is a part without rows, which adds nothing.
        if (row.isEmpty())
            continue;
        count += row.value(0).toLongLong();
        // Each row holds the count, then the max key when keyed, then one column per sum in order.
        // The highest max key over the parts is the cap.
        int col = keyed ? 2 : 1;
        if (keyed && !m_w.viewShown && !row.value(1).isNull()
            && (maxKey.isNull() || row.value(1).toLongLong() > maxKey.toLongLong()))
            maxKey = row.value(1);
        for (WindowSum &sum : sums) {
            const QVariant value = row.value(col++);
            if (sum.counted)
                sum.count += value.toLongLong();
            else if (sum.kind == Dataset::SumKind::Real)
                sum.approx += value.toDouble();
            else
                sum.exact += value.toLongLong();
        }
    }
    if (keyed && !m_w.viewShown)
        m_w.maxKey = maxKey;
    return count;
}

void ListWindowReader::fetchBlock(int windowIndex)
{
    // Eight blocks read one after another make the next read a whole pass. E.g. reading blocks 0,
    // 1, 2… in turn raises sequentialBlocks to 8 at block 8, so that call reads everything still
    // pending.
    const int block = windowIndex / kBlockRows;
    m_w.sequentialBlocks = block == m_w.lastBlock + 1 ? m_w.sequentialBlocks + 1 : 0;
    m_w.lastBlock = block;
    try {
        if (m_w.sequentialBlocks >= kSequentialBlocks)
            fetchAll();
        else
            readRows(block * kBlockRows, kBlockRows);
    } catch (const DbError &) {
        // Refused while the connection serves a long statement, whose wait lets the windows
        // paint: the rows show empty until that is over, then are read and shown.
        m_w.lastBlock = -2;
        m_w.missed.push_back(windowIndex);
        if (!m_w.missedConnection) {
            m_w.missedConnection = QObject::connect(
                m_w.conn, &Connection::longWorkFinished, &m_ds, [this] { showMissedRows(); },
                Qt::QueuedConnection);
        }
    }
}

// For each missed place, every row of its block that is still in the store at its own place and
// visible at the same index gets rowChanged. That index is the place less the places removed
// before it.
void ListWindowReader::showMissedRows()
{
    QObject::disconnect(m_w.missedConnection);
    m_w.missedConnection = {};
    std::vector<int> missed;
    missed.swap(m_w.missed);
    const std::vector<int> &removed = m_w.removed;
    for (const int windowIndex : missed) {
        const int first = windowIndex - windowIndex % kBlockRows;
        for (int w = first; w < first + kBlockRows; ++w) {
            const int index = w - int(std::lower_bound(removed.begin(), removed.end(), w)
                                      - removed.begin());
            if (index < 0 || index >= int(m_ds.m_rows.size())
                || m_ds.m_rows[index].windowIndex != w)
                continue;
            // Unfiltered, as a windowed list is while rows are pending: row is index.
            if (index < int(m_ds.m_visible.size()) && m_ds.m_visible[index] == index)
                Q_EMIT m_ds.rowChanged(index);
        }
    }
}

// Reads every pending row in one pass (count -1), only when some row is still pending.
void ListWindowReader::fetchAll()
{
    if (!isWindowed() || !m_w.conn)
        return;
    bool pending = false;
    for (const Row &row : m_ds.m_rows) {
        if (row.pending()) {
            pending = true;
            break;
        }
    }
    if (pending)
        readRows(0, -1);
}

namespace {

// Marks a place whose key is not known; readKeyedRows skips it.
constexpr qint64 kNoKey = LLONG_MIN;

// The place of key among the next few, where a whole pass finds most rows: -1 when not there.
int placeAhead(const std::vector<qint64> &keys, int next, int end, qint64 key)
{
    // Looks only four places ahead, e.g. next 10 checks places 10..13. A miss sends readKeyedRows
    // to the full placeOfKey map.
    constexpr int kLookAhead = 4;
    for (int w = next; w < end && w < next + kLookAhead; ++w) {
        if (keys[size_t(w)] == key)
            return w;
    }
    return -1;
}

} // namespace

// -1 for a removed place; otherwise the place less the removed places before it. E.g. with removed
// {3, 7}, place 9 gives index 7, which counts only when that row's windowIndex is 9.
int ListWindowReader::storeIndexOfPlace(int windowIndex) const
{
    const std::vector<int> &removed = m_w.removed;
    const auto at = std::lower_bound(removed.begin(), removed.end(), windowIndex);
    if (at != removed.end() && *at == windowIndex)
        return -1;
    const int index = windowIndex - int(at - removed.begin());
    const std::vector<Row> &rows = m_ds.m_rows;
    return index >= 0 && index < int(rows.size()) && rows[index].windowIndex == windowIndex
               ? index
               : -1;
}

// Builds m_w.keys, one key per place. Read and removed rows give their keys as read. The pending
// places are then filled, in order, with the keys the engine gives that are not already shown and
// are not above the key cap.
void ListWindowReader::keyUnreadPlaces()
{
    Window &window = m_w;
    const ListWindow &setup = window.setup;
    const int keyCol = m_ds.fieldIndex(setup.keyField);
    // Removed rows left the store but keep their places, so the places are the rows plus those
    // removed.
    const size_t places = m_ds.m_rows.size() + window.removed.size();
    std::vector<qint64> keys(places, kNoKey);
    std::unordered_set<qint64> shown;
    for (const Row &row : m_ds.m_rows) {
        if (row.windowIndex < 0 || row.pending())
            continue;
        // asRead holds the key as read, which is the one to use when the row was edited since.
        const QVariant key = row.asRead.isEmpty() ? row.get(keyCol)
                                                  : PackedRow::value(row.asRead, keyCol);
        keys[size_t(row.windowIndex)] = key.toLongLong();
        shown.insert(key.toLongLong());
    }
    for (size_t i = 0; i < window.removed.size(); ++i) {
        const qint64 key = PackedRow::value(window.removedAsRead[i], keyCol).toLongLong();
        keys[size_t(window.removed[i])] = key;
        shown.insert(key);
    }
    // The rows not read yet keep their order among themselves, whatever moved among those
    // read; rows written since the list was opened do not join it.
    const QString select = QStringLiteral("Select \"%1\" ").arg(setup.keyField);
    // The window's SQL when there is no order of totalsFrom or a view is shown; otherwise
    // totalsFrom in its order, as ListWindow describes.
    Statement statement(*window.conn,
                        setup.order.isEmpty() || window.viewShown
                            ? select + QStringLiteral("From (") + windowSql() + QLatin1Char(')')
                            : select + setup.totalsFrom + QLatin1Char(' ') + setup.order);
    statement.bind(m_ds.m_params);
    const qint64 maxKey = window.maxKey.isNull() ? LLONG_MAX : window.maxKey.toLongLong();
    size_t place = 0;
    const auto nextUnread = [&] {
        while (place < places) {
            const int index = storeIndexOfPlace(int(place));
            if (index >= 0 && m_ds.m_rows[index].pending())
                return;
            ++place;
        }
    };
    nextUnread();
    while (place < places && statement.next()) {
        const qint64 key = sqlite3_column_int64(statement.handle(), 0);
        // A key above the cap joined after the list was opened, and a shown key already has its
        // place.
        if (key > maxKey || shown.count(key))
            continue;
        keys[place++] = key;
        nextUnread();
    }
    window.keys = std::move(keys);
    // placeOfKey is built from the new keys when readKeyedRows first needs it.
    window.placeOfKey.clear();
}

// Fills the pending rows at places first..first+count (count -1 meaning all) with the rows whose
// keys m_w.keys holds at those places.
void ListWindowReader::readKeyedRows(int first, int count)
{
    Window &window = m_w;
    const std::vector<qint64> &keys = window.keys;
    const int end = count >= 0 ? std::min<int>(first + count, int(keys.size()))
                               : int(keys.size());
    // A block's rows are found by their keys: the view's order is not needed for them.
    QString sql = count >= 0 && window.viewShown
                      ? QStringLiteral("Select * ") + window.view.from
                      : QStringLiteral("Select * From (") + windowSql() + QLatin1Char(')');
    Params params = m_ds.m_params;
    std::unordered_map<qint64, int> blockPlaces;
    // For a block, only its pending places with a known key are asked for, e.g. pending keys 900
    // and 12 give an In (900,12) test. A block with none reads nothing.
    if (count >= 0) {
        // The block's rows by their keys, wherever the engine's order now puts them.
        QString list;
        for (int w = first; w < end; ++w) {
            const int index = storeIndexOfPlace(w);
            if (index < 0 || !m_ds.m_rows[index].pending() || keys[size_t(w)] == kNoKey)
                continue;
            blockPlaces.emplace(keys[size_t(w)], w);
            if (!list.isEmpty())
                list += QLatin1Char(',');
            list += QString::number(keys[size_t(w)]);
        }
        if (blockPlaces.empty())
            return;
        // The view's from already has a Where when the view narrows, so the key test joins it with
        // And.
        sql += (count >= 0 && window.viewShown && window.view.narrows ? QStringLiteral(" And ")
                                                                     : QStringLiteral(" Where "))
               + QStringLiteral("\"%1\" In (%2)").arg(window.setup.keyField, list);
    } else if (!window.maxKey.isNull()) {
        // Rows written since the list was read are not among its keys.
        sql += QStringLiteral(" Where \"%1\" <= :%2").arg(window.setup.keyField, kWindowKey);
        params.set(kWindowKey, window.maxKey);
    }
    Statement statement(*window.conn, sql);
    statement.bind(params);
    const int columns = int(m_ds.m_fields.size());
    const int keyCol = m_ds.fieldIndex(window.setup.keyField);
    std::string scratch;
    int next = first; // in a whole pass, the place the engine's next row is expected at
    while (statement.next()) {
        const qint64 key = sqlite3_column_int64(statement.handle(), keyCol);
        int w = -1;
        if (count >= 0) {
            const auto found = blockPlaces.find(key);
            w = found == blockPlaces.end() ? -1 : found->second;
        } else if (const int ahead = placeAhead(keys, next, end, key); ahead >= 0) {
            w = ahead;
            next = ahead + 1;
        } else {
            // A row moved in the order since the list was read, or one that joined it.
            if (window.placeOfKey.empty()) {
                window.placeOfKey.reserve(keys.size());
                for (int i = 0; i < int(keys.size()); ++i)
                    window.placeOfKey.emplace(keys[size_t(i)], i);
            }
            const auto found = window.placeOfKey.find(key);
            w = found == window.placeOfKey.end() ? -1 : found->second;
        }
        // Rows outside the places asked for are skipped.
        if (w < first || w >= end)
            continue;
        const int index = storeIndexOfPlace(w);
        if (index >= 0 && m_ds.m_rows[index].pending()) {
            // The row is packed as read and counted; kept values from rereadWindow then replace
            // it.
            m_ds.m_rows[index].packed = PackedRow::pack(statement.handle(), columns, scratch);
            ++window.rowsRead;
            takeKeptValues(m_ds.m_rows[index]);
        }
    }
    // Rows the engine no longer gives (deleted, or left the list's conditions at another desk)
    // read as empty, once.
    for (int w = first; w < end; ++w) {
        const int index = storeIndexOfPlace(w);
        if (index >= 0 && m_ds.m_rows[index].pending())
            m_ds.m_rows[index].values.assign(size_t(columns), QVariant());
    }
}

// Reads by key once keys exist or the database changed since open; the first such read after a
// change builds the keys. Otherwise it reads by Limit and Offset under the key cap.
void ListWindowReader::readRows(int first, int count)
{
    if (m_w.keyed
        && (!m_w.keys.empty() || changeMarks(*m_w.conn) != m_w.openedAt)) {
        if (m_w.keys.empty())
            keyUnreadPlaces();
        readKeyedRows(first, count);
        return;
    }
    std::vector<Row> &rows = m_ds.m_rows;
    const std::vector<int> &removed = m_w.removed;
    // The engine's rows no longer hold those removed here: offsets count the rows still there.
    const auto removedBefore = [&removed](int windowIndex) {
        return int(std::lower_bound(removed.begin(), removed.end(), windowIndex)
                   - removed.begin());
    };
    QString sql = QStringLiteral("Select * From (") + windowSql() + QLatin1Char(')');
    Params params = m_ds.m_params;
    if (!m_w.maxKey.isNull()) {
        sql += QStringLiteral(" Where \"%1\" <= :%2").arg(m_w.setup.keyField, kWindowKey);
        params.set(kWindowKey, m_w.maxKey);
    }
    if (count >= 0) {
        sql += QStringLiteral(" Limit :%1 Offset :%2").arg(kWindowRows, kWindowOffset);
        params.set(kWindowRows, count);
        // The offset counts the engine's rows, so removed places before first are taken off: e.g.
        // first 512 with two removed places below it gives Offset 510.
        params.set(kWindowOffset, first - removedBefore(first));
    }
    Statement statement(*m_w.conn, sql);
    statement.bind(params);
    const int columns = int(m_ds.m_fields.size());
    std::string scratch;
    int windowIndex = first;
    size_t skip = size_t(removedBefore(first));
    const int end = count >= 0 ? first + count : INT_MAX;
    int index = first - int(skip); // store index of windowIndex
    while (windowIndex < end && statement.next()) {
        // Removed places are stepped over without taking a row from the engine.
        while (skip < removed.size() && removed[skip] == windowIndex) {
            ++skip;
            ++windowIndex;
        }
        // The read stops where the store has no row for the place.
        if (index >= int(rows.size()) || rows[index].windowIndex != windowIndex)
            break;
        Row &row = rows[index];
        if (row.pending()) {
            row.packed = PackedRow::pack(statement.handle(), columns, scratch);
            ++m_w.rowsRead;
            takeKeptValues(row);
        }
        ++windowIndex;
        ++index;
    }
    // Rows the engine no longer gives (deleted by another desk) read as empty, once.
    for (; index < int(rows.size()) && rows[index].windowIndex >= 0
           && rows[index].windowIndex < end;
         ++index) {
        if (rows[index].pending())
            rows[index].values.assign(size_t(columns), QVariant());
    }
}

// Rows made here (place below 0) have no place to keep. removed stays sorted, and removedAsRead is
// inserted at the same offset so the two stay aligned.
void ListWindowReader::noteRemoved(int windowIndex, const QByteArray &asRead)
{
    if (windowIndex < 0)
        return;
    const auto at = std::lower_bound(m_w.removed.begin(), m_w.removed.end(), windowIndex);
    const auto offset = at - m_w.removed.begin();
    m_w.removed.insert(at, windowIndex);
    m_w.removedAsRead.insert(m_w.removedAsRead.begin() + offset, asRead);
}

// Rows made here come with an empty asRead. Read rows that hold values and an asRead come with
// that read. Removed rows come last, with place -1.
std::vector<Dataset::WindowChange> ListWindowReader::windowChanges() const
{
    std::vector<Dataset::WindowChange> changes;
    if (!isWindowed())
        return changes;
    for (int visible = 0; visible < int(m_ds.m_visible.size()); ++visible) {
        const Row &row = m_ds.m_rows[m_ds.m_visible[visible]];
        if (row.windowIndex < 0)
            changes.push_back({visible, {}});
        else if (!row.values.empty() && !row.asRead.isEmpty())
            changes.push_back({visible, row.asRead});
    }
    for (const QByteArray &asRead : m_w.removedAsRead)
        changes.push_back({-1, asRead});
    return changes;
}

// True only while browsing with every row visible, none removed, none made here or replaced after
// its read, and no change since open.
bool ListWindowReader::isWindowAsRead() const
{
    if (!isWindowed() || !m_w.conn || m_ds.m_state != Dataset::State::Browse
        || !m_w.removed.empty() || m_ds.m_rows.size() != m_ds.m_visible.size())
        return false;
    for (const Row &row : m_ds.m_rows) {
        if (row.windowIndex < 0 || !row.asRead.isEmpty())
            return false;
    }
    return changeMarks(*m_w.conn) == m_w.openedAt;
}

} // namespace db
