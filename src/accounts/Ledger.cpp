/*
 * Ledger reads and writes the Accounts table one owner at a time. Inserts check the patient and
 * write inside a transaction. Updates are guarded: they write only changed columns, and only on a
 * row of the entry's owner. Deletes and posting are keyed by ID and owner and throw when no row
 * matches. Lists, windowed lists and totals are built from a LedgerFilter, with totals summed in
 * minor units. valuesOf is the one mapping from a LedgerEntry to column values, shared by insert,
 * update and changedColumns, so all three agree on each value.
 */
#include "Ledger.h"

#include "core/StoredPatient.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/GuardedUpdate.h"
#include "db/StaleRowError.h"
#include "db/Statement.h"
#include "db/SqlValue.h"

namespace {

const char *kInsertPatientOrClinic =
    "Insert Into Accounts (Date,Wit,Dep,Del,PatID,MainID,AccName,PatName,Note,DrNo,Posted,"
    "Checked,DrID,ClinicID,No) Values (:Date,:Wit,:Dep,:Del,:PatID,:MainID,:AccName,:PatName,"
    ":Note,:DrNo,:Posted,:Checked,:DrID,:ClinicID,:No)";

// This is the same insert with Date1 added, used for laboratory and distributor rows.
const char *kInsertLaboratoryOrDistributor =
    "Insert Into Accounts (Date,Date1,Wit,Dep,Del,PatID,MainID,AccName,PatName,Note,DrNo,"
    "Posted,Checked,DrID,ClinicID,No) Values (:Date,:Date1,:Wit,:Dep,:Del,:PatID,:MainID,"
    ":AccName,:PatName,:Note,:DrNo,:Posted,:Checked,:DrID,:ClinicID,:No)";

bool keepsEntryDate(LedgerKind kind)
{
    // Only laboratory and distributor rows carry the entry date Date1.
    return kind == LedgerKind::Laboratory || kind == LedgerKind::Distributor;
}

QString text(const QString &value)
{
    // An empty box is written as an empty text, not as Null.
    return value.isNull() ? QStringLiteral("") : value;
}

QDate orToday(const QDate &date)
{
    return date.isValid() ? date : QDate::currentDate();
}

db::Params valuesOf(const LedgerEntry &entry, const LedgerWriter &writer)
{
    // Checked is always written as 0, and DrID and ClinicID come from the writer. MainID holds the
    // owner kind as an int, and an invalid date becomes today.
    db::Params params{
        {QStringLiteral("Date"), orToday(entry.date)},
        {QStringLiteral("Wit"), entry.withdrawal.toStored()},
        {QStringLiteral("Dep"), entry.deposit.toStored()},
        {QStringLiteral("Del"), entry.discount.toStored()},
        {QStringLiteral("PatID"), entry.owner.id},
        {QStringLiteral("MainID"), int(entry.owner.kind)},
        {QStringLiteral("AccName"), text(entry.accountName)},
        {QStringLiteral("PatName"), text(entry.ownerName)},
        {QStringLiteral("Note"), text(entry.note)},
        {QStringLiteral("DrNo"), text(entry.doctor)},
        {QStringLiteral("Posted"), entry.posted ? 1 : 0},
        {QStringLiteral("Checked"), 0},
        {QStringLiteral("DrID"), writer.userId},
        {QStringLiteral("ClinicID"), writer.clinicId},
        {QStringLiteral("No"), text(entry.receiptNo)},
    };
    // Date1 is set only for the kinds whose insert statement has a :Date1 placeholder.
    if (keepsEntryDate(entry.owner.kind))
        params.set(QStringLiteral("Date1"), orToday(entry.entryDate));
    return params;
}

} // namespace

Ledger::Ledger(db::Connection &conn, LedgerWriter writer)
    : m_conn(conn), m_writer(std::move(writer))
{
}

qlonglong Ledger::insert(const LedgerEntry &entry) const
{
    const char *sql = keepsEntryDate(entry.owner.kind) ? kInsertLaboratoryOrDistributor
                                                       : kInsertPatientOrClinic;
    // The owner check, the insert and the reading of lastInsertId all happen before the commit.
    db::Transaction tx(m_conn);
    requireOwner(entry);
    db::Statement statement(m_conn, QString::fromLatin1(sql));
    statement.bind(valuesOf(entry, m_writer));
    statement.execute();
    const qlonglong id = m_conn.lastInsertId();
    tx.commit();
    return id;
}

