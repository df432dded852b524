#pragma once

#include <QComboBox>
#include <QVariant>

// A combo box with a fixed list of texts. When editable, a typed text is kept as typed.
class FieldCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit FieldCombo(QWidget *parent = nullptr);
    FieldCombo(const QStringList &items, bool editable, QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    // The chosen or typed text; Null when nothing is chosen.
    QVariant value() const;
    void setValue(const QVariant &value);
};
