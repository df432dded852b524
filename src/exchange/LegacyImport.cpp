/*
 * Copies the previous version's tables into the local database, replacing each local table in
 * turn. A Stager converts the source rows, or the distinct values DistinctValues collects, into
 * the temporary ImportRows inside a savepoint. replaceFromStage then deletes the local rows and
 * copies the staged ones in blocks within one transaction, rewriting linking columns with each
 * Link's SQL, after which each Relink updates another table in blocks. Temporary lookup tables map
 * old keys, numbers and names to local rows, and StageCleanup drops them when a table's import
 * ends. run picks tables from the ticked groups, patients first, and reports each group's failure
 * through message.
 */
#include "LegacyImport.h"

#include "ImportError.h"
#include "ImportMappings.h"
#include "ImportSource.h"
#include "SourceRow.h"

#include "accounts/LedgerKind.h"
#include "core/LoginContext.h"
#include "db/Connection.h"
#include "db/SqlValue.h"
#include "db/Statement.h"
#include "patients/PictureFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>

namespace {

// Ledger rows with MainID 10 or 20 stay out of every patient link; coalesce makes a Null MainID
// count as 0, so such rows are included.
const QLatin1String kNotLabOrDistributor("coalesce(Accounts.MainID, 0) Not In (10, 20)");
// A row without an account name belongs to nobody, whatever owner has an empty name.
const QLatin1String kNamed("trim(coalesce(Accounts.AccName, '')) <> ''");

// How many patients (none, one, several) carry the row's account name.
QString patientsNamed()
{
    // Limit 2 stops the inner scan at a second patient, so the count is only ever 0, 1 or 2, and a
    // name shared by many patients costs no more than one shared by two; callers compare it with
    // 1.
    return QStringLiteral("(Select Count(*) From (Select 1 From Patients p "
                          "Where p.PatName = Accounts.AccName Limit 2))");
}

// A name shared by several patients names none of them, and rows of laboratories and
// distributors are never given to a patient with the same number.
LegacyImport::Link ledgerToPatients()
{
    // In replaceFromStage a Link with a condition becomes Case When condition Then value Else the
    // staged PatID, so a row that fails any part keeps the PatID read from the file. Example: a
    // row named by exactly one patient takes that patient's PatID, while a row whose name fits
    // none or two keeps its own.
    return {QStringLiteral("PatID"),
            QStringLiteral("(Select p.PatID From Patients p "
                           "Where p.PatName = Accounts.AccName Limit 1)"),
            QStringLiteral("%1 And %2 And %3 = 1")
                .arg(kNotLabOrDistributor, kNamed, patientsNamed())};
}

// Counts the rows ledgerToPatients passed over only because their name fits several patients,
// using the same conditions; run calls it after every re-link.
int rowsNamingSeveralPatients(db::Connection &target)
{
    return target.scalar(QStringLiteral("Select Count(*) From Accounts Where %1 And %2 And %3 > 1")
                             .arg(kNotLabOrDistributor, kNamed, patientsNamed()))
        .toInt();
}

// The patient of a row written by the previous version, found by that version's patient key:
// the imported patients keep it in MainID, while their numbers may have changed on the way
// (they take the old MainID when there was one). A row that carries only the old patient
// number finds the key (or the new number of a patient without one) through the file's own
// patients. A number that no patient of the file had is read as the number a patient has now,
// as the previous version's own re-link read every number. A key or number shared by several
// patients names none.
QString patientOf(const QString &table, bool orByName)
{
    // ImportPatientKeys holds the local MainID keys as text, so the row's PatID is cast to text to
    // be compared with them.
    const QString byKey = QStringLiteral(
        "(Select k.PatID From temp.ImportPatientKeys k Where k.OldKey = cast(%1.PatID As Text))");
    // The old number must belong to exactly one patient of the file (Holders = 1), whose key then
    // leads to the local patient through ImportPatientKeys.
    const QString byOldNumber = QStringLiteral(
        "(Select k.PatID From temp.ImportOldNumbers n Join temp.ImportPatientKeys k "
        "On k.OldKey = n.OldKey Where n.OldNo = %1.PatNo And n.Holders = 1)");
    // An old patient without a key is known here only by the number it was given.
    const QString byNewNumber = QStringLiteral(
        "(Select l.PatID From temp.ImportOldNumbers n Join temp.ImportKeylessPatients l "
        "On l.PatNo = n.NewNo Where n.OldNo = %1.PatNo And n.Holders = 1 And n.OldKey Is Null)");
    // Only for a number absent from the file's patients: a number the file knows but which leads
    // nowhere does not fall back to a local patient with that number. When the file has no
    // Patients table, ImportOldNumbers is empty and every number is tried here.
    const QString byLocalNumber = QStringLiteral(
        "(Select l.PatID From temp.ImportLocalNumbers l Where l.PatNo = %1.PatNo "
        "And Not Exists (Select 1 From temp.ImportOldNumbers n Where n.OldNo = %1.PatNo))");
    // Tried only for a non-blank name; counting at most two patients with that exact name gives
    // the PatID when there is exactly one and Null otherwise.
    const QString byName = QStringLiteral(
        "(Case When trim(coalesce(%1.PatName, '')) <> '' Then (Select Case When Count(*) = 1 "
        "Then min(PatID) End From (Select p.PatID From Patients p "
        "Where p.PatName = %1.PatName Limit 2)) End)");
    // coalesce takes the first of these that is not Null, so a row is looked up by old number
    // before it is looked up by local number or by name.
    QStringList otherwise{byOldNumber, byNewNumber, byLocalNumber};
    if (orByName)
        otherwise.append(byName);
    // A nonzero PatID is resolved only by its key, with no fallback, so a key that no single local
    // patient holds gives Null; only a row with a zero or Null PatID tries the numbers and, when
    // asked, the name. Each %1 becomes the table name, which replaceFromStage makes the alias of
    // the staged rows.
    return QStringLiteral("(Case When coalesce(%1.PatID, 0) <> 0 Then %2 Else coalesce(%3) End)")
        .arg(table, byKey.arg(table), otherwise.join(QStringLiteral(", ")).arg(table));
}

// The row's PatID and PatNo become its patient's; a row that finds none keeps the number it
// came with and no patient.
std::vector<LegacyImport::Link> toPatient(const QString &table, const QString &patNoColumn,
                                          bool orByName = false)
{
    // The patient expression is embedded twice, once as PatID and once inside the PatNo lookup;
    // neither link has a condition, so both replace the staged values of every row.
    const QString patient = patientOf(table, orByName);
    return {{QStringLiteral("PatID"), patient, {}},
            {patNoColumn,
             QStringLiteral("coalesce((Select p.PatNo From Patients p Where p.PatID = %1), "
                            "%2.%3)").arg(patient, table, patNoColumn),
             {}}};
}

// The first owner of each name, looked up by an index: the owners' tables have none on their
// names, and the ledger may hold a million rows to look up.
QStringList ownersByName(const QString &table, const QString &nameColumn)
{
    // Without Rowid with the name as primary key gives the lookup its index; min(ID) keeps the
    // first owner of a name and Null names are left out. These statements run as a Relink's before
    // list, after the owners' own table has been written.
    return {QStringLiteral("Drop Table If Exists temp.ImportOwners"),
            QStringLiteral("Create Temp Table ImportOwners (Name Text Primary Key, ID Integer) "
                           "Without Rowid"),
            QStringLiteral("Insert Into temp.ImportOwners Select %2, min(ID) From %1 "
                           "Where %2 Is Not Null Group By %2").arg(table, nameColumn)};
}

// Each row takes the first owner with its name (Null when none).
LegacyImport::Relink ownerOf(const QString &table, const QString &idColumn,
                             const QString &nameColumn, const QStringList &before = {})
{
    // The Relink has no condition, so every row of the table is updated; a name that no owner
    // carries sets the ID column to Null.
    return {table,
            QStringLiteral("%1 = (Select o.ID From temp.ImportOwners o Where o.Name = %2.%3)")
                .arg(idColumn, table, nameColumn),
            {}, before};
}

// A laboratory's or distributor's ledger rows take the first owner of that kind with the same
// name and its kind; rows already given to the other kind keep their owner.
LegacyImport::Relink ledgerToOwners(LedgerKind kind)
{
    const LedgerKind other = kind == LedgerKind::Laboratory ? LedgerKind::Distributor
                                                              : LedgerKind::Laboratory;
    const QString match =
        QStringLiteral("From temp.ImportOwners o Where o.Name = Accounts.AccName");
    // Reuses temp.ImportOwners as left by the preceding ownerOf re-link's before statements, so
    // this re-link must come after it in the same list. The Exists repeats the match, so only rows
    // whose name an owner of this kind carries change, and PatID never becomes Null here; MainID
    // takes the kind's number.
    return {QStringLiteral("Accounts"),
            QStringLiteral("PatID = (Select o.ID %1), MainID = %2").arg(match).arg(int(kind)),
            QStringLiteral("coalesce(MainID, 0) <> %1 And %2 And Exists (Select 1 %3)")
                .arg(int(other)).arg(kNamed, match),
            {}};
}

// Wraps each column name in double quotes, as an SQL identifier, and joins them with commas; used
// for the staging table and for the insert's column list.
QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    return quoted.join(QStringLiteral(", "));
}