void Ledger::update(const LedgerEntry &entry, const LedgerEntry &asRead) const
{
    const db::Params now = valuesOf(entry, m_writer);
    // Both sides use the same writer, so DrID and ClinicID could not differ; they are stamped
    // below instead of being compared.
    const db::Params before = valuesOf(asRead, m_writer);
    SqlWhere owner;
    LedgerFilter::addOwner(owner, entry.owner);
    db::GuardedUpdate update(QStringLiteral("Accounts"), QStringLiteral("ID"), entry.id);
    // within takes the owner condition without its " Where " prefix, which relies on clause()
    // starting with that text.
    update.within(owner.clause().mid(QStringLiteral(" Where ").size()), owner.params());
    // PatID and MainID are not among the compared columns, so an update never moves a row to
    // another owner.
    QStringList columns{QStringLiteral("Date"),    QStringLiteral("Wit"),
                        QStringLiteral("Dep"),     QStringLiteral("Del"),
                        QStringLiteral("AccName"), QStringLiteral("PatName"),
                        QStringLiteral("Note"),    QStringLiteral("DrNo"),
                        QStringLiteral("Posted"),  QStringLiteral("No")};
    if (keepsEntryDate(entry.owner.kind))
        columns << QStringLiteral("Date1");
    for (const QString &column : columns) {
        // An empty date is written as today, but a stored empty one is what was read.
        QVariant read = before.value(column);
        // If asRead had no date and the entry has none either, read is null and now is today, so
        // today gets written over the empty stored date.
        if ((column == QLatin1String("Date") && !asRead.date.isValid())
            || (column == QLatin1String("Date1") && !asRead.entryDate.isValid()))
            read = QVariant();
        update.change(column, read, now.value(column));
    }
    // No column differs, so nothing is written and no DrID or ClinicID stamp is added.
    if (update.isEmpty()) {
        // Nothing to write; still, a row of another owner is never passed for this one's.
        SqlWhere where = owner;
        where.addEquals(QStringLiteral("ID"), entry.id);
        // The lookup includes the owner condition, so an ID that belongs to another owner fails
        // here just as a missing one does.
        if (!m_conn.scalar(QStringLiteral("Select 1 From Accounts") + where.clause(),
                           where.params())
                 .isValid())
            throw db::DbError(QStringLiteral("The ledger row %1 was not found in this account; "
                                             "nothing was written.")
                                  .arg(entry.id));
        return;
    }
    // Who changed the row last, and at which clinic.
    update.stamp(QStringLiteral("DrID"), m_writer.userId);
    update.stamp(QStringLiteral("ClinicID"), m_writer.clinicId);
    try {
        update.run(m_conn);
    } catch (const db::StaleRowError &e) {
        // Deleted elsewhere: the window may say so and take it out of its list. A key that is
        // now another owner's row is never passed for this one's.
        if (!e.isGone()
            || !m_conn.scalar(QStringLiteral("Select 1 From Accounts Where ID=:ID"),
                              {{QStringLiteral("ID"), entry.id}})
                    .isValid())
            throw;
        throw db::DbError(
            QStringLiteral("The ledger row %1 was not found in this account; nothing was written.")
                .arg(entry.id));
    }
}

void Ledger::requireOwner(const LedgerEntry &entry) const
{
    // Clinic entries (PatID 0) have no patient behind them. Updates need no check: a deleted
    // patient's rows went with him, so an update of one finds no row and says so.
    if (entry.owner.kind == LedgerKind::PatientOrClinic && entry.owner.id != 0)
        StoredPatient::require(m_conn, entry.owner.id, entry.ownerName);
}

void Ledger::remove(qlonglong id, const LedgerOwner &owner) const
{
    // The delete is limited by both ID and owner, so a row of another owner is never deleted.
    changeOne(QStringLiteral("Delete From Accounts"), {}, id, owner);
}

void Ledger::setPosted(qlonglong id, const LedgerOwner &owner, bool posted) const
{
    changeOne(QStringLiteral("Update Accounts Set Posted=:Posted"),
              {{QStringLiteral("Posted"), posted ? 1 : 0}}, id, owner);
}

