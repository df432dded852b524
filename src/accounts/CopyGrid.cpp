/*
 * Keeps an editable in-memory copy of a query's rows behind a DbGrid and writes each posted row
 * back through a writer callback. load and replace fill the copy from the query, either whole or
 * by window. Rows the user appends get negative provisional keys and a snapshot in m_pristine.
 * Stored rows entering Edit get an as-read snapshot in m_stored. writeRow hands the writer the row
 * and that as-read view, then shows what the table holds; a failed write marks the key in
 * m_unsaved instead. Write notices from other windows lead to reread, which keeps unsaved rows
 * over the fresh ones, and m_writing keeps the grid handlers out while the class changes rows
 * itself.
 */
#include "CopyGrid.h"

#include "core/ErrorReporter.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "db/PackedRow.h"
#include "db/Statement.h"
#include "db/WriteNotices.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/Prompts.h"
#include "widgets/StaleRecordPrompt.h"

#include <QLabel>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <map>

using db::Dataset;

namespace {

// The field hasDate checks, and the one unsavedText names a row by when there is no describe
// callback.
const QString kDate = QStringLiteral("Date");

// Null and text that is blank after trimming count as one empty value, so "  " and a SQL null
// compare equal.
bool isEmptyValue(const QVariant &value)
{
    return db::SqlValue::isNull(value) || value.toString().trimmed().isEmpty();
}

// Two empties are equal whatever their types; other values match by QVariant or by text, so 5 and
// "5" match. This decides whether a new row was typed in and which filled values differ from the
// copy.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (isEmptyValue(a) || isEmptyValue(b))
        return isEmptyValue(a) && isEmptyValue(b);
    return a == b || a.toString() == b.toString();
}

} // namespace

// Posting a grid row drives the write, and appending one assigns its provisional key.
CopyGrid::CopyGrid(db::Connection &conn, DbGrid *grid, const QString &keyField, QObject *parent)
    : QObject(parent), m_conn(conn), m_grid(grid), m_key(keyField)
{
    connect(grid, &DbGrid::rowPosted, this, &CopyGrid::onRowPosted);
    connect(grid, &DbGrid::rowAppended, this, &CopyGrid::onRowAppended);
}

// Unbinds the grid from the memory table, which is destroyed with this object.
CopyGrid::~CopyGrid()
{
    if (m_grid)
        m_grid->setDataset(nullptr);
}

DbGrid *CopyGrid::grid() const
{
    return m_grid;
}

// Wraps a writer that returns only the stored key into the Stored form with nothing filled in, so
// writeRow treats both writer kinds alike.
void CopyGrid::setWriter(Writer writer)
{
    m_writer = [writer = std::move(writer)](const Row &row, const Row &asRead) {
        return Stored{writer(row, asRead), {}};
    };
}

// Connects to the write notices only on the first call; later calls just switch the followed
// table, so the slot never runs twice for one notice.
void CopyGrid::followWrites(const QString &table)
{
    if (m_followedTable.isEmpty())
        connect(&m_conn.writeNotices(), &db::WriteNotices::rowsWritten, this,
                &CopyGrid::onRowsWritten);
    m_followedTable = table;
}

// The Delete button is rewired so a delete passes through the remove check, the question and the
// remover.
void CopyGrid::attachNavigator(DbNavigator *navigator)
{
    m_navigator = navigator;
    navigator->setGrid(m_grid);
    if (m_rows)
        navigator->setDataset(m_rows.get());
    // The navigator's own delete would only drop the row from the copy.
    QToolButton *remove = navigator->button(DbNavigator::Delete);
    disconnect(remove, &QToolButton::clicked, navigator, nullptr);
    connect(remove, &QToolButton::clicked, this, [this, navigator] { removeCurrent(navigator); });
}

// True only when there is a current row and its Date field exists and is not empty.
bool CopyGrid::hasDate(const Dataset &rows)
{
    return rows.currentRow() >= 0 && rows.hasField(kDate) && !isEmptyValue(rows.value(kDate));
}

// The lookup keeps the dataset pointer and the row number, so it reads whatever sits at that row
// when it is called; an unknown field or no copy gives an invalid QVariant.
CopyGrid::Row CopyGrid::rowOf(int row) const
{
    const Dataset *rows = m_rows.get();
    return [rows, row](const QString &field) {
        return rows && rows->hasField(field) ? rows->value(row, field) : QVariant();
    };
}

