#include "Ext80.h"

#include <bit>
#include <cmath>
#include <limits>

namespace Ext80 {

float toFloat(const unsigned char bytes[10])
{
    uint64_t significand = 0;
    for (int i = 7; i >= 0; --i)
        significand = (significand << 8) | bytes[i];
    const unsigned signExp = bytes[8] | (unsigned(bytes[9]) << 8);
    const bool negative = signExp & 0x8000;
    int exponent = int(signExp & 0x7FFF);
    const uint32_t sign = negative ? 0x80000000u : 0u;
    const bool integerBit = significand >> 63;

    if (exponent == 0x7FFF) {
        if (!integerBit) // pseudo-infinity or pseudo-NaN: the x87 unit refuses them
            return std::numeric_limits<float>::quiet_NaN();
        if ((significand << 1) == 0)
            return std::bit_cast<float>(sign | 0x7F800000u);
        return std::bit_cast<float>(sign | 0x7FC00000u);
    }
    if (exponent != 0 && !integerBit) // unnormal
        return std::numeric_limits<float>::quiet_NaN();
    if (significand == 0)
        return std::bit_cast<float>(sign);
    if (exponent == 0) // denormals share the exponent of the smallest normal
        exponent = 1;

    // Normalise so that the top bit is set: value = significand * 2^(e - 63), 2^e <= value.
    const int lead = std::countl_zero(significand);
    significand <<= lead;
    int e = exponent - 16383 - lead;
    if (e > 127)
        return std::bit_cast<float>(sign | 0x7F800000u);

    // Bits of the 64 that do not fit: 40 for a normal float, more for a subnormal one.
    int drop = 40;
    if (e < -126)
        drop += -126 - e;
    if (drop > 64)
        return std::bit_cast<float>(sign); // below half the smallest subnormal

    uint64_t kept;
    uint64_t rest;
    uint64_t half;
    if (drop == 64) {
        kept = 0;
        rest = significand;
        half = uint64_t(1) << 63;
    } else {
        kept = significand >> drop;
        rest = significand & ((uint64_t(1) << drop) - 1);
        half = uint64_t(1) << (drop - 1);
    }
    if (rest > half || (rest == half && (kept & 1)))
        ++kept;

    if (e >= -126) {
        if (kept == (uint64_t(1) << 24)) {
            kept >>= 1;
            ++e;
            if (e > 127)
                return std::bit_cast<float>(sign | 0x7F800000u);
        }
        const uint32_t bits = (uint32_t(e + 127) << 23) | (uint32_t(kept) & 0x7FFFFFu);
        return std::bit_cast<float>(sign | bits);
    }
    // Subnormal; a carry into bit 23 lands on the smallest normal, which is the right answer.
    return std::bit_cast<float>(sign | uint32_t(kept));
}

} // namespace Ext80
