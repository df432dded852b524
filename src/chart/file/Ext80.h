#pragma once

#include <cstdint>

// The 10-byte x87 extended-precision number of the oldest drawing files.
namespace Ext80 {

// Converts the ten little-endian bytes to the nearest float (halves to even), rounding once,
// straight from the 64-bit significand. Matches the x87 unit: a denormal with its integer bit
// set is read as a normal number, an unnormal (integer bit clear, exponent not zero) and the
// pseudo-infinities and pseudo-NaNs give a NaN.
float toFloat(const unsigned char bytes[10]);

} // namespace Ext80
