#include <doctest/doctest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "menu/canvas.h"
#include "menu/layout.h"
#include "menu/scene.h"

using namespace zibber;

namespace {

struct bitmap {
    std::int64_t w, h;
    std::vector<std::uint32_t> px;
    bitmap(std::int64_t width, std::int64_t height, std::uint32_t fill)
        : w(width), h(height), px(static_cast<std::size_t>(width * height), fill) {}
    canvas cv() { return canvas{px, w, h}; }
    std::uint32_t at(std::int64_t x, std::int64_t y) const { return px[static_cast<std::size_t>(y * w + x)]; }
};

// The scene cell of the menu at 96 DPI.
const cell sceneCell{0, cellScene, "", 14, 51, 172, 60};
constexpr double s96 = 0.62;

}  // namespace

TEST_CASE("the scene draws nothing outside its picture area but the frame, and leaves the clip off") {
    bitmap framed(200, 170, 0xFF123456);
    canvas f = framed.cv();
    f.bevel(false, sceneCell.x, sceneCell.y, sceneCell.w, sceneCell.h, 1);

    bitmap painted(200, 170, 0xFF123456);
    canvas c = painted.cv();
    paintScene(c, sceneCell, s96, 1);
    CHECK_FALSE(c.clip);

    // The picture area at 96 DPI: [16, 184) x [53, 109). Mountain 1 starts
    // left of it, mountain 3 and the front ball reach past it.
    std::int64_t changedInside = 0;
    for (std::int64_t y = 0; y < 170; ++y) {
        for (std::int64_t x = 0; x < 200; ++x) {
            const bool inside = x >= 16 && x < 184 && y >= 53 && y < 109;
            if (inside) {
                changedInside += painted.at(x, y) != 0xFF123456;
            } else if (painted.at(x, y) != framed.at(x, y)) {
                FAIL_CHECK("pixel (" << x << ", " << y << ") outside the picture changed");
            }
        }
    }
    CHECK(changedInside == 168 * 56);

    // A later rectangle anywhere is drawn in full.
    c.rectA(0, 0, 200, 170, 1, colDark);
    CHECK(std::count(painted.px.begin(), painted.px.end(), pack(colDark)) == 200 * 170);
}

TEST_CASE("two repaints of the scene give the same pixels, whatever was there before") {
    bitmap first(200, 170, 0);
    canvas a = first.cv();
    paintScene(a, sceneCell, s96, 1);

    bitmap second(200, 170, 0);
    for (std::size_t i = 0; i < second.px.size(); ++i) second.px[i] = static_cast<std::uint32_t>(i * 2654435761u);
    canvas b = second.cv();
    paintScene(b, sceneCell, s96, 1);
    paintScene(b, sceneCell, s96, 1);

    for (std::int64_t y = 51; y < 111; ++y) {
        for (std::int64_t x = 14; x < 186; ++x) {
            if (first.at(x, y) != second.at(x, y)) FAIL_CHECK("pixel (" << x << ", " << y << ") differs");
        }
    }
}

TEST_CASE("the floor starts at the horizon's row in haze, and its bands alternate about the centre line") {
    SUBCASE("at 96 DPI the horizon is 75.4: row 75 is floor, nearly pure haze") {
        bitmap b(200, 170, 0);
        canvas c = b.cv();
        paintScene(c, sceneCell, s96, 1);
        // t = 0.1 / 33.6, so the tiles show at barely 1.4 percent.
        const std::uint32_t p = b.at(16, 75);
        CHECK((p >> 16 & 0xFF) >= 252);
        CHECK((p >> 8 & 0xFF) >= 187);
        CHECK((p >> 8 & 0xFF) <= 191);
        CHECK((p & 0xFF) >= 168);
        CHECK((p & 0xFF) <= 172);
    }
    SUBCASE("a horizon at 75.8 shares row 75 with the sky; the floor wins in pure haze") {
        const cell taller{0, cellScene, "", 14, 51, 172, 61};
        bitmap b(200, 170, 0);
        canvas c = b.cv();
        paintScene(c, taller, s96, 1);
        CHECK(b.at(16, 75) == pack(colFog));
    }
    SUBCASE("the row at t = 0.5: light right of the centre line, dark left of it") {
        // A picture 40 by 5 at (2, 2): the horizon is at 4 and row 5 has
        // t = 0.5, d = 0.58, rb = 2, and full-contrast tiles. A tiny scale
        // keeps the sun, sparkles and balls out of the way.
        const cell small{0, cellScene, "", 0, 0, 44, 9};
        bitmap b(50, 20, 0);
        canvas c = b.cv();
        paintScene(c, small, 0.01, 1);
        CHECK(b.at(22, 5) == pack(colTileLight));
        CHECK(b.at(21, 5) == pack(colTileDark));
        // At the far left of row 6, cb = -2 and rb = 1: a sum of -1 is odd.
        CHECK(b.at(2, 6) == pack(colTileDark));
    }
}
