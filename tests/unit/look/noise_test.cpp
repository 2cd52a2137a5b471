#include <doctest/doctest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>

#include "look/noise.h"

using namespace zibber;

// The noise uses only integer arithmetic, floor, multiply, add, divide and
// square root, all exactly rounded: these answers hold bit for bit on every
// platform.

TEST_CASE("latticeHash wraps modulo 2^32 and takes the low 32 bits of its integers") {
    struct row {
        std::int64_t ix, iy, iz;
        std::uint32_t hash;
    };
    for (row c : {
             row{0, 0, 0, 0u},
             row{1, 0, 0, 374761393u},
             row{0, 1, 0, 668265263u},
             row{0, 0, 1, 2147483647u},
             row{0, 0, 2, 4294967294u},
             row{-1, 0, 0, 3920205903u},
             row{1, 2, 3, 3858775564u},
             // Only the low 32 bits count: these are 1, 0 and 3.
             row{(std::int64_t{1} << 32) + 1, -(std::int64_t{1} << 33), (std::int64_t{7} << 40) + 3,
                 latticeHash(1, 0, 3)},
         }) {
        CAPTURE(c.ix);
        CAPTURE(c.iy);
        CAPTURE(c.iz);
        CHECK(latticeHash(c.ix, c.iy, c.iz) == c.hash);
    }
}

TEST_CASE("hashToUnit gives multiples of 1/65535 in [0, 1], and 0 for 0") {
    struct row {
        std::uint32_t h;
        double steps;
    };
    for (row c : {row{0u, 0}, row{1u, 54416}, row{0xFFFFFFFFu, 1272}, row{3858775564u, 63054}}) {
        CAPTURE(c.h);
        CHECK(hashToUnit(c.h) == c.steps / 65535.0);
    }
    for (std::uint32_t h = 0; h < 200000; h += 7) {
        const double v = hashToUnit(h);
        REQUIRE(v >= 0.0);
        REQUIRE(v <= 1.0);
        REQUIRE(std::round(v * 65535.0) / 65535.0 == v);
    }
}

TEST_CASE("over65535 is the division by 65535 for every 16-bit value, to the last bit") {
    std::int64_t wrong = 0;
    for (std::uint32_t v = 0; v <= 65535; ++v) wrong += over65535(v) != static_cast<double>(v) / 65535.0;
    CHECK(wrong == 0);
}

TEST_CASE("noise with a memo gives the plain forms' numbers along any path, cell after cell") {
    // Short steps along lines through many cells, both ways along each axis
    // and slanted, so that the memos step to neighbours and jump.
    vnoiseMemo octave[3];
    vnoiseMemo one;
    cellularMemo cells;
    std::int64_t wrong = 0;
    for (int line = 0; line < 12; ++line) {
        const double dx = std::sin(line * 1.3) * 0.07, dy = std::cos(line * 0.7) * 0.05, dz = (line % 3 - 1) * 0.09;
        double x = -3.1 + line, y = 2.2 - line * 0.5, z = 0.3 * line;
        for (int i = 0; i < 400; ++i, x += dx, y += dy, z += dz) {
            wrong += vnoise(one, x, y, z) != vnoise(x, y, z);
            wrong += fbm(octave, x, y, z) != fbm(x, y, z);
            const cellularResult a = cellular(cells, x, y, z), b = cellular(x, y, z);
            wrong += a.f1 != b.f1 || a.f2 != b.f2 || a.id != b.id;
            wrong += std::sqrt(cellularNearestSquare(cells, x, y, z)) != b.f1;
        }
    }
    CHECK(wrong == 0);
}

