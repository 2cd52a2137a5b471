/*
 * Checks the tiled ball glyph that ball3D draws, from the colours it reflects to its facets, grout
 * lines, rim, shadow and clipping. Tests draw on small boards and read single pixels or count
 * those that break a rule. For the facet rules, locate() works out from the geometry alone where a
 * pixel falls on the ball, so the drawn colours can be grouped by facet and the darkened pixels
 * compared with the plain ones. The last two cases compare whole boards: two ways of drawing one
 * disc, and one look before and after many others.
 */
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

#include "core/colour.h"
#include "board.h"
#include "menu/sphere_glyph.h"

using namespace zibber;
using zibber::testing::board;

namespace {

// Colours here run from 0 to 1 while pack takes channels from 0 to 255, hence the factor.
std::uint32_t packUnit(const colour& c) { return pack(c[0] * 255, c[1] * 255, c[2] * 255); }

// Where a pixel falls on a glyph: its facet, how far its centre is from the
// facet's nearest edge (in facet units) and from the glyph's centre.
struct spot {
    // Row and column of the facet. Over the visible half, u runs from 0 at the top to 6 at the
    // bottom and v from 0 at the left to 10 at the right.
    std::int64_t fu, fv;
    double edge, d;
};
// Turns the pixel's centre into a point on the unit sphere facing the viewer, then into two angles
// scaled to 6 rows and 10 columns. The very centre of the glyph gives u = 3 and v = 5, a crossing
// of two lines with edge 0. The radius must be above 0, as it divides.
spot locate(double cx, double cy, double r, std::int64_t x, std::int64_t y) {
    const double dx = static_cast<double>(x) + 0.5 - cx, dy = static_cast<double>(y) + 0.5 - cy;
    // Outside the disc the value under the root would be negative; the max holds it at 0, so d can
    // still be used to sort such pixels out.
    const double nx = dx / r, ny = dy / r, nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    const double u = (std::asin(std::clamp(ny, -1.0, 1.0)) / std::numbers::pi + 0.5) * 6;
    const double v = (std::atan2(nx, nz) / std::numbers::pi + 0.5) * 10;
    const double du = u - std::floor(u), dv = v - std::floor(v);
    // The edge is 0 on a line and at most 0.5 in the middle of a facet.
    return {static_cast<std::int64_t>(std::floor(u)), static_cast<std::int64_t>(std::floor(v)),
            std::min({du, 1 - du, dv, 1 - dv}), std::hypot(dx, dy)};
}

// Channel 0 is red, 1 green and 2 blue: the shifts are 16, 8 and 0.
int channel(std::uint32_t px, int k) { return static_cast<int>((px >> (16 - 8 * k)) & 0xFF); }

}  // namespace

TEST_CASE("envColor: the horizon straight ahead, the sky straight up, pure tiles from 0.16 down") {
    CHECK(envColor(0, 0, 1) == colour{255.0 / 255, 176.0 / 255, 140.0 / 255});
    struct row {
        double x, y, z;
        rgb named;
    };
    // A positive y points down to the floor and a negative one up to the sky. The directions need
    // not have length 1, as the row with -1.5 shows.
    for (row c : {row{0, -1, 0, colSky}, row{0, 0.16, 0, colTileDark}, row{0, 1, 0, colTileDark},
                  // Floor(-0.16) is -1, which is odd: a dark tile left of the centre line, a light one right of it.
                  row{-0.1, 0.5, 0, colTileDark}, row{0.1, 0.5, 0, colTileLight},
                  row{-1.5, 0.5, 0, colTileDark},  // Floor(-2.45) + 2 = -1
                  row{0, 0, 1, colHorizon}}) {
        CAPTURE(c.x);
        CAPTURE(c.y);
        const colour e = envColor(c.x, c.y, c.z);
        for (int k = 0; k < 3; ++k) CHECK(e[k] == doctest::Approx(c.named[k] / 255).epsilon(1e-15));
        CHECK(packUnit(e) == pack(c.named));
    }
    SUBCASE("the floor melts into the horizon over the first 0.16 of tilt, the sky climbs by a power 0.6") {
        // A tilt of 0.08 is half of 0.16, so the floor is an even mix of horizon and light tile.
        // Halfway up, the sky is already 0.5 to the power 0.6, about 0.66, of the way to its top
        // colour.
        const colour floorHalf = envColor(0, 0.08, 0.2), skyHalf = envColor(0, -0.5, 0);
        const double t = std::pow(0.5, 0.6);
        for (int k = 0; k < 3; ++k) {
            CHECK(floorHalf[k] == doctest::Approx((colHorizon[k] + colTileLight[k]) / 2 / 255));
            CHECK(skyHalf[k] == doctest::Approx((colHorizon[k] + (colSky[k] - colHorizon[k]) * t) / 255));
        }
    }
}

