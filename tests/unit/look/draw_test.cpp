/*
 * Checks how a ball's coverage, shade, highlight and normal maps, its colours and its rotation
 * become premultiplied 32-bit pixels, with and without the ordered dither. Small balls with maps
 * set by hand pin single pixels to literal values, while whole balls from ballWorld are held to
 * general rules or to a plain reference that works out one pixel at a time. The member draw takes
 * its dither settings from the world theWorld points to, so each fixture has to be in place before
 * drawing; drawBall gets the same settings as arguments. Buffers are often filled with 0xDEADBEEF
 * first, so that a pixel nobody wrote shows up.
 */
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "app/ball_window.h"
#include "core/mat3.h"
#include "look/draw.h"
#include "look/pattern.h"
#include "look/shading.h"
#include "unit/app/ball_fixture.h"

using namespace zibber;
using zibber::testing::ballWorld;

namespace {

// A ball whose maps are set by hand and whose pixels live in a plain list, so
// that single pixels can be drawn under chosen conditions.
struct handBall {
    world w;
    // Read before the constructor body replaces theWorld, so the destructor can put the earlier
    // pointer back.
    world* previous = theWorld;
    ball b;
    std::vector<std::uint32_t> pixels;

    handBall(std::int64_t side, bool dither, double dpiScale = 1.0) {
        initWorld(w);
        w.ditherOn = dither;
        w.dpiScale = dpiScale;
        theWorld = &w;
        b.size = side;
        const auto count = static_cast<std::size_t>(side * side);
        pixels.assign(count, 0xDEADBEEF);
        // px refers to the storage of pixels, which is why the tests can read results from the
        // list. The list must have its final size by now, as growing it later would leave px
        // pointing at freed memory.
        b.px = pixels;
        b.maps.alphaA.assign(count, 1.0f);
        b.maps.shade.assign(count, 1.0f);
        b.maps.spec.assign(count, 0.0f);
        b.maps.nrm.assign(3 * count, 0.0f);
        // Normals are stored as three floats in a row per pixel; this makes each one (0, 0, 1), so
        // the unit length holds unless a test sets its own.
        for (std::size_t k = 0; k < count; ++k) b.maps.nrm[3 * k + 2] = 1.0f;
    }
    ~handBall() { theWorld = previous; }
    // A copy's px would still point into the first ball's pixels, and its destructor would reset
    // theWorld a second time.
    handBall(const handBall&) = delete;
    handBall& operator=(const handBall&) = delete;
};

double threshold(std::int64_t i, std::int64_t j, std::int64_t block) {
    // Integer division gives all pixels of a block one matrix cell, and the remainder repeats the
    // matrix every 8 blocks. With block 4, column 4 falls in cell 1 and column 32 is back in cell
    // 0.
    return bayer[static_cast<std::size_t>(8 * ((i / block) % 8) + (j / block) % 8)];
}

}  // namespace

TEST_CASE("buildBayer makes the recursive 8 by 8 matrix") {
    const std::array<double, 64> m = buildBayer();
    auto row = [&m](int a) {
        std::vector<int> v;
        // Entries are stored as (n + 0.5) / 64, so this recovers the whole number n: 32.5 / 64
        // gives 32.
        for (int b = 0; b < 8; ++b) v.push_back(static_cast<int>(m[static_cast<std::size_t>(8 * a + b)] * 64 - 0.5));
        return v;
    };
    CHECK(row(0) == std::vector<int>{0, 32, 8, 40, 2, 34, 10, 42});
    CHECK(row(1) == std::vector<int>{48, 16, 56, 24, 50, 18, 58, 26});
    CHECK(row(7) == std::vector<int>{63, 31, 55, 23, 61, 29, 53, 21});
    std::set<double> values(m.begin(), m.end());
    // All 64 thresholds differ and lie strictly between 0 and 1, so full coverage passes each of
    // them and zero coverage passes none.
    CHECK(values.size() == 64);
    CHECK(*values.begin() == 0.5 / 64);
    CHECK(*values.rbegin() == 63.5 / 64);
    CHECK(bayer == m);
    // The levels are 0, 1/4, 1/2, 3/4 and 1.
    CHECK(ditherLevels == 5);
}

