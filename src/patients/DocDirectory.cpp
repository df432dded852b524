/*
 * Keeps a tree of entries in tblDoc, where pr_id is an entry's code and pr_parent its parent's
 * code (-1 at the top), and keeps the entries' file folders, placed by DocFolder from the parent
 * code and code, in step with the table. insert() takes the first free code under the parent,
 * skipping codes whose folders still hold files. update() refuses a save read from a row that has
 * since changed, a code already in use, an entry made its own parent or put under its own branch,
 * and a move into folders holding another entry's files. It then writes the row, points the
 * children at the new code and name, and moves the folders, putting them back unless the
 * transaction commits. remove() refuses an entry that still has children.
 */
#include "DocDirectory.h"

#include "DocFolder.h"

#include "db/GuardedUpdate.h"
#include "db/SqlValue.h"
#include "db/StaleRowError.h"
#include "db/Statement.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <limits>
#include <vector>

namespace {

// A stored null reads as an empty text rather than as whatever the null value's toString() gives.
QString text(const QVariant &value)
{
    return db::SqlValue::isNull(value) ? QString() : value.toString();
}

// Quotes the text as given, so toCode() names the untrimmed text the user typed.
QString notValidInteger(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

// The code written is the one newCode() chose, not entry.code. FinalAccID and FinalAcc are always
// written as 0 and an empty text.
db::Params rowParams(const DocDirectory::Entry &entry, qlonglong code)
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

// Folders moved for one change, put back when the change does not go through.
class FolderMoves
{
public:
    // Runs on every way out that did not reach keep(), a thrown exception included. Each done move
    // is renamed back, last first, so the move made later is undone before the one it followed. A
    // failed rename back is not reported.
    ~FolderMoves()
    {
        for (auto move = m_done.rbegin(); move != m_done.rend(); ++move)
            QDir().rename(move->second, move->first);
    }
    // update() has already checked that no file lies anywhere under to, so removing it drops only
    // empty folders.
    void move(const QString &from, const QString &to)
    {
        // An empty folder left at the new place (no file anywhere in it) makes way.
        if (QFileInfo::exists(to))
            QDir(to).removeRecursively();
        // Makes the folder that will contain to, since the rename does not create it.
        QDir().mkpath(QFileInfo(to).absolutePath());
        // When this throws, the earlier moves are still in m_done, and the destructor puts them
        // back as the exception leaves.
        if (!QDir().rename(from, to))
            throw DocDirectory::Refusal(QStringLiteral("تعذر نقل ملفات المستند من %1 إلى %2")
                                            .arg(QDir::toNativeSeparators(from),
                                                 QDir::toNativeSeparators(to)));
        m_done.emplace_back(from, to);
    }
    // Called once the transaction has committed, so the destructor then moves nothing back.
    void keep() { m_done.clear(); }

private:
    std::vector<std::pair<QString, QString>> m_done;
};

} // namespace

// A blank text is code 0. Otherwise the whole trimmed text must parse: " 12 " gives 12, while
// "12a" throws.
qlonglong DocDirectory::toCode(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong code = trimmed.toLongLong(&ok);
    if (!ok)
        throw ConversionError(notValidInteger(text));
    return code;
}

// Appends "01" to the parent's digits: 5 gives 501 and 12 gives 1201. The top level's -1 gives
// -101, returned as 101. Too many digits fail to parse and throw.
qlonglong DocDirectory::firstCodeUnder(qlonglong parentCode)
{
    const QString digits = QString::number(parentCode) + QStringLiteral("01");
    bool ok = false;
    const qlonglong code = digits.toLongLong(&ok);
    if (!ok || code == std::numeric_limits<qlonglong>::min())
        throw ConversionError(notValidInteger(digits));
    return qAbs(code);
}

// Counts the rows holding the code other than the row exceptId. With 0, as requireParent() passes,
// only a row whose ID is 0 would be left out.
bool DocDirectory::codeTaken(qlonglong code, qlonglong exceptId) const
{
    return m_conn
               .scalar(QStringLiteral("Select Count(*) From tblDoc Where pr_id=:P And ID<>:ID"),
                       {{QStringLiteral("P"), code}, {QStringLiteral("ID"), exceptId}})
               .toInt()
           > 0;
}

// Walks the branch below ancestorCode, leaving out the row ancestorId at every step. It is true
// when code is found there, which is the case when making code the parent would put the entry
// under its own branch.
bool DocDirectory::liesUnder(qlonglong code, qlonglong ancestorCode, qlonglong ancestorId) const
{
    // UNION drops codes already reached, so a circle left in the table ends the walk too.
    return m_conn
               .scalar(QStringLiteral("With Recursive Under(Code) As ("
                                      " Select pr_id From tblDoc Where pr_parent=:A And ID<>:ID"
                                      " Union"
                                      " Select t.pr_id From tblDoc t Join Under u"
                                      " On t.pr_parent=u.Code And t.ID<>:ID)"
                                      " Select Count(*) From Under Where Code=:C"),
                       {{QStringLiteral("A"), ancestorCode},
                        {QStringLiteral("ID"), ancestorId},
                        {QStringLiteral("C"), code}})
               .toInt()
           > 0;
}

// -1 stands for the top level and is always accepted.
void DocDirectory::requireParent(qlonglong parentCode) const
{
    if (parentCode == -1 || codeTaken(parentCode, 0))
        return;
    throw Refusal(QStringLiteral("لا يوجد حساب رمزه %1 ليكون رئيسياً. اختر \"رمز الرئيسي\" من "
                                 "الحسابات الموجودة، أو -1 لحساب في أعلى الدليل")
                      .arg(parentCode));
}

// Hidden and system files count too, in any subfolder. A folder that holds only empty subfolders
// counts as holding nothing.
bool DocDirectory::folderHoldsFiles(const QString &path) const
{
    QDirIterator files(path, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    return files.hasNext();
}

// Counts up from firstCodeUnder(): under 5 it tries 501, then 502, and so on. Only a row with a
// positive id makes a code in use. The one statement is reset and bound again for each try.
qlonglong DocDirectory::newCode(qlonglong parentCode) const
{
    qlonglong code = firstCodeUnder(parentCode);
    db::Statement taken(m_conn, QStringLiteral(" Select id From tblDoc Where pr_id=:P1 "));
    for (;;) {
        taken.reset();
        taken.bind(QStringLiteral("P1"), code);
        const bool inUse = taken.next() && db::SqlValue::toInt(taken.value(0)) > 0;
        // The files of a deleted entry must not become a new entry's.
        if (!inUse && !folderHoldsFiles(DocFolder(m_appFolder, parentCode, code).path())
            && !folderHoldsFiles(DocFolder::childrenRoot(m_appFolder, code)))
            return code;
        // Stops at the largest qlonglong instead of letting the increment overflow.
        if (code == std::numeric_limits<qlonglong>::max())
            throw ConversionError(notValidInteger(QString::number(code) + QStringLiteral("+1")));
        ++code;
    }
}

// Gives a null value when there is no top-level entry. The caller gets the scalar as it is.
QVariant DocDirectory::topLevelMaxCode() const
{
    return m_conn.scalar(QStringLiteral(" Select Max(pr_id) From tblDoc Where pr_parent=:P"),
                         {{QStringLiteral("P"), -1}});
}

// parent_name is taken from the row's own column, which update() rewrites in the children when the
// parent's code or name changes.
std::optional<DocDirectory::Entry> DocDirectory::entry(qlonglong id) const
{
    db::Statement row(m_conn, QStringLiteral(" Select * From tblDoc Where ID= :ID "));
    row.bind(QStringLiteral("ID"), id);
    if (!row.next())
        return std::nullopt;
    Entry e;
    e.id = db::SqlValue::toInt(row.value(QStringLiteral("ID")));
    e.code = db::SqlValue::toInt(row.value(QStringLiteral("pr_id")));
    e.parentCode = db::SqlValue::toInt(row.value(QStringLiteral("pr_parent")));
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

// A top-level entry, or one that is its own parent, gives its own name. Otherwise it takes the
// name of the lowest-ID row holding the parent code, and an empty text when there is none.
QString DocDirectory::parentNameOf(const Entry &entry) const
{
    if (entry.parentCode == -1 || entry.parentCode == entry.code)
        return entry.name;
    return text(m_conn.scalar(QStringLiteral("Select pr_name From tblDoc Where pr_id=:P "
                                             "Order By ID Limit 1"),
                              {{QStringLiteral("P"), entry.parentCode}}));
}

// The row itself is left out, so an entry whose parent code equals its own code does not count as
// its own child.
int DocDirectory::childCount(qlonglong id) const
{
    return m_conn
        .scalar(QStringLiteral("Select Count(*) From tblDoc Where ID<>:ID And pr_parent="
                               "(Select pr_id From tblDoc Where ID=:ID)"),
                {{QStringLiteral("ID"), id}})
        .toInt();
}

void DocDirectory::requireName(const QString &name)
{
    if (name.trimmed().isEmpty())
        throw Refusal(QStringLiteral("لا يمكن حفظ مستند بلا اسم: اكتب الاسم أولاً"));
}

// entry.code is ignored, since the code is chosen here. The name is checked before the transaction
// starts. When requireParent() throws, *code is left unset.
qlonglong DocDirectory::insert(const Entry &entry, qlonglong *code)
{
    requireName(entry.name);
    db::Transaction tx(m_conn);
    const qlonglong newCodeValue = newCode(entry.parentCode);
    requireParent(entry.parentCode);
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

// Returns false when the row is gone. Throws StaleRowError, listing the stored values, when a
// column the save changes differs between what was read and what is stored now.
bool DocDirectory::update(const Entry &entry, const std::optional<Entry> &asRead)
{
    requireName(entry.name);
    const QString table = QStringLiteral("tblDoc");
    const auto boxes = [](const Entry &e) {
        return db::Params{{QStringLiteral("pr_id"), e.code},
                          {QStringLiteral("pr_parent"), e.parentCode},
                          {QStringLiteral("pr_name"), e.name},
                          {QStringLiteral("Address"), e.address},
                          {QStringLiteral("Phone"), e.phone},
                          {QStringLiteral("Mobile"), e.mobile},
                          {QStringLiteral("CoName"), e.company},
                          {QStringLiteral("Email"), e.email},
                          {QStringLiteral("Work"), e.work},
                          {QStringLiteral("Catogary"), e.category}};
    };
    db::Transaction tx(m_conn);
    const std::optional<Entry> before = this->entry(entry.id);
    if (!before)
        return false;
    const db::Params typed = boxes(entry);
    const db::Params read = boxes(asRead ? *asRead : *before);
    // The entry's place decides where its files and its children are: a save from a window
    // that read it in another place would move them back.
    const db::Params stored = boxes(*before);
    db::StaleRowError::Values now;
    // The code and the parent are compared even when unchanged. An entry read under parent 5 that
    // now lies under 7 is refused, because saving it would put it back under 5.
    for (const auto &[column, value] : typed.items()) {
        const bool place = column == QLatin1String("pr_id") || column == QLatin1String("pr_parent");
        const bool changed = !db::GuardedUpdate::sameValue(read.value(column), value);
        if ((place || changed)
            && !db::GuardedUpdate::sameValue(read.value(column), stored.value(column)))
            now.emplace_back(column, stored.value(column));
    }
    if (!now.empty())
        throw db::StaleRowError(table, entry.id, false, std::move(now));

    // The place is compared with the row as stored, so the folders moved are the ones where its
    // files are now.
    const bool codeChanged = entry.code != before->code;
    const bool placeChanged = codeChanged || entry.parentCode != before->parentCode;
    const bool nameChanged
        = !db::GuardedUpdate::sameValue(read.value(QStringLiteral("pr_name")), entry.name);
    if (codeChanged && codeTaken(entry.code, entry.id))
        throw Refusal(QStringLiteral("الرمز %1 مستخدم لحساب آخر").arg(entry.code));
    // A new code equal to the old parent code would, through the children update below, make the
    // entry its own parent.
    if (placeChanged
        && (entry.parentCode == entry.code || (codeChanged && entry.parentCode == before->code)))
        throw Refusal(QStringLiteral("لا يمكن أن يكون الحساب رئيسياً لنفسه"));
    // A parent gone before this check came in is left as it is while other boxes change.
    if (entry.parentCode != before->parentCode)
        requireParent(entry.parentCode);
    // Under one of its own entries it would hang in a circle, it and its subtree out of the tree.
    if (placeChanged && liesUnder(entry.parentCode, before->code, entry.id))
        throw Refusal(QStringLiteral("لا يمكن وضع الحساب تحت أحد فروعه: الحساب %1 يقع تحته")
                          .arg(entry.parentCode));

    // The entry's own files, then the folders of its children's files.
    std::vector<std::pair<QString, QString>> folders;
    if (placeChanged)
        folders.emplace_back(DocFolder(m_appFolder, before->parentCode, before->code).path(),
                             DocFolder(m_appFolder, entry.parentCode, entry.code).path());
    if (codeChanged)
        folders.emplace_back(DocFolder::childrenRoot(m_appFolder, before->code),
                             DocFolder::childrenRoot(m_appFolder, entry.code));
    // Every target is checked before anything is written, so a refusal leaves both the table and
    // the folders as they were.
    for (const auto &[from, to] : folders) {
        if (folderHoldsFiles(to))
            throw Refusal(QStringLiteral("لا يمكن تغيير الرمز: في المجلد %1 ملفات لحساب آخر")
                              .arg(QDir::toNativeSeparators(to)));
    }

    db::GuardedUpdate update(table, QStringLiteral("ID"), entry.id);
    for (const auto &[column, value] : typed.items())
        update.change(column, read.value(column), value);
    update.run(m_conn);
    // The children follow a changed code and carry a changed name.
    if (codeChanged || nameChanged)
        m_conn.exec(QStringLiteral(" Update tblDoc Set pr_parent = :pr_parent,  parent_name = "
                                   ":parent_name  Where pr_parent=:pr_idold And ID<>:ID"),
                    {{QStringLiteral("pr_parent"), entry.code},
                     {QStringLiteral("parent_name"), entry.name},
                     {QStringLiteral("pr_idold"), before->code},
                     {QStringLiteral("ID"), entry.id}});

    // The folders move only after the table writes have gone through. A source that does not exist
    // is skipped. When a rename throws, the transaction is not committed and the moves already
    // made are put back.
    FolderMoves moves;
    for (const auto &[from, to] : folders) {
        if (QFileInfo::exists(from))
            moves.move(from, to);
    }
    // Committing before keep() means a failed commit still lets the destructor move the folders
    // back.
    tx.commit();
    moves.keep();
    return true;
}

// The message counts the children that block the deletion.
QString DocDirectory::hasChildrenText(int children)
{
    return QStringLiteral("لا يمكن حذف هذا الحساب لأن تحته %1 من الحسابات الفرعية")
        .arg(children);
}

// Returns whether a row was deleted. The entry's folders stay on disk, and newCode() then skips
// their codes while they still hold files.
bool DocDirectory::remove(qlonglong id)
{
    const int children = childCount(id);
    if (children > 0)
        throw Refusal(hasChildrenText(children));
    return m_conn.exec(QStringLiteral(" Delete From tblDoc Where ID=:P"),
                       {{QStringLiteral("P"), id}}) > 0;
}
