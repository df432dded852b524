/*
 * Tests the MessageText helpers. A table of band ends checks how many SMS parts a length takes for
 * Arabic and for Latin text. Other tests check which characters count as Arabic and the
 * four-hex-digit encoding of the characters that are carried. A last test checks the grade names
 * for numbers 1 to 15.
 */
#include "exchange/MessageText.h"

#include <gtest/gtest.h>

namespace {

// One row of the band table: a length in UTF-16 units, the script flag, and the expected number of
// parts.
struct CountCase
{
    int length;
    bool arabic;
    int parts;
};

class MessageCountTest : public ::testing::TestWithParam<CountCase>
{
};

TEST_P(MessageCountTest, CountsPartsAtTheBandEnds)
{
    // Each case checks both entry points: getMsgCount on the bare length, and ClacPoints on a
    // string of that many characters.
    const CountCase c = GetParam();
    EXPECT_EQ(MessageText::getMsgCount(c.length, c.arabic), c.parts);
    // The string is all 'x' even when arabic is true, so ClacPoints must take the script from its
    // flag, not from the text. qMax keeps the QString length from going below zero.
    EXPECT_EQ(MessageText::ClacPoints(QString(qMax(c.length, 0), QLatin1Char('x')), c.arabic),
              c.parts);
}

// Arabic fits 70 in one part and 67 in each part after that: 134 is two parts, 135 is three, and
// 402 (6 × 67) is six. Latin fits 160 in one part and 134 in each part after that: 268 is two, 269
// is three, and 804 is six. One unit past the sixth part (403 or 805) gives 0, the same as an
// empty text.
INSTANTIATE_TEST_SUITE_P(Bands, MessageCountTest,
                         ::testing::Values(CountCase{0, true, 0}, CountCase{1, true, 1},
                                           CountCase{70, true, 1}, CountCase{71, true, 2},
                                           CountCase{134, true, 2}, CountCase{135, true, 3},
                                           CountCase{268, true, 4}, CountCase{335, true, 5},
                                           CountCase{402, true, 6}, CountCase{403, true, 0},
                                           CountCase{0, false, 0}, CountCase{160, false, 1},
                                           CountCase{161, false, 2}, CountCase{268, false, 2},
                                           CountCase{269, false, 3}, CountCase{536, false, 4},
                                           CountCase{670, false, 5}, CountCase{804, false, 6},
                                           CountCase{805, false, 0}));

TEST(MessageCountTest, NegativeLengthTakesNoParts)
{
    // Negative lengths fall in no band, so they give 0 parts, like the lengths past six parts.
    EXPECT_EQ(MessageText::getMsgCount(-5, true), 0);
    EXPECT_EQ(MessageText::getMsgCount(-5, false), 0);
}

TEST(MessageTextTest, ClacPointsCountsUtf16UnitsNotLetters)
{
    // One emoji is two UTF-16 code units: 80 of them are 160 units, one Latin part.
    QString text;
    for (int i = 0; i < 80; ++i)
        text += QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(MessageText::ClacPoints(text, false), 1);
    // One more unit makes 161, one past the Latin single-part limit, so the count goes to two.
    EXPECT_EQ(MessageText::ClacPoints(text + u'x', false), 2);
}

TEST(MessageTextTest, IsArabicForEveryArabicLetterButNotForDigitsOrPunctuation)
{
    // An empty string has no letter, so it is not Arabic.
    EXPECT_FALSE(MessageText::IsArabic(QString()));
    EXPECT_FALSE(MessageText::IsArabic(QStringLiteral("Hello, world 123")));
    EXPECT_TRUE(MessageText::IsArabic(QStringLiteral("Visit at 5 عيادة")));
    // Every letter from hamza to yeh, among them alef with hamza above and thal.
    for (char16_t letter = 0x0621; letter <= 0x064A; ++letter)
        EXPECT_TRUE(MessageText::IsArabic(QStringLiteral("abc ") + QChar(letter)))
            << std::hex << int(letter);
    // Letters outside the main range, and presentation forms of pasted texts.
    for (const char16_t letter : {u'\u0671', u'\u067E', u'\u06A9', u'\u06CC', u'\u0750',
                                  u'\uFB56', u'\uFEFB', u'\uFE8D'})
        EXPECT_TRUE(MessageText::IsArabic(QString(QChar(letter)))) << std::hex << int(letter);
    // Arabic digits and punctuation alone are no Arabic text.
    EXPECT_FALSE(MessageText::IsArabic(QStringLiteral("١٢٣ ، ؛ ؟ ٪")));
}

TEST(MessageTextTest, ConvertToUnicodeWritesFourUpperCaseDigitsPerCarriedCharacter)
{
    EXPECT_EQ(MessageText::ConvertToUnicode(QStringLiteral("Hi 1")),
              QStringLiteral("0048006900200031"));
    EXPECT_EQ(MessageText::ConvertToUnicode(QStringLiteral("A\n\r~")),
              QStringLiteral("0041000A000D007E"));
    EXPECT_EQ(MessageText::ConvertToUnicode(QStringLiteral("،؛؟ءغـيًْ")),
              QStringLiteral("060C061B061F0621063A0640064A064B0652"));
    EXPECT_EQ(MessageText::ConvertToUnicode(QStringLiteral("§©®×÷")),
              QStringLiteral("00A700A900AE00D700F7"));
    // The euro sign, an accented Latin letter and a tab are left out.
    EXPECT_EQ(MessageText::ConvertToUnicode(QStringLiteral("€é\tx")), QStringLiteral("0078"));
    // An empty input gives an empty output, not a null or a placeholder.
    EXPECT_EQ(MessageText::ConvertToUnicode(QString()), QString());
}

// Peh, tcheh, gaf, veh and the Arabic-Indic digits were left out, so a message written with them
// went out cut, or empty.
TEST(MessageTextTest, ConvertToUnicodeKeepsEveryArabicLetterAndTheArabicIndicDigits)
{
    // Each carried character, including the space, becomes its four-digit code, so seven
    // characters give 28 digits.
    EXPECT_EQ(MessageText::ConvertToUnicode(QStringLiteral("پ چ گ ڤ")),
              QStringLiteral("067E00200686002006AF002006A4"));
    EXPECT_EQ(MessageText::ConvertToUnicode(QStringLiteral("٠١٢٣٤٥٦٧٨٩")),
              QStringLiteral("0660066106620663066406650666066706680669"));
    EXPECT_EQ(MessageText::ConvertToUnicode(QStringLiteral("۰۴۹")),
              QStringLiteral("06F006F406F9"));
    // Whatever the Arabic test takes for a letter is carried.
    for (char16_t c = 0x0600; c != 0; ++c) {
        // The loop stops when c wraps from 0xFFFF back to 0, so it tries every code unit from
        // U+0600 up.
        const QString letter(QChar{c});
        if (MessageText::IsArabic(letter))
            EXPECT_EQ(MessageText::ConvertToUnicode(letter),
                      QStringLiteral("%1").arg(int(c), 4, 16, QLatin1Char('0')).toUpper())
                << std::hex << int(c);
    }
}

TEST(MessageTextTest, GradeNamesRepeatForTheSecondSecondaryNumbering)
{
    EXPECT_EQ(MessageText::getClassName(1), QStringLiteral("الاول الابتدائي"));
    EXPECT_EQ(MessageText::getClassName(8), QStringLiteral("الثانى المتوسط"));
    // Numbers 13 and 14 give the same names as 10 and 11.
    EXPECT_EQ(MessageText::getClassName(10), MessageText::getClassName(13));
    EXPECT_EQ(MessageText::getClassName(11), MessageText::getClassName(14));
    EXPECT_EQ(MessageText::getClassName(15), QStringLiteral("الثالث الثانوي"));
    // Only 1 to 15 have names; 0 and 16 give an empty string.
    EXPECT_TRUE(MessageText::getClassName(0).isEmpty());
    EXPECT_TRUE(MessageText::getClassName(16).isEmpty());
}

} // namespace
