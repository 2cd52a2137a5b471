/*
 * Paints the menu into a bitmap in memory and checks both the pixels and the list of texts that
 * paintMenu returns. A menuBitmap lays the menu out and builds masks and pixels of the matching
 * size; its paint() runs paintMenu for a menuState, after which a test reads px, often through
 * at(), or the texts. Cases that compare exact cell colours turn the panel off, because the dither
 * would move panel pixels to one of nine levels. Two cases call ditherPass directly and work out
 * the expected thresholds themselves. The 96 DPI case repeats chosen cells with canvas calls and
 * compares the rectangles.
 */
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/colour.h"
#include "menu/canvas.h"
#include "menu/layout.h"
#include "menu/masks.h"
#include "menu/paint.h"
#include "menu/sphere_glyph.h"

using namespace zibber;

namespace {

// The menu bitmap as the window holds it: the layout, its masks and pixels.
struct menuBitmap {
    // The order of these members matters: C++ initialises them as declared, and w and h are
    // computed from m, then mk and px from w and h. Moving m or the sizes down would read values
    // not yet set.
    menuLayout m;
    std::int64_t w, h;
    masks mk;
    std::vector<std::uint32_t> px;

    // `panel` false gives masks without a panel: nothing is filled with the
    // face or dithered, so the cells' own pixels can be compared exactly.
    explicit menuBitmap(double dpiScale = 1, bool panel = true)
        : m(layoutMenu(dpiScale)),
          w(static_cast<std::int64_t>(std::ceil(2 * m.g.pad + m.g.pw))),
          h(static_cast<std::int64_t>(std::ceil(2 * m.g.pad + m.g.ph))),
          mk(buildMasks(w, h, m.g.pad, m.g.pw, m.g.ph, m.g.rad, m.g.s)),
          px(static_cast<std::size_t>(w * h)) {
        // Zero coverage takes all pixels off the panel, while mk keeps its size and so still fits
        // the canvas.
        if (!panel) std::fill(mk.cov.begin(), mk.cov.end(), 0.0f);
    }

    // The canvas writes through to px, so after the call the pixels stay in this object for at().
    // The texts are returned and not drawn into the bitmap.
    std::vector<textItem> paint(const menuState& st) {
        canvas cv{px, w, h};
        return paintMenu(cv, m.cells, mk, m.g, st);
    }
    // Rows lie one after another, so in a bitmap 200 wide at(3, 2) reads index 2 * 200 + 3 = 403.
    // Nothing checks the range: x must lie in 0..w - 1 and y in 0..h - 1.
    std::uint32_t at(std::int64_t x, std::int64_t y) const { return px[static_cast<std::size_t>(y * w + x)]; }
};

// The state many cases start from: gravity (0, 1), which makes the down button the active one,
// settings 1, 6 and 7 on, and three balls. The hover keeps its default, under which the status bar
// shows the ball count.
menuState standardState() {
    menuState st;
    st.gx = 0;
    st.gy = 1;
    st.on = {false, true, false, false, false, false, true, true};
    st.n = 3;
    return st;
}

// Relies on the status text being the last one drawn. The list must not be empty, since back() has
// no element to return then.
std::string statusOf(const std::vector<textItem>& texts) { return texts.back().s; }

// The pixels of a rectangle of two bitmaps of the same width differ nowhere.
void checkSameRect(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, std::int64_t w,
                   double x, double y, double cw, double ch) {
    // Both corners are cut to whole pixels and the far edges are left out: 14, 116, 84, 22
    // compares columns 14 to 97 and rows 116 to 137. Differences are counted first, so a mismatch
    // gives one failed check and not one for each pixel.
    std::int64_t differing = 0;
    for (std::int64_t yy = static_cast<std::int64_t>(y); yy < static_cast<std::int64_t>(y + ch); ++yy) {
        for (std::int64_t xx = static_cast<std::int64_t>(x); xx < static_cast<std::int64_t>(x + cw); ++xx) {
            const std::size_t i = static_cast<std::size_t>(yy * w + xx);
            differing += a[i] != b[i];
        }
    }
    CHECK(differing == 0);
}

}  // namespace

