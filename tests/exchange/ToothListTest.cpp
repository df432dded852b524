#include "exchange/ToothList.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *dentName;
    const char *first;
    const char *last;
    const char *expected;
};

const Case cases[] = {
    {"14-11", "14", "11", "14-13-12-11-"},           // walks along the upper jaw
    {"21-11", "21", "11", "11-21-"},                 // crosses the midline in jaw order
    {"38-35", "38", "35", "35-36-37-38-"},           // lower jaw
    {"28-21", "28", "21", "21-22-23-24-25-26-27-28-"},
    {"11", "11", "11", "11-"},                       // one tooth keeps its name
    {"11", "11", "12", "11--"},                      // a range that names one tooth
    {"11 - 41", "11", "41", "11-41-"},               // two jaws: no range, spaces removed
    {"1 4-1 1", "1 4", "11", "14-13-12-11-"},        // spaces inside the numbers
    {"a-b", "1", "2", "a-b--"},                      // not whole numbers
    {"", "", "", "-"},
};

class ToothListConvert : public ::testing::TestWithParam<Case> {};

TEST_P(ToothListConvert, WritesEveryToothOfTheRange)
{
    const Case &c = GetParam();
    const ToothList::Line line = ToothList::convert(QString::fromUtf8(c.dentName),
                                                    QString::fromUtf8(c.first),
                                                    QString::fromUtf8(c.last));
    EXPECT_EQ(line.dentName.toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, ToothListConvert, ::testing::ValuesIn(cases));

TEST(ToothList, Convert_TakesFirstAndLastFromTheListWhenTheyDiffer)
{
    const ToothList::Line line = ToothList::convert("13 -11", "x", "y");
    EXPECT_EQ(line.firstDentName, "13");
    EXPECT_EQ(line.lastDentName, "11");
    EXPECT_EQ(line.dentName, "13-12-11-");
}

TEST(ToothList, Convert_CutsTheListToFiftyCharacters)
{
    const QString longList = QString("12-").repeated(30);
    EXPECT_EQ(ToothList::convert(longList, "12", "12").dentName.size(), 50);
    // The widest range, both jaws' halves, stays within the limit too.
    EXPECT_EQ(ToothList::convert("18-28", "18", "28").dentName,
              "18-17-16-15-14-13-12-11-21-22-23-24-25-26-27-28-");
}

TEST(ToothList, GetDentRange_EmptyForMissingOrForeignTeeth)
{
    EXPECT_EQ(ToothList::GetDentRange("", "11"), "");
    EXPECT_EQ(ToothList::GetDentRange("11", ""), "");
    EXPECT_EQ(ToothList::GetDentRange("11", "41"), "");
    EXPECT_EQ(ToothList::GetDentRange("41", "11"), "");
    EXPECT_EQ(ToothList::GetDentRange("55", "51"), "");
    EXPECT_EQ(ToothList::GetDentRange("41", "31"), "41-31-");
}

} // namespace
