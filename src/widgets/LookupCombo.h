#pragma once

#include "db/Dataset.h"

#include <QComboBox>
#include <QPointer>
#include <QVariant>

// A combo box over the rows of a dataset: it lists one field and its value is another (the
// key), e.g. doctors listed by name and stored by number. Follows the dataset when re-read.
class LookupCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit LookupCombo(QWidget *parent = nullptr);
    LookupCombo(db::Dataset *rows, const QString &keyField, const QString &listField,
                QWidget *parent = nullptr);

    void setLookup(db::Dataset *rows, const QString &keyField, const QString &listField);
    db::Dataset *rows() const { return m_rows; }

    // The key of the chosen row; Null when none is chosen.
    QVariant value() const;
    // Chooses the row with this key; none when no row has it.
    void setValue(const QVariant &key);

    // The listed text of the row with this key in rows; empty when there is none.
    static QString textOf(const db::Dataset *rows, const QString &keyField,
                          const QString &listField, const QVariant &key);

Q_SIGNALS:
    void valueChanged(const QVariant &key);

private:
    void reload();

    QPointer<db::Dataset> m_rows;
    QString m_keyField;
    QString m_listField;
    QMetaObject::Connection m_resetConnection;
    QMetaObject::Connection m_changeConnection;
};