// ---------------------------------------------------------------- loading

bool CopyGrid::load(const SqlQuery &query)
{
    // Returns false when the user chose to keep rows that could not be saved.
    if (!mayReload({this}, m_grid, QStringLiteral("reload the list")))
        return false;
    replace(query);
    return true;
}

// Each grid commits first, and only rows still unsaved after that go into one question. On yes
// every grid drops its unsaved marks, and the rows are then replaced by the caller's reload. Null
// entries are skipped.
bool CopyGrid::mayReload(const std::vector<CopyGrid *> &grids, QWidget *asker,
                         const QString &action)
{
    QStringList unsaved;
    for (CopyGrid *grid : grids) {
        if (grid && !grid->commit())
            unsaved << grid->unsavedText();
    }
    if (unsaved.isEmpty())
        return true;
    const QString question = unsaved.join(QLatin1Char('\n'))
                             + QStringLiteral("\nDrop these rows and %1?").arg(action);
    if (!Prompts::instance().confirm(asker, question, {}, Prompts::Icon::Warning))
        return false;
    for (CopyGrid *grid : grids) {
        if (grid)
            grid->discardUnsaved();
    }
    return true;
}

// The same commit pass as mayReload, but it only informs the user, and the print goes on.
void CopyGrid::notePrint(std::initializer_list<CopyGrid *> grids, QWidget *asker)
{
    QStringList unsaved;
    for (CopyGrid *grid : grids) {
        if (grid && !grid->commit())
            unsaved << grid->unsavedText();
    }
    if (unsaved.isEmpty())
        return;
    Prompts::instance().message(
        asker,
        QStringLiteral("%1\nThese rows are not saved and are left out of the print, and out of "
                       "its totals.")
            .arg(unsaved.join(QLatin1Char('\n'))),
        {}, Prompts::Icon::Warning);
}

// With nothing unsaved the copy itself is returned and stays owned here. Otherwise a new table
// owned by owner is built: an unsaved row with an as-read snapshot prints its stored values, and
// an unsaved row without one is left out. For example, saved 3, edited unsaved 7 and new -1 print
// as 3 as shown, 7 as read, and no -1.
db::Dataset *CopyGrid::printedRows(QObject *owner) const
{
    if (!m_rows || m_unsaved.isEmpty())
        return m_rows.get();
    std::unique_ptr<Dataset> stored = Dataset::makeMemoryTable(m_rows->fieldNames());
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        const qlonglong key = db::SqlValue::toInt(m_rows->value(row, m_key));
        const auto before = m_stored.find(key);
        const bool unsaved = m_unsaved.contains(key);
        if (unsaved && before == m_stored.end())
            continue;
        stored->append();
        for (int col = 0; col < m_rows->fieldCount(); ++col)
            stored->setValue(col, unsaved ? before->second[col] : m_rows->valueAt(row, col));
        stored->post();
    }
    // The print starts at the first row.
    stored->first();
    stored->setParent(owner);
    return stored.release();
}

// The memory table is made only once; later loads refill it, so the grid and navigator stay bound
// to the same object.
void CopyGrid::makeRows(const QStringList &fields)
{
    if (m_rows)
        return;
    m_rows = Dataset::makeMemoryTable(fields);
    connect(m_rows.get(), &Dataset::stateChanged, this, &CopyGrid::onStateChanged);
    m_grid->setDataset(m_rows.get());
    if (m_navigator)
        m_navigator->setDataset(m_rows.get());
}

// Provisional keys start again at -1, and all snapshots and unsaved marks of the old rows go.
void CopyGrid::rowsReplaced()
{
    // The views hear of the new rows once this grid's own record of them is reset.
    m_nextProvisional = -1;
    m_pristine.clear();
    m_stored.clear();
    discardUnsaved();
    Q_EMIT m_rows->rowsReset();
    Q_EMIT m_rows->stateChanged();
    Q_EMIT m_rows->currentChanged();
}

// m_query is kept for storedValues, concerns and reread; a pending reread and the own-write marks
// belong to the old rows.
void CopyGrid::replace(const SqlQuery &query)
{
    m_query = query;
    m_rereadDue = false;
    m_ownWrites.clear();
    if (query.isWindowed()) {
        replaceByWindow(query);
        return;
    }
    // A list without a window is read whole and copied into the memory table.
    Dataset source(&m_conn);
    query.applyTo(source);
    source.open();
    makeRows(source.fieldNames());
    {
        // The views hear of the new rows below, once this grid's own record of them is reset.
        const QSignalBlocker block(m_rows.get());
        m_rows->copyRowsFrom(source);
    }
    rowsReplaced();
}

