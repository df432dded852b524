// Money: exact thousandths from stored REALs, plain text in the locale, typed text back.
#include "db/Money.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <stdexcept>

namespace {

// The English case strings use a point as the decimal separator and German uses a comma. The
// Arabic cases use the locale's own digits and separator.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);
const QLocale arabic(QLocale::Arabic, QLocale::Iraq);

struct TextCase
{
    // Minor counts thousandths of a unit: fromMinor(7500) shows as 7.5.
    qint64 minor;
    const char *english;
    const char *german;
};

class MoneyText : public testing::TestWithParam<TextCase> {};

// toString groups no digits and drops trailing zeros. Its text must parse back to the same amount
// in each locale, including Arabic, whose text is not given here.
TEST_P(MoneyText, PlainDecimalWithoutGroupingOrTrailingZeros)
{
    const TextCase &c = GetParam();
    const Money money = Money::fromMinor(c.minor);
    EXPECT_EQ(money.toString(english), QString::fromUtf8(c.english));
    EXPECT_EQ(money.toString(german), QString::fromUtf8(c.german));
    // What is shown reads back as the same amount.
    EXPECT_EQ(Money::parse(money.toString(english), english), money);
    EXPECT_EQ(Money::parse(money.toString(german), german), money);
    EXPECT_EQ(Money::parse(money.toString(arabic), arabic), money);
}

// Example: 1234567500 thousandths is 1234567.5, with no grouping. 1 thousandth keeps all three
// places as 0.001.
INSTANTIATE_TEST_SUITE_P(Table, MoneyText, testing::Values(
    TextCase{0, "0", "0"},
    TextCase{200000, "200", "200"},
    TextCase{7500, "7.5", "7,5"},
    TextCase{-12250, "-12.25", "-12,25"},
    TextCase{1234567500, "1234567.5", "1234567,5"},
    TextCase{1, "0.001", "0,001"},
    TextCase{-50, "-0.05", "-0,05"},
    TextCase{100000000000000, "100000000000", "100000000000"}));

struct DisplayCase
{
    double stored;
    const char *english;
    const char *german;
};

class MoneyDisplay : public testing::TestWithParam<DisplayCase> {};

// displayText rounds to the cent, groups thousands and drops trailing zeros. Tiny binary residues
// vanish: 8382.8000000007 shows as 8382.8. A negative amount that rounds to zero shows as "0", not
// "-0".
TEST_P(MoneyDisplay, ToTheCentGroupedWithoutBinaryNoise)
{
    const DisplayCase &c = GetParam();
    const Money money = Money::fromStored(QVariant(c.stored));
    EXPECT_EQ(money.displayText(english), QString::fromUtf8(c.english)) << c.stored;
    EXPECT_EQ(money.displayText(german), QString::fromUtf8(c.german)) << c.stored;
}

INSTANTIATE_TEST_SUITE_P(Table, MoneyDisplay, testing::Values(
    DisplayCase{1234567.89, "1,234,567.89", "1.234.567,89"},
    DisplayCase{999999999.99, "999,999,999.99", "999.999.999,99"},
    DisplayCase{-19451140, "-19,451,140", "-19.451.140"},
    DisplayCase{8382.8000000007, "8,382.8", "8.382,8"},
    DisplayCase{80.0000023246, "80", "80"},
    DisplayCase{12.345, "12.35", "12,35"},
    DisplayCase{-12.345, "-12.35", "-12,35"},
    DisplayCase{0.004, "0", "0"},
    DisplayCase{-0.004, "0", "0"},
    DisplayCase{100, "100", "100"},
    DisplayCase{1000, "1,000", "1.000"},
    DisplayCase{7.5, "7.5", "7,5"},
    DisplayCase{0.05, "0.05", "0,05"}));

// fromDouble rounds to the nearest thousandth, so sums of stored reals compare equal. Values
// outside the range it keeps, infinity or 1e17, throw std::range_error.
TEST(Money, StoredRealsRoundToTheThousandthSoSumsDoNotDrift)
{
    // 10.1 + 20.2 is 30.299999999999997 in doubles.
    const Money sum = Money::fromDouble(10.1) + Money::fromDouble(20.2);
    EXPECT_EQ(sum.toString(english), QStringLiteral("30.3"));
    EXPECT_EQ(Money::fromDouble(10.1 + 20.2), sum);
    // 0.1 + 0.2 - 0.3 leaves a residue far below a thousandth, which rounds to zero.
    EXPECT_EQ(Money::fromDouble(0.1 + 0.2 - 0.3), Money());
    EXPECT_EQ(Money::fromDouble(2.0005).minor(), 2001);
    EXPECT_EQ(Money::fromDouble(-2.5).minor(), -2500);
    EXPECT_EQ(Money::fromDouble(sum.toDouble()), sum);
    EXPECT_THROW(Money::fromDouble(std::numeric_limits<double>::infinity()), std::range_error);
    EXPECT_THROW(Money::fromDouble(1e17), std::range_error);
}

// fromStored accepts a real, an integer counted in whole units (200 gives 200000), and text
// including an exponent. Null and empty text count as zero with ok true. "abc" also gives zero but
// sets ok false, so only ok tells bad text from a real zero.
TEST(Money, FromStoredReadsEveryStorageClassAndCountsNullAsZero)
{
    bool ok = false;
    EXPECT_EQ(Money::fromStored(QVariant(12.25), &ok).minor(), 12250);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Money::fromStored(QVariant(qlonglong(200)), &ok).minor(), 200000);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Money::fromStored(QVariant(QStringLiteral("7.5")), &ok).minor(), 7500);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Money::fromStored(QVariant(QStringLiteral("1e3")), &ok).minor(), 1000000);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Money::fromStored(QVariant(), &ok), Money());
    EXPECT_TRUE(ok);
    EXPECT_EQ(Money::fromStored(QVariant(QStringLiteral("")), &ok), Money());
    EXPECT_TRUE(ok);
    EXPECT_EQ(Money::fromStored(QVariant(QStringLiteral("abc")), &ok), Money());
    EXPECT_FALSE(ok);
}

