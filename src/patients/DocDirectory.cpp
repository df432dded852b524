#include "DocDirectory.h"

#include "db/SqlValue.h"
#include "db/Statement.h"

#include <limits>

namespace {

QString text(const QVariant &value)
{
    return db::SqlValue::isNull(value) ? QString() : value.toString();
}

QString notValidInteger(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

db::Params rowParams(const DocDirectory::Entry &entry, int code)
{
    return {{QStringLiteral("pr_id"), code},
            {QStringLiteral("pr_parent"), entry.parentCode},
            {QStringLiteral("pr_name"), entry.name},
            {QStringLiteral("FinalAccID"), 0},
            {QStringLiteral("FinalAcc"), QStringLiteral("")},
            {QStringLiteral("Address"), entry.address},
            {QStringLiteral("Phone"), entry.phone},
            {QStringLiteral("Mobile"), entry.mobile},
            {QStringLiteral("CoName"), entry.company},
            {QStringLiteral("Email"), entry.email},
            {QStringLiteral("Work"), entry.work},
            {QStringLiteral("Catogary"), entry.category}};
}

} // namespace

int DocDirectory::toCode(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const int code = trimmed.toInt(&ok);
    if (!ok)
        throw ConversionError(notValidInteger(text));
    return code;
}

int DocDirectory::firstCodeUnder(int parentCode)
{
    const QString digits = QString::number(parentCode) + QStringLiteral("01");
    bool ok = false;
    const qlonglong code = qAbs(digits.toLongLong(&ok));
    if (!ok || code > std::numeric_limits<int>::max())
        throw ConversionError(notValidInteger(digits));
    return int(code);
}

int DocDirectory::newCode(int parentCode) const
{
    qlonglong code = firstCodeUnder(parentCode);
    db::Statement taken(m_conn, QStringLiteral(" Select id From tblDoc Where pr_id=:P1 "));
    for (;;) {
        taken.reset();
        taken.bind(QStringLiteral("P1"), code);
        if (!taken.next() || db::SqlValue::toInt(taken.value(0)) <= 0)
            return int(code);
        if (++code > std::numeric_limits<int>::max())
            throw ConversionError(notValidInteger(QString::number(code)));
    }
}

QVariant DocDirectory::topLevelMaxCode() const
{
    return m_conn.scalar(QStringLiteral(" Select Max(pr_id) From tblDoc Where pr_parent=:P"),
                         {{QStringLiteral("P"), -1}});
}

std::optional<DocDirectory::Entry> DocDirectory::entry(qlonglong id) const
{
    db::Statement row(m_conn, QStringLiteral(" Select * From tblDoc Where ID= :ID "));
    row.bind(QStringLiteral("ID"), id);
    if (!row.next())
        return std::nullopt;
    Entry e;
    e.id = db::SqlValue::toInt(row.value(QStringLiteral("ID")));
    e.code = int(db::SqlValue::toInt(row.value(QStringLiteral("pr_id"))));
    e.parentCode = int(db::SqlValue::toInt(row.value(QStringLiteral("pr_parent"))));
    e.name = text(row.value(QStringLiteral("pr_name")));
    e.parentName = text(row.value(QStringLiteral("parent_name")));
    e.address = text(row.value(QStringLiteral("Address")));
    e.phone = text(row.value(QStringLiteral("Phone")));
    e.mobile = text(row.value(QStringLiteral("Mobile")));
    e.company = text(row.value(QStringLiteral("CoName")));
    e.email = text(row.value(QStringLiteral("Email")));
    e.work = text(row.value(QStringLiteral("Work")));
    e.category = text(row.value(QStringLiteral("Catogary")));
    return e;
}

QString DocDirectory::parentNameOf(const Entry &entry) const
{
    if (entry.parentCode == -1 || entry.parentCode == entry.code)
        return entry.name;
    return text(m_conn.scalar(QStringLiteral("Select pr_name From tblDoc Where pr_id=:P "
                                             "Order By ID Limit 1"),
                              {{QStringLiteral("P"), entry.parentCode}}));
}

qlonglong DocDirectory::insert(const Entry &entry, int *code)
{
    db::Transaction tx(m_conn);
    const int newCodeValue = newCode(entry.parentCode);
    if (code)
        *code = newCodeValue; // also when the insert fails: the message names it
    m_conn.exec(QStringLiteral("insert into tblDoc (pr_id, pr_parent, pr_name, FinalAccID, "
                               "FinalAcc, Address, Phone, Mobile, CoName, Email, Work, Catogary) "
                               "values(:pr_id, :pr_parent, :pr_name, :FinalAccID, :FinalAcc, "
                               ":Address, :Phone, :Mobile, :CoName, :Email, :Work, :Catogary)"),
                rowParams(entry, newCodeValue));
    const qlonglong id = m_conn.lastInsertId();
    tx.commit();
    return id;
}

bool DocDirectory::update(const Entry &entry, int oldCode)
{
    db::Transaction tx(m_conn);
    db::Params params = rowParams(entry, entry.code);
    params.set(QStringLiteral("ID"), entry.id);
    const int changed = m_conn.exec(
        QStringLiteral(" Update tblDoc Set pr_id = :pr_id, pr_parent = :pr_parent, "
                       "pr_name = :pr_name, FinalAccID = :FinalAccID, FinalAcc = :FinalAcc, "
                       "Address = :Address, Phone = :Phone, Mobile = :Mobile, CoName = :CoName, "
                       "Email = :Email, Work = :Work, Catogary = :Catogary Where ID=:ID"),
        params);
    if (changed == 0)
        return false;
    // The children follow a changed code and carry the new name.
    m_conn.exec(QStringLiteral(" Update tblDoc Set pr_parent = :pr_parent,  parent_name = "
                               ":parent_name  Where pr_parent=:pr_idold"),
                {{QStringLiteral("pr_parent"), entry.code},
                 {QStringLiteral("parent_name"), entry.name},
                 {QStringLiteral("pr_idold"), oldCode}});
    tx.commit();
    return true;
}

bool DocDirectory::remove(qlonglong id)
{
    return m_conn.exec(QStringLiteral(" Delete From tblDoc Where ID=:P"),
                       {{QStringLiteral("P"), id}}) > 0;
}