TEST_CASE("the glyph fills its disc up to exactly r, opaque, and nothing outside without a shadow") {
    board b(41, 41, 0x00000000);
    // The centre 20.5 is the middle of pixel 20, so distances between pixel centres are whole
    // numbers along the axes and the edge case of exactly r can be hit.
    ball3D(b.cv, false, 20.5, 20.5, 10, 0.4, ballPalette[3]);
    CHECK(b.at(30, 20) != 0);  // centre exactly r away
    CHECK(b.at(31, 20) == 0);
    CHECK(b.at(20, 10) != 0);
    CHECK(b.at(20, 9) == 0);
    std::int64_t wrong = 0;
    for (std::int64_t y = 0; y < 41; ++y)
        for (std::int64_t x = 0; x < 41; ++x) {
            // The halves of the pixel centre and the glyph's centre cancel out, which leaves x -
            // 20 and y - 20.
            const bool inside = std::hypot(static_cast<double>(x) - 20, static_cast<double>(y) - 20) <= 10;
            const std::uint32_t p = b.at(x, y);
            wrong += inside ? (p >> 24) != 0xFF : p != 0;
        }
    CHECK(wrong == 0);
}

TEST_CASE("worked pixels of a reflecting glyph") {
    // Radius 12 at (80, 30) in ballPalette[0], reflection 0.5.
    board b(160, 60);
    ball3D(b.cv, false, 80, 30, 12, 0.5, ballPalette[0]);
    struct row {
        std::int64_t x, y;
        std::uint32_t px;
    };
    // Pixel (91, 30) has its centre 11.51 from the glyph's, beyond 12 - 1.1 = 10.9, so it is rim.
    // Pixel (92, 30) is 12.51 away and stays empty.
    for (row c : {row{75, 25, 0xFFFFB9C6},  // the facet under the highlight
                  row{84, 34, 0xFFA54F55}, row{85, 26, 0xFF97323E}, row{80, 22, 0xFF9C304A},
                  row{80, 30, 0xFF5D2130},  // grout: the centre sits on the equator's line
                  row{88, 30, 0xFF593034}, row{77, 36, 0xFF613236},
                  row{91, 30, 0xFF462524}, row{80, 41, 0xFF46292C},  // rim
                  row{92, 30, 0}}) {
        CAPTURE(c.x);
        CAPTURE(c.y);
        CHECK(b.at(c.x, c.y) == c.px);
    }
}