std::optional<LedgerEntry> Ledger::find(qlonglong id, const LedgerOwner &owner) const
{
    SqlWhere where;
    where.addEquals(QStringLiteral("ID"), id);
    LedgerFilter::addOwner(where, owner);
    const SqlQuery query = where.query(QStringLiteral("Select * From Accounts"));
    db::Statement statement(m_conn, query.sql);
    statement.bind(query.params);
    if (!statement.next())
        return std::nullopt;
    return LedgerEntry::read([&](const QString &c) { return statement.value(c); });
}

void Ledger::changeOne(const QString &sql, const db::Params &params, qlonglong id,
                       const LedgerOwner &owner) const
{
    SqlWhere where;
    where.addEquals(QStringLiteral("ID"), id);
    LedgerFilter::addOwner(where, owner);
    // The WHERE parameters are added after the caller's, so a name used by both takes the WHERE
    // value.
    db::Params all = params;
    for (const auto &item : where.params().items())
        all.set(item.first, item.second);
    db::Statement statement(m_conn, sql + where.clause());
    statement.bind(all);
    // Anything but exactly one affected row is reported as not found, whether no row matched the
    // ID and owner or the count differs.
    if (statement.execute() != 1) {
        throw db::DbError(
            QStringLiteral("The ledger row %1 was not found in this account; nothing was written.")
                .arg(id));
    }
}

QStringList Ledger::changedColumns(const LedgerEntry &entry, const LedgerEntry &asRead) const
{
    const db::Params now = valuesOf(entry, m_writer);
    const db::Params before = valuesOf(asRead, m_writer);
    QStringList changed;
    // Every column valuesOf produces is compared, Date1 included. Unlike update, an empty asRead
    // date counts as today here, so an empty date left empty is not reported as changed.
    for (const auto &[column, value] : now.items()) {
        if (!db::GuardedUpdate::sameValue(before.value(column), value))
            changed << column;
    }
    return changed;
}

SqlQuery Ledger::listQuery(const LedgerFilter &filter)
{
    SqlWhere where;
    filter.addTo(where);
    // Rows of the same date come in ID order.
    return where.query(QStringLiteral("Select * From Accounts"),
                       QStringLiteral("Order By Date, ID"));
}

SqlQuery Ledger::windowQuery(const LedgerFilter &filter)
{
    SqlWhere where;
    filter.addTo(where);
    // The last flag can be true only when the filter names no owner.
    return where.windowQuery(QStringLiteral("Accounts"), QStringLiteral("Order By Date, ID"),
                             QStringLiteral("ID"),
                             !filter.owner && SqlWhere::coversYears(filter.range));
}

std::vector<LedgerEntry> Ledger::entries(const LedgerFilter &filter) const
{
    const SqlQuery query = listQuery(filter);
    db::Statement statement(m_conn, query.sql);
    statement.bind(query.params);
    std::vector<LedgerEntry> result;
    while (statement.next())
        result.push_back(LedgerEntry::read([&](const QString &c) { return statement.value(c); }));
    return result;
}

LedgerTotals Ledger::totals(const LedgerFilter &filter) const
{
    SqlWhere where;
    filter.addTo(where);
    const SqlQuery query = where.query(QStringLiteral("Select %1, %2, %3 From Accounts")
                                           .arg(minorSum(QStringLiteral("Dep")),
                                                minorSum(QStringLiteral("Wit")),
                                                minorSum(QStringLiteral("Del"))));
    db::Statement statement(m_conn, query.sql);
    statement.bind(query.params);
    LedgerTotals totals;
    // When no row comes back the totals stay at their defaults; each sum is read as a whole number
    // of minor units.
    if (statement.next()) {
        totals.deposit = Money::fromMinor(statement.value(0).toLongLong());
        totals.withdrawal = Money::fromMinor(statement.value(1).toLongLong());
        totals.discount = Money::fromMinor(statement.value(2).toLongLong());
    }
    return totals;
}

QString Ledger::minorSum(const QString &column)
{
    // The sum is done in the database by the SQL function MoneySum; callers read its result as
    // minor units.
    return QStringLiteral("MoneySum(%1)").arg(column);
}
