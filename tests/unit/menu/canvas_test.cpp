/*
 * Checks the menu canvas by painting on small boards and comparing pixels with colours worked out
 * by hand. The first cases settle how a colour is packed and how one pixel is blended; the shapes
 * after them build on the same rounding, so a failure there is best chased from the top. Shapes
 * are tested by the pixels they change, by their coverage at edges and by the order in which parts
 * are painted over each other. A board starts as 0 unless told otherwise, and 0 differs from
 * opaque black, which lets untouched pixels be told from black ones.
 */
#include <doctest/doctest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "board.h"
#include "menu/canvas.h"

using namespace zibber;
using zibber::testing::board;

namespace {

// Builds the expected pixel with alpha in the top byte, then red, green and blue: opaque(1, 2, 3)
// is 0xFF010203. Arguments must be 0 to 255, since nothing is masked and a larger value would
// spill into the next channel.
constexpr std::uint32_t opaque(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return 0xFF000000u | r << 16 | g << 8 | b;
}

constexpr rgb white{255, 255, 255};

}  // namespace

TEST_CASE("pack clamps each channel and rounds it half up") {
    struct row {
        double r, g, b;
        std::uint32_t px;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 127.5 rounds up to 128 (0x80) and 254.49 down to 254 (0xFE). In the last row NaN becomes 0
    // and the huge values end at 255 and 0.
    for (row c : {row{300, -5, 127.5, 0xFFFF0080}, row{0, 0, 0, 0xFF000000}, row{255, 255, 255, 0xFFFFFFFF},
                  row{12.4, 12.6, 254.49, 0xFF0C0DFE}, row{nan, 1e300, -1e300, 0xFF00FF00}}) {
        CAPTURE(c.r);
        CAPTURE(c.g);
        CAPTURE(c.b);
        CHECK(pack(c.r, c.g, c.b) == c.px);
        CHECK(pack(rgb{c.r, c.g, c.b}) == c.px);
    }
}

TEST_CASE("blend skips, overwrites or mixes one pixel and always leaves it opaque") {
    // Red 10, green 20 and blue 30.
    board b(4, 3, 0x000A141E);  // alpha byte 0: the canvas ignores it
    const std::uint32_t before = b.at(1, 1);
    SUBCASE("alpha 0 or below changes nothing") {
        b.cv.blend(1, 1, 0, white);
        b.cv.blend(1, 1, -3, white);
        // NaN fails every ordered comparison, so this pins down that such an alpha counts as
        // nothing to paint.
        b.cv.blend(1, 1, std::numeric_limits<double>::quiet_NaN(), white);
        CHECK(b.at(1, 1) == before);
    }
    SUBCASE("alpha 1 or above overwrites") {
        b.cv.blend(1, 1, 1, {1, 2, 3});
        CHECK(b.at(1, 1) == opaque(1, 2, 3));
        // An alpha above 1 does not amplify the colour; the 300 is merely clamped to 255.
        b.cv.blend(1, 1, 7, {300, 0, 50});
        CHECK(b.at(1, 1) == opaque(255, 0, 50));
    }
    SUBCASE("a fraction mixes from the old red, green and blue") {
        b.cv.blend(1, 1, 0.5, {250, 120, 0});
        // Half way between old and new: (10 + 250) / 2, (20 + 120) / 2 and (30 + 0) / 2.
        CHECK(b.at(1, 1) == opaque(130, 70, 15));
    }
    SUBCASE("pixels off the canvas are skipped") {
        // Columns 4 and rows 3 are the first past the edges. With rows stored end to end, an
        // unchecked (4, 0) would land on (0, 1) instead of failing, so the whole board is
        // compared.
        for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {-5, 7}}) b.cv.blend(x, y, 1, white);
        CHECK(b.changedCount(before) == 0);
    }
}