void CopyGrid::replaceByWindow(const SqlQuery &query)
{
    // The same list again while nothing changed since it was read, here or at another desk:
    // the rows shown are what the query gives, and they stay, with the row the user is on.
    if (m_rows && m_unsaved.isEmpty() && m_pristine.empty() && m_rows->sql() == query.sql
        && m_rows->params().items() == query.params.items()
        && m_rows->window() == query.window && m_rows->isWindowAsRead())
        return;
    // The column names come from the prepared statement, so the memory table has the query's
    // columns before any window is loaded.
    if (!m_rows) {
        QStringList fields;
        {
            db::Statement statement(m_conn, query.sql);
            for (int i = 0; i < statement.columnCount(); ++i)
                fields.append(statement.columnName(i));
        }
        makeRows(fields);
    }
    {
        const QSignalBlocker block(m_rows.get());
        m_rows->close();
        m_rows->loadWindow(&m_conn, query.sql, query.params, query.window);
    }
    rowsReplaced();
}

// ---------------------------------------------------------------- writing

bool CopyGrid::commit()
{
    // Posts the row being typed, then writes every other unsaved key again in ascending order. A
    // key whose row is gone from the copy just loses its mark. Returns true only when no row stays
    // unsaved.
    if (!m_rows)
        return true;
    // The row being typed is written by its post, which says itself why it was refused.
    std::optional<qlonglong> posted;
    if (m_grid && m_rows->state() != Dataset::State::Browse && m_rows->currentRow() >= 0)
        posted = db::SqlValue::toInt(m_rows->value(m_key));
    if (m_grid)
        m_grid->post();
    // The key just posted was written by that post's own handler and is not written or reported
    // twice.
    for (const qlonglong key : unsavedKeys()) {
        if (posted == key)
            continue;
        const int row = m_rows->find(m_key, key);
        QString error;
        std::optional<db::StaleRowError> stale;
        if (row < 0)
            setUnsaved(key, false);
        else if (!writeRow(row, &error, &stale) && stale)
            offerReread(row, *stale); // changed or deleted elsewhere: say so, whoever commits
    }
    return m_unsaved.isEmpty();
}

// Only a user-appended row without a key is handled. It gets the next provisional key (-1, -2,
// ...) and the defaults, and the whole row is kept in m_pristine so that isUntouched can tell
// later whether anyone typed in it; the guard keeps these setValue calls from re-entering the
// handlers.
void CopyGrid::onRowAppended(int row)
{
    if (!m_rows || row < 0 || m_writing || !isEmptyValue(m_rows->value(row, m_key)))
        return;
    const QScopedValueRollback guard(m_writing, true);
    const qlonglong key = m_nextProvisional--;
    m_rows->setValue(m_key, key);
    if (m_defaults)
        m_defaults(*m_rows);
    std::vector<QVariant> values;
    for (int col = 0; col < m_rows->fieldCount(); ++col)
        values.push_back(m_rows->valueAt(row, col));
    m_pristine[key] = std::move(values);
}

// The deferred reread runs on a zero timer so the post that ended the edit finishes first;
// m_rereadDue is checked again because a reread may have happened meanwhile.
void CopyGrid::onStateChanged()
{
    if (m_rows->state() == Dataset::State::Browse && m_rereadDue) {
        // What other windows wrote meanwhile is read once the row being typed is posted.
        QTimer::singleShot(0, this, [this] {
            if (m_rereadDue)
                reread();
        });
    }
    // Only on entering Edit is an as-read snapshot taken.
    if (m_rows->state() != Dataset::State::Edit)
        return;
    bool numeric = false;
    const qlonglong key = db::SqlValue::toInt(m_rows->value(m_key), &numeric);
    // A row not marked unsaved shows what its table holds.
    if (!numeric || key < 1 || m_unsaved.contains(key) || m_stored.count(key))
        return;
    // The first snapshot of a stored row is kept until it is written or reread, so repeated edits
    // are still compared against the row as it was read.
    std::vector<QVariant> values;
    const int row = m_rows->currentRow();
    for (int col = 0; col < m_rows->fieldCount(); ++col)
        values.push_back(m_rows->valueAt(row, col));
    m_stored[key] = std::move(values);
}