TEST_CASE("the 27 texts of the standard menu at 96 DPI, in drawing order") {
    struct row {
        const char* s;
        double x, y, w, h;
        textColour col;
        bool center, title;
    };
    // Order is part of the expectation, since later text covers earlier text. The title comes four
    // times, its shadows shifted by 3, 2 and 1 pixels right and down before the title itself at
    // (49.96, 14). "Gravity" comes twice, the emboss one pixel right of and below the ink.
    const row expected[] = {
        {"Zibber", 52.96, 17, 96.84, 33, {20, 6, 56}, false, true},
        {"Zibber", 51.96, 16, 96.84, 33, {120, 18, 110}, false, true},
        {"Zibber", 50.96, 15, 96.84, 33, {226, 70, 60}, false, true},
        {"Zibber", 49.96, 14, 96.84, 33, txtTitle, false, true},
        {"New ball", 34.46, 116, 60.44, 22, txtInk, true, false},
        {"Add 5", 121.46, 116, 61.44, 22, txtInk, true, false},
        {"Clone", 34.46, 141, 60.44, 22, txtInk, true, false},
        {"Add 20", 121.46, 141, 61.44, 22, txtInk, true, false},
        {"Smaller", 34.46, 166, 60.44, 22, txtInk, true, false},
        {"Bigger", 121.46, 166, 61.44, 22, txtInk, true, false},
        {"Style", 34.46, 191, 60.44, 22, txtInk, true, false},
        {"Recolor", 121.46, 191, 61.44, 22, txtInk, true, false},
        {"Gravity", 17, 227, 172, 12, txtEmboss, false, false},
        {"Gravity", 16, 226, 172, 12, txtInk, false, false},
        {"Magnet", 19.58, 287, 51.76, 22, txtInk, false, false},
        {"Collide", 106.58, 287, 52.76, 22, txtInk, false, false},
        {"Bouncy", 19.58, 312, 51.76, 22, txtInk, false, false},
        {"Slow-mo", 106.58, 312, 52.76, 22, txtInk, false, false},
        {"Freeze", 19.58, 337, 51.76, 22, txtInk, false, false},
        {"Wind", 106.58, 337, 52.76, 22, txtInk, false, false},
        {"Desktop icons", 19.58, 362, 123.64, 22, txtInk, false, false},
        {"Dither balls", 19.58, 387, 123.64, 22, txtInk, false, false},
        {"Shake all", 34.46, 412, 148.44, 22, txtInk, true, false},
        {"Pop ball", 34.46, 447, 60.44, 22, txtInk, true, false},
        {"Pop others", 121.46, 447, 61.44, 22, txtInk, true, false},
        {"Quit", 34.46, 472, 148.44, 22, txtQuit, true, false},
        {"3 balls in the toy", 34.1, 497, 146.94, 19, txtStatus, false, false},
    };
    menuBitmap b;
    const std::vector<textItem> texts = b.paint(standardState());
    // REQUIRE ends the test on a wrong count, because the loop below indexes expected with the
    // same i and would run past its end on a longer list.
    REQUIRE(texts.size() == std::size(expected));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        CAPTURE(i);
        const textItem& t = texts[i];
        const row& e = expected[i];
        CHECK(t.s == e.s);
        // Positions such as 52.96 have no exact binary form, so the sums of the layout may differ
        // from the literals in the last bits. The tolerance is far below anything visible.
        CHECK(std::abs(t.x - e.x) < 1e-9);
        CHECK(std::abs(t.y - e.y) < 1e-9);
        CHECK(std::abs(t.w - e.w) < 1e-9);
        CHECK(std::abs(t.h - e.h) < 1e-9);
        CHECK(t.col == e.col);
        CHECK(t.center == e.center);
        CHECK(t.title == e.title);
    }
}

TEST_CASE("the status bar shows the hovered cell's hint, else the ball count") {
    struct row {
        std::int64_t hover, n;
        const char* status;
    };
    // The rows cover the plural (only 1 gives "ball", 0 and 500 give "balls"), cells that have no
    // hint, and indices off both ends of the cell list, which must fall back to the count. Hover
    // 16 with no balls shows that a hint wins whatever the count is.
    for (row r : {row{-1, 3, "3 balls in the toy"}, row{-1, 1, "1 ball in the toy"},
                  row{-1, 0, "0 balls in the toy"}, row{-1, 500, "500 balls in the toy"},
                  row{10, 3, "3 balls in the toy"},   // a separator has no hint
                  row{31, 1, "1 ball in the toy"},    // nor has the status bar
                  row{32, 3, "3 balls in the toy"},   // past the end of the list
                  row{-7, 3, "3 balls in the toy"}, row{2, 3, "Drop a brand new ball!"},
                  row{16, 0, "Zero gravity: float!"}, row{25, 3, "Retro dithered balls (Ctrl+Shift+D)"}}) {
        CAPTURE(r.hover);
        CAPTURE(r.n);
        menuBitmap b(1, false);
        menuState st = standardState();
        st.hover = r.hover;
        st.n = r.n;
        CHECK(statusOf(b.paint(st)) == r.status);
    }
}

