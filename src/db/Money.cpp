/*
 * Money keeps an amount as a qint64 count of minor units (thousandths, going by the comments here)
 * and converts it to and from stored values, typed text and display text. Parsing drops format
 * marks, reads a sign, digits and one decimal point, then rounds the first digit past the kept
 * decimals half away from zero. Output splits the magnitude into units and fraction, and
 * arithmetic rounds half away from zero too.
 */
#include "Money.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Beyond this a thousandth no longer fits a qint64 with room for sums.
constexpr double kLimit = 9.0e18;

// llround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3; NaN, infinity or a
// magnitude of 9e18 or more throws range_error instead.
qint64 roundHalfAway(long double value)
{
    if (!std::isfinite(double(value)) || std::fabs(double(value)) >= kLimit)
        throw std::range_error("The amount is too large.");
    return qint64(std::llround(value));
}

// An empty separator never matches, so a locale without a decimal point cannot make every position
// look like one.
bool isSeparator(const QString &text, qsizetype at, const QString &separator)
{
    return !separator.isEmpty() && QStringView(text).mid(at).startsWith(separator);
}

} // namespace

// For example, 2.5 gives 2500 minor units.
Money Money::fromDouble(double value)
{
    // The product in double, as the engine's round(x*1000) forms it, so that a row and the
    // sum that counts it agree to the thousandth.
    return Money(roundHalfAway(value * double(Scale)));
}

// Null or invalid values give Money() with *ok true; a double beyond the limit or unreadable text
// gives Money() with *ok false.
Money Money::fromStored(const QVariant &stored, bool *ok)
{
    bool good = true;
    Money result;
    if (stored.isValid() && !stored.isNull()) {
        switch (stored.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = stored.toDouble();
            good = std::isfinite(d) && std::fabs(d * Scale) < kLimit;
            if (good)
                result = fromDouble(d);
            break;
        }
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            // Integers and bools go to fromUnits as they are, with no scaling by Scale.
            result = fromUnits(stored.toLongLong());
            break;
        case QMetaType::Bool:
            result = fromUnits(stored.toBool() ? 1 : 0);
            break;
        default: {
            const QString text = stored.toString().trimmed();
            // Blank text counts as an empty amount, not as a failure.
            if (text.isEmpty())
                break;
            // Exact decimal parsing in the C locale comes first, so "12.345" keeps its digits;
            // only text it rejects is read through a double.
            if (const auto parsed = parse(text, QLocale::c())) {
                result = *parsed;
                break;
            }
            // Stored text the engine still reads as a number, such as "1e3".
            const double d = text.toDouble(&good);
            good = good && std::isfinite(d) && std::fabs(d * Scale) < kLimit;
            if (good)
                result = fromDouble(d);
            break;
        }
        }
    }
    if (ok)
        *ok = good;
    return good ? result : Money();
}

std::optional<Money> Money::parse(const QString &text, const QLocale &locale, TextError *error)
{
    return parseTo(text, locale, 3, error);
}

std::optional<Money> Money::parseCents(const QString &text, const QLocale &locale,
                                       TextError *error)
{
    return parseTo(text, locale, 2, error);
}