namespace {
// Line 0 to 7 of n points, for the noise of many points at once: rows of
// points as a ball's pixels give them (short slanted steps), long jumps that
// change every cell at every point, far coordinates, lattice points and
// signed zeros.
void pointsOfLine(int line, std::size_t n, double* x, double* y, double* z) {
    const double step = line < 4 ? 0.013 * (line + 1) : 0.61 * line;
    for (std::size_t k = 0; k < n; ++k) {
        const double t = step * static_cast<double>(k);
        x[k] = -1.3 + 0.9 * t + line;
        y[k] = 0.7 - 0.4 * t;
        z[k] = line % 2 == 0 ? 0.2 * t - 0.5 : -0.3 * t;
    }
    if (line == 6) {
        // Beyond 2^28, where the cells are found one point at a time.
        for (std::size_t k = 0; k < n; ++k) x[k] += 0x1p28 + 0x1p20 * static_cast<double>(k % 2);
    }
    if (line == 7) {
        for (std::size_t k = 0; k < n; ++k) {
            x[k] = static_cast<double>(k % 3) - 1.0;
            y[k] = k % 2 == 0 ? -0.0 : 0.0;
            z[k] = -static_cast<double>(k % 5);
        }
    }
}
}  // namespace

TEST_CASE("fbmOfPoints gives fbm's numbers at every point of a block, whatever the count") {
    // Every line of points, odd and even counts up to a whole block.
    std::array<double, fbmBlock> x{}, y{}, z{}, out{};
    std::int64_t wrong = 0;
    for (const std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{38}, fbmBlock}) {
        for (int line = 0; line < 8; ++line) {
            pointsOfLine(line, n, x.data(), y.data(), z.data());
            out.fill(-1.0);
            fbmOfPoints(x.data(), y.data(), z.data(), n, out.data());
            for (std::size_t k = 0; k < n; ++k) wrong += out[k] != fbm(x[k], y[k], z[k]);
            // Nothing beyond the points is written.
            for (std::size_t k = n; k < fbmBlock; ++k) wrong += out[k] != -1.0;
        }
    }
    CHECK(wrong == 0);
}

TEST_CASE("cellularOfPoints and cellularNearestSquares give cellular's numbers at every point, whatever the count") {
    // Every line of points as for fbmOfPoints, and points halfway between
    // neighbouring cells' feature points, whose two nearest squares may come
    // out equal or a unit in the last place apart, so that the cell met first
    // must name the point. Without a cache and with one that the lines share.
    std::array<double, cellularBlock> x{}, y{}, z{}, f1{}, f2{}, id{}, square{};
    std::int64_t wrong = 0, near = 0;
    const auto kept = std::make_unique<cellularBlockCache>();
    for (cellularBlockCache* const cache : {static_cast<cellularBlockCache*>(nullptr), kept.get()}) {
        for (const std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{38}, cellularBlock}) {
            for (int line = 0; line < 9; ++line) {
                pointsOfLine(line, n, x.data(), y.data(), z.data());
                if (line == 8) {
                    for (std::size_t k = 0; k < n; ++k) {
                        const auto c = static_cast<std::int64_t>(k) - 20;
                        featurePoint a, b;
                        placeFeature(a, c, c % 3, -c);
                        placeFeature(b, c + 1, c % 3, -c);
                        x[k] = 0.5 * (a.fx + b.fx), y[k] = 0.5 * (a.fy + b.fy), z[k] = 0.5 * (a.fz + b.fz);
                    }
                }
                f1.fill(-1.0), f2.fill(-1.0), id.fill(-1.0), square.fill(-1.0);
                cellularOfPoints(cache, x.data(), y.data(), z.data(), n, f1.data(), f2.data(), id.data());
                cellularNearestSquares(cache, x.data(), y.data(), z.data(), n, square.data());
                for (std::size_t k = 0; k < n; ++k) {
                    const cellularResult r = cellular(x[k], y[k], z[k]);
                    wrong += f1[k] != r.f1 || f2[k] != r.f2 || id[k] != r.id;
                    wrong += std::sqrt(square[k]) != r.f1;
                    near += r.f2 <= r.f1 * (1 + 1e-14);
                }
                // Nothing beyond the points is written.
                for (std::size_t k = n; k < cellularBlock; ++k) {
                    wrong += f1[k] != -1.0 || f2[k] != -1.0 || id[k] != -1.0 || square[k] != -1.0;
                }
            }
        }
    }
    CHECK(wrong == 0);
    CHECK(near > 100);
}