TEST_CASE("hovered buttons and switches change face and text; the quit button turns red") {
    struct row {
        std::int64_t hover;
        // Cells and texts are numbered apart: a cell may give no text, or several as the title
        // does. Cell 2 gives text 4 ("New ball"), cell 18 text 14 ("Magnet") and cell 30 text 25
        // ("Quit").
        std::size_t text;  // index in the text list
        textColour col;
    };
    // The two rows with hover -1 pin down the idle colours, so a menu that always used the hover
    // colour would fail here.
    for (row r : {row{2, 4, txtHover}, row{18, 14, txtHover}, row{30, 25, txtHover}, row{-1, 25, txtQuit},
                  row{-1, 14, txtInk}}) {
        CAPTURE(r.hover);
        menuBitmap b(1, false);
        menuState st = standardState();
        st.hover = r.hover;
        CHECK(b.paint(st)[r.text].col == r.col);
    }
    // The hovered quit face is red: a pixel in its lower middle.
    menuBitmap b(1, false);
    menuState st = standardState();
    st.hover = 30;
    b.paint(st);
    // No letters can get in the way of this pixel, because the label is only listed among the
    // texts. The limits are loose on purpose: they ask for a strong red with little green, not for
    // one shade of the gradient.
    const std::uint32_t p = b.at(100, 488);
    CHECK((p >> 16 & 0xFF) > 150);
    CHECK((p >> 8 & 0xFF) < 60);
}

TEST_CASE("the gravity in force marks its button, within 0.01, and beats the hover") {
    // Cell 12 is the down button at (14, 238, 32, 36); its outer top-left
    // ring is white when raised and the bevel's shadow colour when sunken.
    struct row {
        double gx, gy;
        std::int64_t hover;
        bool downActive;
    };
    // Each component is compared on its own: 0.005 and 0.996 are off by 0.005 and 0.004 and still
    // count. An offset of 0.01 itself is already too far, in x as in y. The last row hovers a
    // button that is not in force, which must stay raised.
    for (row r : {row{0, 1, -1, true}, row{0.005, 0.996, -1, true}, row{0, 1, 12, true}, row{0, -1, -1, false},
                  row{0.01, 1, -1, false}, row{0, 1.01, 12, false}}) {
        CAPTURE(r.gx);
        CAPTURE(r.gy);
        CAPTURE(r.hover);
        menuBitmap b(1, false);
        menuState st = standardState();
        st.gx = r.gx;
        st.gy = r.gy;
        st.hover = r.hover;
        b.paint(st);
        // The two checks together allow just two colours here, shadow when active and highlight
        // when not, so a third colour fails in either state.
        CHECK((b.at(20, 238) == pack(colShadow)) == r.downActive);
        CHECK((b.at(20, 238) == pack(colHighlight)) == !r.downActive);
    }

    // Separate bitmaps keep the three results side by side; the first two are compared with each
    // other.
    menuBitmap active(1, false), activeHovered(1, false), zero(1, false);
    menuState st = standardState();
    active.paint(st);
    st.hover = 12;
    activeHovered.paint(st);
    // Active and hovered: the active colours, sunken, no glyph shadow, the glyph moved by T.
    checkSameRect(active.px, activeHovered.px, active.w, 14, 238, 32, 36);
    // Down and right of the glyph, where its shadow would fall, the face shows.
    const std::uint32_t p = active.at(40, 266);
    CHECK((p >> 16 & 0xFF) == 255);
    CHECK((p & 0xFF) < 140);
    // Zero gravity makes the zero button (cell 16 at x = 154) the pressed one.
    st = standardState();
    st.gx = 0;
    st.gy = 0;
    zero.paint(st);
    // Column 160 is 6 pixels into the zero button at x = 154, just as column 20 is 6 pixels into
    // the down button at x = 14. The same ring pixel is thus read on both, and the down button
    // must have come up again.
    CHECK(zero.at(160, 238) == pack(colShadow));
    CHECK(zero.at(20, 238) == pack(colHighlight));
}

