/*
 * Checks the table of cells that layoutMenu builds for a display scale, and the hint text for each
 * command id. One case pins the full table at scale 1, and the others vary the scale and look at
 * sizes, rounding and ids. Cells are found by their position in the list, so adding or moving a
 * cell shifts the indices used in the later cases as well as the table.
 */
#include <doctest/doctest.h>

#include <cmath>
#include <set>

#include "menu/layout.h"

using namespace zibber;

TEST_CASE("the 32 cells at dpiScale 1: order, ids, kinds, labels and rectangles") {
    struct row {
        std::int64_t id, kind;
        const char* label;
        double x, y, w, h;
    };
    // The content is 172 wide from x = 14, and button rows follow each other every 25 pixels, 22
    // high with a gap of 3. Cells that carry no command have id 0. The ids are not in display
    // order: 17 and 18 come right after 2.
    const row expected[] = {
        {0, cellTitle, "Zibber", 14, 14, 172, 33},
        {0, cellScene, "", 14, 51, 172, 60},
        {1, cellButton, "New ball", 14, 116, 84, 22},
        {2, cellButton, "Add 5", 101, 116, 85, 22},
        {17, cellButton, "Clone", 14, 141, 84, 22},
        {18, cellButton, "Add 20", 101, 141, 85, 22},
        {3, cellButton, "Smaller", 14, 166, 84, 22},
        {4, cellButton, "Bigger", 101, 166, 85, 22},
        {5, cellButton, "Style", 14, 191, 84, 22},
        {6, cellButton, "Recolor", 101, 191, 85, 22},
        {0, cellSeparator, "", 14, 216, 172, 7},
        {0, cellLabel, "Gravity", 16, 226, 172, 12},
        {7, cellGravity, "", 14, 238, 32, 36},
        {8, cellGravity, "", 49, 238, 32, 36},
        {9, cellGravity, "", 84, 238, 32, 36},
        {10, cellGravity, "", 119, 238, 32, 36},
        {11, cellGravity, "", 154, 238, 32, 36},
        {0, cellSeparator, "", 14, 277, 172, 7},
        {12, cellToggle, "Magnet", 14, 287, 84, 22},
        {13, cellToggle, "Collide", 101, 287, 85, 22},
        {19, cellToggle, "Bouncy", 14, 312, 84, 22},
        {20, cellToggle, "Slow-mo", 101, 312, 85, 22},
        {21, cellToggle, "Freeze", 14, 337, 84, 22},
        {22, cellToggle, "Wind", 101, 337, 85, 22},
        {23, cellToggle, "Desktop icons", 14, 362, 172, 22},
        {25, cellToggle, "Dither balls", 14, 387, 172, 22},
        {14, cellButton, "Shake all", 14, 412, 172, 22},
        {0, cellSeparator, "", 14, 437, 172, 7},
        {15, cellButton, "Pop ball", 14, 447, 84, 22},
        {16, cellButton, "Pop others", 101, 447, 85, 22},
        {24, cellQuit, "Quit", 14, 472, 172, 22},
        {0, cellStatus, "", 14, 497, 172, 19},
    };
    const menuLayout m = layoutMenu(1);
    // This must stop the case on a mismatch, because the loop below indexes the expected table by
    // the size of the real one.
    REQUIRE(m.cells.size() == std::size(expected));
    for (std::size_t i = 0; i < m.cells.size(); ++i) {
        CAPTURE(i);
        const cell& c = m.cells[i];
        const row& e = expected[i];
        CHECK(c.id == e.id);
        CHECK(c.kind == e.kind);
        CHECK(c.label == e.label);
        // Exact comparison of doubles works because the edges are rounded to whole pixels.
        CHECK(c.x == e.x);
        CHECK(c.y == e.y);
        CHECK(c.w == e.w);
        CHECK(c.h == e.h);
    }
}

