/*
 * Pushes a grid's find, filters, grouping and sort down to the database engine as a view over the
 * dataset, using two SQL functions named per instance. viewOf turns ViewCriteria into a where
 * clause calling <name>Pass and an order list of <name>Key(level, field) terms. addFunctions
 * snapshots the criteria into a Made record and registers those functions on the dataset's
 * connection. applyView installs the view and rereads the window, keeping the current record by
 * its key. viewMoves and scheduleViewRead reread after edits that would move a row, and
 * buildPushedEntries rebuilds grouping from the engine's per-group counts and sums.
 */
#include "GridEngineView.h"

#include "GridRowsModel.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/SqlValue.h"

#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using db::SqlValue::isNull;
using Key = RowKeys::Key;
using CellValue = RowKeys::CellValue;
using CellOf = RowKeys::CellOf;
using Matching = RowKeys::Matching;

namespace {

// Kind 1 gives a number and kind 2 the text bytes; any other kind gives null.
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

// Doubles every double quote and wraps the result in quotes. For example, a"b becomes "a""b".
QString quotedName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

GridEngineView::GridEngineView(GridRowsModel &model) : m_model(model)
{
    // The counter is shared by every instance, so each model registers its own names: GridRows1,
    // GridRows2, and so on.
    static int made = 0;
    m_functionName = QStringLiteral("GridRows%1").arg(++made);
}

// Drops the functions from their connection and forgets the criteria the last view was made with.
void GridEngineView::reset()
{
    removeFunctions();
    m_viewCriteria = {};
    m_viewStale = false;
}

// True only when a dataset exists and shows a view.
bool GridEngineView::pushedDown() const
{
    const db::Dataset *rows = m_model.dataset();
    return rows && rows->showsView();
}

// Builds a term such as GridRows1Key(0, "Name"). Level -1 marks the sort key, as keyFunction reads
// it.
QString GridEngineView::keyTerm(int level, int column) const
{
    const db::Dataset *rows = m_model.dataset();
    return QStringLiteral("%1Key(%2, %3)")
        .arg(m_functionName)
        .arg(level)
        .arg(quotedName(rows->fieldName(m_model.fieldOf(column))));
}

db::Dataset::View GridEngineView::viewOf(const db::ViewCriteria &criteria) const
{
    const db::Dataset *rows = m_model.dataset();
    db::Dataset::View view;
    // The where clause is added only when the criteria narrow. Fields are passed once each, find
    // fields before filter fields, the same order in which addFunctions numbers arguments. Each
    // argument position therefore lines up with argOfField.
    if (criteria.narrows()) {
        // The fields the find text and the filters read, each passed once.
        QStringList fields;
        const Matching matching = m_model.m_keys.matchingOf(criteria, rows);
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
    // Group terms come first at levels 0, 1, and so on, skipping fields with no column or no
    // dataset field. The sort term follows, so rows arrive grouped and sorted within their groups.
    int level = 0;
    for (const QString &field : criteria.groupFields) {
        const int column = m_model.columnOfField(field);
        if (column >= 0 && m_model.fieldOf(column) >= 0)
            view.order << keyTerm(level++, column);
    }
    view.groups = level;
    // Only the first sort entry is pushed down.
    if (!criteria.sort.empty()) {
        const int column = m_model.columnOfField(criteria.sort.front().field);
        if (column >= 0 && m_model.fieldOf(column) >= 0)
            view.order << keyTerm(-1, column)
                              + (criteria.sort.front().descending ? QStringLiteral(" Desc")
                                                                  : QString());
    }
    return view;
}

namespace {

// What a view was made of, kept as it was: blocks of the view read later match as the first
// read did, whatever the criteria are by then.
struct Made
{
    Matching matching;
    std::vector<int> argOfField; // by dataset field, -1 when not passed
    // One column per group level, indexed by level.
    std::vector<int> groupColumns;
    // Stays -1 when there is no sort.
    int sortColumn = -1;
};

// The engine calls it with the cells of the passed fields. cellOf maps a dataset field to its
// argument through argOfField, and a field not passed reads as having no cell. A row passes only
// when both the find and the filters match.
db::Connection::Function passFunction(std::shared_ptr<const RowKeys> keys,
                                      std::shared_ptr<const Made> made)
{
    return [keys, made](std::span<const db::PackedRow::Cell> args) {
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
        return QVariant(keys->matchesFind(made->matching, cellOf)
                        && keys->matchesFilters(made->matching, cellOf));
    };
}

// Arguments are (level, value), and any other count gives null. Level -1 gives the sort key and
// level 0 upward the group key of that level's column. Any other level gives a default Key, which
// keyValue turns into null.
db::Connection::Function keyFunction(std::shared_ptr<const RowKeys> keys,
                                     std::shared_ptr<const Made> made, bool remember = false)
{
    // A copy of the keys for one part keeps the key of each text it was asked for (a grouped
    // column holds the same few texts many times over): the copy does not change meanwhile.
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const
        {
            return std::hash<std::string_view>()(text);
        }
    };
    using Remembered = std::unordered_map<std::string, QVariant, Hash, std::equal_to<>>;
    constexpr size_t kRemembered = 4096;
    return [keys, made, remember, remembered = std::vector<Remembered>()](
               std::span<const db::PackedRow::Cell> args) mutable {
        if (args.size() != 2)
            return QVariant();
        const int level = int(args[0].integer);
        const bool text = args[1].type == db::PackedRow::Cell::Type::Text;
        Remembered *known = nullptr;
        // Caches only text values, and only in part copies. There is one map per level from -1
        // upward, so the index is level + 1; the maps are sized on first use.
        if (remember && text && level >= -1 && level < int(made->groupColumns.size())) {
            if (remembered.empty())
                remembered.resize(made->groupColumns.size() + 1);
            known = &remembered[size_t(level + 1)];
            const auto found = known->find(std::string_view(args[1].bytes.data(),
                                                            size_t(args[1].bytes.size())));
            if (found != known->end())
                return found->second;
        }
        CellValue at;
        at.cell = args[1];
        at.hasCell = true;
        Key key;
        if (level < 0 && made->sortColumn >= 0)
            key = keys->sortKeyOf(made->sortColumn, at);
        else if (level >= 0 && level < int(made->groupColumns.size()))
            key = keys->groupKeyOf(made->groupColumns[size_t(level)], at);
        QVariant value = keyValue(key.kind, key.number, key.text);
        // Each map stops growing at kRemembered entries; texts past that are keyed every time.
        if (known && known->size() < kRemembered)
            known->emplace(std::string(args[1].bytes.data(), size_t(args[1].bytes.size())), value);
        return value;
    };
}

} // namespace

// Needs the dataset's window connection. Registering on a different connection first removes the
// functions from the old one. Made is read from the model's current criteria, which applyView has
// just copied into m_viewCriteria.
void GridEngineView::addFunctions()
{
    db::Dataset *rows = m_model.dataset();
    db::Connection *conn = rows ? rows->windowConnection() : nullptr;
    if (!conn)
        return;
    if (m_functionsOn && m_functionsOn != conn)
        removeFunctions();
    m_functionsOn = conn;
    auto made = std::make_shared<Made>();
    made->matching = m_model.m_keys.matchingOf(m_model.m_criteria, rows);
    // One slot per dataset field, with a negative field count treated as zero.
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
    for (const QString &field : m_model.m_criteria.groupFields) {
        const int column = m_model.columnOfField(field);
        if (column >= 0 && m_model.fieldOf(column) >= 0)
            made->groupColumns.push_back(column);
    }
    if (!m_model.m_criteria.sort.empty())
        made->sortColumn = m_model.columnOfField(m_model.m_criteria.sort.front().field);

    // A long list's view is read in parts on threads of their own (db::SortedParts), each
    // part keying and matching with a copy of the keys of its own. A look-up column's texts
    // come from its look-up list on this thread: a view over one is read here only.
    std::vector<int> columns{made->sortColumn};
    columns.insert(columns.end(), made->groupColumns.begin(), made->groupColumns.end());
    for (const auto &found : made->matching.findColumns)
        columns.push_back(found.first);
    for (const auto &filtered : made->matching.filterColumns)
        columns.push_back(filtered.first);
    const std::vector<GridColumn> &defined = m_model.m_keys.columns();
    // True only when none of the sort, group, find or filter columns is a Lookup column. Only then
    // are per-part factories given to the connection.
    const bool aside = std::none_of(columns.begin(), columns.end(), [&defined](int column) {
        return column >= 0 && column < int(defined.size())
               && defined[size_t(column)].editor == GridColumn::Editor::Lookup;
    });
    const RowKeys *keys = &m_model.m_keys;
    // An aliasing shared_ptr with no owner: it points at the model's live keys without owning
    // them. The part factories make owned copies through forPart instead.
    const std::shared_ptr<const RowKeys> here(std::shared_ptr<const RowKeys>(), keys);
    const auto copyOf = [keys] { return keys->forPart(); };
    conn->addFunction(m_functionName + QStringLiteral("Pass"), passFunction(here, made),
                      aside ? std::function<db::Connection::Function()>(
                                  [copyOf, made] { return passFunction(copyOf(), made); })
                            : nullptr);
    // Only the part copy remembers text keys, since the copy does not change while the live keys
    // may.
    conn->addFunction(m_functionName + QStringLiteral("Key"), keyFunction(here, made),
                      aside ? std::function<db::Connection::Function()>(
                                  [copyOf, made] { return keyFunction(copyOf(), made, true); })
                            : nullptr);
}

// Does nothing when no connection holds the functions.
void GridEngineView::removeFunctions()
{
    if (!m_functionsOn)
        return;
    m_functionsOn->removeFunction(m_functionName + QStringLiteral("Pass"));
    m_functionsOn->removeFunction(m_functionName + QStringLiteral("Key"));
    m_functionsOn = nullptr;
}

void GridEngineView::applyView()
{
    m_viewStale = false;
    m_viewReadScheduled = false;
    db::Dataset *rows = m_model.dataset();
    if (!rows)
        return;
    // Until the list has been read once its fields are not known: the view waits for them.
    if (rows->fieldCount() == 0) {
        // Marked stale, with an empty view installed, so that a later read can apply the criteria
        // once the fields are known.
        m_viewStale = true;
        rows->setView({});
        return;
    }
    m_viewCriteria = m_model.m_criteria;
    const db::Dataset::View view = viewOf(m_model.m_criteria);
    // Functions are registered only when the view uses them; an empty view needs none.
    if (!view.isEmpty())
        addFunctions();
    rows->setView(view);
    // The model's m_pass is cleared and the grouping order invalidated, because the set and order
    // of rows now come from the view.
    m_model.m_pass.clear();
    m_model.m_grouping.invalidateOrder();
    // An inactive dataset is not reread; the model is only laid out again from its source.
    if (!rows->isActive()) {
        m_model.onSourceReset();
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
        // When the record is no longer in the new view, the position left by rereadWindow stands.
        const int row = rows->rowOfKey(key);
        if (row >= 0)
            rows->moveTo(row);
    }
}

// Compares the row as read with its values now, under the criteria the view was made with. A
// change in match result, in any group key, in the sort key, or in any summed value when grouped,
// means the view is out of date. For example, with a sort by price, a price changing from 5 to 7
// gives different sort keys, so the result is true.
bool GridEngineView::viewMoves(int row) const
{
    const db::Dataset *rows = m_model.dataset();
    const QByteArray *asRead = rows->rowAsRead(row);
    if (!asRead)
        return true; // a row added here, or one whose values as read are gone
    const auto before = [asRead](int field) {
        CellValue at;
        at.cell = db::PackedRow::cell(*asRead, field);
        at.hasCell = true;
        return at;
    };
    const auto now = [this, row](int field) { return m_model.cellAt(row, field); };
    const db::ViewCriteria &criteria = m_viewCriteria;
    const RowKeys &keys = m_model.m_keys;
    if (criteria.narrows()) {
        const Matching matching = keys.matchingOf(criteria, rows);
        if ((keys.matchesFind(matching, before) && keys.matchesFilters(matching, before))
            != (keys.matchesFind(matching, now) && keys.matchesFilters(matching, now)))
            return true;
    }
    for (const QString &name : criteria.groupFields) {
        const int column = m_model.columnOfField(name);
        const int field = m_model.fieldOf(column);
        if (field >= 0
            && !(keys.groupKeyOf(column, before(field)) == keys.groupKeyOf(column, now(field))))
            return true;
    }
    if (!criteria.sort.empty()) {
        const int column = m_model.columnOfField(criteria.sort.front().field);
        const int field = m_model.fieldOf(column);
        if (field >= 0
            && !(keys.sortKeyOf(column, before(field)) == keys.sortKeyOf(column, now(field))))
            return true;
    }
    // A group's sums are the engine's: a summed value changed in a group is read again.
    if (!criteria.groupFields.isEmpty()) {
        for (const int column : m_model.m_grouping.sumColumns()) {
            const int field = m_model.fieldOf(column);
            // Sums compare raw values, since the engine computed them from the values as read.
            if (field >= 0 && before(field).get() != now(field).get())
                return true;
        }
    }
    return false;
}

// Coalesces requests into one zero-delay timer, whose context is the model. When it fires, it does
// nothing unless m_viewStale is set, no row is being edited, and the dataset can show a view.
void GridEngineView::scheduleViewRead()
{
    if (m_viewReadScheduled)
        return;
    m_viewReadScheduled = true;
    // After the handler that wrote the row, as the rows held are laid out again after it.
    QTimer::singleShot(0, &m_model, [this] {
        if (!m_viewReadScheduled || !m_viewStale)
            return;
        m_viewReadScheduled = false;
        if (m_model.editingRow() >= 0 || !m_model.dataset() || !m_model.dataset()->canShowView())
            return;
        applyView();
    });
}

// Builds the grouped layout from the engine's groups rather than from each row's values.
// viewGroups returns one leaf per innermost group in view order, holding the keys by level, then
// the row count, then one value per window sum. An inserting row is not in the engine, so it is
// left out of engineRows and added last at level 0.
void GridEngineView::buildPushedEntries()
{
    const db::Dataset *rows = m_model.dataset();
    GridGroups &grouping = m_model.m_grouping;
    const int count = rows->rowCount();
    const int inserting = m_model.insertingRow();
    const int engineRows = inserting >= 0 ? count - 1 : count;
    std::vector<int> groupColumns;
    QStringList terms;
    for (const QString &field : m_viewCriteria.groupFields) {
        const int column = m_model.columnOfField(field);
        if (column >= 0 && m_model.fieldOf(column) >= 0) {
            terms << keyTerm(int(groupColumns.size()), column);
            groupColumns.push_back(column);
        }
    }
    const int levels = int(groupColumns.size());
    grouping.setGroupColumns(std::move(groupColumns));
    const std::vector<db::Dataset::WindowSum> sums = grouping.windowSums();
    const std::vector<std::vector<QVariant>> leaves =
        levels > 0 ? rows->viewGroups(terms, sums) : std::vector<std::vector<QVariant>>();
    // Uses the same kinds as keyValue, so engine values compare equal to open group keys: null,
    // numbers as kind 1, anything else as UTF-8 text of kind 2.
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
    const auto addRows = [&](int first, int end, int level) {
        for (int row = first; row < end; ++row)
            grouping.addRow(row, level);
    };
    grouping.reserve(size_t(count) + leaves.size() * 2 * size_t(levels) + 2, size_t(count));
    int row = 0;
    for (const std::vector<QVariant> &leaf : leaves) {
        // Keeps open the leading levels whose keys equal this leaf's, closes the rest, then opens
        // new groups at the current row from the first differing level. For example, with (A, x)
        // open and a leaf (A, y), same is 1: level 1 is closed and y is opened.
        int same = 0;
        while (same < grouping.openLevels() && grouping.openKey(same) == keyOf(leaf[same]))
            ++same;
        grouping.closeGroups(same);
        for (int level = same; level < levels; ++level)
            grouping.openGroup(level, keyOf(leaf[level]), row);
        // Rows written at another desk since the list was read are not among those held.
        const int size = int(std::clamp<qint64>(leaf[levels].toLongLong(), 0, engineRows - row));
        std::vector<GridGroups::Sum> leafSums(sums.size());
        for (size_t i = 0; i < sums.size(); ++i) {
            const QVariant &value = leaf[size_t(levels) + 1 + i];
            // Counted sums take a count, Real sums a double, and all others an exact integer.
            if (sums[i].counted)
                leafSums[i].count = int(value.toLongLong());
            else if (sums[i].kind == db::Dataset::SumKind::Real)
                leafSums[i].approx = value.toDouble();
            else
                leafSums[i].exact = value.toLongLong();
        }
        grouping.addToOpenGroups(size, leafSums);
        addRows(row, row + size, levels);
        row += size;
    }
    // Rows held beyond the groups (none, unless the table changed since it was read).
    addRows(row, engineRows, levels);
    // Closes every open group once all rows are placed.
    grouping.closeGroups(0);
    if (inserting >= 0)
        addRows(inserting, inserting + 1, 0);
}
