/*
 * Checks how a ball's surface is lit, first for single normals given to lightAt, then for whole
 * maps of coverage, normal, shade and highlight. A surface is built through the ball or by a
 * direct call to buildShadingMaps, and its maps are read back by row and column. Expected map
 * values are worked out again here in double and narrowed to float. They are compared for exact
 * equality, so a change to the order of arithmetic in the builder can fail these tests even when
 * the picture looks the same.
 */
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>

#include "look/shading.h"
#include "unit/app/ball_fixture.h"

using namespace zibber;
using zibber::testing::ballWorld;

namespace {

// Maps are stored row by row, with i the row and j the column. On a side of 106, row 53 and column
// 20 give 53 * 106 + 20 = 5638. The normal map holds three floats a pixel, so its entry starts at
// 3 times this index.
std::size_t at(const ball& b, std::int64_t i, std::int64_t j) { return static_cast<std::size_t>(i * b.size + j); }

}  // namespace

TEST_CASE("the light of chosen normals") {
    struct row {
        const char* what;
        double nx, ny, nz;
        // A negative value means that this half of the result is not checked for the row.
        double shade, spec;
    };
    // The squares add up to 0.995, so the length is about 0.9975 and the raw components are not
    // quite a unit vector.
    const double len = std::sqrt(0.45 * 0.45 + 0.55 * 0.55 + 0.7 * 0.7);
    for (const row& c : {
             row{"facing the viewer", 0, 0, 1, 0.8712, 0.0517},
             row{"along the half vector", halfDir[0], halfDir[1], halfDir[2], -1, 1.05},
             row{"toward the light", lightDir[0], lightDir[1], lightDir[2], 1.158, -1},
             row{"the light's unit vector", -0.45 / len, -0.55 / len, 0.7 / len, 1.158, -1},
             // Lower-right rim: darkest rim, with the bounce and floor lights.
             row{"lower-right rim", 0.6, 0.8, 0, (0.98 * std::pow(0.22 / 1.22, 1.35) + 0.2) * 0.62,
                 0.5 * (0.78 * 0.8 + 0.6 * 0.6) + 0.14 * 0.8},
             // Upper-left rim: lit, darkened the least, no rim lights.
             row{"upper-left rim", -0.6, -0.8, 0, -1, 0},
         }) {
        CAPTURE(c.what);
        const surfaceLight l = lightAt(c.nx, c.ny, c.nz);
        // The table's constants are rounded to about four digits, hence the loose tolerance.
        if (c.shade >= 0) CHECK(l.shade == doctest::Approx(c.shade).epsilon(1e-3));
        if (c.spec >= 0) CHECK(l.spec == doctest::Approx(c.spec).epsilon(1e-3));
    }
    // The highlight is exact along the half vector, so it is held to a far tighter bound than in
    // the table.
    CHECK(lightAt(halfDir[0], halfDir[1], halfDir[2]).spec == doctest::Approx(1.05).epsilon(1e-12));
    CHECK(lightAt(-0.6, -0.8, 0).shade > lightAt(0.6, 0.8, 0).shade);
}

