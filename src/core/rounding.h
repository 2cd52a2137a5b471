// The four rounding rules. Every place that turns a real into a whole number
// says which of these it means; nothing rounds implicitly.
#pragma once

#include <cmath>
#include <cstdint>

namespace zibber {

// To the nearest integer, halves away from zero: 10.5 -> 11, -10.5 -> -11.
inline double roundHalfAway(double v) { return std::round(v); }
// Toward zero: 2.9 -> 2, -2.9 -> -2.
inline double truncTowardZero(double v) { return std::trunc(v); }
// Toward minus infinity.
inline double floorDown(double v) { return std::floor(v); }
// Toward plus infinity.
inline double ceilUp(double v) { return std::ceil(v); }

// The same rules giving 64-bit integers. The value must lie in range.
inline std::int64_t roundHalfAwayInt(double v) { return static_cast<std::int64_t>(std::round(v)); }
inline std::int64_t truncInt(double v) { return static_cast<std::int64_t>(v); }
inline std::int64_t floorInt(double v) { return static_cast<std::int64_t>(std::floor(v)); }
inline std::int64_t ceilInt(double v) { return static_cast<std::int64_t>(std::ceil(v)); }

}  // namespace zibber