// Run when staging begins, after a table is written and by StageCleanup.
const QLatin1String kDropStage("Drop Table If Exists temp.ImportRows");
// Tables that lookUpPatients builds; kOtherLookups are those of ownersByName,
// relinkAccountsByPattern and makePrescriptionHeaders. StageCleanup drops both lists, so each
// table's import builds its own lookups.
const char *const kPatientLookups[] = {"ImportPatientKeys", "ImportKeylessPatients",
                                       "ImportOldNumbers", "ImportLocalNumbers",
                                       "ImportOldPatients"};
const char *const kOtherLookups[] = {"ImportOwners", "ImportPatientNames", "ImportPatterns",
                                     "ImportHeaders"};
// Rows written or re-linked in one statement: short enough for the bar to move.
constexpr int kBlock = 10000;

// Drops the staged rows however the table's import ends.
class StageCleanup
{
public:
    explicit StageCleanup(db::Connection &conn) : m_conn(conn) {}
    // Runs on every exit from the scope, including an ImportError or DbError thrown while staging
    // or writing.
    ~StageCleanup()
    {
        // A destructor that throws while another exception is unwinding ends the program, so any
        // failure here is swallowed.
        try {
            m_conn.exec(kDropStage);
            for (const char *table : kPatientLookups)
                m_conn.exec(QStringLiteral("Drop Table If Exists temp.%1").arg(table));
            for (const char *table : kOtherLookups)
                m_conn.exec(QStringLiteral("Drop Table If Exists temp.%1").arg(table));
        } catch (...) {
            // A temporary table goes with the connection anyway.
        }
    }

private:
    db::Connection &m_conn;
};

// The staged value as the connection stores it, without a QVariant on the way.
void bindCell(sqlite3_stmt *stmt, int index, const SourceCell &cell)
{
    using Kind = SourceCell::Kind;
    // Flags are bound from the integer the cell holds; SQLITE_TRANSIENT makes SQLite copy each
    // text, since the date buffer is local and the cell's text is refilled for the next row.
    switch (cell.kind) {
    case Kind::Null:
        sqlite3_bind_null(stmt, index);
        return;
    case Kind::Flag:
    case Kind::Integer:
        sqlite3_bind_int64(stmt, index, cell.integer);
        return;
    case Kind::Number:
        sqlite3_bind_double(stmt, index, cell.number);
        return;
    case Kind::Date: {
        char text[24];
        // dateText fills the local buffer and returns its length; a length of 0 is stored as Null.
        const int length = SourceCell::dateText(cell.number, text);
        if (length == 0)
            sqlite3_bind_null(stmt, index);
        else
            sqlite3_bind_text(stmt, index, text, length, SQLITE_TRANSIENT);
        return;
    }
    // The length passed is in bytes, two per UTF-16 code unit.
    case Kind::Text:
        // An empty text is a text, not Null.
        sqlite3_bind_text16(stmt, index,
                            cell.text.isNull() ? static_cast<const void *>(u"")
                                               : static_cast<const void *>(cell.text.utf16()),
                            int(cell.text.size() * 2), SQLITE_TRANSIENT);
        return;
    }
}

// One row per distinct value of a column, ordered, Null first: what grouping the source by
// that column gives. Only the values are kept, not the rows.
class DistinctValues : public SourceRowSink
{
public:
    explicit DistinctValues(const QString &column) : m_column(column) {}