TEST_CASE("the geometry and the bitmap size follow the display scale") {
    struct row {
        double dpiScale, pad, pw, ph, s;
        std::int64_t bitmapW, bitmapH;
    };
    // Sizes are scaled first and rounded afterwards, so scale 2 does not simply double them: 304 x
    // 0.62 is 188.48, giving 188, but twice that is 376.96, giving 377. The bitmap adds the
    // padding on both sides: 12 + 188 = 200 and 24 + 377 = 401.
    for (row r : {row{1, 6, 188, 518, 0.62, 200, 530}, row{2, 12, 377, 1049, 1.24, 401, 1073}}) {
        CAPTURE(r.dpiScale);
        const geo g = layoutMenu(r.dpiScale).g;
        CHECK(g.pad == r.pad);
        CHECK(g.pw == r.pw);
        CHECK(g.ph == r.ph);
        CHECK(g.rad == 0);
        // Unlike the sizes, s stays unrounded.
        CHECK(g.s == 0.62 * r.dpiScale);
        CHECK(std::ceil(2 * g.pad + g.pw) == r.bitmapW);
        CHECK(std::ceil(2 * g.pad + g.ph) == r.bitmapH);
    }
}

TEST_CASE("pairs and gravity buttons share the content width, leftover pixels going left") {
    struct row {
        double dpiScale;
        double pairX[2], pairW[2];
        double gravX[5], gravW[5];
    };
    // A pair at scale 1 shares 172 - 3 = 169 pixels as 84 and 85, so its odd pixel goes to the
    // right cell. The gravity row hands its spare pixels out from the left: at 1.5 it has 259 - 4
    // x 5 = 239 = 5 x 47 + 4, so the first four buttons get 48 and the last 47.
    const row rows[] = {
        {1, {14, 101}, {84, 85}, {14, 49, 84, 119, 154}, {32, 32, 32, 32, 32}},
        {1.5, {21, 153}, {127, 127}, {21, 74, 127, 180, 233}, {48, 48, 48, 48, 47}},
        {2, {28, 203}, {169, 170}, {28, 99, 169, 239, 309}, {65, 64, 64, 64, 64}},
    };
    for (const row& r : rows) {
        CAPTURE(r.dpiScale);
        const menuLayout m = layoutMenu(r.dpiScale);
        for (int i = 0; i < 2; ++i) {
            // Cells 2 and 3 are the first pair, New ball and Add 5.
            CHECK(m.cells[2 + i].x == r.pairX[i]);
            CHECK(m.cells[2 + i].w == r.pairW[i]);
        }
        for (int i = 0; i < 5; ++i) {
            CAPTURE(i);
            // Cells 12 to 16 are the five gravity buttons.
            CHECK(m.cells[12 + i].x == r.gravX[i]);
            CHECK(m.cells[12 + i].w == r.gravW[i]);
        }
        // The caption overhangs the content by its indent.
        const cell& caption = m.cells[11];
        CHECK(caption.x + caption.w > m.cells[10].x + m.cells[10].w);
    }
}

// Rounding halves to the even neighbour would give 46 and 294, so these two scales tell the two
// rules apart.
TEST_CASE("a size landing exactly on a half rounds away from zero") {
    // 30 x 0.62 x 2.5 is 46.5 exactly: the status bar is 47 high, not 46.
    CHECK(layoutMenu(2.5).cells[31].h == 47);
    // 304 x 0.62 x 1.5625 is 294.5 exactly.
    CHECK(layoutMenu(1.5625).g.pw == 295);
}

TEST_CASE("every command id 1..25 appears exactly once, on 25 of the 32 cells") {
    for (double dpiScale : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        CAPTURE(dpiScale);
        const menuLayout m = layoutMenu(dpiScale);
        CHECK(m.cells.size() == 32);
        std::set<std::int64_t> ids;
        for (const cell& c : m.cells) {
            if (c.id != 0) ids.insert(c.id);
            CHECK(c.w > 0);
            CHECK(c.h > 0);
        }
        // Twenty-five different whole numbers with 1 as the smallest and 25 as the largest leave
        // no room for a gap.
        CHECK(ids.size() == 25);
        CHECK(*ids.begin() == 1);
        CHECK(*ids.rbegin() == 25);
    }
}

TEST_CASE("hints of the commands, and a welcome for anything else") {
    struct row {
        std::int64_t id;
        const char* hint;
    };
    // 0 and 26 lie just outside the command range on either side, and cells without a command
    // carry id 0, so they get the welcome too.
    for (row r : {row{0, "Welcome to Zibber!"}, row{26, "Welcome to Zibber!"}, row{-1, "Welcome to Zibber!"},
                  row{1, "Drop a brand new ball!"}, row{11, "Zero gravity: float!"},
                  row{24, "Put the balls away"}, row{25, "Retro dithered balls (Ctrl+Shift+D)"}}) {
        CAPTURE(r.id);
        CHECK(hintFor(r.id) == r.hint);
    }
}