TEST_CASE("the maps of a surface") {
    ballWorld bw;
    ball& b = bw.add(46.5, 0, 0);
    const std::int64_t n = b.size;
    // The literal rows and columns below depend on this side: the centre lies at 53, so column j
    // has dx = j + 0.5 - 53.
    REQUIRE(n == 106);
    const auto count = static_cast<std::size_t>(n * n);
    CHECK(b.px.size() == count);
    CHECK(b.maps.alphaA.size() == count);
    CHECK(b.maps.shade.size() == count);
    CHECK(b.maps.spec.size() == count);
    CHECK(b.maps.nrm.size() == 3 * count);

    SUBCASE("the centre lies on a pixel corner: the four middle pixels mirror each other") {
        const std::int64_t m = n / 2;
        // Row and column 52: dx = dy = 52.5 - 53 = -0.5, just up and left of the centre.
        const std::size_t k = at(b, m - 1, m - 1);
        CHECK(b.maps.alphaA[k] == 1.0f);
        CHECK(b.maps.nrm[3 * k] == static_cast<float>(-0.5 / 46.5));
        CHECK(b.maps.nrm[3 * k + 1] == static_cast<float>(-0.5 / 46.5));
        using quad = std::array<std::int64_t, 4>;  // row, column, sign of dx, sign of dy
        for (auto [i, j, sx, sy] : {quad{m - 1, m, 1, -1}, quad{m, m - 1, -1, 1}, quad{m, m, 1, 1}}) {
            const std::size_t q = at(b, i, j);
            CHECK(b.maps.nrm[3 * q] == static_cast<float>(static_cast<double>(sx) * 0.5 / 46.5));
            CHECK(b.maps.nrm[3 * q + 1] == static_cast<float>(static_cast<double>(sy) * 0.5 / 46.5));
            // All four pixels are equally far from the centre, so the z part must match to the
            // last bit.
            CHECK(b.maps.nrm[3 * q + 2] == b.maps.nrm[3 * k + 2]);
            CHECK(b.maps.alphaA[q] == 1.0f);
        }
    }

    SUBCASE("every value is the 64-bit result rounded to 32 bits") {
        // Row 53 (dy = 0.5), column 20 (dx = -32.5): well inside the disc.
        const std::size_t k = at(b, 53, 20);
        const double nx = -32.5 / 46.5, ny = 0.5 / 46.5;
        const double d = std::sqrt(32.5 * 32.5 + 0.25);
        // Written with the division before the square, because regrouping the terms could change
        // the last bit and with it the float.
        const double nz = std::sqrt(1 - (d / 46.5) * (d / 46.5));
        CHECK(b.maps.nrm[3 * k] == static_cast<float>(nx));
        CHECK(b.maps.nrm[3 * k + 1] == static_cast<float>(ny));
        CHECK(b.maps.nrm[3 * k + 2] == static_cast<float>(nz));
        CHECK(b.maps.shade[k] == static_cast<float>(lightAt(nx, ny, nz).shade));
        CHECK(b.maps.spec[k] == static_cast<float>(lightAt(nx, ny, nz).spec));
    }

    SUBCASE("the partly covered outer ring lies flat and is not renormalised") {
        // Row 53, column 6: dx = -46.5, dy = 0.5, so r < d < r + 0.5.
        const std::size_t k = at(b, 53, 6);
        // d is about 46.5027, so the coverage r - d + 0.5 is about 0.497.
        CHECK(b.maps.alphaA[k] > 0.0f);
        CHECK(b.maps.alphaA[k] < 1.0f);
        // d / r is clamped to 1 before z is taken, which leaves z at exactly 0.
        CHECK(b.maps.nrm[3 * k + 2] == 0.0f);
        // x and y are divided by r without a clamp: -1 and about 0.0108, slightly longer than a
        // unit vector.
        CHECK(std::hypot(b.maps.nrm[3 * k], b.maps.nrm[3 * k + 1]) > 1.0);
        CHECK(b.maps.shade[k] > 0.0f);
    }

    SUBCASE("outside the disc every map holds 0") {
        std::size_t outside = 0;
        for (std::size_t k = 0; k < count; ++k) {
            if (b.maps.alphaA[k] > 0) continue;
            ++outside;
            CHECK(b.maps.shade[k] == 0.0f);
            CHECK(b.maps.spec[k] == 0.0f);
            CHECK(b.maps.nrm[3 * k] == 0.0f);
            CHECK(b.maps.nrm[3 * k + 1] == 0.0f);
            CHECK(b.maps.nrm[3 * k + 2] == 0.0f);
        }
        // Keeps the loop from passing with nothing to look at. A disc of radius 47 covers about
        // 6940 of the 11236 pixels, which leaves some 38 percent outside.
        CHECK(outside > count / 4);
        CHECK(b.maps.alphaA[at(b, 0, 0)] == 0.0f);
        CHECK(b.maps.alphaA[at(b, 53, 5)] == 0.0f);  // d = 47.5027 > r + 0.5
    }
}