TEST_CASE("a full-width separator holds 19 beads, centred on the rule") {
    menuBitmap b(1, false);
    b.paint(standardState());
    // Row 219 holds the dark line of the groove (cy = 219.5) and the beads'
    // centres; count the runs of bead pixels along it.
    const std::uint32_t groove = pack(colShadow);
    // First and last column of each run, both included.
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    for (std::int64_t x = 14; x < 186; ++x) {
        // Whatever is not the groove's colour counts as bead. Neighbouring beads cannot merge into
        // one run: 8.68 - 2 * 2.728 leaves a gap of about 3.2 pixels between them.
        if (b.at(x, 219) == groove) continue;
        if (!runs.empty() && runs.back().second == x - 1) {
            runs.back().second = x;
        } else {
            runs.push_back({x, x});
        }
    }
    // Stops here on a wrong count, which also keeps front() and back() below from being called on
    // an empty list.
    REQUIRE(runs.size() == 19);
    // First centre 21.88, pitch 8.68, radius 2.728: the beads span 19..180.
    CHECK(runs.front().first == 19);
    // The last centre is 21.88 + 18 * 8.68 = 178.12, and 178.12 + 2.728 = 180.85 still takes in
    // the centre of pixel 180. First and last centre lie equally far from 100, the middle of the
    // rule from 14 to 186.
    CHECK(runs.back().second == 180);
    for (std::size_t j = 0; j < runs.size(); ++j) {
        CAPTURE(j);
        const double centre = 21.88 + 8.68 * static_cast<double>(j);
        // The 1 is added because the last column is included: a run 19..24 covers x from 19 to 25,
        // so its middle is 22, which is 0.12 from 21.88.
        CHECK(std::abs((runs[j].first + runs[j].second + 1) / 2.0 - centre) < 1);
    }
}

TEST_CASE("after the dither every panel pixel is on the nine levels, and the shadow keeps the backdrop") {
    // Level k is k / 8 * 255 rounded to the nearest whole number: 3 gives 95.625 and so 96, 5
    // gives 159.375 and so 159.
    const std::set<std::uint32_t> levels{0, 32, 64, 96, 128, 159, 191, 223, 255};
    for (double dpiScale : {1.0, 1.5}) {
        CAPTURE(dpiScale);
        // The panel stays on here, so paintMenu's own dither takes part in this case.
        menuBitmap b(dpiScale);
        menuState st = standardState();
        st.hover = 5;
        b.paint(st);
        std::int64_t panel = 0, offLevel = 0, outside = 0, changedOutside = 0;
        for (std::size_t i = 0; i < b.px.size(); ++i) {
            const std::uint32_t p = b.px[i];
            if (b.mk.cov[i] > 0) {
                ++panel;
                // A pixel counts once however many of its channels are off, and it must be opaque
                // as well.
                offLevel += (p >> 24) != 0xFF || levels.count(p >> 16 & 0xFF) == 0 ||
                            levels.count(p >> 8 & 0xFF) == 0 || levels.count(p & 0xFF) == 0;
            } else {
                ++outside;
                changedOutside += p != pack(colBackdrop);
            }
        }
        // Ties the covered pixels to the panel's area, so that the level check cannot pass merely
        // because nothing was covered. The check that outside is above 0 does the same for the
        // backdrop.
        CHECK(panel == static_cast<std::int64_t>(b.m.g.pw * b.m.g.ph));
        CHECK(offLevel == 0);
        CHECK(outside > 0);
        CHECK(changedOutside == 0);
    }
}

