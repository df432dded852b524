// The ten-byte extended numbers of the oldest files, converted once to the nearest float and
// checked against the x87 unit of this machine (long double).
#include "chart/file/Ext80.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

static_assert(sizeof(long double) >= 10 && std::numeric_limits<long double>::digits == 64,
              "the reference needs the x87 extended format");

struct Pattern
{
    quint64 significand;
    quint16 signExp;
};

void bytesOf(const Pattern &p, unsigned char out[10])
{
    std::memcpy(out, &p.significand, 8);
    out[8] = static_cast<unsigned char>(p.signExp);
    out[9] = static_cast<unsigned char>(p.signExp >> 8);
}

float reference(const unsigned char bytes[10])
{
    long double wide = 0;
    std::memcpy(&wide, bytes, 10);
    volatile long double v = wide; // convert at run time, on the x87 unit
    return static_cast<float>(v);
}

::testing::AssertionResult sameFloat(float expected, float got)
{
    if (std::isnan(expected) && std::isnan(got))
        return ::testing::AssertionSuccess();
    if (std::bit_cast<quint32>(expected) == std::bit_cast<quint32>(got))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected " << expected << " (0x" << std::hex << std::bit_cast<quint32>(expected)
           << ") got " << got << " (0x" << std::bit_cast<quint32>(got) << ")";
}

constexpr quint64 top = quint64(1) << 63;

TEST(Ext80, ConvertsTheTableLikeTheX87Unit)
{
    const Pattern table[] = {
        {0, 0},                                  // +0
        {0, 0x8000},                             // -0
        {top, 16383},                            // 1
        {top | (quint64(1) << 39), 16383},       // 1 + half an ulp: tie to even, down
        {top | (quint64(3) << 39), 16383},       // 1 + 3 half ulps: tie to even, up
        {top | (quint64(1) << 39) | 1, 16383},   // just above the tie: up
        {top | ((quint64(1) << 39) - 1), 16383}, // just below the tie: down
        {~quint64(0), 16383},                    // rounds up into the next binade
        {~quint64(0), 16383 + 127},              // rounds up to infinity
        {0xFFFFFF7FFFFFFFFFull, 16383 + 127},    // largest that stays finite
        {top, 16383 + 128},                      // overflow
        {top, 16383 - 126},                      // smallest normal
        {top, 16383 - 127},                      // subnormal
        {top, 16383 - 149},                      // smallest subnormal
        {top, 16383 - 150},                      // half the smallest subnormal: to 0
        {top | 1, 16383 - 150},                  // just above that half: up
        {0xC000000000000000ull, 16383 - 150},    // 1.5 of the half: up
        {~quint64(0), 16383 - 127},              // subnormal rounding up to the smallest normal
        {top, 0x8000 | (16383 - 140)},           // negative subnormal
        {top, 1},                                // tiny normal
        {0x4000000000000000ull, 0},              // denormal
        {top, 0},                                // pseudo-denormal
        {top, 0x7FFF},                           // infinity
        {top, 0xFFFF},                           // -infinity
        {top | 1, 0x7FFF},                       // NaN
        {0, 0x7FFF},                             // pseudo-infinity
        {0x4000000000000000ull, 16383},          // unnormal
        {0xCCCCCCCCCCCCCCCDull, 16379},          // 0.1
        {0xA000000000000000ull, 0x8000 | 16386}, // -10
    };
    for (const Pattern &p : table) {
        unsigned char bytes[10];
        bytesOf(p, bytes);
        EXPECT_TRUE(sameFloat(reference(bytes), Ext80::toFloat(bytes)))
            << std::hex << p.signExp << ":" << p.significand;
    }
}

TEST(Ext80, ConvertsRandomPatternsLikeTheX87Unit)
{
    std::mt19937_64 random(20091209);
    int mismatches = 0;
    for (int i = 0; i < 2'000'000 && mismatches < 10; ++i) {
        Pattern p{random(), quint16(random())};
        // Most random exponents lie far outside the float range; aim half of them at it.
        if (i % 2)
            p.signExp = quint16((p.signExp & 0x8000) | (16383 - 160 + (random() % 300)));
        if (i % 7 == 0) // sit exactly on or beside a rounding tie
            p.significand = (p.significand & ~((quint64(1) << 40) - 1)) | (quint64(1) << 39)
                            | (random() % 3 == 0 ? 1 : 0);
        unsigned char bytes[10];
        bytesOf(p, bytes);
        const auto result = sameFloat(reference(bytes), Ext80::toFloat(bytes));
        if (!result) {
            ++mismatches;
            ADD_FAILURE() << std::hex << p.signExp << ":" << p.significand << " "
                          << result.message();
        }
    }
}

} // namespace
