/*
 * Checks the two per-pixel masks behind the menu's bitmap and the step that applies them.
 * buildMasks fills cov with the panel's own coverage and alpha with the panel laid over its
 * shadow; finalize then scales the colours of a drawn bitmap by alpha. rrectD, the distance to a
 * rounded rectangle, is tested on its own. Both masks are stored row by row, and finalize needs a
 * pixel list of the same length.
 */
#include <doctest/doctest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "menu/masks.h"

using namespace zibber;

namespace {

// There is no range check: an x beyond the row would read a pixel of the next one.
std::uint8_t alphaAt(const masks& mk, std::int64_t x, std::int64_t y) {
    return mk.alpha[static_cast<std::size_t>(y * mk.w + x)];
}
float covAt(const masks& mk, std::int64_t x, std::int64_t y) { return mk.cov[static_cast<std::size_t>(y * mk.w + x)]; }

}  // namespace

TEST_CASE("the menu's masks at 96 DPI: panel 255, shadow alone 158, the rest 0") {
    // Bitmap 200 x 530, margin 6, panel 188 x 518, square corners, scale 0.62:
    // the shadow falls Round(3.72) = 4 pixels right and down.
    const masks mk = buildMasks(200, 530, 6, 188, 518, 0, 0.62);
    REQUIRE(mk.w == 200);
    REQUIRE(mk.h == 530);
    REQUIRE(mk.cov.size() == 200u * 530u);
    REQUIRE(mk.alpha.size() == 200u * 530u);
    struct row {
        std::int64_t x, y;
        std::uint8_t alpha;
        float cov;
    };
    // The panel covers columns 6..193 and rows 6..523, the shadow the same area moved by 4, to
    // 10..197 and 10..527. Pixel (196, 8) is right of the panel but above the shadow, hence 0. The
    // shadow alone gives 0.62 · 255 + 0.5 = 158.6, cut to 158.
    for (row c : {row{196, 300, 158, 0}, row{2, 2, 0, 0}, row{100, 100, 255, 1}, row{6, 6, 255, 1},
                  row{193, 523, 255, 1}, row{197, 527, 158, 0}, row{198, 527, 0, 0}, row{197, 528, 0, 0},
                  row{196, 8, 0, 0}, row{196, 10, 158, 0}, row{5, 300, 0, 0}}) {
        CAPTURE(c.x);
        CAPTURE(c.y);
        CHECK(alphaAt(mk, c.x, c.y) == c.alpha);
        CHECK(covAt(mk, c.x, c.y) == c.cov);
    }
    std::int64_t panel = 0, shadow = 0, soft = 0;
    for (std::size_t i = 0; i < mk.cov.size(); ++i) {
        soft += mk.cov[i] != 0.0f && mk.cov[i] != 1.0f;
        panel += mk.cov[i] == 1.0f && mk.alpha[i] == 255;
        shadow += mk.alpha[i] == 158;
    }
    // Edges on whole pixels leave no partly covered pixel.
    CHECK(soft == 0);
    CHECK(panel == 188 * 518);
    // The right strip has the full 518 rows; the bottom one covers columns 10..193, which is 184,
    // so the corner is counted once.
    CHECK(shadow == 4 * 518 + (188 - 4) * 4);  // an L of width 4 along the right and bottom
}

TEST_CASE("the shadow offset rounds half away from zero, and soft edges give partial coverage") {
    // 6 · 0.75 = 4.5 rounds to 5.
    const masks mk = buildMasks(20, 20, 2.25, 10, 10, 0, 0.75);
    CHECK(alphaAt(mk, 16, 16) == 158);  // with an offset of 4 this pixel would be at the shadow's corner
    CHECK(alphaAt(mk, 18, 18) == 0);
    // Column 2 is three quarters inside the panel's left edge at 2.25.
    CHECK(covAt(mk, 2, 6) == 0.75f);
    CHECK(alphaAt(mk, 2, 6) == 191);  // trunc(0.75 · 255 + 0.5)
    CHECK(covAt(mk, 12, 6) == 0.25f);
    // Row 6 ends above the shadow's top at 2.25 + 5 = 7.25, so only the panel counts here.
    CHECK(alphaAt(mk, 12, 6) == 64);
    // Coverage a quarter, shadow full: 0.25 + 0.75 · 0.62 = 0.715; 0.715 · 255 + 0.5 = 182.825.
    CHECK(alphaAt(mk, 12, 9) == 182);
}