TEST_CASE("vnoise equals the corner hash at lattice points and floors negative coordinates") {
    CHECK(vnoise(0, 0, 0) == 0.0);
    CHECK(vnoise(2, -3, 5) == 22604 / 65535.0);
    CHECK(vnoise(-1, 0, 0) == 6525 / 65535.0);
    CHECK(vnoise(1, 0, 0) == 29142 / 65535.0);
    for (int a = -3; a <= 3; ++a) {
        for (int b = -3; b <= 3; ++b) {
            CAPTURE(a);
            CAPTURE(b);
            CHECK(vnoise(a, b, a - b) == latticeUnit(a, b, a - b));
        }
    }
    // Halfway along x the smoothstep weight is exactly 0.5: the mean of the corners.
    CHECK(vnoise(0.5, 0, 0) == 0.5 * (29142 / 65535.0));
    CHECK(vnoise(-2.5, 1, 1) == latticeUnit(-3, 1, 1) + (latticeUnit(-2, 1, 1) - latticeUnit(-3, 1, 1)) * 0.5);
    // -0.25 lies between the lattice points -1 and 0 with fraction 0.75, weight 0.84375;
    // truncation would wrongly land between 0 and 1.
    const double minus1 = 6525 / 65535.0;
    CHECK(vnoise(-0.25, 0, 0) == minus1 + (0.0 - minus1) * 0.84375);
    CHECK(vnoise(-0.25, 0, 0) == 0x1.fdc5fdc5fdc60p-7);
    CHECK(vnoise(0.3, -1.7, 2.2) == 0x1.0620ee2e77f39p-1);
}

TEST_CASE("fbm sums three octaves and stays in [0, 1]") {
    CHECK(fbm(0.3, -1.7, 2.2) == 0x1.1194145aa8c12p-1);
    CHECK(fbm(0, 0, 0) == 0.3 * vnoise(7.3, 1.9, 4.1) + 0.2 * vnoise(3.7, 8.2, 5.5));
    double lo = 1, hi = 0;
    for (int i = -40; i <= 40; ++i) {
        for (int j = -40; j <= 40; ++j) {
            const double f = fbm(i * 0.137, j * 0.0917, (i - j) * 0.061);
            lo = std::min(lo, f);
            hi = std::max(hi, f);
        }
    }
    CHECK(lo >= 0.0);
    CHECK(hi <= 1.0);
    CHECK(hi - lo > 0.4);
}

TEST_CASE("cellular finds the nearest and second nearest feature points") {
    struct row {
        double x, y, z;
        double f1, f2, id;
    };
    for (row c : {row{1.3, -0.4, 2.9, 0x1.b24408420ef39p-3, 0x1.f2a6dfcc1b6c0p-2, 0x1.e4b3e4b3e4b3ep-1},
                  row{-2.75, 0.5, 0.125, 0x1.91a1d71f38c69p-1, 0x1.bfaf05b4f5dc5p-1, 0x1.b4c1b4c1b4c1bp-3}}) {
        CAPTURE(c.x);
        const cellularResult r = cellular(c.x, c.y, c.z);
        CHECK(r.f1 == c.f1);
        CHECK(r.f2 == c.f2);
        CHECK(r.id == c.id);
    }
    // At a feature point itself the nearest distance is 0 and the id is its cell's hash.
    const double fx = 2 + 0.5 + 0.7 * (latticeUnit(2 + 101, -1, 4) - 0.5);
    const double fy = -1 + 0.5 + 0.7 * (latticeUnit(2, -1 + 211, 4) - 0.5);
    const double fz = 4 + 0.5 + 0.7 * (latticeUnit(2, -1, 4 + 307) - 0.5);
    const cellularResult at = cellular(fx, fy, fz);
    CHECK(at.f1 == 0.0);
    CHECK(at.id == latticeUnit(2, -1, 4));

    for (int i = -30; i <= 30; ++i) {
        for (int j = -30; j <= 30; ++j) {
            const cellularResult r = cellular(i * 0.173, j * 0.129, (i + j) * 0.071 - 0.5);
            REQUIRE(r.f1 <= r.f2);
            REQUIRE(r.f2 < 9.0);
            REQUIRE(r.f1 < 1.0);
            REQUIRE(r.id >= 0.0);
            REQUIRE(r.id <= 1.0);
        }
    }
}