TEST_CASE("rectangles round their near and far edges half away from zero") {
    struct row {
        double x, w;
        std::set<std::int64_t> columns;
    };
    // Both edges are rounded, and the far one is excluded. 3.3 and 3.7 give 3 and 4, so column 3;
    // 2.5 and 3.5 give 3 and 4. -0.5 and 1.5 give -1 and 2, of which columns 0 and 1 are on the
    // board. 6.5 and 11.5 give 7 and 12, cut off at 10.
    for (row c : {row{3.3, 0.4, {3}}, row{2.5, 0, {}}, row{2.5, 1, {3}}, row{-0.5, 2, {0, 1}},
                  row{1.4, 1.2, {1, 2}},  // the far edge comes from x + w, not from Round(x) + w
                  row{5, -2, {}}, row{6.5, 5, {7, 8, 9}}}) {
        CAPTURE(c.x);
        CAPTURE(c.w);
        board b(10, 3);
        b.cv.rectA(c.x, 0.6, c.w, 1.3, 1, white);  // rows Round(0.6) = 1 to Round(1.9) - 1 = 1
        CHECK(b.changedColumns(1) == c.columns);
        CHECK(b.changedColumns(0).empty());
        CHECK(b.changedColumns(2).empty());
        // With the same colour at both ends a gradient is flat, so all three calls must fill
        // exactly the same pixels.
        board v(10, 3), h(10, 3);
        v.cv.rectV(c.x, 0.6, c.w, 1.3, white, white);
        h.cv.rectH(c.x, 0.6, c.w, 1.3, white, white);
        CHECK(v.pixels == b.pixels);
        CHECK(h.pixels == b.pixels);
    }
}

TEST_CASE("rectA blends at its alpha") {
    board b(3, 3, opaque(0, 0, 0));
    b.cv.rectA(0, 0, 3, 3, 0.25, {200, 100, 40});
    // A quarter of the colour over black: 200 / 4, 100 / 4 and 40 / 4.
    CHECK(b.at(2, 2) == opaque(50, 25, 10));
}

TEST_CASE("gradients sample the middle of each row or column") {
    const rgb from{0, 0, 0}, to{200, 100, 40};
    struct row {
        double start, extent;
        std::vector<std::uint32_t> expected;  // pixels 0, 1, 2
    };
    // Pixel k of n takes t = (k + 0.5) / n. In the last row the span is -1 to 2, three pixels, so
    // pixel 0 has t = 0.5 and pixel 1 has t = 2.5 / 3, which gives 166.7, 83.3 and 33.3 before
    // rounding. The cut at the board's edge must not restart the gradient.
    for (row c : {row{1, 1, {0, opaque(100, 50, 20), 0}},  // one pixel: t = 0.5
                  row{1, 2, {0, opaque(50, 25, 10), opaque(150, 75, 30)}},  // two: t = 0.25, 0.75
                  // From -0.5 the span starts at -1 (half away from zero), so pixel 0 is its middle.
                  row{-0.5, 2, {opaque(100, 50, 20), opaque(167, 83, 33), 0}}}) {
        CAPTURE(c.start);
        CAPTURE(c.extent);
        // One column and one row of three pixels, so both boards can be compared with the same
        // list.
        board v(1, 3), h(3, 1);
        v.cv.rectV(0, c.start, 1, c.extent, from, to);
        h.cv.rectH(c.start, 0, c.extent, 1, from, to);
        CHECK(v.pixels == c.expected);
        CHECK(h.pixels == c.expected);
    }
}

