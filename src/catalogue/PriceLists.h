#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace db {
class Connection;
}

// The price lists of the treatment catalogue (MainEdit.sub2) and the commands that act on a
// whole list or group. The base list is every row whose sub2 is Null or empty text; the other
// lists are copies of it at a rate. Names are compared exactly, never as patterns.
class PriceLists
{
public:
    // Typed input that the catalogue does not take (a rate that is not a number, a name that is
    // already a list); nothing was written.
    class Refused : public std::runtime_error
    {
    public:
        explicit Refused(const QString &message)
            : std::runtime_error(message.toStdString()), m_message(message) {}
        QString message() const { return m_message; }

    private:
        QString m_message;
    };

    // The queries of the catalogue window. The base list is named by empty text, whether its
    // rows hold Null or empty text.
    static QString listsSql();  // one row per list: Sub2
    static QString groupsSql(); // :List -> Main, MnuCode, Sub2
    static QString itemsSql();  // :List, :MnuCode -> every MainEdit column
    static QString notesSql();  // :MnuCode -> every SubEdit column
    static QString listItemsSql(); // :List -> every item of the list, by group and index

    explicit PriceLists(db::Connection &conn) : m_conn(conn) {}

    QStringList names() const;
    bool exists(const QString &name) const;
    int itemCount(const QString &name) const;
    // Patients whose price list (Patients.Sub2) is the list named exactly name.
    int patientCount(const QString &name) const;

    // The rate as typed: a number with a point or the workstation's decimal separator.
    // Throws Refused when it is not a finite number above 0: a list at no price or below it
    // would be given to patients as though it were one.
    static double parseRate(const QString &text);

    // Copies every item of the base list into a new list named name, prices multiplied by the
    // rate, everything else as in the base row; all rows or none. Returns the rows copied.
    // Throws Refused for a rate that is not a number, an empty name or a name already in use;
    // db::DbError when the database fails.
    int copyBaseList(const QString &rateText, const QString &name);

    // Deletes the items of the list named exactly name; the base list is never deleted here.
    // Returns the rows deleted.
    int deleteList(const QString &name);

    // Renames a group in every list and menu. Returns the rows changed.
    int renameGroup(const QString &oldName, const QString &newName);

private:
    db::Connection &m_conn;
};