struct ParseCase
{
    const char *text;
    const QLocale *locale;
    // An empty optional means parse must refuse the text.
    std::optional<qint64> minor;
};

class MoneyParse : public testing::TestWithParam<ParseCase> {};

// A point is accepted in every locale, alongside the locale's own separator. Grouping, exponents
// and spaces inside the number are refused. Digits past the third decimal are rounded from all of
// them: 1.23449 gives 1234, and 0.0005 gives 1.
TEST_P(MoneyParse, TypedTextInTheLocaleWithPointAlwaysAccepted)
{
    const ParseCase &c = GetParam();
    const std::optional<Money> parsed = Money::parse(QString::fromUtf8(c.text), *c.locale);
    if (c.minor) {
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->minor(), *c.minor) << c.text;
    } else {
        EXPECT_FALSE(parsed.has_value()) << c.text;
    }
}

// 999999999999.999 is the largest amount accepted. 999999999999.9995 rounds beyond it, and
// 1000000000000 is over it.
INSTANTIATE_TEST_SUITE_P(Table, MoneyParse, testing::Values(
    ParseCase{"0", &english, 0},
    ParseCase{"200", &english, 200000},
    ParseCase{" 7.5 ", &english, 7500},
    ParseCase{"-12.25", &english, -12250},
    ParseCase{"+3", &english, 3000},
    ParseCase{".5", &english, 500},
    ParseCase{"5.", &english, 5000},
    ParseCase{"0.0005", &english, 1},
    ParseCase{"-0.0005", &english, -1},
    ParseCase{"1.23449", &english, 1234},
    ParseCase{"7,5", &german, 7500},
    ParseCase{"7.5", &german, 7500},
    ParseCase{"-12,25", &german, -12250},
    ParseCase{"7\u066B5", &arabic, 7500},
    ParseCase{"7.5", &arabic, 7500},
    ParseCase{"\u0667\u066B\u0665", &arabic, 7500},
    ParseCase{"\u061C-12\u066B25", &arabic, -12250},
    ParseCase{"", &english, std::nullopt},
    ParseCase{"   ", &english, std::nullopt},
    ParseCase{"-", &english, std::nullopt},
    ParseCase{".", &english, std::nullopt},
    ParseCase{"abc", &english, std::nullopt},
    ParseCase{"12abc", &english, std::nullopt},
    ParseCase{"1e3", &english, std::nullopt},
    ParseCase{"1.2.3", &english, std::nullopt},
    ParseCase{"1,234.5", &english, std::nullopt},
    ParseCase{"1.234,5", &german, std::nullopt},
    ParseCase{"7,5", &english, std::nullopt},
    ParseCase{"1 000", &english, std::nullopt},
    ParseCase{"99999999999999999999", &english, std::nullopt},
    ParseCase{"999999999999.999", &english, 999999999999999},
    ParseCase{"-999999999999.999", &english, -999999999999999},
    ParseCase{"999999999999.9995", &english, std::nullopt},
    ParseCase{"1000000000000", &english, std::nullopt},
    ParseCase{"123456789012345.678", &english, std::nullopt},
    ParseCase{"99999999999999999", &english, std::nullopt}));