std::optional<Money> Money::parseTo(const QString &text, const QLocale &locale, int decimals,
                                    TextError *error)
{
    // The error starts as NotANumber and becomes TooLarge only when the text was digits but too
    // large.
    if (error)
        *error = TextError::NotANumber;
    const QString point = locale.decimalPoint();
    const QString minus = locale.negativeSign();
    const QString plus = locale.positiveSign();

    // Bidirectional marks that right-to-left locales put around signs and numbers.
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Format)
            clean.append(c);
    }
    clean = clean.trimmed();

    qsizetype i = 0;
    bool negative = false;
    // The ASCII hyphen and U+2212 are accepted in any locale, before the locale's own signs.
    if (clean.startsWith(QLatin1Char('-')) || clean.startsWith(QChar(0x2212))) {
        negative = true;
        i = 1;
    } else if (clean.startsWith(QLatin1Char('+'))) {
        i = 1;
    } else if (!minus.isEmpty() && clean.startsWith(minus)) {
        negative = true;
        i = minus.size();
    } else if (!plus.isEmpty() && clean.startsWith(plus)) {
        i = plus.size();
    }

    // Units first, then the decimals kept; the next one rounds half away from zero.
    qint64 units = 0;
    qint64 fraction = 0;
    int fractionDigits = 0;
    int roundingDigit = -1;
    bool digits = false;
    bool inFraction = false;
    // Past this the number is too large whatever follows; the digits are still read, so that
    // text that is no number at all is told apart from a number too large.
    constexpr qint64 maxUnits = MaxMinor / Scale + 1;
    bool tooLarge = false;
    while (i < clean.size()) {
        const QChar c = clean.at(i);
        if (c.isDigit()) {
            const int d = c.digitValue();
            digits = true;
            if (!inFraction) {
                // Once units passes maxUnits no more digits are added, so units * 10 + d cannot
                // overflow; the flag reports it after the loop.
                if (units > maxUnits)
                    tooLarge = true;
                else
                    units = units * 10 + d;
            } else if (fractionDigits < decimals) {
                fraction = fraction * 10 + d;
                ++fractionDigits;
            } else if (roundingDigit < 0) {
                roundingDigit = d;
            }
            ++i;
            continue;
        }
        // After the point any non-digit fails, including a second point; before it, only '.' or
        // the locale's point is allowed, so group separators are rejected.
        if (inFraction)
            return std::nullopt;
        if (c == QLatin1Char('.')) {
            inFraction = true;
            ++i;
        } else if (isSeparator(clean, i, point)) {
            inFraction = true;
            i += point.size();
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    if (tooLarge) {
        if (error)
            *error = TextError::TooLarge;
        return std::nullopt;
    }
    // Short fractions are padded: with 3 decimals, "1.5" has fraction 5 and becomes 500.
    while (fractionDigits < decimals) {
        fraction *= 10;
        ++fractionDigits;
    }
    qint64 perUnit = 1;
    for (int i = 0; i < decimals; ++i)
        perUnit *= 10;
    qint64 kept = units * perUnit + fraction;
    // Rounding works on the magnitude and the sign is applied last, so "-1.235" with 2 decimals
    // gives -1.24.
    if (roundingDigit >= 5)
        ++kept;
    const qint64 minor = kept * (Scale / perUnit);
    if (minor > MaxMinor) {
        if (error)
            *error = TextError::TooLarge;
        return std::nullopt;
    }
    return Money(negative ? -minor : minor);
}

QString Money::toString(const QLocale &locale) const
{
    // Negating as unsigned keeps the smallest qint64 from overflowing.
    const quint64 magnitude = m_minor < 0 ? quint64(0) - quint64(m_minor) : quint64(m_minor);
    QString text = QString::number(magnitude / Scale);
    quint64 fraction = magnitude % Scale;
    if (fraction != 0) {
        int width = 3;
        // Trailing zeros are dropped, narrowing the padded width: 1500 gives "1.5", 1005 gives
        // "1.005".
        while (fraction % 10 == 0) {
            fraction /= 10;
            --width;
        }
        text += locale.decimalPoint()
                + QStringLiteral("%1").arg(fraction, width, 10, QLatin1Char('0'));
    }
    return m_minor < 0 ? QLatin1Char('-') + text : text;
}

QString Money::displayText(const QLocale &locale) const
{
    constexpr qint64 perCent = Scale / 100;
    const quint64 magnitude = m_minor < 0 ? quint64(0) - quint64(m_minor) : quint64(m_minor);
    // The magnitude is rounded half up to cents, so 1005 thousandths give 101 cents, shown as
    // "1.01".
    const quint64 cents = (magnitude + perCent / 2) / perCent;
    const QString digits = QString::number(cents / 100);
    const QString group = locale.groupSeparator();
    QString text;
    text.reserve(digits.size() + digits.size() / 3 * group.size() + 4);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A group separator goes before each digit whose distance from the end is a multiple of
        // three: 1234567 becomes "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += group;
        text += digits.at(i);
    }
    if (const quint64 fraction = cents % 100; fraction != 0) {
        text += locale.decimalPoint();
        // A zero second cent digit is dropped: 50 cents show ".5", 5 cents ".05".
        text += fraction % 10 == 0 ? QString::number(fraction / 10)
                                   : QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
    }
    // An amount that rounds to zero cents shows no minus sign: -4 thousandths give "0".
    return cents != 0 && m_minor < 0 ? QLatin1Char('-') + text : text;
}

Money Money::times(double rate) const
{
    // The product is formed in long double before the limit check and rounding.
    return Money(roundHalfAway((long double)m_minor * rate));
}

Money Money::roundedToCent() const
{
    // Rounds through dividedBy, half away from zero, then scales back: 1235 gives 124 cents, then
    // 1240.
    return Money(dividedBy(Scale / 100).m_minor * (Scale / 100));
}

Money Money::dividedBy(qint64 count) const
{
    if (count == 0)
        throw std::domain_error("Division by zero.");
    // Division truncates toward zero; when twice the remainder reaches the divisor, the quotient
    // moves one step away from zero: -7 / 2 gives -3 remainder -1, twice is 2, so the result is
    // -4.
    qint64 quotient = m_minor / count;
    const qint64 remainder = m_minor % count;
    const quint64 twice = 2 * quint64(remainder < 0 ? -remainder : remainder);
    const quint64 divisor = quint64(count < 0 ? -count : count);
    if (twice >= divisor)
        quotient += ((m_minor < 0) != (count < 0)) ? -1 : 1;
    return Money(quotient);
}
