/*
 * Holds the paired doubles and the four-integer type to the plain scalar arithmetic they stand in
 * for. The lane cases run over pairs of values that include signed zeros and NaN, where a vector
 * instruction may differ from the scalar operator. A pair (a, b) is usually compared with (b, a),
 * so the two lanes face opposite questions and a swap shows up. Comparison results come back as
 * small masks, with bit 0 for the first lane and bit 1 for the second.
 */
#include <doctest/doctest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "core/lanes.h"

using namespace zibber;

namespace {
// With == on doubles, 0.0 equals -0.0 and NaN differs from itself; comparing bits tells the zeros
// apart and lets equal NaNs match.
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
            // For a = -2.25 and b = 1.5 only the first lane is less, giving 1; swapped values give
            // 2, and a NaN gives 0.
            CHECK(lessMask(both, lanes(b, a)) == ((a < b ? 1u : 0u) | (b < a ? 2u : 0u)));
            // Not the same as less: with a NaN both >= tests are false, so this mask is 3 where
            // lessMask gives 0.
            CHECK(notAtLeastMask(both, lanes(b, a)) == ((!(a >= b) ? 1u : 0u) | (!(b >= a) ? 2u : 0u)));
            // A double with a pair, on either side.
            CHECK(bitsOf((0.7 * both).second()) == bitsOf(0.7 * b));
            CHECK(bitsOf((both - 0.3).first()) == bitsOf(a - 0.3));
            CHECK(bitsOf((1.0 / 3 + both).second()) == bitsOf(1.0 / 3 + b));
            CHECK(bitsOf((both * 3.0).first()) == bitsOf(a * 3.0));
            // Zero where less, as the branch `if (a < b) value = 0` leaves it.
            const double value = -7.5;
            // A NaN on either side makes the comparison false, so the value is kept.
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

TEST_CASE("lane masks: each lane as the scalar comparison, NaNs and signed zeros included") {
    const double values[] = {0.0, -0.0, 1.5, -2.25, -INFINITY, NAN};
    for (double a : values) {
        for (double b : values) {
            CAPTURE(a);
            CAPTURE(b);
            const lanes x(a, b), y(b, a);
            const auto bits = [](bool first, bool second) { return (first ? 1u : 0u) | (second ? 2u : 0u); };
            // On a mask, bitsOf yields the lane bits as a small integer, not the bit pattern of a
            // double as in the helper above.
            CHECK(bitsOf(lessThan(x, y)) == bits(a < b, b < a));
            CHECK(bitsOf(atMost(x, y)) == bits(a <= b, b <= a));
            // The negated form is true for a NaN, so it can't be replaced by an at-least
            // comparison.
            CHECK(bitsOf(notLessThan(x, y)) == bits(!(a < b), !(b < a)));
            CHECK(bitsOf(equalTo(x, y)) == bits(a == b, b == a));
            CHECK(bitsOf(notEqualTo(x, y)) == bits(a != b, b != a));
            CHECK(bitsOf(lessThan(x, y) | equalTo(x, y)) == bits(a < b || a == b, b < a || b == a));
            CHECK(bitsOf(lessThan(x, y) & atMost(x, y)) == bits(a < b, b < a));
            // Kept where set, +0 (not -0) elsewhere.
            const lanes kept = keepWhere(lessThan(x, y), lanes(-0.0, -7.5));
            CHECK(::bitsOf(kept.first()) == ::bitsOf(a < b ? -0.0 : 0.0));
            CHECK(::bitsOf(kept.second()) == ::bitsOf(b < a ? -7.5 : 0.0));
        }
    }
    CHECK(bitsOf(noLane()) == 0u);
    const lanes a(1.0, 2.0), b(3.0, 4.0);
    CHECK(unpackLow(a, b).first() == 1.0);
    CHECK(unpackLow(a, b).second() == 3.0);
    CHECK(unpackHigh(a, b).first() == 2.0);
    CHECK(unpackHigh(a, b).second() == 4.0);
    // Takes the second of a and the first of b: in the run 1, 2, 3, 4, the pair that starts one
    // place before b.
    CHECK(pairBefore(a, b).first() == 2.0);
    CHECK(pairBefore(a, b).second() == 3.0);
}

TEST_CASE("floorsOf: each lane's floor as a double and as a 32-bit integer in lanes 0 and 2") {
    // Negative fractions tell floor from truncation, as -0.5 must give -1. The last two values
    // floor to 2147483647 and -2147483648, the ends of the signed 32-bit range.
    const double values[] = {0.0,  -0.0,   0.5,    -0.5,    1.0,          -1.0,
                             2.75, -2.75, 1e-300, -1e-300, 2147483647.5, -2147483647.5};
    for (double a : values) {
        for (double b : {3.25, -3.0}) {
            CAPTURE(a);
            CAPTURE(b);
            lanes floors;
            const wholeQuad cells = floorsOf(lanes(a, b), floors);
            CHECK(floors.first() == std::floor(a));
            CHECK(floors.second() == std::floor(b));
            // Going through a 64-bit integer keeps a negative floor well defined before it wraps
            // to unsigned: -3 becomes 0xFFFFFFFD.
            const auto whole = [](double v) {
                return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::floor(v)));
            };
            CHECK(cells.at<0>() == whole(a));
            // Lanes 1 and 3 repeat the integer of the lane before them.
            CHECK(cells.at<1>() == whole(a));
            CHECK(cells.at<2>() == whole(b));
            CHECK(cells.at<3>() == whole(b));
        }
    }
}