TEST_CASE("the clip keeps all drawing inside its rounded rectangle until it is cleared") {
    board b(8, 8);
    // The edges round like those of a rectangle: 1.5 and 3.5 become 2 and 4, 0.5 and 1.9 become 1
    // and 2. cx1 and cy1 are the first column and row outside.
    b.cv.setClip(1.5, 0.5, 2, 1.4);  // columns 2..3, row 1
    CHECK(b.cv.clip);
    CHECK(b.cv.cx0 == 2);
    CHECK(b.cv.cy0 == 1);
    CHECK(b.cv.cx1 == 4);
    CHECK(b.cv.cy1 == 2);
    b.cv.rectA(-3, -3, 20, 20, 1, white);
    b.cv.fillCircle(3, 1, 5, 1, white);
    b.cv.blend(0, 0, 1, white);
    // Each of the three calls reaches beyond the clip, yet only its two pixels may change.
    CHECK(b.changedCount() == 2);
    CHECK(b.changedColumns(1) == std::set<std::int64_t>{2, 3});

    // The edges come out as cx0 = 5 and cx1 = 3, a range with no columns in it.
    b.cv.setClip(5, 0, -2, 8);  // negative width: nothing can pass
    b.cv.rectA(0, 0, 8, 8, 1, {1, 1, 1});
    b.cv.fillTri(0, 0, 8, 0, 0, 8, {1, 1, 1});
    CHECK(b.changedCount() == 2);

    b.cv.clearClip();
    CHECK_FALSE(b.cv.clip);
    // Clearing only lifts the flag; the old bounds stay stored, so they mean something only while
    // clip is set.
    CHECK(b.cv.cx0 == 5);
    CHECK(b.cv.cx1 == 3);
    b.cv.rectA(0, 0, 8, 8, 1, {1, 1, 1});
    // Counts the pixels that differ from the new colour, so 0 means that the whole board was
    // painted.
    CHECK(b.changedCount(opaque(1, 1, 1)) == 0);
}

TEST_CASE("frames draw the dark strips last, and bevels use the fixed colours") {
    SUBCASE("a frame thicker than half its size") {
        const rgb light{10, 10, 10}, dark{20, 20, 20};
        board b(4, 4);
        // Strips 3 thick on a side of 4 overlap. The light ones cover rows and columns 0 to 2, the
        // dark ones 1 to 3, so whichever is painted last shows where they meet and only the corner
        // (0, 0) stays light.
        b.cv.frameEdges(0, 0, 4, 4, 3, light, dark);
        CHECK(b.at(0, 0) == pack(light));
        CHECK(b.at(1, 1) == pack(dark));
        CHECK(b.at(3, 0) == pack(dark));  // top-right and bottom-left corners
        CHECK(b.at(0, 3) == pack(dark));
    }
    SUBCASE("raised and sunken bevels") {
        struct row {
            bool raised;
            rgb outerLight, outerDark, innerLight, innerDark;
        };
        // A sunken bevel trades light and dark in both rings; it does not just reverse the raised
        // one's four colours.
        for (row c : {row{true, colHighlight, colDark, colLight, colShadow},
                      row{false, colShadow, colHighlight, colDark, colLight}}) {
            CAPTURE(c.raised);
            board b(8, 8);
            // Covers pixels 1 to 6. The outer ring lies on 1 and 6, the inner one on 2 and 5, and
            // the inside from 3 to 4 is left alone.
            b.cv.bevel(c.raised, 1, 1, 6, 6, 1);
            CHECK(b.at(1, 1) == pack(c.outerLight));
            CHECK(b.at(6, 6) == pack(c.outerDark));
            CHECK(b.at(6, 1) == pack(c.outerDark));
            CHECK(b.at(2, 2) == pack(c.innerLight));
            CHECK(b.at(5, 5) == pack(c.innerDark));
            CHECK(b.at(5, 2) == pack(c.innerDark));
            CHECK(b.at(3, 3) == 0);
            CHECK(b.at(0, 0) == 0);
        }
    }
    SUBCASE("a bevelled button is a gradient face under a raised bevel") {
        board b(6, 6);
        b.cv.bevelButton(0, 0, 6, 6, 1, {0, 0, 0}, {240, 120, 60});
        CHECK(b.at(0, 0) == pack(colHighlight));
        CHECK(b.at(1, 1) == pack(colLight));
        // The gradient runs over all six rows, including those the bevel then covers: 240 * 2.5 /
        // 6 = 100.
        CHECK(b.at(2, 2) == opaque(100, 50, 25));  // row 2 of 6: t = 2.5 / 6
        CHECK(b.at(5, 5) == pack(colDark));
    }
}

