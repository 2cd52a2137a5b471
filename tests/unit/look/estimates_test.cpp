#include <doctest/doctest.h>

#include <cmath>
#include <random>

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

TEST_CASE("sameFloatWithin: certain away from the midpoints between floats, not near them") {
    const double one = 1.0;
    const double mid = 1.0 + std::pow(2.0, -24);  // halfway between 1 and the next float
    CHECK(sameFloatWithin(one, 1e-12));
    CHECK(!sameFloatWithin(mid, 1e-12));
    CHECK(!sameFloatWithin(mid - 1e-13, 1e-12));
    CHECK(sameFloatWithin(mid - 1e-11, 1e-12));
    CHECK(!sameFloatWithin(0.0, 1e-12));
}
