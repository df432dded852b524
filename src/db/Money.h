#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <compare>
#include <optional>

// An amount of money in thousandths, exact from the moment it leaves the database until it is
// written back. The database keeps amounts as REAL; fromStored() rounds the stored number to the
// nearest thousandth, so sums such as 10.1 + 20.2 come out as 30.3 and not 30.299999999999997.
//
// Text is the plain decimal number: ASCII digits, a leading '-', the locale's decimal separator,
// no digit grouping, no exponent and no trailing zeros ("200", "7.5", "-12.25", "0"): what an
// entry box and the account windows' total boxes show, and what reads back. Grids and their
// footers show displayText() instead, to the cent and grouped.
class Money
{
public:
    // Thousandths in one unit.
    static constexpr qint64 Scale = 1000;
    // The largest amount a REAL column gives back as it was written, to the thousandth: a double
    // keeps fifteen significant digits, which leaves twelve for the units.
    static constexpr qint64 MaxMinor = 999'999'999'999'999;

    // Why typed text is not an amount.
    enum class TextError { NotANumber, TooLarge };

    constexpr Money() = default;
    static constexpr Money fromMinor(qint64 minor) { return Money(minor); }
    static constexpr Money fromUnits(qint64 units) { return Money(units * Scale); }
    // The nearest thousandth of a number, half away from zero. Throws std::range_error for a
    // number that is not finite or too large to hold.
    static Money fromDouble(double value);
    // A stored value: REAL, INTEGER or numeric text. Null, empty text and text that is not a
    // number count as 0, as they do in the engine's own sums; *ok tells whether the value was a
    // number (Null counts as one: an empty amount is 0).
    static Money fromStored(const QVariant &stored, bool *ok = nullptr);

    // Typed text: an optional sign, digits (any script), and a fraction after the locale's
    // decimal separator or '.'. Spaces around it are allowed; grouping, exponents and anything
    // else are not. More than three decimals are rounded to the nearest thousandth. Nothing
    // (std::nullopt) for text that is not such a number, the empty text included, and for a
    // number beyond MaxMinor, which could not be stored as typed; *error tells which.
    static std::optional<Money> parse(const QString &text, const QLocale &locale = QLocale(),
                                      TextError *error = nullptr);
    // A total of money typed by hand (a payment, a discount, a line's or an order's total): read
    // as parse() does and rounded once to the cent, half away from zero, from every digit typed:
    // "10.005" is 10.01, "10.0049" is 10.
    static std::optional<Money> parseCents(const QString &text,
                                           const QLocale &locale = QLocale(),
                                           TextError *error = nullptr);

    constexpr qint64 minor() const { return m_minor; }
    double toDouble() const { return double(m_minor) / double(Scale); }
    // The value written to a REAL column.
    QVariant toStored() const { return QVariant(toDouble()); }
    QString toString(const QLocale &locale = QLocale()) const;
    // The amount as grids and their footers show it: to the cent at most (rounded half away
    // from zero), digits grouped by the locale's separator, no trailing zeros ("1,234,567.89",
    // "7.5"). Only for showing: toString() is the text that reads back.
    QString displayText(const QLocale &locale = QLocale()) const;

    constexpr bool isZero() const { return m_minor == 0; }
    // Whether a REAL column keeps the amount as it is.
    constexpr bool isStorable() const { return m_minor >= -MaxMinor && m_minor <= MaxMinor; }

    constexpr Money operator-() const { return Money(-m_minor); }
    constexpr Money operator+(Money other) const { return Money(m_minor + other.m_minor); }
    constexpr Money operator-(Money other) const { return Money(m_minor - other.m_minor); }
    constexpr Money &operator+=(Money other) { m_minor += other.m_minor; return *this; }
    constexpr Money &operator-=(Money other) { m_minor -= other.m_minor; return *this; }
    // A price times a count of teeth or units: exact.
    constexpr Money operator*(qint64 count) const { return Money(m_minor * count); }
    // A price times a rate (a percentage, a factor): rounded to the nearest thousandth.
    Money times(double rate) const;
    // A total shared among a count (the price of one tooth): rounded to the nearest thousandth,
    // half away from zero. Throws std::domain_error for a count of 0.
    Money dividedBy(qint64 count) const;
    // The nearest cent, half away from zero: what a total of money is kept to, while prices
    // keep their thousandths.
    Money roundedToCent() const;

    constexpr auto operator<=>(const Money &) const = default;

private:
    constexpr explicit Money(qint64 minor) : m_minor(minor) {}
    // parse() keeping `decimals` digits (3 or 2) and rounding on the next one.
    static std::optional<Money> parseTo(const QString &text, const QLocale &locale, int decimals,
                                        TextError *error);

    qint64 m_minor = 0;
};

constexpr Money operator*(qint64 count, Money money) { return money * count; }