    // Fails the whole table with ImportError when the group column is missing; otherwise the
    // layout handed on holds that one column only.
    void begin(const SourceTable &layout, int) override
    {
        m_index = layout.columnIndex(m_column);
        if (m_index < 0) {
            throw ImportError(QStringLiteral("The table \"%1\" has no column \"%2\".")
                                  .arg(layout.name(), m_column));
        }
        m_layout = SourceTable(layout.name(), {layout.columns().at(m_index)});
    }
    // A Null cell, or a row too short to reach the column, counts once as the Null value; other
    // values are read as text, and std::set keeps each once, in sorted order.
    void row(const SourceCells &cells) override
    {
        const SourceRow row(m_layout, cells, 0);
        if (std::size_t(m_index) >= cells.size() || cells[std::size_t(m_index)].isNull())
            m_hasNull = true;
        else
            m_values.insert(row.text(m_index));
    }
    // Announces exactly the number of rows it then gives: Null first as a default cell, then each
    // text in order. Example: cells B, A, A, Null give begin with 3, then Null, A, B. The one-cell
    // vector is refilled for each row, as SourceRowSink allows.
    void feed(SourceRowSink &sink) const
    {
        sink.begin(m_layout, int(m_values.size()) + (m_hasNull ? 1 : 0));
        SourceCells cells(1);
        if (m_hasNull)
            sink.row(cells);
        for (const QString &value : m_values) {
            cells[0].setText(value);
            sink.row(cells);
        }
    }

private:
    QString m_column;
    int m_index = -1;
    SourceTable m_layout;
    bool m_hasNull = false;
    std::set<QString> m_values;
};

} // namespace

// The bar of one table: reading, writing and (when there are any) re-linking take equal parts.
class LegacyImport::Progress
{
public:
    Progress(const LegacyImport &import, int phases) : m_import(import), m_phases(phases) {}

    // Each phase owns kScale units of the bar and done/total fills its share. Example: 3 phases,
    // phase 1, 2500 of 10000 rows gives 1000 + 250 = 1250 of 3000. done above total counts as
    // total, a total of 0 or less gives nothing, and the phase is clamped to the last. The value
    // is reported only when it changes, but the connection is served on every call.
    void step(int phase, qlonglong done, qlonglong total)
    {
        const int part = total > 0 ? int(std::min(done, total) * kScale / total) : 0;
        const int value = std::min(phase, m_phases - 1) * kScale + part;
        if (value != m_last) {
            m_last = value;
            m_import.progress(value, m_phases * kScale);
        }
        m_import.m_target.serve();
    }
    // Fills the bar: for 2 phases, step(1, 1, 1) gives 2000 of 2000.
    void finish() { step(m_phases - 1, 1, 1); }

private:
    static constexpr int kScale = 1000;
    const LegacyImport &m_import;
    int m_phases;
    int m_last = -1;
};

// Converts each source row as it arrives and keeps it in a temporary table of the target's
// columns. Nothing local changes here: the staged rows replace the table afterwards.
class LegacyImport::Stager : public SourceRowSink
{
public:
    Stager(LegacyImport &import, const TableImport &table, Progress &bar)
        : m_import(import), m_conn(import.m_target), m_table(table), m_bar(bar)
    {
    }
    // Finds the savepoint still open only when finish was not reached, as when a row threw: the
    // statement is destroyed, the staged rows rolled back, and the savepoint released, since
    // Rollback To leaves it open.
    ~Stager() override
    {
        if (m_open) {
            try {
                m_insert.reset();
                m_conn.exec(QStringLiteral("Rollback To ImportStage"));
                m_conn.exec(QStringLiteral("Release ImportStage"));
            } catch (...) {
                // Only staged rows were written; they go with the temporary table.
            }
        }
    }

    // Maps each TableImport column to its source column's index, -1 when it names none or the file
    // lacks it, and converts fixed values once. m_values has one slot per target column, and a
    // computed column may fill several. The placeholders ?1 to ?n match the indexes bindCell uses.
    // m_begun tells finish the source reached begin; m_open tells the destructor a savepoint needs
    // undoing.
    void begin(const SourceTable &layout, int rowCount) override
    {
        m_layout = layout;
        m_expected = rowCount;
        m_sources.clear();
        m_fixed.clear();
        for (const TableImport::Column &column : m_table.columns) {
            m_sources.push_back(column.source.isEmpty() ? -1 : layout.columnIndex(column.source));
            m_fixed.push_back(column.kind == TableImport::Column::Kind::Fixed
                                  ? SourceCell::fromVariant(column.value)
                                  : SourceCell());
        }
        const QStringList targets = m_table.targetColumns();
        m_values.assign(std::size_t(targets.size()), SourceCell());
        m_today = SourceRow::today();
        // Drops rows left from a table staged before; the Create below would fail if that table
        // remained.
        m_conn.exec(kDropStage);
        m_conn.exec(QStringLiteral("Create Temp Table ImportRows (%1)").arg(quotedList(targets)));
        QStringList places;
        for (int i = 1; i <= targets.size(); ++i)
            places.append(QStringLiteral("?%1").arg(i));
        // Only the temporary table is written: the clinic's file stays unlocked meanwhile.
        m_conn.exec(QStringLiteral("Savepoint ImportStage"));
        m_open = true;
        m_insert = std::make_unique<db::Statement>(
            m_conn, QStringLiteral("Insert Into temp.ImportRows Values (%1)")
                        .arg(places.join(QStringLiteral(", "))));
        m_begun = true;
    }