TEST_CASE("dotted frames: dashes and gaps of Round(dot) pixels, at least one") {
    struct row {
        double w, h, dot;
        // The changed columns of rows y0 and y1 - 1, the changed rows of columns x0 and x1 - 1.
        std::set<std::int64_t> top, bottom, left, right;
    };
    // A dot of 0.3 rounds to 0 and is raised to 1, giving dashes on 1, 3 and 5. Column 6 in the
    // top row comes from the right-hand edge, whose first dash starts there. In the last row the
    // dot is 3 and a dash covers 1 to 3; the 5 on top is again the right-hand edge, and the 4 on
    // the left is the bottom edge.
    for (row c : {row{6, 5, 0.3, {1, 3, 5, 6}, {1, 3, 5, 6}, {1, 3, 5}, {1, 3, 5}},
                  // The last dashes run one pixel past the right and bottom edges.
                  row{6, 5, 1.6, {1, 2, 5, 6}, {1, 2, 5, 6}, {1, 2, 5, 6}, {1, 2, 5, 6}},
                  row{5, 4, 2.5, {1, 2, 3, 5}, {1, 2, 3}, {1, 2, 3, 4}, {1, 2, 3}}}) {
        CAPTURE(c.dot);
        board b(10, 10);
        b.cv.dotRect(1, 1, c.w, c.h, c.dot, 1, white);
        // A plain conversion is enough here, because every width and height in the table is a
        // whole number.
        const std::int64_t x1 = 1 + static_cast<std::int64_t>(c.w), y1 = 1 + static_cast<std::int64_t>(c.h);
        CHECK(b.changedColumns(1) == c.top);
        CHECK(b.changedColumns(y1 - 1) == c.bottom);
        std::set<std::int64_t> left, right;
        for (std::int64_t y = 0; y < 10; ++y) {
            if (b.at(1, y) != 0) left.insert(y);
            if (b.at(x1 - 1, y) != 0) right.insert(y);
        }
        CHECK(left == c.left);
        CHECK(right == c.right);
    }
    SUBCASE("a corner takes the alpha twice") {
        board b(10, 10, opaque(0, 0, 0));
        b.cv.dotRect(1, 1, 6, 5, 1, 0.5, white);
        // 255 * 0.5 = 127.5 rounds to 128. At the corner a second pass gives (128 + 255) / 2 =
        // 191.5, which rounds to 192.
        CHECK(b.at(3, 1) == opaque(128, 128, 128));
        CHECK(b.at(1, 1) == opaque(192, 192, 192));
    }
}

TEST_CASE("fillCircle: full within r - 0.5, half on the circle, nothing from r + 0.5") {
    struct row {
        double cx, cy;
        std::int64_t x, y;  // the probed pixel
        std::uint32_t expected;
    };
    const rgb c{200, 100, 60};
    // Distances run from the pixel's middle: 29.5 - 20 = 9.5 is full, 30.5 - 20.5 = 10 is half and
    // 30.5 - 20 = 10.5 is nothing.
    for (row t : {row{20, 20.5, 29, 20, opaque(200, 100, 60)},  // centre 9.5 away
                  row{20, 20.5, 10, 20, opaque(200, 100, 60)},  // 9.5 away on the other side
                  row{20.5, 20.5, 30, 20, opaque(100, 50, 30)},  // exactly on the circle
                  row{20, 20.5, 30, 20, 0},                      // 10.5 away
                  row{20.5, 20, 20, 30, 0}}) {
        CAPTURE(t.cx);
        CAPTURE(t.x);
        board b(40, 40);
        b.cv.fillCircle(t.cx, t.cy, 10, 1, c);
        CHECK(b.at(t.x, t.y) == t.expected);
    }
    SUBCASE("alpha scales the coverage") {
        board b(40, 40, opaque(0, 0, 0));
        b.cv.fillCircle(20.5, 20.5, 10, 0.5, c);
        CHECK(b.at(20, 20) == opaque(100, 50, 30));
        // Coverage 0.5 times alpha 0.5 leaves a quarter of the colour.
        CHECK(b.at(30, 20) == opaque(50, 25, 15));
    }
}

