/*
 * Shows one field of a dataset's rows in a combo box while carrying another field as each item's
 * data, so value and setValue deal in keys. setLookup binds the dataset and builds the list
 * through reload, which also runs on each reset or changed row and keeps the selected key across
 * the rebuild.
 */
#include "LookupCombo.h"

#include "db/DatasetModel.h"
#include "db/SqlValue.h"

#include <QSignalBlocker>

LookupCombo::LookupCombo(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this] { Q_EMIT valueChanged(value()); });
}

LookupCombo::LookupCombo(db::Dataset *rows, const QString &keyField, const QString &listField,
                         QWidget *parent)
    : LookupCombo(parent)
{
    setLookup(rows, keyField, listField);
}

void LookupCombo::setLookup(db::Dataset *rows, const QString &keyField, const QString &listField)
{
    // Connections to a previous dataset are cut first, so its signals stop reloading this combo.
    disconnect(m_resetConnection);
    disconnect(m_changeConnection);
    m_rows = rows;
    m_keyField = keyField;
    m_listField = listField;
    if (rows) {
        m_resetConnection = connect(rows, &db::Dataset::rowsReset, this, &LookupCombo::reload);
        m_changeConnection = connect(rows, &db::Dataset::rowChanged, this, &LookupCombo::reload);
    }
    reload();
}

void LookupCombo::reload()
{
    // The key, not the index, is carried over, and signals are blocked, so a rebuild emits no
    // valueChanged even when the key has vanished and nothing ends up selected.
    const QVariant kept = value();
    {
        const QSignalBlocker blocker(this);
        clear();
        if (m_rows) {
            for (int row = 0; row < m_rows->rowCount(); ++row) {
                addItem(db::DatasetModel::displayText(m_rows->value(row, m_listField)),
                        m_rows->value(row, m_keyField));
            }
        }
        setValue(kept);
    }
}

QVariant LookupCombo::value() const
{
    return currentIndex() < 0 ? QVariant() : currentData();
}

void LookupCombo::setValue(const QVariant &key)
{
    int found = -1;
    if (!db::SqlValue::isNull(key)) {
        for (int i = 0; i < count() && found < 0; ++i) {
            const QVariant item = itemData(i);
            bool okA = false, okB = false;
            const double a = db::SqlValue::toDouble(item, &okA);
            const double b = db::SqlValue::toDouble(key, &okB);
            if ((okA && okB) ? a == b : item.toString() == key.toString())
                found = i;
        }
    }
    setCurrentIndex(found);
}

QString LookupCombo::textOf(const db::Dataset *rows, const QString &keyField,
                            const QString &listField, const QVariant &key)
{
    // No dataset, a null key or a key not found all give an empty string.
    if (!rows || db::SqlValue::isNull(key))
        return {};
    const int row = rows->find(keyField, key);
    return row < 0 ? QString() : db::DatasetModel::displayText(rows->value(row, listField));
}
