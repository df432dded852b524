/*
 * Writes one tooth record to the ToothInfo table and supplies the fixed lists and tests the
 * record's editing uses. write builds one parameter set from the record and its owner, then either
 * inserts a new row and returns its new key, or builds a guarded update, bound to the owner's
 * PatID, that is given each record column with its read and new values. A StaleRowError that
 * reports the row gone becomes a return of 0, and any other stale error reaches the caller.
 */
#include "ToothInfoRecord.h"

#include "db/Connection.h"
#include "db/GuardedUpdate.h"
#include "db/StaleRowError.h"

namespace {

const char *insertSql
    = "insert into ToothInfo( PatNo, PatName, DrNo, Sub2, DispKind, Date, ToothNo, Canal1, "
      "Canal2, Canal3, Canal4, Canal1Note, Canal2Note, Canal3Note, Canal4Note, CanalCounts, "
      "Note , CountNote, PatID )  values (  :PatNo, :PatName, :DrNo, :Sub2, :DispKind, :Date, "
      ":ToothNo, :Canal1, :Canal2, :Canal3, :Canal4, :Canal1Note, :Canal2Note, :Canal3Note, "
      ":Canal4Note, :CanalCounts, :Note , :CountNote, :PatID)";

} // namespace

qlonglong ToothInfoRecord::write(db::Connection &conn, qlonglong id, const Owner &owner,
                                 const AsRead &asRead) const
{
    // Sub2 and DispKind are always written empty, both on insert and as stamps on update.
    db::Params params{{QStringLiteral("PatNo"), owner.PatNo},
                      {QStringLiteral("PatName"), owner.PatName},
                      {QStringLiteral("DrNo"), owner.DrNo},
                      {QStringLiteral("Sub2"), QString()},
                      {QStringLiteral("DispKind"), QString()},
                      {QStringLiteral("Date"), Date},
                      {QStringLiteral("ToothNo"), ToothNo}};
    // Canal[0] to Canal[3] go to :Canal1 to :Canal4, and the notes likewise to :Canal1Note to
    // :Canal4Note.
    for (int i = 0; i < 4; ++i)
        params.set(QStringLiteral("Canal%1").arg(i + 1), Canal[i]);
    for (int i = 0; i < 4; ++i)
        params.set(QStringLiteral("Canal%1Note").arg(i + 1), CanalNote[i]);
    params.set(QStringLiteral("CanalCounts"), CanalCounts);
    params.set(QStringLiteral("Note"), Note);
    params.set(QStringLiteral("CountNote"), CountNote);
    params.set(QStringLiteral("PatID"), owner.PatID);
    // An id of 0 or below means the record has no row yet, and the new key is returned so the
    // caller can update that row next time.
    if (id < 1) {
        conn.exec(QString::fromLatin1(insertSql), params);
        return conn.lastInsertId();
    }
    // The record's own boxes, written where they differ from the row as read.
    const QString table = QStringLiteral("ToothInfo");
    db::GuardedUpdate update(table, QStringLiteral("ID"), id);
    // The update only matches a row with this owner's PatID, so a row with the same id that
    // belongs to another patient is not written.
    update.within(QStringLiteral("PatID=:PatID"), {{QStringLiteral("PatID"), owner.PatID}});
    try {
        // Without a caller's reading, the row is read now, so the comparison is against what is
        // stored at this moment.
        const AsRead read = asRead ? asRead
                                   : db::GuardedUpdate::storedRow(conn, table,
                                                                  QStringLiteral("ID"), id);
        for (const char *column : {"Date", "ToothNo", "Canal1", "Canal2", "Canal3", "Canal4",
                                   "Canal1Note", "Canal2Note", "Canal3Note", "Canal4Note",
                                   "CanalCounts", "Note", "CountNote"}) {
            const QString name = QLatin1String(column);
            update.change(name, read(name), params.value(name));
        }
        // Who the record is of and who wrote it go with any change, as with a new record.
        for (const char *column : {"PatNo", "PatName", "DrNo", "Sub2", "DispKind"})
            update.stamp(QLatin1String(column), params.value(QLatin1String(column)));
        // When no record column differs, nothing is written, but the row is still looked up, so a
        // record deleted meanwhile can surface through the StaleRowError handling below.
        if (update.isEmpty())
            db::GuardedUpdate::storedRow(conn, table, QStringLiteral("ID"), id);
        else
            update.run(conn);
    } catch (const db::StaleRowError &error) {
        // Gone means the owner has no such row any more, which the caller gets as 0. A row changed
        // by someone else is rethrown.
        if (error.isGone())
            return 0;
        throw;
    }
    return id;
}

QString ToothInfoRecord::markerRowsSql()
{
    return QStringLiteral(" Select * From Toothinfo  Where PatID=:PatID And ToothNo=:ToothNo");
}

const QStringList &ToothInfoRecord::canalNames()
{
    // Four names, as many as the record's Canal boxes.
    static const QStringList names = {"One", "Destal", "Mezial", "palatal"};
    return names;
}

const QStringList &ToothInfoRecord::canalCounts()
{
    static const QStringList counts = {"1", "2", "3", "4"};
    return counts;
}

bool ToothInfoRecord::isMarkerName(const QString &name)
{
    // A lowercase "i" and exactly two more characters: "i12" passes, while "i1", "i123" and "I12"
    // fail.
    return name.size() == 3 && name.startsWith(u'i');
}