TEST_CASE("the dither's thresholds run by rows of the 4 by 4 matrix") {
    // Grey 100 sits at 3.14 of the 8 steps: only the thresholds 14 and 15
    // (t of 29/32 and 31/32) lift it to 128; the rest drop it to 96.
    // Grey 128 lies just above step 4 and stays whole.
    masks mk{8, 4, std::vector<float>(32, 1.0f), std::vector<std::uint8_t>(32, 255)};
    mk.cov[7] = 0;  // one pixel off the panel is left alone, alpha and all
    // The alpha starts at 0, so the 0xFF expected below shows that the pass makes panel pixels
    // opaque.
    std::vector<std::uint32_t> px(32, 0x00646464);
    px[7] = 0x12646464;
    px[3] = 0x00808080;
    canvas cv{px, 8, 4};
    ditherPass(cv, mk, 9);
    for (std::int64_t y = 0; y < 4; ++y) {
        for (std::int64_t x = 0; x < 8; ++x) {
            CAPTURE(x);
            CAPTURE(y);
            const std::uint32_t p = px[static_cast<std::size_t>(y * 8 + x)];
            if (x == 7 && y == 0) {
                CHECK(p == 0x12646464);
            } else if (x == 3 && y == 0) {
                CHECK(p == 0xFF808080);
            } else {
                // Row 1 of the matrix has 14 in column 2, and row 3 has 15 in column 0. With rows
                // and columns swapped the lifted pixels would be at x = 1, y = 2 and x = 3, y = 0.
                // The pattern repeats every four columns, so the width of 8 shows it twice.
                const bool lifted = (x % 4 == 2 && y == 1) || (x % 4 == 0 && y == 3);
                // 0x60 is 96, step 3, and 0x80 is 128, step 4. Threshold 13 just fails to lift:
                // 3.137 + 27 / 32 = 3.98, while 14 gives 3.137 + 29 / 32 = 4.04.
                CHECK(p == (lifted ? 0xFF808080 : 0xFF606060));
            }
        }
    }
    SUBCASE("fewer than two levels, or masks of another size, change nothing") {
        const std::vector<std::uint32_t> before = px;
        ditherPass(cv, mk, 1);
        CHECK(px == before);
        masks other{4, 8, mk.cov, mk.alpha};
        ditherPass(cv, other, 9);
        CHECK(px == before);
    }
}

TEST_CASE("the dither of a panel of runs and odd pixels is each pixel's own") {
    // Runs of one colour (whose outcome repeats every four pixels), single
    // pixels, off-panel pixels inside a group of four, and a width that
    // leaves a part group at the end of each row.
    constexpr std::int64_t w = 37, h = 9;
    const std::size_t count = static_cast<std::size_t>(w * h);
    masks mk{w, h, std::vector<float>(count, 1.0f), std::vector<std::uint8_t>(count, 255)};
    std::vector<std::uint32_t> px(count);
    std::uint32_t seed = 12345;
    // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same pixels in every
    // run, so a failure can be repeated.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (std::size_t i = 0; i < count; ++i) {
        // Blocks of 13 pixels alternate between one colour and random words. As 13 is no multiple
        // of four and a row has 37 pixels, runs start at different places in the pattern and cross
        // row ends. The largest step, 12 * 0x010203, gives 0x4C78A4, so no channel carries into
        // the next.
        px[i] = (i / 13) % 2 == 0 ? 0x00406080u + static_cast<std::uint32_t>(i / 26) * 0x010203u : next();
        if (next() % 11 == 0) mk.cov[i] = 0;
        // A coverage that is not a number must count as off the panel, as the comparison > 0 is
        // false for it.
        if (i % 50 == 7) mk.cov[i] = std::nanf("");
    }
    // The pass works in place, so the input has to be kept to work out the expected result.
    const std::vector<std::uint32_t> before = px;
    canvas cv{px, w, h};
    ditherPass(cv, mk, 9);

    static constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::int64_t wrong = 0;
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            std::uint32_t want = before[i];
            if (mk.cov[i] > 0) {
                // Turns the entries 0 to 15 into thresholds from 1/32 to 31/32, never 0 or 1.
                const double t = (bayer[y % 4][x % 4] + 0.5) * 0.0625;
                auto level = [&](std::uint32_t v) {
                    // Adding t before rounding down lifts a value to the next step when its
                    // fraction and t reach 1. A value already on 0 or on 255 stays there, since t
                    // is below 1.
                    const double q = std::clamp(std::floor(v / 255.0 * 8 + t) / 8, 0.0, 1.0);
                    return static_cast<std::uint32_t>(q * 255 + 0.5);
                };
                want = 0xFF000000u | level(want >> 16 & 0xFF) << 16 | level(want >> 8 & 0xFF) << 8 |
                       level(want & 0xFF);
            }
            wrong += px[i] != want;
        }
    }
    CHECK(wrong == 0);
}