    // index is zero-based and shown one higher in messages; the row is converted before its errors
    // are judged. SkipQuietly and ShowAndSkip drop a row with errors, the latter showing only the
    // first; ShowAndInsert shows all and stages the row as converted; PatientRules stages it
    // unless an error lies in a column outside the lenient list, which throws ImportError out of
    // the row.
    void row(const SourceCells &cells) override
    {
        const int index = m_read++;
        SourceRow row(m_layout, cells, index, m_today);
        convert(row);
        // m_expected is -1 when the source cannot tell, and then the reading part of the bar stays
        // empty.
        m_bar.step(0, m_read, m_expected);
        using RowErrors = TableImport::RowErrors;
        if (row.hasErrors()) {
            const QStringList errors = row.errors();
            switch (m_table.rowErrors) {
            case RowErrors::SkipQuietly:
                return;
            case RowErrors::ShowAndSkip:
                m_import.message(errors.first());
                return;
            case RowErrors::ShowAndInsert:
                for (const QString &error : errors)
                    m_import.message(error);
                break;
            case RowErrors::PatientRules: {
                const QStringList lenient = ImportMappings::lenientPatientColumns();
                for (int e = 0; e < errors.size(); ++e) {
                    if (!lenient.contains(row.failedColumns().at(e), Qt::CaseInsensitive))
                        throw ImportError(errors.at(e));
                }
                break;
            }
            }
        }
        // A row SQLite refuses is left out and, unless errors are quiet, reported with its
        // one-based number; m_staged counts only stored rows.
        try {
            m_insert->reset();
            for (int i = 0; i < int(m_values.size()); ++i)
                bindCell(m_insert->handle(), i + 1, m_values[std::size_t(i)]);
            m_insert->execute();
        } catch (const db::DbError &e) {
            if (m_table.rowErrors != RowErrors::SkipQuietly) {
                m_import.message(QStringLiteral("%1, row %2: %3")
                                     .arg(m_table.sourceTable).arg(index + 1).arg(e.message()));
            }
            return;
        }
        ++m_staged;
    }

    // Keeps the staged rows; returns how many there are.
    int finish()
    {
        // m_begun stays false when the source never called begin, so no table was read at all.
        if (!m_begun) {
            throw ImportError(QStringLiteral("The table \"%1\" of \"%2\" cannot be read.")
                                  .arg(m_table.sourceTable, m_import.m_source.fileName()));
        }
        // The statement is freed before the savepoint that keeps the rows is released. The count
        // also bounds the staged rowids: a new table numbers its rows 1 to n in insertion order,
        // which replaceFromStage relies on.
        m_insert.reset();
        m_conn.exec(QStringLiteral("Release ImportStage"));
        m_open = false;
        return m_staged;
    }

private:
    // slot walks the target columns, each source column taking as many slots as it has targets.
    // Example: a text column, a computed column with two targets and an integer column fill slot
    // 0, slots 1 and 2, and slot 3.
    void convert(const SourceRow &row)
    {
        using Kind = TableImport::Column::Kind;
        std::size_t slot = 0;
        for (std::size_t c = 0; c < m_table.columns.size(); ++c) {
            const TableImport::Column &column = m_table.columns[c];
            const int source = m_sources[c];
            if (source < 0 && !column.source.isEmpty())
                row.value(column.source); // names the missing column
            SourceCell &value = m_values[slot];
            switch (column.kind) {
            case Kind::Text:
                value.setText(row.text(source));
                break;
            case Kind::Integer:
                value.setInteger(row.integer(source, column.value.toInt()));
                break;
            case Kind::Number:
                value.setNumber(row.number(source));
                break;
            case Kind::Date:
                value.setDate(row.day(source));
                break;
            case Kind::Flag:
            case Kind::FlagNumber:
                value.setInteger(row.flag(source) ? 1 : 0);
                break;
            case Kind::Fixed:
                value = m_fixed[c];
                break;
            case Kind::Computed: {
                // QVariantList::value gives a default QVariant for a missing position, so a result
                // shorter than the targets fills the remaining slots from that.
                const QVariantList computed = column.compute(row);
                for (int t = 0; t < column.targets.size(); ++t)
                    m_values[slot + std::size_t(t)] = SourceCell::fromVariant(computed.value(t));
                break;
            }
            }
            slot += std::size_t(column.targets.size());
        }
    }

    LegacyImport &m_import;
    db::Connection &m_conn;
    const TableImport &m_table;
    Progress &m_bar;
    SourceTable m_layout;
    int m_expected = -1;
    int m_read = 0;
    int m_staged = 0;
    bool m_begun = false;
    bool m_open = false;
    std::vector<int> m_sources;
    std::vector<SourceCell> m_fixed; // per column, the value of a fixed one
    std::vector<SourceCell> m_values;
    double m_today = 0;
    std::unique_ptr<db::Statement> m_insert;
};

LegacyImport::LegacyImport(db::Connection &target, ImportSource &source)
    : m_target(target), m_source(source)
{
}

QString LegacyImport::doneText()
{
    return QStringLiteral("     -----  Done    ------");
}

void LegacyImport::message(const QString &text) const
{
    if (onMessage)
        m_target.refuseStatementsDuring([&] { onMessage(text); });
}

void LegacyImport::progress(int value, int maximum) const
{
    if (onProgress)
        onProgress(value, maximum);
}

// Names every source table the ticked groups read, each once, for checkTables to examine before
// anything is imported.
QStringList LegacyImport::sourceTables(const Groups &g)
{
    QStringList tables;
    const auto add = [&](bool ticked, std::initializer_list<const char *> names) {
        if (!ticked)
            return;
        for (const char *name : names) {
            if (!tables.contains(QLatin1String(name)))
                tables.append(QString::fromLatin1(name));
        }
    };
    // The rows that name their patient find it through the file's patients.
    add(g.patients || g.edit || g.med || g.toothInfo || g.helth || g.notes || g.works,
        {"Patients"});
    add(g.edit, {"Edit"});
    add(g.med, {"Med", "MainMed"});
    add(g.toothInfo, {"ToothInfo"});
    add(g.payments, {"Accounts"});
    add(g.helth, {"Helth"});
    add(g.notes, {"Notes"});
    add(g.mainEdit, {"MainEdit"});
    add(g.works, {"Works"});
    add(g.mat, {"Mat"});
    return tables;
}

// A failure to open or check the source is shown as a message and returns false, so run stops
// before any local table changes.
bool LegacyImport::connectSource(const QStringList &tables)
{
    try {
        m_source.connect();
        m_source.checkTables(tables);
    } catch (const ImportError &e) {
        message(e.message());
        return false;
    }
    LoginContext::instance().StopClockTimer = true;
    return true;
}

