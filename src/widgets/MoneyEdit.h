#pragma once

#include <QLineEdit>
#include <QVariant>
#include <optional>

// A number box for amounts: takes the locale's decimal separator (and '.'), refuses any text
// that is not a number, and gives a double or Null when empty.
class MoneyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget *parent = nullptr);

    QVariant value() const;
    void setValue(const QVariant &value);

    // Reads a typed number (locale digits and separator, or '.'); nullopt when it is not one.
    static std::optional<double> parse(const QString &text);
    // A number as the box shows it: locale separator, no group separators, no float noise.
    static QString toText(double number);
};