TEST_CASE("at 96 DPI the glyphs, switches, arrows, title and status bar sit exactly where they belong") {
    // Each cell painted by the menu matches the same drawing made here from
    // the known positions and sizes, pixel for pixel over the cell's rectangle.
    menuState st = standardState();
    st.gx = 0;
    st.gy = -1;  // the down button idle
    st.on[0] = false;
    // The two bitmaps differ in setting 0 alone, so the Magnet switch can be checked in both
    // positions.
    menuBitmap off(1, false);
    off.paint(st);
    st.on[0] = true;
    menuBitmap on(1, false);
    on.paint(st);

    // With the panel off, the space around the cells is plain backdrop, so the reference starts
    // from the same colour. doctest enters the test case anew for each subcase, which gives each
    // one a fresh reference.
    std::vector<std::uint32_t> ref(off.px.size(), pack(colBackdrop));
    canvas cv{ref, off.w, off.h};

    SUBCASE("the New ball button") {
        cv.bevelButton(14, 116, 84, 22, 1, colFaceTop, colFaceBottom);
        ball3D(cv, true, 25.78, 127, 6.82, 0.3, ballPalette[0]);
        checkSameRect(off.px, ref, off.w, 14, 116, 84, 22);
    }
    SUBCASE("the Magnet switch, off and on") {
        cv.bevelButton(14, 287, 84, 22, 1, colFaceTop, colFaceBottom);
        // Copied after the button and before the track, so both references share the same button
        // face.
        std::vector<std::uint32_t> refOn = ref;
        canvas cvOn{refOn, off.w, off.h};
        cv.rectV(70.72, 292.42, 21.08, 11.16, colSwitchOffTop, colSwitchOffBottom);
        cv.bevel(false, 70.72, 292.42, 21.08, 11.16, 1);
        // The track runs from 70.72 to 91.8. The knob's centre is 7.13 from the left end when off,
        // and at 84.67 it is 7.13 from the right end when on.
        ball3D(cv, true, 77.85, 298, 6.51, 0.7, {0.88, 0.88, 0.94});
        checkSameRect(off.px, ref, off.w, 14, 287, 84, 22);
        cvOn.rectV(70.72, 292.42, 21.08, 11.16, colSwitchOnTop, colSwitchOnBottom);
        cvOn.bevel(false, 70.72, 292.42, 21.08, 11.16, 1);
        ball3D(cvOn, true, 84.67, 298, 6.51, 0.35, ballPalette[2]);
        checkSameRect(on.px, refOn, off.w, 14, 287, 84, 22);
    }
    SUBCASE("the down-gravity button, idle") {
        cv.rectV(14, 238, 32, 36, colFaceTop, colFaceBottom);
        cv.bevel(true, 14, 238, 32, 36, 1);
        ball3D(cv, true, 30, 256, 12.9, 0.3, ballPalette[4]);
        // The dark arrow, 0.62 right and down, has to come first so that the bright one covers it
        // and leaves just an edge as shadow.
        cv.arrow(30.62, 256.62, 0, 1, 5.208, colDark);
        cv.arrow(30, 256, 0, 1, 5.208, colHighlight);
        checkSameRect(off.px, ref, off.w, 14, 238, 32, 36);
    }
    SUBCASE("the down-gravity button, active and hovered: pressed in, no glyph shadow, glyph moved by T") {
        menuState pressed = standardState();
        pressed.hover = 12;
        menuBitmap b(1, false);
        b.paint(pressed);
        cv.rectV(14, 238, 32, 36, colActiveTop, colActiveBottom);
        cv.bevel(false, 14, 238, 32, 36, 1);
        // Compared with the idle button, the ball has lost its shadow and it and both arrows have
        // moved by one pixel in x and y.
        ball3D(cv, false, 31, 257, 12.9, 0.3, ballPalette[4]);
        cv.arrow(31.62, 257.62, 0, 1, 5.208, colDark);
        cv.arrow(31, 257, 0, 1, 5.208, colHighlight);
        checkSameRect(b.px, ref, b.w, 14, 238, 32, 36);
    }
    SUBCASE("the title banner") {
        // The area inside the sunken frame, 2 pixels in on each side: 172 - 4 = 168 wide and 33 -
        // 4 = 29 high.
        const double R = 16, S = 16, U = 168, V = 29;
        cv.bevel(false, 14, 14, 172, 33, 1);
        cv.rectH(R, S, U, V, colTitleLeft, colTitleRight);
        for (double yy = 18; yy < 45; yy += 2) cv.rectA(R, yy, U, 1, 0.14, {0, 0, 40});
        // The translucent layers mix with what lies below them, so the gradient, the lines and
        // this gloss must be drawn in the menu's order to match exactly.
        cv.rectA(R, S, U, 0.42 * V, 0.16, colGloss);
        ball3D(cv, true, 31.74, 30.5, 12.64, 0.65, ballPalette[0]);
        cv.star(R + 0.715 * U, S + 0.3 * V, 5.5 * 0.62, colHighlight);
        cv.star(R + 0.775 * U, S + 0.72 * V, 3.2 * 0.62, colLight);
        ball3D(cv, true, 175.32, 30.5, 5.58, 0.35, ballPalette[2]);
        ball3D(cv, true, 162.3, 30.5, 5.58, 0.45, ballPalette[4]);
        checkSameRect(off.px, ref, off.w, 14, 14, 172, 33);
    }
    SUBCASE("the status bar") {
        cv.bevel(false, 14, 497, 172, 19, 1);
        cv.rectV(16, 499, 168, 15, colStatusTop, colStatusBottom);
        // Darkens every second row inside the frame, from 500 to 512, before the ball is drawn
        // over the lines.
        for (double yy = 500; yy < 514; yy += 2) cv.rectA(16, yy, 168, 1, 0.2, {0, 0, 0});
        ball3D(cv, false, 24.74, 506.5, 5.64, 0.55, ballPalette[1]);
        checkSameRect(off.px, ref, off.w, 14, 497, 172, 19);
    }
}