TEST_CASE("ramp spaces its stops evenly and clamps t") {
    const std::array<colour, 5> five = {{
        {0.0, 0.0, 0.0},
        {0.2, 0.4, 0.8},
        {1.0, 0.5, 0.25},
        {0.3, 0.3, 0.3},
        {0.9, 0.1, 0.0},
    }};
    struct row {
        double t;
        colour want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (row c : {
             row{-0.5, five[0]},
             row{0.0, five[0]},
             row{0.25, five[1]},
             row{0.5, five[2]},
             row{0.125, {0.1, 0.2, 0.4}},
             row{1.0, five[4]},
             row{7.0, five[4]},
             row{std::numeric_limits<double>::infinity(), five[4]},
             row{nan, five[0]},
         }) {
        CAPTURE(c.t);
        CHECK(ramp(five, c.t) == c.want);
    }
    const colour mixed = ramp(five, 0.875);
    CHECK(mixed[0] == doctest::Approx(0.6));
    CHECK(mixed[1] == doctest::Approx(0.2));
    CHECK(mixed[2] == doctest::Approx(0.15));
    const std::array<colour, 1> one = {{{0.3, 0.6, 0.9}}};
    for (double t : {-1.0, 0.0, 0.4, 1.0, 2.0}) {
        CAPTURE(t);
        CHECK(ramp(one, t) == one[0]);
    }
    CHECK(ramp({}, 0.5) == colour{0.0, 0.0, 0.0});
}

TEST_CASE("icoDirs holds the 12 unit vertex directions of an icosahedron") {
    // The compile-time table must be exactly what the run-time square root gives.
    CHECK(icoPhi == (1.0 + std::sqrt(5.0)) / 2.0);
    CHECK(icoLength == std::sqrt(1.0 + icoPhi * icoPhi));
    std::size_t n = 0;
    for (double s1 : {-1.0, 1.0}) {
        for (double s2 : {-icoPhi, icoPhi}) {
            for (vec3 v : {vec3{0.0, s1, s2}, vec3{s1, s2, 0.0}, vec3{s2, 0.0, s1}}) {
                const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                CAPTURE(n);
                CHECK(icoDirs[n] == vec3{v[0] / len, v[1] / len, v[2] / len});
                ++n;
            }
        }
    }
    CHECK(icoDirs.front() == vec3{0.0, -0.5257311121191336, -0.85065080835204});
    CHECK(icoDirs.back() == vec3{0.85065080835204, 0.0, 0.5257311121191336});

    const double neighbourAngle = std::acos(1.0 / std::sqrt(5.0)) * 180.0 / std::numbers::pi;
    CHECK(neighbourAngle == doctest::Approx(63.43).epsilon(1e-4));
    for (std::size_t i = 0; i < icoDirs.size(); ++i) {
        const vec3& a = icoDirs[i];
        CAPTURE(i);
        CHECK(a[0] * a[0] + a[1] * a[1] + a[2] * a[2] == doctest::Approx(1.0).epsilon(1e-15));
        double nearest = -2;
        int neighbours = 0;
        for (std::size_t j = 0; j < icoDirs.size(); ++j) {
            if (j == i) continue;
            const vec3& b = icoDirs[j];
            const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
            nearest = std::max(nearest, dot);
            if (std::fabs(dot - 1.0 / std::sqrt(5.0)) < 1e-12) ++neighbours;
        }
        CHECK(std::acos(nearest) * 180.0 / std::numbers::pi == doctest::Approx(neighbourAngle).epsilon(1e-9));
        CHECK(neighbours == 5);
    }
}