// Stages the rows, runs beforeWrite, replaces the local table, then runs the re-links; the bar has
// a third phase only when there are re-links. The stager lives in its own block so its savepoint
// is released or rolled back before replaceFromStage opens a transaction; StageCleanup, made
// first, drops the temporary tables last on every exit.
int LegacyImport::importTable(const TableImport &table, const std::vector<Link> &links,
                              const std::vector<Relink> &relinks,
                              const std::function<void()> &beforeWrite,
                              const std::function<void()> &afterWrite)
{
    Progress bar(*this, relinks.empty() ? 2 : 3);
    const StageCleanup cleanup(m_target);
    int rows = 0;
    {
        Stager stager(*this, table, bar);
        // With a group column the whole source is read into DistinctValues first, and only its
        // values are staged.
        if (table.groupColumn.isEmpty()) {
            m_source.readRows(table.sourceTable, stager);
        } else {
            DistinctValues names(table.groupColumn);
            m_source.readRows(table.sourceTable, names);
            names.feed(stager);
        }
        rows = stager.finish();
    }
    // beforeWrite sees the staged rows; run uses it for lookUpPatients, which checks them for rows
    // that need patient numbers.
    if (beforeWrite)
        beforeWrite();
    replaceFromStage(table, links, rows, bar, afterWrite);
    m_target.exec(kDropStage);
    if (!table.countMessage.isEmpty())
        message(table.countMessage + QString::number(rows));

    // Each re-link's rowid span is measured before any of them runs, and total sums the spans, so
    // the third phase covers every re-link; a Null min means an empty table, which adds nothing to
    // total.
    std::vector<std::pair<qlonglong, qlonglong>> ranges;
    qlonglong total = 0;
    for (const Relink &relink : relinks) {
        db::Statement range(m_target, QStringLiteral("Select min(rowid), max(rowid) From %1")
                                          .arg(relink.table));
        range.next();
        const qlonglong from = range.value(0).toLongLong(), to = range.value(1).toLongLong();
        ranges.emplace_back(from, to);
        if (!range.value(0).isNull())
            total += to - from + 1;
    }
    qlonglong done = 0;
    for (std::size_t i = 0; i < relinks.size(); ++i) {
        for (const QString &sql : relinks[i].before)
            m_target.exec(sql);
        runRelink(relinks[i], ranges[i].first, ranges[i].second, bar, done, total);
    }
    bar.finish();
    return rows;
}

void LegacyImport::replaceFromStage(const TableImport &table, const std::vector<Link> &links,
                                    int rows, Progress &bar,
                                    const std::function<void()> &afterWrite)
{
    // Each target column is selected as its staged value, aliased by the table's name, unless a
    // Link names that column (case aside): a Link without a condition replaces it, and one with a
    // condition becomes Case When condition Then value Else the earlier expression, so several
    // links nest with the last outermost.
    const QStringList targets = table.targetColumns();
    QStringList values;
    for (const QString &column : targets) {
        QString value = QStringLiteral("%1.\"%2\"").arg(table.targetTable, column);
        for (const Link &link : links) {
            if (link.column.compare(column, Qt::CaseInsensitive) != 0)
                continue;
            value = link.where.isEmpty()
                        ? link.value
                        : QStringLiteral("Case When %1 Then %2 Else %3 End")
                              .arg(link.where, link.value, value);
        }
        values.append(value);
    }
    // The delete, every block and afterWrite share one transaction, committed only once all have
    // run.
    db::Transaction tx(m_target);
    m_target.exec(table.deleteSql);
    // The staged rows go by the table's name, so the links read them as they will be stored.
    db::Statement copy(m_target, QStringLiteral("Insert Into main.%1 (%2) Select %3 "
                                                "From temp.ImportRows As %1 "
                                                "Where %1.rowid Between :lo And :hi "
                                                "Order By %1.rowid")
                                     .arg(table.targetTable, quotedList(targets),
                                          values.join(QStringLiteral(", "))));
    // Blocks of staged rowids 1 to kBlock, kBlock+1 to 2*kBlock and so on; rows = 25000 gives
    // 1-10000, 10001-20000 and 20001-30000, the last partly empty. With no rows the local table is
    // only emptied.
    for (qlonglong lo = 1; lo <= rows; lo += kBlock) {
        copy.reset();
        copy.bind({{QStringLiteral("lo"), lo}, {QStringLiteral("hi"), lo + kBlock - 1}});
        copy.execute();
        bar.step(1, lo + kBlock - 1, rows);
    }
    // afterWrite sees every copied row before the commit; makePrescriptionHeaders relies on this.
    if (afterWrite)
        afterWrite();
    tx.commit();
    bar.step(1, 1, 1);
}

void LegacyImport::runRelink(const Relink &relink, qlonglong from, qlonglong to, Progress &bar,
                             qlonglong &done, qlonglong total)
{
    // The condition is wrapped in parentheses before the rowid range is added, so an Or inside it
    // cannot escape the range. Example: rowids 5 to 25004 give blocks 5-10004, 10005-20004 and
    // 20005-25004, each adding its span to done, which runs across all re-links of the table; the
    // whole re-link is one transaction.
    const QString where = relink.where.isEmpty() ? QString()
                                                 : QStringLiteral("(%1) And ").arg(relink.where);
    db::Transaction tx(m_target);
    db::Statement update(m_target, QStringLiteral("Update %1 Set %2 Where %3%1.rowid Between "
                                                  ":lo And :hi")
                                       .arg(relink.table, relink.set, where));
    for (qlonglong lo = from; lo <= to; lo += kBlock) {
        const qlonglong hi = std::min(to, lo + kBlock - 1);
        update.reset();
        update.bind({{QStringLiteral("lo"), lo}, {QStringLiteral("hi"), hi}});
        update.execute();
        done += hi - lo + 1;
        bar.step(2, done, total);
    }
    tx.commit();
}

// The previous version's patients by their number, as the file holds them: the number, the key
// and the number the import gives the patient, kept in a temporary table as they are read.
class OldPatientNumbers : public SourceRowSink
{
public:
    explicit OldPatientNumbers(db::Connection &conn)
        : m_conn(conn),
          m_insert(conn, QStringLiteral("Insert Into temp.ImportOldPatients "
                                        "Values (:no, :key, :newNo)"))
    {
    }
    void begin(const SourceTable &layout, int) override { m_layout = layout; }
    // MainID gives the new number when the column exists and holds a value, otherwise the old
    // number stays. A row with any reading error, or number 0, is left out; an empty key is stored
    // as Null, which marks a patient without a key.
    void row(const SourceCells &cells) override
    {
        const SourceRow row(m_layout, cells, m_read++);
        const QString mainId = QStringLiteral("MainID");
        const int number = row.integer(QStringLiteral("PatNo"));
        const QString key = row.text(QStringLiteral("PatID"));
        const int newNumber = row.has(mainId) && !row.value(mainId).isNull()
                                  ? row.integer(mainId)
                                  : number;
        // A number that cannot be read is no number: the patients' import says why.
        if (!row.errors().isEmpty() || number == 0)
            return;
        m_insert.reset();
        m_insert.bind({{QStringLiteral("no"), number},
                       {QStringLiteral("key"), key.isEmpty() ? QVariant() : QVariant(key)},
                       {QStringLiteral("newNo"), newNumber}});
        m_insert.execute();
        m_conn.serve();
    }

private:
    db::Connection &m_conn;
    db::Statement m_insert;
    SourceTable m_layout;
    int m_read = 0;
};

