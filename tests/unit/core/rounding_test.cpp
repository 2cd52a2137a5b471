/*
 * Holds the rounding functions to exact bit patterns by running them over one list of hard doubles
 * and comparing with an independent answer: the library for truncation, floor and ceiling, a
 * floor-based reference for halves away from zero. The integer forms are checked in the same loop,
 * where the value fits. A second test pins results by hand, without the references.
 */
#include <doctest/doctest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/rounding.h"

using namespace zibber;

namespace {

// Same bits: tells -0 from +0 and compares NaN with NaN.
bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

std::vector<double> awkwardValues() {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> v = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                             0.9999999999999999, -0.9999999999999999, 1e-320, -1e-320, 3.0, -3.0, 10.5, -10.5,
                             4503599627370495.5, -4503599627370495.5, 4503599627370496.0, 4503599627370497.0,
                             -4503599627370497.0, 9007199254740993.0, 1e18, -1e18, 1e300, -1e300, inf, -inf,
                             std::numeric_limits<double>::quiet_NaN()};
    for (double base : {1.0, 7.0, 1000.0, 12345.0}) {
        for (double e : {0.5, 1.0}) {
            // The doubles just below and just above a half or a whole number, then their
            // negatives. For base 1 and e 1 the centre is 0, so the upward step gives the smallest
            // subnormal.
            v.push_back(std::nextafter(base - e, 0.0));
            v.push_back(std::nextafter(base - e, 1e9));
            v.push_back(-std::nextafter(base - e, 0.0));
            v.push_back(-std::nextafter(base - e, 1e9));
        }
    }
    // A fixed seed, so a failing value comes up again on the next run.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-50.0, 50.0);
    for (int i = 0; i < 2000; ++i) v.push_back(spread(random));
    return v;
}

// Nearest, halves away from zero, the sign of zero kept, from the floor of
// the magnitude. (Not
// the library's round: some C libraries add one half and floor, and so send
// 0.49999999999999994 to 1.)
double roundReference(double v) {
    if (!std::isfinite(v)) return v;
    const double a = std::fabs(v);
    const double down = std::floor(a);
    const double rest = a - down;  // exact for a >= 0
    return std::copysign(rest >= 0.5 ? down + 1 : down, v);
}

}  // namespace

TEST_CASE("rounding: the four rules bit for bit, signed zeros included: the library's trunc, floor and ceil, and halves away from zero") {
    for (double v : awkwardValues()) {
        CAPTURE(v);
        CHECK(same(roundHalfAway(v), roundReference(v)));
        CHECK(same(truncTowardZero(v), std::trunc(v)));
        CHECK(same(floorDown(v), std::floor(v)));
        CHECK(same(ceilUp(v), std::ceil(v)));
        // Converting a double outside the range of int64 is undefined, and that range ends near
        // 9.22e18; 1e18 is still checked, 1e300 and the infinities are not.
        if (std::isfinite(v) && std::fabs(v) < 9e18) {
            CHECK(roundHalfAwayInt(v) == static_cast<std::int64_t>(roundReference(v)));
            CHECK(truncInt(v) == static_cast<std::int64_t>(std::trunc(v)));
            CHECK(floorInt(v) == static_cast<std::int64_t>(std::floor(v)));
            CHECK(ceilInt(v) == static_cast<std::int64_t>(std::ceil(v)));
        }
    }
}

TEST_CASE("rounding: worked values") {
    CHECK(roundHalfAway(10.5) == 11);
    CHECK(roundHalfAway(-10.5) == -11);
    CHECK(roundHalfAway(0.49999999999999994) == 0);
    CHECK(roundHalfAway(-0.49999999999999994) == 0);
    CHECK(truncTowardZero(-2.9) == -2);
    CHECK(floorInt(-0.25) == -1);
    CHECK(ceilInt(-0.25) == 0);
    // A comparison with == takes -0 for 0, so only the sign bit can show that the zero stayed
    // negative.
    CHECK(std::signbit(floorDown(-0.0)));
    CHECK(std::signbit(ceilUp(-0.5)));
}