TEST_CASE("fillEllipse: full up to 0.55 of its radii, fading to nothing at 1") {
    board b(40, 40, opaque(0, 0, 0));
    b.cv.fillEllipse(20.5, 20.5, 10, 4, 1, white);
    // On an axis q is the distance over that axis' radius: (25.5 - 20.5) / 10 across and (22.5 -
    // 20.5) / 4 down.
    CHECK(b.at(25, 20) == opaque(255, 255, 255));  // q = 0.5
    CHECK(b.at(20, 22) == opaque(255, 255, 255));  // q = 0.5 down
    CHECK(b.at(27, 20) == opaque(170, 170, 170));  // q = 0.7: (1 - 0.7) / 0.45 = 2/3
    CHECK(b.at(30, 20) == opaque(0, 0, 0));        // q = 1
    CHECK(b.at(20, 24) == opaque(0, 0, 0));
}

TEST_CASE("fillTri counts 4 by 4 samples, edges included, for either winding") {
    SUBCASE("coverage of a right triangle") {
        board b(8, 8, opaque(0, 0, 0));
        // With 160 in each channel, one of the 16 samples is worth 10 levels, so 10 samples give
        // 100.
        b.cv.fillTri(0, 0, 4, 0, 0, 4, {160, 160, 160});
        CHECK(b.at(0, 0) == opaque(160, 160, 160));  // all 16 samples
        // Samples with x + y = 4 lie on the long edge and count: 4 + 3 + 2 + 1 of 16.
        CHECK(b.at(3, 0) == opaque(100, 100, 100));
        CHECK(b.at(2, 1) == opaque(100, 100, 100));
        CHECK(b.at(4, 0) == opaque(0, 0, 0));
        CHECK(b.at(1, 2) == opaque(100, 100, 100));
        // This pixel touches the long edge only at its corner (3, 1), where no sample lies.
        CHECK(b.at(3, 1) == opaque(0, 0, 0));
    }
    SUBCASE("the order of the corners does not matter") {
        // Corners on a binary grid keep the edge functions exact, so a sample
        // on an edge is on it whichever way the edge is walked.
        using corners = std::array<std::array<double, 2>, 3>;
        for (const corners& tri : {corners{{{2.25, 1.125}, {17.625, 4.25}, {6.125, 15.75}}},
                                   corners{{{0, 0}, {4, 0}, {0, 4}}}}) {
            std::vector<std::uint32_t> first;
            using order = std::array<int, 3>;
            // All six orders, which gives both windings and every starting corner.
            for (order o : {order{0, 1, 2}, order{0, 2, 1}, order{1, 0, 2}, order{1, 2, 0}, order{2, 0, 1},
                            order{2, 1, 0}}) {
                CAPTURE(o[0]);
                CAPTURE(o[1]);
                board b(20, 20);
                b.cv.fillTri(tri[o[0]][0], tri[o[0]][1], tri[o[1]][0], tri[o[1]][1], tri[o[2]][0], tri[o[2]][1],
                             {90, 180, 30});
                // The first order sets the reference that the other five must match pixel for
                // pixel.
                if (first.empty()) {
                    first = b.pixels;
                    // Some pixels covered in full and some in part.
                    const std::int64_t full = 400 - b.changedCount(opaque(90, 180, 30));
                    CHECK(full > 0);
                    CHECK(b.changedCount() > full);
                    // Inside the first triangle's bounding box but beyond its slanted edge.
                    CHECK(b.at(17, 15) == 0);
                }
                CHECK(b.pixels == first);
            }
        }
    }
}

