#include "ToothInfoRecord.h"

#include "db/Connection.h"

namespace {

const char *insertSql
    = "insert into ToothInfo( PatNo, PatName, DrNo, Sub2, DispKind, Date, ToothNo, Canal1, "
      "Canal2, Canal3, Canal4, Canal1Note, Canal2Note, Canal3Note, Canal4Note, CanalCounts, "
      "Note , CountNote, PatID )  values (  :PatNo, :PatName, :DrNo, :Sub2, :DispKind, :Date, "
      ":ToothNo, :Canal1, :Canal2, :Canal3, :Canal4, :Canal1Note, :Canal2Note, :Canal3Note, "
      ":Canal4Note, :CanalCounts, :Note , :CountNote, :PatID)";

const char *updateSql
    = "update ToothInfo Set  PatNo=:PatNo, PatName=:PatName, DrNo=:DrNo, Sub2=:Sub2, "
      "DispKind=:DispKind, Date=:Date, ToothNo=:ToothNo , Canal1=:Canal1, Canal2=:Canal2, "
      "Canal3=:Canal3, Canal4=:Canal4, Canal1Note=:Canal1Note, Canal2Note=:Canal2Note, "
      "Canal3Note=:Canal3Note, Canal4Note=:Canal4Note, CanalCounts=:CanalCounts, Note=:Note , "
      "CountNote=:CountNote, PatID=:PatID Where ID=:ID And PatID=:PatID";

} // namespace

qlonglong ToothInfoRecord::write(db::Connection &conn, qlonglong id, const Owner &owner) const
{
    db::Params params{{QStringLiteral("PatNo"), owner.PatNo},
                      {QStringLiteral("PatName"), owner.PatName},
                      {QStringLiteral("DrNo"), owner.DrNo},
                      {QStringLiteral("Sub2"), QString()},
                      {QStringLiteral("DispKind"), QString()},
                      {QStringLiteral("Date"), Date},
                      {QStringLiteral("ToothNo"), ToothNo}};
    for (int i = 0; i < 4; ++i)
        params.set(QStringLiteral("Canal%1").arg(i + 1), Canal[i]);
    for (int i = 0; i < 4; ++i)
        params.set(QStringLiteral("Canal%1Note").arg(i + 1), CanalNote[i]);
    params.set(QStringLiteral("CanalCounts"), CanalCounts);
    params.set(QStringLiteral("Note"), Note);
    params.set(QStringLiteral("CountNote"), CountNote);
    params.set(QStringLiteral("PatID"), owner.PatID);
    if (id < 1) {
        conn.exec(QString::fromLatin1(insertSql), params);
        return conn.lastInsertId();
    }
    params.set(QStringLiteral("ID"), id);
    return conn.exec(QString::fromLatin1(updateSql), params) > 0 ? id : 0;
}

QString ToothInfoRecord::markerRowsSql()
{
    return QStringLiteral(" Select * From Toothinfo  Where PatID=:PatID And ToothNo=:ToothNo");
}

const QStringList &ToothInfoRecord::canalNames()
{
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
    return name.size() == 3 && name.startsWith(u'i');
}