TEST_CASE("masks of an empty or negative size are empty") {
    // One bad side is enough to reset both sizes to 0, so w times h still agrees with the empty
    // lists.
    for (auto [w, h] : {std::pair<std::int64_t, std::int64_t>{0, 10}, {10, 0}, {-5, 10}, {10, -1}}) {
        const masks mk = buildMasks(w, h, 1, 2, 2, 0, 1);
        CHECK(mk.w == 0);
        CHECK(mk.h == 0);
        CHECK(mk.cov.empty());
        CHECK(mk.alpha.empty());
    }
}

TEST_CASE("rrectD is the signed distance to a rounded rectangle") {
    struct row {
        double px, py, r, distance;
    };
    // Centred at (10, 20), half sizes 5 and 3.
    for (row c : {row{14, 20, 0, -1}, row{16, 20, 0, 1}, row{10, 24, 0, 1}, row{16, 24, 0, std::sqrt(2.0)},
                  row{4, 16, 0, std::sqrt(2.0)}, row{10, 20, 0, -3}, row{10, 20, 2, -3}, row{15, 23, 0, 0},
                  row{16, 24, 2, 3 * std::sqrt(2.0) - 2}}) {
        CAPTURE(c.px);
        CAPTURE(c.py);
        CAPTURE(c.r);
        // Inside, the nearest edge decides, so the centre gives -3 with or without rounding. For r
        // = 2 the corner's arc is centred at (13, 21), which is (3, 3) away from (16, 24): 3√2
        // less the radius.
        CHECK(rrectD(c.px, c.py, 10, 20, 5, 3, c.r) == doctest::Approx(c.distance).epsilon(1e-15));
    }
}

TEST_CASE("finalize premultiplies under the mask's alpha, whatever alpha the pixel had") {
    masks mk;
    mk.w = 5;
    mk.h = 1;
    mk.alpha = {158, 0, 255, 255, 1};
    mk.cov.assign(5, 0);
    // The top byte of each pixel differs to show that it is ignored. Under alpha 158, 128 becomes
    // 79.3, so 0x4F; under alpha 1, 128 and 192 round up to 1 and 1 falls to 0.
    std::vector<std::uint32_t> px = {0xFF808080, 0xFFFFFFFF, 0x00123456, 0x7FFFFFFF, 0xFF80C001};
    finalize(px, mk);
    CHECK(px == std::vector<std::uint32_t>{0x9E4F4F4F, 0x00000000, 0xFF123456, 0xFFFFFFFF, 0x01010100});

    SUBCASE("a pixel list that does not match the mask is left alone") {
        std::vector<std::uint32_t> other = {0xFF808080, 0xFF808080};
        finalize(other, mk);
        CHECK(other == std::vector<std::uint32_t>{0xFF808080, 0xFF808080});
    }
}

TEST_CASE("finalize gives every channel byte times alpha over 255, rounded, for every pair of bytes") {
    // A row per alpha and a column per channel byte (three more columns than
    // bytes, so that the row does not split into whole groups of four).
    constexpr std::int64_t w = 259, h = 256;
    masks mk;
    mk.w = w;
    mk.h = h;
    mk.cov.assign(static_cast<std::size_t>(w * h), 1.0f);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h));
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint32_t v = static_cast<std::uint32_t>(x % 256);
            mk.alpha.push_back(static_cast<std::uint8_t>(y));
            // Each channel runs through all the byte values in its own order, so mixed-up channels
            // would not go unnoticed.
            px[static_cast<std::size_t>(y * w + x)] = (v * 0x01000000u) | v << 16 | (255 - v) << 8 | (v ^ 0x5A);
        }
    }
    const std::vector<std::uint32_t> before = px;
    finalize(px, mk);
    std::int64_t wrong = 0;
    for (std::size_t i = 0; i < px.size(); ++i) {
        const std::uint32_t a = mk.alpha[i], p = before[i];
        // Adding 127 before dividing rounds to the nearest; 255 is odd, so no exact half can
        // occur.
        auto times = [&](std::uint32_t c) { return (c * a + 127) / 255; };
        const std::uint32_t want =
            a << 24 | times((p >> 16) & 0xFF) << 16 | times((p >> 8) & 0xFF) << 8 | times(p & 0xFF);
        // Mismatches are counted and checked once, instead of making 66304 assertions.
        wrong += px[i] != want;
    }
    CHECK(wrong == 0);
}