// What a stored REAL gives back: every amount up to the largest kept comes back as written, so
// one beyond it is refused when typed rather than stored as another amount.
TEST(Money, AmountsUpToTheLargestKeptComeBackFromARealAsWritten)
{
    // Each amount up to MaxMinor, of either sign, must survive toStored and fromStored unchanged;
    // one thousandth more is no longer storable.
    for (const qint64 minor : {Money::MaxMinor, -Money::MaxMinor, Money::MaxMinor - 1,
                               qint64(123456789012345), qint64(999999999999990),
                               qint64(987654321098765)}) {
        const Money money = Money::fromMinor(minor);
        EXPECT_TRUE(money.isStorable());
        EXPECT_EQ(Money::fromStored(money.toStored()), money) << minor;
    }
    EXPECT_FALSE(Money::fromMinor(Money::MaxMinor + 1).isStorable());
    // 123456789012345.678 as a REAL is no longer that amount to the cent.
    EXPECT_NE(Money::fromStored(QVariant(123456789012345.678)).toString(QLocale::c()),
              QStringLiteral("123456789012345.678"));
}

// Text that is a number too large to keep is told apart from text that is no number, so the
// message can say which.
TEST(Money, TypedTextTellsTooLargeFromNotANumber)
{
    using Error = Money::TextError;
    const struct
    {
        const char *typed;
        bool cents;
        Error error;
    } cases[] = {
        {"99999999999999999", false, Error::TooLarge},
        {"-123456789012345.678", false, Error::TooLarge},
        {"1000000000000", true, Error::TooLarge},
        // Rounded to the cent it is 1000000000000.
        {"999999999999.995", true, Error::TooLarge},
        {"99999999999999999x", false, Error::NotANumber},
        {"1e20", false, Error::NotANumber},
        {"", true, Error::NotANumber},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // error starts as the wrong value, so the check proves that parse or parseCents wrote it.
        Error error = c.error == Error::TooLarge ? Error::NotANumber : Error::TooLarge;
        const QString text = QString::fromLatin1(c.typed);
        const std::optional<Money> parsed = c.cents ? Money::parseCents(text, english, &error)
                                                    : Money::parse(text, english, &error);
        EXPECT_FALSE(parsed.has_value());
        EXPECT_EQ(error, c.error);
    }
    // 999999999999.994 rounds down to 999999999999.99, which fits, while .995 in the cases above
    // rounds up past the limit.
    Error error = Error::TooLarge;
    EXPECT_EQ(Money::parseCents(QStringLiteral("999999999999.994"), english, &error),
              Money::fromMinor(999999999999990));
}

