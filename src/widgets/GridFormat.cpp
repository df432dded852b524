/*
 * Gives the display text of a stored value by the column's editor kind: null values give an empty
 * text before any kind is checked. Values that cannot be read as a date, money or lookup fall back
 * to a plain rendering instead of an empty cell.
 */
#include "GridFormat.h"

#include "DateEdit.h"
#include "LookupCombo.h"

#include "db/DatasetModel.h"
#include "db/Money.h"
#include "db/SqlValue.h"

QString GridFormat::text(const GridColumn &column, const QVariant &value)
{
    if (db::SqlValue::isNull(value))
        return {};
    switch (column.editor) {
    case GridColumn::Editor::Date: {
        const QDate date = db::SqlValue::toDate(value);
        // A value that is not a valid date shows as its raw string.
        return date.isValid() ? DateEdit::toText(date) : value.toString();
    }
    case GridColumn::Editor::Money: {
        bool ok = false;
        const Money money = Money::fromStored(value, &ok);
        return ok ? money.displayText() : db::DatasetModel::displayText(value);
    }
    case GridColumn::Editor::Check:
        return db::SqlValue::toFlag(value) ? QStringLiteral("1") : QStringLiteral("0");
    case GridColumn::Editor::Lookup: {
        const QString text =
            LookupCombo::textOf(column.lookup, column.lookupKey, column.lookupList, value);
        // A value with no listed name shows as itself.
        return text.isEmpty() ? db::DatasetModel::displayText(value) : text;
    }
    default:
        return db::DatasetModel::displayText(value);
    }
}