TEST_CASE("facets are flat; grout lines darken by 0.62, the rim ring by 0.45 even on a line") {
    struct row {
        double r, g;  // radius, grout width
    };
    // The grout width goes with the radius: the two small glyphs have 0.14 and the large one 0.05.
    for (row c : {row{5, 0.14}, row{9, 0.14}, row{26, 0.05}}) {
        CAPTURE(c.r);
        const double cx = 40.3, cy = 40.6;
        board b(81, 81);
        ball3D(b.cv, false, cx, cy, c.r, 0.3, {0.9, 0.7, 0.5});

        // The colour of each facet where it is not darkened; one per facet.
        std::map<std::pair<std::int64_t, std::int64_t>, std::uint32_t> face;
        std::int64_t mixedFaces = 0;
        for (std::int64_t y = 0; y < 81; ++y)
            for (std::int64_t x = 0; x < 81; ++x) {
                const spot s = locate(cx, cy, c.r, x, y);
                // Leaves out the rim and the grout, so that just undarkened pixels give a facet
                // its colour.
                if (s.d > c.r || s.d > c.r - 1.1 || s.edge < c.g) continue;
                // The first pixel of a facet stores its colour; each later one finds it there and
                // must match it.
                const auto [it, fresh] = face.try_emplace({s.fu, s.fv}, b.at(x, y));
                mixedFaces += !fresh && it->second != b.at(x, y);
            }
        CHECK(mixedFaces == 0);

        // Every darkened pixel against its facet's plain colour, where the
        // facet shows one that is not clamped.
        std::int64_t rim = 0, rimOnLine = 0, grout = 0, plainNearLine = 0, groutFarFromLine = 0, bad = 0;
        for (std::int64_t y = 0; y < 81; ++y)
            for (std::int64_t x = 0; x < 81; ++x) {
                const spot s = locate(cx, cy, c.r, x, y);
                if (s.d > c.r) continue;
                // A small glyph may have facets that are all rim or grout. They have no plain
                // colour to compare with and are passed over.
                const auto it = face.find({s.fu, s.fv});
                if (it == face.end()) continue;
                bool clamped = false;
                // A channel at 255 may have been cut off there, so the darkened pixel need not be
                // 0.62 or 0.45 of it.
                for (int k = 0; k < 3; ++k) clamped |= channel(it->second, k) == 255;
                if (clamped) continue;
                // The rim is asked first, so a pixel that is both rim and line expects 0.45 and
                // not the product of the two factors.
                const double f = s.d > c.r - 1.1 ? 0.45 : s.edge < c.g ? 0.62 : 1.0;
                // If rounding puts each channel off by at most 0.5, the difference can reach 0.5 +
                // 0.62 * 0.5 = 0.81, just inside the limit.
                for (int k = 0; k < 3; ++k) bad += std::abs(channel(b.at(x, y), k) - f * channel(it->second, k)) > 0.82;
                rim += f == 0.45;
                rimOnLine += f == 0.45 && s.edge < c.g;
                grout += f == 0.62;
                plainNearLine += f == 1.0 && s.edge < 0.14;  // plain here only because g is below 0.14
                groutFarFromLine += f == 0.62 && s.edge >= 0.05;  // grout here only because g is above 0.05
            }
        CHECK(bad == 0);
        // These counts make sure that each sort of pixel did occur; without them the check on bad
        // could pass on nothing.
        CHECK(rim > 0);
        CHECK(rimOnLine > 0);
        CHECK(grout > 0);
        if (c.g < 0.14) CHECK(plainNearLine > 0);
        if (c.g > 0.05) CHECK(groutFarFromLine > 0);
    }
}

TEST_CASE("the drop shadow falls to the lower right at alpha 0.45 in the backdrop colour") {
    board b(41, 41, 0xFFFFFFFF);
    // The shadow's centre is moved by 0.22 and 0.28 of the radius, here 2.2 and 2.8. Over white,
    // red becomes 255 - 241 * 0.45 = 146.55 before packing.
    ball3D(b.cv, true, 20.5, 20.5, 10, 0.4, ballPalette[1]);
    // Outside the disc, 8.8 pixels from the shadow's centre (22.7, 23.3).
    CHECK(b.at(31, 23) == pack(255 + (14 - 255) * 0.45, 255 + (10 - 255) * 0.45, 255 + (44 - 255) * 0.45));
    // Up and to the left, and straight above the disc, the board must stay white, since the shadow
    // falls the other way.
    CHECK(b.at(9, 9) == 0xFFFFFFFF);
    CHECK(b.at(20, 9) == 0xFFFFFFFF);
}

TEST_CASE("the glyph is cut cleanly by the clip") {
    board clipped(41, 41), whole(41, 41);
    clipped.cv.setClip(0, 0, 20, 41);
    ball3D(clipped.cv, true, 20, 20, 10, 0.5, ballPalette[4]);
    ball3D(whole.cv, true, 20, 20, 10, 0.5, ballPalette[4]);
    std::int64_t leaked = 0, lost = 0;
    for (std::int64_t y = 0; y < 41; ++y)
        for (std::int64_t x = 0; x < 41; ++x) {
            // Boards start as zeros, so any other value from column 20 on was drawn past the clip.
            // Left of it the picture must equal the unclipped one.
            if (x >= 20) leaked += clipped.at(x, y) != 0;
            else lost += clipped.at(x, y) != whole.at(x, y);
        }
    CHECK(leaked == 0);
    CHECK(lost == 0);
    // Shows that the clipped glyph was drawn up to the last column allowed, as an empty board
    // would also leak nothing.
    CHECK(clipped.at(19, 20) != 0);
}

TEST_CASE("a white glyph clamps its highlight to white; a glyph of no size draws no disc") {
    board b(41, 41);
    ball3D(b.cv, false, 20, 20, 15, 0, {1, 1, 1});
    CHECK(std::count(b.pixels.begin(), b.pixels.end(), 0xFFFFFFFFu) > 0);

    board none(9, 9);
    // Neither a radius of 0 nor a negative one may touch any of the 81 pixels.
    ball3D(none.cv, false, 4.5, 4.5, 0, 0.5, ballPalette[0]);
    ball3D(none.cv, false, 4.5, 4.5, -3, 0.5, ballPalette[0]);
    CHECK(std::count(none.pixels.begin(), none.pixels.end(), 0u) == 81);
}