// Drops and recreates the four lookups patientOf names before either early return, so its queries
// always find them, empty or not.
void LegacyImport::lookUpPatients()
{
    for (const char *table : kPatientLookups)
        m_target.exec(QStringLiteral("Drop Table If Exists temp.%1").arg(table));
    m_target.exec(QStringLiteral("Create Temp Table ImportPatientKeys "
                                 "(OldKey Text Primary Key, PatID Integer) Without Rowid"));
    m_target.exec(QStringLiteral("Create Temp Table ImportKeylessPatients "
                                 "(PatNo Integer Primary Key, PatID Integer)"));
    // Every number the file's patients had, and how many had it.
    m_target.exec(QStringLiteral("Create Temp Table ImportOldNumbers (OldNo Integer Primary Key, "
                                 "OldKey Text, NewNo Integer, Holders Integer)"));
    m_target.exec(QStringLiteral("Create Temp Table ImportLocalNumbers "
                                 "(PatNo Integer Primary Key, PatID Integer)"));
    // Patients typed in here have MainID 0 (or a family account number, which is why a key
    // held by several patients is left out).
    m_target.exec(QStringLiteral(
        "Insert Into temp.ImportPatientKeys Select cast(MainID As Text), min(PatID) "
        "From Patients Where cast(MainID As Text) Not In ('', '0') "
        "Group By cast(MainID As Text) Having Count(*) = 1"));
    // The number tables are filled only when some staged row has no PatID but a number, the only
    // rows that look up numbers; otherwise they stay empty.
    const bool byNumber = m_target.scalar(QStringLiteral(
        "Select Exists (Select 1 From temp.ImportRows "
        "Where coalesce(PatID, 0) = 0 And coalesce(PatNo, 0) <> 0)")).toBool();
    if (!byNumber)
        return;
    // Filled before the file is checked for Patients, so local numbers still serve when it has
    // none.
    m_target.exec(QStringLiteral(
        "Insert Into temp.ImportLocalNumbers Select PatNo, min(PatID) From Patients "
        "Where coalesce(PatNo, 0) <> 0 Group By PatNo Having Count(*) = 1"));
    if (!m_source.hasTable(QStringLiteral("Patients")))
        return;
    m_target.exec(QStringLiteral("Create Temp Table ImportOldPatients (OldNo Integer, "
                                 "OldKey Text, NewNo Integer)"));
    {
        // One transaction for all inserts of the file's patients.
        db::Transaction tx(m_target);
        OldPatientNumbers numbers(m_target);
        m_source.readRows(QStringLiteral("Patients"), numbers);
        tx.commit();
    }
    // Holders counts the file's patients per number; max picks a key and a new number, which
    // patientOf uses only when Holders is 1. Example: two file patients numbered 7 give Holders 2,
    // so rows with PatNo 7 and no PatID find no patient, not even a local 7.
    m_target.exec(QStringLiteral(
        "Insert Into temp.ImportOldNumbers Select OldNo, max(OldKey), max(NewNo), Count(*) "
        "From temp.ImportOldPatients Group By OldNo"));
    m_target.exec(QStringLiteral("Drop Table temp.ImportOldPatients"));
    m_target.exec(QStringLiteral(
        "Insert Into temp.ImportKeylessPatients Select PatNo, min(PatID) From Patients "
        "Where coalesce(cast(MainID As Text), '') In ('', '0') And coalesce(PatNo, 0) <> 0 "
        "Group By PatNo Having Count(*) = 1"));
}

// Copies the files P<number>_*.* of photoPath, in name order, into the patient's picture folder.
// Example: number 12 matches P12_a.jpg but not P123_a.jpg. The folder is created only when there
// is a file to copy; the first file already present or failing to copy stops the rest, with a
// message.
void LegacyImport::copyPictures(int patNo, qlonglong patId, const QString &photoPath,
                                const QString &pictureRoot)
{
    const QDir from(photoPath);
    const QStringList files = from.entryList({QStringLiteral("P%1_*.*").arg(patNo)},
                                             QDir::Files, QDir::Name);
    if (files.isEmpty())
        return;
    const PictureFolder folder(pictureRoot, patId);
    QString error;
    if (!folder.create(&error)) {
        message(QStringLiteral("Cannot create the picture folder \"%1\": %2")
                    .arg(folder.path(), error));
        return;
    }
    for (const QString &name : files) {
        const QString target = QDir(folder.path()).filePath(name);
        if (QFileInfo::exists(target)) {
            message(QStringLiteral("The picture \"%1\" exists already; the remaining pictures "
                                   "of patient %2 were not copied.").arg(target).arg(patNo));
            return;
        }
        QFile source(from.filePath(name));
        if (!source.copy(target)) {
            message(QStringLiteral("Cannot copy \"%1\" to \"%2\": %3")
                        .arg(source.fileName(), target, source.errorString()));
            return;
        }
    }
}

void LegacyImport::copyAllPictures(const QString &photoPath, const QString &pictureRoot)
{
    // Pages of 500 patients by rising PatID, each starting after the last PatID of the page
    // before; an empty page ends the loop.
    qlonglong after = std::numeric_limits<qlonglong>::min();
    for (;;) {
        // Read before copying: a message about a picture must not hold the table open.
        std::vector<std::pair<int, qlonglong>> patients;
        {
            db::Statement q(m_target, QStringLiteral("Select PatNo, PatID From Patients "
                                                     "Where PatID > :after Order By PatID "
                                                     "Limit 500"));
            q.bind({{QStringLiteral("after"), after}});
            while (q.next())
                patients.emplace_back(q.value(0).toInt(), q.value(1).toLongLong());
        }
        if (patients.empty())
            return;
        for (const auto &[patNo, patId] : patients)
            copyPictures(patNo, patId, photoPath, pictureRoot);
        after = patients.back().second;
    }
}