TEST_CASE("every pixel's maps are its pixel's own sums, rounded to 32 bits, at any size") {
    // The maps are worked out a ring of four pixels at a time and from
    // estimated powers where that decides the float; each must still be
    // exactly what the pixel's own arithmetic gives.
    struct row {
        double r;
        std::int64_t size;  // 0: by the sizing rule
    };
    // The two given sides are odd, so a pixel centre falls on the ball's centre: for 15, column 7
    // has dx = 7.5 - 7.5 = 0. The radius 0.7 is smaller than a pixel.
    for (row c : {row{18, 0}, row{59, 0}, row{230, 0}, row{0.7, 0}, row{6.25, 15}, row{20.3, 41}}) {
        CAPTURE(c.r);
        CAPTURE(c.size);
        ballWorld bw;
        ball b;
        b.r = c.r;
        b.size = c.size > 0 ? c.size : ballSizeFor(c.r, 1);
        b.initSurface();
        const std::int64_t n = b.size;
        const double half = static_cast<double>(n) / 2;
        // Mismatches are counted and checked once per size, since the largest ball has far too
        // many pixels for a check each.
        std::int64_t wrong = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            for (std::int64_t j = 0; j < n; ++j) {
                const double dx = static_cast<double>(j) + 0.5 - half, dy = static_cast<double>(i) + 0.5 - half;
                const double d = std::sqrt(dx * dx + dy * dy);
                // Coverage is 1 up to d = r - 0.5 and falls in a straight line to 0 at d = r +
                // 0.5.
                const double cover = std::min(1.0, c.r - d + 0.5);
                const std::size_t k = at(b, i, j);
                if (cover <= 0) {
                    wrong += b.maps.alphaA[k] != 0.0f || b.maps.shade[k] != 0.0f || b.maps.spec[k] != 0.0f;
                    continue;
                }
                // Only the distance is clamped. In the outer ring z becomes 0 while x and y keep
                // their full length.
                const double m = std::min(d / c.r, 1.0);
                const double nx = dx / c.r, ny = dy / c.r, nz = std::sqrt(std::max(0.0, 1 - m * m));
                const surfaceLight l = lightAt(nx, ny, nz);
                wrong += b.maps.alphaA[k] != static_cast<float>(cover) || b.maps.nrm[3 * k] != static_cast<float>(nx) ||
                         b.maps.nrm[3 * k + 1] != static_cast<float>(ny) || b.maps.nrm[3 * k + 2] != static_cast<float>(nz) ||
                         b.maps.shade[k] != static_cast<float>(l.shade) || b.maps.spec[k] != static_cast<float>(l.spec);
            }
        }
        CHECK(wrong == 0);
        // This ball was never added to the world, so the test releases the surface it made.
        b.freeSurface();
    }
}

TEST_CASE("coverage at half a pixel either side of the radius") {
    // Row 46 of a 92-pixel surface has dy = 0.5; columns 5 and 6 have
    // dx = -40.5 and -39.5. The radius is set so that the pixel centre lies
    // exactly half a pixel outside or inside it.
    struct row {
        std::int64_t column;
        double offset;  // r = d + offset
        float coverage;
    };
    for (row c : {row{5, -0.5, 0.0f}, row{6, 0.5, 1.0f}}) {
        CAPTURE(c.column);
        ballWorld bw;
        const double dx = static_cast<double>(c.column) + 0.5 - 46;
        // Column 5 gives 40.5031 - 0.5 and column 6 gives 39.5032 + 0.5, so both radii are about
        // 40.003.
        const double r = std::sqrt(dx * dx + 0.25) + c.offset;
        // With any other side the fixed columns would no longer stand for these distances.
        REQUIRE(ballSizeFor(r, 1) == 92);
        const ball& b = bw.add(r, 0, 0);
        const std::size_t k = at(b, 46, c.column);
        CHECK(b.maps.alphaA[k] == c.coverage);
        if (c.coverage == 0.0f) {
            CHECK(b.maps.shade[k] == 0.0f);
            CHECK(b.maps.nrm[3 * k] == 0.0f);
            // The next pixel inwards is covered, so the edge falls exactly at the probed pixel.
            CHECK(b.maps.alphaA[at(b, 46, c.column + 1)] > 0.0f);
        } else {
            // The next pixel outwards has a coverage of only about 0.0001.
            CHECK(b.maps.alphaA[at(b, 46, c.column - 1)] < 1.0f);
        }
    }
}


TEST_CASE("buildShadingMaps makes the ball's maps without a world, and none for a side of 0 or less") {
    ballWorld bw;
    const ball& b = bw.add(46.5, 0, 0);
    shadingMaps maps;
    shadingScratch scratch;
    world* const kept = theWorld;
    // Any use of the world through this pointer during the builds would now fail.
    theWorld = nullptr;
    // A larger build first: the scratch it leaves changes nothing in the next.
    buildShadingMaps(maps, 200, 95, scratch);
    buildShadingMaps(maps, b.size, b.r, scratch);
    CHECK(maps.shade == b.maps.shade);
    CHECK(maps.spec == b.maps.spec);
    CHECK(maps.alphaA == b.maps.alphaA);
    CHECK(maps.nrm == b.maps.nrm);
    for (std::int64_t side : {std::int64_t{0}, std::int64_t{-6}}) {
        // The maps still hold the previous build here, so this also shows that a build without
        // pixels empties them.
        buildShadingMaps(maps, side, 10, scratch);
        CHECK(maps.shade.empty());
        CHECK(maps.spec.empty());
        CHECK(maps.alphaA.empty());
        CHECK(maps.nrm.empty());
    }
    // Put back before the fixture that owns the world is torn down.
    theWorld = kept;
}