TEST_CASE("the glyph's disc drawn by stretches between lines is the one worked out pixel by pixel") {
    // Centres on a pixel's corner, on its centre (where a line runs through
    // the pixels of a column) and between; radii from below the rim's width
    // to the largest the menu draws and past it; with and without a clip.
    struct row {
        double r, refl;
        colour base;
    };
    const double offsets[][2] = {{0, 0}, {0.5, 0.5}, {0.3, 0.71}, {0.5, 0.125}};
    for (row c : {row{0.8, 0.3, ballPalette[0]}, row{1.5, 0, ballPalette[1]}, row{3, 0.25, ballPalette[2]},
                  row{4.4, 0.25, ballPalette[3]}, row{9, 0.5, ballPalette[4]}, row{9.3, 0.35, ballPalette[5]},
                  row{13.5, 0.7, ballPalette[6]}, row{26, 0.3, {0.9, 0.7, 0.5}}, row{72, 0.65, {1, 1, 1}},
                  row{230, 0.45, ballPalette[0]}}) {
        for (const auto& offset : offsets) {
            for (bool clipped : {false, true}) {
                CAPTURE(c.r);
                CAPTURE(offset[0]);
                CAPTURE(offset[1]);
                CAPTURE(clipped);
                // Leaves about 3 pixels around the disc: a radius of 9 gives a side of 24 with the
                // centre near 12.
                const auto side = static_cast<std::int64_t>(2 * c.r) + 6;
                // The whole-number division puts the base point on a pixel corner, so the offset
                // alone sets where the centre lies within its pixel.
                const double cx = static_cast<double>(side / 2) + offset[0];
                const double cy = static_cast<double>(side / 2) + offset[1];
                board quick(side, side), alone(side, side);
                if (clipped) {
                    // The strip is r wide, from a third of r left of the centre to two thirds
                    // right of it, so it cuts through the disc and its edges may fall inside a
                    // pixel.
                    quick.cv.setClip(cx - c.r / 3, 1, c.r, cy);
                    alone.cv.setClip(cx - c.r / 3, 1, c.r, cy);
                }
                // The two calls differ in the last argument alone, which chooses drawing by
                // stretches or pixel by pixel.
                detail::glyphDisc(quick.cv, cx, cy, c.r, c.refl, c.base, true);
                detail::glyphDisc(alone.cv, cx, cy, c.r, c.refl, c.base, false);
                std::int64_t differ = 0;
                for (std::size_t i = 0; i < quick.pixels.size(); ++i) differ += quick.pixels[i] != alone.pixels[i];
                CHECK(differ == 0);
                // Two blank boards would be equal too, so the disc must have left something.
                CHECK(quick.changedCount() > 0);
            }
        }
    }
}

TEST_CASE("glyphs of other tints and reflections do not change how a glyph looks") {
    // The facets' words are kept from one glyph to the next, by look: two
    // looks a hair apart stay apart, and a look comes back the same after
    // more others than are kept.
    const colour tint{0.3, 0.6, 0.9}, near{0.3, 0.6, 0.901};
    board first(41, 41), neighbour(41, 41);
    ball3D(first.cv, false, 20.5, 20.5, 18, 0.4, tint);
    ball3D(neighbour.cv, false, 20.5, 20.5, 18, 0.4, near);
    // The tints differ by 0.001 in one channel, and that must already show. Otherwise the checks
    // at the end could not tell if one look had been given the other's colours.
    CHECK(first.pixels != neighbour.pixels);
    for (int i = 0; i < 100; ++i) {
        board other(41, 41);
        const colour& tintOfOther = ballPalette[static_cast<std::size_t>(i) % ballPalette.size()];
        // The reflection climbs from 0 to 0.396 and never reaches 0.4, so each of the hundred
        // looks differs from the two under test.
        ball3D(other.cv, false, 20.5, 20.5, 18, 0.004 * i, tintOfOther);
    }
    board again(41, 41), neighbourAgain(41, 41);
    ball3D(again.cv, false, 20.5, 20.5, 18, 0.4, tint);
    ball3D(neighbourAgain.cv, false, 20.5, 20.5, 18, 0.4, near);
    CHECK(again.pixels == first.pixels);
    CHECK(neighbourAgain.pixels == neighbour.pixels);
}
