/*
 * Holds a combo's value as a QVariant: Null for a non-editable combo with nothing chosen, and the
 * shown text otherwise. setItems() keeps that value across a new list.
 */
#include "FieldCombo.h"

#include "db/SqlValue.h"

FieldCombo::FieldCombo(QWidget *parent) : QComboBox(parent) {}

FieldCombo::FieldCombo(const QStringList &items, bool editable, QWidget *parent) : QComboBox(parent)
{
    setEditable(editable);
    setItems(items);
}

void FieldCombo::setItems(const QStringList &items)
{
    // If the kept text is not in the new list, a non-editable combo ends up with nothing chosen.
    const QVariant kept = value();
    clear();
    addItems(items);
    setValue(kept);
}

QVariant FieldCombo::value() const
{
    if (isEditable())
        return currentText();
    return currentIndex() < 0 ? QVariant() : QVariant(currentText());
}

void FieldCombo::setValue(const QVariant &value)
{
    if (db::SqlValue::isNull(value)) {
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(QString());
        return;
    }
    const QString text = value.toString();
    if (isEditable()) {
        // findText() gives -1 for a text that is not listed, and the typed text is still set as
        // the edit text.
        setCurrentIndex(findText(text));
        setEditText(text);
    } else {
        setCurrentIndex(findText(text));
    }
}
