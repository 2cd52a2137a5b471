#include <doctest/doctest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "core/lanes.h"

using namespace zibber;

namespace {
std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }
}  // namespace

TEST_CASE("lanes: each lane as one double, for magnitudes, comparisons and mixed arithmetic") {
    const double values[] = {0.0, -0.0, 1.5, -2.25, 1e-310, -INFINITY, NAN, 0.1, -0.3};
    for (double a : values) {
        for (double b : values) {
            CAPTURE(a);
            CAPTURE(b);
            const lanes both(a, b);
            CHECK(bitsOf(absOf(both).first()) == bitsOf(std::fabs(a)));
            CHECK(bitsOf(absOf(both).second()) == bitsOf(std::fabs(b)));
            CHECK(lessMask(both, lanes(b, a)) == ((a < b ? 1u : 0u) | (b < a ? 2u : 0u)));
            CHECK(notAtLeastMask(both, lanes(b, a)) == ((!(a >= b) ? 1u : 0u) | (!(b >= a) ? 2u : 0u)));
            // A double with a pair, on either side.
            CHECK(bitsOf((0.7 * both).second()) == bitsOf(0.7 * b));
            CHECK(bitsOf((both - 0.3).first()) == bitsOf(a - 0.3));
            CHECK(bitsOf((1.0 / 3 + both).second()) == bitsOf(1.0 / 3 + b));
            CHECK(bitsOf((both * 3.0).first()) == bitsOf(a * 3.0));
            // Zero where less, as the branch `if (a < b) value = 0` leaves it.
            const double value = -7.5;
            const double want = a < b ? 0.0 : value;
            CHECK(bitsOf(zeroWhereLess(value, a, b)) == bitsOf(want));
            const lanes zeroed = zeroWhereLess(lanes(value, a), both, lanes(b, a));
            CHECK(bitsOf(zeroed.first()) == bitsOf(want));
            CHECK(bitsOf(zeroed.second()) == bitsOf(b < a ? 0.0 : a));
            // Either side by the lanes' own comparison, as `a < b ? yes : no`.
            const lanes chosen = pickWhereLess(both, lanes(b, a), lanes(value, -0.0), lanes(-0.0, value));
            CHECK(bitsOf(chosen.first()) == bitsOf(a < b ? value : -0.0));
            CHECK(bitsOf(chosen.second()) == bitsOf(b < a ? -0.0 : value));
            // A selection, of one double or of both lanes, passes either
            // side on bit for bit.
            for (const bool c : {true, false}) {
                CHECK(bitsOf(pick(c, a, b)) == bitsOf(c ? a : b));
                const lanes picked = pick(c, both, lanes(value, -0.0));
                CHECK(bitsOf(picked.first()) == bitsOf(c ? a : value));
                CHECK(bitsOf(picked.second()) == bitsOf(c ? b : -0.0));
            }
        }
    }
}