TEST_CASE("unknown kinds paint nothing, and a switch without a setting shows off") {
    const menuLayout m = layoutMenu(1);
    const std::int64_t w = 200, h = 530;
    const masks mk = buildMasks(w, h, m.g.pad, m.g.pw, m.g.ph, m.g.rad, m.g.s);
    // Each call paints a given cell list on a new zeroed bitmap, so two results can be compared
    // whole. The texts are handed out only if asked for.
    auto paint = [&](const std::vector<cell>& cells, const menuState& st, std::vector<textItem>* texts = nullptr) {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h));
        canvas cv{px, w, h};
        auto t = paintMenu(cv, cells, mk, m.g, st);
        if (texts) *texts = t;
        return px;
    };
    menuState allOn = standardState();
    allOn.on.fill(true);
    std::vector<textItem> texts;
    // Kinds 9 and -1 must leave the same picture as an empty list, which still has the panel
    // itself.
    CHECK(paint({cell{3, 9, "Odd", 14, 116, 84, 22}, cell{3, -1, "Odd", 14, 116, 84, 22}}, allOn, &texts) ==
          paint({}, allOn));
    CHECK(texts.empty());

    menuState allOff = allOn;
    allOff.on.fill(false);
    // All settings are on in the first call, so a switch that borrowed some other setting would
    // show on and differ. The labels differ too, but they are not in the pixels.
    CHECK(paint({cell{99, cellToggle, "Odd", 14, 287, 84, 22}}, allOn) ==
          paint({cell{12, cellToggle, "Magnet", 14, 287, 84, 22}}, allOff));
}

TEST_CASE("the line thickness is 1 below s = 1.5 and rounds half away from zero above") {
    struct row {
        double s, T;
    };
    // 2.5 tells the rounding rules apart: half away from zero gives 3, half to even would give 2.
    for (row r : {row{0.62, 1}, row{1.49, 1}, row{1.5, 2}, row{2.49, 2}, row{2.5, 3}}) {
        CAPTURE(r.s);
        menuBitmap b(1, false);
        // Set after the cells and masks are built, so those keep their 96 DPI sizes and still fit
        // the canvas.
        b.m.g.s = r.s;
        const std::vector<textItem> texts = b.paint(standardState());
        // The far title shadow lies 3T right of and below the title.
        CHECK(texts[0].x - texts[3].x == doctest::Approx(3 * r.T));
        CHECK(texts[0].y - texts[3].y == 3 * r.T);
    }
}

TEST_CASE("masks that do not fit the canvas: nothing painted, no texts") {
    menuBitmap b(1);
    const masks small = buildMasks(100, 100, b.m.g.pad, b.m.g.pw, b.m.g.ph, b.m.g.rad, b.m.g.s);
    canvas cv{b.px, b.w, b.h};
    CHECK(paintMenu(cv, b.m.cells, small, b.m.g, standardState()).empty());
    // The pixels start as zeros, so a count equal to the size means that not even the backdrop was
    // filled in.
    CHECK(std::count(b.px.begin(), b.px.end(), 0u) == static_cast<std::ptrdiff_t>(b.px.size()));
}
