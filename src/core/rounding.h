// The four rounding rules. Every place that turns a real into a whole number
// says which of these it means; nothing rounds implicitly.
//
// They give exactly what std::round, std::trunc, std::floor and std::ceil
// give, signed zeros included, but inline: without SSE4.1 those are calls
// into the C library, which cost more than the arithmetic around them in the
// pixel loops. Below 2^52 a double may have a fraction, and the conversion to
// a 64-bit integer truncates it exactly; from 2^52 on (and for infinities and
// NaN) the value is returned as it is, which is what the library does too.
// The steps are written as selections rather than branches, which would go
// either way from one pixel to the next.
#pragma once

#include <cmath>
#include <cstdint>

namespace zibber {

namespace detail {
inline constexpr double wholeFrom = 4503599627370496.0;  // 2^52
// The value with its fraction cut off; only for |v| < 2^52. Positive zero
// for every |v| < 1: the callers put the sign back.
inline double chopped(double v) { return static_cast<double>(static_cast<std::int64_t>(v)); }
}  // namespace detail

// Toward zero: 2.9 -> 2, -2.9 -> -2.
inline double truncTowardZero(double v) {
    if (!(std::fabs(v) < detail::wholeFrom)) return v;
    return std::copysign(detail::chopped(v), v);
}
// Toward minus infinity.
inline double floorDown(double v) {
    if (!(std::fabs(v) < detail::wholeFrom)) return v;
    const double t = detail::chopped(v);
    return std::copysign(t - (t > v ? 1.0 : 0.0), v);
}
// Toward plus infinity.
inline double ceilUp(double v) {
    if (!(std::fabs(v) < detail::wholeFrom)) return v;
    const double t = detail::chopped(v);
    return std::copysign(t + (t < v ? 1.0 : 0.0), v);
}
// To the nearest integer, halves away from zero: 10.5 -> 11, -10.5 -> -11.
// v - t is exact: below 1 t is 0, above it v lies between t and 2t. t and
// the step away from zero are added as magnitudes, then given v's sign.
inline double roundHalfAway(double v) {
    if (!(std::fabs(v) < detail::wholeFrom)) return v;
    const double t = detail::chopped(v);
    return std::copysign(std::fabs(t) + (std::fabs(v - t) >= 0.5 ? 1.0 : 0.0), v);
}

// The same rules giving 64-bit integers. The value must lie in range.
// Rounding to a whole number needs no doubles on the way: the truncated
// integer and the remainder v - t (exact, as above; 0 from 2^52 on, where v
// is whole) decide the step, whose direction is the remainder's sign.
inline std::int64_t roundHalfAwayInt(double v) {
    const auto t = static_cast<std::int64_t>(v);
    const double rest = v - static_cast<double>(t);
    return t + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}
inline std::int64_t truncInt(double v) { return static_cast<std::int64_t>(v); }
inline std::int64_t floorInt(double v) { return static_cast<std::int64_t>(floorDown(v)); }
inline std::int64_t ceilInt(double v) { return static_cast<std::int64_t>(ceilUp(v)); }

}  // namespace zibber