// False for a row out of range, and for any row that was not appended by the user.
bool CopyGrid::isUntyped(int row) const
{
    if (!m_rows || row < 0 || row >= m_rows->rowCount())
        return false;
    return isUntouched(row, db::SqlValue::toInt(m_rows->value(row, m_key)));
}

// A row is untouched only if it has a pristine snapshot and every column still matches it under
// sameValue; a blank typed into an empty field still counts as untouched.
bool CopyGrid::isUntouched(int row, qlonglong key) const
{
    const auto found = m_pristine.find(key);
    if (found == m_pristine.end())
        return false;
    for (int col = 0; col < m_rows->fieldCount(); ++col) {
        if (!sameValue(found->second[col], m_rows->valueAt(row, col)))
            return false;
    }
    return true;
}

// Skipped while the class posts rows itself, and when no writer is set.
void CopyGrid::onRowPosted(int row)
{
    if (m_writing || !m_rows || !m_writer)
        return;
    const qlonglong key = db::SqlValue::toInt(m_rows->value(row, m_key));
    // This check compares the whole row with its snapshot from when it was appended.
    if (isUntouched(row, key)) {
        // Nobody typed in it: it leaves the list instead of becoming an empty row.
        const QScopedValueRollback guard(m_writing, true);
        if (m_rows->currentRow() != row)
            m_rows->moveTo(row);
        m_rows->remove();
        m_pristine.erase(key);
        setUnsaved(key, false);
        return;
    }
    // A failed write leaves the key marked unsaved in writeRow; a stale row goes to the reread
    // offer instead of the error message.
    QString error;
    std::optional<db::StaleRowError> stale;
    if (!writeRow(row, &error, &stale)) {
        if (stale) {
            offerReread(row, *stale);
            return;
        }
        Prompts::instance().message(
            m_grid, QStringLiteral("The row was not saved:\n%1\n\nIt stays in the list, marked as "
                                   "not saved, and is written again when you post it.")
                        .arg(error),
            {}, Prompts::Icon::Critical);
    }
}

// Reads the row back through the list's own query, wrapped and filtered by key with its parameters
// plus cg_key. The map is empty with no query, with a provisional key, or when the row no longer
// matches the query. Values are keyed by the copy's field names.
QVariantMap CopyGrid::storedValues(qlonglong key) const
{
    QVariantMap values;
    if (!m_query || key < 1)
        return values;
    db::Params params = m_query->params;
    params.set(QStringLiteral("cg_key"), key);
    const Dataset::ReadRows read = Dataset::readRows(
        m_conn, QStringLiteral("Select * From (%1) Where \"%2\"=:cg_key").arg(m_query->sql, m_key),
        params);
    if (read.rows.empty())
        return values;
    for (int col = 0; col < read.fields.size(); ++col) {
        if (m_rows->hasField(read.fields[col]))
            values.insert(m_rows->fieldName(m_rows->fieldIndex(read.fields[col])),
                          db::PackedRow::value(read.rows.front(), col));
    }
    return values;
}

// A new row (provisional key or pristine snapshot) gets an empty lookup. A row with a snapshot
// gets a lookup into m_stored, valid only until that entry is erased, which writeRow does after
// the writer returns.
CopyGrid::Row CopyGrid::asReadOf(qlonglong key, int row) const
{
    if (key < 1 || m_pristine.count(key))
        return {};
    const auto found = m_stored.find(key);
    if (found == m_stored.end())
        return rowOf(row); // not edited since it was read
    const Dataset *rows = m_rows.get();
    const std::vector<QVariant> *values = &found->second;
    return [rows, values](const QString &field) {
        const int col = rows ? rows->fieldIndex(field) : -1;
        return col >= 0 && col < int(values->size()) ? (*values)[size_t(col)] : QVariant();
    };
}

