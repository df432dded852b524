#pragma once

#include "db/Dataset.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <limits>

// One column of a DbGrid as the window defines it:
//     GridColumn::of("Dep", "Paid", 90).money().sum()
//     GridColumn::of("Posted", "Posted", 50).check()
//     GridColumn::of("ID").hidden()
struct GridColumn
{
    enum class Editor {
        Text,    // free text
        Integer, // whole number or empty (Null)
        Money,   // amount with the locale's decimal separator, or empty (Null); shown to the cent
                 // and, unless a price, a typed amount is kept to the cent
        Number,  // the same, kept and shown as typed: quantities and unit prices are not money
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
    // Shown as bullets, like a password, and never matched by the find box.
    bool masked = false;
    Editor editor = Editor::Text;
    QStringList items;
    bool itemsEditable = false;
    QPointer<db::Dataset> lookup;
    QString lookupKey;
    QString lookupList;
    Footer footer = Footer::None;
    // A Money column of prices or units per tooth: typed decimals are kept, not rounded to the
    // cent as totals, payments and discounts are.
    bool perUnit = false;
    // The whole numbers an Integer column takes; others typed are refused with a message.
    qlonglong lowest = std::numeric_limits<qlonglong>::min();
    qlonglong highest = std::numeric_limits<qlonglong>::max();

    static GridColumn of(const QString &field, const QString &caption = {}, int width = 100)
    {
        GridColumn column;
        column.field = field;
        column.caption = caption.isEmpty() ? field : caption;
        column.width = width;
        return column;
    }
    GridColumn &integer() { editor = Editor::Integer; return *this; }
    GridColumn &integer(qlonglong from, qlonglong to)
    {
        editor = Editor::Integer;
        lowest = from;
        highest = to;
        return *this;
    }
    GridColumn &money() { editor = Editor::Money; return *this; }
    GridColumn &number() { editor = Editor::Number; return *this; }
    GridColumn &price()
    {
        editor = Editor::Money;
        perUnit = true;
        return *this;
    }
    GridColumn &date() { editor = Editor::Date; return *this; }
    GridColumn &check() { editor = Editor::Check; return *this; }
    GridColumn &combo(const QStringList &list, bool editable = false)
    {
        editor = Editor::Combo;
        items = list;
        itemsEditable = editable;
        return *this;
    }
    GridColumn &lookupIn(db::Dataset *rows, const QString &keyField, const QString &listField)
    {
        editor = Editor::Lookup;
        lookup = rows;
        lookupKey = keyField;
        lookupList = listField;
        return *this;
    }
    GridColumn &hidden() { visible = false; return *this; }
    GridColumn &locked() { readOnly = true; return *this; }
    GridColumn &secret() { masked = true; return *this; }
    GridColumn &sum() { footer = Footer::Sum; return *this; }
    GridColumn &counted() { footer = Footer::Count; return *this; }
};
