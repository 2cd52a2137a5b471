#include <doctest/doctest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "look/estimates.h"

using namespace zibber;

// The estimates may only ever decide where they are this close to the
// library; the styles rely on it.
TEST_CASE("trig estimates stay within estimateError of the library") {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    double worstSin = 0, worstCos = 0, worstAtan = 0;
    for (int i = 0; i < 200000; ++i) {
        // Arguments as the styles make them (tens at most), and some far out.
        const double x = unit(random) * (i % 10 == 0 ? 5e4 : 40.0);
        worstSin = std::max(worstSin, std::fabs(sinEstimate(x) - std::sin(x)));
        worstCos = std::max(worstCos, std::fabs(cosEstimate(x) - std::cos(x)));
        // Two at a time, now and then one of them beyond the steps' range.
        const double other = i % 17 == 0 ? 3e5 * unit(random) : -0.7 * x;
        const lanes sines = sinEstimate(lanes(x, other)), cosines = cosEstimate(lanes(other, x));
        worstSin = std::max({worstSin, std::fabs(sines.first() - std::sin(x)), std::fabs(sines.second() - std::sin(other))});
        worstCos = std::max({worstCos, std::fabs(cosines.first() - std::cos(other)), std::fabs(cosines.second() - std::cos(x))});
        // Points of every size and direction, some right on or near an axis.
        double py = unit(random), px = unit(random);
        if (i % 7 == 0) py *= 1e-12;
        if (i % 11 == 0) px *= 1e-9;
        if (i % 13 == 0) px = 0;
        worstAtan = std::max(worstAtan, std::fabs(atan2Estimate(py, px) - std::atan2(py, px)));
    }
    CHECK(worstSin <= estimateError);
    CHECK(worstCos <= estimateError);
    CHECK(worstAtan <= estimateError);
    MESSAGE("largest differences: sin ", worstSin, ", cos ", worstCos, ", atan2 ", worstAtan);
}

TEST_CASE("trig estimates: the library's answers at the axes, signed zeros included") {
    for (double y : {0.0, -0.0, 1.0, -1.0}) {
        for (double x : {0.0, -0.0, 1.0, -1.0, 1e6, -1e6}) {
            CAPTURE(y);
            CAPTURE(x);
            CHECK(std::fabs(atan2Estimate(y, x) - std::atan2(y, x)) <= estimateError);
            CHECK(std::signbit(atan2Estimate(y, x)) == std::signbit(std::atan2(y, x)));
        }
    }
    CHECK(std::isnan(sinEstimate(NAN)));
    CHECK(nearMultiple(2.0000000000001, 0.5));
    CHECK(!nearMultiple(2.00001, 0.5));
    CHECK(nearLine(0.15 + 1e-12, 0.15));
    CHECK(!nearLine(0.1501, 0.15));
}

TEST_CASE("powEstimate stays within 1e-12 of the library, relatively, for the light's powers") {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double worst = 0;
    for (double y : {1.35, 1.4, 9.0, 70.0, 90.0}) {
        for (int i = 0; i < 100000; ++i) {
            double x = unit(random) * 1.2;
            if (i % 3 == 0) x = std::pow(10.0, -4 * unit(random));  // small bases too
            if (!(x > 0)) continue;
            const double exact = std::pow(x, y);
            if (exact < 1e-290) continue;
            worst = std::max(worst, std::fabs(powEstimate(x, y) - exact) / exact);
        }
    }
    CHECK(worst <= 1e-12);
    MESSAGE("largest relative difference of powEstimate: ", worst);
    CHECK(std::fabs(powEstimate(1.0, 70.0) - 1.0) < 1e-15);
    CHECK(powEstimate(0.0, 9.0) == 0.0);
    CHECK(powEstimate(1e-5, 90.0) == std::pow(1e-5, 90.0));
}

// Two at a time, each lane must be what the one-value form gives, bit for
// bit: initSurface keeps a map's float only when the estimate says so.
TEST_CASE("powEstimate and sameFloatsWithin on lanes give each lane what one value gives") {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> xs = {0.0, -0.0, 1e-301, 1e-300, 1.0, 1.9999999999999998, 2.0, 2.5, -0.5,
                              INFINITY, NAN, 1e-5, 0.18032786885245902};
    for (int i = 0; i < 2000; ++i) {
        xs.push_back(i % 2 == 0 ? unit(random) * 1.2 : std::pow(10.0, -5 * unit(random)));
    }
    const auto bitsOf = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const double a = xs[i], b = xs[xs.size() - 1 - i];
        CAPTURE(a);
        CAPTURE(b);
        for (double y : {1.35, 1.4, 9.0, 90.0}) {
            const lanes both = powEstimate(lanes(a, b), y);
            CHECK(bitsOf(both.first()) == bitsOf(powEstimate(a, y)));
            CHECK(bitsOf(both.second()) == bitsOf(powEstimate(b, y)));
        }
    }

    // Values on, near and between the midpoints of floats, and the ones a
    // float cannot hold.
    const double mid = 1.0 + std::pow(2.0, -24);
    std::vector<double> vs = {1.0, mid, mid - 1e-13, mid - 1e-11, 0.0, -0.0, -1.0, 1e-40, 3.5e38, 1e300,
                              INFINITY, NAN, 0.6, 1.05};
    for (int i = 0; i < 2000; ++i) {
        const float f = static_cast<float>(unit(random) * 2);
        const float next = std::nextafter(f, 4.0f);
        const double between = (static_cast<double>(f) + static_cast<double>(next)) / 2;
        vs.push_back(between + (unit(random) - 0.5) * 1e-9 * between);
    }
    for (std::size_t i = 0; i < vs.size(); ++i) {
        const double a = vs[i], b = vs[(i * 7 + 3) % vs.size()];
        CAPTURE(a);
        CAPTURE(b);
        for (const double margin : {1e-10, 1e-12}) {
            const unsigned want =
                (sameFloatWithin(a, a * margin) ? 1u : 0u) | (sameFloatWithin(b, b * margin) ? 2u : 0u);
            CHECK(sameFloatsWithin(lanes(a, b), lanes(a, b) * margin) == want);
        }
    }
}