// Returns true on a stored row, and otherwise sets error, sets stale for a stale-row failure, and
// marks the key unsaved.
bool CopyGrid::writeRow(int row, QString *error, std::optional<db::StaleRowError> *stale)
{
    Dataset &rows = *m_rows;
    bool numeric = false;
    const qlonglong key = db::SqlValue::toInt(rows.value(row, m_key), &numeric);
    try {
        Stored stored = m_writer(rowOf(row), asReadOf(numeric ? key : 0, row));
        // A new row comes back with its real key, for example -1 becomes 42, and the copy takes
        // it.
        if (stored.key != key)
            stored.filled.insert(m_key, stored.key);
        // The copy shows the row as its table holds it now, with what the writer filled in:
        // the next change of it is made over exactly that.
        const QVariantMap now = storedValues(stored.key);
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            stored.filled.insert(it.key(), it.value());
        // Filled values equal to what the copy already shows are dropped, so an unchanged row is
        // not posted again.
        for (auto it = stored.filled.begin(); it != stored.filled.end();) {
            if (sameValue(rows.value(row, it.key()), it.value()))
                it = stored.filled.erase(it);
            else
                ++it;
        }
        if (!stored.filled.isEmpty()) {
            // The copy shows what was stored, and its key, so that the next post updates it.
            const QScopedValueRollback guard(m_writing, true);
            if (rows.currentRow() != row)
                rows.moveTo(row);
            for (auto it = stored.filled.cbegin(); it != stored.filled.cend(); ++it)
                rows.setValue(it.key(), it.value());
            rows.post();
        }
        // The snapshots are dropped under the old key. The stored key goes into m_ownWrites so
        // that the write notice this write causes is not taken for a change made elsewhere.
        m_pristine.erase(key);
        m_stored.erase(key);
        m_ownWrites.insert(stored.key);
        setUnsaved(key, false);
    } catch (const db::StaleRowError &e) {
        *error = e.displayText();
        if (stale)
            stale->emplace(e);
        setUnsaved(key, true);
        return false;
    } catch (const std::exception &e) {
        *error = ErrorReporter::textOf(e);
        setUnsaved(key, true);
        return false;
    }
    // Emitted only after a successful write.
    Q_EMIT written();
    return true;
}

// ---------------------------------------------------------------- rows changed elsewhere

void CopyGrid::offerReread(int row, const db::StaleRowError &stale)
{
    // Names the row through the describe callback when one is set. On the user's yes, the row is
    // replaced by what its table holds now.
    const qlonglong key = db::SqlValue::toInt(m_rows->value(row, m_key));
    const QString name = m_describe ? m_describe(rowOf(row)) : QString();
    const auto caption = [this](const QString &column) {
        return m_grid ? m_grid->captionOf(column) : QString();
    };
    if (!StaleRecordPrompt::readAgainInList(m_grid, name, stale, caption))
        return;
    rereadRow(key);
}

void CopyGrid::rereadRow(qlonglong key)
{
    if (!m_rows || !m_query)
        return;
    // The edit is cancelled under the guard so it is not posted and written, and the row is then
    // found again by its key.
    const QScopedValueRollback guard(m_writing, true);
    if (m_grid)
        m_grid->cancel();
    else
        m_rows->cancel();
    const int row = m_rows->find(m_key, key);
    if (row < 0)
        return;
    m_rows->moveTo(row);
    const QVariantMap now = storedValues(key);
    m_stored.erase(key);
    m_pristine.erase(key);
    setUnsaved(key, false);
    // A row its query no longer gives leaves the copy; otherwise it shows the table's values and
    // counts as read, with no snapshots or unsaved mark.
    if (now.isEmpty()) {
        m_rows->remove();
    } else {
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            m_rows->setValue(it.key(), it.value());
        m_rows->post();
    }
    Q_EMIT rowsReread();
}

bool CopyGrid::concerns(const QList<qlonglong> &ids) const
{
    // An empty ids list is a notice that named no rows, and it always counts as concerning this
    // list.
    if (ids.isEmpty())
        return true; // more rows than were named
    for (const qlonglong id : ids) {
        if (m_rows && m_rows->find(m_key, id) >= 0)
            return true;
    }
    // A row the list does not show yet may belong in it now.
    QStringList marks;
    // Ids the list does not show are looked for through the list's query, one parameter each: {5,
    // 9} gives In (:cg_id0,:cg_id1).
    db::Params params = m_query->params;
    for (int i = 0; i < ids.size(); ++i) {
        marks << QStringLiteral(":cg_id%1").arg(i);
        params.set(QStringLiteral("cg_id%1").arg(i), ids[i]);
    }
    return m_conn
        .scalar(QStringLiteral("Select 1 From (%1) Where \"%2\" In (%3) Limit 1")
                    .arg(m_query->sql, m_key, marks.join(QLatin1Char(','))),
                params)
        .isValid();
}

