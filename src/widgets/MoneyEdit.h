#pragma once

#include "db/Money.h"

#include <QLineEdit>
#include <QVariant>
#include <optional>

// A number box for amounts: takes the locale's decimal separator (and '.'), refuses any text
// that is not a number, and gives a double or Null when empty. An amount too large to be stored
// as typed is no amount: refusal() gives the message that says so.
class MoneyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget *parent = nullptr);

    QVariant value() const;
    void setValue(const QVariant &value);

    // Reads a typed number (locale digits and separator, or '.'); nullopt when it is not one or
    // is too large to be stored as typed (Money::MaxMinor).
    static std::optional<double> parse(const QString &text);
    // Why the text typed into the box called `box` is not taken as an amount, naming the box;
    // empty when it is taken. An empty box is taken: it holds no amount.
    static QString refusal(const QString &text, const QString &box);
    // The message for text typed into the box called `box` that Money::parse() or parseCents()
    // did not take, for the reason it gave.
    static QString message(Money::TextError error, const QString &text, const QString &box);
    // A number as the box shows it: locale separator, no group separators, no float noise.
    static QString toText(double number);
};
