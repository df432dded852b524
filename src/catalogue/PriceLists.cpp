/*
 * Answers the catalogue window's questions about price lists with SQL on MainEdit and Patients,
 * and runs the commands that act on a whole list. The queries fold Null and empty sub2 into one
 * base list with Coalesce, so the window's empty entry stands for both. copyBaseList checks the
 * rate, then the name, and copies inside one transaction. deleteList and renameGroup are single
 * statements.
 */
#include "PriceLists.h"

#include "db/Connection.h"
#include "db/Statement.h"

#include <QLocale>
#include <cmath>

using db::Connection;

QString PriceLists::listsSql()
{
    // Group By collapses each list to one row, and Order By 1 sorts by the list name.
    return QStringLiteral("Select Coalesce(Sub2, '') As Sub2 From MainEdit "
                          "Group By Coalesce(Sub2, '') Order By 1");
}

QString PriceLists::groupsSql()
{
    // A group is one distinct pair of Main and MnuCode within the list. No order is given, so
    // groups come back in whatever order the database returns them.
    return QStringLiteral("Select Main, MnuCode, Coalesce(Sub2, '') As Sub2 From MainEdit "
                          "Where Coalesce(Sub2, '') = :List "
                          "Group By Main, MnuCode, Coalesce(Sub2, '')");
}

QString PriceLists::itemsSql()
{
    return QStringLiteral("Select * From MainEdit "
                          "Where Coalesce(Sub2, '') = :List And MnuCode = :MnuCode Order By ID");
}

QString PriceLists::notesSql()
{
    // Notes are tied to a group only by its menu code, so every list's group with that code shares
    // the same notes.
    return QStringLiteral("Select * From SubEdit Where Code = :MnuCode Order By ID");
}

QString PriceLists::listItemsSql()
{
    return QStringLiteral("Select * From MainEdit Where Coalesce(Sub2, '') = :List "
                          "Order By Main, MnuCode, VerNo, ID");
}

QStringList PriceLists::names() const
{
    QStringList result;
    for (const QVariant &name : m_conn.column(listsSql()))
        result.append(name.toString());
    return result;
}

bool PriceLists::exists(const QString &name) const
{
    // A list exists only while it has at least one item.
    return itemCount(name) > 0;
}

int PriceLists::itemCount(const QString &name) const
{
    return m_conn
        .scalar(QStringLiteral("Select Count(*) From MainEdit Where Coalesce(Sub2, '') = :List"),
                {{QStringLiteral("List"), name}})
        .toInt();
}

int PriceLists::patientCount(const QString &name) const
{
    // Patients.Sub2 is compared without Coalesce, so for the base list's empty name only patients
    // holding empty text are counted, not those holding Null.
    return m_conn
        .scalar(QStringLiteral("Select Count(*) From Patients Where Sub2 = :List"),
                {{QStringLiteral("List"), name}})
        .toInt();
}

double PriceLists::parseRate(const QString &text)
{
    // Example: "1.1" is taken by the first parse, which always uses a point. "1,1" fails it, and
    // is read as 1.1 only where the workstation's separator is a comma.
    const QString typed = text.trimmed();
    bool ok = false;
    double rate = typed.toDouble(&ok);
    if (!ok)
        rate = QLocale::system().toDouble(typed, &ok);
    // isfinite also turns away infinite and not-a-number results that a parse can yield.
    if (!ok || !std::isfinite(rate))
        throw Refused(QStringLiteral("The rate \"%1\" is not a number.").arg(text));
    if (rate <= 0)
        throw Refused(QStringLiteral("The rate must be above 0 (1 keeps the base prices, "
                                     "1.1 adds ten per cent); \"%1\" was not taken.")
                          .arg(text.trimmed()));
    return rate;
}

int PriceLists::copyBaseList(const QString &rateText, const QString &name)
{
    // The rate is checked before the name, so a bad rate is reported even when the name is empty.
    const double rate = parseRate(rateText);
    if (name.trimmed().isEmpty())
        throw Refused(QStringLiteral("A price list needs a name."));
    // The name check and the copy run in the same transaction. A used name throws before any row
    // is inserted.
    db::Transaction tx(m_conn);
    if (exists(name))
        throw Refused(QStringLiteral("There is already a price list named \"%1\".").arg(name));
    // Each copy takes every column of its base row except two: Price is multiplied by the rate and
    // sub2 is set to the new name. ID is not listed, so each copy gets a new key. Example: with a
    // rate of 1.5, a base price of 200 becomes 300.
    const int copied = m_conn.exec(
        QStringLiteral(
            "Insert Into MainEdit (MnuCode, No, Code, Price, Units, Main, sub1, sub2, VerNo, "
            "VerFlg, Color, Clr, TFclr, THclr, Hach, DrNo, Posted, Checked) "
            "Select MnuCode, No, Code, Price * :Rate, Units, Main, sub1, :Name, VerNo, VerFlg, "
            "Color, Clr, TFclr, THclr, Hach, DrNo, Posted, Checked From MainEdit "
            "Where sub2 Is Null Or sub2 = '' Order By ID"),
        {{QStringLiteral("Rate"), rate}, {QStringLiteral("Name"), name}});
    tx.commit();
    return copied;
}

int PriceLists::deleteList(const QString &name)
{
    // Empty text would name the base list, so it returns 0 without running any statement.
    if (name.isEmpty())
        return 0;
    return m_conn.exec(QStringLiteral("Delete From MainEdit Where sub2 = :Name"),
                       {{QStringLiteral("Name"), name}});
}

int PriceLists::renameGroup(const QString &oldName, const QString &newName)
{
    // The match is on the old name alone. If another window renamed the group first, no row
    // matches and 0 comes back.
    return m_conn.exec(QStringLiteral("Update MainEdit Set Main = :New Where Main = :Old"),
                       {{QStringLiteral("New"), newName}, {QStringLiteral("Old"), oldName}});
}