void CopyGrid::onRowsWritten(const QString &table, const QList<qlonglong> &ids)
{
    if (!m_rows || !m_query || table.compare(m_followedTable, Qt::CaseInsensitive) != 0)
        return;
    // Ids this grid wrote itself are filtered out, and the marks are cleared on every notice for
    // the table. A notice naming only own writes does nothing.
    QList<qlonglong> others;
    for (const qlonglong id : ids) {
        if (!m_ownWrites.contains(id))
            others << id;
    }
    m_ownWrites.clear();
    if (!ids.isEmpty() && others.isEmpty())
        return;
    try {
        if (!concerns(others))
            return;
        // While a row is being typed, the reread waits for onStateChanged after the post.
        if (m_rows->state() != Dataset::State::Browse || (m_grid && m_grid->isEditing())) {
            m_rereadDue = true;
            return;
        }
        reread();
    } catch (const std::exception &) {
        // The file is busy at another desk: the rows are read at the next write or reload.
        m_rereadDue = true;
    }
}

// Remembers the current key, rereads, and puts the cursor back on that key when the row is still
// there.
void CopyGrid::reread()
{
    m_rereadDue = false;
    if (!m_rows || !m_query)
        return;
    if (m_rows->state() != Dataset::State::Browse) {
        m_rereadDue = true;
        return;
    }
    const QVariant currentKey = m_rows->currentRow() >= 0 ? m_rows->value(m_key) : QVariant();
    if (m_query->isWindowed()) {
        m_rows->rereadWindow();
    } else {
        Dataset source(&m_conn);
        m_query->applyTo(source);
        source.open();
        // Rows the user typed in and did not get stored keep what was typed: a new row, an
        // unsaved correction, a row deleted elsewhere meanwhile. Without any, the copy is the
        // rows as read.
        bool typedKept = !m_unsaved.isEmpty();
        const int keyColumn = m_rows->fieldIndex(m_key);
        for (int row = 0; !typedKept && row < m_rows->rowCount(); ++row)
            typedKept = db::SqlValue::toInt(m_rows->valueAt(row, keyColumn)) < 1;
        // The merged table is built only when typed rows must be kept; otherwise the fresh rows
        // are copied straight in.
        std::unique_ptr<Dataset> merged =
            typedKept ? Dataset::makeMemoryTable(m_rows->fieldNames()) : nullptr;
        // Each list's columns in the merged copy, looked up once.
        std::map<const Dataset *, std::vector<int>> columnsOf;
        // Columns are matched by name once for each source list, and columns the copy lacks are
        // skipped.
        const auto copyRow = [&merged, &columnsOf](const Dataset &from, int row) {
            std::vector<int> &to = columnsOf[&from];
            if (to.empty()) {
                for (int col = 0; col < from.fieldCount(); ++col)
                    to.push_back(merged->fieldIndex(from.fieldName(col)));
            }
            merged->append();
            for (int col = 0; col < from.fieldCount(); ++col) {
                if (to[size_t(col)] >= 0)
                    merged->setValue(to[size_t(col)], from.valueAt(row, col));
            }
            merged->post();
        };
        QSet<qlonglong> taken;
        const int sourceKey = source.fieldIndex(m_key);
        // In query order, an unsaved row the copy holds keeps the copy's version. Every other row
        // is taken fresh, and its as-read snapshot is dropped because the fresh values are now
        // what was read.
        for (int row = 0; row < source.rowCount(); ++row) {
            const qlonglong key = db::SqlValue::toInt(source.valueAt(row, sourceKey));
            // Only a row not saved keeps what this list holds: the others are not looked for.
            const int mine = m_unsaved.contains(key) ? m_rows->find(m_key, key) : -1;
            if (mine >= 0) {
                copyRow(*m_rows, mine);
                taken.insert(key);
            } else {
                if (merged)
                    copyRow(source, row);
                m_stored.erase(key);
            }
        }
        // Provisional rows, and unsaved rows the query no longer gives, go to the end. For
        // example, fresh rows 1, 2, 3 with unsaved 2 and new -1 give 1, the copy's 2, 3, -1.
        for (int row = 0; merged && row < m_rows->rowCount(); ++row) {
            const qlonglong key = db::SqlValue::toInt(m_rows->value(row, m_key));
            if ((key < 1 || m_unsaved.contains(key)) && !taken.contains(key))
                copyRow(*m_rows, row);
        }
        {
            const QSignalBlocker block(m_rows.get());
            m_rows->copyRowsFrom(merged ? *merged : source);
        }
        Q_EMIT m_rows->rowsReset();
        Q_EMIT m_rows->stateChanged();
        Q_EMIT m_rows->currentChanged();
    }
    if (currentKey.isValid())
        m_rows->locate(m_key, currentKey);
    Q_EMIT rowsReread();
}