// Runs the steps in order; the first ImportError or DbError ends the group and is shown, and run
// goes on with the next group. Other exceptions pass through.
void LegacyImport::group(const std::vector<std::function<void()>> &steps)
{
    try {
        for (const auto &step : steps)
            step();
    } catch (const ImportError &e) {
        message(e.message());
    } catch (const db::DbError &e) {
        message(e.displayText());
    }
}

// Reads each distinct account name of a patient ledger row as a Like pattern over the patients'
// names and links the rows whose pattern fits exactly one patient. Names without % or _ are
// compared by equality, so after that pass only names with wildcards still have Null in Matches;
// Limit 2 is enough to tell none, one and several apart. Example: Sm_th fitting two patients gives
// Matches 2, so its rows keep their PatID and are counted in the returned number.
int LegacyImport::relinkAccountsByPattern(db::Connection &target)
{
    const StageCleanup cleanup(target);
    db::Transaction tx(target);
    // The patients' names in an index that folds ASCII letters as Like does, and each account
    // name matched once: a ledger holds many rows per name.
    target.exec(QStringLiteral("Create Temp Table ImportPatientNames "
                               "(Name Text Collate NoCase, PatID Integer)"));
    target.exec(QStringLiteral("Insert Into temp.ImportPatientNames Select PatName, PatID "
                               "From Patients Where trim(coalesce(PatName, '')) <> ''"));
    target.exec(QStringLiteral("Create Index temp.ImportPatientNamesByName "
                               "On ImportPatientNames (Name)"));
    target.exec(QStringLiteral("Create Temp Table ImportPatterns (Pattern Text Primary Key, "
                               "PatID Integer, Matches Integer) Without Rowid"));
    target.exec(QStringLiteral("Insert Into temp.ImportPatterns (Pattern) Select Distinct AccName "
                               "From Accounts Where %1 And %2").arg(kNotLabOrDistributor, kNamed));
    // A name without wildcards matches as an equal name, ASCII case aside.
    target.exec(QStringLiteral(
        "Update temp.ImportPatterns Set "
        "PatID = (Select n.PatID From temp.ImportPatientNames n "
        "Where n.Name = ImportPatterns.Pattern Limit 1), "
        "Matches = (Select Count(*) From (Select 1 From temp.ImportPatientNames n "
        "Where n.Name = ImportPatterns.Pattern Limit 2)) "
        "Where instr(Pattern, '%') = 0 And instr(Pattern, '_') = 0"));
    // The others one at a time, so that the index serves the text before the first wildcard.
    QStringList wildcards;
    {
        db::Statement q(target, QStringLiteral("Select Pattern From temp.ImportPatterns "
                                               "Where Matches Is Null"));
        while (q.next())
            wildcards.append(q.value(0).toString());
    }
    db::Statement match(target, QStringLiteral("Select PatID From temp.ImportPatientNames "
                                               "Where Name Like :pattern Limit 2"));
    db::Statement store(target, QStringLiteral("Update temp.ImportPatterns Set PatID = :patId, "
                                               "Matches = :matches Where Pattern = :pattern"));
    for (const QString &pattern : wildcards) {
        match.reset();
        match.bind({{QStringLiteral("pattern"), pattern}});
        QVariant patId;
        int matches = 0;
        while (match.next()) {
            if (matches++ == 0)
                patId = match.value(0);
        }
        store.reset();
        store.bind({{QStringLiteral("patId"), patId}, {QStringLiteral("matches"), matches},
                    {QStringLiteral("pattern"), pattern}});
        store.execute();
        target.serve();
    }
    target.exec(QStringLiteral(
        "Update Accounts Set PatID = (Select p.PatID From temp.ImportPatterns p "
        "Where p.Pattern = Accounts.AccName) "
        "Where %1 And %2 And Exists (Select 1 From temp.ImportPatterns p "
        "Where p.Pattern = Accounts.AccName And p.Matches = 1)")
                    .arg(kNotLabOrDistributor, kNamed));
    const int unlinked = target.scalar(QStringLiteral(
        "Select Count(*) From Accounts Join temp.ImportPatterns p On p.Pattern = Accounts.AccName "
        "Where %1 And %2 And p.Matches > 1").arg(kNotLabOrDistributor, kNamed)).toInt();
    tx.commit();
    return unlinked;
}

QString LegacyImport::severalPatientsText(int rows)
{
    return QStringLiteral("Ledger rows left without a patient because their account name "
                          "matches several patients: %1").arg(rows);
}

// Names the table's kind of row; a table not in the list is shown by its own name.
QString LegacyImport::withoutPatientText(const QString &table, int rows)
{
    static const QHash<QString, QString> kinds = {
        {QStringLiteral("Edit"), QStringLiteral("Treatment lines")},
        {QStringLiteral("Med"), QStringLiteral("Prescription lines")},
        {QStringLiteral("ToothInfo"), QStringLiteral("Tooth records")},
        {QStringLiteral("Helth"), QStringLiteral("Health rows")},
        {QStringLiteral("Notes"), QStringLiteral("Notes")},
        {QStringLiteral("Works"), QStringLiteral("Laboratory works")},
    };
    return QStringLiteral("%1 left without a patient: %2").arg(kinds.value(table, table)).arg(rows);
}