TEST_CASE("sameFloatWithin: certain away from the midpoints between floats, not near them") {
    const double one = 1.0;
    const double mid = 1.0 + std::pow(2.0, -24);  // halfway between 1 and the next float
    CHECK(sameFloatWithin(one, 1e-12));
    CHECK(!sameFloatWithin(mid, 1e-12));
    CHECK(!sameFloatWithin(mid - 1e-13, 1e-12));
    CHECK(sameFloatWithin(mid - 1e-11, 1e-12));
    CHECK(!sameFloatWithin(0.0, 1e-12));
}

TEST_CASE("coordinateLines: the cell between two lines, decided only clear of them") {
    const coordinateLines lines({-1.0, -0.5, 0.0, 0.25, 1.0});
    int hint = -1;
    // A fine walk both ways, with jumps, against plain comparisons.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = -1200; i <= 1200; ++i) {
            const double y = (pass == 0 ? i : -i) * 0.001 + (i % 97 == 0 ? 0.37 : 0.0);
            CAPTURE(y);
            const int cell = lines.cellOf(y, hint);
            int want = -1;
            const double at[] = {-1.0, -0.5, 0.0, 0.25, 1.0};
            for (int k = 0; k < 4; ++k) {
                if (y - at[k] > decisionMargin && at[k + 1] - y > decisionMargin) want = k;
            }
            CHECK(cell == want);
        }
    }
    // Near a line or beyond the outermost: undecided.
    CHECK(lines.cellOf(0.25 + 1e-10, hint) == -1);
    CHECK(lines.cellOf(0.25 + 1e-8, hint) == 3);
    CHECK(lines.cellOf(-1.5, hint) == -1);
    CHECK(lines.cellOf(NAN, hint) == -1);
}

TEST_CASE("angleLines: the wedge of an angle, decided by sides of lines, only clear of them") {
    std::vector<double> angles;
    for (int k = 0; k < 10; ++k) angles.push_back(-std::numbers::pi + k * 0.6283185307179586 + (k % 3) * 0.05);
    const angleLines lines(angles);
    int hint = -1;
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::int64_t decided = 0;
    for (int i = 0; i < 20000; ++i) {
        // Mostly small steps round the circle at varying distances from the
        // origin, sometimes a jump.
        const double t = i * 0.0031 + (i % 500 == 0 ? unit(random) * 3 : 0.0);
        const double rho = i % 7 == 0 ? 1e-12 : 0.5 + 0.5 * std::fabs(unit(random));
        const double a = rho * std::sin(t), b = rho * std::cos(t);
        const double phi = std::atan2(a, b);
        const int wedge = lines.wedgeOf(a, b, hint);
        CAPTURE(phi);
        // The wedge by the angle itself: the last line at or below it, the
        // last wedge below the first line.
        int want = 9;
        for (int k = 0; k < 10; ++k) {
            if (phi >= angles[static_cast<std::size_t>(k)]) want = k;
        }
        double nearest = 10;
        for (double line : angles) {
            const double gap = std::fabs(std::remainder(phi - line, 2 * std::numbers::pi));
            nearest = std::min(nearest, gap);
        }
        if (wedge >= 0) {
            ++decided;
            CHECK(wedge == want);
            CHECK(nearest > decisionMargin);
        } else {
            // Undecided only near a line (the sides are measured against the
            // sum of |a| and |b|, up to 1.42 rho) or at the origin.
            CHECK((nearest < 1.5 * decisionMargin || rho < 1e-9));
        }
    }
    CHECK(decided > 15000);
    CHECK(lines.wedgeOf(0.0, 0.0, hint) == -1);
}

TEST_CASE("doubleAngleSine is the library's sine of twice the angle, to a few units in the last place") {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    double worst = 0;
    for (int i = 0; i < 100000; ++i) {
        double a = unit(random), b = unit(random);
        if (i % 5 == 0) a *= 1e-6;
        worst = std::max(worst, std::fabs(doubleAngleSine(a, b) - std::sin(2.0 * std::atan2(a, b))));
    }
    CHECK(worst <= 4e-15);
    MESSAGE("largest difference: ", worst);
    CHECK(std::isnan(doubleAngleSine(0.0, 0.0)));
}
