#pragma once

#include <QList>
#include <QString>

namespace db {
class Connection;
}

// The chart's treatment buttons and state radios, and the catalogue items a treatment menu
// offers for a price list.
class TreatmentMenus
{
public:
    // One treatment button: every button drops down the chart's one popup menu, filled from
    // the catalogue rows of its menu code just before it shows.
    struct Button
    {
        const char *name;
        const char *caption;
        const char *menuCode;
    };
    static const QList<Button> &buttons();
    // The button's menu code; empty text for no button of that name.
    static QString menuCodeOf(const QString &buttonName);

    // The state of new treatment lines (stored in ClrNDX, TfClrNDX, TrClrNDX) and the pen and
    // caption colour that goes with it, a Windows colour value (red in the low byte).
    struct State
    {
        const char *name;
        const char *caption;
        int state;
        qint32 color;
    };
    static const QList<State> &states();
    // The colour of a state; red (the owner's) for a state outside 0 to 5.
    static qint32 colorOf(int state);

    // One menu item: one catalogue row.
    struct Item
    {
        QString caption; // Sub1
        QString hint;    // Code, the template code as stored
        qlonglong tag = 0; // ID
    };

    // The catalogue rows of a menu code in a price list, by VerNo then ID. The base list (empty
    // name) holds the rows whose Sub2 is Null or empty text. Parameters: :MnuCode, :List.
    static QString menuSql();
    // Reads the items. Throws db::DbError.
    static QList<Item> items(db::Connection &conn, const QString &menuCode,
                             const QString &priceList);
};