TEST_CASE("arrows: a head in front of the base, a shaft behind it at least 1.5 thick each side") {
    board b(30, 30);
    // The shaft runs back from the base at x = 10 for 4 pixels. Its sides at 8.5 and 11.5 round to
    // 9 and 12, which gives three rows.
    b.cv.arrow(10, 10, 1, 0, 4, white);  // shaft rectA(6, 8.5, 4, 3): columns 6..9, rows 9..11
    for (std::int64_t y : {9, 10, 11}) CHECK(b.changedColumns(y).count(6) == 1);
    CHECK(b.changedColumns(10).count(5) == 0);
    CHECK(*b.changedColumns(8).begin() == 10);  // above and below the shaft only the head
    CHECK(*b.changedColumns(12).begin() == 10);
    CHECK(b.at(11, 10) == opaque(255, 255, 255));  // inside the head
    CHECK(b.at(14, 10) == 0);                      // past the tip

    board v(30, 30);
    // A larger arrow, whose shaft is thicker than the minimum of 1.5 each side.
    v.cv.arrow(15, 10, 0, -1, 10, white);  // up; shaft half-thickness 3: rectA(12, 10, 6, 10)
    CHECK(v.changedColumns(19) == std::set<std::int64_t>{12, 13, 14, 15, 16, 17});
    CHECK(v.changedColumns(20).empty());
    CHECK(v.at(15, 3) == opaque(255, 255, 255));
}

TEST_CASE("a star's four spikes reach r from the centre") {
    // The centre is the middle of pixel 10, so the star lies symmetrically on the board.
    board b(21, 21, opaque(0, 0, 0));
    b.cv.star(10.5, 10.5, 8, white);
    // Each spike covers half of the centre pixel and is blended on its own:
    // 0 -> 128 -> 192 -> 224 -> 240.
    CHECK(b.at(10, 10) == opaque(240, 240, 240));
    // Plain variables, not structured bindings: CAPTURE takes them into a
    // lambda, which clang 14 does not allow for a binding.
    for (const auto& p : {std::pair{10, 3}, {10, 17}, {3, 10}, {17, 10}}) {
        const int x = p.first, y = p.second;
        CAPTURE(x);
        CAPTURE(y);
        CHECK(b.at(x, y) != opaque(0, 0, 0));
    }
    // The first four lie 9 from the centre, past the tips. The last two are on the diagonals,
    // between the spikes.
    for (const auto& p : {std::pair{10, 1}, {10, 19}, {1, 10}, {19, 10}, {6, 6}, {14, 14}}) {
        const int x = p.first, y = p.second;
        CAPTURE(x);
        CAPTURE(y);
        CHECK(b.at(x, y) == opaque(0, 0, 0));
    }
}

TEST_CASE("wild coordinates neither hang nor reach outside the canvas") {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    board b(6, 5);
    // Converting a double to an integer type that cannot hold it is undefined in C++, so such
    // edges must be limited to the canvas before they become pixel numbers.
    b.cv.rectA(-1e300, -1e300, inf, inf, 1, {1, 1, 1});
    b.cv.rectV(nan, 0, 3, 3, white, white);
    // Stepping dash by dash over a span of 2e18 would practically never end if the walk were not
    // confined to the canvas.
    b.cv.dotRect(-1e18, -1e18, 2e18, 2e18, 1e300, 1, white);
    b.cv.fillCircle(3, 3, 1e300, 1, {2, 2, 2});
    // Zero radii make the distance a division by zero.
    b.cv.fillEllipse(3, 3, 0, 0, 1, white);
    b.cv.fillTri(-inf, 0, inf, 0, 0, inf, white);
    // -inf + inf is NaN, so here even the clip's far edge is not a number.
    b.cv.setClip(-inf, nan, inf, 1e300);
    b.cv.rectA(0, 0, 6, 5, 1, {3, 3, 3});
    // What counts most is getting this far: each call above has returned.
    CHECK(b.pixels.size() == 30);
}