// A total typed by hand is rounded once, from every digit typed: rounding to the thousandth
// first would make "10.0049" 10.005 and then 10.01.
TEST(Money, TypedTotalsRoundOnceToTheCentHalfAwayFromZero)
{
    // parseCents rounds once to the cent, half away from zero: 0.125 gives 0.13 (130), -0.004
    // gives 0, and 10.0049 gives 10.00.
    const struct
    {
        const char *typed;
        const QLocale *locale;
        std::optional<qint64> minor;
    } cases[] = {
        {"10.005", &english, 10010},    {"10.0049", &english, 10000},
        {"-10.005", &english, -10010},  {"0.125", &english, 130},
        {"-0.004", &english, 0},        {"7", &english, 7000},
        {"123456789.995", &english, 123456790000},
        {"10,005", &german, 10010},     {"\u0661\u0660\u066B\u0660\u0660\u0665", &arabic, 10010},
        {"abc", &english, std::nullopt}, {"", &english, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<Money> parsed = Money::parseCents(QString::fromUtf8(c.typed),
                                                              *c.locale);
        ASSERT_EQ(parsed.has_value(), c.minor.has_value());
        if (parsed)
            EXPECT_EQ(parsed->minor(), *c.minor);
    }
}

TEST(Money, DefaultLocaleDecidesTheSeparator)
{
    // The default is restored before the checks, so a failure cannot leave the German locale for
    // later tests.
    const QLocale saved;
    QLocale::setDefault(german);
    const QString shown = Money::fromMinor(30300).toString();
    const std::optional<Money> typed = Money::parse(QStringLiteral("30,3"));
    QLocale::setDefault(saved);
    EXPECT_EQ(shown, QStringLiteral("30,3"));
    EXPECT_EQ(typed, Money::fromMinor(30300));
}

TEST(Money, ArithmeticIsExactAndRoundsOnlyRatesAndShares)
{
    // Multiplying by an integer is exact. times and dividedBy round half away from zero: 1005 ×
    // 0.5 = 502.5 gives 503, and -5 / 2 = -2.5 gives -3. 20000 / 3 = 6666.67 gives 6667. Dividing
    // by zero throws std::domain_error.
    const Money price = Money::fromMinor(33333);
    EXPECT_EQ(price * 3, Money::fromMinor(99999));
    EXPECT_EQ(3 * price, price * 3);
    EXPECT_EQ(Money::fromUnits(10) - Money::fromMinor(10100), Money::fromMinor(-100));
    EXPECT_LT(Money::fromMinor(-1), Money());
    EXPECT_EQ(Money::fromUnits(200).times(0.15), Money::fromUnits(30));
    EXPECT_EQ(Money::fromMinor(1005).times(0.5), Money::fromMinor(503));
    EXPECT_EQ(Money::fromMinor(-1005).times(0.5), Money::fromMinor(-503));
    // The price of one tooth from the total: (300 + 30) / 2 = 165.
    EXPECT_EQ((Money::fromUnits(300) + Money::fromUnits(30)).dividedBy(2), Money::fromUnits(165));
    EXPECT_EQ(Money::fromUnits(10).dividedBy(3), Money::fromMinor(3333));
    EXPECT_EQ(Money::fromUnits(20).dividedBy(3), Money::fromMinor(6667));
    EXPECT_EQ(Money::fromMinor(-5).dividedBy(2), Money::fromMinor(-3));
    EXPECT_EQ(Money::fromMinor(5).dividedBy(-2), Money::fromMinor(-3));
    EXPECT_THROW(Money::fromUnits(1).dividedBy(0), std::domain_error);
    // A total is kept to the cent, half away from zero.
    EXPECT_EQ(Money::fromMinor(66666).roundedToCent(), Money::fromMinor(66670));
    EXPECT_EQ(Money::fromMinor(66664).roundedToCent(), Money::fromMinor(66660));
    EXPECT_EQ(Money::fromMinor(-66665).roundedToCent(), Money::fromMinor(-66670));
    EXPECT_EQ(Money::fromMinor(12500).roundedToCent(), Money::fromMinor(12500));
}

} // namespace