TEST_CASE("single pixels: light, clamp, dither levels and the premultiplied truncating pack") {
    struct row {
        const char* what;
        bool dither;
        float coverage, shade, spec;
        colour col;
        std::uint32_t pixel;
    };
    // Each case looks at pixel 0 alone, whose dither threshold is the matrix's first, 0.5 / 64 =
    // 0.0078125. Under it 0.6 becomes floor(2.4 + 0.0078125) / 4 = 0.5, which packs to 0x7F. The
    // case with coverage 0.0078125 meets the threshold exactly and shows that the comparison is
    // strict.
    for (const row& c : {
             // 255 * 0.5 is 127.5, cut to 127 = 0x7F; rounding would give 0x80.
             row{"a soft rim pixel of white", false, 0.5f, 1.0f, 0.0f, {1, 1, 1}, 0x7F7F7F7F},
             row{"premultiplied, then truncated", false, 0.5f, 1.0f, 0.0f, {0.6, 0.2, 1}, 0x7F4C197F},
             // 255 * (R * a) is 1 here, (255 * R) * a 0.9999999999999999.
             row{"the channel is premultiplied before it is scaled", false, 0.078125f, 1.0f, 0.0f,
                 {0.05019607843137255, 0, 0}, 0x13010000},
             row{"the highlight is added after the shade", false, 1.0f, 0.5f, 0.25f, {0.6, 0.2, 0}, 0xFF8C593F},
             row{"light beyond 1 is clamped", false, 1.0f, 1.16f, 1.05f, {0.93, 0.26, 0.28}, 0xFFFFFFFF},
             row{"bright pattern colours clamp too", false, 1.0f, 1.0f, 0.0f, {1.9, 1.5, 0.55}, 0xFFFFFF8C},
             row{"dither at the first threshold: 0.6, 1 and 0", true, 1.0f, 1.0f, 0.0f, {0.6, 1, 0}, 0xFF7FFF00},
             row{"dither levels are quarters", true, 1.0f, 1.0f, 0.0f, {0.25, 0.74, 0.76}, 0xFF3F7FBF},
             row{"the dither makes a rim pixel opaque", true, 0.3f, 1.0f, 0.0f, {1, 1, 1}, 0xFFFFFFFF},
             row{"coverage equal to its threshold stays out", true, 0.0078125f, 1.0f, 0.0f, {1, 1, 1}, 0},
             row{"no coverage, no pixel", false, 0.0f, 1.0f, 1.0f, {1, 1, 1}, 0},
             row{"no coverage, no pixel, dithered", true, 0.0f, 1.0f, 1.0f, {1, 1, 1}, 0},
         }) {
        CAPTURE(c.what);
        handBall h(2, c.dither);
        h.b.maps.alphaA[0] = c.coverage;
        h.b.maps.shade[0] = c.shade;
        h.b.maps.spec[0] = c.spec;
        h.b.col = c.col;
        h.b.draw();
        CHECK(h.pixels[0] == c.pixel);
    }
}

TEST_CASE("a rim pixel under the dither is there exactly where its threshold lies below its coverage") {
    struct row {
        double dpiScale;
        std::int64_t block;
    };
    for (row c : {row{1, 2}, row{0.5, 2}, row{1.25, 2}, row{1.5, 4}, row{2, 4}, row{2.5, 6}}) {
        CAPTURE(c.dpiScale);
        handBall h(40, true, c.dpiScale);
        // Entries up to 18 have thresholds below 0.3 (18.5 / 64 is about 0.289), so 19 of the 64
        // cells are opaque. A side of 40 also makes the matrix repeat, after 16 pixels for block 2
        // and 32 for block 4.
        std::fill(h.b.maps.alphaA.begin(), h.b.maps.alphaA.end(), 0.3f);
        h.b.col = {1, 1, 1};
        h.b.draw();
        for (std::int64_t i = 0; i < 40; ++i) {
            for (std::int64_t j = 0; j < 40; ++j) {
                const std::uint32_t p = h.pixels[static_cast<std::size_t>(i * 40 + j)];
                const double t = threshold(i, j, c.block);
                if (t >= 0.3f) {
                    CHECK(p == 0);
                } else {
                    // A rim pixel that passes is raised to full coverage, so white stays pure
                    // white instead of being dimmed by 0.3.
                    CHECK(p == 0xFFFFFFFF);
                }
            }
        }
        if (c.block == 4) {
            // Columns 0 to 3 of rows 0 to 3 share the first threshold (opaque);
            // column 4 takes the matrix's next one (32.5/64: transparent).
            CHECK(h.pixels[3] == 0xFFFFFFFF);
            CHECK(h.pixels[3 * 40 + 3] == 0xFFFFFFFF);
            CHECK(h.pixels[4] == 0);
        }
    }
}