void LegacyImport::makePrescriptionHeaders()
{
    // A line belongs to its patient's prescription of that number; lines of no patient keep
    // their number and date in a header of no patient, which no patient's list shows, rather
    // than point at another patient's prescription.
    const auto owner = [](const QString &table) {
        // Lines with a patient are keyed 'p' and the PatID, the others 'n' and their PatName, so
        // lines of different patients with the same number get separate headers.
        return QStringLiteral("(Case When %1.PatID Is Not Null Then 'p' || %1.PatID "
                              "Else 'n' || coalesce(%1.PatName, '') End)").arg(table);
    };
    m_target.exec(QStringLiteral("Delete From MedHed"));
    // Rebuilds MedHed from scratch: one header per owner and list number, dated by its earliest
    // line and inserted in order of its first line's ID; the header's PatName comes from the
    // patient when one is found.
    m_target.exec(QStringLiteral(
        "Insert Into MedHed (ListID, Notes, ListDate, Date, PatID, PatName) "
        "Select Med.ListID, '', min(Med.ListDate), min(Med.ListDate), Med.PatID, "
        "coalesce((Select p.PatName From Patients p Where p.PatID = Med.PatID), Med.PatName) "
        "From Med Group By %1, Med.ListID Order By min(Med.ID)").arg(owner(QStringLiteral("Med"))));
    m_target.exec(QStringLiteral("Drop Table If Exists temp.ImportHeaders"));
    m_target.exec(QStringLiteral("Create Temp Table ImportHeaders (Owner Text, Number Integer, "
                                 "ID Integer, Primary Key (Owner, Number)) Without Rowid"));
    // The headers' own PatID and PatName give the same owner keys as their lines: a header with a
    // patient is keyed by PatID only, and one without took its lines' PatName.
    m_target.exec(QStringLiteral("Insert Into temp.ImportHeaders Select %1, ListID, ID "
                                 "From MedHed").arg(owner(QStringLiteral("MedHed"))));
    // Each line's ListID becomes its header's ID, so the old list number is kept only in
    // MedHed.ListID.
    m_target.exec(QStringLiteral("Update Med Set ListID = (Select h.ID From temp.ImportHeaders h "
                                 "Where h.Owner = %1 And h.Number = Med.ListID)")
                      .arg(owner(QStringLiteral("Med"))));
    m_target.exec(QStringLiteral("Drop Table temp.ImportHeaders"));
}

// Returns false only when the source cannot be opened or checked; failures inside groups are shown
// and the run continues.
bool LegacyImport::run(const Options &options)
{
    // Windows are served between rows and statements; their statements wait for the run.
    db::Connection::Busy busy(m_target);
    const Groups &g = options.groups;
    if (!connectSource(sourceTables(g)))
        return false;
    using Links = std::vector<Link>;
    using Relinks = std::vector<Relink>;
    // Each step holds its own copies of the mapping, links and re-links, since the closures
    // outlive the arguments.
    auto import = [this](TableImport table, Links links = {}, Relinks relinks = {}) {
        return [this, table, links, relinks] { importTable(table, links, relinks); };
    };

    if (g.patients) {
        group({[&] {
            importTable(ImportMappings::patients());
            if (g.photos)
                copyAllPictures(options.photoPath, options.pictureRoot);
        }});
    }
    // Called whether or not patients were imported.
    if (onPatientsStep)
        onPatientsStep();

    // The rows of these tables name their patient; see patientOf(). Those that find none are
    // counted for the final message, once their table is written.
    const QString patNo = QStringLiteral("PatNo");
    QStringList withoutPatient;
    // Gives two steps for a table whose rows name a patient: the import, with lookUpPatients run
    // on the staged rows, and the count of rows still without PatID, which group skips when the
    // import fails. withoutPatient is taken by reference; the steps run before run returns.
    auto ofPatients = [&](TableImport table, const QString &patNoColumn, bool orByName = false,
                          std::function<void()> afterWrite = {}) {
        const QString name = table.targetTable;
        return std::vector<std::function<void()>>{
            [this, table, name, patNoColumn, orByName, afterWrite] {
                importTable(table, toPatient(name, patNoColumn, orByName), {},
                            [this] { lookUpPatients(); }, afterWrite);
            },
            [this, name, &withoutPatient] {
                const int rows =
                    m_target
                        .scalar(QStringLiteral("Select Count(*) From %1 Where PatID Is Null")
                                    .arg(name))
                        .toInt();
                if (rows > 0)
                    withoutPatient.append(withoutPatientText(name, rows));
            }};
    };
    auto also = [](std::vector<std::function<void()>> steps,
                   const std::vector<std::function<void()>> &more) {
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    if (g.edit)
        group(ofPatients(ImportMappings::edit(), patNo));
    // MainMed is imported in the same group after Med, so a failure in Med skips it.
    if (g.med) {
        group(also(ofPatients(ImportMappings::med(), patNo, true,
                              [this] { makePrescriptionHeaders(); }),
                   {import(ImportMappings::mainMed())}));
    }
    if (g.toothInfo)
        group(ofPatients(ImportMappings::toothInfo(), patNo, true));
    // Set only by a step after the ledger import, so it stays false when that import fails.
    bool ledgerImported = false;
    if (g.payments) {
        group({import(ImportMappings::accounts(), {ledgerToPatients()}),
               [&] { ledgerImported = true; }});
    }
    if (g.helth)
        group(ofPatients(ImportMappings::helth(), patNo));
    if (g.notes)
        group(ofPatients(ImportMappings::notes(), patNo));
    if (g.mainEdit)
        group({import(ImportMappings::mainEdit())});
    // Works is written before Labs, whose re-links fill Works.LabID by laboratory name and then
    // give ledger rows to laboratories; Works' number column is spelled PatNO, and links match
    // target columns without regard to case.
    if (g.works) {
        const QStringList labs = ownersByName(QStringLiteral("Labs"), QStringLiteral("LabName"));
        group(also(ofPatients(ImportMappings::works(), QStringLiteral("PatNO")),
                   {import(ImportMappings::labs(), {},
                           {ownerOf(QStringLiteral("Works"), QStringLiteral("LabID"),
                                    QStringLiteral("LabName"), labs),
                            ledgerToOwners(LedgerKind::Laboratory)})}));
    }
    // Mat is written before Orders, whose re-links fill Mat.OrdID by order name and then give
    // ledger rows to distributors.
    if (g.mat) {
        const QStringList orders = ownersByName(QStringLiteral("Orders"),
                                                QStringLiteral("OrderName"));
        group({import(ImportMappings::mat()),
               import(ImportMappings::orders(), {},
                      {ownerOf(QStringLiteral("Mat"), QStringLiteral("OrdID"),
                               QStringLiteral("OrderName"), orders),
                       ledgerToOwners(LedgerKind::Distributor)})});
    }
    // The done text comes first, then one line per table with rows left without a patient, then
    // the ledger count.
    QStringList done{doneText()};
    done += withoutPatient;
    if (ledgerImported) {
        // Counted after every re-link, since a laboratory or distributor may claim the name.
        try {
            if (const int unlinked = rowsNamingSeveralPatients(m_target))
                done.append(severalPatientsText(unlinked));
        } catch (const db::DbError &e) {
            message(e.displayText());
        }
    }
    message(done.join(QLatin1Char('\n')));
    return true;
}
