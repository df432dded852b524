#pragma once

#include "db/Dataset.h"

#include <QPointer>
#include <QString>
#include <QStringList>

// One column of a DbGrid as the window defines it. Windows list them with designated
// initialisers:
//     {.field = "Dep", .caption = "Paid", .width = 90, .editor = GridColumn::Editor::Money,
//      .footer = GridColumn::Footer::Sum}
struct GridColumn
{
    enum class Editor {
        Text,    // free text
        Integer, // whole number or empty (Null)
        Money,   // number with the locale's decimal separator, or empty (Null)
        Date,    // ISO date text, shown in the locale's short format
        Check,   // stored as 0 / 1
        Combo,   // text chosen from items (typed text too when itemsEditable)
        Lookup   // key of a row of lookup, shown by its lookupList field
    };
    enum class Footer { None, Sum, Count };

    QString field;
    QString caption;
    int width = 100;
    bool visible = true;
    bool readOnly = false;
    Editor editor = Editor::Text;
    QStringList items;
    bool itemsEditable = false;
    QPointer<db::Dataset> lookup;
    QString lookupKey;
    QString lookupList;
    Footer footer = Footer::None;
};