TEST_CASE("the pattern is looked up in the ball's own coordinates") {
    // Style 11 runs from col at y = -1 to col2 at y = +1. This orientation
    // takes the ball's y axis to the screen's x axis, so a pixel whose normal
    // points right shows col2 and one pointing left shows col.
    handBall h(2, false);
    h.b.style = 11;
    h.b.col = {1, 0, 0};
    h.b.col2 = {0, 0, 1};
    // The normal goes through the transposed matrix: the ball's y is m[1] * nx + m[4] * ny + m[7]
    // * nz, here just nx. The normal (1, 0, 0) thus lands on y = 1 and takes col2.
    h.b.rot = mat3{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    h.b.maps.nrm = {1, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1};
    h.b.draw();
    CHECK(h.pixels[0] == 0xFF0000FF);
    CHECK(h.pixels[1] == 0xFFFF0000);
    CHECK(h.b.drawnRot == h.b.rot);
}

TEST_CASE("draw covers every pixel and leaves drawnRot equal to rot") {
    for (bool dither : {true, false}) {
        for (std::int64_t style : {std::int64_t{0}, std::int64_t{12}, std::int64_t{29}}) {
            CAPTURE(dither);
            CAPTURE(style);
            ballWorld bw;
            bw.w.ditherOn = dither;
            ball& b = bw.add(30, 0, 0, style);
            // An untouched pixel cannot slip through the checks below: its blue, 0xEF, is above
            // its alpha, 0xDE, and that alpha is neither 0 nor 255.
            std::fill(b.px.begin(), b.px.end(), 0xDEADBEEF);
            // The rows are perpendicular and of unit length, as a rotation's must be, and no axis
            // stays in place.
            b.rot = mat3{{0.36, 0.48, -0.8, -0.8, 0.6, 0, 0.48, 0.64, 0.6}};
            b.draw();
            CHECK(b.drawnRot == b.rot);
            for (std::size_t k = 0; k < b.px.size(); ++k) {
                const std::uint32_t p = b.px[k];
                const std::uint32_t a = p >> 24;
                if (b.maps.alphaA[k] <= 0) CHECK(p == 0);
                // Premultiplied: no channel above alpha; dithered: all or nothing.
                CHECK(std::max({p >> 16 & 255, p >> 8 & 255, p & 255}) <= a);
                if (dither) CHECK((a == 0 || a == 255));
                if (dither && a == 0) CHECK(p == 0);
            }
        }
    }
}

namespace {

// A pixel as the drawing rules make it, one at a time, from the pattern's
// exact colour at the pixel's normal.
std::uint32_t pixelByTheRules(const ball& b, std::int64_t i, std::int64_t j, bool dither) {
    const auto k = static_cast<std::size_t>(i * b.size + j);
    double a = b.maps.alphaA[k];
    if (a <= 0) return 0;
    const double nx = b.maps.nrm[3 * k], ny = b.maps.nrm[3 * k + 1], nz = b.maps.nrm[3 * k + 2];
    const mat3& m = b.rot;
    // Multiplying by the transpose undoes a rotation, which takes the normal from screen axes to
    // the ball's own.
    const colour c = patternColor(b.style, m[0] * nx + m[3] * ny + m[6] * nz, m[1] * nx + m[4] * ny + m[7] * nz,
                                  m[2] * nx + m[5] * ny + m[8] * nz, b.col, b.col2);
    std::array<double, 3> v{};
    // Clamping comes before the dither, so the levels computed from these values stay within 0 to
    // 1.
    for (std::size_t ch = 0; ch < 3; ++ch) v[ch] = std::clamp(c[ch] * b.maps.shade[k] + b.maps.spec[k], 0.0, 1.0);
    if (dither) {
        // The block is fixed at 2, so this reference only fits worlds whose display scale gives
        // blocks of two pixels.
        const double t = threshold(i, j, 2);
        // Adding the threshold before the floor spreads a colour over its two nearest levels: 0.6
        // gives 0.5 where t is below 0.6 and 0.75 above that.
        for (double& ch : v) ch = std::floor(ch * 4 + t) / 4;
        if (a < 1) {
            if (!(a > t)) return 0;
            // With coverage now 1, the premultiplication below leaves the dithered levels
            // unchanged.
            a = 1;
        }
    }
    auto byte = [](double x) { return static_cast<std::uint32_t>(std::trunc(255 * x)); };
    return byte(a) << 24 | byte(v[0] * a) << 16 | byte(v[1] * a) << 8 | byte(v[2] * a);
}

}  // namespace

TEST_CASE("styles that estimate colours or share decisions along a row still draw every pixel's own bytes") {
    for (std::int64_t style : {9, 10, 15, 16, 18, 20, 22, 23, 31}) {
        for (bool dither : {true, false}) {
            CAPTURE(style);
            CAPTURE(dither);
            ballWorld bw;
            bw.w.ditherOn = dither;
            ball& b = bw.add(30, 0, 0, style);
            // The second turn redraws the same ball in a new orientation, so anything kept from
            // the first drawing would show as wrong bytes.
            for (int turn = 0; turn < 2; ++turn) {
                b.rot = rotAxis(0.3 + turn, -0.8, 0.5 * turn + 0.1, 0.9 + 2.1 * turn);
                b.draw();
                // Mismatches are counted so that each drawing makes one assertion rather than one
                // per pixel.
                std::int64_t wrong = 0;
                for (std::int64_t i = 0; i < b.size; ++i) {
                    for (std::int64_t j = 0; j < b.size; ++j) {
                        wrong += b.px[static_cast<std::size_t>(i * b.size + j)] != pixelByTheRules(b, i, j, dither);
                    }
                }
                CHECK(wrong == 0);
            }
        }
    }
}

TEST_CASE("an estimated colour whose bytes it cannot vouch for is worked out exactly") {
    // Without shade, the light is the highlight alone whatever the colour, and
    // these highlights put the last value before truncation on (or within a
    // millionth of) a whole number, where an estimate cannot decide.
    struct row {
        bool dither;
        float spec;
        std::uint32_t pixel;
    };
    // 0.2f is slightly above 0.2, so 255 times it is just over 51 = 0x33. In the dithered case 4 *
    // 0.248046875 + 0.0078125 is exactly 1, which reaches level 1/4 and packs to 63 = 0x3F;
    // anything less would give black.
    for (row c : {row{false, 0.2f, 0xFF333333}, row{true, 0.248046875f, 0xFF3F3F3F}}) {
        CAPTURE(c.dither);
        handBall h(2, c.dither);
        h.b.style = 9;
        std::fill(h.b.maps.shade.begin(), h.b.maps.shade.end(), 0.0f);
        std::fill(h.b.maps.spec.begin(), h.b.maps.spec.end(), c.spec);
        h.b.draw();
        CHECK(h.pixels[0] == c.pixel);
    }
}

TEST_CASE("drawBall needs no world: it draws what the ball's own draw draws, and into nothing of another size") {
    for (bool dither : {true, false}) {
        for (std::int64_t style : {std::int64_t{0}, std::int64_t{12}, std::int64_t{29}}) {
            CAPTURE(dither);
            CAPTURE(style);
            ballWorld bw(1.5);
            bw.w.ditherOn = dither;
            ball& b = bw.add(30, 0, 0, style);
            b.rot = mat3{{0.36, 0.48, -0.8, -0.8, 0.6, 0, 0.48, 0.64, 0.6}};
            b.draw();
            const std::vector<std::uint32_t> shown(b.px.begin(), b.px.end());

            const ballAppearance look{b.size, b.style, b.rot, b.col, b.col2};
            // The block must come from the same scale, 1.5, as the world above, or the dithered
            // pictures would differ.
            const ditherSetting setting{dither, ditherBlockSize(1.5)};
            world* const kept = theWorld;
            // With no world to read, drawBall has to manage with its arguments alone. The pointer
            // is put back at the end of each round.
            theWorld = nullptr;
            std::vector<std::uint32_t> out(shown.size(), 0xDEADBEEF);
            drawBall(look, b.maps, setting, out);
            CHECK(out == shown);

            // One pixel too few must stop the whole drawing, not just its last pixel.
            std::vector<std::uint32_t> shorter(shown.size() - 1, 0xDEADBEEF);
            drawBall(look, b.maps, setting, shorter);
            CHECK(std::all_of(shorter.begin(), shorter.end(), [](std::uint32_t p) { return p == 0xDEADBEEF; }));
            // The copy keeps the ball's own maps whole. Dropping one float leaves the last normal
            // without its z, so the map no longer holds three values per pixel.
            shadingMaps thin = b.maps;
            thin.nrm.pop_back();
            // out still holds the finished picture, so it is refilled to make a stray write
            // visible.
            std::fill(out.begin(), out.end(), 0xDEADBEEF);
            drawBall(look, thin, setting, out);
            CHECK(std::all_of(out.begin(), out.end(), [](std::uint32_t p) { return p == 0xDEADBEEF; }));
            theWorld = kept;
        }
    }
}

TEST_CASE("the dither's block is two screen pixels per whole display scale, rounded, and never less than two") {
    struct row {
        double dpiScale;
        std::int64_t block;
    };
    // Halves round up: 1.5 counts as 2 and gives 4, 2.5 counts as 3 and gives 6. Rounding halves
    // to even would turn 2.5 into 4.
    for (row c : {row{0.5, 2}, row{1, 2}, row{1.25, 2}, row{1.5, 4}, row{2, 4}, row{2.5, 6}, row{3, 6}}) {
        CAPTURE(c.dpiScale);
        CHECK(ditherBlockSize(c.dpiScale) == c.block);
    }
}
