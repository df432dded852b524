/*
 * Serves the chart's fixed tables of treatment buttons and line states from function-local statics
 * built once on first use, and answers lookups over them by linear search. A button's name leads
 * to its menu code, and a state number leads to its colour. The menu code and a price-list name
 * then select catalogue rows from MainEdit, which items() reads in VerNo, ID order into caption,
 * hint and tag.
 */
#include "TreatmentMenus.h"

#include "db/Connection.h"
#include "db/Statement.h"
#include "db/SqlValue.h"

const QList<TreatmentMenus::Button> &TreatmentMenus::buttons()
{
    static const QList<Button> list = {
        {"CmdA", "Restorative", "a0"},   {"CmdB", "Bridges", "b0"},
        {"CmdC", "Crowns", "c0"},        {"CmdD", "Denture", "d0"},
        {"CmdE", "Partial", "e0"},       {"CmdF", "Endo", "f0"},
        {"CmdH", "Posts", "h0"},         {"CmdI", "Surgery", "i0"},
        {"CmdJ", "Pedo", "j0"},          {"CmdM", "Perio", "s0"},
        {"CmdP", "Prevention", "p0"},    {"CmdS", "Ortho", "m0"},
        {"CmdX", "Extractions", "x0"},   {"CmdV", "Implants", "v0"},
        {"CmdR", "Diagnosis", "r0"},     {"CmdN", "Formulas", "n0"},
        {"RzMenuButton1", "Radiology", "y0"}, {"RzMenuButton2", "Other", "l0"},
    };
    return list;
}

QString TreatmentMenus::menuCodeOf(const QString &buttonName)
{
    // The match is exact, case included; e.g. "CmdX" gives "x0", while "cmdx" gives empty text.
    for (const Button &button : buttons()) {
        if (buttonName == QLatin1String(button.name))
            return QLatin1String(button.menuCode);
    }
    return {};
}

const QList<TreatmentMenus::State> &TreatmentMenus::states()
{
    static const QList<State> list = {
        {"OptClr0", "Owner", 0, 255},          // red
        {"OptClr1", "Other", 1, 16711680},     // blue
        {"OptClr2", "Futuer Plan1", 2, 32768}, // green
        {"OptClr3", "Old", 3, 128},            // maroon
        {"OptClr4", "2", 4, 65280},            // lime
        {"OptClr5", "3", 5, 8421376},          // teal
    };
    return list;
}

qint32 TreatmentMenus::colorOf(int state)
{
    for (const State &s : states()) {
        if (s.state == state)
            return s.color;
    }
    // A state outside the list falls back to the first entry's colour, so colorOf(7) returns the
    // same as colorOf(0).
    return states().first().color;
}

QString TreatmentMenus::menuSql()
{
    return QStringLiteral("Select * From MainEdit Where MnuCode = :MnuCode "
                          "And Coalesce(Sub2, '') = :List Order By VerNo, ID");
}

QList<TreatmentMenus::Item> TreatmentMenus::items(db::Connection &conn, const QString &menuCode,
                                                  const QString &priceList)
{
    db::Statement st(conn, menuSql());
    st.bind({{QStringLiteral("MnuCode"), menuCode}, {QStringLiteral("List"), priceList}});
    QList<Item> result;
    // Column positions are looked up once before the loop, so each row is read by index rather
    // than by name.
    const int id = st.columnIndex(QStringLiteral("ID"));
    const int code = st.columnIndex(QStringLiteral("Code"));
    const int sub1 = st.columnIndex(QStringLiteral("sub1"));
    while (st.next()) {
        Item item;
        item.caption = st.value(sub1).toString();
        item.hint = st.value(code).toString();
        item.tag = db::SqlValue::toInt(st.value(id));
        result.append(item);
    }
    return result;
}