TEST_CASE("wholeQuad: four 32-bit lanes that wrap as unsigned arithmetic does") {
    const std::uint32_t v[4] = {0u, 1u, 0x89ABCDEFu, 0xFFFFFFFFu};
    const wholeQuad q = wholeQuad::load(v);
    // The last lane overflows: 0xFFFFFFFF + 0x80000001 wraps to 0x80000000.
    const wholeQuad sum = q + wholeQuad(0x80000001u);
    const wholeQuad mixed = q ^ shiftedRight<13>(q);
    const wholeQuad masked = q & wholeQuad(65535u);
    const wholeQuad product = times(q, 1274126177u);
    const wholeQuad even = evenTimes(q, 2147483647u);
    // The lane number is a template argument, so a loop can't index the lanes; they are copied
    // into a table first.
    const std::uint32_t got[][4] = {
        {sum.at<0>(), sum.at<1>(), sum.at<2>(), sum.at<3>()},
        {mixed.at<0>(), mixed.at<1>(), mixed.at<2>(), mixed.at<3>()},
        {masked.at<0>(), masked.at<1>(), masked.at<2>(), masked.at<3>()},
        {product.at<0>(), product.at<1>(), product.at<2>(), product.at<3>()},
    };
    for (std::size_t k = 0; k < 4; ++k) {
        CAPTURE(k);
        CHECK(got[0][k] == v[k] + 0x80000001u);
        CHECK(got[1][k] == (v[k] ^ (v[k] >> 13)));
        CHECK(got[2][k] == (v[k] & 65535u));
        CHECK(got[3][k] == v[k] * 1274126177u);
    }
    // Only lanes 0 and 2 are multiplied.
    CHECK(even.at<0>() == v[0] * 2147483647u);
    CHECK(even.at<2>() == v[2] * 2147483647u);
    CHECK(q.spread<2>().at<0>() == v[2]);
    CHECK(q.spread<2>().at<3>() == v[2]);
    CHECK(wholeQuad(1u, 2u, 3u, 4u).at<3>() == 4u);
    // As signed integers, to doubles.
    const wholeQuad s(0xFFFFFFFEu, 7u, 0x80000000u, 65535u);
    CHECK(wholesToLanes<0>(s).first() == -2.0);
    CHECK(wholesToLanes<0>(s).second() == 7.0);
    CHECK(wholesToLanes<2>(s).first() == -2147483648.0);
    CHECK(wholesToLanes<2>(s).second() == 65535.0);
}

TEST_CASE("firstEqualOfEight: the first of eight pairs whose lane equals the target's, else the last") {
    struct row {
        double target[2];
        int first, second;
    };
    lanes v[8];
    // The first lanes run 0 to 3 twice, so each value there has two matches and only the earlier
    // index is right; the second lanes count down from 10 to 3.
    for (int c = 0; c < 8; ++c) v[c] = lanes(c % 4, 10 - c);
    // Target (2, 7) is found at 2 and at 3, since 10 - 3 = 7. For (3, 3) the second answer of 7 is
    // a real match, while for 9, 2 and NaN the 7 means that nothing matched.
    for (const row& r : {row{{2, 7}, 2, 3}, row{{0, 10}, 0, 0}, row{{3, 3}, 3, 7}, row{{9, 2}, 7, 7},
                         row{{NAN, NAN}, 7, 7}}) {
        CAPTURE(r.target[0]);
        CAPTURE(r.target[1]);
        // Starting from -1, which is no valid index, exposes a result that was never written.
        int first = -1, second = -1;
        firstEqualOfEight(v, lanes(r.target[0], r.target[1]), first, second);
        CHECK(first == r.first);
        CHECK(second == r.second);
    }
}