// ---------------------------------------------------------------- unsaved rows

void CopyGrid::setUnsaved(qlonglong key, bool unsaved)
{
    // unsavedChanged is emitted only on a real change.
    const bool changed = unsaved ? !m_unsaved.contains(key) : m_unsaved.contains(key);
    if (!changed)
        return;
    if (unsaved)
        m_unsaved.insert(key);
    else
        m_unsaved.remove(key);
    Q_EMIT unsavedChanged();
}

void CopyGrid::discardUnsaved()
{
    if (m_unsaved.isEmpty())
        return;
    m_unsaved.clear();
    Q_EMIT unsavedChanged();
}

// Sorted, so provisional keys come first: {5, -2, -1} gives -2, -1, 5.
QList<qlonglong> CopyGrid::unsavedKeys() const
{
    QList<qlonglong> keys(m_unsaved.begin(), m_unsaved.end());
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Unsaved keys whose row is gone from the copy are skipped. A row without a describe callback is
// named by its date, or "-" when the date is invalid.
QString CopyGrid::unsavedText() const
{
    if (m_unsaved.isEmpty() || !m_rows)
        return {};
    QStringList rows;
    for (const qlonglong key : unsavedKeys()) {
        const int row = m_rows->find(m_key, key);
        if (row < 0)
            continue;
        if (m_describe) {
            rows << m_describe(rowOf(row));
            continue;
        }
        const QDate date = db::SqlValue::toDate(m_rows->value(row, kDate));
        rows << (date.isValid() ? DateEdit::toText(date) : QStringLiteral("-"));
    }
    return QStringLiteral("Not saved: ") + rows.join(QStringLiteral("; "));
}

// The label starts hidden and is only updated on the next unsavedChanged.
QLabel *CopyGrid::makeUnsavedLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("lblUnsaved"));
    label->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold"));
    label->setWordWrap(true);
    label->hide();
    connect(this, &CopyGrid::unsavedChanged, label, [this, label] {
        label->setText(unsavedText());
        label->setVisible(hasUnsaved());
    });
    return label;
}

// ---------------------------------------------------------------- deleting

bool CopyGrid::removeCurrent(QWidget *asker)
{
    // After the check and the question, a row being inserted is simply cancelled. A stored row is
    // deleted through the remover first, and the row stays when the remover throws. Without a
    // remover the row only leaves the copy.
    if (!m_rows || m_rows->currentRow() < 0)
        return false;
    const int current = m_rows->currentRow();
    if (m_removeCheck) {
        const QString refusal = m_removeCheck(rowOf(current));
        if (!refusal.isEmpty()) {
            Prompts::instance().message(asker, refusal, {}, Prompts::Icon::Warning);
            return false;
        }
    }
    const QString question = m_removeQuestion ? m_removeQuestion(rowOf(current))
                                               : QStringLiteral("Delete the record?");
    if (!Prompts::instance().confirm(asker, question))
        return false;
    bool numeric = false;
    const qlonglong key = db::SqlValue::toInt(m_rows->value(m_key), &numeric);
    if (m_rows->state() == Dataset::State::Insert) {
        // A row never posted has nothing in its table: dropping the edit drops the row.
        m_grid ? m_grid->cancel() : m_rows->cancel();
        m_pristine.erase(key);
        setUnsaved(key, false);
        return true;
    }
    // The pending edit is cancelled so that it is not posted and written just before the delete.
    if (m_grid)
        m_grid->cancel();
    // Only stored keys reach the remover; provisional keys have no row in the table.
    if (numeric && key >= 1 && m_remover) {
        try {
            m_remover(key);
        } catch (const std::exception &e) {
            Prompts::instance().message(asker, ErrorReporter::textOf(e), {},
                                        Prompts::Icon::Critical);
            return false;
        }
    }
    m_rows->remove();
    m_pristine.erase(key);
    m_stored.erase(key);
    setUnsaved(key, false);
    Q_EMIT written();
    return true;
}
